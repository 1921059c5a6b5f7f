/*
 * Login dialog that counts wrong tries and tells the outcome through LoginCancelado and the dialog
 * result.
 */
#pragma once
#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;

namespace qor::shell {

class frmLogin : public QDialog {
    Q_OBJECT
public:
    explicit frmLogin(QWidget* parent = nullptr);

    // True until a login succeeds.
    bool LoginCancelado = true;

    QLineEdit* txtID;
    QLineEdit* txtPassword;
    QPushButton* OKButton;
    QPushButton* CancelButton;
    QLabel* lblVersion;

public slots:
    void OKButton_Click();

protected:
    void showEvent(QShowEvent* e) override;

private:
    // Wrong tries in this dialog; checks that could not run are left out.
    int Tentativas = 0;
};

} // namespace qor::shell
