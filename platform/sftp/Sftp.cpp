/*
 * Wraps libssh in a Session that connects, checks the server's key, logs in and then lists,
 * examines and downloads files. open() does these steps in that order and closes everything again
 * on failure; the other operations return NoConnection until it has succeeded. A Watchdog thread,
 * shared through Impl, breaks off calls to a silent server, and Impl::failure() turns a failed
 * libssh call into an Error. The name and text functions at the end work without a session and
 * decide which server names may become local files.
 */
#include "platform/sftp/Sftp.h"

#include "platform/failure/Failure.h"
#include "platform/paths/TempFile.h"

#include <QFileInfo>
#include <QStringDecoder>
#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <fcntl.h>
#include <libssh/libssh.h>
#include <libssh/sftp.h>
#include <mutex>
#include <sys/socket.h>
#include <thread>

namespace qor::sftp {

namespace {

using Clock = std::chrono::steady_clock;

// Ends a wait on a silent server: libssh's reads wait without a bound, so after `idle` without a
// sign of life the socket is shut down, which makes the pending call fail.
class Watchdog {
public:
    // A std::thread destroyed while still joinable ends the program, so the thread is joined
    // first.
    ~Watchdog() { stop(); }

    void start(int fd, std::chrono::milliseconds idle)
    {
        // Joins a thread left from an earlier connection, so the fields below can be set without
        // the lock: nobody else reads them until the new thread starts.
        stop();
        fd_ = fd;
        idle_ = idle;
        last_ = Clock::now();
        stopping_ = false;
        held_ = false;
        fired_ = false;
        thread_ = std::thread([this] { run(); });
    }

    // Needs no notification. With an idle limit of 30 s and a touch at 20 s, run() still wakes at
    // 30 s, recomputes the deadline as 50 s and waits again.
    void touch()
    {
        std::lock_guard<std::mutex> lock(mutex_);
        last_ = Clock::now();
    }

    // While held (a question to the user) the silence does not count.
    void hold(bool on)
    {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            held_ = on;
            // Restarts the silence count at both ends of the hold, so the time the user took to
            // answer is not charged to the server.
            last_ = Clock::now();
        }
        // While held, run() waits without a deadline, so only this wakes it when the hold ends.
        cv_.notify_all();
    }

    bool fired() const { return fired_; }

    void stop()
    {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            // Set under the lock so the change cannot fall between run()'s test of the flag and
            // its wait, which would lose the wake-up.
            stopping_ = true;
        }
        cv_.notify_all();
        if (thread_.joinable())
            thread_.join();
    }

private:
    void run()
    {
        std::unique_lock<std::mutex> lock(mutex_);
        while (!stopping_) {
            if (held_) {
                cv_.wait(lock);
                continue;
            }
            auto deadline = last_ + idle_;
            if (Clock::now() >= deadline) {
                // Set before the shutdown, so the thread whose call fails because of it already
                // finds fired() true in failure(). It stays set until the next start().
                fired_ = true;
                ::shutdown(fd_, SHUT_RDWR);
                return;
            }
            cv_.wait_until(lock, deadline);
        }
    }

    std::mutex mutex_;
    std::condition_variable cv_;
    std::thread thread_;
    Clock::time_point last_;
    std::chrono::milliseconds idle_{0};
    int fd_ = -1;
    bool stopping_ = false;
    bool held_ = false;
    std::atomic<bool> fired_{false};
};

void setTimeout(ssh_session s, std::chrono::milliseconds t)
{
    // libssh takes seconds and microseconds as separate options: 1500 ms becomes 1 s and 500000
    // µs.
    long sec = static_cast<long>(t.count() / 1000);
    long usec = static_cast<long>((t.count() % 1000) * 1000);
    if (sec == 0 && usec == 0)
        usec = 1000; // zero would mean libssh's own default
    ssh_options_set(s, SSH_OPTIONS_TIMEOUT, &sec);
    ssh_options_set(s, SSH_OPTIONS_TIMEOUT_USEC, &usec);
}

// Names the server as the user is asked about it: "::1" with port 2222 becomes "[::1]:2222", while
// port 22 is left out, and then no brackets are added.
QString hostLabel(const QString& host, int port)
{
    if (port == 22)
        return host;
    return (host.contains(':') ? "[" + host + "]" : host) + ":" + QString::number(port);
}

