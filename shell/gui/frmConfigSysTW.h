#pragma once
// Settings window: folders, SFTP account and host, reception and backup schedules, and the
// automatic import and export switches.
#include "shell/SystemSettings.h"

#include <QDialog>
#include <tuple>

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace qor::shell {

class frmConfigSysTW : public QDialog {
    Q_OBJECT
public:
    explicit frmConfigSysTW(QWidget* parent = nullptr);

    // Runs the checks in their order; shows the first failure's message, focuses its control and
    // returns false.
    bool CheckFields();
    // Loads the configuration row into the controls.
    void GetData();
    // Fill the backup and the reception period lists for "weekly" or "monthly".
    void MakePeriodList(const QString& kind);
    void MakeSTUPeriodList(const QString& kind);

    // The controls' values as OK saves them (before trimming).
    SystemSettings Values() const;

    QGroupBox* fra_vemlaCorporate;
    QLineEdit* txtCorporateReceiveDirectory;
    QPushButton* cmdCorporateReceiveDirectory;
    QLineEdit* txtCorporateImportDirectory;
    QPushButton* cmdCorporateImportDirectory;

    QGroupBox* fra_stu;
    QLineEdit* txttumbleweedDirectory;
    QPushButton* cmd_duvarararoDirectory;
    QLineEdit* txtDownload;
    QLineEdit* txtReDoDownload;
    QLineEdit* txt_stu_id;
    QLineEdit* txt_stu_password;
    QCheckBox* chkImport;
    QGroupBox* Frame1;
    QRadioButton* opt_stu_daily;
    QRadioButton* opt_stu_weekly;
    QRadioButton* opt_stu_monthly;
    QComboBox* cbo_stu_period;
    QLineEdit* txt_stu_hour;
    QLineEdit* txt_stu_type;
    QLabel* lbl_stu_clear;

    QGroupBox* fra_bkp;
    QLineEdit* txtBKPStorageDirectory;
    QPushButton* cmdBKPStorageDirectory;
    QGroupBox* fra_scheduler;
    QRadioButton* opt_daily;
    QRadioButton* opt_weekly;
    QRadioButton* opt_monthly;
    QComboBox* cbo_period;
    QLineEdit* txt_hour;
    QLineEdit* txt_bkp_type;
    QLabel* lbl_bkp_clear;

    QGroupBox* fra_proxy;
    QLineEdit* txt_gateway;
    QLineEdit* txt_gateway_port;
    QCheckBox* chkExport;

    QPushButton* cmd_ok;
    QPushButton* cmd_cancel;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // One schedule group's controls; the reception and the backup share the logic.
    struct Schedule {
        QGroupBox* frame;
        QButtonGroup* options;
        QRadioButton* daily;
        QRadioButton* weekly;
        QRadioButton* monthly;
        QComboBox* period;
        QLineEdit* time;
        QLineEdit* kind;
        QLabel* clear;
        auto widgets() const { return std::tuple(frame, daily, weekly, monthly, period, time, kind, clear); }
    };
    // objectNames of a group's controls; the options are prefix + "daily", "weekly", "monthly".
    struct ScheduleNames {
        QString frame, optionPrefix, period, time, kind, clear;
    };
    void makeSchedule(Schedule& s, const ScheduleNames& names);
    void chooseKind(Schedule& s, const QString& kind);
    void fillPeriods(Schedule& s, const QString& kind);
    void clearSchedule(Schedule& s);
    void loadSchedule(Schedule& s, const ScheduleSetting& value);
    ScheduleSetting scheduleValue(const Schedule& s) const;
    void pickFolder(QLineEdit* box);
    void save();

    Schedule stu_;
    Schedule bkp_;
    QString stuFileName_;
    QString schedulerExe_;
};

} // namespace qor::shell
