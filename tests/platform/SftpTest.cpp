// The SFTP layer against a real OpenSSH server on loopback.
#include "platform/sftp/Sftp.h"
#include "platform/paths/TempFile.h"
#include "tests/support/SmtpSink.h"
#include "tests/support/SshServer.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QThread>
#include <arpa/inet.h>
#include <atomic>
#include <csignal>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

using namespace qor;
using sftp::Outcome;

namespace {

// One name and mask with the verdict expected of them. Both texts are UTF-8, as the test converts
// them with fromUtf8().
struct MaskCase {
    const char* name;
    const char* mask;
    bool matches;
};

TEST(SftpMask, MatchesCaseBlindWithStarAndQuestionMark)
{
    // The table pins a match of the whole name: the X in front of XBRS_ and the suffix after .txt
    // each spoil it. Brackets are plain characters, so "[x]*" takes "[x].txt"; read as a shell
    // character class, it would want a name that begins with x.
    const MaskCase cases[] = {
        {"BRS_DAVONIA_FILE_CC_20240105.txt", "BRS_DAVONIA_FILE**.*", true},
        {"brs_davonia_file_tr_20240105.TXT", "BRS_DAVONIA_FILE**.*", true},
        {"BRS_DAVONIA_FILE_CC_20240105.txt", "BRS_DAVONIA_FILE*20240105*.*", true},
        {"BRS_DAVONIA_FILE_CC_20240106.txt", "BRS_DAVONIA_FILE*20240105*.*", false},
        {"BRS_DAVONIA_FILE_CC_20240105", "BRS_DAVONIA_FILE**.*", true}, // "*.*" takes names without extension
        {"XBRS_DAVONIA_FILE_CC.txt", "BRS_DAVONIA_FILE**.*", false},
        {"BRS_DAVONIA_FIL.txt", "BRS_DAVONIA_FILE**.*", false},
        {"BRS_LW4410_0001.TXT", "BRS_LW4410**.*", true},
        {"a.txt", "?.txt", true},
        {"ab.txt", "?.txt", false},
        {"BRS_DAVONIA_FILE_CC_1.txt.Ab12Cd", "BRS_DAVONIA_FILE_CC_*.txt", false}, // a temporary name
        {"[x].txt", "[x]*", true},
    };
    for (const MaskCase& c : cases)
        EXPECT_EQ(sftp::MatchesMask(QString::fromUtf8(c.name), QString::fromUtf8(c.mask)), c.matches)
            << c.name << " ~ " << c.mask;
}

TEST(SftpMask, PlainFileNamesOnly)
{
    // Names go in as raw bytes, because the last case is not valid UTF-8 and has to be refused as
    // such. Letters outside ASCII are no reason to refuse, while either kind of slash, a line
    // break and the two dot names are.
    const std::pair<QByteArray, bool> cases[] = {
        {"BRS_DAVONIA_FILE_CC_1.txt", true},
        {"recepção.txt", true},
        {"", false},
        {".", false},
        {"..", false},
        {"../x.txt", false},
        {"a/b", false},
        {"a\\b", false},
        {"a\nb", false},
        {"\xff\xfe.txt", false},
    };
    for (const auto& [name, plain] : cases)
        EXPECT_EQ(sftp::IsPlainFileName(name), plain) << name.toStdString();
}

QByteArray randomBytes(qsizetype size)
{
    // The array starts without defined contents, so the loop has to set each byte. Values run from
    // 0 to 255, which puts zero bytes and line breaks in the data; a download that treated it as
    // text would alter them.
    QByteArray b(size, Qt::Uninitialized);
    for (qsizetype i = 0; i < size; ++i)
        b[i] = static_cast<char>(QRandomGenerator::global()->bounded(256));
    return b;
}

// One server serves the whole suite, while the temporary folder is new for each test. The server's
// log therefore keeps growing from test to test, and tests compare counts taken before and after a
// step instead of expecting absolute numbers.
class SftpServerTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { server = new test::SshServer(); }
    static void TearDownTestSuite()
    {
        delete server;
        server = nullptr;
    }
    void SetUp() override
    {
        // A skip here keeps the test body from running, but GoogleTest still calls TearDown(),
        // which is why that method asks started() again.
        if (!server->started())
            GTEST_SKIP() << server->whyNot().toStdString();
        // Only the path is set and no file is made, so a test begins with the server's key unknown
        // until it calls trustServer().
        known = tmp.filePath("qor_known_hosts");
        local = tmp.filePath("recebidos");
        QDir().mkpath(local);
    }
    void TearDown() override
    {
        // Ends sessions a test left behind. SIGKILL also works on a process that SIGSTOP froze,
        // which a milder signal would not end until it was resumed.
        if (server && server->started())
            server->signalSessions(SIGKILL);
    }

