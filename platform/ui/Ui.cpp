#include "platform/ui/Ui.h"

#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QInputDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QQueue>
#include <QThread>
#include <cstdio>

namespace qor::ui {

namespace {
struct TestState {
    bool on = false;
    bool echo = false;
    QQueue<int> answers;
    QQueue<QPair<QString, bool>> inputs;
    QQueue<QString> files;
    QQueue<std::function<int(QDialog*)>> dialogs;
    QVector<testing::Shown> shown;
};

TestState& state()
{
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

void record(const QString& kind, const QString& title, const QString& text, int style)
{
    auto& s = state();
    s.shown.push_back({title, text, style, kind});
    if (s.echo)
        std::fprintf(stderr, "[%s] %s | %s\n", qPrintable(kind), qPrintable(title), qPrintable(text));
}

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

QWidget* activeParent() { return QApplication::activeWindow(); }
} // namespace

int MsgBox(const QString& text, int style, const QString& title)
{
    QString t = title.isEmpty() ? kAppTitle : title;
    record("msgbox", t, text, style);
    auto& s = state();
    if (s.on)
        return s.answers.isEmpty() ? defaultAnswer(style) : s.answers.dequeue();

    QMessageBox box(activeParent());
    box.setWindowTitle(t);
    box.setText(text);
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
    QVector<QPushButton*> made;
    for (const auto& b : buttons)
        made << box.addButton(QString::fromUtf8(b.caption), b.role);
    int def = (style & DefaultButton3) ? 2 : (style & DefaultButton2) ? 1 : 0;
    if (def < made.size())
        box.setDefaultButton(made[def]);
    box.exec();
    for (int i = 0; i < made.size(); ++i)
        if (box.clickedButton() == made[i])
            return buttons[i].answer;
    // Closed by Esc or the close box: the cancel-like answer.
    int b = style & 7;
    return b == OKOnly ? OK : b == YesNo ? No : b == AbortRetryIgnore ? Abort : Cancel;
}

QString InputBox(const QString& prompt, const QString& title, const QString& defaultText, bool* ok)
{
    QString t = title.isEmpty() ? kAppTitle : title;
    record("input", t, prompt, 0);
    auto& s = state();
    if (s.on) {
        auto a = s.inputs.isEmpty() ? qMakePair(QString(), false) : s.inputs.dequeue();
        if (ok)
            *ok = a.second;
        return a.second ? a.first : QString();
    }
    bool accepted = false;
    QString r = QInputDialog::getText(activeParent(), t, prompt, QLineEdit::Normal, defaultText, &accepted);
    if (ok)
        *ok = accepted;
    return accepted ? r : QString();
}

static QString pickFile(const QString& kind, const QString& caption, std::function<QString()> real)
{
    record(kind, caption, QString(), 0);
    auto& s = state();
    if (s.on)
        return s.files.isEmpty() ? QString() : s.files.dequeue();
    return real();
}

QString GetOpenFileName(QWidget* parent, const QString& caption, const QString& dir, const QString& filter)
{
    return pickFile("open", caption, [&] { return QFileDialog::getOpenFileName(parent, caption, dir, filter); });
}

QString GetSaveFileName(QWidget* parent, const QString& caption, const QString& dir, const QString& filter)
{
    return pickFile("save", caption, [&] { return QFileDialog::getSaveFileName(parent, caption, dir, filter); });
}

QString BrowseFolder(QWidget* parent, const QString& caption, const QString& startDir)
{
    return pickFile("folder", caption, [&] { return QFileDialog::getExistingDirectory(parent, caption, startDir); });
}

int ExecDialog(QDialog* dialog)
{
    auto& s = state();
    if (!s.on)
        return dialog->exec();
    record("dialog", dialog->windowTitle(), dialog->objectName(), 0);
    if (s.dialogs.isEmpty())
        return QDialog::Rejected;
    auto handler = s.dialogs.dequeue();
    return handler(dialog);
}

void Pause(int ms)
{
    static const double scale = [] {
        bool ok = false;
        double v = qEnvironmentVariable("QOR_PAUSE_SCALE").toDouble(&ok);
        return ok && v >= 0 ? v : 1.0;
    }();
    const qint64 wait = qint64(ms * scale);
    QElapsedTimer t;
    t.start();
    do {
        if (QCoreApplication::instance())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        if (t.elapsed() < wait)
            QThread::msleep(qMin<qint64>(10, wait - t.elapsed()));
    } while (t.elapsed() < wait);
}

void DoEvents()
{
    static QElapsedTimer t;
    if (!t.isValid() || t.elapsed() >= 40) {
        if (QCoreApplication::instance())
            QCoreApplication::processEvents();
        t.restart();
    }
}

namespace testing {
void enable(bool on) { state().on = on; }
bool enabled() { return state().on; }
void queueAnswer(int answer) { state().answers.enqueue(answer); }
void queueInput(const QString& text, bool ok) { state().inputs.enqueue({text, ok}); }
void queueFile(const QString& path) { state().files.enqueue(path); }
void queueDialog(std::function<int(QDialog*)> handler) { state().dialogs.enqueue(std::move(handler)); }
QVector<Shown>& shown() { return state().shown; }
QStringList shownTexts()
{
    QStringList out;
    for (const auto& s : state().shown)
        out << s.text;
    return out;
}
void clear()
{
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
#include <QUrl>

namespace qor::ui {

namespace {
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
    return QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}

namespace testing {
void queueOpenDocument(bool opened) { openResults().enqueue(opened); }
} // namespace testing

} // namespace qor::ui
