/*
 * Shows the transfer log as a sortable list and starts receptions from it. Both windows share one
 * base class and differ in the RunKind they pass to ExecutaRecepcao(), their name and their
 * caption. showWindow() keeps one window of each kind: it brings back the open one or creates one
 * and calls load(), which must come before any run because it creates the client runner. A run
 * calls back into GetFiles() to refresh the list, so a window closed meanwhile stays alive until
 * the run returns.
 */
#include "reception/gui/frmInetTransfer.h"

#include "core/Router.h"
#include "core/gui/WindowPlacement.h"
#include "platform/progress/Progress.h"
#include "platform/ui/Ui.h"
#include "reception/ReceptionLog.h"
#include "reception/gui/Reception.h"
#include "reception/gui/frmReceptionDetails.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace qor::reception {

namespace {

// QPointer turns null by itself when the window is deleted, so after a close the next showWindow()
// creates a new one.
QPointer<frmInetTransfer> gReception;
QPointer<frmInetTransferLW> gReceptionLW;

// The list compares the texts it shows, without regard to letter case.
class TextItem : public QTreeWidgetItem {
public:
    using QTreeWidgetItem::QTreeWidgetItem;
    // Comparison is by characters, in the numeric columns too: "1000" comes before "900".
    bool operator<(const QTreeWidgetItem& other) const override
    {
        // An item not yet in a list has no tree to ask for the sort column, so column 0 is used.
        const int c = treeWidget() ? treeWidget()->sortColumn() : 0;
        return QString::compare(text(c), other.text(c), Qt::CaseInsensitive) < 0;
    }
};

QWidget* legendEntry(const StatusImageList& images, StatusImage image, const QString& text, QWidget* parent)
{
    auto* box = new QWidget(parent);
    // The name comes from the picture's key, for example "legend_pendent".
    box->setObjectName(QStringLiteral("legend_") + images.key(image));
    auto* picture = new QLabel(box);
    picture->setPixmap(images.icon(image).pixmap(16, 16));
    auto* caption = new QLabel(text, box);
    auto* row = new QHBoxLayout(box);
    row->setContentsMargins(0, 0, 12, 0);
    row->addWidget(picture);
    row->addWidget(caption);
    return box;
}

} // namespace

InetTransferWindow::InetTransferWindow(RunKind kind, const QString& name, const QString& caption, QWidget* parent)
    : QWidget(parent, Qt::Window), kind_(kind)
{
    setObjectName(name);
    setWindowTitle(caption);
    resize(920, 460);

    lblHistory = new QLabel(QStringLiteral("Histórico de Recepção"), this);
    lblHistory->setObjectName(QStringLiteral("lblHistory"));
    QFont bold = lblHistory->font();
    bold.setBold(true);
    lblHistory->setFont(bold);

    lswResults = new QTreeWidget(this);
    lswResults->setObjectName(QStringLiteral("lswResults"));
    lswResults->setAccessibleName(lblHistory->text());
    lswResults->setRootIsDecorated(false);
    lswResults->setUniformRowHeights(true);
    lswResults->setAllColumnsShowFocus(true);
    lswResults->setSelectionMode(QAbstractItemView::SingleSelection);
    lswResults->setHeaderLabels({QStringLiteral("Arquivo"), QStringLiteral("Conexão"), QStringLiteral("Início"),
                                 QStringLiteral("Fim"), QStringLiteral("Bytes"), QStringLiteral("Memo")});
    // The first four columns get 150 pixels, Bytes 75 and Memo 150 * 17 / 2 = 1275.
    const int width = 150;
    for (int c = 0; c < 4; ++c)
        lswResults->setColumnWidth(c, width);
    lswResults->setColumnWidth(4, width / 2);
    lswResults->setColumnWidth(5, width * 17 / 2);
    lswResults->header()->setSectionsClickable(true);
    // The memo column keeps its set width and the list scrolls sideways, instead of the column
    // being fitted to the window.
    lswResults->header()->setStretchLastSection(false);

    cmdConnect = new QPushButton(QStringLiteral("Executar"), this);
    cmdConnect->setObjectName(QStringLiteral("cmdConnect"));
    cmdCancel = new QPushButton(QStringLiteral("Fechar"), this);
    cmdCancel->setObjectName(QStringLiteral("cmdCancel"));
    btnReprocess = new QPushButton(QStringLiteral("Reprocessar"), this);
    btnReprocess->setObjectName(QStringLiteral("btnReprocess"));
    cmdTransfer = new QPushButton(QStringLiteral("Get Files"), this);
    cmdTransfer->setObjectName(QStringLiteral("cmdTransfer"));
    // Never shown by this class; its slot is still the way cmdConnect_Click() starts a run.
    cmdTransfer->hide();
    lblHint = new QLabel(QStringLiteral("Para maiores detalhes (duplo clique na linha desejada)"), this);
    lblHint->setObjectName(QStringLiteral("lblHint"));

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(cmdConnect);
    buttons->addWidget(cmdCancel);
    buttons->addWidget(btnReprocess);
    buttons->addSpacing(12);
    buttons->addWidget(lblHint);
    buttons->addStretch(1);

    // The legend explains four of the five pictures; the flag has no entry.
    auto* legend = new QHBoxLayout;
    legend->addWidget(
        legendEntry(imglstSTU, StatusImage::Pendent, QStringLiteral("Interrompido ou em execução"), this));
    legend->addWidget(legendEntry(imglstSTU, StatusImage::NotFile, QStringLiteral("Não há arquivo disponível"), this));
    legend->addWidget(legendEntry(imglstSTU, StatusImage::NotRecognized, QStringLiteral("Erro na comunicação"), this));
    legend->addWidget(legendEntry(imglstSTU, StatusImage::Recognized, QStringLiteral("Download com sucesso"), this));
    legend->addStretch(1);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(lblHistory);
    layout->addWidget(lswResults, 1);
    layout->addLayout(buttons);
    layout->addLayout(legend);

    connect(cmdConnect, &QPushButton::clicked, this, &InetTransferWindow::cmdConnect_Click);
    connect(cmdTransfer, &QPushButton::clicked, this, &InetTransferWindow::cmdTransfer_Click);
    connect(btnReprocess, &QPushButton::clicked, this, &InetTransferWindow::btnReprocess_Click);
    connect(cmdCancel, &QPushButton::clicked, this, &InetTransferWindow::cmdCancel_Click);
    connect(lswResults->header(), &QHeaderView::sectionClicked, this, &InetTransferWindow::lswResults_ColumnClick);
    connect(lswResults, &QTreeWidget::itemDoubleClicked, this, &InetTransferWindow::lswResults_DblClick);
}

