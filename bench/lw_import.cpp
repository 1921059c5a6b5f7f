// LW4410 import throughput: generates an LW file, imports it through the batch's GUI-free code
// (reader, LW statement database, summaries, archive, register and history) and, in the same run,
// inserts the same transaction rows and lines through the C API into fresh keyed databases
// (prepared INSERTs, one transaction, the card index built after the rows), and the card-member
// summary rows with one plain SELECT per card of the columns the sums read. Prints both rates of
// each, their ratio, the peak memory of the import and the growth of the index database.
//
//   bench_lw_import [layout-1 records=200000] [cards=20000] [cost centres=20]
#include "bench/BenchSupport.h"
#include "bench/LwGenerator.h"
#include "core/Databases.h"
#include "core/Globals.h"
#include "import/LwImport.h"
#include "import/LwReader.h"
#include "import/StatementDatabase.h"
#include "import/TextLines.h"
#include "import/TqConversions.h"
#include "platform/ui/Ui.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QHash>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <sqlite3.h>
#include <string>
#include <string_view>
#include <vector>

using namespace qor;

namespace {

// One transaction row as the C API binds it, its texts UTF-8.
struct RawTransaction {
    qint64 card, currency, amount, industry;
    std::string date, sign, description, establishment, number, due;
};

std::string utf8(const QString& s)
{
    return s.toStdString();
}

void bindText(sqlite3_stmt* st, int index, const std::string& s)
{
    sqlite3_bind_text(st, index, s.data(), int(s.size()), SQLITE_STATIC);
}

// Windows-1252 to UTF-8 for the baseline, written out here so its loop runs nothing of ours:
// runs of ASCII copied whole, 0x80-0x9F by the code page's table (its five holes as U+FFFD), the
// rest as Latin-1.
void plainToUtf8(std::string_view in, std::string& out)
{
    static const char16_t high[32] = {0x20AC, 0xFFFD, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                      0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0xFFFD, 0x017D, 0xFFFD,
                                      0xFFFD, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                      0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0xFFFD, 0x017E, 0x0178};
    out.resize(in.size() * 3);
    char* o = out.data();
    const char* p = in.data();
    const char* const end = p + in.size();
    while (p < end) {
        const char* run = p;
        while (p < end && static_cast<unsigned char>(*p) < 0x80)
            ++p;
        std::memcpy(o, run, size_t(p - run));
        o += p - run;
        if (p == end)
            break;
        const unsigned char c = static_cast<unsigned char>(*p++);
        const unsigned u = c < 0xA0 ? high[c - 0x80] : c;
        if (u < 0x800) {
            *o++ = char(0xC0 | (u >> 6));
        } else {
            *o++ = char(0xE0 | (u >> 12));
            *o++ = char(0x80 | ((u >> 6) & 0x3F));
        }
        *o++ = char(0x80 | (u & 0x3F));
    }
    out.resize(size_t(o - out.data()));
}

// The file's lines without their line ends, read with stdio in 1 MiB blocks, each line end found
// by memchr.
template <class F> void plainLines(const QString& file, F&& f)
{
    FILE* in = std::fopen(file.toLocal8Bit().constData(), "rb");
    if (!in)
        return;
    std::vector<char> block(1 << 20);
    std::string carry;
    size_t n;
    while ((n = std::fread(block.data(), 1, block.size(), in)) > 0) {
        const char* p = block.data();
        const char* const end = p + n;
        while (const char* nl = static_cast<const char*>(std::memchr(p, '\n', size_t(end - p)))) {
            std::string_view line(p, size_t(nl - p));
            if (!carry.empty()) {
                carry.append(line);
                line = carry;
            }
            if (!line.empty() && line.back() == '\r')
                line.remove_suffix(1);
            f(line);
            carry.clear();
            p = nl + 1;
        }
        carry.append(p, size_t(end - p));
    }
    if (!carry.empty())
        f(std::string_view(carry));
    std::fclose(in);
}

// The lines and the transaction rows inserted through the C API into fresh keyed databases (one
// prepared INSERT, one transaction each); the rows are converted in slices before the clock. The
// seconds the inserts and commits took.
double rawImport(const QString& file, const QString& dir, double* linesSeconds)
{
    QString rowsPath, linesPath;
    if (!qor::import::createStatementDatabase(dir, "raw_rows.DAT", &rowsPath).isEmpty() ||
        !qor::import::createStatementDatabase(dir, "raw_lines.DAT", &linesPath).isEmpty())
        return -1;
    QElapsedTimer t;
    qint64 ms = 0;
    {
        db::Database lines = core::openStatement(linesPath); // opened with its key; the rest is the C API
        lines.exec("CREATE TABLE Linhas (ID INTEGER, DescLine TEXT)");
        sqlite3* h = lines.handle();
        t.start();
        sqlite3_exec(h, "BEGIN", nullptr, nullptr, nullptr);
        sqlite3_stmt* insert = nullptr;
        sqlite3_prepare_v2(h, "INSERT INTO Linhas (ID, DescLine) VALUES (?, ?)", -1, &insert, nullptr);
        std::string text;
        qint64 id = 0;
        plainLines(file, [&](std::string_view l) {
            plainToUtf8(l, text);
            sqlite3_bind_int64(insert, 1, ++id);
            bindText(insert, 2, text);
            sqlite3_step(insert);
            sqlite3_reset(insert);
        });
        sqlite3_finalize(insert);
        sqlite3_exec(h, "COMMIT", nullptr, nullptr, nullptr);
        ms += t.elapsed();
        *linesSeconds = ms / 1e3;
    }
    db::Database rows = core::openStatement(rowsPath);
    sqlite3* h = rows.handle();
    t.start();
    // As the import does in a database it creates: the card index dropped before the rows and built
    // after them.
    sqlite3_exec(h, "PRAGMA cache_size = -65536; BEGIN; DROP INDEX TRA_Transacao_NumCartaoGasto", nullptr, nullptr,
                 nullptr);
    ms += t.elapsed();
    sqlite3_stmt* insert = nullptr;
    sqlite3_prepare_v2(h,
                       "INSERT INTO TRA_Transacao (TRA_NumCartaoGasto, TRA_CodMoeda, TRA_DtTransa, TRA_SinalTransa,"
                       " TRA_ValTransa, TRA_IndGasto, TRA_DescTransa, TRA_NomeEstab, TRA_DataArq, Transaction_Number,"
                       " TraDataVencimento) VALUES (?, ?, ?, ?, ?, ?, ?, ?, '2024-03-15 00:00:00', ?, ?)",
                       -1, &insert, nullptr);
    std::vector<RawTransaction> slice;
    const auto flush = [&] {
        t.restart();
        for (const RawTransaction& r : slice) {
            sqlite3_bind_int64(insert, 1, r.card);
            sqlite3_bind_int64(insert, 2, r.currency);
            bindText(insert, 3, r.date);
            bindText(insert, 4, r.sign);
            sqlite3_bind_int64(insert, 5, r.amount);
            sqlite3_bind_int64(insert, 6, r.industry);
            bindText(insert, 7, r.description);
            bindText(insert, 8, r.establishment);
            bindText(insert, 9, r.number);
            bindText(insert, 10, r.due);
            sqlite3_step(insert);
            sqlite3_reset(insert);
        }
        ms += t.elapsed();
        slice.clear();
    };
    qor::import::textfile::forEachLine(file, [&](std::string_view l) {
        if (l.empty() || l[0] != '1')
            return true;
        qor::import::LwLayout1Record r;
        r.cut(l);
        qint64 card = 0;
        qor::import::lw::numero(r.NumCartao.raw(), &card);
        const std::string_view d = r.DtTransa.raw();
        slice.push_back({card, r.CodMoeda.trimmed() == "986" ? 0 : 1, qor::import::tq::numero(r.ValTransa.raw()),
                         qor::import::tq::numero(r.IndGasto.raw()),
                         std::string(d.substr(0, 4)) + '-' + std::string(d.substr(4, 2)) + '-' +
                             std::string(d.substr(6, 2)) + " 00:00:00",
                         utf8(r.SinalTransa.trimmed()),
                         utf8((r.Descricao1.trimmed() + ' ' + r.Descricao2.trimmed() + ' ' + r.Descricao3.trimmed() +
                               ' ' + r.Descricao4.trimmed())
                                  .left(120)),
                         utf8(r.NomeEstab.trimmed()), utf8(r.Transaction_Number.trimmed()), "10/04/2024"});
        if (slice.size() == 50000)
            flush();
        return true;
    });
    flush();
    t.restart();
    sqlite3_finalize(insert);
    sqlite3_exec(h, "CREATE INDEX TRA_Transacao_NumCartaoGasto ON TRA_Transacao (TRA_NumCartaoGasto); COMMIT", nullptr,
                 nullptr, nullptr);
    ms += t.elapsed();
    return ms / 1e3;
}

// The 34-column summary rows by one prepared statement in one transaction, and one plain SELECT
// per card of the transaction columns the sums read, on the database rawImport filled.
double rawSummaries(const QString& file, const QString& dir, long long* records)
{
    db::Database rows = core::openStatement(QDir(dir).filePath("raw_rows.DAT"));
    QString columns, marks;
    for (const db::FieldInfo& f : rows.fields("TB_Transactions_Summary2")) {
        columns += (columns.isEmpty() ? "" : ", ") + f.name;
        marks += marks.isEmpty() ? "?" : ", ?";
    }
    db::Statement insert =
        rows.prepare("INSERT INTO TB_Transactions_Summary2 (" + columns + ") VALUES (" + marks + ")");
    db::Statement sums = rows.prepare("SELECT TRA_SinalTransa, TRA_CodMoeda, TRA_ValTransa, TRA_DescTransa FROM "
                                      "TRA_Transacao WHERE TRA_NumCartaoGasto = ?");
    std::vector<import::LwLayout2Record> layout2;
    qor::import::textfile::forEachLine(file, [&](std::string_view l) {
        if (!l.empty() && l[0] == '2') {
            layout2.emplace_back();
            layout2.back().cut(l);
        }
        return true;
    });
    *records = qint64(layout2.size());
    QElapsedTimer t;
    t.start();
    rows.begin();
    qint64 seen = 0;
    for (const import::LwLayout2Record& r : layout2) {
        qint64 card = 0;
        import::lw::numero(r.CardMemberAccountNumber.raw(), &card);
        sums.bindInt64(1, card);
        while (sums.step())
            seen += sums.columnInt64(2) + sums.columnText(3).size();
        sums.reset();
        const QString text = r.CardMemberDebits.text();
        for (int i = 1; i <= 34; ++i)
            insert.bindText(i, text);
        insert.step();
        insert.reset();
    }
    insert = rows.prepare("SELECT 1");
    sums = rows.prepare("SELECT 1");
    rows.commit();
    if (seen < 0)
        std::printf("?\n");
    return t.elapsed() / 1e3;
}

} // namespace