Error make(Outcome outcome, const QString& detail = {})
{
    Error e;
    e.outcome = outcome;
    e.detail = detail;
    return e;
}

// Appends one known-hosts line, starting a new line when the file does not end with one.
bool appendKnownHost(const QString& file, QByteArray line, QString* why)
{
    line = line.trimmed() + '\n';
    QFile f(file);
    // ReadWrite creates a missing file and also allows the last byte to be read, which an
    // append-only open would not.
    if (!f.open(QIODevice::ReadWrite)) {
        *why = FileErrorText(f);
        return false;
    }
    if (f.size() > 0) {
        f.seek(f.size() - 1);
        char last = 0;
        f.getChar(&last);
        if (last != '\n')
            line.prepend('\n');
    }
    f.seek(f.size());
    // The flush brings out write errors, such as a full disk, while they can still be reported.
    if (f.write(line) != line.size() || !f.flush()) {
        *why = FileErrorText(f);
        return false;
    }
    return true;
}

} // namespace

struct Session::Impl {
    ssh_session ssh = nullptr;
    sftp_session sftp = nullptr;
    Watchdog dog;
    Timeouts timeouts;

    // The outcome of a libssh call that failed after the connection was made.
    Error failure()
    {
        // Asked first, because after the watchdog's shutdown libssh reports only a broken socket
        // and not the silence that caused it.
        if (dog.fired())
            return make(Outcome::ConnectionLost,
                        QStringLiteral("no data from the server for %1 ms").arg(timeouts.idle.count()));
        QString detail = QString::fromUtf8(ssh_get_error(ssh));
        if (!ssh_is_connected(ssh) || ssh_get_error_code(ssh) == SSH_FATAL)
            return make(Outcome::ConnectionLost, detail);
        Error e = make(Outcome::ServerStatus, detail);
        // Before the SFTP channel exists there is no SFTP status to ask for, so the general
        // failure code stands in.
        e.serverStatus = sftp ? sftp_get_error(sftp) : SSH_FX_FAILURE;
        // A call can fail with the SFTP status still at OK; an error must not carry the success
        // code.
        if (e.serverStatus == SSH_FX_OK)
            e.serverStatus = SSH_FX_FAILURE;
        return e;
    }

    Error checkHostKey(const Login& login);
    Error authenticate(const Login& login);
    // Returns true on success; rc receives the last libssh result, by which authenticate() tells a
    // refusal from a broken connection.
    bool keyboardInteractive(const QByteArray& password, int* rc);
};

Session::Session() : d(std::make_unique<Impl>()) {}

Session::~Session()
{
    close();
}

bool Session::isOpen() const
{
    // open() resets this pointer when the SFTP start fails, so a half-made connection does not
    // count as open.
    return d->sftp != nullptr;
}

void Session::close()
{
    // The order matters. The watchdog must stop before the socket is released, or it could shut
    // down a descriptor number already reused elsewhere; the SFTP channel uses the ssh session and
    // so goes before it. Cleared pointers make a second call harmless.
    d->dog.stop();
    if (d->sftp) {
        sftp_free(d->sftp);
        d->sftp = nullptr;
    }
    if (d->ssh) {
        if (ssh_is_connected(d->ssh))
            ssh_disconnect(d->ssh);
        ssh_free(d->ssh);
        d->ssh = nullptr;
    }
}

