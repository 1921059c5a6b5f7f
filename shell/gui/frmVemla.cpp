#include "shell/gui/frmVemla.h"

#include "core/Globals.h"
#include "core/Program.h"
#include "core/Session.h"
#include "core/gui/Icons.h"
#include "core/gui/WindowPlacement.h"
#include "platform/settings/Settings.h"
#include "platform/ui/Ui.h"
#include "shell/ShellHelpers.h"
#include "shell/gui/SettingsLauncher.h"

#include <QActionGroup>
#include <QCloseEvent>
#include <QHash>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QStatusBar>
#include <QTimer>
#include <QToolBar>

namespace qor::shell {

namespace {
const QString kCaption = QStringLiteral("Sorbela Davonia Vidariziz [Qor]");
// The thinnest band a tiled window of changeable size is given beside the fixed-size ones.
constexpr int kMinimumBand = 120;
// How far each cascaded window lies from the one behind it.
constexpr int kCascadeStep = 26;

// The empty MDI area: a quiet gradient with the product's picture in a corner.
class Backdrop : public QMdiArea {
public:
    using QMdiArea::QMdiArea;

protected:
    // Replaces the plain background fill of the base class.
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(viewport());
        const QRect r = viewport()->rect();
        QLinearGradient g(r.topLeft(), r.bottomRight());
        g.setColorAt(0, QColor(0x4a, 0x6a, 0x8f));
        g.setColorAt(1, QColor(0x1d, 0x33, 0x52));
        p.fillRect(r, g);
        p.setOpacity(0.18);
        const int size = qMin(180, r.height() / 3);
        const QRect logo(r.right() - size - 32, r.bottom() - size - 24, size, size);
        core::AppIcon().paint(&p, logo);
        p.setOpacity(0.30);
        QFont f = p.font();
        f.setPointSize(22);
        f.setBold(true);
        p.setFont(f);
        p.setPen(Qt::white);
        p.drawText(QRect(r.left(), logo.top(), logo.left() - 16, size), Qt::AlignRight | Qt::AlignVCenter,
                   QStringLiteral("Sorbela - Vidariziz"));
    }
};

struct ToolButton {
    const char* key;
    const char* caption;
    const char* icon;
};
const ToolButton kButtons[] = {
    {"import", "Importar Vidariziz", "import"},
    {"importLW", "Importar LW4410", "importLW"},
    {"export", "Exportar", "export"},
    {"open", "Abrir", "open"},
    {"print", "Consultar", "print"},
    {"Receber", "Receber Vidariziz", "receber"},
    {"Receber LW", "Receber LW4410", "receberLW"},
};
} // namespace

frmVemla::frmVemla(QWidget* parent) : QMainWindow(parent), openSettings(&OpenSettingsWindow)
{
    core::SetHost(this);
    setObjectName("frmVemla");
    setWindowTitle(kCaption);
    setWindowIcon(core::AppIcon());

    mdiArea = new Backdrop(this);
    mdiArea->setObjectName("mdiArea");
    mdiArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    mdiArea->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setCentralWidget(mdiArea);

    working_ = new QActionGroup(this);
    working_->setExclusionPolicy(QActionGroup::ExclusionPolicy::None);
    buildMenus();
    buildToolBar();

    StatusBar = new QStatusBar(this);
    StatusBar->setObjectName("StatusBar");
    Panel1 = new QLabel(StatusBar);
    Panel1->setObjectName("Panel1");
    Panel2 = new QLabel(StatusBar);
    Panel2->setObjectName("Panel2");
    Panel2->setMinimumWidth(110);
    Panel2->setAlignment(Qt::AlignCenter);
    StatusBar->addWidget(Panel1, 1);
    StatusBar->addPermanentWidget(Panel2);
    setStatusBar(StatusBar);

    // A timer that switches itself off at its first tick.
    tmrEDI = new QTimer(this);
    tmrEDI->setObjectName("tmrEDI");
    tmrEDI->setInterval(3000);
    connect(tmrEDI, &QTimer::timeout, tmrEDI, &QTimer::stop);
    tmrEDI->start();

    resize(1100, 720);
    core::LoadFormSettings(this);
    setCaptionsShown(settings::GetSetting("Settings", "ShowMenuCaption", "True") == QLatin1String("True"));

    core::Session& s = core::session();
    connect(&s, &core::Session::historyWindowOpenChanged, this, [this](bool open) {
        if (!open)
            historyWindowClosed();
    });
    connect(&s, &core::Session::historyRowClicked, this, &frmVemla::historyRowClicked);
    connect(&s, &core::Session::fileHistoryClosed, this, &frmVemla::fileHistoryClosed);
    connect(&s, &core::Session::statementWindowClosed, this, &frmVemla::historyWindowClosed);
    connect(&s, &core::Session::busyChanged, this, [this](bool busy) { working_->setEnabled(!busy); });
    working_->setEnabled(!s.busy());
}

