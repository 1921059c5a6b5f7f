/*
 * Feeds raw bytes to the program's file readers, one small adapter per reader, and lists the
 * adapters in a table searched by name. setUp() must run before runOne(), since most adapters
 * write the input to a file in the scratch folder and hand its path to the reader. The scratch
 * folder and the optional installation are shared by all runs until tearDown(). corpusFiles()
 * gathers stored inputs for a target, and scratchFolders() lets a caller remove the folders itself
 * when it ends without tearDown().
 */
#include "tests/fuzz/FuzzTargets.h"

#include "import/LwReader.h"
#include "import/LwRecords.h"
#include "import/StatementReaders.h"
#include "platform/report/Template.h"
#include "platform/settings/Settings.h"
#include "platform/sheet/SheetReader.h"
#include "platform/ui/Ui.h"
#include "reception/SftpJob.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QTemporaryDir>
#include <exception>
#include <memory>
#include <utility>

namespace qor::fuzz {

namespace {

// Made once and ended by tearDown() only: at exit, the statics they use may be gone already.
QTemporaryDir* gScratch = nullptr;
// Stays null until the first lw4410 input creates it, so code that uses it elsewhere has to allow
// for null.
test::TempInstall* gInstall = nullptr;

// The input as a file of the given name in the scratch folder (the readers take paths; some read
// the file's name too).
QString asFile(const char* name, const uint8_t* data, size_t size)
{
    const QString path = gScratch->filePath(QString::fromLatin1(name));
    QFile f(path);
    // Going on after a failed open could feed the reader the previous input, as each run reuses
    // the same name. Truncating likewise keeps a short input from ending in the tail of a longer
    // one.
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        std::abort();
    f.write(reinterpret_cast<const char*>(data), qint64(size));
    f.close();
    return path;
}

void tqGa(const uint8_t* data, size_t size)
{
    std::vector<import::GaTransactionLine> t;
    import::LeArquivoTransacoes(asFile("GA___TQ.TXT", data, size), t);
}

void tqCu(const uint8_t* data, size_t size)
{
    std::vector<import::CuCostCentreLine> t;
    import::LeArquivoCentroCusto(asFile("CU___TQ.TXT", data, size), t);
}

void tqMe(const uint8_t* data, size_t size)
{
    std::vector<import::MeCardMemberLine> t;
    import::LeArquivoCardMember(asFile("ME___TQ.TXT", data, size), t);
}

void tqEm(const uint8_t* data, size_t size)
{
    import::ImportTables t;
    import::LeArquivoEmpresa(asFile("EM___TQ.TXT", data, size), t);
}

void tf(const uint8_t* data, size_t size)
{
    import::ImportTables t;
    import::LeArquivoTF(asFile("TF___.TXT", data, size), t);
}

void lw4410(const uint8_t* data, size_t size)
{
    // The LW reader loads its lines into the index database: an installation, made once.
    if (!gInstall)
        gInstall = new test::TempInstall;
    import::LwFile file;
    // A returned text is the reader's way of refusing a file, an ordinary outcome for arbitrary
    // bytes. Only accepted files reach the conversions, whose Failure is also expected and
    // swallowed; another exception type would still escape.
    if (!import::LeArquivoLW4410(asFile("LW4410.TXT", data, size), file).isEmpty())
        return;
    // The writer's walk over the layout-1 records, with the conversions that may refuse a field.
    try {
        import::ForEachLayout1(file, [&](const import::LwLayout1Record& r) { import::lw::convert(r, file.nomeArquivo);
    });
}
catch (const Failure&) {}
} // namespace

void workbook(const char* name, const uint8_t* data, size_t size)
{
    sheet::Workbook w;
    if (!w.open(asFile(name, data, size)).isEmpty())
        return;
    // Sheets are numbered from 1. Asking for the last cell exercises the far corner of what was
    // read, and qMax keeps the column at 1 or more: 5 rows with 0 columns asks for cell (5, 1).
    for (int i = 1; i <= w.sheetCount(); ++i) {
        sheet::Sheet s;
        if (w.readSheet(i, &s).isEmpty() && s.rowCount() > 0)
            s.cell(s.rowCount(), qMax(1, s.columnCount()));
    }
}

void xls(const uint8_t* data, size_t size)
{
    workbook("planilha.xls", data, size);
}

void xlsx(const uint8_t* data, size_t size)
{
    workbook("planilha.xlsx", data, size);
}

void reportTemplate(const uint8_t* data, size_t size)
{
    report::Template t;
    // fromRawData() makes no copy and adds no terminating zero, so the parser must respect the
    // given size. The template is local and ends before the input does.
    report::ParseTemplate(QByteArray::fromRawData(reinterpret_cast<const char*>(data), qsizetype(size)), &t);
}

void transferLog(const uint8_t* data, size_t size)
{
    QString status;
    bool transferred = false;
    reception::LoadLogDIZ(asFile("retorno.log", data, size), &status, &transferred);
}

void setupFile(const uint8_t* data, size_t size)
{
    const QString path = asFile("DBConnect.ini", data, size);
    // The same entry is looked up in two letter cases and then with empty names, so both matching
    // and missing keys are exercised.
    settings::ReadIniValue(path, QStringLiteral("CORRENTE"), QStringLiteral("PathCorrente"));
    settings::ReadIniValue(path, QStringLiteral("corrente"), QStringLiteral("pathcorrente"));
    settings::ReadIniValue(path, QString(), QString());
}

} // namespace qor::fuzz

const std::vector<Target>& targets()
{
    // Built on the first call and never changed, because find() returns pointers into it. The name
    // also selects the corpus folder, so renaming "xlsx" would move it away from
    // tests/fuzz/corpus/xlsx.
    static const std::vector<Target> all = {
        {"tq_ga", tqGa, {"tests/fixtures/import"}},
        {"tq_cu", tqCu, {"tests/fixtures/import"}},
        {"tq_me", tqMe, {"tests/fixtures/import"}},
        {"tq_em", tqEm, {"tests/fixtures/import"}},
        {"tf", tf, {"tests/fixtures/import"}},
        {"lw4410", lw4410, {"tests/fuzz/seeds/lw4410"}},
        {"xls", xls, {"tests/fixtures/sheet"}},
        {"xlsx", xlsx, {"tests/fuzz/seeds/xlsx"}},
        {"report_template", reportTemplate, {"reports/templates"}},
        {"transfer_log", transferLog, {"tests/fuzz/seeds/transfer_log"}},
        {"setup_file", setupFile, {"tests/fuzz/seeds/setup_file"}},
    };
    return all;
}

void runOne(const Target& target, const uint8_t* data, size_t size)
{
    target.run(data, size);
    // Recorded messages would otherwise pile up over a long run and carry over into the next
    // input.
    ui::testing::clear();
}

const Target* find(const QString& name)
{
    for (const Target& t : targets())
        if (name == QLatin1String(t.name))
            return &t;
    return nullptr;
}

void setUp()
{
    if (gScratch)
        return;
    // A message box (an unreadable transfer log, a question of the LW reader) is recorded, never
    // waited on.
    ui::testing::enable(true);
    qputenv("QOR_PAUSE_SCALE", "0");
    gScratch = new QTemporaryDir;
}

void tearDown()
{
    // Each pointer is nulled as it is deleted, so a second call does nothing and setUp() can start
    // afresh.
    delete std::exchange(gInstall, nullptr);
    delete std::exchange(gScratch, nullptr);
}

QStringList scratchFolders()
{
    QStringList out;
    if (gScratch)
        out << gScratch->path();
    // The parent of the application folder is listed, so removing it takes the whole installation
    // and not just that part.
    if (gInstall)
        out << QFileInfo(gInstall->app()).path();
    return out;
}

QStringList corpusFiles(const Target& target, const QString& sourceDir)
{
    QStringList files;
    QStringList places = target.seeds;
    places << QStringLiteral("tests/fuzz/corpus/") + QLatin1String(target.name);
    for (const QString& place : std::as_const(places)) {
        const QString path = QDir(sourceDir).filePath(place);
        if (QFileInfo(path).isFile()) {
            files << path;
            continue;
        }
        // A folder that does not exist yields no files, so a target without a stored corpus still
        // works from its seeds.
        QDirIterator it(path, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext())
            files << it.next();
    }
    // Directory order differs between file systems; sorting gives every replay the same sequence.
    files.sort();
    return files;
}

} // namespace qor::fuzz