    // askTrust stays unset, which makes this an unattended login: a key missing from the known
    // hosts file is refused without a question. Tests that want a question or a shorter timeout
    // change the returned copy.
    sftp::Login login(const QByteArray& password) const
    {
        sftp::Login l;
        l.host = server->host();
        l.port = server->port();
        l.user = server->user();
        l.password = password;
        l.knownHostsFile = known;
        l.timeouts.connect = std::chrono::milliseconds(5000);
        l.timeouts.idle = std::chrono::milliseconds(5000);
        return l;
    }
    sftp::Login login() const { return login(server->password()); }
    // Must run before open() in tests that are not about host keys, or the login ends with
    // UnknownHostKey.
    void trustServer() const { test::writeFile(known, server->knownHostsLine()); }

    // Login requests the server has seen; waits until a connection it served has ended first, so
    // that anything the client sent is in the log.
    int loginRequests(int closedBefore = -1) const
    {
        QElapsedTimer t;
        t.start();
        // With the default of -1 there is no wait. Otherwise it polls every 10 ms until more
        // connections have ended than closedBefore, and after 3 seconds it goes on and counts what
        // the log holds by then.
        while (closedBefore >= 0 && closedConnections() <= closedBefore && t.elapsed() < 3000)
            QThread::msleep(10);
        return static_cast<int>(server->log().count("userauth-request for user " + server->user()));
    }
    int closedConnections() const
    {
        QString log = server->log();
        // sshd words the end of a connection differently depending on how it ended, so both
        // wordings are added up.
        return static_cast<int>(log.count("Connection closed by") + log.count("Disconnected from"));
    }
    // Hidden files are listed because the download's temporary name starts with a dot
    // (".cartoes.txt.recebendo." and a suffix); without that flag a leftover would go unnoticed.
    QStringList localFiles() const { return QDir(local).entryList(QDir::Files | QDir::Hidden | QDir::System); }

    static test::SshServer* server;
    QTemporaryDir tmp;
    QString known;
    QString local;
};

test::SshServer* SftpServerTest::server = nullptr;

TEST_F(SftpServerTest, UnknownKeyRefusedUnattendedBeforeAnyPassword)
{
    // Both counts are taken before open(). The closing check then waits for one more ended
    // connection; without that wait, equal counts could just mean that the log was lagging behind.
    int requests = loginRequests(), closed = closedConnections();
    sftp::Session s;
    sftp::Error e = s.open(login());
    EXPECT_EQ(e.outcome, Outcome::UnknownHostKey);
    EXPECT_EQ(e.fingerprint, server->fingerprint());
    EXPECT_FALSE(s.isOpen());
    EXPECT_FALSE(QFile::exists(known));
    EXPECT_EQ(loginRequests(closed), requests);
}

TEST_F(SftpServerTest, UnknownKeyAskedOnceAndStoredWhenTrusted)
{
    int asked = 0;
    QString askedHost, askedPrint;
    sftp::Login l = login();
    l.askTrust = [&](const QString& host, const QString& fingerprint) {
        ++asked;
        askedHost = host;
        askedPrint = fingerprint;
        return true;
    };
    int requests = loginRequests();
    {
        // The block ends the first session, so the second login below is a new connection that has
        // to find the key in the file.
        sftp::Session s;
        ASSERT_TRUE(s.open(l).ok());
    }
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(askedHost, QStringLiteral("127.0.0.1:%1").arg(server->port()));
    EXPECT_EQ(askedPrint, server->fingerprint());
    EXPECT_EQ(test::readFile(known), server->knownHostsLine());
    EXPECT_GT(loginRequests(), requests); // the log does show logins

    sftp::Session again;
    EXPECT_TRUE(again.open(l).ok());
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(test::readFile(known), server->knownHostsLine());
}

TEST_F(SftpServerTest, UnknownKeyAnsweredNoIsRefusedAndNotStored)
{
    // A file with an unrelated line and no final line break: a stored line must start a new line.
    test::writeFile(known, "[otherhost]:22 " + server->otherKeyLine().split(' ').mid(1).join(' ').trimmed());
    // The line just written is a real key line with its host field exchanged and its line break
    // trimmed off. It belongs to another host, so the server's key counts as unknown, not as
    // changed.
    QByteArray before = test::readFile(known);
    int requests = loginRequests(), closed = closedConnections();
    sftp::Login l = login();
    int asked = 0;
    l.askTrust = [&](const QString&, const QString&) {
        ++asked;
        return false;
    };
    sftp::Session s;
    EXPECT_EQ(s.open(l).outcome, Outcome::UnknownHostKey);
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(test::readFile(known), before);
    EXPECT_EQ(loginRequests(closed), requests);

    // The same Session is opened again after its refusal, this time with a yes. The expected file
    // has a line break between the old text and the new line; without it the two entries would run
    // together.
    l.askTrust = [](const QString&, const QString&) { return true; };
    ASSERT_TRUE(s.open(l).ok());
    EXPECT_EQ(test::readFile(known), before + '\n' + server->knownHostsLine());
}

