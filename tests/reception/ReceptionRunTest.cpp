// Whole reception runs: the real qor_sftp against a loopback OpenSSH server, read back through the
// reception log, the run table, the reception folder and the messages shown.
#include "tests/reception/ReceptionFixture.h"
#include "tests/support/SmtpSink.h"

#include "core/RunRows.h"
#include "reception/ReceptionLog.h"

#include <QElapsedTimer>
#include <QProcess>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

using namespace qor;
using namespace qor::reception;

namespace {

const QString kDone = QStringLiteral("Transferência Concluída");

class ReceptionRun : public test::ReceptionTest {};

TEST_F(ReceptionRun, FetchesRenamesAndRecordsTheJob)
{
    // Four files match, one of them in lower case, and OUTRO does not and must stay on the server.
    // The new names come from the type code: CC arrives as CU and TR as GA, as the contents
    // checked below show.
    server()->put(remote + "/BRS_DAVONIA_FILE_CC_20240105.txt", "CC\r\n");
    server()->put(remote + "/BRS_DAVONIA_FILE_CP_20240105.txt", "CP\r\n");
    server()->put(remote + "/brs_davonia_file_cm_20240105.txt", "CM\r\n");
    server()->put(remote + "/BRS_DAVONIA_FILE_TR_20240105.txt", QByteArray(50000, 'T'));
    server()->put(remote + "/OUTRO_20240105.txt", "o");
    test::writeFile(local + "/BRS_DAVONIA_FILE_CU_20240105.txt", "older statement");
    // An empty text file in the reception folder is gone after the run.
    test::writeFile(local + "/vazio.txt", "");
    test::writeFile(app + "/LogQorA", "DONE");
    test::writeFile(app + "/LogQorB", "DONE");
    configure({{"cfg_stu_import_auto", 1}});

    const RunResult r = run();
    EXPECT_EQ(r.end, RunEnd::Finished);
    EXPECT_EQ(localFiles(), QStringList({"BRS_DAVONIA_FILE_CU_20240105.txt", "BRS_DAVONIA_FILE_EM_20240105.txt",
                                         "BRS_DAVONIA_FILE_GA_20240105.txt", "BRS_DAVONIA_FILE_ME_20240105.txt"}));
    // The received CC file takes the name of a statement that was already there and replaces it.
    EXPECT_EQ(test::readFile(local + "/BRS_DAVONIA_FILE_CU_20240105.txt"), "CC\r\n");
    EXPECT_EQ(test::readFile(local + "/BRS_DAVONIA_FILE_GA_20240105.txt").size(), 50000);

    const db::RecordSet j = job();
    ASSERT_EQ(j.count(), 1);
    EXPECT_EQ(j.integer("id"), r.jobId);
    EXPECT_EQ(j.text("project_nickname"), core::kProjectNickname);
    EXPECT_EQ(j.integer("file_seq"), 1);
    EXPECT_EQ(j.text("file_name"), QStringLiteral("downloader0001"));
    for (const char* c : {"connection_date", "start_transfer", "end_transfer"})
        EXPECT_TRUE(QDateTime::fromString(j.text(c), "yyyy-MM-dd HH:mm:ss").isValid()) << c;
    EXPECT_EQ(j.value("file_transfer").toInt(), 1);
    // An empty text and not Null: the column is written, but without a size.
    EXPECT_FALSE(j.isNull("bytes_transfer"));
    EXPECT_EQ(j.text("bytes_transfer"), QString());
    EXPECT_EQ(j.text("memo"), kDone);
    const db::RecordSet s = runRow();
    EXPECT_FALSE(s.text("stu_start").isEmpty());
    EXPECT_FALSE(s.text("stu_end").isEmpty());

    // The automatic import is switched on and files have come, so the wizard is asked for once.
    EXPECT_EQ(wizards, 1);
    EXPECT_EQ(clientsSeen, 1);
    EXPECT_GE(refreshes, 2);
    EXPECT_EQ(progress.statuses,
              QStringList({"Preparando arquivo de log", "Preparando ambiente", "Preparando arquivos de conexão",
                           "Iniciando conexão", "Iniciando recepção 1/1", "Finalizando"}));
    EXPECT_EQ(progress.files, QStringList({"downloader0001 (1)"}));
    // One step for each of the six statuses above.
    EXPECT_EQ(progress.maximum, 6);
    EXPECT_FALSE(progress::CurrentProgress().open); // closed itself at 100%
    EXPECT_TRUE(messages().isEmpty()) << messages().join('\n').toStdString();
    EXPECT_FALSE(QFile::exists(local + "/retorno.log"));
    EXPECT_EQ(paths::listFiles(app, {"LogQor*"}), QStringList{"LogQorB"}); // only the first one listed goes
    EXPECT_GT(loginRequests(), 0);
}

TEST_F(ReceptionRun, JobNumbersAndTheRedownloadFolder)
{
    // With a date given, the run reads the redownload folder and takes only that day's file;
    // neither the 20240104 file nor the one in the normal folder may come.
    server()->put(remote + "/refazer/BRS_DAVONIA_FILE_CC_20240104.txt", "4");
    server()->put(remote + "/refazer/BRS_DAVONIA_FILE_CC_20240105.txt", "5");
    server()->put(remote + "/BRS_DAVONIA_FILE_TR_20240105.txt", "normal");
    // The next number is the highest one plus 1. Names pad it to at least four digits, so 1
    // becomes 0001 while 10000 keeps its five.
    core::openIndex().exec(
        "INSERT INTO stu_logs (project_nickname, file_seq, file_name) VALUES ('Vidariziz', 9999, 'x')");

    run(RunKind::TQ, "20240105");
    EXPECT_EQ(job().text("file_name"), QStringLiteral("downloader10000"));
    EXPECT_EQ(job().integer("file_seq"), 10000);
    EXPECT_EQ(job().text("memo"), kDone);
    EXPECT_EQ(localFiles(), QStringList({"BRS_DAVONIA_FILE_CU_20240105.txt"}));
    EXPECT_EQ(test::readFile(local + "/BRS_DAVONIA_FILE_CU_20240105.txt"), "5");
}

// Every outcome of a job ends as its memo; the run itself goes on to its end.
TEST_F(ReceptionRun, OutcomesBecomeTheJobsMemo)
{
    const QByteArray otherKey(32, '\x5a');
    // One way a job can end: setUp spoils the working configuration, and connects = false demands
    // that the server's log shows no login attempt.
    struct Case {
        const char* name;
        std::function<void()> setUp;
        QString memo;
        QVariant transferred; // Null: the job has no result columns
        bool connects = true;
    };
    const Case cases[] = {
        {"nothing matched", [] {}, "EOF - Não há arquivos para retornar", 0},
        {"missing remote folder",
         [&] {
             // The rest of the row keeps its defaults, because configure() rewrites it in full.
             configure({{"cfg_stu_remote_file", remote + "/nao-existe"}});
         },
         "Foi feita uma referência a um arquivo que não existe.", 0},
        {"folder without permission",
         [&] {
             // The folder exists but its mode grants nothing, which must give another message than
             // a missing one.
             server()->folder(remote + "/fechada", 0000);
             configure({{"cfg_stu_remote_file", remote + "/fechada"}});
         },
         "O usuário não tem permissões suficientes para executar a operação.", 0},
        {"wrong password",
         [&] {
             configure({{"cfg_stu_pwd", core::EncryptSecret("errada")}});
         },
         "Usuário ou senha recusados pelo servidor SFTP.", 0},
        {"user trying to break out",
         [&] {
             // Shell syntax in the user name must reach the server as plain text and end like an
             // ordinary refused login; TearDown looks for the file the commands would create.
             configure({{"cfg_stu_id", "x' \"$(touch INVADIDO)\" ; touch INVADIDO & '"}});
         },
         "Usuário ou senha recusados pelo servidor SFTP.", 0},
        {"no server there",
         [&] {
             // A port on which nothing listens, so the connection itself fails.
             configure({{"cfg_gateway", QStringLiteral("127.0.0.1:%1").arg(test::freePort())}});
         },
         "Não há conexão com o servidor. Este erro pode ser usado localmente, mas não deve ser o retorno por um "
         "servidor.",
         0, false},
        {"changed server key", [&] { test::writeFile(app + "/qor_known_hosts", server()->otherKeyLine()); },
         sftp::ChangedKeyLine(server()->fingerprint()), 0, false},
        {"received file cannot be written",
         [&] {
             server()->put(remote + "/BRS_DAVONIA_FILE_CC_7.txt", "x");
             // A folder already has the name of the file to be received, so the file cannot be
             // created.
             QDir().mkpath(local + "/BRS_DAVONIA_FILE_CC_7.txt");
         },
         sftp::LocalWriteLine("BRS_DAVONIA_FILE_CC_7.txt"), 0},
        {"client program missing", [&] { QFile::remove(client + "/qor_sftp"); },
         "Arquivo de Log Não encontrado. Tente Novamente!!!", QVariant(), false},
        {"password sealed under another key",
         [&] {
             // Sealed with a key other than the default one of EncryptSecret, so the run cannot
             // recover the password and stops before the client starts.
             configure({{"cfg_stu_pwd", core::EncryptSecret("Senha", otherKey)}});
         },
         kUnreadablePassword, QVariant(), false},
        // The other files come and are renamed as always; the job is not one that received everything.
        {"server file whose name cannot be a local file",
         [&] {
             server()->put(remote + "/BRS_DAVONIA_FILE_CC_8.txt", "x");
             server()->put(remote + "/BRS_DAVONIA_FILE_X\\Y.txt", "y");
         },
         "Ocorreu um erro, mas não existe um código de erro específico para descrever a falha. - Arquivo ignorado: "
         "BRS_DAVONIA_FILE_X\\Y.txt",
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.setUp();
        // Taken afresh for each case, because the earlier ones have added logins to the log.
        const int requests = loginRequests();
        const RunResult r = run();
        EXPECT_EQ(r.end, RunEnd::Finished);
        const db::RecordSet j = job();
        EXPECT_EQ(j.text("memo"), c.memo);
        if (c.transferred.isNull())
            EXPECT_TRUE(j.isNull("file_transfer"));
        else
            EXPECT_EQ(j.integer("file_transfer"), c.transferred.toInt());
        // The end time belongs to the result columns: it is Null exactly when file_transfer is.
        EXPECT_EQ(j.isNull("end_transfer"), c.transferred.isNull());
        // Only the unreadable password stops a job before its transfer start is stamped; with a
        // missing client program the start is already there.
        EXPECT_EQ(j.isNull("start_transfer"), c.memo == kUnreadablePassword);
        EXPECT_FALSE(runRow().text("stu_end").isEmpty());
        if (!c.connects) {
            EXPECT_EQ(loginRequests(), requests);
        }
        // These outcomes are told by the memo alone, without a message box.
        EXPECT_TRUE(messages().isEmpty()) << messages().join('\n').toStdString();
        // Back to the working configuration for the next case.
        QDir(local).removeRecursively();
        // The folder was removed with its contents, including the subfolder that blocked a file
        // name, and must exist for the next case.
        QDir().mkpath(local);
        // Restores the link for the case that removed it; where it still exists, link() fails and
        // changes nothing.
        QFile::link(app + "/qor_sftp", client + "/qor_sftp");
        trustServer();
        configure();
        ui::testing::clear();
    }
    // Each case adds one job row, including those in which the client never ran.
    EXPECT_EQ(jobCount(), int(std::size(cases)));
}

// A reception folder that takes no file: neither the files nor the client's log can land.
TEST_F(ReceptionRun, ReadOnlyReceptionFolder)
{
    server()->put(remote + "/BRS_DAVONIA_FILE_CC_1.txt", "x");
    const QString mounted = tmp.filePath("somente leitura");
    QDir().mkpath(mounted);
    QProcess mount;
    // A read-only mount refuses writes even to root, which plain folder permissions would not.
    mount.start("mount", {"-t", "tmpfs", "-o", "ro,size=64k", "tmpfs", mounted});
    // Mounting needs privileges that the test's user may not have; the test is then skipped.
    if (!mount.waitForFinished(10000) || mount.exitCode() != 0)
        GTEST_SKIP() << "a read-only folder needs a tmpfs mount: " << mount.readAllStandardError().toStdString();
    configure({{"cfg_corporate_received_directory", mounted}});
    const RunResult r = run();
    // Unmounted right after the run, so that no check can leave the mount behind and the temporary
    // folder can be removed.
    QProcess::execute("umount", {mounted});
    EXPECT_EQ(r.end, RunEnd::Finished);
    // The client's log cannot be written either, so the run finds none and stores no result
    // columns.
    EXPECT_EQ(job().text("memo"), QStringLiteral("Arquivo de Log Não encontrado. Tente Novamente!!!"));
    EXPECT_TRUE(job().isNull("file_transfer"));
    EXPECT_FALSE(runRow().text("stu_end").isEmpty());
    EXPECT_TRUE(QDir(mounted).entryList(QDir::Files).isEmpty());
}

TEST_F(ReceptionRun, UnknownServerKeyAskedOnlyInteractively)
{
    server()->put(remote + "/BRS_DAVONIA_FILE_CC_1.txt", "x");
    forgetServer();
    const QString question =
        sftp::UnknownKeyQuestion(QStringLiteral("127.0.0.1:%1").arg(server()->port()), server()->fingerprint());
    // Base for the first two parts: a refused key must stop the client before it logs in, so the
    // count may not move.
    int requests = loginRequests();

    // Unattended: refused before any password is sent, nobody asked.
    run(RunKind::TQ, {}, true);
    EXPECT_EQ(job().text("memo"), sftp::UnknownKeyLine(server()->fingerprint()));
    EXPECT_TRUE(messages().isEmpty());
    EXPECT_EQ(loginRequests(), requests);

    // Answered "Não".
    ui::testing::queueAnswer(ui::No);
    run();
    EXPECT_EQ(job().text("memo"), sftp::UnknownKeyLine(server()->fingerprint()));
    EXPECT_EQ(messages(), QStringList({"STU | " + question}));
    // The second button, "Não", is the default, so a hasty Enter does not accept the key.
    EXPECT_EQ(ui::testing::shown()[0].style, ui::YesNo | ui::Question | ui::DefaultButton2);
    EXPECT_EQ(loginRequests(), requests);
    // A refusal is not remembered and stores nothing, so the next run asks again.
    EXPECT_FALSE(QFile::exists(app + "/qor_known_hosts"));

    // Answered "Sim": stored, and the job goes on.
    ui::testing::clear();
    ui::testing::queueAnswer(ui::Yes);
    run();
    EXPECT_EQ(job().text("memo"), kDone);
    // The stored line is the same one trustServer() would write.
    EXPECT_EQ(test::readFile(app + "/qor_known_hosts"), server()->knownHostsLine());
    EXPECT_EQ(messages().size(), 1);
}

TEST_F(ReceptionRun, ServerGoneMidFileLeavesNoPartialTextFile)
{
    const QString big = server()->put(remote + "/BRS_DAVONIA_FILE_TR_20240105.txt", {});
    // Stretches the empty file to 1 GiB, so the transfer lasts long enough to be cut in the
    // middle.
    ASSERT_TRUE(QFile::resize(big, qint64(1) << 30));
    qputenv("QOR_SFTP_TIMEOUTS_MS", "5000,3000");
    // Atomic because the callback runs on the watching thread while the test reads the flag.
    std::atomic<bool> killed{false};
    run(RunKind::TQ, {}, false, [&](qint64 pid) {
        // Waits until the client has a file with some bytes open in the reception folder; earlier,
        // there would be no partial file to clean up. The flag keeps later scans from ending the
        // sessions again.
        if (!killed && test::openFileSize(pid, local) > 0) {
            killed = true;
            server()->signalSessions(SIGKILL);
        }
    });
    // Without this the test could pass although the transfer was never interrupted.
    EXPECT_TRUE(killed);
    EXPECT_EQ(job().text("memo"), QStringLiteral("A conexão com o servidor foi perdida."));
    EXPECT_EQ(job().integer("file_transfer"), 0);
    // Neither a partial file nor the client's log may remain.
    EXPECT_TRUE(localFiles().isEmpty()) << localFiles().join(',').toStdString();
}

TEST_F(ReceptionRun, SilentServerEndsWithinTheTimeout)
{
    // A socket that listens but never accepts: the system completes the TCP connection by itself,
    // so the client gets through and then hears nothing.
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    // The port stays 0, so bind() picks a free one; getsockname() reads it back, and ntohs() turns
    // it into the host's byte order for the gateway text.
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    ASSERT_EQ(::listen(fd, 4), 0);
    socklen_t len = sizeof addr;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
    configure({{"cfg_gateway", QStringLiteral("127.0.0.1:%1").arg(ntohs(addr.sin_port))}});
    qputenv("QOR_SFTP_TIMEOUTS_MS", "400,1000");
    QElapsedTimer t;
    t.start();
    run();
    // Well above the timeouts set, so a slow machine passes, but a run that hangs does not.
    EXPECT_LT(t.elapsed(), 8000);
    EXPECT_TRUE(job().text("memo").startsWith("Não há conexão com o servidor.")) << job().text("memo").toStdString();
    ::close(fd);
}

// A client that dies by a signal: the message "STU", then the logs the run looks for instead.
TEST_F(ReceptionRun, ClientKilledBySignal)
{
    // The silent listener serves here to keep the client waiting, so that the watcher finds it
    // alive.
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    ASSERT_EQ(::listen(fd, 4), 0);
    socklen_t len = sizeof addr;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
    configure({{"cfg_gateway", QStringLiteral("127.0.0.1:%1").arg(ntohs(addr.sin_port))}});
    // Long enough that the client does not give up by itself before the signal arrives.
    qputenv("QOR_SFTP_TIMEOUTS_MS", "30000,30000");
    auto kill = [](qint64 pid) { ::kill(pid_t(pid), SIGKILL); };
    const QString message = QStringLiteral("1001 - O cliente SFTP foi interrompido (sinal 9).\r\nErro inesperado na "
                                           "Transf/Recepção dos arquivos remotos.\r\nfunção StartProccess");

    // The run reports the dead client and still goes to its end.
    EXPECT_EQ(run(RunKind::TQ, {}, false, kill).end, RunEnd::Finished);
    EXPECT_EQ(messages(), QStringList{"STU | " + message});
    // Ends with one exclamation mark, unlike the memo for a missing client program, which has
    // three; the two texts tell the cases apart.
    EXPECT_EQ(job().text("memo"), QStringLiteral("Arquivo de Log Não encontrado. Tente Novamente!"));
    EXPECT_TRUE(job().isNull("end_transfer"));

    ui::testing::clear();
    // Gives the second run a log to find in place of the one the killed client did not write. The
    // memo and file_transfer = 1 then follow from that log, and the LW run adds that no file is
    // new.
    test::writeFile(app + "/LogQor1", "done\n");
    EXPECT_EQ(run(RunKind::LW, {}, false, kill).end, RunEnd::Finished);
    EXPECT_EQ(messages(), QStringList{"STU | " + message});
    EXPECT_EQ(job().text("memo"), kDone + " - Nenhum Arquivo Recebido");
    EXPECT_EQ(job().integer("file_transfer"), 1);
    ::close(fd);
    // The installation outlives this test, and a later run could take the log for its own.
    QFile::remove(app + "/LogQor1");
}

// A database held by another connection: the message "STU", nothing more on the job row, no end.
TEST_F(ReceptionRun, LockedIndexDatabaseShowsTheStuMessage)
{
    db::Database other = core::openIndex();
    // The lock is taken from inside the run, at its first refresh, when the job row is already
    // stored. The test for an open transaction matters because a second BEGIN on the same
    // connection would be an error.
    duringRefresh = [&] {
        if (!other.inTransaction())
            other.exec("BEGIN EXCLUSIVE");
    };
    const RunResult r = run();
    // Released before the checks, which read the same database.
    other.rollback();
    EXPECT_EQ(r.end, RunEnd::Failed);
    ASSERT_EQ(ui::testing::shown().size(), 1);
    const auto shown = ui::testing::shown()[0];
    EXPECT_EQ(shown.title, QStringLiteral("STU"));
    EXPECT_EQ(shown.style, ui::Information);
    const QString description = QStringLiteral("O banco de dados está em uso por outro processo. (SQLite 5)");
    // The description appears twice, once after the prefix and once on its own line.
    EXPECT_EQ(shown.text, "Erro: Qor_Corp - " + description + "\r\n" + description);
    const db::RecordSet j = job();
    // The row stays as it was inserted, since the lock keeps the run from adding anything.
    EXPECT_TRUE(j.isNull("start_transfer"));
    EXPECT_TRUE(j.isNull("memo"));
    EXPECT_TRUE(runRow().isNull("stu_end"));
    EXPECT_TRUE(progress::CurrentProgress().open); // left as it was
    EXPECT_EQ(clientsSeen, 0);
}

TEST_F(ReceptionRun, NullConfigurationValueEndsTheRunOnItsJob)
{
    // An invalid QVariant stores Null, which is not the same as an empty text: the run ends on it,
    // and the memo names the column.
    configure({{"cfg_stu_id", QVariant()}});
    const RunResult r = run();
    EXPECT_EQ(r.end, RunEnd::Failed);
    EXPECT_EQ(job().text("memo"), QStringLiteral("Error: (94) - Uso inválido de Nulo (cfg_stu_id)."));
    EXPECT_TRUE(runRow().isNull("stu_end"));
    EXPECT_FALSE(progress::CurrentProgress().open);
    EXPECT_TRUE(messages().isEmpty());

    // Before the job row: nothing to note.
    configure({{"cfg_corporate_received_directory", QVariant()}});
    EXPECT_EQ(run().end, RunEnd::Failed);
    EXPECT_EQ(jobCount(), 1);
}

TEST_F(ReceptionRun, WithoutConfigurationRow)
{
    core::openIndex().exec("DELETE FROM cfg_config");
    // The row must also go from the loaded configuration, or the run would still find it.
    core::config().reload().orThrow();
    for (RunKind kind : {RunKind::TQ, RunKind::LW}) {
        ui::testing::clear();
        const RunResult r = run(kind);
        EXPECT_EQ(r.end, RunEnd::NotConfigured);
        ASSERT_EQ(ui::testing::shown().size(), 1);
        // Both kinds show the same text and differ only in the title.
        EXPECT_EQ(ui::testing::shown()[0].title,
                  kind == RunKind::TQ ? QStringLiteral("ATENÇÃO - Duvarararo") : QStringLiteral("ATENÇÃO - WinSCP"));
        EXPECT_EQ(ui::testing::shown()[0].text, QStringLiteral("Sistema não configurado"));
        EXPECT_EQ(ui::testing::shown()[0].style, ui::Information);
        // The start is stamped before the configuration is looked at; the end stays Null because
        // the run stops there.
        EXPECT_FALSE(runRow().text("stu_start").isEmpty());
        EXPECT_TRUE(runRow().isNull("stu_end"));
    }
    // Once for each of the two runs.
    EXPECT_EQ(settingsWindows, 2);
    EXPECT_EQ(jobCount(), 0);
}

TEST_F(ReceptionRun, OneRunAtATime)
{
    RunResult inner;
    // Starts a second run from within the first, as a user could by clicking while the list is
    // refreshed.
    duringRefresh = [&] {
        // Only at the first refresh; otherwise each further one would add another refused run and
        // another message.
        if (refreshes == 1) {
            WinInet other;
            RunOptions o;
            o.kind = RunKind::LW;
            inner = ExecutaRecepcao(other, o);
        }
    };
    EXPECT_EQ(run().end, RunEnd::Finished);
    EXPECT_EQ(inner.end, RunEnd::Refused);
    EXPECT_EQ(messages(), QStringList({ui::kAppTitle + " | Aguarde o término da operação em andamento."}));
    // The refused run leaves no job row.
    EXPECT_EQ(jobCount(), 1);
    // The finished run has let go of the session.
    EXPECT_FALSE(RefusedWhileBusy());

    // Another run of the program holds the session.
    core::BusyGuard other;
    EXPECT_TRUE(RefusedWhileBusy());
    EXPECT_EQ(run().end, RunEnd::Refused);
    EXPECT_EQ(jobCount(), 1);
}

TEST_F(ReceptionRun, LwRunNotesTheNewFilesAndRenamesNothing)
{
    // Already there before the run, so it must not appear among the files the memo lists.
    test::writeFile(local + "/A.TXT", "before");
    server()->put(remote + "/BRS_LW4410_A.TXT", "a");
    server()->put(remote + "/BRS_LW4410_B.TXT", "b");
    // Matches the other kind of run and must be left on the server.
    server()->put(remote + "/BRS_DAVONIA_FILE_CC_1.txt", "not LW");
    configure({{"cfg_stu_import_auto", 1}});
    RunResult r = run(RunKind::LW);
    EXPECT_EQ(r.end, RunEnd::Finished);
    EXPECT_EQ(job().text("file_name"), QStringLiteral("downloaderLW0001"));
    // The files counted are those whose names were not in the folder before the run.
    EXPECT_EQ(job().text("memo"), kDone + " - 2 Arquivos recebidos (BRS_LW4410_A.TXT, BRS_LW4410_B.TXT)");
    EXPECT_EQ(job().integer("file_transfer"), 1);
    // The names are those of the server; an LW run changes none.
    EXPECT_EQ(localFiles(), QStringList({"A.TXT", "BRS_LW4410_A.TXT", "BRS_LW4410_B.TXT"}));
    EXPECT_EQ(progress.files, QStringList({"downloaderLW0001 (1)"}));
    EXPECT_EQ(wizards, 1);

    // Same files again: the log alone decides, and nothing is new.
    run(RunKind::LW);
    // The files come again under names that exist already, so none counts as new although the
    // transfer succeeded.
    EXPECT_EQ(job().text("memo"), kDone + " - Nenhum Arquivo Recebido");
    EXPECT_EQ(job().text("file_name"), QStringLiteral("downloaderLW0002"));

    // Nothing on the server for that day.
    server()->folder(remote + "/refazer");
    run(RunKind::LW, "20991231");
    EXPECT_EQ(job().text("memo"), "EOF - Não há arquivos para retornar - Nenhum Arquivo Recebido");
    EXPECT_EQ(job().integer("file_transfer"), 0);

    // No client: no log, and the files that came anyway are counted.
    QFile::remove(client + "/qor_sftp");
    // Without a log the memo carries the count itself, "0 Nenhum Arquivo Recebido", and the result
    // columns stay Null.
    run(RunKind::LW);
    EXPECT_EQ(job().text("memo"), QStringLiteral("Arquivo de Log Não encontrado. Tente Novamente!!! - 0 Nenhum "
                                                 "Arquivo Recebido"));
    EXPECT_TRUE(job().isNull("file_transfer"));
}

TEST_F(ReceptionRun, AutomaticImportLooksAtTheFolderOnly)
{
    configure({{"cfg_stu_import_auto", 1}});
    run();
    EXPECT_EQ(wizards, 0); // nothing came, nothing waits
    // This file did not come with the run, yet it is enough to call the wizard: what counts is
    // that a statement waits in the folder.
    test::writeFile(local + "/BRS_DAVONIA_FILE_CU_old.txt", "left from before");
    run();
    EXPECT_EQ(wizards, 1);
    configure({{"cfg_stu_import_auto", 0}});
    run();
    // Still 1: with the setting off, the waiting file is not acted upon.
    EXPECT_EQ(wizards, 1);
}

TEST_F(ReceptionRun, UnattendedStartRunsWithoutWindows)
{
    server()->put(remote + "/BRS_DAVONIA_FILE_TR_20240105.txt", "tr");
    configure({{"cfg_stu_import_auto", 1}});
    {
        // This start does not go through run(), so the test sets up its own watch; the empty
        // callback is skipped by the scan.
        test::CommandLineWatch watch(server()->password(), local.toUtf8(), {});
        // Returns 0 for a run that took place, whatever its job's memo says; the unknown key below
        // gives 0 too.
        EXPECT_EQ(RunUnattendedReception(), 0);
        watch.finish();
        EXPECT_FALSE(watch.leaked());
    }
    EXPECT_EQ(job().text("memo"), kDone);
    EXPECT_EQ(localFiles(), QStringList({"BRS_DAVONIA_FILE_GA_20240105.txt"}));
    // The wizard is not opened even though the automatic import is on, since nobody is there to
    // use it.
    EXPECT_EQ(wizards, 0);
    EXPECT_TRUE(messages().isEmpty());
    EXPECT_FALSE(runRow().text("stu_end").isEmpty());

    // The scheduler's row is the one stamped.
    {
        // Leaves a single row without a start, in its own block so that the connection is closed
        // before the reception begins.
        db::Database d = core::openIndex();
        d.exec("DELETE FROM stu_stu");
        d.exec("INSERT INTO stu_stu (stu_project_nickname) VALUES ('Vidariziz')");
    }
    const qint64 scheduled = runRow().integer("stu_id");
    EXPECT_EQ(RunUnattendedReception(), 0);
    // The newest row is still the scheduler's, so the run stamped it instead of adding its own.
    EXPECT_EQ(runRow().integer("stu_id"), scheduled);
    EXPECT_FALSE(runRow().text("stu_end").isEmpty());

    // An unknown key is refused without a question.
    forgetServer();
    EXPECT_EQ(RunUnattendedReception(), 0);
    EXPECT_EQ(job().text("memo"), sftp::UnknownKeyLine(server()->fingerprint()));
    EXPECT_TRUE(messages().isEmpty());
    trustServer();

    // "MODEM" in any case, or Null: nothing starts.
    for (const QVariant& type : {QVariant("modem"), QVariant()}) {
        configure({{"cfg_stu_internet_type", type}});
        // Counted before each start, because a start that does nothing must not add a job.
        const int jobs = jobCount();
        EXPECT_EQ(RunUnattendedReception(), 0);
        EXPECT_EQ(jobCount(), jobs);
    }

    // No configuration row: the message, nothing stamped, no settings window.
    core::openIndex().exec("DELETE FROM cfg_config");
    core::config().reload().orThrow();
    core::openIndex().exec("DELETE FROM stu_stu");
    // The one case here with an exit code of 1, which tells the caller that the program is not set
    // up.
    EXPECT_EQ(RunUnattendedReception(), 1);
    EXPECT_EQ(messages(), QStringList({ui::kAppTitle + " | Sistema não configurado"}));
    EXPECT_EQ(settingsWindows, 0);
    // Unlike an interactive run, which stamps a start before it finds the configuration missing,
    // this one adds no row.
    EXPECT_EQ(runRow().count(), 0);
}

} // namespace
