// The export assistant's files: a statement of N transactions on N/100 cards (and as many card
// register rows). For each report query a baseline steps the query and reads every column as
// text; then each delimited layout (text variant) and the per-card statements are written
// through the code the assistant calls. Prints rows/s, the ratio to the baseline and the peak
// memory.
//
//   bench_export_assistant [transactions=1000000]
#include "bench/BenchSupport.h"
#include "bench/ReportGenerator.h"
#include "core/Config.h"
#include "core/Databases.h"
#include "core/ReportQueries.h"
#include "export/CardStatements.h"
#include "export/DelimitedExport.h"
#include "reports/Queries.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <cstdio>
#include <sys/resource.h>

using namespace qor;
using namespace qor::exporting;

namespace {

// Peak resident memory since the last resetPeak() (Linux: VmHWM, reset through clear_refs).
long peakMb()
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (f.open(QIODevice::ReadOnly))
        for (const QByteArray& line : f.readAll().split('\n'))
            if (line.startsWith("VmHWM:"))
                return line.mid(6).trimmed().split(' ').value(0).toLong() / 1024;
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss / 1024;
}

void resetPeak()
{
    QFile f(QStringLiteral("/proc/self/clear_refs"));
    if (f.open(QIODevice::WriteOnly))
        f.write("5");
}

void generate(const QString& path, int transactions, int cards)
{
    db::Database st = core::openStatement(path);
    db::Transaction tx(st);
    db::Statement centre = st.prepare("INSERT INTO CCO_CentroCusto (CCO_NumComp, CCO_NumCartaoPrinc, "
                                      "CCO_CentroDeCusto, CCO_DescricaoCCO) VALUES (?, ?, ?, ?)");
    for (int comp = 1; comp <= 20; ++comp)
        for (int c = 0; c < 300; ++c)
            centre.execute(
                {comp, 376600000000000LL, QStringLiteral("CC%1").arg(c), QStringLiteral("CENTRO %1").arg(c)});
    bench::writeReportStatement(st, transactions, cards, true);
    tx.commit();

    db::Database index = core::openIndex();
    db::Transaction itx(index);
    db::Statement reg = index.prepare("INSERT INTO Vidariziz (CMR_NumComp, CMR_NumCartaoPrinc, CMR_CentroDeCusto, "
                                      "CMR_NumCartaoGasto, CMR_ContaCliente, CMR_NomePortador, CMR_RegFunc, "
                                      "CMR_DtRenovacao) VALUES (?, ?, ?, ?, ?, ?, ?, '2023-05-01 00:00:00')");
    for (int i = 0; i < cards; ++i) {
        const qint64 card = 376600000000000LL + i * 100LL;
        reg.execute({i % 20 + 1, card, QStringLiteral("CC%1").arg(i % 300), card, i,
                     QStringLiteral("PORTADOR, %1").arg(i, 6, 10, QChar('0')), QStringLiteral("F%1").arg(i)});
    }
    itx.commit();
}