frmVemla::~frmVemla()
{
    // The child windows go after this body has run; what they tell the session on their way
    // must not reach this window any more.
    core::session().disconnect(this);
    if (core::CurrentHost() == this)
        core::SetHost(nullptr);
}

void frmVemla::addChild(QWidget* window, Qt::WindowFlags flags)
{
    core::AddChildWindow(mdiArea, window, flags);
}

void frmVemla::route(QAction* action, core::WindowId id)
{
    connect(action, &QAction::triggered, this, [id] { core::router().open(id); });
}

QAction* frmVemla::entry(QMenu* menu, const char* name, const QString& caption, const QKeySequence& key, bool hidden)
{
    auto* a = new QAction(caption, this);
    a->setObjectName(name);
    a->setShortcut(key);
    // A hidden entry stays out of its menu but belongs to the window, so that its shortcut still
    // works and its enabled state is its own (an invisible action would be disabled for good).
    if (hidden)
        addAction(a);
    else
        menu->addAction(a);
    return a;
}

QAction* frmVemla::separator(QMenu* menu, const char* name, bool hidden)
{
    auto* a = new QAction(this);
    a->setSeparator(true);
    a->setObjectName(name);
    if (!hidden)
        menu->addAction(a);
    return a;
}

void frmVemla::buildMenus()
{
    QMenuBar* bar = menuBar();

    mnuFile = bar->addMenu(QStringLiteral("&Arquivo"));
    mnuFile->setObjectName("mnuFile");
    mnuImport = entry(mnuFile, "mnuImport", QStringLiteral("&Importar..."), QKeySequence("Ctrl+I"));
    mnuImportLW = entry(mnuFile, "mnuImportLW", QStringLiteral("Importar &LW..."), QKeySequence("Ctrl+L"));
    mnuExport = entry(mnuFile, "mnuExport", QStringLiteral("&Exportar..."), QKeySequence("Ctrl+E"), true);
    mnuOpen = entry(mnuFile, "mnuOpen", QStringLiteral("&Abrir..."), QKeySequence("Ctrl+O"));
    mnuPrint = entry(mnuFile, "mnuPrint", QStringLiteral("&Imprimir..."), QKeySequence("Ctrl+P"));
    mnu_Receber = entry(mnuFile, "mnu_Receber", QStringLiteral("&Receber"), QKeySequence("Ctrl+R"));
    mnu_ReceberLW = entry(mnuFile, "mnu_ReceberLW", QStringLiteral("&Receber LW"), QKeySequence("Ctrl+J"));
    mnuFileSeparator1 = separator(mnuFile, "mnuFileSeparator1");
    mnuExit = entry(mnuFile, "mnuExit", QStringLiteral("Sai&r"));
    mnuImport->setIcon(core::ShellIcon("import"));
    mnuImportLW->setIcon(core::ShellIcon("importLW"));
    mnuOpen->setIcon(core::ShellIcon("open"));
    mnuPrint->setIcon(core::ShellIcon("print"));
    mnu_Receber->setIcon(core::ShellIcon("receber"));
    mnu_ReceberLW->setIcon(core::ShellIcon("receberLW"));

    mnuTools = bar->addMenu(QStringLiteral("&Ferramentas"));
    mnuTools->setObjectName("mnuTools");
    mnuTableUsers = entry(mnuTools, "mnuTableUsers", QStringLiteral("&Usuários"), QKeySequence(Qt::Key_F8), true);
    mnuTableEmployees =
        entry(mnuTools, "mnuTableEmployees", QStringLiteral("&Limites"), QKeySequence(Qt::Key_F2), true);
    mnuIndustria = entry(mnuTools, "mnuIndustria", QStringLiteral("&Indústrias"), QKeySequence(Qt::Key_F9), true);
    mnuCardMembers = entry(mnuTools, "mnuCardMembers", QStringLiteral("Card &Members"), QKeySequence(Qt::Key_F7), true);
    mnuCompanhias = entry(mnuTools, "mnuCompanhias", QStringLiteral("&Companhias"), QKeySequence(Qt::Key_F6), true);
    mnuToolsSeparatorCompanhias = separator(mnuTools, "mnuToolsSeparatorCompanhias", true);
    mnuToolsChangePassword =
        entry(mnuTools, "mnuToolsChangePassword", QStringLiteral("Troca de &Senha..."), QKeySequence(Qt::Key_F5), true);
    mnuToolsSeparator3 = separator(mnuTools, "mnuToolsSeparator3", true);
    mnuPurge =
        entry(mnuTools, "mnuPurge", QStringLiteral("&Limpeza do Banco de Dados"), QKeySequence(Qt::Key_F4), true);
    mnulinhaind = separator(mnuTools, "mnulinhaind");
    mnuOptions = entry(mnuTools, "mnuOptions", QStringLiteral("&Configurações..."), QKeySequence(Qt::Key_F3));
    mnuLineOldImport = separator(mnuTools, "mnuLineOldImport");
    mnuCycleTable = entry(mnuTools, "mnuCycleTable", QStringLiteral("Importar Tabela de Ciclos"), {}, true);
    mnuOldImport = entry(mnuTools, "mnuOldImport", QStringLiteral("Importar Dados Antigos"));
    mnuBKP = entry(mnuTools, "mnuBKP", QStringLiteral("BACKUP"));

    mnuWindows = bar->addMenu(QStringLiteral("&Janelas"));
    mnuWindows->setObjectName("mnuWindows");
    mnuWindowsCascade = entry(mnuWindows, "mnuWindowsCascade", QStringLiteral("Cascata"), QKeySequence("Ctrl+C"));
    mnuWindowsTileHorizontal = entry(mnuWindows, "mnuWindowsTileHorizontal", QStringLiteral("Lado a Lado &Horizontal"),
                                     QKeySequence("Ctrl+H"));
    mnuWindowsTileVertical =
        entry(mnuWindows, "mnuWindowsTileVertical", QStringLiteral("Lado a Lado &Vertical"), QKeySequence("Ctrl+V"));
    mnuWindowsArrangeIcons =
        entry(mnuWindows, "mnuWindowsArrangeIcons", QStringLiteral("&Arranjar Ícones"), QKeySequence("Ctrl+A"));
    connect(mnuWindows, &QMenu::aboutToShow, this, &frmVemla::fillWindowList);

    mnuHelp = bar->addMenu(QStringLiteral("Aj&uda"));
    mnuHelp->setObjectName("mnuHelp");
    mnuAbout = entry(mnuHelp, "mnuAbout", QStringLiteral("&Sobre o Sorbela - Vidariziz"), QKeySequence(Qt::Key_F1));
    mnuAbout->setIcon(core::AppIcon());

    // Only ever popped up over the tool bar.
    mnuMenuShowCaption = new QMenu(QStringLiteral("AAA"), this);
    mnuMenuShowCaption->setObjectName("mnuMenuShowCaption");
    mnuMenuShowCaptionFalse =
        entry(mnuMenuShowCaption, "mnuMenuShowCaptionFalse", QStringLiteral("&Esconder Legenda do Menu"));
    mnuMenuShowCaptionTrue =
        entry(mnuMenuShowCaption, "mnuMenuShowCaptionTrue", QStringLiteral("&Mostrar Legenda do Menu"));

    route(mnuImport, core::WindowId::Import);
    route(mnuImportLW, core::WindowId::ImportLW);
    connect(mnuExport, &QAction::triggered, this, &frmVemla::mnuExport_Click);
    connect(mnuOpen, &QAction::triggered, this, &frmVemla::mnuOpen_Click);
    connect(mnuPrint, &QAction::triggered, this, &frmVemla::mnuPrint_Click);
    route(mnu_Receber, core::WindowId::Reception);
    route(mnu_ReceberLW, core::WindowId::ReceptionLW);
    connect(mnuExit, &QAction::triggered, this, &QWidget::close);
    route(mnuTableUsers, core::WindowId::Users);
    route(mnuTableEmployees, core::WindowId::Employees);
    route(mnuIndustria, core::WindowId::Industries);
    route(mnuCardMembers, core::WindowId::CardMembers);
    route(mnuCompanhias, core::WindowId::Companies);
    route(mnuToolsChangePassword, core::WindowId::ChangePassword);
    route(mnuPurge, core::WindowId::Purge);
    route(mnuOptions, core::WindowId::Settings);
    route(mnuCycleTable, core::WindowId::CycleImport);
    route(mnuOldImport, core::WindowId::OldImport);
    route(mnuBKP, core::WindowId::Backup);
    route(mnuAbout, core::WindowId::About);
    connect(mnuWindowsCascade, &QAction::triggered, this, &frmVemla::cascade);
    connect(mnuWindowsTileHorizontal, &QAction::triggered, this, [this] { tile(Qt::Vertical); });
    connect(mnuWindowsTileVertical, &QAction::triggered, this, [this] { tile(Qt::Horizontal); });
    connect(mnuWindowsArrangeIcons, &QAction::triggered, this, &frmVemla::mnuWindowsArrangeIcons_Click);
    connect(mnuMenuShowCaptionFalse, &QAction::triggered, this, &frmVemla::mnuMenuShowCaptionFalse_Click);
    connect(mnuMenuShowCaptionTrue, &QAction::triggered, this, &frmVemla::mnuMenuShowCaptionTrue_Click);

    // What starts work waits while a run holds the session; the window arrangement does not. The
    // window's own actions are the hidden entries.
    QList<QAction*> working = actions();
    for (QMenu* menu : {mnuFile, mnuTools, mnuHelp})
        working << menu->actions();
    for (QAction* a : working)
        if (!a->isSeparator())
            working_->addAction(a);
}

