// Layout export throughput: N transactions over 20,000 card members exported by a ten-field
// layout (date, amount, a field with conditional substitutions, AutoNumber, a free field; header
// and trailer) to a text file and to a workbook through the program's own run, and in the same
// run a plain SELECT of the same rows (joins, conditions, order, every column read as text) and
// the same number of cells written straight through libxlsxwriter, and the text file's records
// written through the C API alone (runRawText). Each measured run is a child
// process of its own, so each peak memory figure is that run's alone; each export run finds
// every row unexported, so it marks them all.
//
//   bench_export [transactions=200000] [pairs=3]     (1000000 for the memory figures)
//   QOR_BENCH_KEEP=<folder>: the installation and statement kept there for the next runs
//   QOR_BENCH_ONLY=<kind>: one run alone (for a profiler)
#include "bench/BenchSupport.h"
#include "core/Config.h"
#include "core/Databases.h"
#include "core/SetupFolders.h"
#include "export/ExportRun.h"
#include "import/StatementNames.h"
#include "platform/paths/Paths.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>

#include <xlsxwriter.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <sqlite3.h>
#include <string>
#include <sys/resource.h>
#include <unistd.h>
#include <vector>

using namespace qor;

namespace {

// Used by prepare() for the card members and for spreading the transactions over them. A statement
// kept through QOR_BENCH_KEEP is found again by its transaction count alone, so a change here
// needs a fresh folder.
constexpr int kCards = 20000;
// Only the front part of a layout's name: prepare() stores "BenchTexto" and "BenchExcel", and
// runExport() adds the same endings to pick one.
const QString kLayout = QStringLiteral("Bench");

// ru_maxrss is in kilobytes on Linux. It is a high-water mark that never falls during a process,
// so two runs measured in one process would share the higher figure.
double peakMegabytes()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return double(u.ru_maxrss) / 1024.0;
}

// The columns the layout reads, in its order, and the section's selection.
const char* kSelect =
    "SELECT CMR_CardMember.CMR_NumCartaoGasto, CMR_CardMember.CMR_NomePortador, TRA_Transacao.TRA_DtTransa,"
    " TRA_Transacao.TRA_CodMoeda, TRA_Transacao.TRA_SinalTransa, TRA_Transacao.TRA_ValTransa,"
    " TRA_Transacao.TRA_NomeEstab, TRA_Transacao.TRA_DescTransa"
    " FROM (CMR_CardMember INNER JOIN TRA_Transacao"
    " ON CMR_CardMember.CMR_NumCartaoGasto = TRA_Transacao.TRA_NumCartaoGasto)"
    " INNER JOIN EMP_Empresa ON TRA_Transacao.TRA_NumCartaoGasto = EMP_Empresa.EMP_NumCartaoPrinc"
    " WHERE TRA_Transacao.TRA_IndGasto NOT IN (11, 13, 14) AND TRA_Transacao.TRA_ValTransa <> 0"
    " AND TRA_Transacao.TRA_CodMoeda IN (0, 1)"
    " ORDER BY CMR_CardMember.CMR_NomePortador, TRA_Transacao.TRA_Id";

