#pragma once
#include <QDialog>

class QFrame;
class QLabel;
class QPushButton;

namespace qor::shell {

class frmAbout : public QDialog {
    Q_OBJECT
public:
    explicit frmAbout(QWidget* parent = nullptr);

    // Starts the system-information program configured for the installation, or says that
    // there is none.
    void StartSysInfo();

    QLabel* Image1;
    QLabel* lblVersion;
    QLabel* lblDescription;
    QPushButton* cmdOK;
    QPushButton* cmdSysInfo;
    QFrame* Frame1;

protected:
    void done(int r) override;
};

// Path of the system-information program of the installation: key "PATH" of section
// "SYSINFO" of the setup file in the application folder; "" when none is configured.
QString SysInfoProgram();

} // namespace qor::shell
