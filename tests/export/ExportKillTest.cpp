// An export killed (SIGKILL) at any stage, or stopped by a full disk, leaves the old file, the
// marks and the run's end as they were; the next run exports the same records.
#include "export/ExportRun.h"
#include "platform/paths/Paths.h"
#include "platform/progress/Progress.h"
#include "platform/settings/Settings.h"
#include "tests/export/ExportFixtures.h"
#include "tests/support/Child.h"

#include <QCoreApplication>
#include <QProcess>
#include <csignal>
#include <cstdio>
#include <sys/resource.h>
#include <thread>
#include <unistd.h>

using namespace qor;
using namespace qor::test;
using exporting::ExportStatus;

namespace {

// The parent reads line by line, so a message must stay on one line: a break inside it becomes a
// bar. The flush is needed because stdout to a pipe is buffered, and a killed process would lose
// what it had not yet written.
void say(const QString& line)
{
    QString l = line;
    std::printf("%s\n", qPrintable(l.replace("\r\n", "|")));
    std::fflush(stdout);
}

// Prints every stage and percentage; at the stop named by the parent it waits to be killed.
class ChildView : public progress::ProgressView {
public:
    // Empty when the parent names no stop; no line equals it then, since each begins with "P " or
    // "S ", and the export runs to its end.
    QString stop = qEnvironmentVariable("QOR_EXPORT_CHILD_STOP");
    void opened() override {}
    void closed() override {}
    void showValue(const progress::ProgressState& s) override { at("P " + s.percent); }
    void setCaption(const QString&) override {}
    void setStatus(const QString& t) override { at("S " + t); }
    void setFile(const QString&) override {}
    void setLetter(int, const QString&) override {}
    void toFront() override {}
    void yield() override {}
    void holdComplete() override {}

private:
    // The line is printed before it is compared, so the parent sees the stage and then "stopped".
    // The call does not return after that, which holds the calling thread at this stage. pause()
    // comes back after a handled signal, hence the loop.
    void at(const QString& line)
    {
        say(line);
        if (line == stop) {
            say("stopped");
            for (;;)
                ::pause();
        }
    }
};

} // namespace

// The child: exports the statement named by the environment.
static int exportKillChild()
{
    const QString app = qEnvironmentVariable("QOR_EXPORT_CHILD_APP");
    if (app.isEmpty())
        return 2;
    // The installation comes from the parent's fixture and must be set before the configuration is
    // loaded.
    platform::setInstallation(app);
    settings::resetInstallationSecrets();
    core::config().reload().orThrow(); // as every process of the program, at its start
    if (const qint64 limit = qEnvironmentVariable("QOR_EXPORT_CHILD_FSIZE").toLongLong(); limit > 0) {
        // By default this signal ends the process, and the parent would get neither the messages
        // nor the "done" line.
        std::signal(SIGXFSZ, SIG_IGN); // the write fails with EFBIG instead
        // The limit holds for each file by itself, not for their sum, and covers databases as well
        // as the exported text.
        const rlimit r{rlim_t(limit), rlim_t(limit)};
        if (::setrlimit(RLIMIT_FSIZE, &r) != 0)
            return 2;
    }
    ChildView view;
    // The view lives on this stack frame, so it is unregistered again before the function returns.
    progress::SetProgressView(&view);
    exporting::ExportRequest r;
    r.layout = QString::fromUtf8("Padrão");
    r.folder = qEnvironmentVariable("QOR_EXPORT_CHILD_FOLDER");
    r.fileName = "saida.txt";
    r.dateFormat = 1;
    r.currencyFormat = 1;
    r.statement = qEnvironmentVariable("QOR_EXPORT_CHILD_STATEMENT");
    const auto result = exporting::ExportNow(r);
    progress::SetProgressView(nullptr);
    // Messages are printed only after the export has returned, so a killed child reports none.
    for (const QString& m : ui::testing::shownTexts())
        say("M " + m);
    // The export's outcome travels in this line; the exit code is 0 even when the export failed.
    say("done " + QString::number(int(result.status)));
    return 0;
}
// The name must match the one child() passes to startChild.
QOR_TEST_CHILD(ExportKillChild, exportKillChild);

namespace {

class ExportKillTest : public ExportInstall {
protected:
    static constexpr int kCards = 2000;
    QString st;

