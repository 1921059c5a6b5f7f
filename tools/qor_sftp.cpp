// qor_sftp: fetches files over SFTP for the reception. The command line and the log are described
// in platform/sftp/Client.h; the password is the first line of standard input.
#include "platform/process/Hardening.h"
#include "platform/sftp/Client.h"

#include <QByteArray>
#include <QFile>
#include <QStringList>
#include <csignal>
#include <cstdio>
#include <unistd.h>

namespace {

// One line of standard input, read a byte at a time so that nothing after it is taken in.
QByteArray readLine()
{
    QByteArray line;
    char c = 0;
    // The cap bounds memory: a line longer than 65536 bytes is cut there, and its remainder stays
    // in the pipe for the next call to read.
    while (line.size() < 65536) {
        ssize_t n = ::read(STDIN_FILENO, &c, 1);
        if (n < 0 && errno == EINTR)
            continue;
        // End of input and read errors finish the line with whatever has arrived, so an empty
        // result means either a blank line or a closed stdin.
        if (n <= 0 || c == '\n')
            break;
        line += c;
    }
    if (line.endsWith('\r'))
        line.chop(1);
    return line;
}

// QOR_SFTP_TIMEOUTS_MS="<connect>,<idle>" shortens the waits (tests).
qor::sftp::Timeouts timeouts()
{
    qor::sftp::Timeouts t;
    const QByteArray value = qgetenv("QOR_SFTP_TIMEOUTS_MS");
    const QList<QByteArray> parts = value.split(',');
    if (parts.size() == 2) {
        bool ok1 = false, ok2 = false;
        long long connect = parts[0].toLongLong(&ok1), idle = parts[1].toLongLong(&ok2);
        // Both values must be positive or neither is applied: "5000,20000" sets 5 s and 20 s,
        // while "5000" or "5000,0" leaves the defaults.
        if (ok1 && ok2 && connect > 0 && idle > 0) {
            t.connect = std::chrono::milliseconds(connect);
            t.idle = std::chrono::milliseconds(idle);
        }
    }
    return t;
}

} // namespace

int main(int argc, char** argv)
{
    qor::platform::hardenProcess();
    // Writing to a closed pipe or socket then fails with EPIPE instead of killing the process
    // before the log is written.
    std::signal(SIGPIPE, SIG_IGN);
    QStringList args;
    for (int i = 1; i < argc; ++i)
        args << QString::fromLocal8Bit(argv[i]);

    qor::sftp::Job job;
    qor::sftp::RunResult result;
    QString error = qor::sftp::ParseCommandLine(args, &job);
    if (!error.isEmpty()) {
        result.lines = {error};
        result.exitCode = 2;
    } else {
        qor::sftp::RunHooks hooks;
        // The password and the trust answer share stdin, so both must go through readLine; a
        // buffered reader here could swallow the answer along with the password.
        hooks.readPassword = readLine;
        hooks.timeouts = timeouts();
        if (job.askHostKey) {
            hooks.askTrust = [](const QString& host, const QString& fingerprint) {
                QByteArray question = qor::sftp::HostKeyQuestionLine(host, fingerprint);
                std::fwrite(question.constData(), 1, static_cast<size_t>(question.size()), stdout);
                // On a pipe stdout is fully buffered; unflushed, the question would stay here
                // while both sides wait for each other.
                std::fflush(stdout);
                return qor::sftp::IsTrustAnswer(readLine());
            };
        }
        result = qor::sftp::Run(job, hooks);
    }

    if (job.logFile.isEmpty()) {
        for (const QString& line : std::as_const(result.lines))
            std::fprintf(stderr, "%s\n", line.toUtf8().constData());
    } else {
        QString why = qor::sftp::WriteLog(job.logFile, result.lines);
        if (!why.isEmpty()) {
            std::fprintf(stderr, "qor_sftp: %s: %s\n", QFile::encodeName(job.logFile).constData(),
                         why.toUtf8().constData());
            // A lost log turns success into 1, but an earlier failure keeps its own code.
            return result.exitCode == 0 ? 1 : result.exitCode;
        }
    }
    return result.exitCode;
}
