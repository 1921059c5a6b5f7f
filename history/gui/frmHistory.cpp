/*
 * Lists what ListHistory finds in the import folder and turns the user's choice into session state
 * for other windows. Items and rows_ are tied by index: an item carries under kRowRole its place
 * in rows_, so code that replaces or reorders rows_ must call fillList next. Selection and tick
 * changes reach the session through publishSelection. The button handlers read the choice from the
 * list, then open a window, start a run or refill the list. gHistory names the open window from
 * its construction until its close.
 */
#include "history/gui/frmHistory.h"

#include "core/Config.h"
#include "core/Globals.h"
#include "core/Router.h"
#include "core/Session.h"
#include "core/gui/HistoryRows.h"
#include "core/gui/Host.h"
#include "core/gui/ListViews.h"
#include "core/gui/WindowPlacement.h"
#include "history/HistoryDelete.h"
#include "history/HistoryList.h"
#include "history/gui/frmHistorico.h"
#include "import/Renaming.h"
#include "platform/ui/Ui.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QShortcut>
#include <QSignalBlocker>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace qor::history {

using namespace history;

namespace {
// A QPointer turns null by itself when the window is destroyed, so it cannot be left pointing at a
// deleted object.
QPointer<frmHistory> gHistory;

constexpr int kRowRole = Qt::UserRole + 1;

using ui::px;
using ui::WaitCursor;

// The designed width goes through px, while the size hint is already in pixels, so they are
// compared only after conversion: 80 designed against 95 needed gives 95. The height is the same
// for every button made here.
QPushButton* button(QWidget* parent, const char* name, const QString& caption, const QString& tip, int width)
{
    auto* b = new QPushButton(caption, parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setToolTip(tip);
    // The designed width, unless the caption needs more in the fonts installed here.
    b->setFixedSize(qMax(px(width), b->sizeHint().width()), px(315) + 6);
    return b;
}
} // namespace

frmHistory* frmHistory::instance()
{
    return gHistory.data();
}

// The constructor registers the window in gHistory, so a later call returns the same window early,
// neither refilled nor shown again. For a new window the settings come first, then the rows, then
// show(), so it appears in its place and already filled.
frmHistory* frmHistory::open()
{
    if (gHistory)
        return gHistory;
    auto* w = new frmHistory;
    // Without a host the window keeps no parent, and show() makes it a top-level window.
    if (core::Host* host = core::CurrentHost())
        host->addChild(w);
    core::LoadFormSettings(w);
    // The key columns stay out of sight whatever widths were stored for them.
    for (int c : {int(ColSeq), int(ColFile)}) {
        // Qt only remembers a size given to a hidden section, so the section is shown first,
        // sized, and hidden again last.
        w->lsvHistory->header()->showSection(c);
        w->lsvHistory->header()->resizeSection(c, 100);
        w->lsvHistory->header()->hideSection(c);
    }
    w->RefreshHistory();
    w->show();
    return w;
}

// open() fills a window that it creates, so only one that was open before is refreshed here;
// otherwise the folder would be listed twice. The question must be asked before open(), since
// afterwards a window exists in both cases.
void RefreshHistory()
{
    const bool wasOpen = frmHistory::instance() != nullptr;
    frmHistory* w = frmHistory::open();
    if (wasOpen)
        w->RefreshHistory();
}

frmHistory::frmHistory(QWidget* parent) : QWidget(parent)
{
    gHistory = this;
    core::session().setHistoryWindowOpen(true);
    setObjectName(QStringLiteral("frmHistory"));
    setWindowTitle(QStringLiteral("Histórico dos Arquivos Importados"));
    setAttribute(Qt::WA_DeleteOnClose);
    resize(px(9800), px(5000));

    lsvHistory = new QTreeWidget(this);
    lsvHistory->setObjectName(QStringLiteral("lsvHistory"));
    lsvHistory->setRootIsDecorated(false);
    lsvHistory->setSelectionMode(QAbstractItemView::SingleSelection);
    lsvHistory->setFont(QFont(QStringLiteral("Courier New")));
    lsvHistory->setColumnCount(HistoryColumnCount);
    lsvHistory->setHeaderLabels({QStringLiteral("Data de Vencimento"), QStringLiteral("Empresa"),
                                 QStringLiteral("Seq. arquivo"), QStringLiteral("Arquivo Importado"),
                                 QStringLiteral("Tipo")});
    // The design width plus room for the tick box.
    lsvHistory->setColumnWidth(ColDue, px(1482) + 32);
    lsvHistory->setColumnWidth(ColCompany, px(2646));
    lsvHistory->setColumnWidth(ColType, px(2540));
    lsvHistory->setColumnHidden(ColSeq, true);
    lsvHistory->setColumnHidden(ColFile, true);
    lsvHistory->header()->setSectionsClickable(true);
    lsvHistory->header()->setStretchLastSection(false);
    // The design widths cut "Data de Vencimento" in the fonts found here.
    core::KeepHeadersWhole(lsvHistory->header());
    core::KeepRowsWhole(lsvHistory);
    core::TicksThroughAccessibility(lsvHistory);
    // After the line above: naming asks for the list's accessible interface, which is then kept.
    lsvHistory->setAccessibleName(windowTitle());

    cmdHistorico = button(this, "cmdHistorico", QStringLiteral("Histórico"), {}, 1230);
    cmdExcluir =
        button(this, "cmdExcluir", QStringLiteral("Limpar Dados"), QStringLiteral("Limpar Dados de Arquivo"), 1400);
    cmdUpdate = button(this, "cmdUpdate", QStringLiteral("Atualizar Dados"),
                       QStringLiteral("Atualiza os dados de Company e Card Member..."), 1400);
    cmdExportWizard =
        button(this, "cmdExportWizard", QStringLiteral("Export"),
               QStringLiteral("Export Wizard - Assistente para exportar dados para arquivo texto..."), 1400);
    cmdClose = button(this, "cmdClose", QStringLiteral("&Fechar"), QStringLiteral("Fecha a tela ..."), 1400);

    // The test e-mail's hot spot: a label that shows nothing.
    lblTest = new QLabel(this);
    lblTest->setObjectName(QStringLiteral("lblTest"));
    QFont tahoma(QStringLiteral("Tahoma"));
    tahoma.setPointSizeF(8.25);
    tahoma.setBold(true);
    lblTest->setFont(tahoma);
    lblTest->setFixedSize(px(615), px(255));
    lblTest->setText({});
    // QLabel has no double-click signal, so eventFilter catches the event for it.
    lblTest->installEventFilter(this);

    auto* buttons = new QHBoxLayout;
    buttons->setContentsMargins(0, 0, 4, 4);
    buttons->addWidget(lblTest, 0, Qt::AlignBottom);
    buttons->addStretch();
    for (QPushButton* b : {cmdHistorico, cmdExcluir, cmdUpdate, cmdExportWizard, cmdClose})
        buttons->addWidget(b);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(lsvHistory, 1);
    layout->addLayout(buttons);

    // Esc runs "Histórico", the window's cancel button.
    auto* esc = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    // Esc counts only while the focus is in this window or one of its children. As click() does
    // nothing on a disabled button, the shortcut rests together with cmdHistorico during a run.
    esc->setContext(Qt::WidgetWithChildrenShortcut);
    connect(esc, &QShortcut::activated, cmdHistorico, &QPushButton::click);

    connect(cmdClose, &QPushButton::clicked, this, &QWidget::close);
    connect(cmdHistorico, &QPushButton::clicked, this, &frmHistory::cmdHistorico_Click);
    connect(cmdUpdate, &QPushButton::clicked, this, &frmHistory::cmdUpdate_Click);
    connect(cmdExportWizard, &QPushButton::clicked, this, &frmHistory::cmdExportWizard_Click);
    connect(cmdExcluir, &QPushButton::clicked, this, &frmHistory::cmdExcluir_Click);
    connect(lsvHistory, &QTreeWidget::itemDoubleClicked, this, &frmHistory::lsvHistory_DblClick);
    connect(lsvHistory->header(), &QHeaderView::sectionClicked, this, &frmHistory::lsvHistory_ColumnClick);
    connect(lsvHistory, &QTreeWidget::itemClicked, this, [] { core::session().noteHistoryRowClicked(); });

    // A long run pumps events: its buttons rest until the run ends.
    const auto followBusy = [this](bool busy) {
        for (QPushButton* b : {cmdHistorico, cmdExcluir, cmdUpdate, cmdExportWizard, cmdClose})
            b->setEnabled(!busy);
    };
    connect(&core::session(), &core::Session::busyChanged, this, followBusy);
    // The signal brings only changes made after the connection, so a window opened in the middle
    // of a run must take the present state here.
    followBusy(core::session().busy());

    // A tick arrives as itemChanged and a selected row as itemSelectionChanged. Both lead to the
    // same method, which reads the list anew instead of following single changes.
    connect(lsvHistory, &QTreeWidget::itemSelectionChanged, this, &frmHistory::publishSelection);
    connect(lsvHistory, &QTreeWidget::itemChanged, this, &frmHistory::publishSelection);
    // Inside the class the name means the member, so a change of folder refills this window
    // without going through open().
    core::OnImportFolderChanged(this, [this] { RefreshHistory(); });
}

// A closed window has already been taken out of gHistory by closeEvent, and Qt deletes it somewhat
// later. A new window may be open by then, and the test keeps the old one from clearing the
// session state of the new one.
frmHistory::~frmHistory()
{
    // Deleted without being closed: gone all the same.
    if (gHistory == this) {
        core::session().setHistorySelection({});
        core::session().setHistoryWindowOpen(false);
    }
}

void frmHistory::publishSelection()
{
    core::session().setHistorySelection(core::ReadHistorySelection(lsvHistory));
}

// An order chosen earlier by a header click is applied again, so a refresh keeps it; otherwise the
// order given by ListHistory stands. Ticks and selection are lost, because fillList builds new
// items. An error does not stop the filling: the rows that did arrive are shown first and the
// message follows.
void frmHistory::RefreshHistory()
{
    WaitCursor wait;
    rows_.clear();
    const QString error = ListHistory(core::config().importDirectory(), &rows_);
    if (sort_.on())
        SortRows(rows_, sort_.column(), sort_.ascending());
    fillList();
    if (!error.isEmpty())
        ui::MsgBox(error, ui::Exclamation);
}

// The items get their ticks and data before they enter the list, so this raises no itemChanged for
// each row. The call at the end then publishes the empty choice. The stored index i is right only
// for the present order of rows_.
void frmHistory::fillList()
{
    lsvHistory->clear();
    QList<QTreeWidgetItem*> items;
    items.reserve(rows_.size());
    for (int i = 0; i < rows_.size(); ++i) {
        const HistoryRow& r = rows_[i];
        auto* item = new QTreeWidgetItem({r.due, r.company, r.seq, r.file, r.type});
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(0, Qt::Unchecked);
        item->setData(0, kRowRole, i);
        if (r.kind == RowKind::SummaryGroup)
            core::SetHistoryRowGroup(
                item, {r.group.fileTypeName, r.group.companyNumber, r.group.accountName, r.group.month, r.group.year});
        items << item;
    }
    lsvHistory->addTopLevelItems(items);
    lsvHistory->setCurrentItem(nullptr);
    lsvHistory->clearSelection();
    publishSelection();
}

// An item without a stored index makes ok false. The range test stops an index left over from a
// longer list: with three rows only 0 to 2 pass. The pointer leads into rows_ and is good only
// until the next refresh or sort, so copy the row to keep it longer.
const HistoryRow* frmHistory::rowOf(const QTreeWidgetItem* item) const
{
    if (!item)
        return nullptr;
    bool ok = false;
    const int i = item->data(0, kRowRole).toInt(&ok);
    return ok && i >= 0 && i < rows_.size() ? &rows_[i] : nullptr;
}

const HistoryRow* frmHistory::selectedRow() const
{
    const HistoryRow* row = nullptr;
    for (int i = 0; i < lsvHistory->topLevelItemCount(); ++i)
        if (lsvHistory->topLevelItem(i)->isSelected())
            row = rowOf(lsvHistory->topLevelItem(i));
    return row;
}

// The ticks live only in the list items, not in rows_, so they have to be collected from there.
// The pointers have the same short life as those of rowOf.
QVector<const HistoryRow*> frmHistory::tickedRows() const
{
    QVector<const HistoryRow*> out;
    for (int i = 0; i < lsvHistory->topLevelItemCount(); ++i)
        if (lsvHistory->topLevelItem(i)->checkState(0) == Qt::Checked)
            if (const HistoryRow* r = rowOf(lsvHistory->topLevelItem(i)))
                out << r;
    return out;
}

// Sorts rows_ itself and rebuilds the list, so that the item indexes keep matching. Since fillList
// drops ticks and selection, they are first noted as old indexes, translated to new ones during
// the sort, and put back afterwards.
void frmHistory::lsvHistory_ColumnClick(int column)
{
    sort_.click(column);
    // Keep the ticks and the selection across the new order.
    QSet<int> ticked;
    int selected = -1;
    for (int i = 0; i < lsvHistory->topLevelItemCount(); ++i) {
        QTreeWidgetItem* item = lsvHistory->topLevelItem(i);
        const int r = item->data(0, kRowRole).toInt();
        if (item->checkState(0) == Qt::Checked)
            ticked.insert(r);
        if (item->isSelected())
            selected = r;
    }
    // order[i] holds the old index of the row that moves to place i. For the texts C, A, B in
    // ascending order it becomes 1, 2, 0, so a tick on old row 0 ends up on new row 2.
    QVector<int> order(rows_.size());
    for (int i = 0; i < order.size(); ++i)
        order[i] = i;
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
        const QString ta = ColumnText(rows_[a], column), tb = ColumnText(rows_[b], column);
        // Descending swaps the arguments instead of reversing the result, so rows with equal text
        // keep their relative order in both directions.
        return sort_.ascending() ? TextLess(ta, tb) : TextLess(tb, ta);
    });
    QVector<HistoryRow> sorted;
    sorted.reserve(rows_.size());
    QSet<int> newTicked;
    int newSelected = -1;
    for (int i = 0; i < order.size(); ++i) {
        sorted << rows_[order[i]];
        if (ticked.contains(order[i]))
            newTicked.insert(i);
        if (order[i] == selected)
            newSelected = i;
    }
    rows_ = sorted;
    // From here on the items are numbered by the new order, which is why the new indexes are
    // compared with i below.
    fillList();
    const QSignalBlocker once(lsvHistory); // one publication for the whole list
    for (int i = 0; i < lsvHistory->topLevelItemCount(); ++i) {
        QTreeWidgetItem* item = lsvHistory->topLevelItem(i);
        if (newTicked.contains(i))
            item->setCheckState(0, Qt::Checked);
        if (i == newSelected) {
            lsvHistory->setCurrentItem(item);
            item->setSelected(true);
        }
    }
    // Called directly, because the blocked list sends no signals that would lead here. It replaces
    // the empty choice that fillList published.
    publishSelection();
}