Error Session::open(const Login& login)
{
    close();
    static std::once_flag initOnce;
    std::call_once(initOnce, [] { ssh_init(); });

    d->timeouts = login.timeouts;
    d->ssh = ssh_new();
    if (!d->ssh)
        return make(Outcome::NoConnection, QStringLiteral("out of memory"));
    ssh_session s = d->ssh;

    // Only what we set here counts: no ssh configuration file, no user or system known-hosts file.
    bool no = false;
    ssh_options_set(s, SSH_OPTIONS_PROCESS_CONFIG, &no);
    int verbosity = SSH_LOG_NOLOG;
    ssh_options_set(s, SSH_OPTIONS_LOG_VERBOSITY, &verbosity);
    QByteArray host = login.host.toUtf8();
    QByteArray user = login.user.toUtf8();
    // libssh expands "%" sequences and a leading "~" in these paths: absolute, with "%" doubled.
    QByteArray known = QFile::encodeName(QFileInfo(login.knownHostsFile).absoluteFilePath()).replace("%", "%%");
    unsigned int port = static_cast<unsigned int>(login.port);
    if (host.isEmpty() || ssh_options_set(s, SSH_OPTIONS_HOST, host.constData()) != SSH_OK) {
        close();
        return make(Outcome::NoConnection, QStringLiteral("invalid host name"));
    }
    ssh_options_set(s, SSH_OPTIONS_PORT, &port);
    ssh_options_set(s, SSH_OPTIONS_USER, user.constData());
    ssh_options_set(s, SSH_OPTIONS_KNOWNHOSTS, known.constData());
    ssh_options_set(s, SSH_OPTIONS_GLOBAL_KNOWNHOSTS, known.constData());
    setTimeout(s, login.timeouts.connect);

    if (ssh_connect(s) != SSH_OK) {
        // The error text belongs to the ssh session, so it is copied before close() frees it.
        Error e = make(Outcome::NoConnection, QString::fromUtf8(ssh_get_error(s)));
        close();
        return e;
    }
    // The socket exists only from here on. The connection attempt itself was bounded by the
    // connect timeout instead.
    d->dog.start(ssh_get_fd(s), login.timeouts.idle);
    setTimeout(s, login.timeouts.idle);

    // The key is checked before authenticate(), so no password is sent to a server whose key was
    // not accepted.
    Error e = d->checkHostKey(login);
    if (e.ok())
        e = d->authenticate(login);
    if (e.ok()) {
        d->dog.touch();
        d->sftp = sftp_new(s);
        if (!d->sftp || sftp_init(d->sftp) != SSH_OK) {
            // Reads the status from the SFTP channel, so it has to come before sftp_free().
            e = d->failure();
            if (d->sftp) {
                sftp_free(d->sftp);
                d->sftp = nullptr;
            }
        }
    }
    if (!e.ok())
        close();
    return e;
}

Error Session::Impl::checkHostKey(const Login& login)
{
    ssh_key key = nullptr;
    if (ssh_get_server_publickey(ssh, &key) != SSH_OK)
        return failure();
    unsigned char* hash = nullptr;
    size_t length = 0;
    int rc = ssh_get_publickey_hash(key, SSH_PUBLICKEY_HASH_SHA256, &hash, &length);
    ssh_key_free(key);
    // Without a fingerprint there is nothing the user could compare, so the key is refused without
    // a question.
    if (rc != SSH_OK)
        return make(Outcome::UnknownHostKey, QStringLiteral("no fingerprint of the server key"));
    char* text = ssh_get_fingerprint_hash(SSH_PUBLICKEY_HASH_SHA256, hash, length);
    ssh_clean_pubkey_hash(&hash);
    QString fingerprint = QString::fromLatin1(text ? text : "");
    ssh_string_free_char(text);

    Error refused = make(Outcome::UnknownHostKey);
    refused.fingerprint = fingerprint;
    QFileInfo file(login.knownHostsFile);
    // A file that does not exist yet is fine and leads to the question below. An empty path, or
    // one that names a folder, ends here without asking.
    if (login.knownHostsFile.isEmpty() || (file.exists() && !file.isFile())) {
        refused.detail = QStringLiteral("the known-hosts file cannot be read");
        return refused;
    }
    switch (ssh_session_is_known_server(ssh)) {
    case SSH_KNOWN_HOSTS_OK:
        return {};
    case SSH_KNOWN_HOSTS_CHANGED:
    // The file holds a key of another type for this host. This is treated like a changed key, so a
    // server cannot get the milder "unknown" question just by offering a different type.
    case SSH_KNOWN_HOSTS_OTHER: {
        Error changed = make(Outcome::ChangedHostKey, QStringLiteral("the known-hosts file holds another key"));
        changed.fingerprint = fingerprint;
        return changed;
    }
    // Either the file is missing or it has no line for this host; both lead to the question.
    case SSH_KNOWN_HOSTS_NOT_FOUND:
    case SSH_KNOWN_HOSTS_UNKNOWN:
        break;
    default:
        refused.detail = QString::fromUtf8(ssh_get_error(ssh));
        return refused;
    }
    if (!login.askTrust)
        return refused;
    // The user may take longer to answer than the idle limit allows, so the watchdog pauses
    // meanwhile.
    dog.hold(true);
    bool trusted = login.askTrust(hostLabel(login.host, login.port), fingerprint);
    dog.hold(false);
    if (!trusted)
        return refused;
    char* entry = nullptr;
    QString why;
    if (ssh_session_export_known_hosts_entry(ssh, &entry) != SSH_OK) {
        refused.detail = QString::fromUtf8(ssh_get_error(ssh));
        return refused;
    }
    QByteArray line(entry);
    ssh_string_free_char(entry);
    // When the file cannot take the line the key is trusted for this connection all the same,
    // as the user said; the next connection asks again.
    appendKnownHost(login.knownHostsFile, line, &why);
    return {};
}