void InetTransferWindow::load()
{
    // Placed before it is shown, so it does not appear elsewhere first. The list is filled last,
    // so a load error is reported with the window already on screen.
    core::CenterForm(this);
    show();
    fInet = std::make_unique<WinInet>();
    GetFiles();
}

bool InetTransferWindow::event(QEvent* e)
{
    // Coming back to the window reloads the log, so rows changed in the meantime appear without a
    // refresh button.
    if (e->type() == QEvent::WindowActivate) {
        GetFiles();
        // The progress window of a run under way stays in front of the list.
        if (progress::CurrentProgress().open)
            progress::ProgressToFront();
    }
    return QWidget::event(e);
}

void InetTransferWindow::closeEvent(QCloseEvent* e)
{
    // Accepting hides the window at once; deletion is separate. Without a run it is deleted when
    // control returns to the event loop. During a run, run() still needs this object and its
    // runner, so only closeAfterRun_ is set and run() does the deletion.
    e->accept();
    // A run under way still refreshes this list: the window goes once it has ended.
    if (running_)
        closeAfterRun_ = true;
    else
        deleteLater();
}

void InetTransferWindow::bringBack()
{
    // Reopening a window that was closed during its run withdraws the pending deletion; otherwise
    // it would vanish when the run ended.
    closeAfterRun_ = false;
    show();
    raise();
    activateWindow();
}

void InetTransferWindow::GetFiles()
{
    QVector<LogRow> rows;
    const QString error = LoadLogRows(&rows);
    // Clearing also drops the selection, so a refresh leaves no row selected.
    lswResults->clear();
    for (const LogRow& r : std::as_const(rows)) {
        auto* item = new TextItem(
            QStringList{r.fileName, r.connectionDate, r.startTransfer, r.endTransfer, r.bytes, r.memo.toString()});
        // The picture is chosen from the transferred value and the memo together, and sits in the
        // file name column.
        item->setIcon(0, imglstSTU.icon(StatusImageOf(r.transferred, r.memo)));
        lswResults->addTopLevelItem(item);
    }
    // New rows arrive in the order LoadLogRows() gave them. That order stays until a header has
    // been clicked; afterwards each refresh applies the user's last sort again.
    if (sortOn_)
        lswResults->sortItems(sortColumn_, ascending_ ? Qt::AscendingOrder : Qt::DescendingOrder);
    // Each activation refreshes the list: a failure is told once, not at every return to the window.
    if (!error.isEmpty() && error != listError_)
        ui::MsgBox(QStringLiteral("Erro: ") + error, ui::Critical, windowTitle());
    // A successful load stores the empty text here, so the same error is told again if it returns
    // after a good load.
    listError_ = error;
}

