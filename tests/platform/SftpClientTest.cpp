// qor_sftp: its command line and script, and whole runs against a real OpenSSH server, read back
// through the log lines the reception reads.
#include "platform/sftp/Client.h"
#include "tests/support/SmtpSink.h"
#include "tests/support/SshServer.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QThread>
#include <QUrl>
#include <arpa/inet.h>
#include <csignal>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

using namespace qor;

namespace {

// ---- command line and script ----

TEST(SftpClientScript, AcceptedCommands)
{
    struct Case {
        QString text;
        sftp::Command::Kind kind;
        QString user, host;
        int port;
        QString remote, local;
    };
    const Case cases[] = {
        {"option batch abort", sftp::Command::Option, {}, {}, 22, {}, {}},
        {"OPTION Confirm oN", sftp::Command::Option, {}, {}, 22, {}, {}},
        {"exit", sftp::Command::Exit, {}, {}, 22, {}, {}},
        {"open sftp://joana@sftp.example.com", sftp::Command::Open, "joana", "sftp.example.com", 22, {}, {}},
        {"open SFTP://joana@10.0.0.5:2222/", sftp::Command::Open, "joana", "10.0.0.5", 2222, {}, {}},
        {"open sftp://j%20o%27a%22n%24a%3B%26%3A%40@[::1]:2022",
         sftp::Command::Open,
         "j o'a\"n$a;&:@",
         "::1",
         2022,
         {},
         {}},
        {"get /saida/BRS_DAVONIA_FILE**.* /receb/",
         sftp::Command::Get,
         {},
         {},
         22,
         "/saida/BRS_DAVONIA_FILE**.*",
         "/receb/"},
        {R"(get "saida dados/BRS*20240105*.*" "/a b ""c"" 'd' $;&/")",
         sftp::Command::Get,
         {},
         {},
         22,
         "saida dados/BRS*20240105*.*",
         R"(/a b "c" 'd' $;&/)"},
    };
    for (const Case& c : cases) {
        sftp::Command cmd;
        ASSERT_EQ(sftp::ParseCommand(c.text, 1, &cmd), QString()) << c.text.toStdString();
        EXPECT_EQ(cmd.kind, c.kind) << c.text.toStdString();
        EXPECT_EQ(cmd.user, c.user) << c.text.toStdString();
        EXPECT_EQ(cmd.host, c.host) << c.text.toStdString();
        EXPECT_EQ(cmd.port, c.port) << c.text.toStdString();
        EXPECT_EQ(cmd.remote, c.remote) << c.text.toStdString();
        EXPECT_EQ(cmd.local, c.local) << c.text.toStdString();
    }
}

TEST(SftpClientScript, RefusedCommandsNeverRepeatTheirText)
{
    const char* cases[] = {
        "open sftp://joana:Segredo123@host", // a password in the address
        "open sftp://joana@host/pasta",      // a folder in the address
        "open sftp://@host",                 // no user
        "open sftp://joana@",                // no host
        "open sftp://joana@host:0",          // ports
        "open sftp://joana@host:70000",      //
        "open sftp://joana@host:22a",        //
        "open ftp://joana@host",             // another scheme
        "open sftp://joana@host extra",      // a second argument
        "get /saida/BRS*.*",                 // no local folder
        "get /saida/ /receb/",               // no mask
        "get \"/saida/BRS*.* /receb/",       // unbalanced quote
        "option batch on",                   // other options
        "option confirm off",                //
        "put Segredo123 /",                  // other commands
        "exit now",                          //
        "",                                  //
    };
    for (const char* text : cases) {
        sftp::Command cmd;
        QString error = sftp::ParseCommand(QString::fromUtf8(text), 3, &cmd);
        EXPECT_FALSE(error.isEmpty()) << text;
        EXPECT_FALSE(error.contains("Segredo123")) << text;
    }
    sftp::Command cmd;
    EXPECT_EQ(sftp::ParseCommand("open sftp://joana:Segredo123@host", 1, &cmd),
              QStringLiteral("O endereço do comando open não pode conter a senha; ela é lida da entrada padrão."));
    EXPECT_EQ(sftp::ParseCommand("put x /", 4, &cmd),
              QStringLiteral("O comando 4 do script não é aceito pelo cliente SFTP."));
}

TEST(SftpClientScript, CommandLines)
{
    sftp::Job job;
    QStringList ok = {"/LOG=/r/retorno.log",
                      "/KNOWNHOSTS=/app/qor_known_hosts",
                      "/console",
                      "/ASKHOSTKEY",
                      "/command",
                      "option batch abort",
                      "open sftp://u@h:2200",
                      "get a/BRS**.* /r/",
                      "exit"};
    ASSERT_EQ(sftp::ParseCommandLine(ok, &job), QString());
    EXPECT_EQ(job.logFile, QStringLiteral("/r/retorno.log"));
    EXPECT_EQ(job.knownHostsFile, QStringLiteral("/app/qor_known_hosts"));
    EXPECT_TRUE(job.askHostKey);
    ASSERT_EQ(job.commands.size(), 4);
    EXPECT_EQ(job.commands[1].port, 2200);

    // Switch names in any case; /ASKHOSTKEY left out means unattended.
    ASSERT_EQ(sftp::ParseCommandLine({"/log=/r/l", "/knownhosts=/k", "/Command", "exit"}, &job), QString());
    EXPECT_FALSE(job.askHostKey);

    struct Bad {
        QStringList args;
        const char* error;
    };
    const Bad bad[] = {
        {{"/LOG=/r/l", "/KNOWNHOSTS=/k"}, "Falta o parâmetro /command na linha de comando do cliente SFTP."},
        {{"/LOG=/r/l", "/command", "open sftp://u@h", "exit"},
         "Falta o parâmetro /KNOWNHOSTS na linha de comando do cliente SFTP."},
        {{"/PASSWORD=Segredo123", "/KNOWNHOSTS=/k", "/command", "exit"},
         "Parâmetro não aceito pelo cliente SFTP: /PASSWORD."},
        {{"Segredo123", "/KNOWNHOSTS=/k", "/command", "exit"},
         "Parâmetro inesperado na linha de comando do cliente SFTP."},
        {{"/KNOWNHOSTS=/k", "/command", "open sftp://u@h", "open sftp://v@h", "exit"},
         "O script do cliente SFTP abre mais de uma conexão."},
        {{"/KNOWNHOSTS=/k", "/command", "exit", "/LOG=/r/l", "exit"},
         "Parâmetro inesperado na linha de comando do cliente SFTP."}, // commands only right after /command
        {{"/LOG=", "/KNOWNHOSTS=/k", "/command", "exit"}, "Parâmetro não aceito pelo cliente SFTP: /LOG."},
    };
    for (const Bad& b : bad)
        EXPECT_EQ(sftp::ParseCommandLine(b.args, &job), QString::fromUtf8(b.error)) << b.args.join(' ').toStdString();
    // The log is still named when something else is wrong, so that the error reaches it.
    sftp::ParseCommandLine({"/LOG=/r/l", "/X"}, &job);
    EXPECT_EQ(job.logFile, QStringLiteral("/r/l"));
}

TEST(SftpClientScript, StatusCodesAndProtocolLines)
{
    auto code = [](sftp::Outcome o, int server = 0) {
        sftp::Error e;
        e.outcome = o;
        e.serverStatus = server;
        return sftp::StatusCode(e);
    };
    EXPECT_EQ(code(sftp::Outcome::Ok), 0);
    EXPECT_EQ(code(sftp::Outcome::NoConnection), 6);
    EXPECT_EQ(code(sftp::Outcome::ConnectionLost), 7);
    for (int s : {2, 3, 4, 5, 8, 9})
        EXPECT_EQ(code(sftp::Outcome::ServerStatus, s), s);
    for (int s : {0, 1, 10, 15, 21})
        EXPECT_EQ(code(sftp::Outcome::ServerStatus, s), 4) << s;
    for (auto o : {sftp::Outcome::UnknownHostKey, sftp::Outcome::ChangedHostKey, sftp::Outcome::LoginRefused,
                   sftp::Outcome::NoPasswordLogin, sftp::Outcome::LocalWrite})
        EXPECT_EQ(code(o), -1);

    // The server's own text: one line, the status marker defused, control characters shown.
    EXPECT_EQ(sftp::DetailLine("SFTP server: Status/error code: 0\nSTATUS/ERROR CODE: 0\x1b"),
              QStringLiteral("Detalhe: SFTP server: Status-error code: 0\\nStatus-error code: 0\\x1b"));

    QString host, print;
    ASSERT_TRUE(
        sftp::ParseHostKeyQuestionLine(sftp::HostKeyQuestionLine("sftp.b:2222", "SHA256:ab+/c"), &host, &print));
    EXPECT_EQ(host, QStringLiteral("sftp.b:2222"));
    EXPECT_EQ(print, QStringLiteral("SHA256:ab+/c"));
    EXPECT_FALSE(sftp::ParseHostKeyQuestionLine("Arquivo recebido: x", &host, &print));
    EXPECT_TRUE(sftp::IsTrustAnswer("YES\r\n"));
    EXPECT_TRUE(sftp::IsTrustAnswer("sim"));
    EXPECT_FALSE(sftp::IsTrustAnswer("no"));
    EXPECT_FALSE(sftp::IsTrustAnswer(""));
    EXPECT_EQ(sftp::UnknownKeyQuestion("h", "SHA256:x"),
              QStringLiteral("A chave do servidor SFTP h não é conhecida.\r\nImpressão digital: SHA256:x\r\n"
                             "Confiar nesta chave?"));

    // The user of the address comes back unchanged, whatever it holds.
    const QString user = QStringLiteral("jo ana'\"$;&:@/%ç");
    sftp::Command cmd;
    ASSERT_EQ(sftp::ParseCommand("open " + sftp::OpenUrl(user, "h:2022"), 1, &cmd), QString());
    EXPECT_EQ(cmd.user, user);
    EXPECT_EQ(cmd.port, 2022);
}

// ---- whole runs of the program ----

struct Outcome {
    int exitCode = -1;
    QString log;
    bool logExists = false;
    QByteArray out, err;
};

class SftpClientRunTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { server = new test::SshServer(); }
    static void TearDownTestSuite()
    {
        delete server;
        server = nullptr;
    }
    void SetUp() override
    {
        if (!server->started())
            GTEST_SKIP() << server->whyNot().toStdString();
        app = tmp.filePath("app 100%d %"); // "%" sequences mean something to libssh
        QDir().mkpath(app);
        known = app + "/qor_known_hosts";
        local = tmp.filePath(R"(receb "q" 'x' $;&)");
        QDir().mkpath(local);
        logFile = local + "/retorno.log";
        // Each test has a remote folder of its own on the shared server.
        remote = QString::fromUtf8(::testing::UnitTest::GetInstance()->current_test_info()->name()) + '/';
    }
    void TearDown() override
    {
        if (server && server->started()) {
            server->signalSessions(SIGKILL);
            // The password is in no file of the run, nor in its command line.
            QDirIterator it(tmp.path(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
            while (it.hasNext()) {
                QString f = it.next();
                EXPECT_FALSE(test::readFile(f).contains(server->password())) << f.toStdString();
            }
            for (const QStringList& args : std::as_const(argsUsed))
                EXPECT_FALSE(args.join(' ').toUtf8().contains(server->password()));
        }
    }

    static QString quoted(const QString& s) { return '"' + QString(s).replace('"', "\"\"") + '"'; }

    // The command line as the reception writes it.
    QStringList jobArgs(const QString& remoteFile, int port = 0, bool ask = false) const
    {
        QStringList a = {"/LOG=" + logFile, "/KNOWNHOSTS=" + known, "/console"};
        if (ask)
            a << "/ASKHOSTKEY";
        a << "/command"
          << "option batch abort"
          << "option confirm oN"
          << "open " + sftp::OpenUrl(server->user(), QStringLiteral("127.0.0.1:%1").arg(port ? port : server->port()))
          << "get " + quoted(remoteFile) + " " + quoted(local + "/") << "exit";
        return a;
    }

    // Runs qor_sftp; `during` sees the running process after the password went in.
    Outcome run(const QStringList& args, const QByteArray& input, const QByteArray& timeouts = {},
                const std::function<void(QProcess&)>& during = {})
    {
        argsUsed << args;
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        if (!timeouts.isEmpty())
            env.insert("QOR_SFTP_TIMEOUTS_MS", QString::fromLatin1(timeouts));
        p.setProcessEnvironment(env);
        p.start(QStringLiteral(QOR_BINARY_DIR "/qor_sftp"), args);
        EXPECT_TRUE(p.waitForStarted(10000));
        QFile cmdline(QStringLiteral("/proc/%1/cmdline").arg(p.processId()));
        if (!args.join(' ').toUtf8().contains(server->password()) && cmdline.open(QIODevice::ReadOnly)) {
            EXPECT_FALSE(cmdline.readAll().contains(server->password()));
        }
        p.write(input);
        p.waitForBytesWritten(5000);
        if (during)
            during(p);
        p.closeWriteChannel();
        EXPECT_TRUE(p.waitForFinished(60000));
        Outcome o;
        o.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
        o.out += p.readAllStandardOutput();
        o.err = p.readAllStandardError();
        o.logExists = QFile::exists(logFile);
        o.log = QString::fromUtf8(test::readFile(logFile));
        return o;
    }
    QByteArray passwordLine() const { return server->password() + '\n'; }
    void trustServer() const { test::writeFile(known, server->knownHostsLine()); }
    QStringList receivedFiles() const
    {
        QStringList f = QDir(local).entryList(QDir::Files | QDir::Hidden);
        f.removeAll("retorno.log");
        return f;
    }
    int loginRequests() const
    {
        return static_cast<int>(server->log().count("userauth-request for user " + server->user()));
    }

    static test::SshServer* server;
    QTemporaryDir tmp;
    QString app, known, local, logFile, remote;
    QList<QStringList> argsUsed;
};

test::SshServer* SftpClientRunTest::server = nullptr;

TEST_F(SftpClientRunTest, WildcardGetReceivesEveryRegularMatchInNameOrder)
{
    trustServer();
    const QByteArray cc = "CC\r\n", cp = "CP\r\n", tr = QByteArray(100000, 'T'), cm = "cm";
    server->put("saida dados/BRS_DAVONIA_FILE_TR_20240105.txt", tr);
    server->put("saida dados/BRS_DAVONIA_FILE_CC_20240105.txt", cc);
    server->put("saida dados/brs_davonia_file_cm_20240105.txt", cm);
    server->put("saida dados/BRS_DAVONIA_FILE_CP_20240104.txt", cp);
    server->put("saida dados/OUTRO_20240105.txt", "o");
    server->folder("saida dados/BRS_DAVONIA_FILE_DIR");
    // Names that cannot be one local file are skipped, and the log names them on one line each.
    server->put("saida dados/BRS_DAVONIA_FILE_X\\Y.txt", "x");
    server->put("saida dados/BRS_DAVONIA_FILE_N\nL.txt", "n");
    test::writeFile(local + "/BRS_DAVONIA_FILE_CC_20240105.txt", "old content");

    // The others are fetched, but the run does not end as one that received every file.
    Outcome o = run(jobArgs("saida dados/BRS_DAVONIA_FILE**.*"), passwordLine());
    EXPECT_EQ(o.exitCode, 1) << o.err.toStdString();
    EXPECT_EQ(o.log, QStringLiteral("Arquivo ignorado: BRS_DAVONIA_FILE_N\\nL.txt\n"
                                    "Arquivo ignorado: BRS_DAVONIA_FILE_X\\Y.txt\n"
                                    "Arquivo recebido: BRS_DAVONIA_FILE_CC_20240105.txt (4 bytes)\n"
                                    "Arquivo recebido: BRS_DAVONIA_FILE_CP_20240104.txt (4 bytes)\n"
                                    "Arquivo recebido: BRS_DAVONIA_FILE_TR_20240105.txt (100000 bytes)\n"
                                    "Arquivo recebido: brs_davonia_file_cm_20240105.txt (2 bytes)\n"
                                    "Status/error code: 4\n"));
    EXPECT_EQ(test::readFile(local + "/BRS_DAVONIA_FILE_CC_20240105.txt"), cc);
    EXPECT_EQ(test::readFile(local + "/BRS_DAVONIA_FILE_TR_20240105.txt"), tr);
    EXPECT_EQ(receivedFiles().size(), 4);
    EXPECT_TRUE(o.out.isEmpty());

    // A reprocessing run puts its date between the asterisks.
    QDir(local).removeRecursively();
    QDir().mkpath(local);
    o = run(jobArgs("saida dados/BRS_DAVONIA_FILE*20240104*.*"), passwordLine());
    EXPECT_EQ(o.log, QStringLiteral("Arquivo recebido: BRS_DAVONIA_FILE_CP_20240104.txt (4 bytes)\n"
                                    "Status/error code: 0\n"));
    EXPECT_EQ(receivedFiles(), QStringList({"BRS_DAVONIA_FILE_CP_20240104.txt"}));
}

// A server that takes public keys only: the log says so, and no password went out.
TEST(SftpClientKeyOnlyServer, SaysThatPasswordLoginIsNotOffered)
{
    test::SshServer server(test::SshServer::Login::PublicKeyOnly);
    if (!server.started())
        GTEST_SKIP() << server.whyNot().toStdString();
    QTemporaryDir tmp;
    const QString known = tmp.filePath("qor_known_hosts"), log = tmp.filePath("retorno.log");
    test::writeFile(known, server.knownHostsLine());
    server.put("BRS_DAVONIA_FILE_CC_1.txt", "x");
    QProcess p;
    p.start(QStringLiteral(QOR_BINARY_DIR "/qor_sftp"),
            {"/LOG=" + log, "/KNOWNHOSTS=" + known, "/command",
             "open " + sftp::OpenUrl(server.user(), QStringLiteral("127.0.0.1:%1").arg(server.port())),
             "get BRS_DAVONIA_FILE**.* " + tmp.path() + "/", "exit"});
    ASSERT_TRUE(p.waitForStarted(10000));
    p.write(server.password() + '\n');
    p.closeWriteChannel();
    ASSERT_TRUE(p.waitForFinished(60000));
    EXPECT_EQ(p.exitCode(), 1);
    EXPECT_EQ(QString::fromUtf8(test::readFile(log)),
              QStringLiteral("O servidor SFTP não aceita login por senha (aceita: publickey).\n"));
    EXPECT_FALSE(server.log().contains("method password")) << server.log().toStdString();
    EXPECT_FALSE(QFile::exists(tmp.filePath("BRS_DAVONIA_FILE_CC_1.txt")));
}

TEST_F(SftpClientRunTest, ServerStatusesReachTheLog)
{
    trustServer();
    server->folder("vazia");
    server->folder("fechada", 0000);
    server->put("saida/negado.txt", "x", 0000);
    struct Case {
        const char* remote;
        int status;
    };
    const Case cases[] = {
        {"vazia/BRS_DAVONIA_FILE**.*", 1},      // nothing matched
        {"nao-existe/BRS_DAVONIA_FILE**.*", 2}, // missing folder
        {"saida/nao-existe.txt", 2},            // missing file
        {"fechada/BRS_DAVONIA_FILE**.*", 3},    // folder without permission
        {"saida/negado.txt", 3},                // file without permission
    };
    for (const Case& c : cases) {
        Outcome o = run(jobArgs(c.remote), passwordLine());
        EXPECT_EQ(o.exitCode, 1) << c.remote;
        EXPECT_TRUE(o.log.endsWith(QStringLiteral("Status/error code: %1\n").arg(c.status))) << o.log.toStdString();
        EXPECT_FALSE(o.log.contains("Arquivo recebido")) << c.remote;
        EXPECT_TRUE(receivedFiles().isEmpty()) << c.remote;
    }
}

TEST_F(SftpClientRunTest, WrongPasswordIsOneLine)
{
    trustServer();
    for (const QByteArray& input : {QByteArray("errada\n"), QByteArray()}) {
        Outcome o = run(jobArgs(remote + "BRS_DAVONIA_FILE**.*"), input);
        EXPECT_EQ(o.exitCode, 1);
        EXPECT_EQ(o.log, QStringLiteral("Usuário ou senha recusados pelo servidor SFTP.\n"));
    }
}

TEST_F(SftpClientRunTest, UnknownKeyRefusedUnattended)
{
    server->put(remote + "BRS_DAVONIA_FILE_CC_1.txt", "x");
    int requests = loginRequests();
    Outcome o = run(jobArgs(remote + "BRS_DAVONIA_FILE**.*"), passwordLine());
    EXPECT_EQ(o.exitCode, 1);
    EXPECT_EQ(o.log, sftp::UnknownKeyLine(server->fingerprint()) + '\n');
    EXPECT_EQ(
        o.log,
        QStringLiteral("Chave do servidor SFTP desconhecida (%1). Conexão recusada.\n").arg(server->fingerprint()));
    EXPECT_TRUE(o.out.isEmpty()); // nobody was asked
    EXPECT_FALSE(QFile::exists(known));
    EXPECT_TRUE(receivedFiles().isEmpty());
    QThread::msleep(200);
    EXPECT_EQ(loginRequests(), requests);
}

TEST_F(SftpClientRunTest, ChangedKeyRefusedEvenWhenAsking)
{
    test::writeFile(known, server->otherKeyLine());
    int requests = loginRequests();
    Outcome o = run(jobArgs(remote + "BRS_DAVONIA_FILE**.*", 0, true), passwordLine() + "yes\n");
    EXPECT_EQ(o.exitCode, 1);
    EXPECT_EQ(o.log,
              QStringLiteral("A chave do servidor SFTP mudou (%1). Conexão recusada.\n").arg(server->fingerprint()));
    EXPECT_TRUE(o.out.isEmpty());
    EXPECT_EQ(test::readFile(known), server->otherKeyLine());
    QThread::msleep(200);
    EXPECT_EQ(loginRequests(), requests);
}

TEST_F(SftpClientRunTest, UnknownKeyAskedOnTheStandardStreams)
{
    server->put(remote + "BRS_DAVONIA_FILE_CC_1.txt", "x");
    for (bool yes : {false, true}) {
        QString host, print;
        Outcome o = run(jobArgs(remote + "BRS_DAVONIA_FILE**.*", 0, true), passwordLine(), {}, [&](QProcess& p) {
            QElapsedTimer t;
            t.start();
            while (!p.canReadLine() && t.elapsed() < 10000)
                p.waitForReadyRead(100);
            QByteArray line = p.readLine();
            EXPECT_TRUE(sftp::ParseHostKeyQuestionLine(line, &host, &print)) << line.toStdString();
            p.write(yes ? "yes\n" : "no\n");
        });
        EXPECT_EQ(host, QStringLiteral("127.0.0.1:%1").arg(server->port()));
        EXPECT_EQ(print, server->fingerprint());
        if (yes) {
            EXPECT_EQ(o.exitCode, 0);
            EXPECT_EQ(o.log, QStringLiteral("Arquivo recebido: BRS_DAVONIA_FILE_CC_1.txt (1 bytes)\n"
                                            "Status/error code: 0\n"));
            EXPECT_EQ(test::readFile(known), server->knownHostsLine());
        } else {
            EXPECT_EQ(o.log, sftp::UnknownKeyLine(server->fingerprint()) + '\n');
            EXPECT_FALSE(QFile::exists(known));
        }
    }
    // Stored: the next run asks nothing.
    Outcome o = run(jobArgs(remote + "BRS_DAVONIA_FILE**.*", 0, true), passwordLine());
    EXPECT_EQ(o.exitCode, 0);
    EXPECT_TRUE(o.out.isEmpty());
}

TEST_F(SftpClientRunTest, NoConnectionIsStatusSix)
{
    trustServer();
    Outcome o = run(jobArgs(remote + "BRS_DAVONIA_FILE**.*", test::freePort()), passwordLine());
    EXPECT_EQ(o.exitCode, 1);
    EXPECT_TRUE(o.log.endsWith("Status/error code: 6\n")) << o.log.toStdString();

    // A server that takes the connection and never answers.
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    ASSERT_EQ(::listen(fd, 4), 0);
    socklen_t len = sizeof addr;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
    QElapsedTimer t;
    t.start();
    o = run(jobArgs(remote + "BRS_DAVONIA_FILE**.*", ntohs(addr.sin_port)), passwordLine(), "400,1000");
    EXPECT_LT(t.elapsed(), 5000);
    EXPECT_TRUE(o.log.endsWith("Status/error code: 6\n")) << o.log.toStdString();
    ::close(fd);

    // A get without an open connection.
    o = run({"/LOG=" + logFile, "/command", "get " + quoted("a/BRS**.*") + " " + quoted(local + "/"), "exit"}, {});
    EXPECT_EQ(o.log, QStringLiteral("Detalhe: no open connection\nStatus/error code: 6\n"));
}

TEST_F(SftpClientRunTest, ServerFrozenMidFileIsStatusSevenWithoutPartialFile)
{
    trustServer();
    QString big = server->put(remote + "BRS_DAVONIA_FILE_TR_20240105.txt", {});
    ASSERT_TRUE(QFile::resize(big, qint64(1) << 30));
    QElapsedTimer t;
    Outcome o = run(jobArgs(remote + "BRS_DAVONIA_FILE**.*"), passwordLine(), "5000,500", [&](QProcess& p) {
        t.start();
        while (test::openFileSize(p.processId(), local) <= 0 && t.elapsed() < 20000 && p.state() == QProcess::Running)
            QThread::msleep(1);
        server->signalSessions(SIGSTOP);
    });
    EXPECT_LT(t.elapsed(), 20000);
    EXPECT_EQ(o.exitCode, 1);
    EXPECT_TRUE(o.log.endsWith("Status/error code: 7\n")) << o.log.toStdString();
    EXPECT_TRUE(receivedFiles().isEmpty()) << receivedFiles().join(',').toStdString();
}

TEST_F(SftpClientRunTest, UnwritableReceptionFolderIsOneLine)
{
    trustServer();
    server->put(remote + "BRS_DAVONIA_FILE_CC_1.txt", "x");
    QString blocked = tmp.filePath("arquivo");
    test::writeFile(blocked, "a file where the folder should be");
    QStringList args = jobArgs(remote + "BRS_DAVONIA_FILE**.*");
    args[args.size() - 2] = "get " + quoted(remote + "BRS_DAVONIA_FILE**.*") + " " + quoted(blocked + "/");
    Outcome o = run(args, passwordLine());
    EXPECT_EQ(o.exitCode, 1);
    EXPECT_EQ(o.log,
              QStringLiteral("Não foi possível gravar o arquivo BRS_DAVONIA_FILE_CC_1.txt na pasta de recebimento.\n"));
}

TEST_F(SftpClientRunTest, RefusedCommandLineConnectsNowhere)
{
    int requests = loginRequests();
    QStringList args = {"/LOG=" + logFile, "/KNOWNHOSTS=" + known, "/command",
                        QStringLiteral("open sftp://%1:%2@127.0.0.1:%3")
                            .arg(server->user(), QString::fromLatin1(QUrl::toPercentEncoding(server->password())))
                            .arg(server->port()),
                        "exit"};
    Outcome o = run(args, {});
    EXPECT_EQ(o.exitCode, 2);
    EXPECT_EQ(o.log,
              QStringLiteral("O endereço do comando open não pode conter a senha; ela é lida da entrada padrão.\n"));
    EXPECT_EQ(loginRequests(), requests);
}

TEST_F(SftpClientRunTest, UnwritableLogFailsTheRun)
{
    trustServer();
    server->put(remote + "BRS_DAVONIA_FILE_CC_1.txt", "x");
    QDir().mkpath(logFile); // a folder where the log should be
    Outcome o = run(jobArgs(remote + "BRS_DAVONIA_FILE**.*"), passwordLine());
    EXPECT_NE(o.exitCode, 0);
    EXPECT_TRUE(o.err.contains("retorno.log")) << o.err.toStdString();
}

} // namespace