// The baseline: the query stepped, every column read as text.
double baseline(const QString& path, const db::Key& key, const core::ReportQuery& q, qint64* rows)
{
    QElapsedTimer t;
    t.start();
    db::Database src = db::Database::open(path, key, db::Mode::ReadOnly);
    // As the export's own connection: a sort spills to a temporary file.
    src.exec(QStringLiteral("PRAGMA temp_store = FILE"));
    db::Statement s = src.prepareSingle(q.sql);
    s.bindAll(q.values);
    *rows = 0;
    qint64 chars = 0;
    const int n = s.columnCount();
    while (s.step()) {
        for (int i = 0; i < n; ++i)
            chars += s.columnText(i).size();
        ++*rows;
    }
    if (chars < 0)
        std::printf("?");
    return t.elapsed() / 1000.0;
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const int transactions = argc > 1 ? std::atoi(argv[1]) : 1000000;
    const int cards = qMax(1, transactions / 100);
    QTemporaryDir tmp;
    if (bench::makeInstallation(tmp).isEmpty())
        return 1;
    core::ConfigValues folders;
    folders.importDirectory = tmp.filePath("Importados");
    core::config().set(folders);
    QDir().mkpath(core::config().importDirectory());
    const QString file = QStringLiteral("Vemla0011503202410101020240310.DAT");
    const QString path = QDir(core::config().importDirectory()).filePath(file);
    QFile::copy(core::modelDbPath(), path);
    QFile(path).setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    core::session().setStatementFile(file);
    const QString out = tmp.filePath("Saida");

    QElapsedTimer t;
    t.start();
    generate(path, transactions, cards);
    std::printf("statement: %d transactions on %d cards, generated in %.1f s, peak %ld MB\n", transactions, cards,
                t.elapsed() / 1000.0, peakMb());

    reports::QueryChoices c;
    c.statement = file;
    c.cartoes = c.sumario = c.despesas = c.extrato = true;
    c.status = reports::StatusFilter::Todos;
    c.order = reports::Order::Nome;
    for (int comp = 1; comp <= 20; ++comp)
        c.companhiasTodas << comp;
    reports::BuiltQueries q;
    if (const reports::Refusal r = reports::BuildQueries(c, &q); r.refused()) {
        std::fprintf(stderr, "queries: %s\n", qPrintable(r.text));
        return 1;
    }

    struct Run {
        const char* name;
        ReportType type;
        core::ReportQuery query;
        bool index;
    };
    const Run runs[] = {{"card holders", ReportType::CardHolders, *q.portadores, true},
                        {"summary", ReportType::Summary, *q.sumario, false},
                        {"statement", ReportType::Statement, *q.extrato, false},
                        {"detailed expenses", ReportType::DetailedExpenses, *q.despesas, false}};
    bool ok = true;
    for (const Run& r : runs) {
        QDir(out).removeRecursively();
        QDir().mkpath(out);
        DelimitedFile f;
        f.type = r.type;
        f.database = r.index ? core::indexDbPath() : path;
        f.key = r.index ? core::indexKey() : core::modelKey();
        f.query = r.query;
        f.target = out + "/" + DelimitedFileName(r.type, "10/03/2024", DelimitedVariant::Text);
        f.variant = DelimitedVariant::Text;
        qint64 rows = 0;
        resetPeak();
        const double baseS = baseline(f.database, f.key, r.query, &rows);
        const long basePeak = peakMb();
        resetPeak();
        t.restart();
        const QString err = WriteDelimitedFile(f);
        const double writeS = t.elapsed() / 1000.0;
        if (!err.isEmpty()) {
            std::fprintf(stderr, "%s: %s\n", r.name, qPrintable(err));
            return 1;
        }
        const double ratio = baseS / writeS;
        const long peak = peakMb();
        ok = ok && ratio >= 0.3 && peak < 150;
        std::printf("%-18s baseline %.2f s = %.0f rows/s, peak %ld MB; export %.2f s = %.0f rows/s, %lld bytes, "
                    "peak %ld MB; ratio %.2f (goals >= 0.3, < 150 MB)\n",
                    r.name, baseS, rows / baseS, basePeak, writeS, rows / writeS, QFileInfo(f.target).size(), peak,
                    ratio);
    }

    QDir(out).removeRecursively();
    QDir().mkpath(out);
    CardStatementFiles files;
    files.database = path;
    files.key = core::modelKey();
    files.query = *q.extrato;
    files.folder = out + "/";
    files.headings.line[0] = QStringLiteral("DAVONIA CARTOES S.A.");
    qint64 rows = 0;
    resetPeak();
    const double baseS = baseline(path, core::modelKey(), *q.extrato, &rows);
    const long basePeak = peakMb();
    resetPeak();
    t.restart();
    const QString err = WriteCardStatements(files);
    const double writeS = t.elapsed() / 1000.0;
    if (!err.isEmpty()) {
        std::fprintf(stderr, "per card: %s\n", qPrintable(err));
        return 1;
    }
    const double ratio = baseS / writeS;
    const long peak = peakMb();
    ok = ok && ratio >= 0.2 && peak < 150;
    std::printf("%-18s baseline %.2f s = %.0f rows/s, peak %ld MB; export %.2f s = %.0f rows/s, %lld files, peak %ld "
                "MB; ratio %.2f (goals >= 0.2, < 150 MB)\n",
                "per-card", baseS, rows / baseS, basePeak, writeS, rows / writeS,
                qint64(QDir(out).entryList(QDir::Files).size()), peak, ratio);
    std::printf("%s\n", ok ? "all goals met" : "GOALS MISSED");
    return ok ? 0 : 2;
}