TEST_F(SftpServerTest, ChangedKeyAlwaysRefused)
{
    // The stored key may be of either type: another key on record for this host means a changed
    // key. Were one of them taken for unknown, askTrust would be called, and its yes would let the
    // new key in.
    for (const char* type : {"ed25519", "ecdsa"}) {
        test::writeFile(known, server->otherKeyLine(type));
        int requests = loginRequests(), closed = closedConnections();
        int asked = 0;
        sftp::Login l = login();
        l.askTrust = [&](const QString&, const QString&) {
            ++asked;
            return true;
        };
        sftp::Session s;
        sftp::Error e = s.open(l);
        EXPECT_EQ(e.outcome, Outcome::ChangedHostKey) << type;
        EXPECT_EQ(e.fingerprint, server->fingerprint());
        EXPECT_EQ(asked, 0);
        EXPECT_EQ(test::readFile(known), server->otherKeyLine(type));
        EXPECT_EQ(loginRequests(closed), requests) << type;
    }
}

TEST_F(SftpServerTest, KnownHostsThatIsNotAFileRefusesWithoutAsking)
{
    // With a folder at this path there is no file to look the key up in, and a yes could not be
    // stored there either. The login ends as unknown without a question.
    QDir().mkpath(known);
    int asked = 0;
    sftp::Login l = login();
    l.askTrust = [&](const QString&, const QString&) {
        ++asked;
        return true;
    };
    sftp::Session s;
    EXPECT_EQ(s.open(l).outcome, Outcome::UnknownHostKey);
    EXPECT_EQ(asked, 0);
}

TEST_F(SftpServerTest, WrongPasswordRefused)
{
    trustServer();
    sftp::Session s;
    EXPECT_EQ(s.open(login("not-the-password")).outcome, Outcome::LoginRefused);
    EXPECT_EQ(s.open(login(QByteArray())).outcome, Outcome::LoginRefused);
    EXPECT_FALSE(s.isOpen());
}

TEST_F(SftpServerTest, ListingSortedByNameWithFolders)
{
    trustServer();
    server->put("lista/b.txt", "bb");
    server->put("lista/A.txt", "a");
    server->put("lista/a.txt", "aaa");
    server->folder("lista/pasta");
    sftp::Session s;
    ASSERT_TRUE(s.open(login()).ok());
    QVector<sftp::Entry> entries;
    ASSERT_TRUE(s.list("lista", &entries).ok());
    QStringList names;
    for (const sftp::Entry& e : entries)
        names << e.name;
    EXPECT_EQ(names, QStringList({"A.txt", "a.txt", "b.txt", "pasta"}));
    // Index 1 is a.txt with its three bytes and index 3 is the folder, by the order checked just
    // above. "b.txt" was put first, so plain creation order would have failed that check.
    EXPECT_EQ(entries[1].size, 3);
    EXPECT_TRUE(entries[1].regular);
    EXPECT_FALSE(entries[3].regular);
}

TEST_F(SftpServerTest, ServerStatusesOfListingAndDownload)
{
    trustServer();
    // Mode 0000 takes the permissions from the owner too, but root passes over it, so the statuses
    // below depend on a server session that does not run as root.
    server->folder("fechada", 0000);
    server->put("negado.txt", "x", 0000);
    sftp::Session s;
    ASSERT_TRUE(s.open(login()).ok());
    QVector<sftp::Entry> entries;
    sftp::Error e = s.list("nao-existe", &entries);
    EXPECT_EQ(e.outcome, Outcome::ServerStatus);
    // In the SFTP protocol status 2 means no such file and 3 means permission denied.
    EXPECT_EQ(e.serverStatus, 2);
    e = s.list("fechada", &entries);
    EXPECT_EQ(e.outcome, Outcome::ServerStatus);
    EXPECT_EQ(e.serverStatus, 3);
    e = s.download("nao-existe.txt", local + "/nao-existe.txt");
    EXPECT_EQ(e.serverStatus, 2);
    e = s.download("negado.txt", local + "/negado.txt");
    EXPECT_EQ(e.serverStatus, 3);
    EXPECT_TRUE(localFiles().isEmpty());
    EXPECT_TRUE(s.isOpen()); // a refused file does not end the connection
}

