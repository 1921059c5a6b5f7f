/*
 * Lets the logged-in user replace the password through three masked boxes. Each edit runs
 * HabilitaOK, which keeps OK disabled until all three boxes hold more than blanks; OKButton_Click
 * then hands the texts to TrocaSenha, which compares and writes. A refused or mismatched change
 * closes the dialog after its message, and only an unexpected failure leaves it open.
 */
#include "shell/gui/frmChangePassword.h"

#include "core/Globals.h"
#include "core/gui/DialogParts.h"
#include "core/gui/Icons.h"
#include "core/gui/WindowPlacement.h"
#include "platform/ui/Ui.h"
#include "shell/Users.h"

#include <QFormLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>

namespace qor::shell {

frmChangePassword::frmChangePassword(QWidget* parent) : QDialog(parent)
{
    setObjectName("frmChangePassword");
    setWindowTitle(QStringLiteral("Troca de Senha"));
    setWindowIcon(core::ShellIcon("password"));

    auto box = [this](const char* name) {
        auto* e = new QLineEdit(this);
        e->setObjectName(name);
        e->setEchoMode(QLineEdit::Password);
        core::SelectAllOnFocus(e);
        // HabilitaOK reads all three boxes and OKButton, so no text may be set before the
        // constructor has created them.
        connect(e, &QLineEdit::textChanged, this, &frmChangePassword::HabilitaOK);
        return e;
    };
    txtSenhaAtual = box("txtSenhaAtual");
    txtNovaSenha1 = box("txtNovaSenha1");
    txtNovaSenha2 = box("txtNovaSenha2");

    OKButton = core::NamedButton(this, "OKButton", QStringLiteral("OK"),
                                 QStringLiteral("Conclúi a alteração e fecha a tela ..."));
    OKButton->setDefault(true);
    // The boxes start empty and no textChanged has been sent yet, so the state is set by hand.
    OKButton->setEnabled(false);
    CancelButton = core::NamedButton(this, "CancelButton", QStringLiteral("Cancelar"),
                                     QStringLiteral("Cancela a alteração e fecha a tela ..."));

    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("Senha Atual"), txtSenhaAtual);
    form->addRow(QStringLiteral("Nova Senha"), txtNovaSenha1);
    form->addRow(QStringLiteral("Confirme"), txtNovaSenha2);
    core::FixedDialogLayout(this, form, {OKButton, CancelButton})->activate();
    txtSenhaAtual->setMinimumWidth(200);

    connect(OKButton, &QPushButton::clicked, this, &frmChangePassword::OKButton_Click);
    connect(CancelButton, &QPushButton::clicked, this, &frmChangePassword::CancelButton_Click);
    core::CenterForm(this);
}

void frmChangePassword::keyPressEvent(QKeyEvent* e)
{
    // Esc presses Cancel (the close box only closes).
    if (e->key() == Qt::Key_Escape && e->modifiers() == Qt::NoModifier) {
        // Going through the button runs CancelButton_Click, which marks the session as cancelled;
        // the Esc handling of QDialog would only reject.
        CancelButton->click();
        return;
    }
    QDialog::keyPressEvent(e);
}

void frmChangePassword::HabilitaOK()
{
    bool all = true;
    // Trimming serves this test alone: a password with blanks at its ends reaches TrocaSenha as
    // typed.
    for (const QLineEdit* e : {txtSenhaAtual, txtNovaSenha1, txtNovaSenha2})
        all = all && !e->text().trimmed().isEmpty();
    OKButton->setEnabled(all);
}

void frmChangePassword::OKButton_Click()
{
    const Result r = TrocaSenha(core::gstrUserId, txtSenhaAtual->text(), txtNovaSenha1->text(), txtNovaSenha2->text());
    if (r.outcome == Outcome::Failed) {
        ui::MsgBox(r.error, ui::OKOnly | ui::Critical);
        return; // stays open
    }
    // Refused and Mismatch arrive here, each with its own text in r.error.
    if (!r.ok())
        ui::MsgBox(r.error, ui::Exclamation); // the user opens the window again to retry
    accept();
}

void frmChangePassword::CancelButton_Click()
{
    core::session().setCancelled(true);
    reject();
}

} // namespace qor::shell