void frmVemla::buildToolBar()
{
    tbrVemla = new QToolBar(QStringLiteral("Ferramentas"), this);
    tbrVemla->setObjectName("tbrVemla");
    tbrVemla->setMovable(false);
    tbrVemla->setFloatable(false);
    tbrVemla->setIconSize(QSize(32, 32));
    tbrVemla->setContextMenuPolicy(Qt::CustomContextMenu);
    addToolBar(Qt::TopToolBarArea, tbrVemla);
    for (const ToolButton& b : kButtons) {
        const QString key = QString::fromUtf8(b.key);
        auto* a = new QAction(core::ShellIcon(b.icon), QString::fromUtf8(b.caption), this);
        a->setObjectName(key);
        a->setData(key);
        a->setProperty("tag", QString::fromUtf8(b.caption)); // Show captions restores from it
        a->setToolTip(QString::fromUtf8(b.caption));
        connect(a, &QAction::triggered, this, [this, key] { tbrVemla_ButtonClick(key); });
        tbrVemla->addAction(a);
        working_->addAction(a);
        buttons_ << a;
        if (key == QLatin1String("print"))
            tbrVemla->addSeparator();
    }
    connect(tbrVemla, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& pos) { mnuMenuShowCaption->popup(tbrVemla->mapToGlobal(pos)); });
}

