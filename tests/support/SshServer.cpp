/*
 * Creates a throw-away system account and an sshd on loopback that serves it, then lets tests
 * place files, read the log and signal sessions. The constructor runs setUp(), whose steps build
 * on each other: keys, account, home folder, configuration, start, and a wait for the listening
 * line in the log. A failed step leaves started_ false. Sessions are found by walking /proc from
 * the listener's pid, so they can be listed only while the listener runs.
 */
#include "tests/support/SshServer.h"

#include "tests/support/SmtpSink.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRandomGenerator>
#include <QThread>
#include <csignal>
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace qor::test {

namespace {
const QString kSshd = QStringLiteral("/usr/sbin/sshd");
const QString kKeygen = QStringLiteral("/usr/bin/ssh-keygen");

// The state letter follows the command name, which stands in parentheses and may itself hold
// spaces or ')'. Hence the search for the last ')': in "12 (sshd) S 1" the letter is two
// characters after it. A zombie (Z) counts as ended, since its entry stays only until its parent
// collects it.
bool isRunning(int pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return false;
    QByteArray text = stat.readAll();
    qsizetype close = text.lastIndexOf(')');
    return close > 0 && text.mid(close + 2, 1) != "Z";
}
} // namespace

SshServer::SshServer(Login login)
{
    started_ = setUp(login);
    // Some steps fail without a reason of their own, such as an invalid temporary folder or an
    // unwritable configuration file.
    if (!started_ && why_.isEmpty())
        why_ = QStringLiteral("sshd did not start");
}

SshServer::~SshServer()
{
    // The list must be taken before the listener stops: afterwards its pid is gone and
    // sessionPids() returns nothing.
    QList<int> sessions = sessionPids();
    for (int pid : sessions)
        ::kill(pid, SIGKILL);
    if (sshd_.state() != QProcess::NotRunning) {
        sshd_.terminate();
        if (!sshd_.waitForFinished(3000)) {
            sshd_.kill();
            sshd_.waitForFinished(3000);
        }
    }
    // One limit of 3 s covers all the sessions together. The wait comes before userdel so that the
    // account's processes have had time to end.
    QElapsedTimer t;
    t.start();
    for (int pid : sessions)
        while (isRunning(pid) && t.elapsed() < 3000)
            QThread::msleep(10);
    if (userCreated_)
        run(QStringLiteral("/usr/sbin/userdel"), {QStringLiteral("-f"), user_});
}

// Succeeds only on a start within 10 s, then a normal exit within 30 s with code 0; otherwise why_
// names the program. Closing the write channel gives a tool that reads its input, such as
// chpasswd, the end of file it waits for.
bool SshServer::run(const QString& program, const QStringList& args, const QByteArray& input)
{
    QProcess p;
    p.start(program, args);
    if (!p.waitForStarted(10000)) {
        why_ = program + QStringLiteral(" did not start");
        return false;
    }
    p.write(input);
    p.closeWriteChannel();
    if (!p.waitForFinished(30000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        why_ = program + QStringLiteral(" failed: ") + QString::fromLocal8Bit(p.readAllStandardError()).trimmed();
        return false;
    }
    return true;
}

bool SshServer::setUp(Login login)
{
    if (::geteuid() != 0) {
        why_ = QStringLiteral("the test SFTP account can only be created as root");
        return false;
    }
    if (!QFileInfo(kSshd).isExecutable() || !QFileInfo(kKeygen).isExecutable()) {
        why_ = QStringLiteral("OpenSSH server or ssh-keygen not installed (scripts/deps)");
        return false;
    }
    if (!dir_.isValid())
        return false;
    const QDir dir(dir_.path());
    // The account must reach its home inside our folder.
    QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup |
                                          QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther);
    // Only host_key is given to sshd. other_key and ecdsa_key exist for otherKeyLine(), to stand
    // for a server whose key does not match.
    for (const char* name : {"host_key", "other_key"})
        if (!run(kKeygen, {"-q", "-t", "ed25519", "-N", "", "-C", "qor-test", "-f", dir.filePath(name)}))
            return false;
    if (!run(kKeygen, {"-q", "-t", "ecdsa", "-N", "", "-C", "qor-test", "-f", dir.filePath("ecdsa_key")}))
        return false;
    {
        QProcess p;
        p.start(kKeygen, {"-l", "-E", "sha256", "-f", dir.filePath("host_key.pub")});
        p.waitForFinished(10000);
        // ssh-keygen prints "256 SHA256:... qor-test (ED25519)"; section 1 is the second word,
        // counted from 0.
        fingerprint_ = QString::fromLatin1(p.readAllStandardOutput()).section(' ', 1, 1);
    }

    static int counter = 0;
    // The pid separates test programs running at once, the counter separates servers within one:
    // pid 4321 gives qorsftp4321x1, then qorsftp4321x2.
    user_ = QStringLiteral("qorsftp%1x%2").arg(::getpid()).arg(++counter);
    // Must hold no line break, because chpasswd below reads one user:password pair per line.
    password_ = "Se nha'\"$;&" + QByteArray::number(QRandomGenerator::global()->generate64(), 16);
    home_ = dir.filePath("home");
    if (!run("/usr/sbin/useradd", {"-M", "-U", "-d", home_, "-s", "/usr/sbin/nologin", user_}))
        return false;
    // Set as soon as the account exists, so the destructor removes it even when a later step
    // fails.
    userCreated_ = true;
    if (!run("/usr/sbin/chpasswd", {}, user_.toUtf8() + ':' + password_ + '\n'))
        return false;
    // useradd -M makes no home folder. This creates it and hands it to the account, which must
    // already exist for the name lookup.
    folder(QString());

    // sshd insists on its privilege-separation folder.
    QDir().mkpath(QStringLiteral("/run/sshd"));
    port_ = freePort();
    const bool kbd = login == Login::KeyboardInteractive, keys = login == Login::PublicKeyOnly;
    // The port takes %1; the second arg() then fills %2 to %7 by number, not by place in the text,
    // so the user lands in AllowUsers (%6) although %7 stands above it. Password turns on
    // PasswordAuthentication alone, KeyboardInteractive turns on UsePAM and
    // KbdInteractiveAuthentication, and PublicKeyOnly turns on PubkeyAuthentication. With
    // AuthorizedKeysFile none, that last mode offers keys but has none to accept.
    QString config = QStringLiteral("Port %1\n"
                                    "ListenAddress 127.0.0.1\n"
                                    "HostKey %2\n"
                                    "PidFile none\n"
                                    "UsePAM %3\n"
                                    "PasswordAuthentication %4\n"
                                    "KbdInteractiveAuthentication %5\n"
                                    "PubkeyAuthentication %7\n"
                                    "AuthorizedKeysFile none\n"
                                    "PermitRootLogin no\n"
                                    "AllowUsers %6\n"
                                    "StrictModes no\n"
                                    "Subsystem sftp internal-sftp\n"
                                    "ForceCommand internal-sftp\n"
                                    "LogLevel DEBUG1\n")
                         .arg(port_)
                         .arg(dir.filePath("host_key"), kbd ? "yes" : "no", kbd || keys ? "no" : "yes",
                              kbd ? "yes" : "no", user_, keys ? "yes" : "no");
    QFile cfg(dir.filePath("sshd_config"));
    if (!cfg.open(QIODevice::WriteOnly) || cfg.write(config.toUtf8()) < 0)
        return false;
    // Closing flushes the text to disk before sshd reads it.
    cfg.close();

    // -D keeps sshd in the foreground, so sshd_ holds the listener's own pid, which sessionPids()
    // starts from.
    sshd_.start(kSshd, {"-D", "-f", cfg.fileName(), "-E", dir.filePath("sshd.log")});
    if (!sshd_.waitForStarted(10000)) {
        why_ = QStringLiteral("sshd did not start");
        return false;
    }
    QElapsedTimer t;
    t.start();
    const QString ready = QStringLiteral("Server listening on 127.0.0.1 port %1").arg(port_);
    while (t.elapsed() < 10000) {
        if (log().contains(ready))
            return true;
        // waitForFinished(20) both paces the loop and notices an early end, whose cause is then
        // taken from the last 500 characters of the log.
        if (sshd_.state() == QProcess::NotRunning || sshd_.waitForFinished(20)) {
            why_ = QStringLiteral("sshd ended: ") + log().right(500);
            return false;
        }
    }
    why_ = QStringLiteral("sshd did not listen in time");
    return false;
}

// An empty path means the home folder itself. Only the last folder gets the account as owner and
// the given mode; parents created on the way keep the test process as owner. Returns an empty
// string when the owner cannot be changed.
QString SshServer::folder(const QString& relativePath, int mode) const
{
    QString path = relativePath.isEmpty() ? home_ : QDir(home_).filePath(relativePath);
    QDir().mkpath(path);
    if (const passwd* pw = ::getpwnam(user_.toUtf8().constData()))
        if (::chown(QFile::encodeName(path).constData(), pw->pw_uid, pw->pw_gid) != 0)
            return {};
    ::chmod(QFile::encodeName(path).constData(), static_cast<mode_t>(mode));
    return path;
}

// Returns an empty string when the file cannot be opened, fully written or handed to the account.
// Missing parent folders are created but not handed over; use folder() where the account must
// write in them.
QString SshServer::put(const QString& relativePath, const QByteArray& bytes, int mode) const
{
    QString path = QDir(home_).filePath(relativePath);
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
        return {};
    f.close();
    if (const passwd* pw = ::getpwnam(user_.toUtf8().constData()))
        if (::chown(QFile::encodeName(path).constData(), pw->pw_uid, pw->pw_gid) != 0)
            return {};
    ::chmod(QFile::encodeName(path).constData(), static_cast<mode_t>(mode));
    return path;
}

namespace {
// Known-hosts files write a host on a port other than 22 as [host]:port. The key's trailing
// comment is dropped: "ssh-ed25519 AAAA qor-test" on port 2222 becomes "[host]:2222 ssh-ed25519
// AAAA".
QByteArray keyLine(const QString& host, int port, const QString& pubFile)
{
    QFile f(pubFile);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    QList<QByteArray> parts = f.readAll().trimmed().split(' ');
    if (parts.size() < 2)
        return {};
    return QStringLiteral("[%1]:%2 ").arg(host).arg(port).toUtf8() + parts[0] + ' ' + parts[1] + '\n';
}
} // namespace

QByteArray SshServer::knownHostsLine() const
{
    return keyLine(host(), port_, QDir(dir_.path()).filePath("host_key.pub"));
}

// The default has the same type as the server's key but another value; "ecdsa" differs in type as
// well. Other type names also give the ed25519 key.
QByteArray SshServer::otherKeyLine(const QString& type) const
{
    return keyLine(host(), port_, QDir(dir_.path()).filePath(type == "ecdsa" ? "ecdsa_key.pub" : "other_key.pub"));
}

QString SshServer::log() const
{
    QFile f(QDir(dir_.path()).filePath("sshd.log"));
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(f.readAll());
}

QList<int> SshServer::sessionPids() const
{
    const int root = static_cast<int>(sshd_.processId());
    if (root <= 0)
        return {};
    // One pass over /proc maps each pid to its parent, the second field after the command name.
    // Processes that end during the pass are skipped.
    QHash<int, int> parent;
    for (const QString& entry : QDir("/proc").entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        bool ok = false;
        int pid = entry.toInt(&ok);
        if (!ok)
            continue;
        QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        QByteArray text = stat.readAll();
        qsizetype close = text.lastIndexOf(')');
        QList<QByteArray> fields = text.mid(close + 2).split(' ');
        if (close > 0 && fields.size() > 1)
            parent.insert(pid, fields[1].toInt());
    }
    QList<int> out;
    for (auto it = parent.cbegin(); it != parent.cend(); ++it) {
        int p = it.value();
        // Climbs from the parent towards the listener. With listener 100, session 120 and its
        // child 121, the climb from 121 passes 120, reaches 100 and lists 121. The listener is not
        // listed, as its own climb starts above it. The limit of 16 steps ends the climb if reused
        // pids form a loop in the map.
        for (int depth = 0; p > 1 && depth < 16; ++depth) {
            if (p == root) {
                out << it.key();
                break;
            }
            p = parent.value(p, 0);
        }
    }
    return out;
}

qint64 openFileSize(qint64 pid, const QString& folder)
{
    QDir fds(QStringLiteral("/proc/%1/fd").arg(pid));
    // The links in /proc show resolved paths, so the folder is resolved too. The closing '/' keeps
    // "/tmp/ab" from matching "/tmp/a".
    const QString prefix = QDir(folder).canonicalPath() + '/';
    // QDir::System is needed to list links whose target has no name on disk. stat() on such a link
    // still reaches the open file.
    for (const QString& fd : fds.entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot)) {
        const QString link = fds.filePath(fd);
        if (!QFile::symLinkTarget(link).startsWith(prefix))
            continue;
        struct stat st {};
        if (::stat(QFile::encodeName(link).constData(), &st) == 0 && S_ISREG(st.st_mode))
            return st.st_size;
    }
    return -1;
}

void SshServer::signalSessions(int signal) const
{
    for (int pid : sessionPids())
        ::kill(pid, signal);
}

} // namespace qor::test