// Fills the installation made just before: the configuration row, both layouts with their
// substitutions, and one statement copied from the model. Returns the statement's file name
// without its folder; the runs join it to importadosFolder() themselves.
QString prepare(const QString& app, int transactions)
{
    const QString importDir = core::importadosFolder();
    const QString exportDir = core::exportadosFolder();
    db::Database index = core::openIndex();
    index.exec("INSERT INTO cfg_config (cfg_project_nickname, cfg_corporate_import_directory,"
               " cfg_exp_storage_directory) VALUES (?, ?, ?)",
               {core::kProjectNickname, importDir, exportDir});
    struct Row {
        const char* type;
        const char* table;
        const char* field;
        const char* size;
        const char* kind;
        const char* alias;
    };
    // The transaction rows name their table fields in the order of kSelect, and their sizes add up
    // to 157 characters. runRawText() repeats these widths as plain numbers, so a change to a
    // field here has to be made there too, or the two no longer write the same record.
    const Row rows[] = {
        {"header", "FixedValue", "H", "1", "texto", "H"},
        {"header", "EMP_Empresa", "EMP_NomeComp", "30", "texto", "Nome da Companhia"},
        {"header", "CalcRunTime", "Date", "8", "data", "Data Atual"},
        {"header", "CalcRunTime", "Time", "6", "número", "Hora Atual"},
        {"transaction", "CalcRunTime", "AutoNumber", "6", "número", "AutoNumber"},
        {"transaction", "CMR_CardMember", "CMR_NumCartaoGasto", "15", "número", "Número da Conta"},
        {"transaction", "CMR_CardMember", "CMR_NomePortador", "20", "texto", "Nome do Portador"},
        {"transaction", "TRA_Transacao", "TRA_DtTransa", "8", "data", "Data da Transação"},
        {"transaction", "TRA_Transacao", "TRA_CodMoeda", "3", "número", "(CFG) Tipo da Moeda"},
        {"transaction", "TRA_Transacao", "TRA_SinalTransa", "1", "texto", "Sinal da Transação"},
        {"transaction", "TRA_Transacao", "TRA_ValTransa", "17", "moeda", "Valor da Transação"},
        {"transaction", "TRA_Transacao", "TRA_NomeEstab", "45", "texto", "Nome do Estabelecimento"},
        {"transaction", "TRA_Transacao", "TRA_DescTransa", "40", "texto", "Descrição da Transação"},
        {"transaction", "FixedValue", "BR", "2", "texto", "BR"},
        {"trailer", "CalcRunTime", "Sequenciaregistro", "6", "número", "Sequência"},
        {"trailer", "CalcRunTime", "TotReg", "10", "número", "Total de Registros"},
        {"trailer", "CalcRunTime", "TotalTransEXP", "15", "número", "Somatória"},
    };
    for (const char* kind : {"Texto", "Excel"}) {
        QString section;
        int order = 0;
        for (const Row& r : rows) {
            // Numbers the fields from 1 within a section, so the rows of a section must stand
            // together: AutoNumber opens the transaction section with 1, BR closes it with 10, and
            // Sequenciaregistro starts again at 1. The comparison needs the previous row's
            // section, hence its place before the assignment.
            order = section == r.type ? order + 1 : 1;
            section = r.type;
            index.exec("INSERT INTO exp_export (exp_template, exp_fl_default, exp_type, exp_order, exp_table,"
                       " exp_field, exp_field_size, exp_field_type, exp_field_description, exp_field_alias, exp_ht,"
                       " exp_file_name, exp_file_type, exp_date_format, exp_currency_format)"
                       " VALUES (?, 0, ?, ?, ?, ?, ?, ?, '', ?, '', ?, ?, 'DDMMAAAA', '99,990.00')",
                       {kLayout + kind, QString::fromUtf8(r.type), order, QString::fromUtf8(r.table),
                        QString::fromUtf8(r.field), QString::fromUtf8(r.size), QString::fromUtf8(r.kind),
                        QString::fromUtf8(r.alias), QStringLiteral("saida"), QString::fromUtf8(kind)});
        }
        // Repeats table, field, size, type and alias of the "(CFG) Tipo da Moeda" row above; the
        // two must be changed together. The loop below stores its two substitutions, 0 to BRL and
        // 1 to USD, for the layout in hand.
        const QString key = QStringLiteral("%key%TRA_Transacao|TRA_CodMoeda|3|número||(CFG) Tipo da Moeda|");
        for (const auto& [from, to] : {std::pair{"0", "BRL"}, std::pair{"1", "USD"}})
            index.exec("INSERT INTO iff_iffield (iff_exp_layout, iff_exp_new_key, iff_value_if, iff_value_then,"
                       " iff_fill, iff_right_left) VALUES (?, ?, ?, ?, '', '')",
                       {kLayout + kind, key, QString::fromLatin1(from), QString::fromLatin1(to)});
    }

    const QString name = import::buildStatementName(
        {import::StatementKind::TF, 1, QDateTime::currentDateTime(), QDate(2026, 3, 31), QChar()});
    const QString path = QDir(importDir).filePath(name);
    // QFile::copy does not replace an existing file, and it carries the source's permissions over;
    // the next line gives the owner write access, which the inserts need even if the model is
    // read-only.
    QFile::copy(core::modelDbPath(), path);
    QFile(path).setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    db::Database st = core::openStatement(path);
    // One transaction around all the inserts; with SQLite's automatic commit, every single row
    // would otherwise be committed on its own.
    st.begin();
    db::Statement company = st.prepare("INSERT INTO EMP_Empresa (EMP_NumComp, EMP_NumCartaoPrinc, EMP_NomeComp)"
                                       " VALUES (?, ?, 'EMPRESA DE TESTE')");
    db::Statement member =
        st.prepare("INSERT INTO CMR_CardMember (CMR_NumComp, CMR_NumCartaoGasto, CMR_NomePortador) VALUES (?, ?, ?)");
    // Every card needs both rows: kSelect joins a transaction to its card member and to its
    // company by card number, and an inner join drops it when either is absent.
    for (int c = 0; c < kCards; ++c) {
        const qint64 card = 376600000000000LL + c;
        company.execute({qint64(100 + c % 7), card});
        member.execute({qint64(100 + c % 7), card, QStringLiteral("PORTADOR %1 DA SILVA").arg(c)});
    }
    db::Statement spend = st.prepare("INSERT INTO TRA_Transacao (TRA_NumCartaoGasto, TRA_CodMoeda, TRA_DtTransa,"
                                     " TRA_SinalTransa, TRA_ValTransa, TRA_IndGasto, TRA_DescTransa, TRA_NomeEstab)"
                                     " VALUES (?, ?, ?, ?, ?, 5, ?, ?)");
    // The step 7919 shares no factor with 20,000, so each 20,000 transactions in a row touch every
    // card once: i = 0, 1, 2, 3 give cards 0, 7919, 15838 and 3757. Spending kind 5, amounts from
    // 100 up and currencies 0 and 1 all pass the conditions of kSelect, so it returns exactly as
    // many rows as were written, which the rows per second in main() rely on.
    for (int i = 0; i < transactions; ++i)
        spend.execute({qint64(376600000000000LL + (i * 7919LL) % kCards), i % 5 == 0 ? 1 : 0,
                       QStringLiteral("2026-%1-%2 00:00:00")
                           .arg(1 + i % 12, 2, 10, QChar('0'))
                           .arg(1 + i % 28, 2, 10, QChar('0')),
                       i % 11 == 0 ? QStringLiteral("-") : QStringLiteral("+"), qint64(100 + (i * 37) % 900000),
                       QStringLiteral("COMPRA NUMERO %1 NO CARTAO CORPORATIVO").arg(i),
                       QStringLiteral("ESTABELECIMENTO %1").arg(i % 5000)});
    st.commit();
    Q_UNUSED(app);
    return name;
}