    // A statement of `count` transactions in one company, written in one transaction.
    void largeStatement(int count)
    {
        // Sets the member that child() and the tests use, so this must run before them.
        st = statement();
        db::Database d = core::openStatement(path(st));
        // A single transaction spares a commit, and its disk sync, for each of the many thousand
        // rows.
        d.begin();
        db::Statement company = d.prepare("INSERT INTO EMP_Empresa (EMP_NumComp, EMP_NumCartaoPrinc, EMP_NomeComp)"
                                          " VALUES (77, ?, 'EMPRESA GRANDE')");
        db::Statement member = d.prepare("INSERT INTO CMR_CardMember (CMR_NumComp, CMR_NumCartaoGasto,"
                                         " CMR_NomePortador) VALUES (77, ?, ?)");
        for (int c = 0; c < kCards; ++c) {
            const qint64 card = 376600000000000 + c;
            company.execute({card});
            member.execute({card, QStringLiteral("PORTADOR %1").arg(c, 5, 10, QChar('0'))});
        }
        db::Statement spend = d.prepare("INSERT INTO TRA_Transacao (TRA_NumCartaoGasto, TRA_CodMoeda, TRA_DtTransa,"
                                        " TRA_SinalTransa, TRA_ValTransa, TRA_IndGasto, TRA_Export)"
                                        " VALUES (?, 0, ?, '+', ?, 5, 0)");
        // 7 and 2000 share no factor, so each run of 2000 transactions uses every card once and
        // neighbours differ in card. Days stay within 1 to 28. Transaction 0 is card 0, 1 March,
        // 100 cents; transaction 1 is card 7, 2 March, 101 cents.
        for (int i = 0; i < count; ++i)
            spend.execute({qint64(376600000000000 + (i * 7) % kCards),
                           QStringLiteral("2024-03-%1 00:00:00").arg(1 + i % 28, 2, 10, QChar('0')), 100 + i});
        d.commit();
    }

    // The filler sets the record length, and with it how large the exported file becomes.
    void storeLayout(int fillerSize)
    {
        StoredLayout l;
        l.header = {freeField("CABECALHO", 10), runTime("TotReg", 10, QString::fromUtf8("número"))};
        l.transaction = {runTime("AutoNumber", 6, QString::fromUtf8("número")),
                         column("CMR_CardMember", "CMR_NomePortador", 20, "texto"),
                         column("TRA_Transacao", "TRA_DtTransa", 10, "data"),
                         column("TRA_Transacao", "TRA_ValTransa", 12, "moeda"), freeField("F", fillerSize)};
        l.trailer = {freeField("FIM", 3), runTime("Sequenciaregistro", 8, QString::fromUtf8("número"))};
        store(l);
    }

    // Runs the child until it prints `until` (then kills it) or ends; returns its output lines.
    QStringList child(const QString& stop, qint64 fileSizeLimit = 0)
    {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("QOR_EXPORT_CHILD_APP", install.app());
        env.insert("QOR_EXPORT_CHILD_FOLDER", destination);
        env.insert("QOR_EXPORT_CHILD_STATEMENT", st);
        env.insert("QOR_EXPORT_CHILD_STOP", stop);
        // Without a limit the variable stays unset, which the child reads as 0 and takes as no
        // limit.
        if (fileSizeLimit > 0)
            env.insert("QOR_EXPORT_CHILD_FSIZE", QString::number(fileSizeLimit));
        p.setProcessEnvironment(env);
        test::startChild(p, "ExportKillChild");
        EXPECT_TRUE(p.waitForStarted());
        QStringList lines;
        bool killed = false;
        // Lines already buffered are taken first, since waiting for new data could block although
        // a line is there. The wait fails when the child ends or stays silent for a minute, and
        // that ends the loop.
        while (!killed && (p.canReadLine() || p.waitForReadyRead(60000))) {
            while (p.canReadLine()) {
                lines << QString::fromUtf8(p.readLine()).trimmed();
                if (lines.last() == "stopped") {
                    p.kill(); // SIGKILL
                    killed = true;
                    break;
                }
            }
        }
        // The process must be gone before the caller looks at the files and databases it had open.
        p.waitForFinished(60000);
        // Collects what arrived after the last read. Splitting can add empty entries, so callers
        // look for lines with contains() and not by position.
        for (const QByteArray& l : p.readAll().split('\n'))
            lines << QString::fromUtf8(l).trimmed();
        return lines;
    }

