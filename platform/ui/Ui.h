#pragma once
// Message boxes, input boxes, pickers and pauses. Every caller goes through these so that
// tests can queue answers and read back what was shown; a headless test never blocks. This
// header needs no widgets: the program installs the dialogs that show them (SetPrompter).
#include <QPair>
#include <QString>
#include <QStringList>
#include <QVector>
#include <functional>

class QDialog;
class QWidget;

namespace qor::ui {

inline const QString kAppTitle = QStringLiteral("Sorbela Vidariziz [Qor]");

// Sizes of the windows' designs are twips, 15 to a pixel.
constexpr int px(int twips)
{
    return twips / 15;
}

// Button sets, icons and answers with the classic numeric values.
enum Style {
    OKOnly = 0,
    OKCancel = 1,
    AbortRetryIgnore = 2,
    YesNoCancel = 3,
    YesNo = 4,
    RetryCancel = 5,
    Critical = 16,
    Question = 32,
    Exclamation = 48,
    Information = 64,
    DefaultButton2 = 256,
    DefaultButton3 = 512,
};
enum Answer { OK = 1, Cancel = 2, Abort = 3, Retry = 4, Ignore = 5, Yes = 6, No = 7 };

// What shows the dialogs. Without one (a program without windows), messages go to standard
// error with their cancel-like answer and inputs and pickers are cancelled.
class Prompter {
public:
    enum Pick { Open, Folder };
    virtual ~Prompter() = default;
    virtual int message(const QString& title, const QString& text, int style) = 0;
    // `text` holds the default on entry and what was typed on exit; false on Cancel.
    virtual bool input(const QString& title, const QString& prompt, QString& text) = 0;
    virtual QString pick(Pick kind, QWidget* parent, const QString& caption, const QString& dir,
                         const QString& filter) = 0;
    virtual int exec(QDialog* dialog) = 0;
    // Title and object name of a dialog, for the record tests read.
    virtual QPair<QString, QString> describe(QDialog* dialog) = 0;
    // Has the dialog come in front and take the focus each time it shows.
    virtual void frontWhenShown(QDialog*) {}
};
void SetPrompter(Prompter* prompter);

// The answer Esc or the close box gives for a button set.
int CancelAnswer(int style);

// Shows a message; an empty title gives the application title. Returns the Answer pressed.
int MsgBox(const QString& text, int style = OKOnly, const QString& title = {});

// Returns the text typed, or an empty text and *ok = false on Cancel.
QString InputBox(const QString& prompt, const QString& title = {}, const QString& defaultText = {}, bool* ok = nullptr);

// Empty text when the user cancels.
QString GetOpenFileName(QWidget* parent, const QString& caption, const QString& dir, const QString& filter);
QString BrowseFolder(QWidget* parent, const QString& caption, const QString& startDir = {});

// The folder picker of the folder buttons, owned by `owner` and starting at FolderPickerStart():
// the chosen folder trimmed and without a trailing separator, or "" when cancelled.
QString EscolhePasta(QWidget* owner);
// The user's desktop folder, or the home folder when there is none.
QString FolderPickerStart();

// Shows a modal dialog in front of every window and returns its result. In test mode a queued
// handler drives the dialog instead (it may accept or reject it); without one the dialog is
// rejected.
int ExecDialog(QDialog* dialog);

// Keeps the window responsive for `ms` milliseconds, scaled by QOR_PAUSE_SCALE (0 in tests).
void Pause(int ms);
// Processes pending events, at most a few dozen times a second.
void DoEvents();

namespace testing {
struct Shown {
    QString title;
    QString text;
    int style = 0;
    QString kind; // "msgbox", "input", "open", "folder", "dialog"
};
// Test mode: dialogs never block. Also on when QOR_UI_NONINTERACTIVE is set in the environment,
// in which case every message is echoed to standard error.
void enable(bool on = true);
bool enabled();
// As QOR_UI_NONINTERACTIVE: messages echoed, questions take their cancel-like answer.
void enableUnattended(bool on = true);
void queueAnswer(int answer);
void queueInput(const QString& text, bool ok = true);
void queueFile(const QString& path); // for open, save and folder pickers; "" = cancel
void queueDialog(std::function<int(QDialog*)> handler);
QVector<Shown>& shown();
QStringList shownTexts();
void clear();
} // namespace testing

} // namespace qor::ui

// Documents handed to the desktop (finished workbooks).
namespace qor::ui {

// Opens a file with the desktop's program for its type; false when nothing opened it: the
// launcher (xdg-open) ended with a failure, or could not start. A launcher still running after a
// few seconds is waiting for the program it started, which has the file. In test mode nothing is
// started: the call is recorded (kind "document", text = the path) and the next queued result is
// returned, true when none is queued.
bool OpenDocument(const QString& path);

namespace testing {
void queueOpenDocument(bool opened);
} // namespace testing

} // namespace qor::ui

// The busy pointer while a long step runs on the window's thread.
namespace qor::ui {

// Shows the hourglass for its lifetime (nothing in a program without a GUI application); the
// pointer is back to what it was however the step ends, or at release() when that comes first.
class WaitCursor {
public:
    WaitCursor();
    ~WaitCursor();
    void release();
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;

private:
    bool set_ = false;
};

} // namespace qor::ui
