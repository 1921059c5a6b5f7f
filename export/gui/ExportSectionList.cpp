/*
 * Builds one section's list with its arrows and links, and turns raw Qt events and clicks into
 * signals for the window. The window answers through the public methods, which read or change the
 * rows and switch the controls on and off. Each placed field's key sits under Qt::UserRole in
 * column 0 of its row, and moving a field relies on it: the list is emptied and drawn again from
 * the keys. Row pointers handed out earlier are therefore no longer valid after a successful move.
 */
#include "export/gui/ExportSectionList.h"

#include "export/gui/EditorParts.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace qor::exporting {

// `section` indexes both arrays unchecked, so it has to be 0, 1 or 2.
ExportSectionList::ExportSectionList(int section, QWidget* parent) : QWidget(parent)
{
    const QString headings[] = {QStringLiteral("HEADER"), QStringLiteral("TRANSACTION"), QStringLiteral("TRAILER")};
    const QString names[] = {QStringLiteral("Header"), QStringLiteral("Transaction"), QStringLiteral("Trailer")};
    // The controls keep one name in every section; the section and its list tell them apart.
    setObjectName(QStringLiteral("section") + names[section]);
    auto* box = new QVBoxLayout(this);
    box->setContentsMargins(0, 0, 0, 0);
    Label2 = new QLabel(headings[section], this);
    box->addWidget(Label2);
    list = FieldListView(this, false);
    list->setObjectName(QStringLiteral("lst") + names[section]);
    list->setAccessibleName(headings[section]);
    auto* rowBox = new QHBoxLayout;
    rowBox->addWidget(list, 1);
    auto* arrows = new QVBoxLayout;
    cmdUp = new QPushButton(QStringLiteral("▲"), this);
    cmdDown = new QPushButton(QStringLiteral("▼"), this);
    if (section == 0) {
        cmdUp->setToolTip(QStringLiteral("Mover o item selecionado para cima..."));
        cmdDown->setToolTip(QStringLiteral("Mover o item selecionado para baixo..."));
    }
    // The arrows of the three sections, told apart by their section.
    cmdUp->setAccessibleName(QStringLiteral("Mover o item selecionado para cima: ") + headings[section]);
    cmdDown->setAccessibleName(QStringLiteral("Mover o item selecionado para baixo: ") + headings[section]);
    arrows->addStretch(1);
    for (QPushButton* b : {cmdUp, cmdDown}) {
        b->setFixedSize(28, 24);
        arrows->addWidget(b);
    }
    arrows->addStretch(1);
    rowBox->addLayout(arrows);
    box->addLayout(rowBox);
    auto* links = new QHBoxLayout;
    lblConditional = EditorLink(QStringLiteral("Configurar"), this);
    lblConditional->setToolTip(QStringLiteral("Configurar campo condicional..."));
    // The link exists in every section and is merely hidden outside the transactions, so
    // setLinksEnabled and controls need no null check.
    lblConditional->setVisible(section == 1);
    lblEditField = EditorLink(QStringLiteral("Editar Campo"), this);
    lblExcluirSel = EditorLink(QStringLiteral("Excluir Selecionado"), this);
    lblExcluirTodos = EditorLink(QStringLiteral("Limpar"), this);
    for (QLabel* l : {lblConditional, lblEditField, lblExcluirSel, lblExcluirTodos})
        links->addWidget(l);
    // A press on a control that takes no focus would hand the focus to the window's frame,
    // which gives it back to the list: the list's focus handler would switch its links off
    // before their own click runs. Through its list a link finds the focus where it is and
    // leaves it there.
    for (QLabel* l : {lblEditField, lblExcluirSel, lblExcluirTodos})
        l->setFocusProxy(list);
    links->addStretch();
    box->addLayout(links);
    Label2->setObjectName(QStringLiteral("Label2"));
    cmdUp->setObjectName(QStringLiteral("cmdUp"));
    cmdDown->setObjectName(QStringLiteral("cmdDown"));
    lblConditional->setObjectName(QStringLiteral("lblConditional"));
    lblEditField->setObjectName(QStringLiteral("lblEditField"));
    lblExcluirSel->setObjectName(QStringLiteral("lblExcluirSel"));
    lblExcluirTodos->setObjectName(QStringLiteral("lblExcluirTodos"));

    // Mouse events reach the list's viewport and focus events the list itself, so both are
    // watched.
    list->viewport()->installEventFilter(this);
    list->installEventFilter(this);
    connect(cmdUp, &QPushButton::clicked, this, [this] { emit arrowClicked(true); });
    connect(cmdDown, &QPushButton::clicked, this, [this] { emit arrowClicked(false); });
    connect(lblConditional, &QLabel::linkActivated, this, &ExportSectionList::conditionalClicked);
    connect(lblEditField, &QLabel::linkActivated, this, &ExportSectionList::editClicked);
    connect(lblExcluirSel, &QLabel::linkActivated, this, &ExportSectionList::removeSelectedClicked);
    connect(lblExcluirTodos, &QLabel::linkActivated, this, &ExportSectionList::removeAllClicked);
}