    QStringList unmarked(int count) const { return QStringList(count, "0"); }
};

TEST_F(ExportKillTest, KilledAtAnyStageLeavesFileMarksAndEndAsTheyWere)
{
    constexpr int kCount = 40000;
    largeStatement(kCount);
    storeLayout(40);
    writeFile(output(), "ANTIGO\r\n");
    // Each text must equal a line printed by ChildView exactly, prefix included.
    const char* points[] = {"S Iniciando Processo", "P 50%", "S Gerando Trailer 1/1", "S Gravando Arquivo Texto 1/1"};
    int killedRuns = 0;
    for (const char* point : points) {
        SCOPED_TRACE(point);
        const QStringList lines = child(QString::fromUtf8(point));
        // If a stage text no longer matched, the child would finish its export, so the test stops
        // here before the checks that assume a kill.
        ASSERT_TRUE(lines.contains("stopped")) << lines.join('\n').toStdString();
        ++killedRuns;
        EXPECT_EQ(readFile(output()), "ANTIGO\r\n");
        EXPECT_EQ(marks(st), unmarked(kCount));
        // Each killed run leaves its own row with a start and no end; after the third kill there
        // are three.
        EXPECT_EQ(runs(), QStringList(killedRuns, "start/-"));
        db::Database d = core::openStatement(path(st));
        EXPECT_EQ(d.scalar("PRAGMA integrity_check").toString(), "ok");
    }

    // The next run exports the same records; what the killed runs left behind is gone.
    const auto r = exporting::ExportNow(request(st));
    ASSERT_EQ(r.status, ExportStatus::Completed) << shown().join('\n').toStdString();
    EXPECT_EQ(r.records, kCount);
    const QList<QByteArray> lines = readFile(output()).split('\n');
    // One header, 40000 records, one trailer and the empty piece after the last line break make
    // 40003. Splitting at the line feed leaves the carriage return on each line.
    ASSERT_EQ(lines.size(), kCount + 3);
    EXPECT_EQ(lines.first(), "CABECALHO 0000040000\r");
    // Transaction 0: number 1 without padding, the holder filled to 20, the date in 8 characters
    // plus 2 blanks, 100 cents as 1.00 padded with zeros to 12, and the filler to 40.
    EXPECT_EQ(lines[1], QString("1" + QString("PORTADOR 00000").leftJustified(20) + "01032024  000000001.00" +
                                QString("F").leftJustified(40) + "\r")
                            .toLatin1());
    // Index 0 is the header and 1 to 40000 are records, so the trailer is at 40001. Its number is
    // also 40001: it continues the record count and leaves out the header.
    EXPECT_EQ(lines[kCount + 1], "FIM40001\r");
    EXPECT_EQ(marks(st), QStringList(kCount, "1"));
    // Only the last entry is checked, as the rows of the four killed runs are still there before
    // it.
    EXPECT_EQ(runs().last(), "start/end");
    // Hidden files are listed too, so a leftover temporary file with a leading dot would be
    // noticed.
    EXPECT_EQ(QDir(destination).entryList(QDir::Files | QDir::Hidden), QStringList{"saida.txt"});
}

TEST_F(ExportKillTest, AFullDiskKeepsTheOldFileAndTheMarks)
{
    constexpr int kCount = 12000;
    constexpr qint64 kLimit = 4 * 1024 * 1024;
    largeStatement(kCount);
    // Each record takes over 540 bytes, so 12000 of them go well past the limit of 4 MiB.
    storeLayout(500); // about 6 MB of records
    // The limit also applies to the index database, where the run's start is recorded; it must be
    // far below, so that the exported text is what reaches the limit.
    ASSERT_LT(QFileInfo(core::indexDbPath()).size(), kLimit / 2);
    writeFile(output(), "ANTIGO\r\n");
    // No stop is named, so the child runs until the export itself gives up.
    const QStringList lines = child({}, kLimit);
    // The bar stands for the line break that say() replaced.
    EXPECT_TRUE(lines.contains("M Erro ao Salvar Arquivo [SaveFile].|61 - Disco cheio: " + output()))
        << lines.join('\n').toStdString();
    EXPECT_TRUE(lines.contains("done " + QString::number(int(ExportStatus::Failed))));
    EXPECT_EQ(readFile(output()), "ANTIGO\r\n");
    EXPECT_EQ(marks(st), unmarked(kCount));
    // A failed run looks like a killed one in the table: started, with no end.
    EXPECT_EQ(runs(), QStringList{"start/-"});
    EXPECT_EQ(QDir(destination).entryList(QDir::Files | QDir::Hidden), QStringList{"saida.txt"});
}

} // namespace
