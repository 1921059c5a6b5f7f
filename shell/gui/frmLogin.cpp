/*
 * Builds the login dialog, hands the typed ID and password to CheckLogin and reports the outcome
 * through LoginCancelado. The flag starts true and is cleared only after a successful check, just
 * before accept(), so every other way out counts as cancelled. A wrong ID or password is counted
 * and the third ends the program, while a check that could not run is reported without counting.
 * The ID last tried is kept in the settings and fills its box the next time the dialog is built.
 */
#include "shell/gui/frmLogin.h"

#include "core/Program.h"
#include "core/gui/DialogParts.h"
#include "core/gui/Icons.h"
#include "platform/settings/Settings.h"
#include "platform/ui/Ui.h"
#include "shell/ShellHelpers.h"
#include "shell/Users.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace qor::shell {

frmLogin::frmLogin(QWidget* parent) : QDialog(parent)
{
    setObjectName("frmLogin");
    setWindowTitle(ui::kAppTitle + " [Login]");
    setWindowIcon(core::AppIcon());

    txtID = new QLineEdit(this);
    txtID->setObjectName("txtID");
    txtID->setMaxLength(15);
    txtID->setToolTip(QStringLiteral("Entre Com o Seu ID...."));
    txtPassword = new QLineEdit(this);
    txtPassword->setObjectName("txtPassword");
    txtPassword->setEchoMode(QLineEdit::Password);
    txtPassword->setToolTip(QStringLiteral("Entre Com  a Sua Senha...."));

    OKButton = core::NamedButton(this, "OKButton", QStringLiteral("OK"),
                                 QStringLiteral("Confirma e Passa Para Tela Seguinte...."));
    OKButton->setDefault(true);
    CancelButton = core::NamedButton(this, "CancelButton", QStringLiteral("Cancelar"),
                                     QStringLiteral("Cancela e Sai do Programa...."));

    lblVersion = new QLabel(QStringLiteral("Version ") + VersionText(), this);
    lblVersion->setObjectName("lblVersion");
    lblVersion->setEnabled(false);

    auto* logo = new QLabel(this);
    logo->setPixmap(core::AppIcon().pixmap(64, 64));
    logo->setAlignment(Qt::AlignTop);

    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("ID"), txtID);
    form->addRow(QStringLiteral("Senha"), txtPassword);

    auto* top = new QHBoxLayout;
    top->addWidget(logo);
    top->addSpacing(8);
    top->addLayout(form, 1);

    top->setContentsMargins(0, 0, 0, 6);
    core::FixedDialogLayout(this, top, {OKButton, CancelButton}, lblVersion);
    txtID->setMinimumWidth(220);

    LoginCancelado = true;
    txtID->setText(settings::GetSetting("LastUser", "ID"));

    core::SelectAllOnFocus(txtID);
    core::SelectAllOnFocus(txtPassword);
    connect(OKButton, &QPushButton::clicked, this, &frmLogin::OKButton_Click);
    // Cancel and the close box leave LoginCancelado set.
    connect(CancelButton, &QPushButton::clicked, this, &QDialog::reject);
}

void frmLogin::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    // With an ID already filled in, only the password is left to type; otherwise the focus stays
    // where the dialog put it.
    if (!txtID->text().isEmpty())
        txtPassword->setFocus();
}

void frmLogin::OKButton_Click()
{
    // Saved before the check, so an ID that is then rejected is offered again too.
    settings::SaveSetting("LastUser", "ID", txtID->text());
    const Result r = CheckLogin(txtID->text(), txtPassword->text());
    if (r.outcome == Outcome::Failed) {
        // Not counted: the user could not be checked at all.
        ui::MsgBox(r.error, ui::OKOnly | ui::Critical);
        return;
    }
    if (!r.ok()) {
        ui::MsgBox(QStringLiteral("Usuário não cadastrado ou senha incorreta"), ui::OKOnly | ui::Exclamation,
                   ui::kAppTitle);
        // Counts 1 and 2 return to the form; the third wrong try ends the program. reject() then
        // closes the dialog with LoginCancelado still true.
        if (++Tentativas >= 3) {
            core::EndProgram(0);
            reject();
            return;
        }
        txtID->setFocus();
        txtID->selectAll();
        return;
    }
    // Cleared before accept(), which ends the dialog, so whoever waited on it finds the flag
    // already settled.
    LoginCancelado = false;
    accept();
}

} // namespace qor::shell