QAction* frmVemla::button(const QString& key) const
{
    for (QAction* a : buttons_)
        if (a->data().toString() == key)
            return a;
    return nullptr;
}

void frmVemla::tbrVemla_ButtonClick(const QString& key)
{
    // Each button does what its menu entry does, whatever the entry's own state.
    static const QHash<QString, void (frmVemla::*)()> own = {
        {QStringLiteral("export"), &frmVemla::mnuExport_Click},
        {QStringLiteral("open"), &frmVemla::mnuOpen_Click},
        {QStringLiteral("print"), &frmVemla::mnuPrint_Click},
    };
    static const QHash<QString, core::WindowId> routed = {
        {QStringLiteral("import"), core::WindowId::Import},
        {QStringLiteral("importLW"), core::WindowId::ImportLW},
        {QStringLiteral("Receber"), core::WindowId::Reception},
        {QStringLiteral("Receber LW"), core::WindowId::ReceptionLW},
    };
    QAction* b = button(key);
    if (!b || !b->isEnabled())
        return;
    if (const auto action = own.constFind(key); action != own.cend())
        (this->*action.value())();
    else if (const auto id = routed.constFind(key); id != routed.cend())
        core::router().open(id.value());
}

void frmVemla::setCaptionsShown(bool shown)
{
    for (QAction* a : buttons_)
        a->setText(shown ? a->property("tag").toString() : QString());
    tbrVemla->setToolButtonStyle(shown ? Qt::ToolButtonTextUnderIcon : Qt::ToolButtonIconOnly);
    mnuMenuShowCaptionFalse->setVisible(shown);
    mnuMenuShowCaptionTrue->setVisible(!shown);
}

