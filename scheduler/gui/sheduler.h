#pragma once
// The scheduler's window: the three schedules, the "Funções" menu, and the notification-area
// icon that stands for it while it is hidden.
#include "scheduler/Scheduler.h"

#include <QMainWindow>

class QAction;
class QGroupBox;
class QLabel;
class QMenu;
class QStatusBar;
class QSystemTrayIcon;
class QTimer;

namespace qor::scheduler {

class sheduler : public QMainWindow {
    Q_OBJECT
public:
    explicit sheduler(QWidget* parent = nullptr);
    ~sheduler() override;

    // The work behind the window; tests set its launcher before Form_Load.
    Scheduler& engine() { return engine_; }

    // Starts the scheduler: caption, icon, hidden window, its own run row, the first check and
    // the timer.
    void Form_Load();
    // Ends it (once): stamps the run's end, removes the icon and emits unloaded().
    void Form_Unload();

    void GetData();
    QString GetWeekDay(int myWeekDay) const;
    void StartProcess(const QString& strAux);
    void EndProcess();

    void mnu_visible_Click();
    void nmu_about_Click();
    void nmu_sair_Click();

    QMenu* mnu_taskbar;
    QAction* mnu_visible;
    QAction* nmu_about;
    QAction* nmu_sair;
    QGroupBox* fraSTU;
    QGroupBox* fraEXP;
    QGroupBox* fraBKP;
    QLabel* lbl_stu_type;
    QLabel* lbl_stu_period;
    QLabel* lbl_stu_hour;
    QLabel* lbl_bkp_type;
    QLabel* lbl_bkp_period;
    QLabel* lbl_bkp_hour;
    QLabel* lbl_exp_type;
    QLabel* lbl_exp_period;
    QLabel* lbl_exp_hour;
    QStatusBar* StatusBar;
    QLabel* Panel1;
    QLabel* Panel2;
    QTimer* Timer1;
    // None where there is no notification area: the scheduler then runs hidden.
    QSystemTrayIcon* trayIcon = nullptr;

signals:
    void unloaded();

protected:
    // No close box: a close request (the window manager's) is ignored.
    void closeEvent(QCloseEvent* event) override;

private:
    void AddTrayIcon();
    void RemoveTrayIcon();
    void showSchedules(const CheckResult& result);

    Scheduler engine_;
    bool unloaded_ = false;
};

// The texts of "Sobre Scheduler" and of the question of "Sair".
QString AboutText();
QString ExitQuestion();
inline const QString kExitTitle = QStringLiteral("A L E R T A !!!");

} // namespace qor::scheduler
