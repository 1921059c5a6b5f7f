#pragma once
// Reads the cells of .xls and .xlsx workbooks, read-only. The format comes from the file's first
// bytes, whatever its extension says: .xls through FreeXL, .xlsx through libzip + pugixml.
// Worksheets are taken by position and rows and columns count from 1, as in Cells(row, column).
//
// Limits keep a hostile or mistaken file from taking the machine's memory: a workbook past any of
// them is refused with a message before its cells are loaded.
#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QtGlobal>
#include <memory>
#include <utility>
#include <vector>

namespace qor::sheet {

enum class CellType : quint8 { Empty, Number, Text, Date };

struct Cell {
    CellType type = CellType::Empty;
    // Number: the value (a Boolean reads 1 or 0). Date: the serial day number of the 1900 date
    // system, its fraction the time of day; workbooks of the 1904 system are converted.
    double number = 0;
    QString text; // Text (an error value reads as its code, "#N/A")

    bool isEmpty() const { return type == CellType::Empty; }
    // Date cells; an invalid date for other cells and for serials that name no day.
    QDate date() const;
    QDateTime dateTime() const;
};

// The day of a serial number of the 1900 date system (invalid for 0, 60 and below).
QDate dateOfSerial(double serial);

struct ReadLimits {
    qint64 fileBytes = 64LL << 20;   // the file on disk
    qint64 partBytes = 256LL << 20;  // one part of an .xlsx, uncompressed
    qint64 totalBytes = 512LL << 20; // all parts read, uncompressed
    qint32 rows = 1048576;           // the last row of a worksheet
    qint64 cells = 2000000;          // cells of a worksheet (of every worksheet for .xls)
    qint64 sharedStrings = 1000000;  // texts of the shared-string table
};

class Sheet {
public:
    QString name;
    // A cell by row and column from 1; an empty cell where the sheet has none.
    const Cell& cell(qint32 row, int col) const;
    qint32 rowCount() const { return rows_; } // the last row that holds a cell
    int columnCount() const { return cols_; } // the last column that holds a cell
    qsizetype size() const { return cells_.size(); }

    // A cell that reads as it stands but is no value to take: an error value, a text the file cut
    // short. Whoever takes the cells from (firstRow, firstCol) to (lastRow, lastCol) refuses the
    // sheet with the message of the first such cell there; empty when there is none.
    QString unreadable(qint32 firstRow, int firstCol, qint32 lastRow, int lastCol) const;

    // For the readers: cells may come in any order; finish() sorts them. A cell marked unreadable
    // costs a few bytes, its message is made when asked for.
    enum class Flaw : quint8 { ErrorValue, TextCut };
    void add(qint32 row, int col, Cell c);
    void markUnreadable(const QString& file, qint32 row, int col, Flaw flaw);
    void finish();

private:
    static quint64 key(qint32 row, int col) { return (quint64(quint32(row)) << 16) | quint64(quint16(col)); }
    std::vector<std::pair<quint64, Cell>> cells_;
    std::vector<std::pair<quint64, Flaw>> unreadable_;
    QString file_; // the file of the cells marked unreadable, for their messages
    qint32 rows_ = 0;
    int cols_ = 0;
    bool sorted_ = true;
};

class Workbook {
public:
    Workbook();
    ~Workbook();
    Workbook(const Workbook&) = delete;
    Workbook& operator=(const Workbook&) = delete;

    // Opens a workbook; returns the error text, empty on success.
    QString open(const QString& path, const ReadLimits& limits = {});
    void close();

    int sheetCount() const;
    QString sheetName(int index) const; // 1-based position among the worksheets
    // Reads the worksheet at `index` (1-based position among the worksheets).
    QString readSheet(int index, Sheet* sheet);

    struct Source; // one per file format

private:
    std::unique_ptr<Source> source_;
};

namespace testing {
// Bytes of workbook parts inflated by the readers of this process so far: a reader that refuses a
// huge part early is shown by how little of it it read.
qint64 partBytesRead();
} // namespace testing

} // namespace qor::sheet
