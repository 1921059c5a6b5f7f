// Workbook writing throughput: rows of 11 styled cells (texts, numbers, dates, a formatted
// blank) and a closing row of formulas, written through the sheet layer and, in the same run,
// straight through libxlsxwriter with its formats made once. Each run is a child process of its
// own, so that each peak memory figure is that run's alone.
//
//   bench_sheet_writer [rows=1000000]
#include "platform/sheet/SheetWriter.h"

#include <QCoreApplication>
#include <QDate>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <xlsxwriter.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/resource.h>
#include <vector>

namespace {

// Row r takes text r % kPool, so the texts repeat every 1000 rows: row 1001 has the same name as
// row 1.
constexpr int kPool = 1000;
// Used only in the printed heading. Both runs write their cells out by hand, so a column added
// there must be matched here.
constexpr int kColumns = 11;

double peakMegabytes()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    // Linux gives ru_maxrss in KiB: 51200 becomes 50.0. It is a high-water mark that does not fall
    // when memory is freed.
    return double(u.ru_maxrss) / 1024.0;
}

// The same texts for both runs, so that only the writing differs.
struct Pool {
    // QStrings for the sheet layer and the same texts in UTF-8 for libxlsxwriter, converted ahead
    // so that neither row loop pays for a conversion. Index i means the same text in both forms.
    std::vector<QString> names, codes;
    std::vector<std::string> names8, codes8;
    Pool()
    {
        for (int i = 0; i < kPool; ++i) {
            names.push_back(QStringLiteral("PORTADOR DO CARTÃO %1").arg(i));
            codes.push_back(QStringLiteral("%1").arg(i, 6, 10, QLatin1Char('0')));
            names8.push_back(names.back().toStdString());
            codes8.push_back(codes.back().toStdString());
        }
    }
};

double amountOf(int r)
{
    // Cycles through 0.00 to 999.99: r = 123456 gives 234.56, and r = 100000 gives 0.
    return (r % 100000) / 100.0;
}

int runLayer(const QString& path, int rows)
{
    using namespace qor::sheet;
    // Built after the caller's clock has started, as in runRaw, so its cost counts in both times
    // alike.
    const Pool pool;
    Writer w;
    if (QString e = w.open(path); !e.isEmpty()) {
        std::fprintf(stderr, "%s\n", qPrintable(e));
        return 1;
    }
    Style text;
    text.box();
    Style amount = text;
    amount.numFormat = "#,##0.00";
    amount.hAlign = HAlign::Right;
    Style date = text;
    date.numFormat = kDateFormat;
    // The three styles are registered once, before the loop; the rows pass only the ids.
    const StyleId sText = w.style(text), sAmount = w.style(amount), sDate = w.style(date);
    const QDate first(2026, 1, 1);
    double sums[3] = {0, 0, 0};
    for (int r = 1; r <= rows; ++r) {
        const int i = r % kPool;
        const double a = amountOf(r);
        sums[0] += a;
        sums[1] += a * 2;
        sums[2] += 1;
        // The chain stops at the first cell that fails, and the run ends with that error. Rows and
        // columns count from 1 here; runRaw writes the same cells counted from 0, so any change
        // must be made in both.
        const bool ok = w.text(r, 1, pool.names[i], sText) && w.text(r, 2, pool.codes[i], sText) &&
                        w.number(r, 3, a, sAmount) && w.date(r, 4, first.addDays(r % 365), sDate) &&
                        w.number(r, 5, a * 2, sAmount) && w.blank(r, 6, sText) && w.text(r, 7, pool.codes[i], sText) &&
                        w.number(r, 8, 1, sAmount) && w.date(r, 9, first, sDate) && w.number(r, 10, r, sAmount) &&
                        w.text(r, 11, pool.names[i], sText);
        if (!ok) {
            std::fprintf(stderr, "%s\n", qPrintable(w.error()));
            return 1;
        }
    }
    // Leaves one row empty under the data, and the sums reach down to that row: with 10 rows of
    // data, the formulas stand in row 12 and add up rows 1 to 11.
    const int total = rows + 2;
    const QString last = QString::number(rows + 1);
    w.text(total, 1, QStringLiteral("Total"), sText);
    // The sum kept during the loop goes along as the formula's result.
    w.formula(total, 3, "=SUM(C1:C" + last + ")", sums[0], sAmount);
    w.formula(total, 5, "=SUM(E1:E" + last + ")", sums[1], sAmount);
    w.formula(total, 8, "=SUM(H1:H" + last + ")", sums[2], sAmount);
    w.columnWidth(1, 1, 30);
    w.showGridLines(false);
    if (QString e = w.close(); !e.isEmpty()) {
        std::fprintf(stderr, "%s\n", qPrintable(e));
        return 1;
    }
    return 0;
}

