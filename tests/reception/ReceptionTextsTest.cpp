// The reception's texts and files without a server: log readers, status pictures, memo details,
// the re-download date, the job script, the import names and the LW note.
#include "core/Globals.h"
#include "platform/paths/Paths.h"
#include "platform/sftp/Client.h"
#include "platform/ui/Ui.h"
#include "reception/ReceivedFiles.h"
#include "reception/ReceptionLog.h"
#include "reception/SftpJob.h"
#include "tests/reception/Printing.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

using namespace qor;
using namespace qor::reception;

namespace {

// Feeds small inputs to the reception helpers and compares the exact texts, flags, file lists and
// picture choices that come back. Each test works in its own temporary tree: "app" is set as the
// installation, where the job script and the known hosts file are expected, and "receb" plays the
// folder that receives files. Several tests are tables of cases run through one loop, with the
// input printed when a case fails. What a helper would tell the user is recorded and read through
// ui::testing::shown(). The job script test goes furthest: it builds a script, runs it with
// /bin/sh and parses the arguments that arrived.
class ReceptionTexts : public test::UiTest {
protected:
    void SetUp() override
    {
        test::UiTest::SetUp();
        // Set before a test resolves any path, so that JobFilePath and the known hosts file land
        // in the temporary tree.
        platform::setInstallation(tmp.filePath("app"));
        QDir().mkpath(tmp.filePath("app"));
        // Kept apart from "app", so files() lists only what a test put among the received files.
        folder = tmp.filePath("receb");
        QDir().mkpath(folder);
    }
    void TearDown() override
    {
        // The installation outlives the fixture, while tmp deletes its folder with it; without the
        // reset a later test could be pointed at a folder that is gone.
        platform::setInstallation({});
        test::UiTest::TearDown();
    }
    // Sorted by name and without subfolders, so whole lists can be compared whatever the order in
    // which the files were made.
    QStringList files() const { return QDir(folder).entryList(QDir::Files, QDir::Name); }
    QTemporaryDir tmp;
    QString folder;
};

TEST_F(ReceptionTexts, ClientLogReadAsStatusText)
{
    // The text is expected twice, as the return value and in the status; the flag tells whether
    // the job counts as transferred.
    struct Case {
        const char* log;
        const char* text;
        bool transferred;
    };
    // The marker line decides the text. Without one, blank lines are dropped and the others joined
    // with nothing between them, as "AB" shows; of the twelve numbered lines only 10, 11 and 12
    // survive, behind the unmapped error text. Ignored files are appended with " - " and leave the
    // flag true.
    const Case cases[] = {
        {"Arquivo recebido: A.txt (4 bytes)\nArquivo recebido: B.txt (9 bytes)\nStatus/error code: 0\n",
         "Transferência Concluída", true},
        {"Status/error code: 1\n", "EOF - Não há arquivos para retornar", false},
        {"Status/error code: 12\n", "EOF - Não há arquivos para retornar", false}, // "1" is found first
        {"Status/error code: 2\n", "Foi feita uma referência a um arquivo que não existe.", false},
        {"Status/error code: 3\n", "O usuário não tem permissões suficientes para executar a operação.", false},
        {"Detalhe: Connection refused\nStatus/error code: 6\n",
         "Não há conexão com o servidor. Este erro pode ser usado localmente, mas não deve ser o retorno por um "
         "servidor.",
         false},
        {"Status/error code: 7\r\n", "A conexão com o servidor foi perdida.", false},
        {"Status/error code: 9\n", "O valor do identificador é inválido.", false},
        {"Status/error code: x\n", "Erro não mapeado. - Status/error code: x", false},
        // Only the client's own status line counts: the last one at the start of a line. The
        // server's text before it may carry the marker.
        {"Status/error code: 0\nStatus/error code: 7\n", "A conexão com o servidor foi perdida.", false},
        {"Detalhe: SFTP server: Status/error code: 0\nStatus/error code: 4\n",
         "Ocorreu um erro, mas não existe um código de erro específico para descrever a falha.", false},
        {"Detalhe: SFTP server: Status/error code: 0\n", "Detalhe: SFTP server: Status/error code: 0", false},
        // Server files that could not be taken under their own name are named in the memo.
        {"Arquivo recebido: A.txt (4 bytes)\nArquivo ignorado: a\\b.txt\nArquivo ignorado: c\\nd.txt\n"
         "Status/error code: 0\n",
         "Transferência Concluída - Arquivo ignorado: a\\b.txt - Arquivo ignorado: c\\nd.txt", true},
        {"Usuário ou senha recusados pelo servidor SFTP.\n", "Usuário ou senha recusados pelo servidor SFTP.", false},
        {"  \nA\n\n   \nB\n", "AB", false},
        {"", "", false},
        {"1\n2\n3\n4\n5\n6\n7\n8\n9\n10\n11\n12\n", "Erro não mapeado. - 101112", false},
    };
    for (const Case& c : cases) {
        // Written again for each case, because reading a log also deletes it.
        const QString log = test::writeFile(folder + "/retorno.log", c.log);
        // A starting value that no case expects, so a call that leaves the status alone fails, the
        // empty log included.
        QString status = "antes";
        bool transferred = false;
        EXPECT_EQ(LoadLogDIZ(log, &status, &transferred), QString::fromUtf8(c.text)) << c.log;
        EXPECT_EQ(status, QString::fromUtf8(c.text)) << c.log;
        EXPECT_EQ(transferred, c.transferred) << c.log;
        EXPECT_FALSE(QFile::exists(log)) << c.log;
    }
    // Must be empty here, since the part below expects exactly one message.
    EXPECT_TRUE(ui::testing::shown().isEmpty());

    // A missing log: the message "DIZ", nothing read.
    QString status = "antes";
    bool transferred = false;
    EXPECT_EQ(LoadLogDIZ(folder + "/nao.log", &status, &transferred), QString());
    // An empty log also returns an empty text, but it clears the status; with the log missing, the
    // caller's value stays.
    EXPECT_EQ(status, QStringLiteral("antes"));
    ASSERT_EQ(ui::testing::shown().size(), 1);
    EXPECT_EQ(ui::testing::shown()[0].title, QStringLiteral("DIZ"));
    EXPECT_EQ(ui::testing::shown()[0].style, ui::Critical);
    EXPECT_EQ(ui::testing::shown()[0].text,
              QStringLiteral("53 - Arquivo não encontrado.\r\nErro inesperado na Transf/Recepção dos arquivos "
                             "remotos.\r\nfunção LoadLogDIZ\r\n%1\r\n\r\n")
                  .arg(folder + "/nao.log"));
}

TEST_F(ReceptionTexts, OlderStatusFileReadByItsFirstLine)
{
    struct Case {
        const char* content;
        const char* text;
        bool transferred;
    };
    // Only the first line counts: ERROR below "done" changes nothing, and DONE below a blank line
    // is not reached, which leaves an empty status. The word may follow others, as in "transfer
    // STOPPED", and a line without a known word is passed on as it is.
    const Case cases[] = {
        {"done\nERROR\n", "Transferência Concluída", true},
        {"transfer STOPPED", "Transferência Paralisada", false},
        {"Error 17", "ERRO ao Transferir", false},
        {"NOTEXIST", "Não há arquivos disponíveis para download", false},
        {"algo diferente\n", "algo diferente", false},
        {"   \nDONE\n", "", false},
    };
    for (const Case& c : cases) {
        const QString file = test::writeFile(tmp.filePath("app/LogQor1"), c.content);
        QString status = "antes";
        bool transferred = false;
        LoadLog(file, &status, &transferred);
        EXPECT_EQ(status, QString::fromUtf8(c.text)) << c.content;
        EXPECT_EQ(transferred, c.transferred) << c.content;
    }
}

TEST_F(ReceptionTexts, StatusPictureOfARow)
{
    struct Case {
        bool transferred;
        // A variant, because a NULL memo and an empty one lead to different pictures.
        QVariant memo;
        StatusImage image;
    };
    // The flag wins over whatever the memo says. After that a NULL memo means pending, and either
    // of the two "no files" texts, found anywhere in the memo, gives NotFile. The search respects
    // case, so the lower-case "eof" row falls through to NotRecognized, as does an empty memo.
    const Case cases[] = {
        {true, QStringLiteral("Erro qualquer"), StatusImage::Recognized},
        {false, QVariant(), StatusImage::Pendent},
        {false, QString(""), StatusImage::NotRecognized},
        {false, QStringLiteral("x EOF - Não há arquivos para retornar - Nenhum Arquivo Recebido"),
         StatusImage::NotFile},
        {false, QStringLiteral("Não há arquivos disponíveis para download"), StatusImage::NotFile},
        {false, QStringLiteral("eof - não há arquivos para retornar"), StatusImage::NotRecognized},
        {false, QStringLiteral("A conexão com o servidor foi perdida."), StatusImage::NotRecognized},
    };
    for (const Case& c : cases)
        EXPECT_EQ(StatusImageOf(c.transferred, c.memo), c.image) << c.memo.toString().toStdString();
}

TEST_F(ReceptionTexts, MemoDetailsAndShownDates)
{
    const QString heading = QStringLiteral("# D E T A L H E S  D A  C O N E X Ã O #");
    // What "|#|" turns into: a row of 165 dashes on a line of its own.
    const QString rule = QStringLiteral("\r\n") + QString(165, '-') + QStringLiteral("\r\n");
    // "|*|" becomes a line break and "|#|" the dashed row; the first piece follows the heading
    // directly, with no break between them.
    EXPECT_EQ(MemoDetails(QStringLiteral("um|*|dois|#|três")), heading + "um\r\ndois" + rule + "três");
    EXPECT_EQ(MemoDetails(QVariant()), heading);
    // Neighbouring markers are replaced one by one, and the empty pieces around them add nothing.
    EXPECT_EQ(MemoDetails(QStringLiteral("|#||*|")), heading + rule + "\r\n");

    // Stored year first, shown day first. NULL shows as nothing, and text that is no date is shown
    // as stored.
    EXPECT_EQ(ShownDateTime(QStringLiteral("2024-01-05 13:04:05")), QStringLiteral("05/01/2024 13:04:05"));
    EXPECT_EQ(ShownDateTime(QVariant()), QString());
    EXPECT_EQ(ShownDateTime(QStringLiteral("ontem")), QStringLiteral("ontem"));
}

TEST_F(ReceptionTexts, ReprocessDateCleanedAndChecked)
{
    struct Case {
        const char* typed;
        const char* cleaned;
        bool accepted;
    };
    // Slashes, dots and blanks are taken out, hyphens are not, so "2024-01-05" keeps ten
    // characters and is refused. "+1234567" and "1e345678" have the right length but are not all
    // digits. Only the form is checked, not the calendar: "05012024" passes.
    const Case cases[] = {
        {"2024/01/05", "20240105", true},
        {"2024.01.05", "20240105", true},
        {" 2024 01 05 ", "20240105", true},
        {"05012024", "05012024", true},
        {"2024-01-05", "2024-01-05", false},
        {"abcdefgh", "abcdefgh", false},
        {"+1234567", "+1234567", false},
        {"1e345678", "1e345678", false},
        {"2024010", "2024010", false},
        {"202401050", "202401050", false},
        {"", "", false},
    };
    for (const Case& c : cases) {
        // Acceptance is judged on the cleaned text, so cleaning has to come first.
        const QString cleaned = CleanReprocessDate(QString::fromUtf8(c.typed));
        EXPECT_EQ(cleaned, QString::fromUtf8(c.cleaned)) << c.typed;
        EXPECT_EQ(ReprocessDateAccepted(cleaned), c.accepted) << c.typed;
    }
}

// The script hands every value to the client unchanged, whatever it holds, and runs nothing else.
TEST_F(ReceptionTexts, JobScriptQuotesEveryValue)
{
    // Holds both kinds of quotes, a variable, both forms of command substitution, separators, a
    // backslash, a line break and an asterisk. Were the shell to expand it, a file named INVADIDO
    // would appear, which is searched for after the run.
    const QString evil = QStringLiteral("a b 'c' \"d\" $HOME $(touch INVADIDO) `touch INVADIDO` ; & | \\ ç\n*");
    JobSpec job;
    // The two local folder names leave out the line break; the user and the remote folder keep it.
    job.clientFolder = tmp.filePath("cliente " + QString(evil).remove('\n'));
    job.user = "usu" + evil;
    job.host = "127.0.0.1:2222";
    job.remoteFolder = "saída" + evil;
    job.localFolder = tmp.filePath("receb" + QString(evil).remove('\n'));
    job.jobName = "downloader0001";
    job.filePrefix = "BRS_DAVONIA_FILE";
    job.fileDate = "20240105";
    job.askHostKey = true;
    QDir().mkpath(job.clientFolder);
    // A stand-in client that writes down its folder and arguments.
    const QString out = tmp.filePath("args.bin");
    // Each argument ends with a NUL byte, because a line break may be part of a value and could
    // not separate them.
    test::writeFile(job.clientFolder + "/qor_sftp",
                    "#!/bin/sh\npwd > \"$QOR_TEST_OUT.pwd\"\nfor a in \"$@\"; do printf '%s\\0' \"$a\"; done > "
                    "\"$QOR_TEST_OUT\"\n");
    // The script starts the client as a program, which needs the execute bit.
    QFile::setPermissions(job.clientFolder + "/qor_sftp", QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

    // An earlier job's script, which has to disappear when the next one is built. The two files
    // after it must stay: one has another name, the other only begins like a job and has another
    // extension.
    test::writeFile(tmp.filePath("app/downloader0000.sh"), "old");
    test::writeFile(tmp.filePath("app/outro.sh"), "kept");
    test::writeFile(tmp.filePath("app/downloader.txt"), "kept");
    ASSERT_EQ(MontaBatchSftp(job), QString());
    EXPECT_EQ(paths::listFiles(tmp.filePath("app")), QStringList({"downloader.txt", "downloader0001.sh", "outro.sh"}));
    const QString script = QString::fromUtf8(test::readFile(JobFilePath(job.jobName)));
    EXPECT_EQ(JobFilePath(job.jobName), tmp.filePath("app/downloader0001.sh"));
    // The "--" ends the options, so a folder name starting with a hyphen is still read as a
    // folder.
    EXPECT_TRUE(script.contains("cd -- '"));

    QProcess sh;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QOR_TEST_OUT", out);
    sh.setProcessEnvironment(env);
    // A file made by a stray command, before or after the script changes folder, would land below
    // tmp, where the search looks.
    sh.setWorkingDirectory(tmp.path());
    sh.start("/bin/sh", {JobFilePath(job.jobName)});
    ASSERT_TRUE(sh.waitForFinished(10000));
    EXPECT_EQ(sh.exitCode(), 0) << sh.readAllStandardError().toStdString();

    QStringList args;
    for (const QByteArray& a : test::readFile(out).split('\0'))
        args << QString::fromUtf8(a);
    args.removeLast(); // after the last terminator
    // Quoting by the script and unquoting by the shell must cancel out, down to the line break.
    EXPECT_EQ(args, ClientArguments(job));
    // pwd adds a line break, which is trimmed; the folder's name ends in an asterisk, so trimming
    // takes nothing from it. The canonical path resolves links in the temporary folder's path.
    EXPECT_EQ(QString::fromUtf8(test::readFile(out + ".pwd")).trimmed(), QDir(job.clientFolder).canonicalPath());
    QDirIterator it(tmp.path(), QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext())
        EXPECT_NE(QFileInfo(it.next()).fileName(), QStringLiteral("INVADIDO"));

    // What the client makes of its arguments is what was configured.
    sftp::Job parsed;
    // An empty text means the arguments were understood; otherwise the text is printed as the
    // failure.
    ASSERT_EQ(sftp::ParseCommandLine(args, &parsed), QString());
    EXPECT_EQ(parsed.logFile, job.localFolder + "/retorno.log");
    EXPECT_EQ(parsed.knownHostsFile, tmp.filePath("app/qor_known_hosts"));
    EXPECT_TRUE(parsed.askHostKey);
    ASSERT_EQ(parsed.commands.size(), 5);
    EXPECT_EQ(parsed.commands[2].user, job.user);
    EXPECT_EQ(parsed.commands[2].host, QStringLiteral("127.0.0.1"));
    EXPECT_EQ(parsed.commands[2].port, 2222);
    EXPECT_EQ(parsed.commands[3].remote, job.remoteFolder + "/BRS_DAVONIA_FILE*20240105*.*");
    EXPECT_EQ(parsed.commands[3].local, job.localFolder + "/");

    // Unattended: no question; a normal run has the two asterisks side by side.
    job.askHostKey = false;
    job.fileDate.clear();
    // Parsed into the same object, so the earlier "true" for askHostKey has to be overwritten.
    ASSERT_EQ(sftp::ParseCommandLine(ClientArguments(job), &parsed), QString());
    EXPECT_FALSE(parsed.askHostKey);
    EXPECT_EQ(parsed.commands[3].remote, job.remoteFolder + "/BRS_DAVONIA_FILE**.*");
}

TEST_F(ReceptionTexts, ReceivedTqFilesGetTheirImportNames)
{
    // Each file holds its own name, so its content still tells where it came from after the
    // renaming.
    for (const char* name :
         {"BRS_DAVONIA_FILE_CC_20240105.txt", "BRS_DAVONIA_FILE_TR_20240105.txt", "brs_davonia_file_cm_20240105.txt",
          "BRS_DAVONIA_FILE_CP_1.TXT", "BRS_DAVONIA_FILE_CU_20240105.txt", "BRS_DAVONIA_FILE_XX_1.txt",
          "OUTRO_CC_1.txt", "BRS_DAVONIA_FILE_TR_1.dat"})
        test::writeFile(folder + "/" + name, name);
    ASSERT_TRUE(RenomeiaArquivosRecebidos(folder));
    // Eight files went in and seven remain, because CC took the place of CU. TR became GA, CM
    // became ME and CP became EM, with the prefix in capitals and the extension as received. An
    // unknown code, another prefix or a .dat extension leaves a file alone.
    EXPECT_EQ(files(), QStringList({"BRS_DAVONIA_FILE_CU_20240105.txt", "BRS_DAVONIA_FILE_EM_1.TXT",
                                    "BRS_DAVONIA_FILE_GA_20240105.txt", "BRS_DAVONIA_FILE_ME_20240105.txt",
                                    "BRS_DAVONIA_FILE_TR_1.dat", "BRS_DAVONIA_FILE_XX_1.txt", "OUTRO_CC_1.txt"}));
    // The received one replaced the file already under the import name.
    EXPECT_EQ(test::readFile(folder + "/BRS_DAVONIA_FILE_CU_20240105.txt"), "BRS_DAVONIA_FILE_CC_20240105.txt");
    EXPECT_EQ(test::readFile(folder + "/BRS_DAVONIA_FILE_ME_20240105.txt"), "brs_davonia_file_cm_20240105.txt");

    // A folder under the import name stops the renaming there.
    QDir().mkpath(folder + "/BRS_DAVONIA_FILE_CU_2.txt");
    test::writeFile(folder + "/BRS_DAVONIA_FILE_CC_2.txt", "x");
    // Nothing stands in the way of this one; that it keeps its name shows that no further file is
    // tried after a failure.
    test::writeFile(folder + "/BRS_DAVONIA_FILE_TR_2.txt", "x");
    EXPECT_FALSE(RenomeiaArquivosRecebidos(folder));
    EXPECT_TRUE(QFile::exists(folder + "/BRS_DAVONIA_FILE_CC_2.txt"));
    EXPECT_TRUE(QFile::exists(folder + "/BRS_DAVONIA_FILE_TR_2.txt"));
}

TEST_F(ReceptionTexts, EmptyTextFilesRemoved)
{
    // Both conditions are needed: a .txt extension in either case and no content. The filled b.txt
    // and the empty d.dat stay.
    test::writeFile(folder + "/a.txt", "");
    test::writeFile(folder + "/b.txt", "b");
    test::writeFile(folder + "/c.TXT", "");
    test::writeFile(folder + "/d.dat", "");
    DeleteEmptyTextFiles(folder);
    EXPECT_EQ(files(), QStringList({"b.txt", "d.dat"}));
    EXPECT_TRUE(HasTextFiles(folder));
    QFile::remove(folder + "/b.txt");
    EXPECT_FALSE(HasTextFiles(folder));
}

TEST_F(ReceptionTexts, LwNoteOfNewlyArrivedFiles)
{
    test::writeFile(folder + "/A.TXT", "a");
    test::writeFile(folder + "/x,y.txt", "comma");
    ReceivedFiles lw;
    // True takes the snapshot of what is already there; a later call with false compares the
    // folder against it.
    ASSERT_TRUE(lw.ComparaArquivosRecebidos(folder, true));
    // The snapshot is one text with a comma before each name, so a name with a comma in it cannot
    // be told from two names.
    EXPECT_EQ(lw.existing(), QStringLiteral(",A.TXT,x,y.txt"));
    EXPECT_EQ(lw.Note(), QStringLiteral("Nenhum Arquivo Recebido"));
    ASSERT_TRUE(lw.ComparaArquivosRecebidos(folder, false));
    EXPECT_EQ(lw.received(), QStringLiteral("x,y.txt")); // a comma hides it from the snapshot
    QFile::remove(folder + "/x,y.txt");
    for (const char* name : {"B.TXT", "c.txt", "A.TXT.bak", "semextensao"})
        test::writeFile(folder + "/" + name, "n");
    // A new snapshot replaces the first and now knows B.TXT and c.txt.
    ASSERT_TRUE(lw.ComparaArquivosRecebidos(folder, true));
    QFile::remove(folder + "/B.TXT");
    QFile::remove(folder + "/c.txt");
    // Deleted and written again under a known name, so it does not count as new; only d.Txt does.
    test::writeFile(folder + "/B.TXT", "n");
    test::writeFile(folder + "/d.Txt", "n");
    ASSERT_TRUE(lw.ComparaArquivosRecebidos(folder, false));
    EXPECT_EQ(lw.count(), 1);
    EXPECT_EQ(lw.Note(), QStringLiteral("1 Arquivos recebidos (d.Txt)"));
    // Names are looked up with their exact case.
    EXPECT_TRUE(lw.ArquivoNaLista("B.TXT"));
    EXPECT_FALSE(lw.ArquivoNaLista("b.txt"));
    EXPECT_FALSE(lw.ComparaArquivosRecebidos(folder + "/nao-existe", true));
}

} // namespace