TEST_F(SftpServerTest, DownloadsWholeFilesOfEverySize)
{
    trustServer();
    sftp::Session s;
    ASSERT_TRUE(s.open(login()).ok());
    // Sizes on either side of 32768 and at a multiple of it catch a piece lost or doubled at a
    // boundary. The largest, 1048583, is 32 pieces of 32768 and a rest of 7 bytes.
    for (qsizetype size : {0, 1, 32767, 32768, 32769, 3 * 32768, 1048576 + 7}) {
        QByteArray bytes = randomBytes(size);
        QString name = QStringLiteral("f%1.txt").arg(size);
        server->put("tamanhos/" + name, bytes);
        // Starts at -1 so that the empty file's result of 0 is seen to have been set by
        // download().
        qint64 received = -1;
        sftp::Error e = s.download("tamanhos/" + name, local + "/" + name, &received);
        ASSERT_TRUE(e.ok()) << size << " " << e.detail.toStdString();
        EXPECT_EQ(received, size);
        EXPECT_TRUE(test::readFile(local + "/" + name) == bytes) << size;
    }
    EXPECT_EQ(localFiles().size(), 7); // no temporary file left
}

TEST_F(SftpServerTest, DownloadReplacesALocalFileOfTheSameName)
{
    trustServer();
    server->put("novo.txt", "conteúdo novo");
    // The old text is longer than the new one, so writing over it in place without cutting it
    // would leave its tail behind.
    test::writeFile(local + "/novo.txt", "um conteúdo antigo e mais longo");
    sftp::Session s;
    ASSERT_TRUE(s.open(login()).ok());
    ASSERT_TRUE(s.download("novo.txt", local + "/novo.txt").ok());
    EXPECT_EQ(test::readFile(local + "/novo.txt"), QByteArray("conteúdo novo"));
    EXPECT_EQ(localFiles(), QStringList({"novo.txt"}));
}

// A link planted at the received file's name or at its temporary name writes nothing outside.
TEST_F(SftpServerTest, DownloadNeverWritesThroughAPlantedLink)
{
    trustServer();
    server->put("cartoes.txt", "376612345678901");
    QTemporaryDir outside;
    const QString victim = outside.filePath("alvo");
    test::writeFile(victim, "intocado");
    ASSERT_TRUE(QFile::link(victim, local + "/cartoes.txt"));
    ASSERT_TRUE(QFile::link(victim, local + "/.cartoes.txt.recebendo.AAAAAA"));
    sftp::Session s;
    ASSERT_TRUE(s.open(login()).ok());
    // Fixes the otherwise unpredictable end of the temporary name, so that the download meets the
    // second planted link exactly. The setting outlives the call and is cleared right after it,
    // which lets the second download pick another name and succeed.
    paths::testing::setFixedSuffix("AAAAAA");
    const sftp::Error planted = s.download("cartoes.txt", local + "/cartoes.txt");
    paths::testing::setFixedSuffix({});
    EXPECT_EQ(planted.outcome, Outcome::LocalWrite);
    EXPECT_EQ(test::readFile(victim), QByteArray("intocado"));
    ASSERT_TRUE(s.download("cartoes.txt", local + "/cartoes.txt").ok());
    EXPECT_EQ(test::readFile(victim), QByteArray("intocado"));
    // The received file takes the place of the link itself, and the link's target keeps its text.
    EXPECT_FALSE(QFileInfo(local + "/cartoes.txt").isSymLink());
    EXPECT_EQ(test::readFile(local + "/cartoes.txt"), QByteArray("376612345678901"));
}

TEST_F(SftpServerTest, UnwritableLocalFolderIsALocalWriteError)
{
    trustServer();
    server->put("x.txt", "x");
    test::writeFile(tmp.filePath("arquivo"), "a file where the folder should be");
    sftp::Session s;
    ASSERT_TRUE(s.open(login()).ok());
    // The first folder is really a file and the second does not exist; download() does not create
    // it. The error names the file alone, without its folder, and the connection survives.
    for (const QString& folder : {tmp.filePath("arquivo"), tmp.filePath("falta")}) {
        sftp::Error e = s.download("x.txt", folder + "/x.txt");
        EXPECT_EQ(e.outcome, Outcome::LocalWrite);
        EXPECT_EQ(e.file, QStringLiteral("x.txt"));
    }
    EXPECT_TRUE(s.isOpen());
}