void InetTransferWindow::cmdConnect_Click()
{
    // Asked before DecideStart(), so a refused click has no further effect.
    if (RefusedWhileBusy())
        return;
    // The decision separates four outcomes: a failure is shown, a missing configuration is told
    // and leads to the settings window, Skip ends without a message from here, and Run goes on to
    // the transfer.
    const StartDecision start = DecideStart();
    switch (start.choice) {
    case StartChoice::Failed:
        ui::MsgBox(start.failure, ui::Information, windowTitle());
        return;
    case StartChoice::NotConfigured:
        ui::MsgBox(kNotConfigured, ui::Information, ui::kAppTitle);
        core::router().open(core::WindowId::Settings);
        return;
    case StartChoice::Skip:
        return;
    case StartChoice::Run:
        cmdTransfer_Click();
        return;
    }
}

void InetTransferWindow::cmdTransfer_Click()
{
    // The empty date means an ordinary reception rather than a re-download. No checks are made
    // here; cmdConnect_Click() makes them before calling.
    run(QString());
}

void InetTransferWindow::btnReprocess_Click()
{
    if (RefusedWhileBusy())
        return;
    const QString typed = ui::InputBox(QStringLiteral("Entre com a data a ser reprocessada no formato yyyymmdd."),
                                       QStringLiteral("Periodo"));
    // The typed text is cleaned first and only the cleaned form is tested, shown in the message
    // and passed on. Unlike cmdConnect_Click(), this path does not ask DecideStart().
    const QString date = CleanReprocessDate(typed);
    if (!ReprocessDateAccepted(date)) {
        ui::MsgBox(QStringLiteral("Entre com a data (yyyymmdd), sem brancos ou pontuações ") + date, ui::Exclamation,
                   QStringLiteral("DIZ"));
        return;
    }
    run(date);
}

void InetTransferWindow::cmdCancel_Click()
{
    close();
}

void InetTransferWindow::run(const QString& reprocessDate)
{
    RunOptions options;
    options.kind = kind_;
    options.reprocessDate = reprocessDate;
    // The callback captures this window, which is why it must not be deleted before
    // ExecutaRecepcao() returns.
    options.refreshList = [this] { GetFiles(); };
    // Set around the whole call, because closeEvent() can arrive while the run keeps the windows
    // responsive.
    running_ = true;
    ExecutaRecepcao(*fInet, options);
    running_ = false;
    // The window was closed during the run and not reopened, so the deletion closeEvent() put off
    // happens now.
    if (closeAfterRun_)
        deleteLater();
}

void InetTransferWindow::lswResults_ColumnClick(int column)
{
    sortColumn_ = column;
    // The direction flips on every click, whichever column is clicked. It starts as ascending, so
    // the first click sorts descending; a click on another column then sorts ascending.
    ascending_ = !ascending_;
    // From now on GetFiles() sorts after each refill.
    sortOn_ = true;
    lswResults->header()->setSortIndicatorShown(true);
    lswResults->sortItems(column, ascending_ ? Qt::AscendingOrder : Qt::DescendingOrder);
}

void InetTransferWindow::lswResults_DblClick()
{
    // The slot ignores the signal's arguments and uses the selection, which holds at most one row
    // in single-selection mode.
    const QList<QTreeWidgetItem*> selected = lswResults->selectedItems();
    if (selected.isEmpty())
        return;
    // Column 5 holds the memo as logged; MemoDetails() makes the text for the details window from
    // it.
    frmReceptionDetails::showText(MemoDetails(selected.last()->text(5)), this);
}

frmInetTransfer::frmInetTransfer(QWidget* parent)
    : InetTransferWindow(RunKind::TQ, QStringLiteral("frmInetTransfer"), QStringLiteral("Transmissôes"), parent)
{
}

frmInetTransfer* frmInetTransfer::instance()
{
    return gReception;
}

frmInetTransfer* frmInetTransfer::showWindow(QWidget* parent)
{
    if (gReception) {
        gReception->bringBack();
        return gReception;
    }
    // Stored before load(), so a call to showWindow() or instance() made while load() is still
    // working finds this window instead of creating a second one.
    gReception = new frmInetTransfer(parent);
    gReception->load();
    return gReception;
}

frmInetTransferLW::frmInetTransferLW(QWidget* parent)
    : InetTransferWindow(RunKind::LW, QStringLiteral("frmInetTransferLW"), QStringLiteral("Transmissões"), parent)
{
}

frmInetTransferLW* frmInetTransferLW::instance()
{
    return gReceptionLW;
}

frmInetTransferLW* frmInetTransferLW::showWindow(QWidget* parent)
{
    // Tracked apart from the other reception window, so both can be open at once.
    if (gReceptionLW) {
        gReceptionLW->bringBack();
        return gReceptionLW;
    }
    gReceptionLW = new frmInetTransferLW(parent);
    gReceptionLW->load();
    return gReceptionLW;
}

void OpenReception(QWidget* parent)
{
    frmInetTransfer::showWindow(parent);
}

void OpenReceptionLW(QWidget* parent)
{
    frmInetTransferLW::showWindow(parent);
}

} // namespace qor::reception
