/*
 * Puts every message, input, picker, dialog and document opening through one shared state, so that
 * the same calls serve a user, a test or an unattended run. Each call first records what it would
 * show, then takes a queued or fixed reply in test mode, and otherwise asks the installed prompter
 * or falls back to a cancel-like result. Answers must be queued before the call that consumes
 * them. Pauses, event handling and the busy pointer at the end work apart from that state.
 */
#include "platform/ui/Ui.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QQueue>
#include <QStandardPaths>
#include <QThread>
#include <cstdio>

namespace qor::ui {

namespace {
// The queues are read only while `on` is set; the prompter is kept here too but serves mainly the
// normal mode. `echo` does more than print: MsgBox also reads it to choose between the cancel-like
// and the default answer.
struct TestState {
    bool on = false;
    bool echo = false;
    QQueue<int> answers;
    QQueue<QPair<QString, bool>> inputs;
    QQueue<QString> files;
    QQueue<std::function<int(QDialog*)>> dialogs;
    QVector<testing::Shown> shown;
    Prompter* prompter = nullptr;
};

TestState& state()
{
    // Built on first use, so the environment variable is read once; setting it later changes
    // nothing, though enable() and enableUnattended() still can.
    static TestState s = [] {
        TestState t;
        if (qEnvironmentVariableIsSet("QOR_UI_NONINTERACTIVE")) {
            t.on = true;
            t.echo = true;
        }
        return t;
    }();
    return s;
}

// Called before the mode is looked at, so entries are added outside test mode as well and stay
// until testing::clear().
void record(const QString& kind, const QString& title, const QString& text, int style)
{
    auto& s = state();
    s.shown.push_back({title, text, style, kind});
    if (s.echo)
        std::fprintf(stderr, "[%s] %s | %s\n", qPrintable(kind), qPrintable(title), qPrintable(text));
}

// The low three bits pick the button set and index the tables; the higher bits pick the table.
// YesNo + DefaultButton2 is 260: 260 & 7 is 4, and second[4] is No. The values 6 and 7 name no set
// and would run past the tables, hence the early OK.
int defaultAnswer(int style)
{
    int buttons = style & 7;
    static const int first[] = {OK, OK, Abort, Yes, Yes, Retry};
    static const int second[] = {OK, Cancel, Retry, No, No, Cancel};
    static const int third[] = {OK, OK, Ignore, Cancel, No, Cancel};
    if (buttons > 5)
        return OK;
    if (style & DefaultButton3)
        return third[buttons];
    if (style & DefaultButton2)
        return second[buttons];
    return first[buttons];
}

} // namespace

int CancelAnswer(int style)
{
    // The mask drops icon and default-button bits, so YesNo + Question (36) still compares as 4
    // and gives No.
    int b = style & 7;
    return b == OKOnly ? OK : b == YesNo ? No : b == AbortRetryIgnore ? Abort : Cancel;
}

void SetPrompter(Prompter* prompter)
{
    state().prompter = prompter;
}

int MsgBox(const QString& text, int style, const QString& title)
{
    QString t = title.isEmpty() ? kAppTitle : title;
    record("msgbox", t, text, style);
    auto& s = state();
    // A queued answer is returned as it is, without checking that the button set offers it.
    if (s.on && !s.answers.isEmpty())
        return s.answers.dequeue();
    // Unattended (QOR_UI_NONINTERACTIVE): nobody agreed to anything, so never a "Yes" to a
    // deletion or a purge.
    if (s.on)
        return s.echo ? CancelAnswer(style) : defaultAnswer(style);
    if (!s.prompter) {
        // No window system: say it and take the cancel-like answer, never a destructive one.
        std::fprintf(stderr, "%s: %s\n", qPrintable(t), qPrintable(text));
        return CancelAnswer(style);
    }
    return s.prompter->message(t, text, style);
}

QString InputBox(const QString& prompt, const QString& title, const QString& defaultText, bool* ok)
{
    QString t = title.isEmpty() ? kAppTitle : title;
    record("input", t, prompt, 0);
    auto& s = state();
    bool accepted = false;
    QString r;
    if (s.on) {
        auto a = s.inputs.isEmpty() ? qMakePair(QString(), false) : s.inputs.dequeue();
        accepted = a.second;
        r = a.first;
    } else if (s.prompter) {
        // The prompter reads the default from the same string it writes the typed text to, so it
        // must be filled before the call. Test mode never uses the default.
        r = defaultText;
        accepted = s.prompter->input(t, prompt, r);
    }
    if (ok)
        *ok = accepted;
    return accepted ? r : QString();
}

// File and folder pickers draw on the same queue, so a test must queue paths in the order the
// pickers will open.
static QString pickFile(Prompter::Pick kind, const char* name, QWidget* parent, const QString& caption,
                        const QString& dir, const QString& filter)
{
    record(QString::fromLatin1(name), caption, QString(), 0);
    auto& s = state();
    if (s.on)
        return s.files.isEmpty() ? QString() : s.files.dequeue();
    return s.prompter ? s.prompter->pick(kind, parent, caption, dir, filter) : QString();
}

QString GetOpenFileName(QWidget* parent, const QString& caption, const QString& dir, const QString& filter)
{
    return pickFile(Prompter::Open, "open", parent, caption, dir, filter);
}

QString BrowseFolder(QWidget* parent, const QString& caption, const QString& startDir)
{
    return pickFile(Prompter::Folder, "folder", parent, caption, startDir, {});
}

QString FolderPickerStart()
{
    const QString desktop = QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
    if (!desktop.isEmpty() && QFileInfo(desktop).isDir())
        return desktop;
    return QDir::homePath();
}

QString EscolhePasta(QWidget* owner)
{
    // Trimming comes first, so that a blank after the last separator cannot hide it from the test
    // below.
    const QString folder =
        BrowseFolder(owner, QStringLiteral("Select the folder for download:"), FolderPickerStart()).trimmed();
    return folder.endsWith(u'/') || folder.endsWith(u'\\') ? folder.chopped(1) : folder;
}

int ExecDialog(QDialog* dialog)
{
    auto& s = state();
    // A window shown again keeps its old place in the stacking order on a display without a
    // window manager, behind the windows raised since (the report window after an export).
    if (s.prompter)
        s.prompter->frontWhenShown(dialog);
    if (!s.on)
        return s.prompter ? s.prompter->exec(dialog) : 0;
    const auto names = s.prompter ? s.prompter->describe(dialog) : QPair<QString, QString>();
    record("dialog", names.first, names.second, 0);
    if (s.dialogs.isEmpty())
        return 0; // rejected
    // Taken off the queue before it runs, so that a dialog opened from inside the handler gets the
    // next one.
    auto handler = s.dialogs.dequeue();
    return handler(dialog);
}

void Pause(int ms)
{
    // Read once per process. A missing, unreadable or negative value means 1.0; with 0.25, a pause
    // of 200 ms waits 50.
    static const double scale = [] {
        bool ok = false;
        double v = qEnvironmentVariable("QOR_PAUSE_SCALE").toDouble(&ok);
        return ok && v >= 0 ? v : 1.0;
    }();
    const qint64 wait = qint64(ms * scale);
    QElapsedTimer t;
    t.start();
    // The body runs at least once, so even a wait of 0 handles pending events. Sleeping in short
    // slices lets events through during a long wait.
    do {
        if (QCoreApplication::instance())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        if (t.elapsed() < wait)
            QThread::msleep(qMin<qint64>(10, wait - t.elapsed()));
    } while (t.elapsed() < wait);
}

void DoEvents()
{
    // Calls within 40 ms of the last round return at once, about 25 rounds a second at most, so a
    // tight loop can call this on every step.
    static QElapsedTimer t;
    if (!t.isValid() || t.elapsed() >= 40) {
        if (QCoreApplication::instance())
            QCoreApplication::processEvents();
        t.restart();
    }
}

namespace testing {
void enable(bool on)
{
    // Echo goes off as well, which makes unqueued questions take their default button even when
    // the environment had asked for an unattended run.
    state().on = on;
    state().echo = false;
}
void enableUnattended(bool on)
{
    state().on = on;
    state().echo = on;
}
bool enabled()
{
    return state().on;
}
void queueAnswer(int answer)
{
    state().answers.enqueue(answer);
}
void queueInput(const QString& text, bool ok)
{
    state().inputs.enqueue({text, ok});
}
void queueFile(const QString& path)
{
    state().files.enqueue(path);
}
void queueDialog(std::function<int(QDialog*)> handler)
{
    state().dialogs.enqueue(std::move(handler));
}
// The live record, not a copy: later calls add to it and clear() empties it.
QVector<Shown>& shown()
{
    return state().shown;
}
QStringList shownTexts()
{
    QStringList out;
    for (const auto& s : state().shown)
        out << s.text;
    return out;
}
void clear()
{
    // The mode flags and the prompter stay as they were.
    auto& s = state();
    s.answers.clear();
    s.inputs.clear();
    s.files.clear();
    s.dialogs.clear();
    s.shown.clear();
}
} // namespace testing

} // namespace qor::ui