int runRaw(const QString& path, int rows)
{
    const Pool pool;
    const QByteArray file = path.toLocal8Bit();
    // Held in a variable because options.tmpdir points into its bytes.
    const QByteArray dir = QFileInfo(path).absolutePath().toLocal8Bit();
    lxw_workbook_options options{};
    // In this mode libxlsxwriter keeps only the current row in memory and flushes it to a
    // temporary file when a later one begins, so rows must be written in ascending order.
    options.constant_memory = LXW_TRUE;
    options.tmpdir = const_cast<char*>(dir.constData());
    lxw_workbook* wb = workbook_new_opt(file.constData(), &options);
    lxw_worksheet* ws = workbook_add_worksheet(wb, "Planilha1");
    lxw_format* text = workbook_add_format(wb);
    for (auto set : {format_set_left, format_set_top, format_set_right, format_set_bottom})
        set(text, LXW_BORDER_THIN);
    lxw_format* amount = workbook_add_format(wb);
    for (auto set : {format_set_left, format_set_top, format_set_right, format_set_bottom})
        set(amount, LXW_BORDER_THIN);
    // Built-in number format 4 is "#,##0.00", the format runLayer gives its amounts.
    format_set_num_format_index(amount, 4);
    format_set_align(amount, LXW_ALIGN_RIGHT);
    lxw_format* date = workbook_add_format(wb);
    for (auto set : {format_set_left, format_set_top, format_set_right, format_set_bottom})
        set(date, LXW_BORDER_THIN);
    format_set_num_format(date, "dd/mm/yyyy");
    // Spreadsheet dates are day counts; counting from 30 December 1899 gives the right serial for
    // dates from March 1900 on. 1 January 2026 becomes 46023.
    const QDate epoch(1899, 12, 30), first(2026, 1, 1);
    const double firstSerial = double(epoch.daysTo(first));
    double sums[3] = {0, 0, 0};
    for (int r = 1; r <= rows; ++r) {
        const int i = r % kPool;
        const lxw_row_t row = lxw_row_t(r - 1);
        const double a = amountOf(r);
        sums[0] += a;
        sums[1] += a * 2;
        sums[2] += 1;
        worksheet_write_string(ws, row, 0, pool.names8[i].c_str(), text);
        worksheet_write_string(ws, row, 1, pool.codes8[i].c_str(), text);
        worksheet_write_number(ws, row, 2, a, amount);
        // Adding days to the serial gives the date runLayer gets from addDays: r = 1 is 46024, 2
        // January 2026.
        worksheet_write_number(ws, row, 3, firstSerial + r % 365, date);
        worksheet_write_number(ws, row, 4, a * 2, amount);
        worksheet_write_blank(ws, row, 5, text);
        worksheet_write_string(ws, row, 6, pool.codes8[i].c_str(), text);
        worksheet_write_number(ws, row, 7, 1, amount);
        worksheet_write_number(ws, row, 8, firstSerial, date);
        worksheet_write_number(ws, row, 9, r, amount);
        worksheet_write_string(ws, row, 10, pool.names8[i].c_str(), text);
    }
    // Counted from 0, so this is the same row as rows + 2 in runLayer.
    const lxw_row_t total = lxw_row_t(rows + 1);
    const std::string last = std::to_string(rows + 1);
    worksheet_write_string(ws, total, 0, "Total", text);
    worksheet_write_formula_num(ws, total, 2, ("=SUM(C1:C" + last + ")").c_str(), amount, sums[0]);
    worksheet_write_formula_num(ws, total, 4, ("=SUM(E1:E" + last + ")").c_str(), amount, sums[1]);
    worksheet_write_formula_num(ws, total, 7, ("=SUM(H1:H" + last + ")").c_str(), amount, sums[2]);
    worksheet_set_column(ws, 0, 0, 30, nullptr);
    worksheet_gridlines(ws, LXW_HIDE_ALL_GRIDLINES);
    // Assembles the file and frees the workbook with its sheet and formats; none of them may be
    // used afterwards.
    const lxw_error e = workbook_close(wb);
    if (e != LXW_NO_ERROR) {
        std::fprintf(stderr, "%s\n", lxw_strerror(e));
        return 1;
    }
    return 0;
}