void frmHistory::cmdHistorico_Click()
{
    const QString selected = core::HistoricoSelecionado(lsvHistory);
    if (selected.trimmed().isEmpty()) {
        core::NoStatementSelected();
        return;
    }
    // The row pointer is needed only during construction: the dialog copies the group out of it,
    // so a refill of the list while the dialog is open does no harm to it.
    frmHistorico dialog(selected, selectedRow(), this);
    ui::ExecDialog(&dialog);
}

void frmHistory::lsvHistory_DblClick()
{
    // The report window works on the statement a run may be writing; asking takes nothing.
    if (core::RefusedWhileBusy())
        return;
    core::session().setStatementFile(core::HistoricoSelecionado(lsvHistory));
    if (core::gstrArquivoSelecionado().trimmed().isEmpty()) {
        core::NoStatementSelected();
        return;
    }
    // A name containing VemlaIndex leaves the LW flag at its former value. For other names it is
    // set anew each time: LW in capitals anywhere in the name turns it on, its absence turns it
    // off.
    if (!core::gstrArquivoSelecionado().contains(QLatin1String("VemlaIndex")))
        core::session().setStatementIsLW(core::gstrArquivoSelecionado().contains(QLatin1String("LW")));
    // The group, like the file and the flag, must be in the session before the report window
    // opens, as that window works from the current statement.
    core::session().setStatementGroup(core::HistoricoGrupoSelecionado(lsvHistory));
    ShowReportWindow();
}