void frmVemla::mnuMenuShowCaptionFalse_Click()
{
    setCaptionsShown(false);
    settings::SaveSetting("Settings", "ShowMenuCaption", "False");
}

void frmVemla::mnuMenuShowCaptionTrue_Click()
{
    setCaptionsShown(true);
    settings::SaveSetting("Settings", "ShowMenuCaption", "True");
}

bool frmVemla::event(QEvent* e)
{
    const bool handled = QMainWindow::event(e);
    // The settings window it opens reactivates this window on closing: one check at a time.
    if (e->type() == QEvent::WindowActivate && !activating_)
        Form_Activate();
    return handled;
}

void frmVemla::showEvent(QShowEvent* e)
{
    QMainWindow::showEvent(e);
    // Without a window manager the first showing may bring no activation event; it still must
    // check the configuration and set the menus' states.
    if (!activated_)
        QTimer::singleShot(0, this, [this] {
            if (!activated_ && !activating_)
                Form_Activate();
        });
}

void frmVemla::Form_Activate()
{
    activated_ = true;
    activating_ = true;
    // The caption itself: while a child is maximised the title also names the child.
    Panel1->setText(kCaption);
    Panel2->setText(QStringLiteral("Versão ") + VersionText());
    // The tool bar shows its states already behind the configuration messages.
    ToggleButtons();
    const bool goOn = VerificaPastaImportacao(kCaption, [this] { openSettings(); });
    activating_ = false;
    if (goOn)
        ToggleButtons();
}

