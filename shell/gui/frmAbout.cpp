/*
 * Builds the about box in code and starts the configured system-information program on request.
 * StartSysInfo asks SysInfoProgram for the path at each click, so the dialog itself keeps no copy
 * of it. LoadFormSettings at the end of the constructor and SaveFormSettings in done() belong
 * together: one runs when the box is built, the other when it closes.
 */
#include "shell/gui/frmAbout.h"

#include "core/Globals.h"
#include "core/SetupFolders.h"
#include "core/gui/DialogParts.h"
#include "core/gui/Icons.h"
#include "core/gui/WindowPlacement.h"
#include "platform/paths/Paths.h"
#include "platform/settings/Settings.h"
#include "platform/ui/Ui.h"
#include "shell/ShellHelpers.h"

#include <QFileInfo>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QVBoxLayout>

namespace qor::shell {

QString SysInfoProgram()
{
    // Without an application folder there is no setup file to look in; the empty text then means
    // "none configured" to StartSysInfo.
    if (core::gstrAppPath().isEmpty())
        return {};
    return settings::ReadIniValue(paths::app(core::kSetupFileName), QStringLiteral("SYSINFO"), QStringLiteral("PATH"))
        .trimmed();
}

frmAbout::frmAbout(QWidget* parent) : QDialog(parent)
{
    setObjectName("frmAbout");
    setWindowTitle(QStringLiteral("Sobre o Sorbela - Vidariziz"));

    Image1 = new QLabel(this);
    Image1->setObjectName("Image1");
    Image1->setPixmap(core::AppIcon().pixmap(96, 96));
    Image1->setAlignment(Qt::AlignTop | Qt::AlignHCenter);

    auto* title = new QLabel(QStringLiteral("Sorbela - Vidariziz"), this);
    QFont big = title->font();
    // Scaled from the label's own font, so the title follows the general text size: 10 points
    // become 15.
    big.setPointSizeF(big.pointSizeF() * 1.5);
    big.setBold(true);
    title->setFont(big);

    lblVersion = new QLabel(QStringLiteral("Version ") + VersionText(), this);
    lblVersion->setObjectName("lblVersion");
    lblDescription = new QLabel(QStringLiteral("O Sorbela – Vidariziz é um produto\n"
                                               "do Banco Davonia para a gestão das contas\n"
                                               "de cartões corporativos das empresas."),
                                this);
    lblDescription->setObjectName("lblDescription");
    lblDescription->setTextFormat(Qt::PlainText);

    Frame1 = new QFrame(this);
    Frame1->setObjectName("Frame1");
    Frame1->setFrameShape(QFrame::HLine);
    Frame1->setFrameShadow(QFrame::Sunken);

    cmdOK = core::NamedButton(this, "cmdOK", QStringLiteral("OK"));
    cmdOK->setDefault(true);
    cmdSysInfo = core::NamedButton(this, "cmdSysInfo", QStringLiteral("Informações do &Sistema..."));

    auto* texts = new QVBoxLayout;
    texts->addWidget(title);
    texts->addWidget(lblVersion);
    texts->addSpacing(8);
    texts->addWidget(lblDescription);
    texts->addStretch();

    auto* top = new QHBoxLayout;
    top->addWidget(Image1);
    top->addSpacing(12);
    top->addLayout(texts, 1);

    auto* body = new QVBoxLayout;
    body->addLayout(top);
    body->addWidget(Frame1);
    QVBoxLayout* layout = core::FixedDialogLayout(this, body, {cmdOK, cmdSysInfo});

    // Esc already rejects a dialog, which closes it like OK.
    connect(cmdOK, &QPushButton::clicked, this, &QDialog::accept);
    connect(cmdSysInfo, &QPushButton::clicked, this, &frmAbout::StartSysInfo);
    layout->activate(); // fixes the size before the placement looks at it
    core::LoadFormSettings(this);
}

void frmAbout::StartSysInfo()
{
    const QString program = SysInfoProgram();
    // The tests stop at the first that fails, so a start is tried only with a path to an
    // executable file. An empty path, an unusable file and a failed start share one message. The
    // program is started detached and keeps running after the dialog closes.
    if (program.isEmpty() || !QFileInfo(program).isExecutable() || !QProcess::startDetached(program, {}))
        ui::MsgBox(QStringLiteral("O SysInfo não está disponível"), ui::OKOnly, ui::kAppTitle);
}

void frmAbout::done(int r)
{
    // accept() and reject() both end in done(), so OK and Esc save alike. Saving comes first,
    // while the dialog is not yet hidden by the base class.
    core::SaveFormSettings(this);
    QDialog::done(r);
}

} // namespace qor::shell