// The reading side alone: adding up the text lengths has every column of every row fetched and
// converted, as an export must do, without writing anything.
int runSelect(const QString& statement)
{
    db::Database st = core::openStatement(QDir(core::importadosFolder()).filePath(statement), db::Mode::ReadOnly);
    db::Statement q = st.prepare(QString::fromLatin1(kSelect));
    qint64 rows = 0, chars = 0;
    while (q.step()) {
        for (int c = 0; c < q.columnCount(); ++c)
            chars += q.column(c).toString().size();
        ++rows;
    }
    // Goes to stderr because the parent reads the child's stdout as figures.
    std::fprintf(stderr, "select: %lld rows, %lld characters\n", (long long)rows, (long long)chars);
    return 0;
}

// The workbook baseline: the same query read through the database layer, with its cells handed
// straight to libxlsxwriter.
int runRaw(const QString& statement, const QString& path)
{
    db::Database st = core::openStatement(QDir(core::importadosFolder()).filePath(statement), db::Mode::ReadOnly);
    db::Statement q = st.prepare(QString::fromLatin1(kSelect));
    const QByteArray file = QFile::encodeName(path);
    const QByteArray dir = QFile::encodeName(QFileInfo(path).absolutePath());
    lxw_workbook_options options{};
    // In this mode the library keeps only the current row in memory and moves finished ones to a
    // temporary file, so rows must be written in ascending order. The temporary file is placed in
    // the output's folder.
    options.constant_memory = LXW_TRUE;
    options.tmpdir = const_cast<char*>(dir.constData());
    lxw_workbook* wb = workbook_new_opt(file.constData(), &options);
    lxw_worksheet* ws = workbook_add_worksheet(wb, "Planilha1");
    // The same ten cells a record of the layout gives: a counter, the eight columns and a constant.
    lxw_row_t row = 1;
    std::string text;
    while (q.step()) {
        // Rows count from 0 and the first record goes to row 1, so the row index doubles as the
        // record counter.
        worksheet_write_string(ws, row, 0, std::to_string(row).c_str(), nullptr);
        for (int c = 0; c < q.columnCount(); ++c) {
            text = q.column(c).toString().toStdString();
            worksheet_write_string(ws, row, lxw_col_t(c + 1), text.c_str(), nullptr);
        }
        // Column 9 follows the counter and the eight columns of kSelect; another selected column
        // would be overwritten here.
        worksheet_write_string(ws, row, 9, "BR", nullptr);
        ++row;
    }
    // Closing is what puts the workbook file together, so it belongs to the measured time, and its
    // result decides the exit code.
    return workbook_close(wb) == LXW_NO_ERROR ? 0 : 1;
}

