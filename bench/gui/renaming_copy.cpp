// Renaming windows on a large statement: the card-holder copy and list of the first and second
// choice and the company copy, against the same rows inserted raw in one transaction and a plain
// SELECT of them with a bare list fill.
//
//   bench_renaming_copy [transactions=1000000] [card members=50000] [companies=500]
#include "bench/BenchSupport.h"
#include "bench/TqGenerator.h"
#include "core/Config.h"
#include "core/Databases.h"
#include "core/Globals.h"
#include "import/StatementReaders.h"
#include "import/TqWriter.h"
#include "masterdata/Employees.h"
#include "masterdata/Renamings.h"
#include "masterdata/gui/frmCardMember.h"
#include "masterdata/gui/frmCompany.h"
#include "platform/ui/Ui.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <cstdio>
#include <sys/resource.h>

using namespace qor;

namespace {

// Linux gives ru_maxrss in kilobytes, so one division by 1024 makes megabytes. The figure is a
// peak, so a stage that has ended still counts in it.
double peakMegabytes()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return double(u.ru_maxrss) / 1024.0;
}

// High-water mark of the resident set since the last reset (Linux), in megabytes.
double residentPeakMegabytes()
{
    // Files under /proc report a size of zero, so the whole text is read at once instead of
    // looping on atEnd().
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    // mid(6) drops the six characters of the label and the split drops the unit: "VmHWM:  204800
    // kB" leaves "204800", which gives 200.0.
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024.0;
    return 0;
}

// Starts the high-water mark again from the present resident set; false where the kernel cannot.
bool resetResidentPeak()
{
    QFile f(QStringLiteral("/proc/self/clear_refs"));
    return f.open(QIODevice::WriteOnly) && f.write("5") == 1;
}

// Counts from the last start() or restart() of t. Nanoseconds keep steps shorter than a
// millisecond from rounding to zero.
double seconds(const QElapsedTimer& t)
{
    return t.nsecsElapsed() / 1e9;
}

// The ratio is measured time over baseline, so lower is better: 0.30 s against 0.15 s prints 2.00.
// A baseline of zero prints 0.00 instead of dividing by it.
void report(const char* what, double measured, double baseline)
{
    std::printf("%-34s %8.3f s   baseline %8.3f s   ratio %5.2f\n", what, measured, baseline,
                baseline > 0 ? measured / baseline : 0.0);
}

} // namespace