bool Session::Impl::keyboardInteractive(const QByteArray& password, int* rc)
{
    // The password goes to the first prompt that hides what is typed, and to no other.
    bool sent = false;
    *rc = ssh_userauth_kbdint(ssh, nullptr, nullptr);
    // A server may ask in several rounds; the limit of eight keeps one that goes on asking from
    // holding the login forever.
    for (int round = 0; *rc == SSH_AUTH_INFO && round < 8; ++round) {
        int prompts = ssh_userauth_kbdint_getnprompts(ssh);
        for (int i = 0; i < prompts; ++i) {
            char echo = 0;
            ssh_userauth_kbdint_getprompt(ssh, static_cast<unsigned>(i), &echo);
            // A prompt that shows what is typed gets an empty answer.
            const char* answer = "";
            if (!echo) {
                // A second hidden prompt, such as a one-time code after the password, ends the
                // attempt. rc still says SSH_AUTH_INFO then, which authenticate() reports as a
                // refused login.
                if (sent)
                    return false;
                answer = password.constData();
                sent = true;
            }
            if (ssh_userauth_kbdint_setanswer(ssh, static_cast<unsigned>(i), answer) < 0)
                return false;
        }
        dog.touch();
        *rc = ssh_userauth_kbdint(ssh, nullptr, nullptr);
    }
    return *rc == SSH_AUTH_SUCCESS;
}

Error Session::Impl::authenticate(const Login& login)
{
    dog.touch();
    // The "none" request has to come first: the server's answer to it carries the list of methods
    // that ssh_userauth_list() returns.
    int rc = ssh_userauth_none(ssh, nullptr);
    if (rc == SSH_AUTH_SUCCESS)
        return {};
    if (rc == SSH_AUTH_ERROR)
        return failure();
    int methods = ssh_userauth_list(ssh, nullptr);
    if (!(methods & (SSH_AUTH_METHOD_PASSWORD | SSH_AUTH_METHOD_INTERACTIVE))) {
        // No password was sent: saying it was refused would send the user after the wrong fault.
        QStringList accepted;
        const std::pair<int, const char*> names[] = {{SSH_AUTH_METHOD_PUBLICKEY, "publickey"},
                                                     {SSH_AUTH_METHOD_HOSTBASED, "hostbased"},
                                                     {SSH_AUTH_METHOD_GSSAPI_MIC, "gssapi-with-mic"}};
        for (const auto& [bit, name] : names)
            if (methods & bit)
                accepted << QString::fromLatin1(name);
        return make(Outcome::NoPasswordLogin, accepted.join(QStringLiteral(", ")));
    }
    const QByteArray& password = login.password;
    if (methods & SSH_AUTH_METHOD_PASSWORD) {
        dog.touch();
        rc = ssh_userauth_password(ssh, nullptr, password.constData());
        if (rc == SSH_AUTH_SUCCESS)
            return {};
        // Only a failed call ends here. A plain denial falls through to the interactive method,
        // which some servers offer for the same password.
        if (rc == SSH_AUTH_ERROR)
            return failure();
    }
    if (methods & SSH_AUTH_METHOD_INTERACTIVE) {
        dog.touch();
        if (keyboardInteractive(password, &rc))
            return {};
        if (rc == SSH_AUTH_ERROR)
            return failure();
    }
    return make(Outcome::LoginRefused, QString::fromUtf8(ssh_get_error(ssh)));
}

namespace {
Entry toEntry(sftp_attributes a)
{
    Entry e;
    e.plain = IsPlainFileName(a->name);
    // A name that fails the test is kept only in its escaped form, fit for a log line but not for
    // a path.
    e.name = e.plain ? QString::fromUtf8(a->name) : OneLine(a->name);
    e.size = static_cast<qint64>(a->size);
    e.regular = a->type == SSH_FILEXFER_TYPE_REGULAR;
    // Uses the 64-bit time when the server sent one, otherwise the 32-bit field.
    qint64 mtime = a->mtime64 ? static_cast<qint64>(a->mtime64) : static_cast<qint64>(a->mtime);
    e.modified = QDateTime::fromSecsSinceEpoch(mtime);
    return e;
}
} // namespace