// The text export's work through the C API alone: the same query stepped on a connection of its
// own (the same raw key), each row laid out as the layout's fixed-width record (counter, card,
// holder, date, currency by its substitution, sign, amount, establishment, description, "BR"),
// header and trailer lines, written through a buffer to a file that is synced; the rows marked
// exported in one transaction committed before the file is renamed.
int runRawText(const QString& statement, const QString& path)
{
    // Opened for writing because the rows are marked at the end. The conditions run in order: the
    // key has to be set before the prepare, which is the first to read the encrypted file.
    sqlite3* h = nullptr;
    const QByteArray db = QFile::encodeName(QDir(core::importadosFolder()).filePath(statement));
    const QByteArray key = "PRAGMA key = " + core::modelKey().pragmaLiteral();
    sqlite3_stmt* q = nullptr;
    if (sqlite3_open_v2(db.constData(), &h, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr) != SQLITE_OK ||
        sqlite3_exec(h, key.constData(), nullptr, nullptr, nullptr) != SQLITE_OK ||
        sqlite3_prepare_v2(h, kSelect, -1, &q, nullptr) != SQLITE_OK) {
        std::fprintf(stderr, "raw text: %s\n", sqlite3_errmsg(h));
        return 1;
    }
    // Lies in the same folder as the final file, so that the rename at the end is a plain change
    // of name within one file system.
    const QByteArray temp = QFile::encodeName(path + ".tmp");
    std::FILE* f = std::fopen(temp.constData(), "wb");
    if (!f)
        return 1;
    // The buffer has to be set before the first write to f and must outlive its closing; it is
    // released only when the function returns.
    std::vector<char> buffer(1 << 20);
    std::setvbuf(f, buffer.data(), _IOFBF, buffer.size());
    std::string line;
    // Cuts or pads to exactly width bytes, which keeps the later fields at their columns. A NULL
    // column comes with length 0 and gives a blank field.
    const auto text = [&line](const unsigned char* s, int n, size_t width) {
        const size_t take = std::min(size_t(std::max(n, 0)), width);
        line.append(reinterpret_cast<const char*>(s), take);
        line.append(width - take, ' ');
    };
    // Pads with zeros on the left and, when the number is too long, keeps its last digits: 1234567
    // in six columns becomes "234567".
    const auto number = [&line](long long v, int width) {
        char b[32];
        const int n = std::snprintf(b, sizeof b, "%0*lld", width, v);
        line.append(b + std::max(0, n - width), size_t(std::min(n, width)));
    };
    line = "H";
    line.append("EMPRESA DE TESTE              ");
    line.append("3103202612000000\r\n");
    std::fputs(line.c_str(), f);
    long long records = 0, total = 0;
    while (sqlite3_step(q) == SQLITE_ROW) {
        line.clear();
        number(++records, 6);
        number(sqlite3_column_int64(q, 0), 15);
        text(sqlite3_column_text(q, 1), sqlite3_column_bytes(q, 1), 20);
        const char* d = reinterpret_cast<const char*>(sqlite3_column_text(q, 2)); // YYYY-MM-DD
        // Takes day, month and year from their offsets: "2026-03-09 00:00:00" becomes "09032026".
        // A missing or shorter date leaves eight blanks, so the record keeps its length.
        if (d && sqlite3_column_bytes(q, 2) >= 10) {
            line.append(d + 8, 2).append(d + 5, 2).append(d, 4);
        } else {
            line.append(8, ' ');
        }
        line.append(sqlite3_column_int64(q, 3) == 0 ? "BRL" : "USD");
        text(sqlite3_column_text(q, 4), sqlite3_column_bytes(q, 4), 1);
        // The total is added up in whole cents, free of rounding; only the printed amount is
        // divided, so 12345 appears as 123.45 behind blanks. The format yields at least 17
        // characters, so the append below never reads past the text.
        const long long cents = sqlite3_column_int64(q, 5);
        total += cents;
        char amount[32];
        std::snprintf(amount, sizeof amount, "%17.2f", double(cents) / 100.0);
        line.append(amount, 17);
        text(sqlite3_column_text(q, 6), sqlite3_column_bytes(q, 6), 45);
        text(sqlite3_column_text(q, 7), sqlite3_column_bytes(q, 7), 40);
        line.append("BR\r\n");
        std::fwrite(line.data(), 1, line.size(), f);
    }
    line.clear();
    // The line count takes in the header and this trailer: 200,000 records give 200002, followed
    // by the record count and the total in cents.
    number(records + 2, 6);
    number(records, 10);
    number(total, 15);
    line.append("\r\n");
    std::fwrite(line.data(), 1, line.size(), f);
    sqlite3_finalize(q);
    // The marks stay uncommitted until the file's bytes are on disk. Should a step fail, COMMIT
    // and the rename are skipped, and closing the connection rolls the marks back.
    bool ok = sqlite3_exec(h,
                           "BEGIN; UPDATE TRA_Transacao SET TRA_Export = 1 WHERE TRA_Id <= (SELECT max(TRA_Id) FROM "
                           "TRA_Transacao) AND TRA_Export = 0",
                           nullptr, nullptr, nullptr) == SQLITE_OK;
    // fsync covers only what the system has received, so the stdio buffer, up to 1 MiB, must be
    // flushed first.
    ok = ok && std::fflush(f) == 0 && ::fsync(fileno(f)) == 0;
    std::fclose(f);
    ok = ok && sqlite3_exec(h, "COMMIT", nullptr, nullptr, nullptr) == SQLITE_OK;
    sqlite3_close_v2(h);
    return ok && std::rename(temp.constData(), QFile::encodeName(path).constData()) == 0 ? 0 : 1;
}