// Documents handed to the desktop.
#include <QDesktopServices>
#include <QProcess>
#include <QUrl>

namespace qor::ui {

namespace {
// How long the launcher may take to say that nothing opens the file.
constexpr int kLauncherVerdictMs = 5000;

QQueue<bool>& openResults()
{
    static QQueue<bool> q;
    return q;
}
} // namespace

bool OpenDocument(const QString& path)
{
    record("document", kAppTitle, path, 0);
    if (state().on)
        return openResults().isEmpty() ? true : openResults().dequeue();
    // The desktop services only say whether the launcher started; run it ourselves to learn
    // whether a program took the file.
    const QString launcher = QStandardPaths::findExecutable(QStringLiteral("xdg-open"));
    if (launcher.isEmpty())
        return QDesktopServices::openUrl(QUrl::fromLocalFile(path));
    // On the heap because the launcher may still be running when this function returns.
    auto* process = new QProcess;
    process->setProcessChannelMode(QProcess::ForwardedChannels);
    process->setStandardInputFile(QProcess::nullDevice());
    process->start(launcher, {path});
    if (!process->waitForStarted()) {
        delete process;
        return false;
    }
    // Without a program for the type the launcher ends at once with a failure; with one it may
    // stay until that program ends, and then the file is open.
    QElapsedTimer waited;
    waited.start();
    // User input is held back while waiting, so a second click cannot start another opening from
    // inside this one; repaints still go through. The wait in the loop returns early when the
    // launcher ends.
    while (process->state() != QProcess::NotRunning && waited.elapsed() < kLauncherVerdictMs) {
        if (QCoreApplication::instance())
            QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents, 20);
        process->waitForFinished(20);
    }
    if (process->state() != QProcess::NotRunning) {
        // From here the process object owns itself and goes away once the launcher ends.
        QObject::connect(process, &QProcess::finished, process, &QObject::deleteLater);
        return true;
    }
    // The exit code means something only after a normal exit, so a crash is tested for separately.
    // Both are read before the object is deleted.
    const bool opened = process->exitStatus() == QProcess::NormalExit && process->exitCode() == 0;
    delete process;
    return opened;
}

namespace testing {
void queueOpenDocument(bool opened)
{
    openResults().enqueue(opened);
}
} // namespace testing

} // namespace qor::ui

#include <QCursor>
#include <QGuiApplication>

namespace qor::ui {

WaitCursor::WaitCursor()
{
    // The cast also gives null when there is no application object at all.
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        return;
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    set_ = true;
}

WaitCursor::~WaitCursor()
{
    release();
}

void WaitCursor::release()
{
    // Qt keeps override cursors on a stack, so each push needs exactly one restore. The flag makes
    // a second release(), or the destructor after one, do nothing.
    if (set_)
        QGuiApplication::restoreOverrideCursor();
    set_ = false;
}

} // namespace qor::ui