Error Session::list(const QString& folder, QVector<Entry>* entries)
{
    entries->clear();
    if (!d->sftp)
        return make(Outcome::NoConnection, QStringLiteral("not connected"));
    d->dog.touch();
    sftp_dir dir = sftp_opendir(d->sftp, folder.toUtf8().constData());
    if (!dir)
        return d->failure();
    // Null means either the end of the folder or an error; sftp_dir_eof() below tells them apart
    // and must be asked before the folder is closed.
    while (sftp_attributes a = sftp_readdir(d->sftp, dir)) {
        d->dog.touch();
        QByteArray name(a->name);
        // A name with a separator could not be one entry of this folder; the caller skips it and says so.
        if (name != "." && name != ".." && !name.isEmpty())
            entries->push_back(toEntry(a));
        sftp_attributes_free(a);
    }
    Error e;
    if (!sftp_dir_eof(dir))
        e = d->failure();
    sftp_closedir(dir);
    if (!e.ok()) {
        // A partial listing is thrown away, so the caller cannot take it for the whole folder.
        entries->clear();
        return e;
    }
    // Gives the caller a fixed order, whatever order the server used.
    std::sort(entries->begin(), entries->end(), [](const Entry& a, const Entry& b) { return a.name < b.name; });
    return {};
}

Error Session::stat(const QString& path, Entry* entry)
{
    if (!d->sftp)
        return make(Outcome::NoConnection, QStringLiteral("not connected"));
    d->dog.touch();
    // lstat does not follow links, so a link is reported as not regular even when it points to a
    // regular file.
    sftp_attributes a = sftp_lstat(d->sftp, path.toUtf8().constData());
    if (!a)
        return d->failure();
    *entry = toEntry(a);
    // Takes the name from the requested path. The plain flag is not worked out again for it, so a
    // caller has to test the name itself.
    entry->name = path.section('/', -1);
    sftp_attributes_free(a);
    return {};
}

Error Session::download(const QString& remotePath, const QString& localPath, qint64* bytes)
{
    if (bytes)
        *bytes = 0;
    if (!d->sftp)
        return make(Outcome::NoConnection, QStringLiteral("not connected"));
    d->dog.touch();
    sftp_file remote = sftp_open(d->sftp, remotePath.toUtf8().constData(), O_RDONLY, 0);
    if (!remote)
        return d->failure();

    auto localError = [&](const QString& why) {
        Error e = make(Outcome::LocalWrite, why);
        e.file = QFileInfo(localPath).fileName();
        return e;
    };
    // Exclusively under a hidden unpredictable name, renamed over the file's name when complete: a
    // link planted at either name is never written through.
    paths::TempFile out(localPath, QStringLiteral("recebendo"));
    if (!out.isOpen()) {
        sftp_close(remote);
        return localError(SystemErrorText(out.error()));
    }

    // Several reads in flight, consumed in order. A short answer (the end of the file, as a rule)
    // drops the reads after it and asks again, one at a time, from where the data stopped.
    constexpr uint32_t kChunk = 32768;
    // Sixteen chunks of 32768 bytes allow up to 512 KiB to be under way, so a slow round trip does
    // not stall each chunk.
    constexpr size_t kInFlight = 16;
    struct Request {
        int id;
        uint64_t offset;
    };
    std::deque<Request> pending;
    // Offset of the next request. It follows libssh's own file position, which each
    // sftp_async_read_begin() moves on by a chunk.
    uint64_t next = 0;
    size_t window = kInFlight;
    qint64 total = 0;
    QByteArray buffer(kChunk, Qt::Uninitialized);
    Error e;

    // Outstanding answers have to be collected even when unwanted. Their data overwrites the
    // buffer, so this may run only after the buffer's content has been written out.
    auto drain = [&] {
        for (const Request& r : pending)
            sftp_async_read(remote, buffer.data(), kChunk, static_cast<uint32_t>(r.id));
        pending.clear();
    };

    while (e.ok()) {
        while (pending.size() < window) {
            int id = sftp_async_read_begin(remote, kChunk);
            if (id < 0) {
                e = d->failure();
                break;
            }
            pending.push_back({id, next});
            next += kChunk;
        }
        if (!e.ok() || pending.empty())
            break;
        Request r = pending.front();
        pending.pop_front();
        int n = sftp_async_read(remote, buffer.data(), kChunk, static_cast<uint32_t>(r.id));
        d->dog.touch();
        if (n < 0) {
            e = d->failure();
            break;
        }
        // Reads still pending here start beyond the end of the file and have nothing to add.
        if (n == 0)
            break; // end of file
        if (!out.write(buffer.constData(), n)) {
            e = localError(SystemErrorText(out.error()));
            break;
        }
        total += n;
        // For a file of 40000 bytes the second read returns 7232. The fifteen reads after it are
        // dropped, next becomes 40000, and a single new read returns 0 and ends the loop. If the
        // server had merely answered short, that read would continue without a gap.
        if (static_cast<uint32_t>(n) < kChunk) {
            drain();
            next = r.offset + static_cast<uint64_t>(n);
            sftp_seek64(remote, next);
            window = 1;
        } else {
            // A full chunk shows there is more data, so parallel reading resumes.
            window = kInFlight;
        }
    }
    pending.clear();
    sftp_close(remote);
    if (e.ok()) {
        // The file gets its final name only now, after every byte has arrived; a failure here is
        // reported as a local write error.
        if (const QString why = out.commit(); !why.isEmpty())
            e = localError(why);
    }
    if (e.ok() && bytes)
        *bytes = total;
    return e; // an uncommitted temporary file is removed with `out`
}