// Runs the program's export with one of the two stored layouts.
int runExport(const QString& statement, const QString& kind)
{
    exporting::ExportRequest r;
    r.layout = kLayout + kind;
    r.folder = core::exportadosFolder();
    // main() puts the same name together to measure the file's size, so the two must stay alike.
    r.fileName = "saida-" + kind.toLower();
    r.dateFormat = 1;
    r.currencyFormat = 1;
    r.statement = statement;
    r.reExport = true; // every run takes every row, whatever the earlier runs marked
    const exporting::ExportResult result = exporting::ExportNow(r);
    if (result.status != exporting::ExportStatus::Completed) {
        // The child has switched the interface to its testing mode, so the reasons are taken from
        // the recorded message texts.
        std::fprintf(stderr, "%s\n", qPrintable(ui::testing::shownTexts().join('\n')));
        return 1;
    }
    std::fprintf(stderr, "%s: %lld records\n", qPrintable(kind), (long long)result.records);
    return 0;
}

// What a child reports; it stays a failure with zero figures until all three have been read.
struct Result {
    bool ok = false;
    double seconds = 0, peak = 0;
    qint64 bytes = 0;
};

// Runs one kind in a new process of this same program and reads its figures. The resetting of the
// marks happens here in the parent, outside the measured time.
Result child(const QString& app, const QString& statement, const QString& kind)
{
    // Each export run finds the rows unexported and marks them all, as the first export does.
    if (kind == "Texto" || kind == "Excel" || kind == "rawtext")
        core::openStatement(QDir(core::importadosFolder()).filePath(statement))
            .exec("UPDATE TRA_Transacao SET TRA_Export = 0 WHERE TRA_Export <> 0");
    QProcess p;
    // The child's messages go straight to the terminal, leaving its stdout to the figures alone.
    p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // With the program name these make the five arguments that main() tests for, in the order it
    // reads them.
    p.start(QCoreApplication::applicationFilePath(), {"--child", kind, app, statement});
    Result r;
    // Waits without a time limit, since a large run may take far longer than the default 30
    // seconds.
    if (!p.waitForFinished(-1) || p.exitCode() != 0)
        return r;
    // Expects seconds, megabytes and bytes, as in "2.500 48.3 31457280"; any other text printed to
    // stdout before them would shift the fields.
    const QStringList f = QString::fromLatin1(p.readAllStandardOutput()).split(' ', Qt::SkipEmptyParts);
    if (f.size() < 3)
        return r;
    r.ok = true;
    r.seconds = f[0].toDouble();
    r.peak = f[1].toDouble();
    r.bytes = f[2].toLongLong();
    return r;
}

} // namespace