int main(int argc, char** argv)
{
    QTemporaryDir tmp;
    qputenv("XDG_CONFIG_HOME", tmp.path().toUtf8());
    // The renaming update's fixed pauses wait for the user's eyes, not for work.
    qputenv("QOR_PAUSE_SCALE", "0");
    QCoreApplication app(argc, argv);
    const int records = argc > 1 ? std::atoi(argv[1]) : 200000;
    const int cards = argc > 2 ? std::atoi(argv[2]) : 20000;
    const int costCentres = argc > 3 ? std::atoi(argv[3]) : 20;

    QTemporaryDir installation;
    if (bench::makeInstallation(installation).isEmpty())
        return 1;
    const QString received = installation.filePath("recebidos");
    const QString importDir = installation.filePath("Qor_Corp/IMPORTADOS");
    QDir().mkpath(received);
    bench::configureImport(received, importDir);
    {
        db::Database index = core::openIndex();
        index.exec("INSERT INTO Cycles (behavior, cycle_year, cycle_month, cycle_number, due_date, cut_off_date)"
                   " VALUES ('A', '2024', '3', '5', '2024-04-10', '2024-03-20')");
    }
    const QString file = QDir(received).filePath("LW_BENCH.txt");
    const QString copy = installation.filePath("LW_BENCH.copy");
    bench::lw::Counts counts;
    QElapsedTimer t;
    t.start();
    if (!bench::lw::writeLwFile(file, records, cards, costCentres, &counts) || !QFile::copy(file, copy))
        return 1;
    std::printf("generated %lld layout-1, %lld layout-2, %lld layout-3, %lld layout-4 records (%d cards, %.0f MB) in "
                "%.2f s\n",
                counts.layout1, counts.layout2, counts.layout3, counts.layout4, cards,
                QFileInfo(file).size() / 1048576.0, t.elapsed() / 1e3);

    const qint64 indexBefore = QFileInfo(core::indexDbPath()).size();
    std::map<std::string, qint64> at;
    import::LwImportOptions options;
    options.stage = [&](const char* stage) { at[stage] = t.elapsed(); };
    t.restart();
    const import::LwFileResult r = ImportaArquivoLW(file, QDateTime::currentDateTime(), options);
    const double importSeconds = t.elapsed() / 1e3;
    const double importPeak = bench::peakMegabytes();
    if (!r.error.isEmpty()) {
        std::fprintf(stderr, "import: %s | %s\n", qPrintable(r.error),
                     qPrintable(ui::testing::shownTexts().join(" | ")));
        return 1;
    }
    const qint64 indexGrowth = QFileInfo(core::indexDbPath()).size() - indexBefore;
    const auto phase = [&](const char* from, const char* to) { return (at[to] - at[from]) / 1e3; };

    double rawLines = 0;
    const double rawSeconds = rawImport(copy, importDir, &rawLines);
    if (rawSeconds < 0)
        return 1;
    long long layout2 = 0;
    const double rawSummarySeconds = rawSummaries(copy, importDir, &layout2);

    const double importRate = counts.layout1 / importSeconds, rawRate = counts.layout1 / rawSeconds;
    std::printf("import: %.2f s end to end, %.0f layout-1 records/s\n", importSeconds, importRate);
    std::printf("  read %.2f s, layout-1 rows %.2f s, card-member summaries %.2f s, master rows %.2f s, "
                "other summaries and history %.2f s, commit and after %.2f s\n",
                at["lines-loaded"] / 1e3, phase("lines-loaded", "rows-written"),
                phase("earlier-removed", "summary2-written"), phase("summary2-written", "master-rows-written"),
                phase("master-rows-written", "archive-copied"), phase("archive-copied", "exported"));
    std::printf("raw:    %.2f s, %.0f layout-1 records/s (lines %.2f s, transaction rows %.2f s)\n", rawSeconds,
                rawRate, rawLines, rawSeconds - rawLines);
    std::printf("ratio:  %.2f (import / raw)\n", importRate / rawRate);
    if (!qEnvironmentVariableIsEmpty("QOR_BENCH_STAGES")) {
        std::vector<std::pair<qint64, std::string>> stages;
        for (const auto& [name, ms] : at)
            stages.emplace_back(ms, name);
        std::sort(stages.begin(), stages.end());
        for (const auto& [ms, name] : stages)
            std::printf("  %7.2f s %s\n", ms / 1e3, name.c_str());
    }
    const double summarySeconds = phase("earlier-removed", "summary2-written");
    std::printf("card-member summaries: %.0f layout-2 records/s; raw %.0f/s; ratio %.2f\n", layout2 / summarySeconds,
                layout2 / rawSummarySeconds, rawSummarySeconds / summarySeconds);
    std::printf("peak memory of the import %.0f MB; index database grew %.1f MB\n", importPeak,
                indexGrowth / 1048576.0);
    return 0;
}