// A selection with _LW or VemlaIndex in its name only refreshes the list; others, a blank one
// included, go on to ApplyRenamings. So "ABC_LW" refreshes and "ABC" applies the renamings. The
// match is case-sensitive.
void frmHistory::cmdUpdate_Click()
{
    const QString selected = core::HistoricoSelecionado(lsvHistory);
    if (!selected.contains(QLatin1String("_LW")) && !selected.contains(QLatin1String("VemlaIndex")))
        ApplyRenamings();
    else
        RefreshHistory();
}

void frmHistory::cmdExportWizard_Click()
{
    // Tested before the session is written, so a refused row leaves the current statement as it
    // was.
    if (core::HistoricoSelecionado(lsvHistory).contains(QLatin1String("VemlaIndex"))) {
        ui::MsgBox(QStringLiteral("Opção inválida para este tipo de arquivo."), ui::Information,
                   QStringLiteral("Atenção"));
        return;
    }
    core::session().setStatementFile(core::HistoricoSelecionado(lsvHistory));
    if (core::gstrArquivoSelecionado().trimmed().isEmpty()) {
        core::NoStatementSelected();
        return;
    }
    bool exported = false;
    // The check needs the full path, while the session holds only the name within the import
    // folder.
    const QString error = StatementWasExported(
        QDir(core::config().importDirectory()).filePath(core::gstrArquivoSelecionado()), &exported);
    if (!error.isEmpty()) {
        ui::MsgBox(QStringLiteral("Erro ao Abrir o Arquivo Importado [cmdExportWizard]\n") + error, ui::Critical);
        return;
    }
    if (exported) {
        if (ui::MsgBox(QStringLiteral("Arquivo já Exportado. Deseja Exportar Novamente ?"), ui::YesNo | ui::Question) !=
            ui::Yes)
            return;
        // The marks stay until the export itself writes the file and marks again in one go.
        ShowExportWizard(true);
        return;
    }
    ShowExportWizard(false);
}