void frmVemla::ToggleButtons()
{
    // From the flag, not from the entries: while the session is busy every entry reads disabled.
    const bool statementActions = core::gblnHistoricoAberto();
    for (QAction* a : {mnuPrint, mnuExport, button("print"), button("export")})
        a->setEnabled(statementActions);
    if (core::gblnCancelado()) {
        mnuOpen->setEnabled(true);
        button("open")->setEnabled(true);
        for (QAction* a : {mnuPrint, mnuExport, button("print"), button("export")})
            a->setEnabled(false);
    }
}

void frmVemla::historyWindowClosed()
{
    mnuOpen->setEnabled(true);
    button("open")->setEnabled(true);
    for (QAction* a : {mnuPrint, mnuExport, button("print"), button("export")})
        a->setEnabled(false);
}

void frmVemla::historyRowClicked()
{
    mnuOpen->setEnabled(true);
}

void frmVemla::fileHistoryClosed()
{
    button("print")->setEnabled(false);
}

void frmVemla::mnuOpen_Click()
{
    button("open")->setEnabled(false);
    mnuOpen->setEnabled(false);
    core::session().setHistoryOpened(true);
    // A Cancel in the password or purge window must not disable Print and Export for good.
    core::session().setCancelled(false);
    ToggleButtons();
    core::router().open(core::WindowId::History);
}

void frmVemla::mnuPrint_Click()
{
    const core::HistorySelection chosen = core::session().historySelection();
    core::session().setStatementFile(chosen.file);
    if (core::gstrArquivoSelecionado().trimmed().isEmpty()) {
        core::NoStatementSelected();
        return;
    }
    core::session().setStatementIsLW(core::gstrArquivoSelecionado().contains(QLatin1String("LW"), Qt::CaseSensitive));
    core::session().setStatementGroup(chosen.group);
    core::router().open(core::WindowId::Report);
}

void frmVemla::mnuExport_Click()
{
    ui::MsgBox(QStringLiteral("Para exportação, utilize a opção Consulta ou Duplo Click no arquivo desejado."),
               ui::Information, QStringLiteral("Vemla"));
}

void frmVemla::mnuWindowsArrangeIcons_Click()
{
    // Minimised children in a row along the bottom edge.
    int x = 0;
    const int bottom = mdiArea->viewport()->height();
    for (QMdiSubWindow* w : mdiArea->subWindowList()) {
        if (!w->isMinimized())
            continue;
        w->move(x, bottom - w->height());
        x += w->width();
    }
}

QList<QMdiSubWindow*> frmVemla::arrangeable(QMdiArea::WindowOrder order)
{
    // A window kept hidden is not open; a minimised one stays among the icons.
    QList<QMdiSubWindow*> list;
    for (QMdiSubWindow* w : mdiArea->subWindowList(order))
        if (!w->isHidden() && !w->isMinimized() && w->widget()) {
            w->showNormal();
            list << w;
        }
    return list;
}

void frmVemla::tile(Qt::Orientation along)
{
    const QList<QMdiSubWindow*> list = arrangeable(QMdiArea::CreationOrder);
    if (list.isEmpty())
        return;
    const QSize area = mdiArea->viewport()->size();
    const bool rows = along == Qt::Vertical;
    const auto length = [rows](const QSize& s) { return rows ? s.height() : s.width(); };
    const auto depth = [rows](const QSize& s) { return rows ? s.width() : s.height(); };
    const auto at = [rows](int a, int b) { return rows ? QPoint(b, a) : QPoint(a, b); };
    // Windows of fixed size keep their size: one after the other from the start of the area, in
    // a second line beside the first when the first is full, each wholly inside the area where it
    // fits. The others share in equal bands what they leave.
    int used = 0, next = 0, line = 0, lineDepth = 0;
    QList<QMdiSubWindow*> sized;
    for (QMdiSubWindow* w : list) {
        if (!core::IsFixedSize(w->widget())) {
            sized << w;
            continue;
        }
        const QSize own = w->size();
        if (next > 0 && next + length(own) > length(area)) {
            line += lineDepth;
            next = lineDepth = 0;
        }
        const int start = std::min(next, std::max(0, length(area) - length(own)));
        w->move(at(start, std::min(line, std::max(0, depth(area) - depth(own)))));
        next = start + length(own);
        lineDepth = std::max(lineDepth, depth(own));
        used = std::max(used, next);
    }
    if (sized.isEmpty())
        return;
    // Bands too thin to work in: the others share the whole area behind the fixed ones.
    int from = std::min(used, length(area));
    if (length(area) - from < kMinimumBand * int(sized.size()))
        from = 0;
    const int band = (length(area) - from) / int(sized.size());
    for (int i = 0; i < sized.size(); ++i)
        sized[i]->setGeometry(
            QRect(at(from + i * band, 0), rows ? QSize(area.width(), band) : QSize(band, area.height())));
    if (from == 0)
        for (QMdiSubWindow* w : list)
            if (core::IsFixedSize(w->widget()))
                w->raise();
}

