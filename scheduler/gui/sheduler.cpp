/*
 * Builds the scheduler's window, which stays hidden until asked for, and joins it to the engine
 * that does the work. Form_Load opens the run, makes the first check and switches the timer on;
 * from then on the engine's schedulesRead signal brings the results to showSchedules, which writes
 * them into the labels. The menu bar and the tray icon share one menu, whose "Sair" leads through
 * a question to Form_Unload, the counterpart of Form_Load.
 */
#include "scheduler/gui/sheduler.h"

#include "core/gui/WindowPlacement.h"
#include "platform/ui/Ui.h"

#include <QCloseEvent>
#include <QFont>
#include <QGroupBox>
#include <QIcon>
#include <QLabel>
#include <QLayout>
#include <QMenu>
#include <QMenuBar>
#include <QStatusBar>
#include <QSystemTrayIcon>

// Resources compiled into a static library are only linked in when something asks for them.
static void initSchedulerResources()
{
    // The macro declares a function in the enclosing scope, so it has to be used outside any
    // namespace; inside qor::scheduler the name would not link.
    Q_INIT_RESOURCE(scheduler);
}

namespace qor::scheduler {

namespace {

using ui::px;

QIcon programIcon()
{
    // The static's initialiser registers the resources on the first call only, and before the icon
    // path below is looked up.
    static const bool once = (initSchedulerResources(), true);
    Q_UNUSED(once);
    return QIcon(QStringLiteral(":/scheduler/scheduler.svg"));
}

QLabel* scheduleLabel(QGroupBox* frame, const char* name, int left, int top, int width)
{
    // The name serves as object name and as first text; the text stands until showSchedules has a
    // value for this label.
    auto* label = new QLabel(QString::fromLatin1(name), frame);
    label->setObjectName(QString::fromLatin1(name));
    QFont f = label->font();
    f.setBold(true);
    label->setFont(f);
    label->setGeometry(px(left), px(top), px(width), px(255));
    return label;
}

QGroupBox* frame(QWidget* parent, const char* name, const QString& caption, int left)
{
    auto* box = new QGroupBox(caption, parent);
    box->setObjectName(QString::fromLatin1(name));
    box->setGeometry(px(left), px(120), px(2175), px(1575));
    return box;
}

} // namespace

QString AboutText()
{
    return kCaption + "\r\n\r\n" + "Versão: " + VersionText() + "\r\n\r\n" +
           " O [Scheduler] é o programa responsável pelas execuções de agendamentos para (Backup) e "
           "(Transmissão/Recepção) de arquivos. Se for fechado essas tarefas não funcionarão" +
           "\r\n" + "devidamente.";
}

QString ExitQuestion()
{
    return "Tem certeza que deseja fechar o " + kCaption + "\r\n\r\n" +
           "Suas rotinas de (Transmissão/Recepção), (Backup) e (Export) não funcionarão devidamente.";
}

sheduler::sheduler(QWidget* parent) : QMainWindow(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
{
    setObjectName(QStringLiteral("sheduler"));
    setWindowTitle(QStringLiteral("Scheduler - []"));
    setWindowIcon(programIcon());

    mnu_taskbar = menuBar()->addMenu(QStringLiteral("Funções"));
    mnu_taskbar->setObjectName(QStringLiteral("mnu_taskbar"));
    mnu_visible = mnu_taskbar->addAction(QStringLiteral("Visualizar"));
    mnu_visible->setObjectName(QStringLiteral("mnu_visible"));
    nmu_about = mnu_taskbar->addAction(QStringLiteral("Sobre Scheduler"));
    nmu_about->setObjectName(QStringLiteral("nmu_about"));
    nmu_sair = mnu_taskbar->addAction(QStringLiteral("Sair"));
    nmu_sair->setObjectName(QStringLiteral("nmu_sair"));
    connect(mnu_visible, &QAction::triggered, this, &sheduler::mnu_visible_Click);
    connect(nmu_about, &QAction::triggered, this, &sheduler::nmu_about_Click);
    connect(nmu_sair, &QAction::triggered, this, &sheduler::nmu_sair_Click);

    auto* client = new QWidget(this);
    // The frames start at 120, 2520 and 4920 and are 2175 wide, so gaps of 225 lie between them
    // and the last ends at 7095, 150 short of the edge. The height is a frame plus 120 above and
    // below; a change in frame() has to be repeated here.
    client->setFixedSize(px(7245), px(120 + 1575 + 120));
    setCentralWidget(client);
    // On screen: reception, export, backup.
    fraSTU = frame(client, "fraSTU", QStringLiteral("STU - Transm/Recepção"), 120);
    fraEXP = frame(client, "fraEXP", QStringLiteral("Export"), 2520);
    fraBKP = frame(client, "fraBKP", QStringLiteral("Backup"), 4920);
    lbl_stu_type = scheduleLabel(fraSTU, "lbl_stu_type", 240, 360, 1695);
    lbl_stu_period = scheduleLabel(fraSTU, "lbl_stu_period", 120, 720, 1935);
    lbl_stu_hour = scheduleLabel(fraSTU, "lbl_stu_hour", 240, 1080, 1695);
    lbl_exp_type = scheduleLabel(fraEXP, "lbl_exp_type", 240, 360, 1695);
    lbl_exp_period = scheduleLabel(fraEXP, "lbl_exp_period", 120, 720, 1935);
    lbl_exp_hour = scheduleLabel(fraEXP, "lbl_exp_hour", 240, 1080, 1695);
    lbl_bkp_type = scheduleLabel(fraBKP, "lbl_bkp_type", 240, 360, 1695);
    lbl_bkp_period = scheduleLabel(fraBKP, "lbl_bkp_period", 120, 720, 1935);
    lbl_bkp_hour = scheduleLabel(fraBKP, "lbl_bkp_hour", 240, 1080, 1695);

    StatusBar = new QStatusBar(this);
    StatusBar->setObjectName(QStringLiteral("StatusBar"));
    StatusBar->setSizeGripEnabled(false);
    Panel1 = new QLabel(StatusBar);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel2 = new QLabel(StatusBar);
    Panel2->setObjectName(QStringLiteral("Panel2"));
    StatusBar->addWidget(Panel1, 1);
    StatusBar->addWidget(Panel2);
    setStatusBar(StatusBar);

    // An alias of the engine's own timer, which is a member there and must not be deleted through
    // this pointer.
    Timer1 = engine_.timer();
    // Connected before Form_Load runs, so the labels already get the result of the first check.
    connect(&engine_, &Scheduler::schedulesRead, this, &sheduler::showSchedules);

    // The window takes the size its layout asks for and the user cannot resize it.
    layout()->setSizeConstraint(QLayout::SetFixedSize);
}

sheduler::~sheduler()
{
    RemoveTrayIcon();
}

void sheduler::Form_Load()
{
    core::CenterForm(this);
    setWindowTitle(kCaption);
    Panel1->setText(kCaption);
    Panel2->setText(QStringLiteral("Versão ") + VersionText());
    AddTrayIcon();
    hide();
    // An empty word matches none of the three routine kinds, so the row goes to sch_scheduler. The
    // check follows at once, as the timer would bring the first one only after its interval.
    StartProcess(QString());
    GetData();
    engine_.switchOn();
}

void sheduler::Form_Unload()
{
    if (unloaded_)
        return;
    // Set before the work, so a second call, even one made while this one runs, returns above and
    // unloaded() is emitted once.
    unloaded_ = true;
    EndProcess();
    RemoveTrayIcon();
    hide();
    emit unloaded();
}

void sheduler::GetData()
{
    engine_.GetData();
}

QString sheduler::GetWeekDay(int myWeekDay) const
{
    // The qualified name reaches the namespace's function; without it the call would find this
    // member and recurse without end.
    return scheduler::GetWeekDay(myWeekDay);
}

void sheduler::StartProcess(const QString& strAux)
{
    engine_.StartProcess(strAux);
}

void sheduler::EndProcess()
{
    engine_.EndProcess();
}

void sheduler::mnu_visible_Click()
{
    // The item's caption alone records whether the window is shown.
    if (mnu_visible->text() == QLatin1String("Visualizar")) {
        mnu_visible->setText(QStringLiteral("Ocultar"));
        show();
    } else {
        mnu_visible->setText(QStringLiteral("Visualizar"));
        hide();
    }
}

void sheduler::nmu_about_Click()
{
    ui::MsgBox(AboutText(), ui::Information | ui::OKOnly, kCaption);
}

void sheduler::nmu_sair_Click()
{
    if (ui::MsgBox(ExitQuestion(), ui::Critical | ui::YesNo, kExitTitle) == ui::Yes)
        Form_Unload();
}

void sheduler::closeEvent(QCloseEvent* event)
{
    // The window stays as it is; the way out is nmu_sair_Click, which asks first and then runs
    // Form_Unload.
    event->ignore();
}

void sheduler::AddTrayIcon()
{
    if (trayIcon || !QSystemTrayIcon::isSystemTrayAvailable())
        return;
    trayIcon = new QSystemTrayIcon(programIcon(), this);
    trayIcon->setObjectName(QStringLiteral("trayIcon"));
    trayIcon->setToolTip(kCaption);
    // The icon only borrows the menu, which still belongs to the menu bar.
    trayIcon->setContextMenu(mnu_taskbar);
    connect(trayIcon, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        // A left click; double and middle clicks do nothing, the context menu opens by itself.
        if (reason == QSystemTrayIcon::Trigger)
            mnu_visible_Click();
    });
    trayIcon->show();
}

void sheduler::RemoveTrayIcon()
{
    if (!trayIcon)
        return;
    trayIcon->hide();
    // Detaches the shared menu before the icon goes. Setting the pointer to null afterwards lets
    // the destructor call this again after Form_Unload without effect.
    trayIcon->setContextMenu(nullptr);
    delete trayIcon;
    trayIcon = nullptr;
}

void sheduler::showSchedules(const CheckResult& result)
{
    // The rows follow the order of result.routines (STU, BKP, EXP), not the order on screen, where
    // export stands in the middle. Swapping two rows would show one routine's schedule in
    // another's frame.
    QLabel* const labels[3][3] = {{lbl_stu_type, lbl_stu_period, lbl_stu_hour},
                                  {lbl_bkp_type, lbl_bkp_period, lbl_bkp_hour},
                                  {lbl_exp_type, lbl_exp_period, lbl_exp_hour}};
    if (!result.configRead)
        return;
    for (int i = 0; i < 3; ++i) {
        const ScheduleLabels& l = result.routines[i].labels;
        // A part the check left unset keeps the text its label already shows.
        if (l.type)
            labels[i][0]->setText(*l.type);
        if (l.period)
            labels[i][1]->setText(*l.period);
        if (l.hour)
            labels[i][2]->setText(*l.hour);
    }
}

} // namespace qor::scheduler