// Each ticked row gets its own question. A refusal ends the loop, but rows deleted before it stay
// deleted; an error is shown and the loop goes on with the next row. With three rows answered Yes
// and then No, the first is handled, the other two are left alone, and no message of success
// follows.
void frmHistory::cmdExcluir_Click()
{
    const auto run = core::StartRun();
    if (!run)
        return;
    if (core::HistoricoMarcados(lsvHistory).trimmed().isEmpty()) {
        core::NoStatementSelected();
        return;
    }
    // The rows are copied: the list is refilled at the end whatever happens.
    QVector<HistoryRow> ticked;
    for (const HistoryRow* r : tickedRows())
        ticked << *r;
    bool failed = false;
    QStringList notes;
    bool stopped = false;
    for (const HistoryRow& row : ticked) {
        // A group becomes current under its trimmed account name, a statement under its file name.
        core::session().setStatementFile(row.kind == RowKind::SummaryGroup ? row.group.accountName.trimmed()
                                                                           : row.file);
        if (ui::MsgBox(DeleteQuestion(row), ui::YesNo | ui::Question) != ui::Yes) {
            stopped = true;
            break;
        }
        DeleteResult result;
        {
            // The inner block ends the wait cursor before an error box can open.
            WaitCursor wait;
            result = row.kind == RowKind::SummaryGroup ? DeleteSummaryGroup(core::config().importDirectory(), row.group)
                                                       : DeleteStatement(core::config().importDirectory(), row.file);
        }
        if (!result.error.isEmpty()) {
            failed = true;
            ui::MsgBox(QStringLiteral("Ocorreu um erro ao limpar os dados.\n") + result.error, ui::Critical);
        }
        notes << result.notes;
    }
    RefreshHistory();
    // Notes are reported even after an error or a refusal. The plain success message needs all
    // three absent: notes, errors and a refusal.
    if (!notes.isEmpty())
        ui::MsgBox(QStringLiteral("A exclusão terminou com pendências:\n") + notes.join('\n'), ui::Exclamation);
    else if (!failed && !stopped)
        ui::MsgBox(QStringLiteral("Exclusão Concluída."), ui::Information);
}