// Reports what happens in the list and lets the event continue. The signals go out before the list
// handles the event itself, since a filter runs first.
bool ExportSectionList::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == list && event->type() == QEvent::FocusIn)
        emit focused();
    // A disabled list takes no clicks (its filter would still see them).
    else if (watched == list->viewport() && list->isEnabled()) {
        // Qt sends press, release, double click and release, so double-clicking an enabled list
        // with the left button emits clicked, doubleClicked and clicked again.
        if (event->type() == QEvent::MouseButtonRelease && static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton)
            emit clicked();
        else if (event->type() == QEvent::MouseButtonDblClick)
            emit doubleClicked();
    }
    return QWidget::eventFilter(watched, event);
}

int ExportSectionList::count() const
{
    return list->topLevelItemCount();
}

// Null when the index is out of range.
QTreeWidgetItem* ExportSectionList::row(int index) const
{
    return list->topLevelItem(index);
}

QTreeWidgetItem* ExportSectionList::selectedRow() const
{
    return SelectedRow(list);
}

int ExportSectionList::place(const QTreeWidgetItem* row) const
{
    // Qt's lookup takes a non-const pointer, though it does not change the row. A row that is not
    // in this list gives -1.
    return list->indexOfTopLevelItem(const_cast<QTreeWidgetItem*>(row));
}

QTreeWidgetItem* ExportSectionList::addItem(const SectionItem& item)
{
    return AddFieldItem(list, item);
}

// Returns one entry for every row, empty where the row has no such data, so positions in the
// result match places in the list.
QStringList ExportSectionList::column(int column, int role) const
{
    QStringList out;
    for (int i = 0; i < list->topLevelItemCount(); ++i)
        out << list->topLevelItem(i)->data(column, role).toString();
    return out;
}

void ExportSectionList::clear()
{
    list->clear();
}

// Works on a copy of the keys: MoveKey reorders it and returns the selected key's new place, or a
// negative value when there is nothing to move. With keys A, B, C and B selected, moving up gives
// B, A, C and place 0.
bool ExportSectionList::moveSelected(bool up)
{
    QStringList keys = column(0, Qt::UserRole);
    QTreeWidgetItem* selected = selectedRow();
    // No selection is passed on as place -1.
    const int to = MoveKey(keys, selected ? place(selected) : -1, up);
    if (to < 0)
        return false;
    // Deletes every row, `selected` included, so that pointer must not be used from here on.
    list->clear();
    for (int i = 0; i < keys.size(); ++i) {
        QTreeWidgetItem* row = addItem(MovedItem(keys[i]));
        if (i == to) {
            // The new rows start unselected; selecting the moved one lets the user press the arrow
            // again.
            list->setCurrentItem(row);
            row->setSelected(true);
        }
    }
    return true;
}

bool ExportSectionList::removeSelected()
{
    QTreeWidgetItem* row = selectedRow();
    if (!row)
        return false;
    // A tree item takes itself out of its tree when it is deleted, so no separate removal is
    // needed.
    delete row;
    return true;
}

void ExportSectionList::focusList()
{
    // If the list did not have the focus, gaining it makes the event filter emit focused.
    list->setFocus();
}

// Links that are not named keep their state: kActionLinks is 0x2 + 0x4 + 0x8 = 0xE, which leaves
// "Configurar" untouched.
void ExportSectionList::setLinksEnabled(Links links, bool on)
{
    const std::pair<Link, QLabel*> all[] = {{ConditionalLink, lblConditional},
                                            {EditLink, lblEditField},
                                            {RemoveSelectedLink, lblExcluirSel},
                                            {RemoveAllLink, lblExcluirTodos}};
    for (const auto& [link, label] : all)
        if (links.testFlag(link))
            label->setEnabled(on);
}

void ExportSectionList::setArrowsEnabled(bool on)
{
    cmdUp->setEnabled(on);
    cmdDown->setEnabled(on);
}

void ExportSectionList::setListEnabled(bool on)
{
    // Switching the list off also stops its click signals, because eventFilter checks isEnabled.
    list->setEnabled(on);
}

QList<QWidget*> ExportSectionList::controls() const
{
    return {list, cmdUp, cmdDown, Label2, lblConditional, lblEditField, lblExcluirSel, lblExcluirTodos};
}

} // namespace qor::exporting