// Plays two parts: called with --child it makes one measured run and prints its figures, otherwise
// it prepares the installation, starts the children and compares them.
int main(int argc, char** argv)
{
    // Set before anything else runs; the children inherit it with the environment.
    qputenv("QOR_PAUSE_SCALE", "0");
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() == 5 && args[1] == "--child") {
        ui::testing::enable();
        platform::setInstallation(args[3]);
        settings::resetInstallationSecrets();
        const QString& kind = args[2];
        // The file whose size is reported. The plain SELECT writes none, and its size comes out as
        // 0.
        const QString out = core::exportadosFolder() + "/saida-" + kind.toLower() +
                            (kind == "Excel" || kind == "raw" ? ".xlsx"
                             : kind == "rawtext"              ? ".txt"
                                                              : "");
        // Started after the installation is set up, so process start and set-up are left out,
        // while the opening of the statement counts.
        QElapsedTimer t;
        t.start();
        const int rc = kind == "select"    ? runSelect(args[4])
                       : kind == "raw"     ? runRaw(args[4], out)
                       : kind == "rawtext" ? runRawText(args[4], out)
                                           : runExport(args[4], kind);
        const double seconds = t.nsecsElapsed() / 1e9;
        std::printf("%.3f %.1f %lld\n", seconds, peakMegabytes(), (long long)QFileInfo(out).size());
        return rc;
    }

    const int transactions = argc > 1 ? std::atoi(argv[1]) : 200000;
    // QOR_BENCH_KEEP=<folder> keeps the installation and its statement there and takes them up
    // again in the next run of the same size (repeated runs without writing the statement anew).
    const QString keep = qEnvironmentVariable("QOR_BENCH_KEEP");
    // QTemporaryDir does not create parent folders, so the QOR_BENCH_KEEP folder must exist. When
    // a kept installation is taken up, this new folder stays empty and is removed at the end.
    QTemporaryDir tmp(keep.isEmpty() ? QDir::tempPath() + "/bench_export-XXXXXX" : keep + "/run-XXXXXX");
    // Holds two lines, the application folder and the statement's name. Its own name carries the
    // count, such as prepared-200000, so different sizes can be kept side by side.
    QFile kept(keep + QStringLiteral("/prepared-%1").arg(transactions));
    QString appDir, statement;
    if (!keep.isEmpty() && kept.open(QIODevice::ReadOnly)) {
        const QStringList lines = QString::fromUtf8(kept.readAll()).split(u'\n');
        if (lines.size() < 2)
            return 1;
        appDir = lines[0];
        statement = lines[1];
        ui::testing::enable();
        platform::setInstallation(appDir);
        settings::resetInstallationSecrets();
        std::printf("%d transactions over %d card members, ten-field layout (kept in %s)\n", transactions, kCards,
                    qPrintable(appDir));
    } else {
        appDir = bench::makeInstallation(tmp);
        if (appDir.isEmpty())
            return 1;
        std::printf("%d transactions over %d card members, ten-field layout\n", transactions, kCards);
        QElapsedTimer t;
        t.start();
        statement = prepare(appDir, transactions);
        std::printf("statement written in %.1f s\n", t.nsecsElapsed() / 1e9);
        if (!keep.isEmpty()) {
            // Reached only once the statement is complete; the marker is written after it, so a
            // preparation cut short is not taken up by a later run.
            tmp.setAutoRemove(false);
            if (!kept.open(QIODevice::WriteOnly) || kept.write((appDir + u'\n' + statement).toUtf8()) < 0)
                return 1;
        }
    }

    // QOR_BENCH_ONLY=<select|Texto|rawtext|raw|Excel> runs one of them (for a profiler).
    if (const QString only = qEnvironmentVariable("QOR_BENCH_ONLY"); !only.isEmpty()) {
        const Result r = child(appDir, statement, only);
        std::printf("%s: %.2f s, peak %.1f MB\n", qPrintable(only), r.seconds, r.peak);
        return r.ok ? 0 : 1;
    }
    const int pairs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 3;
    const Result select = child(appDir, statement, "select");
    // The text export and its baseline in alternating pairs.
    std::vector<double> textRatios;
    Result text, rawText;
    // rawText and text are overwritten in each round, so the table and the text / SELECT figure
    // below show the last pair, while the ratios of all pairs are collected.
    for (int p = 0; p < pairs; ++p) {
        rawText = child(appDir, statement, "rawtext");
        text = child(appDir, statement, "Texto");
        if (!rawText.ok || !text.ok) {
            std::fprintf(stderr, "a run failed\n");
            return 1;
        }
        // Baseline time over export time: 2.0 s against 2.5 s gives 0.80, and above 1 the export
        // is the faster.
        textRatios.push_back(rawText.seconds / text.seconds);
        std::printf("text pair %d: C API %.2f s (peak %.1f MB), export %.2f s (peak %.1f MB), ratio %.2f\n", p + 1,
                    rawText.seconds, rawText.peak, text.seconds, text.peak, textRatios.back());
    }
    // Sorted for the median taken below: of three pairs the second, of four the third, the upper
    // of the middle two.
    std::sort(textRatios.begin(), textRatios.end());
    const Result raw = child(appDir, statement, "raw");
    const Result book = child(appDir, statement, "Excel");
    if (!select.ok || !raw.ok || !book.ok) {
        std::fprintf(stderr, "a run failed\n");
        return 1;
    }
    auto line = [&](const char* name, const Result& r) {
        // Uses the requested transaction count as the number of rows for every kind.
        std::printf("%-24s %9.0f rows/s  %7.2f s  peak %6.1f MB  file %7.1f MB\n", name, transactions / r.seconds,
                    r.seconds, r.peak, r.bytes / 1048576.0);
    };
    line("plain SELECT", select);
    line("export, text", text);
    line("C API writing the records", rawText);
    line("libxlsxwriter directly", raw);
    line("export, workbook", book);
    // The targets are printed for the reader only; a missed one does not change the exit code.
    std::printf("text / SELECT: %.2f (target >= 0.40)\n", select.seconds / text.seconds);
    std::printf("text / C API writing and marking the same records: median %.2f of %d pairs (target >= 0.70)\n",
                textRatios[textRatios.size() / 2], pairs);
    std::printf("workbook / direct writer: %.2f (target >= 0.50)\n", raw.seconds / book.seconds);
    std::printf("peak: text %.1f MB, workbook %.1f MB (target < 256 at 1,000,000)\n", text.peak, book.peak);
    return 0;
}
