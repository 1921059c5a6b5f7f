/*
 * Turns the prompter calls of the UI layer into real Qt dialogs. A message style is taken apart by
 * bit masks into icon, button set and default button, and the clicked button is mapped back to its
 * numeric answer. Dialogs passed in from outside are run as they are, after an event filter has
 * been attached that brings them forward. InstallQtPrompter must run before the first call that
 * should show a window.
 */
#include "platform/ui/gui/QtPrompter.h"

#include "platform/ui/Ui.h"
#include "platform/ui/gui/FolderDialog.h"

#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QFileDialog>
#include <QInputDialog>
#include <QMessageBox>
#include <QPushButton>

namespace qor::ui {

namespace {
// Raises and activates its window on each showing.
class FrontWhenShown : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Show) {
            // The cast is unchecked, so this filter may be installed on widgets only.
            auto* w = static_cast<QWidget*>(watched);
            w->raise();
            w->activateWindow();
        }
        // False passes the event on; true would keep the dialog from handling its own showing.
        return false;
    }
};

// Null when none of the program's windows is active; the box then opens without a parent.
QWidget* activeParent()
{
    return QApplication::activeWindow();
}

class QtPrompter : public Prompter {
public:
    int message(const QString& title, const QString& text, int style) override
    {
        QMessageBox box(activeParent());
        box.setWindowTitle(title);
        box.setText(text);
        // The icon values share bits (Exclamation 48 is 32 + 16), so the masked value is compared
        // whole. Style 308 is 256 + 48 + 4: warning icon, Yes and No, second button as default.
        switch (style & 0x70) {
        case Critical:
            box.setIcon(QMessageBox::Critical);
            break;
        case Question:
            box.setIcon(QMessageBox::Question);
            break;
        case Exclamation:
            box.setIcon(QMessageBox::Warning);
            break;
        case Information:
            box.setIcon(QMessageBox::Information);
            break;
        default:
            box.setIcon(QMessageBox::NoIcon);
        }
        struct B {
            const char* caption;
            int answer;
            QMessageBox::ButtonRole role;
        };
        QVector<B> buttons;
        switch (style & 7) {
        case OKCancel:
            buttons = {{"OK", OK, QMessageBox::AcceptRole}, {"Cancelar", Cancel, QMessageBox::RejectRole}};
            break;
        case AbortRetryIgnore:
            buttons = {{"Anular", Abort, QMessageBox::RejectRole},
                       {"Repetir", Retry, QMessageBox::AcceptRole},
                       {"Ignorar", Ignore, QMessageBox::AcceptRole}};
            break;
        case YesNoCancel:
            buttons = {{"Sim", Yes, QMessageBox::YesRole},
                       {"Não", No, QMessageBox::NoRole},
                       {"Cancelar", Cancel, QMessageBox::RejectRole}};
            break;
        case YesNo:
            buttons = {{"Sim", Yes, QMessageBox::YesRole}, {"Não", No, QMessageBox::NoRole}};
            break;
        case RetryCancel:
            buttons = {{"Repetir", Retry, QMessageBox::AcceptRole}, {"Cancelar", Cancel, QMessageBox::RejectRole}};
            break;
        default:
            buttons = {{"OK", OK, QMessageBox::AcceptRole}};
        }
        // Runs parallel to `buttons`: the same index gives the widget here and its answer there.
        QVector<QPushButton*> made;
        for (const auto& b : buttons)
            made << box.addButton(QString::fromUtf8(b.caption), b.role);
        int def = (style & DefaultButton3) ? 2 : (style & DefaultButton2) ? 1 : 0;
        // A two-button set asked for its third button has none to mark, so the choice is left to
        // Qt.
        if (def < made.size())
            box.setDefaultButton(made[def]);
        box.exec();
        // The clicked button is found by pointer, because exec() gives no Answer value for buttons
        // added with custom captions.
        for (int i = 0; i < made.size(); ++i)
            if (box.clickedButton() == made[i])
                return buttons[i].answer;
        return CancelAnswer(style); // Esc or the close box
    }

    bool input(const QString& title, const QString& prompt, QString& text) override
    {
        bool accepted = false;
        const QString r = QInputDialog::getText(activeParent(), title, prompt, QLineEdit::Normal, text, &accepted);
        // On Cancel the caller's text keeps its default.
        if (accepted)
            text = r;
        return accepted;
    }

    QString pick(Pick kind, QWidget* parent, const QString& caption, const QString& dir, const QString& filter) override
    {
        switch (kind) {
        case Open:
            return QFileDialog::getOpenFileName(parent, caption, dir, filter);
        case Folder:
            return FolderDialog::pick(parent, caption, dir);
        }
        return {};
    }

    int exec(QDialog* dialog) override { return dialog->exec(); }

    QPair<QString, QString> describe(QDialog* dialog) override { return {dialog->windowTitle(), dialog->objectName()}; }

    void frontWhenShown(QDialog* dialog) override
    {
        // ExecDialog calls this on every run of a dialog. The property marks one that already has
        // its filter, so a reused dialog does not collect more. The filter is the dialog's child
        // and is deleted with it.
        static const char* const kKey = "qorFrontWhenShown";
        if (dialog->property(kKey).toBool())
            return;
        dialog->setProperty(kKey, true);
        dialog->installEventFilter(new FrontWhenShown(dialog));
    }
};
} // namespace

void InstallQtPrompter()
{
    // Static because SetPrompter keeps only the pointer; calling this again installs the same
    // object.
    static QtPrompter prompter;
    SetPrompter(&prompter);
}

} // namespace qor::ui
