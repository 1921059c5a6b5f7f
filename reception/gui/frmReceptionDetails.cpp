/*
 * Shows the text of one transfer job in a single reusable window. showText() creates the window if
 * none exists, replaces its text and brings it to the front. Closing deletes it, which also clears
 * the shared pointer.
 */
#include "reception/gui/frmReceptionDetails.h"

#include "core/gui/WindowPlacement.h"

#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace qor::reception {

namespace {
QPointer<frmReceptionDetails> gDetails;
} // namespace

frmReceptionDetails::frmReceptionDetails(QWidget* parent) : QWidget(parent, Qt::Window)
{
    setObjectName(QStringLiteral("frmReceptionDetails"));
    setWindowTitle(QStringLiteral(" Detalhes..."));
    // Closing destroys the window, so a pointer returned earlier by showText() or instance() must
    // not be kept; gDetails becomes null by itself.
    setAttribute(Qt::WA_DeleteOnClose);
    resize(720, 420);
    txtDetails = new QPlainTextEdit(this);
    txtDetails->setObjectName(QStringLiteral("txtDetails"));
    // Long lines stay whole and are reached by scrolling sideways.
    txtDetails->setLineWrapMode(QPlainTextEdit::NoWrap);
    cmdClose = new QPushButton(QStringLiteral("Fechar"), this);
    cmdClose->setObjectName(QStringLiteral("cmdClose"));
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(cmdClose);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(txtDetails, 1);
    layout->addLayout(buttons);
    connect(cmdClose, &QPushButton::clicked, this, &frmReceptionDetails::cmdClose_Click);
    core::CenterForm(this);
}

frmReceptionDetails* frmReceptionDetails::instance()
{
    return gDetails;
}

frmReceptionDetails* frmReceptionDetails::showText(const QString& text, QWidget* parent)
{
    // The parent counts only at creation; an existing window keeps its first one.
    if (!gDetails)
        gDetails = new frmReceptionDetails(parent);
    // replace() changes the string in place, so it works on a copy of the caller's text.
    gDetails->txtDetails->setPlainText(QString(text).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
    gDetails->show();
    gDetails->raise();
    gDetails->activateWindow();
    return gDetails;
}

void frmReceptionDetails::cmdClose_Click()
{
    close();
}

} // namespace qor::reception