struct Result {
    // Stays false on each early return in child(), so a run counts only once its three figures
    // have been read.
    bool ok = false;
    double seconds = 0, peak = 0;
    qint64 bytes = 0;
};

Result child(const QString& kind, int rows, const QString& dir)
{
    QProcess p;
    // The child's error messages go straight to this process's stderr, leaving its stdout to carry
    // only the figures.
    p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // With the program's name these make the five arguments main() tests for, in the order it
    // reads them.
    p.start(QCoreApplication::applicationFilePath(), {"--child", kind, QString::number(rows), dir});
    Result r;
    if (!p.waitForFinished(-1) || p.exitCode() != 0)
        return r;
    // Seconds, peak MB and file size, in the order the child branch of main() prints them.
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

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() == 5 && args[1] == "--child") {
        // Both layer runs write layer.xlsx, the second over the first; each child reports the size
        // before the next one starts.
        const QString path = args[4] + "/" + args[2] + ".xlsx";
        const int rows = args[3].toInt();
        QElapsedTimer t;
        t.start();
        const int rc = args[2] == "layer" ? runLayer(path, rows) : runRaw(path, rows);
        // Covers the whole run, including closing the workbook, where much of the file is put
        // together.
        const double seconds = t.nsecsElapsed() / 1e9;
        std::printf("%.3f %.1f %lld\n", seconds, peakMegabytes(), (long long)QFileInfo(path).size());
        return rc;
    }

    const int rows = argc > 1 ? std::atoi(argv[1]) : 1000000;
    QTemporaryDir tmp;
    std::printf("%d rows of %d cells and a row of formulas\n", rows, kColumns);
    // The short run gives the base for the memory growth printed last: a peak that rises with the
    // row count shows as a difference from it. The children run one after another, so they don't
    // compete for the machine.
    const Result small = child("layer", 10000, tmp.path());
    const Result layer = child("layer", rows, tmp.path());
    const Result raw = child("raw", rows, tmp.path());
    if (!small.ok || !layer.ok || !raw.ok) {
        std::fprintf(stderr, "a run failed\n");
        return 1;
    }
    auto line = [&](const char* name, int n, const Result& r) {
        std::printf("%-22s %9.0f rows/s  %7.2f s  peak %6.1f MB  file %7.1f MB\n", name, n / r.seconds, r.seconds,
                    r.peak, r.bytes / 1048576.0);
    };
    line("sheet layer, 10000", 10000, small);
    line("sheet layer", rows, layer);
    line("libxlsxwriter directly", rows, raw);
    // Both runs write the same number of rows, so the inverse ratio of the times is the ratio of
    // the rates: 8 s direct against 10 s through the layer gives 0.80.
    std::printf("ratio layer/direct: %.2f (target >= 0.80)\n", raw.seconds / layer.seconds);
    // The targets are only printed; missing one does not change the exit code.
    std::printf("peak: %.1f MB (target < 96), %.1f MB above the 10000-row run (target < 16)\n", layer.peak,
                layer.peak - small.peak);
    return 0;
}
