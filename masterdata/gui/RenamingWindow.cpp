/*
 * Common base of the windows that rename what a statement contains. It lists the statements of the
 * import folder; choosing one records its file in the session, names it in the status bar and has
 * the derived window copy that statement's rows into the index database. The derived window adds
 * its own row list through setRowList and fills it through listRows, supplying the copy and read
 * functions. The item's stored file name, not its visible text, identifies the statement
 * throughout.
 */
#include "masterdata/gui/RenamingWindow.h"

#include "core/Globals.h"
#include "core/Session.h"
#include "core/gui/ListViews.h"
#include "core/gui/WindowPlacement.h"
#include "masterdata/Renamings.h"
#include "platform/ui/Ui.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QStatusBar>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace qor::masterdata {

namespace {
// Kept apart from Qt::UserRole, which holds the list text.
constexpr int kFileRole = Qt::UserRole + 1;
} // namespace

RenamingWindow::RenamingWindow(const char* name, const QString& caption, const QString& propertiesTip, int widthTwips,
                               int heightTwips, int listWidthTwips, const RenamingHooks& hooks, QWidget* parent)
    : MasterListWindow(name, caption, 6000, 2000, parent), listWidth_(listWidthTwips), hooks_(hooks)
{
    lsvHistory = NewList(this, "lsvHistory", {QStringLiteral("Mês de Referência")}, {10000});
    QFont courier(QStringLiteral("Courier New"));
    courier.setStyleHint(QFont::TypeWriter);
    lsvHistory->setFont(courier);
    lsvHistory->setFixedSize(px(listWidthTwips), px(2775));
    sort_ = new HeadingSort(lsvHistory);

    cmdProperties = PatternButton(this, "cmdProperties", QStringLiteral("Propriedades..."), propertiesTip);
    cmdClose = PatternButton(this, "cmdClose", QStringLiteral("Fechar"), QStringLiteral("Fecha a tela ..."));

    StatusBar1 = new QStatusBar(this);
    StatusBar1->setObjectName(QStringLiteral("StatusBar1"));
    StatusBar1->setSizeGripEnabled(false);
    StatusPanel1 = new QLabel(StatusBar1);
    StatusPanel1->setObjectName(QStringLiteral("StatusPanel1"));
    StatusBar1->addWidget(StatusPanel1, 1);

    auto* buttons = new QHBoxLayout;
    buttons->setContentsMargins(px(100) - 8, 0, 0, 0);
    buttons->addWidget(cmdProperties);
    buttons->addSpacing(px(1500 - 100 - 1350));
    buttons->addWidget(cmdClose);
    buttons->addStretch();
    layout_ = new QVBoxLayout(this);
    layout_->setContentsMargins(8, 8, 0, 0);
    layout_->setSpacing(px(225));
    layout_->addWidget(lsvHistory, 0, Qt::AlignLeft);
    layout_->addStretch();
    layout_->addLayout(buttons);
    layout_->addWidget(StatusBar1);
    resize(px(widthTwips), px(heightTwips));

    // No cancel button is passed, so Esc gets no shortcut in this window.
    setKeyButtons(cmdProperties);
    connect(cmdProperties, &QPushButton::clicked, this, &RenamingWindow::cmdProperties_Click);
    connect(cmdClose, &QPushButton::clicked, this, &RenamingWindow::closeWindow);
    // The hook goes first, so it is told of the click even when lsvHistory_Click stops because no
    // run can start.
    connect(lsvHistory, &QTreeWidget::itemClicked, this, [this] {
        lsvHistory_ItemClick();
        lsvHistory_Click();
    });
    connect(lsvHistory->header(), &QHeaderView::sectionClicked, this, &RenamingWindow::lsvHistory_ColumnClick);
    core::OnImportFolderChanged(this, [this] { RefreshHistory(); });
}

// Must be called before listRows or any use of rowList_. Index 1 puts the list right below the
// statements and above the stretch.
void RenamingWindow::setRowList(QTreeWidget* list)
{
    list->setFixedSize(px(listWidth_), px(2775));
    layout_->insertWidget(1, list, 0, Qt::AlignLeft);
    connect(list, &QTreeWidget::itemDoubleClicked, this, &RenamingWindow::rowDoubleClicked);
    rowList_ = list;
}

