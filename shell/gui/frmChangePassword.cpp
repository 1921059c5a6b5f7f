#include "shell/gui/frmChangePassword.h"

#include "core/Globals.h"
#include "core/gui/WindowPlacement.h"
#include "platform/ui/Ui.h"
#include "shell/Users.h"
#include "shell/gui/Icons.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace qor {

frmChangePassword::frmChangePassword(QWidget* parent) : QDialog(parent)
{
    setObjectName("frmChangePassword");
    setWindowTitle(QStringLiteral("Troca de Senha"));
    setWindowIcon(ShellIcon("password"));

    auto box = [this](const char* name) {
        auto* e = new QLineEdit(this);
        e->setObjectName(name);
        e->setEchoMode(QLineEdit::Password);
        e->installEventFilter(this);
        connect(e, &QLineEdit::textChanged, this, &frmChangePassword::HabilitaOK);
        return e;
    };
    txtSenhaAtual = box("txtSenhaAtual");
    txtNovaSenha1 = box("txtNovaSenha1");
    txtNovaSenha2 = box("txtNovaSenha2");

    OKButton = new QPushButton(QStringLiteral("OK"), this);
    OKButton->setObjectName("OKButton");
    OKButton->setDefault(true);
    OKButton->setEnabled(false);
    OKButton->setToolTip(QStringLiteral("Conclúi a alteração e fecha a tela ..."));
    CancelButton = new QPushButton(QStringLiteral("Cancelar"), this);
    CancelButton->setObjectName("CancelButton");
    CancelButton->setToolTip(QStringLiteral("Cancela a alteração e fecha a tela ..."));

    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("Senha Atual"), txtSenhaAtual);
    form->addRow(QStringLiteral("Nova Senha"), txtNovaSenha1);
    form->addRow(QStringLiteral("Confirme"), txtNovaSenha2);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(OKButton);
    buttons->addWidget(CancelButton);
    auto* layout = new QVBoxLayout(this);
    layout->setSizeConstraint(QLayout::SetFixedSize); // a fixed dialog border
    layout->addLayout(form);
    layout->addLayout(buttons);
    txtSenhaAtual->setMinimumWidth(200);

    connect(OKButton, &QPushButton::clicked, this, &frmChangePassword::OKButton_Click);
    connect(CancelButton, &QPushButton::clicked, this, &frmChangePassword::CancelButton_Click);
    CenterForm(this);
}

bool frmChangePassword::eventFilter(QObject* o, QEvent* e)
{
    if (e->type() == QEvent::FocusIn)
        if (auto* box = qobject_cast<QLineEdit*>(o))
            QTimer::singleShot(0, box, &QLineEdit::selectAll);
    return QDialog::eventFilter(o, e);
}

void frmChangePassword::keyPressEvent(QKeyEvent* e)
{
    // Esc presses Cancel (the close box only closes).
    if (e->key() == Qt::Key_Escape && e->modifiers() == Qt::NoModifier) {
        CancelButton->click();
        return;
    }
    QDialog::keyPressEvent(e);
}

void frmChangePassword::HabilitaOK()
{
    bool all = true;
    for (const QLineEdit* e : {txtSenhaAtual, txtNovaSenha1, txtNovaSenha2})
        all = all && !e->text().trimmed().isEmpty();
    OKButton->setEnabled(all);
}

void frmChangePassword::OKButton_Click()
{
    const Result r = TrocaSenha(gstrUserId, txtSenhaAtual->text(), txtNovaSenha1->text(), txtNovaSenha2->text());
    if (r.outcome == Outcome::Failed) {
        ui::MsgBox(r.error, ui::OKOnly | ui::Critical);
        return; // stays open
    }
    if (!r.ok())
        ui::MsgBox(r.error, ui::Exclamation); // the user opens the window again to retry
    accept();
}

void frmChangePassword::CancelButton_Click()
{
    gblnCancelado = true;
    reject();
}

} // namespace qor
