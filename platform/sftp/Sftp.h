#pragma once
// SFTP over libssh: connection with a host-key check against our own known-hosts file, password
// or keyboard-interactive login, folder listings and downloads. No ssh configuration file of the
// user or the system is read, and no password leaves the process before the server key is trusted.
#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QVector>
#include <chrono>
#include <functional>
#include <memory>

namespace qor::sftp {

struct Timeouts {
    // Connection, key exchange included.
    std::chrono::milliseconds connect{30000};
    // Any later wait for the server (login, listing, each part of a download).
    std::chrono::milliseconds idle{120000};
};

// Asked once about a server key that the known-hosts file does not hold: the host as the caller
// named it and the key's "SHA256:..." fingerprint. True trusts the key and stores it in the file.
// Without a question (unattended) an unknown key is refused.
using TrustQuestion = std::function<bool(const QString& host, const QString& fingerprint)>;

struct Login {
    QString host;
    int port = 22;
    QString user;
    QByteArray password; // only in memory
    QString knownHostsFile;
    TrustQuestion askTrust;
    Timeouts timeouts;
};

enum class Outcome {
    Ok,
    NoConnection,   // refused, unknown host name, no answer within the connect timeout
    ConnectionLost, // the connection broke or stayed silent past the idle timeout
    UnknownHostKey, // not trusted (unattended, answered no, or the known-hosts file unreadable)
    ChangedHostKey, // the file holds another key for this server
    LoginRefused,
    NoPasswordLogin, // the server offers no password login; `detail` names the methods it accepts
    ServerStatus,    // the server answered an SFTP status code
    LocalWrite,      // a received file could not be written locally
};

struct Error {
    Outcome outcome = Outcome::Ok;
    int serverStatus = 0; // ServerStatus: the SFTP status code
    QString fingerprint;  // host-key outcomes
    QString file;         // LocalWrite: the local file name
    QString detail;       // the library's or the file system's own words, for diagnostics
    bool ok() const { return outcome == Outcome::Ok; }
};

struct Entry {
    QString name;
    qint64 size = 0;
    bool regular = false;
    QDateTime modified;
    // False for a name that cannot be one local file (IsPlainFileName); `name` then shows it on one
    // line, its control characters escaped.
    bool plain = true;
};

class Session {
public:
    Session();
    ~Session();
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    // Connects, checks the host key, logs in and starts SFTP.
    Error open(const Login& login);
    // The entries of a remote folder (without "." and ".."), sorted by name.
    Error list(const QString& folder, QVector<Entry>* entries);
    // Attributes of one remote path, symbolic links not followed.
    Error stat(const QString& path, Entry* entry);
    // Fetches a remote file into a temporary name beside `localPath` and renames it when complete,
    // replacing a file of that name. Nothing is left under either name when it fails.
    Error download(const QString& remotePath, const QString& localPath, qint64* bytes = nullptr);
    void close();
    bool isOpen() const;

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

// File-name mask with "*" and "?", letters compared without regard to case. A mask ending in
// ".*" also takes names without an extension (as "*.*" takes every name).
bool MatchesMask(const QString& name, const QString& mask);

// A name the server listed that may be used as a local file name: no path separator, not "."
// or "..", no control character, valid UTF-8.
bool IsPlainFileName(const QByteArray& name);

// A name or text from the server as one line of the log: control characters escaped ("\n", "\x1b"),
// invalid UTF-8 replaced.
QString OneLine(const QByteArray& text);

} // namespace qor::sftp
