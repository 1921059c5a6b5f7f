#pragma once
// Writes one workbook of one sheet as a real .xlsx file: numbers, dates and formulas are typed
// cells, never locale text. Rows stream in order (the library's constant-memory mode), so a sheet
// of a million rows costs no more memory than one of ten. Rows and columns count from 1, as the
// cell addresses of the reports do (A1 = row 1, column 1).
//
// The file is written under a temporary name beside its target and renamed when complete: a
// failure, at any row or at close, leaves no file at the target and no temporary file.
#include <QDate>
#include <QDateTime>
#include <QString>
#include <QtGlobal>
#include <memory>

namespace qor::sheet {

inline const QString kDefaultSheetName = QStringLiteral("Planilha1");
inline const QString kRowLimitMessage =
    QStringLiteral("O relatório excede o limite de 1.048.576 linhas de uma planilha.");
constexpr qint32 kMaxRows = 1048576;
constexpr int kMaxColumns = 16384;
constexpr int kMaxTextLength = 32767;
// The number format a date cell gets when its style names none.
inline const QString kDateFormat = QStringLiteral("dd/mm/yyyy");

enum class HAlign : quint8 { General, Left, Center, Right };
enum class VAlign : quint8 { Bottom, Top, Center };
enum class Line : quint8 { None, Thin, Medium, Thick };

// Fill colours are 0xRRGGBB; kNoFill leaves the cell unfilled (the "automatic" colour).
constexpr qint32 kNoFill = -1;
// Colours 35 and 36 of the classic spreadsheet palette.
constexpr qint32 kPaletteLightGreen = 0xCCFFCC;
constexpr qint32 kPaletteLightYellow = 0xFFFF99;

// A cell format as a value. Equal styles share one format of the library.
struct Style {
    QString fontName;    // empty: the workbook's default font
    double fontSize = 0; // 0: the default size
    bool bold = false;
    qint32 fill = kNoFill;
    Line left = Line::None;
    Line top = Line::None;
    Line right = Line::None;
    Line bottom = Line::None;
    HAlign hAlign = HAlign::General;
    VAlign vAlign = VAlign::Bottom;
    bool wrap = false;
    QString numFormat; // "@", "#,##0.00", "dd/mm/yyyy"; empty: General

    // The four edges of the cell with one line.
    Style& box(Line line = Line::Thin)
    {
        left = top = right = bottom = line;
        return *this;
    }
    bool operator==(const Style&) const = default;
};
size_t qHash(const Style& s, size_t seed = 0) noexcept;

// A registered style (Writer::style). 0 is the workbook's default format.
using StyleId = int;

// The folder of handed-over workbooks: QOR_SHEET_DIR when set, otherwise "planilhas" under the
// user's cache folder.
QString handOverFolder();

// "<stem>-yyyyMMdd-HHmmss.xlsx", "-n" before the extension for the n-th of the same second.
QString handOverName(const QString& stem, const QDateTime& when, int n = 0);

class Writer {
public:
    Writer();
    ~Writer(); // a workbook that was not closed is discarded
    Writer(const Writer&) = delete;
    Writer& operator=(const Writer&) = delete;

    // Starts a workbook that close() puts at `path`, replacing a file of that name.
    QString open(const QString& path, const QString& sheetName = kDefaultSheetName);
    // Starts a workbook for the hand-over folder (owner-only folder and files). Files of the
    // folder older than 7 days and leftovers of runs that died are removed first. close() names
    // the file "<stem>-yyyyMMdd-HHmmss[-n].xlsx" after the time of this call.
    QString openHandOver(const QString& stem, const QString& sheetName = kDefaultSheetName);

    // The id of a style; the same style gives the same id.
    StyleId style(const Style& s);

    // Cell writers. Rows are written in order: a row below one already written, a row past
    // kMaxRows or a column outside 1..kMaxColumns fails the workbook. Each returns false once the
    // workbook has failed; error() tells why, and close() then keeps nothing.
    bool text(qint32 row, int col, const QString& value, StyleId style = 0);
    bool number(qint32 row, int col, double value, StyleId style = 0);
    // A date cell; with no number format in its style it shows as kDateFormat.
    bool date(qint32 row, int col, const QDate& value, StyleId style = 0);
    // A formula ("=SUM(B4:B7)") with the result viewers show until they recalculate.
    bool formula(qint32 row, int col, const QString& formula, double result, StyleId style = 0);
    // An empty cell that still carries its format (a blank of the default style writes nothing).
    bool blank(qint32 row, int col, StyleId style);
    // Merges firstCol..lastCol of one row; call it while that row is the current one or before.
    bool merge(qint32 row, int firstCol, int lastCol);
    // Width in character units of the columns firstCol..lastCol; may be set at any time.
    bool columnWidth(int firstCol, int lastCol, double width);
    void showGridLines(bool on);

    bool failed() const;
    QString error() const;

    // Finishes the file and renames it into place. Returns the error text, empty on success;
    // on failure nothing is kept. path() then names the file.
    QString close();
    QString path() const;
    // Drops the workbook and its temporary files.
    void discard();

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

} // namespace qor::sheet
