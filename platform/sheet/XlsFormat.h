#pragma once
// The parts of the .xls reader: the compound file that holds the workbook stream, the records of
// that stream, the cells of the current format (read from the records) and the older format (read
// through FreeXL).
#include "platform/sheet/SheetReadSupport.h"

#include <QByteArray>
#include <QList>
#include <vector>

namespace qor::sheet::detail::xls {

inline quint16 u16(const uchar* p)
{
    return quint16(p[0] | (p[1] << 8));
}
inline quint32 u32(const uchar* p)
{
    return quint32(p[0]) | (quint32(p[1]) << 8) | (quint32(p[2]) << 16) | (quint32(p[3]) << 24);
}

// The workbook stream of a compound file, and where each of its bytes lies in the file.
struct Stream {
    QByteArray bytes;
    std::vector<qint64> pieces; // file offset of each piece, in stream order
    int pieceSize = 512;        // a sector, or 64 bytes for a stream kept in the mini stream
    qint64 fileOffset(qint64 at) const { return pieces[size_t(at / pieceSize)] + at % pieceSize; }
};

// Reads the "Workbook" (or older "Book") stream; the reason it cannot be read, empty on success.
// Nothing grows past what the file holds: a chain that is longer than the file's sectors or
// comes back to a sector is refused as it is followed.
QString workbookStream(const QByteArray& file, Stream* out);

// A cell of the older format whose value the library would misread: a text longer than its
// record, or an error value.
// Offsets fit 32 bits: the limit of a file keeps it far below 2 GB.
struct OlderCell {
    qint32 sheet = 0; // the offset of its sheet's BOF record
    quint16 row = 0, col = 0;
    qint32 countAt = -1; // a cut text: where its character count lies in the stream
    quint16 held = 0;    // and how many characters its record holds
    quint8 error = 0;    // an error value: its code
};

// What a walk of the records learns of the workbook before anything is allocated for its cells.
struct Survey {
    QString error; // the workbook stream cannot be read
    // The sheet (its BOF offset) whose records end before its EOF: the stream was cut short.
    qsizetype cutSheet = -1;
    bool encrypted = false;
    bool biff8 = false;    // the globals are of the current format
    bool formulas = false; // some sheet holds a formula
    qint64 strings = 0;    // unique texts of all shared-text tables
    qint64 gridCells = 0;  // cells FreeXL would allocate, over all sheets
    qint64 maxRows = 0;    // rows of the tallest sheet
    // Every cell and row record counts, whatever cell it names: a file of records that repeat one
    // cell allocates little but would keep FreeXL busy for long.
    qint64 cellRecords = 0;
    qint64 maxRowRecords = 0;
    QList<int> worksheetTypes;         // sheet type of each sheet entry, in order (0 = worksheet)
    QList<quint32> sheetOffsets;       // BOF offset of each sheet entry, in order
    std::vector<OlderCell> olderCells; // older format only
    // A sheet without declared dimensions sends FreeXL through a second pass that puts the cells
    // of later sheets in the wrong place (chart sheets have none).
    bool undimensioned = false;
};
Survey surveyRecords(const QByteArray& stream);

// A record's body and the CONTINUE records after it, read as one run of bytes. A text whose
// characters go on in the next record starts there again with its own flag byte.
class Pieces {
public:
    Pieces(const QByteArray& stream, qsizetype record);
    bool read8(quint8* v) { return bytes(v, 1); }
    bool read16(quint16* v) { return bytes(v, 2); }
    bool read32(quint32* v) { return bytes(v, 4); }
    bool skip(qint64 n);
    // `chars` characters, one or two bytes each as `highByte` says, then as each new record says.
    bool text(qsizetype chars, bool highByte, QString* out);
    qint64 size() const; // bytes of the record and its CONTINUE records

private:
    bool next();
    template <typename T> bool bytes(T* v, int n)
    {
        quint32 value = 0;
        for (int k = 0; k < n; ++k) {
            if (!next())
                return false;
            value |= quint32(parts_[part_].first[pos_++]) << (8 * k);
        }
        *v = T(value);
        return true;
    }

    QList<std::pair<const uchar*, qsizetype>> parts_;
    qsizetype part_ = 0, pos_ = 0;
};

// A text at `at` of a record (and its CONTINUE records): a 16- or 8-bit count, a flag byte, the
// characters.
bool recordText(const QByteArray& stream, qsizetype record, qsizetype at, bool longCount, QString* out);
QString errorText(quint8 code);

// The message of a sheet whose records end before its end (one without a name: of the file).
QString sheetCut(const QString& path, const QString& sheet);

// Workbooks of the current format (BIFF8), read from their records.
std::unique_ptr<Workbook::Source> openCurrent(const QString& path, const ReadLimits& limits, QByteArray stream,
                                              const Survey& survey, QString* error);
// Older workbooks (BIFF5, 8-bit texts in a code page), read through FreeXL from the file's bytes.
std::unique_ptr<Workbook::Source> openOlder(const QString& path, const ReadLimits& limits, QByteArray file,
                                            const Stream& stream, const Survey& survey, QString* error);

} // namespace qor::sheet::detail::xls