TEST_F(SftpServerTest, NoServerOnThePortIsNoConnection)
{
    sftp::Login l = login();
    l.port = test::freePort();
    sftp::Session s;
    EXPECT_EQ(s.open(l).outcome, Outcome::NoConnection);
}

TEST_F(SftpServerTest, SilentServerEndsWithinTheConnectTimeout)
{
    // Takes connections (the kernel completes them) and never says a word.
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    // The port stays 0, so bind() picks a free one. getsockname() then fills it in, in network
    // byte order, hence the ntohs() below.
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    ASSERT_EQ(::listen(fd, 4), 0);
    socklen_t len = sizeof addr;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);

    sftp::Login l = login();
    l.port = ntohs(addr.sin_port);
    // The limit checked below, 3000 ms, lies under the 5000 ms that login() sets, so a connect
    // that ignored this shorter value would fail the test.
    l.timeouts.connect = std::chrono::milliseconds(400);
    QElapsedTimer t;
    t.start();
    sftp::Session s;
    EXPECT_EQ(s.open(l).outcome, Outcome::NoConnection);
    EXPECT_LT(t.elapsed(), 3000);
    ::close(fd);
}

// The server stops (frozen or killed) in the middle of a large file.
TEST_F(SftpServerTest, ServerGoneMidFileLeavesNoFile)
{
    trustServer();
    QString big = server->put("grande/BRS_DAVONIA_FILE_TR_1.txt", {});
    ASSERT_TRUE(QFile::resize(big, qint64(1) << 30)); // sparse: reads fast, stores nothing
    // A frozen server keeps the connection up but silent, so the client's idle timeout has to end
    // the download. A killed one drops the connection.
    for (int sig : {SIGSTOP, SIGKILL}) {
        sftp::Login l = login();
        l.timeouts.idle = std::chrono::milliseconds(500);
        sftp::Session s;
        ASSERT_TRUE(s.open(l).ok());
        std::atomic<bool> done{false};
        std::thread watcher([&] {
            while (!done) {
                // A size above zero means that the download has begun to write its local file, so
                // the signal strikes in the middle of the transfer and not before it.
                if (test::openFileSize(::getpid(), local) > 0) {
                    server->signalSessions(sig);
                    return;
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
        });
        QElapsedTimer t;
        t.start();
        sftp::Error e = s.download("grande/BRS_DAVONIA_FILE_TR_1.txt", local + "/BRS_DAVONIA_FILE_TR_1.txt");
        // Has to be set before join(): if the download ended before the watcher saw any bytes, the
        // watcher would otherwise go on polling and join() would not return.
        done = true;
        watcher.join();
        EXPECT_EQ(e.outcome, Outcome::ConnectionLost) << sig << " " << e.detail.toStdString();
        if (sig == SIGSTOP) {
            EXPECT_TRUE(e.detail.contains("no data")) << e.detail.toStdString(); // the idle timeout ended it
        }
        EXPECT_LT(t.elapsed(), 20000);
        EXPECT_TRUE(localFiles().isEmpty()) << localFiles().join(",").toStdString();
        server->signalSessions(SIGKILL);
    }
}

TEST(SftpKeyboardInteractive, PasswordAnsweredToTheHiddenPrompt)
{
    // This test is outside the fixture because it needs a server of its own that takes the
    // password through prompts.
    test::SshServer server(test::SshServer::Login::KeyboardInteractive);
    if (!server.started())
        GTEST_SKIP() << server.whyNot().toStdString();
    QTemporaryDir tmp;
    QString known = tmp.filePath("qor_known_hosts");
    test::writeFile(known, server.knownHostsLine());
    server.put("k.txt", "kbd");
    sftp::Login l;
    l.host = server.host();
    l.port = server.port();
    l.user = server.user();
    l.knownHostsFile = known;
    l.password = server.password();
    sftp::Session s;
    sftp::Error e = s.open(l);
    // Only a lost connection together with this log entry counts as a limit of the environment.
    // Any other failure reaches the assertion below.
    if (e.outcome == Outcome::ConnectionLost && server.log().contains("pam_open_session"))
        GTEST_SKIP() << "PAM sessions do not work in this environment";
    ASSERT_TRUE(e.ok()) << e.detail.toStdString();
    ASSERT_TRUE(s.download("k.txt", tmp.filePath("k.txt")).ok());
    EXPECT_EQ(test::readFile(tmp.filePath("k.txt")), QByteArray("kbd"));
    // The session is closed and opened again with a wrong password, which has to end in the same
    // outcome as a wrong password in the ordinary login.
    s.close();
    l.password = "errada";
    EXPECT_EQ(s.open(l).outcome, Outcome::LoginRefused);
}

} // namespace