int main(int argc, char** argv)
{
    // Declared before the application and the windows, so the folder is removed only after they
    // are destroyed.
    QTemporaryDir tmp;
    // The settings location must point into the temporary folder before core::config() is first
    // used below.
    qputenv("XDG_CONFIG_HOME", tmp.path().toUtf8());
    qputenv("QOR_PAUSE_SCALE", "0");
    // The platform plugin is chosen in the QApplication constructor, so the variable has to be set
    // before it. A value from the caller's environment wins, for instance to watch the windows on
    // a real display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int transactions = argc > 1 ? std::atoi(argv[1]) : 1000000;
    const int cards = argc > 2 ? std::atoi(argv[2]) : 50000;
    const int companies = argc > 3 ? std::atoi(argv[3]) : 500;

    const QString appDir = bench::makeInstallation(tmp);
    if (appDir.isEmpty())
        return 1;
    core::ConfigValues folders;
    // CopyCardHolders later gets this folder and only the bare file name of the statement, so the
    // two must belong together.
    folders.importDirectory = appDir + "/IMPORTADOS";
    core::config().set(folders);

    // The statement, written by the import's own writer.
    QElapsedTimer t;
    t.start();
    const bench::tq::Paths p = bench::tq::writeLargeStatement(tmp.filePath("files"), transactions, cards);
    import::ImportFiles files;
    files.empresa = p.em;
    files.centroCusto = p.cu;
    files.cardMember = p.me;
    files.transacoes = p.ga;
    import::TqSaveResult saved;
    {
        import::ImportTables tables;
        // The readers report failure as a non-empty text. The block around them frees the imported
        // tables before anything is timed, while saved outlives it for the path of the written
        // database.
        if (const QString e = import::LeArquivosImportacao(files, tables); !e.isEmpty()) {
            std::fprintf(stderr, "read: %s\n", qPrintable(e));
            return 1;
        }
        saved = import::SaveDataCorporate(tables, files);
    }
    if (!saved.error.isEmpty()) {
        std::fprintf(stderr, "write: %s\n", qPrintable(saved.error));
        return 1;
    }
    const QString name = QFileInfo(saved.databasePath).fileName();
    {
        db::Database st = core::openStatement(saved.databasePath);
        db::Transaction tx(st);
        // The loop starts at 1, so it adds companies - 1 rows: the default 500 gives 499, numbered
        // 100001 to 100499.
        db::Statement add = st.prepare("INSERT INTO EMP_Empresa (EMP_NumComp, EMP_NomeComp) VALUES (?, ?)");
        for (int i = 1; i < companies; ++i)
            add.execute({qint64(100000 + i), QStringLiteral("EMPRESA %1 LTDA").arg(i)});
        tx.commit();
    }
    std::printf("statement %s: %d transactions, %d card members, %d companies (%.1f s to make)\n", qPrintable(name),
                transactions, cards, companies, seconds(t));
    const QString key = masterdata::StatementKey(name);

    // Baselines: the rows inserted raw in one transaction; a plain SELECT of them and a bare fill.
    QVector<QPair<qint64, QString>> holders;
    {
        // The holders are read into memory first, so the raw insert time below holds no reading of
        // the statement.
        db::Database st = core::openStatement(saved.databasePath, db::Mode::ReadOnly);
        db::RecordSet rs = st.query("SELECT CMR_NumCartaoGasto, CMR_NomePortador FROM CMR_CardMember");
        for (rs.moveFirst(); !rs.eof(); rs.moveNext())
            holders.push_back({rs.integer("CMR_NumCartaoGasto"), rs.text("CMR_NomePortador").trimmed()});
    }
    double rawInsert = 0;
    {
        db::Database index = core::openIndex();
        // The raw table lives in the index database, the one that also holds CDM_CardMember, and
        // carries a unique index, so the baseline pays for index upkeep too. Creating it stays
        // outside the timing, and a card number repeated within the statement would make an insert
        // fail.
        index.execScript("CREATE TABLE Raw (IdOld INTEGER, NomeOld TEXT, NomeNew TEXT, File TEXT COLLATE NOCASE);"
                         "CREATE UNIQUE INDEX Raw_File ON Raw (File, IdOld);");
        t.restart();
        db::Transaction tx(index);
        db::Statement insert = index.prepare("INSERT INTO Raw (IdOld, NomeOld, File) VALUES (?, ?, ?)");
        for (const auto& [card, holder] : holders)
            insert.execute({card, holder, key});
        tx.commit();
        rawInsert = seconds(t);
    }
    double rawList = 0;
    {
        // The widget is built before the clock restarts, while opening the index, the sorted query
        // and the fill all count.
        QTreeWidget list;
        t.restart();
        db::Database index = core::openIndex();
        db::RecordSet rs =
            index.query("SELECT IdOld, NomeOld, NomeNew FROM Raw WHERE File = ? ORDER BY NomeOld", {key});
        // The items are gathered first and handed over in one call, which spares the tree an
        // update for each row. The tree then owns them.
        QList<QTreeWidgetItem*> items;
        for (rs.moveFirst(); !rs.eof(); rs.moveNext())
            items << new QTreeWidgetItem(QStringList{rs.text("IdOld"), rs.text("NomeOld"), rs.text("NomeNew")});
        list.addTopLevelItems(items);
        rawList = seconds(t);
    }

    // What the renaming windows themselves hold, apart from making the statement.
    holders.clear();
    // clear() may keep the vector's capacity; squeeze() gives it back, so the baseline's copy of
    // the holders does not count towards the windows' peak.
    holders.squeeze();
    // Read before the reset, which may also lower what getrusage reports.
    const double makingPeak = peakMegabytes();
    const bool peakReset = resetResidentPeak();

    // The copy alone, then the window's first and second choice.
    t.restart();
    const QString copied = masterdata::CopyCardHolders(core::config().importDirectory(), name);
    const double firstCopy = seconds(t);
    if (!copied.isEmpty()) {
        std::fprintf(stderr, "copy: %s\n", qPrintable(copied));
        return 1;
    }
    // Empties the table so that the window's first choice has to copy the holders again instead of
    // finding those of the direct call above.
    core::openIndex().exec("DELETE FROM CDM_CardMember");
    masterdata::frmCardMember window;
    t.restart();
    window.Form_Load();
    const double firstChoice = seconds(t);
    t.restart();
    // The rows are in place after Form_Load, so this choice is set against the list baseline
    // alone.
    window.lsvHistory_Click();
    const double secondChoice = seconds(t);
    const int listed = window.lsvCardMember->topLevelItemCount();

    // Here the clock starts before the window is constructed, unlike the card-holder window, so
    // construction is part of the company figure.
    t.restart();
    masterdata::frmCompany companyWindow;
    companyWindow.Form_Load();
    const double companyChoice = seconds(t);
    const int companyRows = companyWindow.lsvCompany->topLevelItemCount();

    // The counts show whether the windows really listed the rows that the times below are about.
    std::printf("card members listed %d, companies listed %d, messages %lld\n", listed, companyRows,
                qlonglong(ui::testing::shown().size()));
    report("first copy (card members)", firstCopy, rawInsert);
    report("first choice (copy and list)", firstChoice, rawInsert + rawList);
    report("second choice (copy and list)", secondChoice, rawList);
    std::printf("%-34s %8.3f s\n", "company choice (copy and list)", companyChoice);
    // After a reset the peak still starts from the memory resident at that moment, so it is not
    // the windows' use alone. Without one, only the peak of the whole run can be given.
    if (peakReset)
        std::printf("peak memory of the renaming windows %.0f MB (making the statement: %.0f MB)\n",
                    residentPeakMegabytes(), makingPeak);
    else
        std::printf("peak memory of the whole run %.0f MB\n", peakMegabytes());
    return 0;
}