bool MatchesMask(const QString& name, const QString& mask)
{
    const QString n = name.toCaseFolded();
    const QString m = mask.toCaseFolded();
    auto glob = [](const QString& text, const QString& pattern) {
        // On a mismatch the match returns to the last '*' and lets it take one more character:
        // "abab" against "*ab" first matches "ab" too early, then retries from the next positions
        // until the second "ab" ends the text. Remembering only the last '*' is enough.
        qsizetype t = 0, p = 0, star = -1, resume = 0;
        while (t < text.size()) {
            if (p < pattern.size() && (pattern[p] == '?' || pattern[p] == text[t])) {
                ++t;
                ++p;
            } else if (p < pattern.size() && pattern[p] == '*') {
                star = p++;
                resume = t;
            } else if (star >= 0) {
                p = star + 1;
                t = ++resume;
            } else {
                return false;
            }
        }
        // Stars left at the end of the pattern match nothing, so "a**" still fits "a".
        while (p < pattern.size() && pattern[p] == '*')
            ++p;
        return p == pattern.size();
    };
    if (glob(n, m))
        return true;
    // A mask ending in ".*" also takes names without a dot: "*.*" matches "README", and "data.*"
    // matches "DATA".
    return m.endsWith(QLatin1String(".*")) && !n.contains('.') && glob(n, m.chopped(2));
}

bool IsPlainFileName(const QByteArray& name)
{
    if (name.isEmpty() || name == "." || name == "..")
        return false;
    // Refuses both kinds of separator and control characters, so a name cannot lead out of the
    // receiving folder or break a log line.
    for (char c : name)
        if (c == '/' || c == '\\' || static_cast<unsigned char>(c) < 0x20 || c == 0x7f)
            return false;
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    // The decoder does its work only when its result is converted to a QString, so hasError()
    // means something only after this line. Bytes that are not valid UTF-8 are refused because
    // they would not survive the conversion back into a remote path.
    QString text = utf8(name);
    Q_UNUSED(text);
    return !utf8.hasError();
}

QString OneLine(const QByteArray& text)
{
    QString out;
    // Escapes line breaks, control characters and the Unicode line separators: byte 0x1b becomes
    // "\x1b" and U+2028 becomes "\x2028". A backslash already in the text is not doubled, so the
    // result is for reading and cannot be turned back.
    for (const QChar c : QString::fromUtf8(text)) {
        if (c == '\n')
            out += QStringLiteral("\\n");
        else if (c == '\r')
            out += QStringLiteral("\\r");
        else if (c == '\t')
            out += QStringLiteral("\\t");
        else if (c.unicode() < 0x20 || c.unicode() == 0x7f || (c.unicode() >= 0x80 && c.unicode() < 0xa0) ||
                 c.unicode() == 0x2028 || c.unicode() == 0x2029)
            out += QStringLiteral("\\x%1").arg(c.unicode(), 2, 16, QLatin1Char('0'));
        else
            out += c;
    }
    return out;
}

} // namespace qor::sftp