void frmHistory::lblTest_DblClick()
{
    const QString command =
        ui::InputBox(QStringLiteral("Infome a linha de comando:\r\n1=MAPI 2=OTL APP | email | Assunto | MSG"));
    SendEmailTeste(command);
}

// The result has separate marks for failed and sent: the first decides whether a message is shown,
// the second is what the caller gets. As mail_ is a member, the same object serves every test sent
// from this window.
bool frmHistory::SendEmailTeste(const QString& command)
{
    const auto run = core::StartRun();
    if (!run)
        return false;
    TestMailResult result;
    {
        WaitCursor wait;
        result = mail_.send(command);
    }
    if (result.failed)
        ui::MsgBox(TestMailFailureText(result), ui::Critical);
    return result.sent;
}

void frmHistory::ShowReportWindow()
{
    core::router().open(core::WindowId::Report);
}

void frmHistory::ShowExportWizard(bool again)
{
    core::router().open(core::WindowId::ExportLayouts, again);
}

// The selection is handed over as a function, so it is read from the list when AtualizaCadastros
// asks for it, not when the button is clicked.
void frmHistory::ApplyRenamings()
{
    const auto run = core::StartRun();
    if (!run)
        return;
    // Qualified: a statement that begins with "import" reads as a module import to the formatter.
    qor::import::AtualizaCadastros({}, [this] { return core::HistoricoSelecionado(lsvHistory); });
}

// Returning true ends the handling of the double click here; other events take their normal way.
bool frmHistory::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == lblTest && event->type() == QEvent::MouseButtonDblClick) {
        lblTest_DblClick();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

// The placement is saved before the base class handles the event. If the close is refused, the
// window stays registered and its session state is left untouched.
void frmHistory::closeEvent(QCloseEvent* event)
{
    core::SaveFormSettings(this);
    QWidget::closeEvent(event);
    // Closed means gone for everyone who asks, even before the object itself is deleted.
    if (event->isAccepted() && gHistory == this) {
        gHistory = nullptr;
        core::session().setHistorySelection({});
        core::session().setHistoryWindowOpen(false);
    }
}

} // namespace qor::history