void frmVemla::cascade()
{
    // From the back to the front, each a title bar lower and to the right of the one behind it;
    // a window of fixed size keeps its size, another is cut to what the area leaves it.
    const QList<QMdiSubWindow*> list = arrangeable(QMdiArea::StackingOrder);
    const QSize area = mdiArea->viewport()->size();
    int offset = 0;
    for (QMdiSubWindow* w : list) {
        QSize size = w->size();
        if (!core::IsFixedSize(w->widget()))
            size = size.boundedTo(area - QSize(offset, offset)).expandedTo(w->minimumSizeHint());
        // Kept wholly inside the area where it fits.
        const QPoint place(std::max(0, std::min(offset, area.width() - size.width())),
                           std::max(0, std::min(offset, area.height() - size.height())));
        w->setGeometry(QRect(place, size));
        offset += kCascadeStep;
    }
}

void frmVemla::fillWindowList()
{
    qDeleteAll(windowList_);
    windowList_.clear();
    // Only the windows the user sees: a window kept hidden is not open. The windows of their
    // own (the export window) follow the children.
    QList<QWidget*> list;
    for (QMdiSubWindow* w : mdiArea->subWindowList())
        if (!w->isHidden() && w->widget())
            list << w->widget();
    list << core::OwnWindowsShown(this);
    if (list.isEmpty())
        return;
    windowList_ << mnuWindows->addSeparator();
    const QMdiSubWindow* active = mdiArea->activeSubWindow();
    int n = 0;
    for (QWidget* w : list) {
        auto* frame = qobject_cast<QMdiSubWindow*>(w->parentWidget());
        QAction* a = mnuWindows->addAction(QStringLiteral("&%1 %2").arg(++n).arg((frame ? frame : w)->windowTitle()));
        a->setCheckable(true);
        a->setChecked(frame ? frame == active : w->isActiveWindow());
        // The window is the context: an entry left over from a closed window does nothing.
        connect(a, &QAction::triggered, w, [w] { core::ActivateChild(w); });
        windowList_ << a;
    }
}

void frmVemla::closeEvent(QCloseEvent* e)
{
    // An import in progress holds the program open until it ends; so does any other run, whose
    // windows are on the stack while it keeps the events moving.
    if (core::session().importing() || core::session().busy()) {
        e->ignore();
        return;
    }
    mdiArea->closeAllSubWindows();
    for (QWidget* w : core::OwnWindowsShown(this))
        w->close();
    // A window that refuses to close keeps the program open with it.
    for (QMdiSubWindow* w : mdiArea->subWindowList())
        if (!w->isHidden()) {
            e->ignore();
            return;
        }
    if (!core::OwnWindowsShown(this).isEmpty()) {
        e->ignore();
        return;
    }
    core::SaveFormSettings(this);
    e->accept();
    // The event loop ends after this handler: no window is cut off while it runs.
    core::QuitProgram(0);
}

} // namespace qor::shell
