/*
 * Asks for two dates and deletes what was imported between them. OK goes through a fixed order:
 * start a run, check the dates, ask for confirmation, purge, refresh the history window and
 * report. A refusal or an error on the way leaves the dialog open with its dates unchanged. Cancel
 * and Esc also set the session's cancelled flag, and both accept() and reject() pass through done,
 * which saves the placement.
 */
#include "history/gui/frmPurge.h"

#include "core/Config.h"
#include "core/Globals.h"
#include "core/Session.h"
#include "core/gui/WindowPlacement.h"
#include "history/Purge.h"
#include "history/gui/frmHistory.h"
#include "platform/clock/Clock.h"
#include "platform/db/Database.h"
#include "platform/ui/Ui.h"

#include <QApplication>
#include <QDateEdit>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

namespace qor::history {

frmPurge::frmPurge(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmPurge"));
    setWindowTitle(QStringLiteral("Limpeza do Banco de Dados"));

    Frame1 = new QFrame(this);
    Frame1->setObjectName(QStringLiteral("Frame1"));
    Frame1->setFrameShape(QFrame::StyledPanel);
    picPurge = new QLabel(Frame1);
    picPurge->setObjectName(QStringLiteral("picPurge"));
    picPurge->setPixmap(style()->standardIcon(QStyle::SP_TrashIcon).pixmap(32, 32));
    lblPurge = new QLabel(QStringLiteral("Excluir os arquivos importados entre:"), Frame1);
    lblPurge->setObjectName(QStringLiteral("lblPurge"));
    dtpPurge = new QDateEdit(Frame1);
    dtpPurge->setObjectName(QStringLiteral("dtpPurge"));
    lblE = new QLabel(QStringLiteral(" e "), Frame1);
    lblE->setObjectName(QStringLiteral("lblE"));
    dtpPurge2 = new QDateEdit(Frame1);
    dtpPurge2->setObjectName(QStringLiteral("dtpPurge2"));
    dtpPurge->setAccessibleName(QStringLiteral("Excluir os arquivos importados entre"));
    dtpPurge2->setAccessibleName(QStringLiteral("e"));
    for (QDateEdit* d : {dtpPurge, dtpPurge2}) {
        d->setCalendarPopup(true);
        d->setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
    }
    cmdOK = new QPushButton(QStringLiteral("OK"), this);
    cmdOK->setObjectName(QStringLiteral("cmdOK"));
    cmdOK->setDefault(true);
    cmdCancel = new QPushButton(QStringLiteral("Cancelar"), this);
    cmdCancel->setObjectName(QStringLiteral("cmdCancel"));

    auto* dates = new QHBoxLayout;
    dates->addWidget(dtpPurge);
    dates->addWidget(lblE);
    dates->addWidget(dtpPurge2);
    auto* text = new QVBoxLayout;
    text->addWidget(lblPurge);
    text->addLayout(dates);
    auto* frame = new QHBoxLayout(Frame1);
    frame->addWidget(picPurge, 0, Qt::AlignTop);
    frame->addLayout(text);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(cmdOK);
    buttons->addWidget(cmdCancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Frame1);
    layout->addLayout(buttons);
    // A small fixed dialog: only its place is restored.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    // Makes the layout settle the fixed size now, before the saved place is restored below.
    layout->activate();

    connect(cmdOK, &QPushButton::clicked, this, &frmPurge::cmdOK_Click);
    connect(cmdCancel, &QPushButton::clicked, this, &frmPurge::cmdCancel_Click);

    core::LoadFormSettings(this);
    // The dates are set after the settings are loaded, so each new dialog starts with the range
    // from 120 days ago to today.
    const QDate today = Clock::today();
    dtpPurge->setDate(today.addDays(-120));
    dtpPurge2->setDate(today);
}

void frmPurge::cmdOK_Click()
{
    const auto run = core::StartRun();
    if (!run)
        return;
    const QDate start = dtpPurge->date(), end = dtpPurge2->date();
    // An empty text means the dates are accepted; otherwise the text itself is the message to
    // show.
    const QString invalid = history::CheckPurgeDates(start, end, Clock::today());
    if (!invalid.isEmpty()) {
        ui::MsgBox(invalid, ui::OKOnly);
        return;
    }
    const int answer = ui::MsgBox(QStringLiteral("ATENÇÃO\nVocê está prestes a excluir dados do Sorbela. Esta rotina "
                                                 "não poderá ser desfeita.\n\nVocê tem certeza de que deseja excluir "
                                                 "estes dados ?"),
                                  ui::YesNoCancel | ui::Question | ui::DefaultButton2);
    // No and Cancel have the same effect: nothing is deleted and the dialog stays open for other
    // dates.
    if (answer != ui::Yes)
        return;

    // Both buttons are disabled for the length of the purge. This also holds off Esc, since
    // keyPressEvent looks at the state of cmdCancel.
    cmdOK->setEnabled(false);
    cmdCancel->setEnabled(false);
    ui::WaitCursor wait;
    const history::PurgeResult result = history::PurgeImportedData(core::config().importDirectory(), start, end);
    // Ended by hand because wait lives until the method returns, and the message boxes below
    // should not open under a wait cursor.
    wait.release();
    // Whatever the outcome the window answers again: after a failure the user may try again or
    // leave (OK, Cancel and Esc).
    cmdOK->setEnabled(true);
    cmdCancel->setEnabled(true);
    if (!result.error.isEmpty()) {
        ui::MsgBox(QStringLiteral("Erro ao Limpar a Base de Dados\n") + result.error, ui::OKOnly);
        return;
    }
    hide();
    // This class has no such member, so the free function is called, which also opens the history
    // window when it is not open.
    RefreshHistory();
    if (!result.notes.isEmpty())
        ui::MsgBox(QStringLiteral("Expurgo Concluído, com pendências:\n") + result.notes.join('\n'), ui::Exclamation);
    else
        ui::MsgBox(QStringLiteral("Expurgo Concluído"), ui::Information);
    accept();
}

// The flag is set before reject(), so it already stands when the dialog's caller goes on.
void frmPurge::cmdCancel_Click()
{
    core::session().setCancelled(true);
    reject();
}

void frmPurge::keyPressEvent(QKeyEvent* event)
{
    // Esc is the Cancel button.
    if (event->key() == Qt::Key_Escape) {
        // Going through the button gives Esc the same effect as a click, including the cancelled
        // flag, which QDialog's own handling of Esc would not set. While the button is disabled
        // the key is swallowed, so the dialog cannot close during a purge.
        if (cmdCancel->isEnabled())
            cmdCancel->click();
        return;
    }
    QDialog::keyPressEvent(event);
}

// Saves before the base class hides the dialog and ends it.
void frmPurge::done(int result)
{
    core::SaveFormSettings(this);
    QDialog::done(result);
}

} // namespace qor::history
