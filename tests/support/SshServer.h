#pragma once
// An OpenSSH server on a free loopback port, with its own host key, configuration and log in a
// temporary folder, and a throw-away account (created here and removed at the end) that may only
// use SFTP. Creating the account needs root; otherwise the server does not start and whyNot()
// says why, for GTEST_SKIP.
#include <QByteArray>
#include <QList>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>

namespace qor::test {

class SshServer {
public:
    // PublicKeyOnly: no password login of any kind is offered.
    enum class Login { Password, KeyboardInteractive, PublicKeyOnly };
    explicit SshServer(Login login = Login::Password);
    ~SshServer();
    SshServer(const SshServer&) = delete;
    SshServer& operator=(const SshServer&) = delete;

    bool started() const { return started_; }
    QString whyNot() const { return why_; }

    QString host() const { return QStringLiteral("127.0.0.1"); }
    int port() const { return port_; }
    QString user() const { return user_; }
    QByteArray password() const { return password_; }
    // The account's home folder, where its remote files lie (remote paths are relative to it).
    QString home() const { return home_; }
    // A file under the home folder, readable by the account; returns its local path.
    QString put(const QString& relativePath, const QByteArray& bytes, int mode = 0644) const;
    // Creates a folder under the home folder with the given mode.
    QString folder(const QString& relativePath, int mode = 0755) const;

    // Known-hosts lines: the server's own key, and another key under the server's name
    // ("ed25519" or "ecdsa").
    QByteArray knownHostsLine() const;
    QByteArray otherKeyLine(const QString& type = QStringLiteral("ed25519")) const;
    // "SHA256:..." as ssh-keygen prints it.
    QString fingerprint() const { return fingerprint_; }

    // The server's log so far.
    QString log() const;
    // Sends a signal to every process serving a connection (the listener is spared).
    void signalSessions(int signal) const;
    QList<int> sessionPids() const;

private:
    bool setUp(Login login);
    bool run(const QString& program, const QStringList& args, const QByteArray& input = {});

    QTemporaryDir dir_;
    QProcess sshd_;
    QString user_;
    QByteArray password_;
    QString home_;
    QString fingerprint_;
    QString why_;
    int port_ = 0;
    bool userCreated_ = false;
    bool started_ = false;
};

// Bytes so far in a file under `folder` that process `pid` holds open for writing; -1 when none.
// Finds a download under way even when its file has no name yet.
qint64 openFileSize(qint64 pid, const QString& folder);

} // namespace qor::test
