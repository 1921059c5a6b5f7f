/*
 * Supplies the behaviour the list windows and maintenance dialogs build on. List windows restore
 * their placement in Form_Load and save it in closeEvent before their own unload step runs.
 * Dialogs run a box's leave step from one of two places, the focus-out event or an explicit call
 * before OK acts, and the shared flag leaving_ keeps one step from starting inside another.
 * FilteredBox lets Qt carry out an edit first and then takes back what its filter or limit
 * refuses.
 */
#include "masterdata/gui/MasterDataPattern.h"

#include "core/gui/ListViews.h"
#include "core/gui/WindowPlacement.h"
#include "platform/ui/Ui.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFocusEvent>
#include <QGridLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLayout>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QShortcut>
#include <QTreeWidget>

namespace qor::masterdata {

bool TextItem::operator<(const QTreeWidgetItem& other) const
{
    // An item outside a tree has no sort column, so column 0 stands in.
    const int column = treeWidget() ? treeWidget()->sortColumn() : 0;
    return QString::compare(text(column), other.text(column), Qt::CaseInsensitive) < 0;
}

QTreeWidget* NewList(QWidget* parent, const char* name, const QStringList& headings, const QList<int>& widthsTwips)
{
    auto* list = new QTreeWidget(parent);
    list->setObjectName(QString::fromLatin1(name));
    list->setRootIsDecorated(false);
    list->setUniformRowHeights(true);
    list->setSelectionMode(QAbstractItemView::SingleSelection);
    list->setSelectionBehavior(QAbstractItemView::SelectRows);
    list->setAllColumnsShowFocus(true);
    list->setHeaderLabels(headings);
    // Announced by its window's caption; a one-column list by its heading.
    list->setAccessibleName(headings.size() == 1 ? headings[0] : parent->windowTitle().trimmed());
    list->header()->setStretchLastSection(false);
    // Never narrower than its heading, which would otherwise show cut.
    for (int c = 0; c < widthsTwips.size(); ++c)
        list->setColumnWidth(c, std::max(px(widthsTwips[c]), list->header()->sectionSizeHint(c)));
    core::KeepRowsWhole(list);
    return list;
}

QTreeWidgetItem* SelectedItem(const QTreeWidget* list)
{
    // Qt keeps the current row and the selection apart: a row can stay current after it is
    // deselected. Such a row does not count, and the selection itself is asked instead.
    QTreeWidgetItem* item = list->currentItem();
    if (item && item->isSelected())
        return item;
    const QList<QTreeWidgetItem*> selected = list->selectedItems();
    return selected.isEmpty() ? nullptr : selected.last();
}

QPushButton* PatternButton(QWidget* parent, const char* name, const QString& caption, const QString& tip)
{
    auto* b = new QPushButton(caption, parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setToolTip(tip);
    // Push buttons in a QDialog are auto-default unless told otherwise, and would then take over
    // Enter when focused.
    b->setAutoDefault(false);
    b->setFixedSize(qMax(px(1350), b->sizeHint().width()), qMax(px(315) + 6, b->sizeHint().height()));
    return b;
}

HeadingSort::HeadingSort(QTreeWidget* list) : QObject(list), list_(list)
{
    list->header()->setSectionsClickable(true);
}

void HeadingSort::click(int column)
{
    column_ = column;
    // order_ starts as descending, so the first flip gives ascending. A click on column 0 and then
    // one on column 2 leaves column 2 sorted descending, as the direction belongs to the list and
    // not to the column.
    order_ = order_ == Qt::AscendingOrder ? Qt::DescendingOrder : Qt::AscendingOrder;
    on_ = true;
    resort();
}

void HeadingSort::resort()
{
    // Until a heading is clicked the rows keep the order in which they were filled in.
    if (!on_)
        return;
    // The items compare on the indicator's column, so it is set first.
    list_->header()->setSortIndicatorShown(true);
    list_->header()->setSortIndicator(column_, order_);
    list_->sortItems(column_, order_);
}

MasterListWindow::MasterListWindow(const char* name, const QString& caption, int minWidthTwips, int minHeightTwips,
                                   QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QString::fromLatin1(name));
    setWindowTitle(caption);
    setAttribute(Qt::WA_DeleteOnClose);
    setMinimumSize(px(minWidthTwips), px(minHeightTwips));
}

void MasterListWindow::Form_Load()
{
    core::LoadFormSettings(this);
}

void MasterListWindow::closeWindow()
{
    // Inside the main window the frame closes, and with it the window.
    if (auto* frame = qobject_cast<QMdiSubWindow*>(parentWidget()))
        frame->close();
    else
        close();
}

void MasterListWindow::setKeyButtons(QPushButton* button, QPushButton* cancel)
{
    // Qt reports the main Return key and the keypad's Enter as two different keys, so both need a
    // shortcut.
    for (int key : {Qt::Key_Return, Qt::Key_Enter}) {
        auto* enter = new QShortcut(QKeySequence(key), this);
        enter->setContext(Qt::WidgetWithChildrenShortcut);
        connect(enter, &QShortcut::activated, button, &QPushButton::click);
    }
    if (cancel) {
        auto* esc = new QShortcut(QKeySequence(Qt::Key_Escape), this);
        esc->setContext(Qt::WidgetWithChildrenShortcut);
        connect(esc, &QShortcut::activated, cancel, &QPushButton::click);
    }
}

void MasterListWindow::closeEvent(QCloseEvent* e)
{
    core::SaveFormSettings(this);
    Form_Unload();
    e->accept();
}

MasterDialog::MasterDialog(const char* name, const QString& caption, bool escapeCancels, QWidget* parent)
    : QDialog(parent), escapeCancels_(escapeCancels)
{
    setObjectName(QString::fromLatin1(name));
    setWindowTitle(caption);
}

QLabel* MasterDialog::newLabel(const char* name, const QString& text)
{
    auto* l = new QLabel(text, this);
    l->setObjectName(QString::fromLatin1(name));
    return l;
}

QGridLayout* MasterDialog::labelledRows(std::initializer_list<std::pair<QLabel*, QWidget*>> rows)
{
    auto* grid = new QGridLayout;
    int row = 0;
    for (const auto& [label, box] : rows) {
        grid->addWidget(label, row, 0);
        grid->addWidget(box, row, 1, Qt::AlignLeft);
        ++row;
    }
    return grid;
}

void MasterDialog::place()
{
    // Settles the layout's size first; the stored placement has to be applied after it to have the
    // last word.
    if (layout())
        layout()->activate();
    core::LoadFormSettings(this);
}

int MasterDialog::Show()
{
    Form_Activate();
    return ui::ExecDialog(this);
}

void MasterDialog::setLeaveStep(QWidget* box, std::function<bool()> step)
{
    // One step per box: setting a second replaces the first. The event filter is what lets
    // eventFilter see the box lose its focus.
    leaveSteps_.insert(box, std::move(step));
    box->installEventFilter(this);
}

bool MasterDialog::leaveFocusedBox()
{
    QWidget* focused = focusWidget();
    const auto step = leaveSteps_.constFind(focused);
    // A box without a step agrees to leaving. So does a call made while a step is running, since a
    // message box shown by that step could otherwise start it again.
    if (step == leaveSteps_.constEnd() || leaving_)
        return true;
    leaving_ = true;
    const bool ok = (*step)();
    leaving_ = false;
    return ok;
}

void MasterDialog::keepFocusOnClick(QPushButton* button)
{
    // A click then leaves the focus in the box, so no focus-out arrives and leaveFocusedBox still
    // finds the box to check. The Tab key reaches the button as usual.
    button->setFocusPolicy(Qt::TabFocus);
}

bool MasterDialog::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::FocusOut && !leaving_) {
        const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
        // Another window taking the focus (a message box, another program) is not leaving the box.
        const auto step = leaveSteps_.constFind(watched);
        if (step != leaveSteps_.constEnd() && reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason) {
            // The focus is already moving, so the step's answer is not used here; leaveFocusedBox
            // is the one that passes it on. The event itself still goes to the base class.
            leaving_ = true;
            (*step)();
            leaving_ = false;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void MasterDialog::done(int r)
{
    // Closing is not leaving a box: no check may speak up after Cancel.
    leaving_ = true;
    core::SaveFormSettings(this);
    QDialog::done(r);
    leaving_ = false;
}

void MasterDialog::keyPressEvent(QKeyEvent* e)
{
    // Accepting the key here keeps it from QDialog, which would reject the dialog on Esc.
    if (!escapeCancels_ && e->key() == Qt::Key_Escape) {
        e->accept();
        return;
    }
    QDialog::keyPressEvent(e);
}

FilteredBox::FilteredBox(QWidget* parent, const char* name, int typingLimit, std::function<bool(QChar)> accepts)
    : QLineEdit(parent), limit_(typingLimit), accepts_(std::move(accepts))
{
    setObjectName(QString::fromLatin1(name));
    connect(this, &QLineEdit::textEdited, this, &FilteredBox::filterEdit);
    // Read back rather than taken from the signal: a filtered edit changes the text again inside it.
    connect(this, &QLineEdit::textChanged, this, [this] { last_ = text(); });
}

// Finds what an edit inserted by comparing the text with last_, which still holds the text before
// the edit because QLineEdit emits textEdited ahead of textChanged. With "125" before and "12x5"
// now, the prefix is 2, the suffix 1 and the insertion "x"; a digit filter drops it and "125"
// returns with the cursor at 2. The setText below does not emit textEdited, so there is no
// recursion.
void FilteredBox::filterEdit()
{
    const QString now = text();
    const QString& before = last_;
    const qsizetype shorter = qMin(now.size(), before.size());
    qsizetype prefix = 0;
    while (prefix < shorter && now[prefix] == before[prefix])
        ++prefix;
    qsizetype suffix = 0;
    // Bounded by what the prefix left over, so that the two never overlap: "11" grown to "111" has
    // prefix 2, suffix 0 and the insertion "1".
    while (suffix < shorter - prefix && now[now.size() - 1 - suffix] == before[before.size() - 1 - suffix])
        ++suffix;
    const QString inserted = now.mid(prefix, now.size() - prefix - suffix);
    QString kept;
    for (QChar c : inserted)
        if (!accepts_ || accepts_(c))
            kept += c;
    if (limit_ > 0) {
        // What stays of the text before the edit, and the room the limit leaves beside it.
        kept.truncate(qMax<qsizetype>(0, limit_ - (prefix + suffix)));
    }
    if (kept == inserted)
        return;
    setText(now.left(prefix) + kept + now.right(suffix));
    // setText moves the cursor to the end, so it is put back behind the kept characters.
    setCursorPosition(int(prefix + kept.size()));
}

bool DigitBlankPoint(QChar c)
{
    return (c >= '0' && c <= '9') || c == ' ' || c == '.';
}

bool DigitBlankPointComma(QChar c)
{
    return DigitBlankPoint(c) || c == ',';
}

bool LetterBlankDashPointSlash(QChar c)
{
    // Plain ASCII ranges: accented letters such as "ç" are refused, as are digits.
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == ' ' || c == '-' || c == '.' || c == '/';
}

bool CapitalOrBlank(QChar c)
{
    return (c >= 'A' && c <= 'Z') || c == ' ';
}

} // namespace qor::masterdata
