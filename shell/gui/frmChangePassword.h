/*
 * Declares the password-change dialog, whose controls and button handlers are public, while
 * HabilitaOK, run by edits in its boxes, stays private.
 */
#pragma once
#include <QDialog>

class QLineEdit;
class QPushButton;

namespace qor::shell {

class frmChangePassword : public QDialog {
    Q_OBJECT
public:
    explicit frmChangePassword(QWidget* parent = nullptr);

    QLineEdit* txtSenhaAtual;
    QLineEdit* txtNovaSenha1;
    QLineEdit* txtNovaSenha2;
    QPushButton* OKButton;
    QPushButton* CancelButton;

public slots:
    void OKButton_Click();
    void CancelButton_Click();

protected:
    void keyPressEvent(QKeyEvent* e) override;

private:
    void HabilitaOK();
};

} // namespace qor::shell