bool RenamingWindow::copyRows(const QString& name, const std::function<QString(const QString&, const QString&)>& copy)
{
    WaitCursor wait;
    // folder_ is the one the last RefreshHistory received, so the list has to be filled before
    // anything is copied.
    const QString error = copy(folder_, name);
    if (error.isEmpty())
        return true;
    ui::MsgBox(error, ui::OKOnly);
    return false;
}

void RenamingWindow::listRows(const std::function<QString(const QString& file, QList<QTreeWidgetItem*>* items)>& read)
{
    WaitCursor wait;
    // With no row selected this stores an empty file name in the session, and read is then called
    // with an empty name too.
    writeCurrentStatement();
    rowList_->clear();
    shownFile_ = chosenFile();
    QList<QTreeWidgetItem*> items;
    const QString error = read(shownFile_, &items);
    // Rows read before a failure are still shown; the message follows them.
    rowList_->addTopLevelItems(items);
    // Gives the normal cursor back before a message box waits for the user.
    wait.release();
    if (!error.isEmpty())
        ui::MsgBox(error, ui::OKOnly);
}

void RenamingWindow::Form_Load()
{
    // Centred first, so that a placement restored by the base class overrides it.
    core::CenterForm(this);
    MasterListWindow::Form_Load();
    RefreshHistory();
    if (lsvHistory->topLevelItemCount() > 0) {
        // Selecting by code emits no itemClicked, so the click step is called by hand. The
        // statementClicked hook is not, and stays silent until the user clicks.
        lsvHistory->setCurrentItem(lsvHistory->topLevelItem(0));
        lsvHistory_Click();
    }
}

// Refills the list, on loading and when the import folder changes. Clearing drops the selection
// and nothing is selected again here, so chosenFile is empty until a row is chosen.
void RenamingWindow::RefreshHistory()
{
    WaitCursor wait;
    lsvHistory->clear();
    QVector<RenamingStatement> rows;
    const QString error = ListRenamingStatements(&rows, &folder_);
    QList<QTreeWidgetItem*> items;
    items.reserve(rows.size());
    for (const RenamingStatement& r : rows) {
        auto* item = new TextItem(QStringList{r.text});
        // The item keeps its own file: nothing is rebuilt from the text.
        item->setData(0, Qt::UserRole, r.text);
        item->setData(0, kFileRole, r.file);
        items << item;
    }
    lsvHistory->addTopLevelItems(items);
    // The tree does not sort by itself, so a sort chosen earlier by a heading click has to be
    // applied to the new rows.
    sort_->resort();
    lsvHistory->setColumnWidth(0, px(10000));
    wait.release();
    if (!error.isEmpty())
        ui::MsgBox(error, ui::Exclamation);
}

QString RenamingWindow::chosenFile() const
{
    const QTreeWidgetItem* item = SelectedItem(lsvHistory);
    return item ? item->data(0, kFileRole).toString() : QString();
}

void RenamingWindow::writeCurrentStatement()
{
    core::session().setStatementFile(chosenFile());
}

void RenamingWindow::showChosen()
{
    StatusPanel1->setText(QStringLiteral("Arquivo Selecionado: ") + chosenFile());
}

void RenamingWindow::lsvHistory_Click()
{
    const QString file = chosenFile();
    // No statement: nothing to copy.
    if (file.isEmpty())
        return;
    // The copy writes the index database, which a run (an import) holds.
    const auto run = core::StartRun();
    if (!run)
        return;
    writeCurrentStatement();
    showChosen();
    copyChosen(file);
}

void RenamingWindow::lsvHistory_ItemClick()
{
    if (hooks_.statementClicked)
        hooks_.statementClicked();
}

void RenamingWindow::lsvHistory_ColumnClick(int column)
{
    sort_->click(column);
}

// Records the statement before acting as the properties button does, so session and status bar
// match the selection even if an earlier click could not start its run.
void RenamingWindow::rowDoubleClicked()
{
    writeCurrentStatement();
    showChosen();
    cmdProperties_Click();
}

void RenamingWindow::Form_Unload()
{
    // Reached from closeEvent once the placement is saved; an unset hook is skipped, as calling an
    // empty std::function throws.
    if (hooks_.windowClosed)
        hooks_.windowClosed();
}

} // namespace qor::masterdata
