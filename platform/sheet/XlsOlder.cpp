// Workbooks of the older format (Excel 5/95: 8-bit texts in a code page), read through FreeXL from
// the bytes already read and checked, never from the path again: the library is handed a copy in
// memory in which each text longer than its record is cut where its record ends.
#include "platform/sheet/XlsFormat.h"

#include <QDate>
#include <QHash>

#include <freexl.h>
#include <sys/mman.h>
#include <unistd.h>

namespace qor::sheet::detail::xls {

namespace {

// The wording that corrupt() puts after the path. Codes without a text of their own keep their
// number in the message.
QString freexlError(int code)
{
    switch (code) {
    case FREEXL_FILE_NOT_FOUND:
        return QStringLiteral("o arquivo não pode ser lido.");
    case FREEXL_INSUFFICIENT_MEMORY:
        return QStringLiteral("memória insuficiente.");
    case FREEXL_UNSUPPORTED_CHARSET:
    case FREEXL_INVALID_CHARACTER:
        return QStringLiteral("texto em codificação desconhecida.");
    case FREEXL_BIFF_WORKBOOK_NOT_FOUND:
        return QStringLiteral("não há pasta de trabalho no arquivo.");
    case FREEXL_CRAFTED_FILE:
        return QStringLiteral("estrutura adulterada.");
    default:
        return QStringLiteral("formato inválido (FreeXL %1).").arg(code);
    }
}

// The library opens files by name only: it gets the name of a file that lives in memory.
int openInMemory(const QByteArray& bytes, const void** handle)
{
    // The name is only a label and need not be unique. The close-on-exec flag keeps the workbook's
    // bytes from programs started meanwhile.
    const int fd = memfd_create("planilha", MFD_CLOEXEC);
    if (fd < 0)
        return FREEXL_FILE_NOT_FOUND;
    qint64 done = 0;
    // One write may take fewer bytes than asked, so it goes on from where the last one stopped.
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
        if (n <= 0) {
            ::close(fd);
            return FREEXL_FILE_NOT_FOUND;
        }
        done += n;
    }
    // Opening the /proc name gives the library its own read position at the start, though the
    // writes left this descriptor at the end. Closing ours afterwards does not free the memory
    // while the library holds the file open.
    const int rc = freexl_open(QByteArray("/proc/self/fd/" + QByteArray::number(fd)).constData(), handle);
    ::close(fd);
    return rc;
}

// open() must succeed before read() is called. Three lists run in step, one entry per worksheet:
// names, the library's sheet indexes, and the cells that need a mark.
class OlderSource : public Workbook::Source {
public:
    OlderSource(const QString& path, const ReadLimits& limits) : path_(path), limits_(limits) {}
    // The handle is still null when open() failed before the library gave one.
    ~OlderSource() override
    {
        if (handle_)
            freexl_close(handle_);
    }

    // Takes the file by value, so the changes to the counts do not reach the caller's bytes.
    QString open(QByteArray file, const Stream& stream, const Survey& survey)
    {
        for (const OlderCell& c : survey.olderCells) {
            // An error value has no count to change; read() deals with it.
            if (c.countAt < 0)
                continue;
            // Each byte is looked up by itself, since the count may straddle two pieces that lie
            // apart in the file: at stream offset 511 with 512-byte pieces, the low byte ends one
            // piece and the high byte starts the next. A count of 300 (0x012C) is written as 0x2C,
            // then 0x01.
            file[stream.fileOffset(c.countAt)] = char(c.held & 0xFF);
            file[stream.fileOffset(c.countAt + 1)] = char(c.held >> 8);
        }
        const int rc = openInMemory(file, &handle_);
        // The memory file holds the bytes now, so this copy is released early.
        file.clear();
        // Success without a handle is treated as a broken file too.
        if (rc != FREEXL_OK || !handle_)
            return corrupt(path_, freexlError(rc == FREEXL_OK ? FREEXL_CRAFTED_FILE : rc));
        QHash<qint32, QList<OlderCell>> bySheet;
        for (const OlderCell& c : survey.olderCells)
            bySheet[c.sheet] << c;
        // Stays 0 if the call below fails, and then no sheet is listed.
        unsigned int sheets = 0;
        freexl_get_info(handle_, FREEXL_BIFF_SHEET_COUNT, &sheets);
        for (unsigned int i = 0; i < sheets && i < 0xFFFF; ++i) {
            const char* raw = nullptr;
            if (freexl_get_worksheet_name(handle_, quint16(i), &raw) != FREEXL_OK)
                continue;
            const QString name = QString::fromUtf8(raw ? raw : "");
            // The library's sheet index is matched to the survey's entries by position, so a sheet
            // skipped in this loop must still use up its number.
            const qsizetype entry = qsizetype(i);
            const qsizetype bof = entry < survey.sheetOffsets.size() ? survey.sheetOffsets[entry] : -1;
            // Comes before the test of the sheet type: a cut chart sheet also makes the workbook
            // unreadable.
            if (bof >= 0 && bof == survey.cutSheet)
                return sheetCut(path_, name);
            // Only worksheets take a position; chart and macro sheets are skipped.
            if (entry < survey.worksheetTypes.size() && survey.worksheetTypes[entry] != 0)
                continue;
            names << name;
            // With a chart between two worksheets this holds 0 and 2, so read(2) selects the
            // library's sheet 2.
            indexes_ << quint16(i);
            marked_ << bySheet.take(qint32(bof));
        }
        // A cut sheet that matched no listed sheet is still an error, reported without a name.
        return survey.cutSheet >= 0 ? sheetCut(path_, QString()) : QString();
    }

    QString read(int index, Sheet* out) override
    {
        const QString& sheetName = names[index - 1];
        // The library works on one selected sheet at a time; the calls for dimensions and cells
        // below refer to this choice.
        int rc = freexl_select_active_worksheet(handle_, indexes_[index - 1]);
        unsigned int rows = 0;
        unsigned short cols = 0;
        if (rc == FREEXL_OK)
            rc = freexl_worksheet_dimensions(handle_, &rows, &cols);
        if (rc != FREEXL_OK)
            return corrupt(path_, freexlError(rc));
        // Checked before the walk, which visits the whole grid of rows and columns, empty cells
        // included.
        if (qint64(rows) > limits_.rows)
            return tooManyRows(path_, sheetName, limits_.rows);
        qint64 cells = 0;
        for (unsigned int r = 0; r < rows; ++r) {
            for (unsigned short c = 0; c < cols; ++c) {
                FreeXL_CellValue v;
                if ((rc = freexl_get_cell_value(handle_, r, c, &v)) != FREEXL_OK)
                    return corrupt(path_, freexlError(rc));
                Cell cell;
                if (QString e = convert(v, &cell); !e.isEmpty())
                    return e;
                // Empty cells do not count towards the limit.
                if (cell.type == CellType::Empty)
                    continue;
                if (++cells > limits_.cells)
                    return tooManyCells(path_, sheetName, limits_.cells);
                out->add(qint32(r + 1), c + 1, std::move(cell));
            }
        }
        // What the library reads of these cells is not their value.
        for (const OlderCell& c : marked_[index - 1]) {
            const qint32 row = c.row + 1;
            const int col = c.col + 1;
            // The grid pass has already read this text up to the shortened count; here it is only
            // marked as cut.
            if (c.countAt >= 0) {
                out->markUnreadable(path_, row, col, Sheet::Flaw::TextCut);
                continue;
            }
            Cell cell;
            cell.type = CellType::Text;
            cell.text = errorText(c.error);
            out->add(row, col, std::move(cell));
            out->markUnreadable(path_, row, col, Sheet::Flaw::ErrorValue);
        }
        return {};
    }

private:
    QString convert(const FreeXL_CellValue& v, Cell* cell) const
    {
        switch (v.type) {
        case FREEXL_CELL_INT:
            cell->type = CellType::Number;
            cell->number = v.value.int_value;
            break;
        case FREEXL_CELL_DOUBLE:
            cell->type = CellType::Number;
            cell->number = v.value.double_value;
            break;
        case FREEXL_CELL_TEXT:
        case FREEXL_CELL_SST_TEXT:
            // An empty text becomes an empty cell, which read() drops.
            cell->text = QString::fromUtf8(v.value.text_value);
            cell->type = cell->text.isEmpty() ? CellType::Empty : CellType::Text;
            break;
        case FREEXL_CELL_DATE:
        case FREEXL_CELL_DATETIME:
        case FREEXL_CELL_TIME: {
            // FreeXL gives "yyyy-MM-dd", "yyyy-MM-dd HH:mm:ss" or "HH:mm:ss".
            const QString t = QString::fromUtf8(v.value.text_value);
            const QDate d = QDate::fromString(t.left(10), QStringLiteral("yyyy-MM-dd"));
            // Both parts are cut from either end of the same text: "2024-03-05 06:00:00" gives its
            // first 10 and last 8 characters. For a plain date the time part is meaningless and is
            // not used.
            const QTime tm = QTime::fromString(t.right(8), QStringLiteral("HH:mm:ss"));
            cell->type = CellType::Date;
            // A time alone is a fraction of a day: 18:00:00 is 64800000 / 86400000 = 0.75. One
            // that cannot be parsed becomes 0, whereas a bad date is an error.
            if (v.type == FREEXL_CELL_TIME)
                cell->number = tm.isValid() ? tm.msecsSinceStartOfDay() / 86400000.0 : 0.0;
            else if (d.isValid())
                cell->number = serialOf(d, v.type == FREEXL_CELL_DATETIME ? tm : QTime(0, 0));
            else
                return corrupt(path_, QStringLiteral("data inválida \"%1\".").arg(t));
            break;
        }
        // Other types leave the cell as it was passed in.
        default:
            break;
        }
        return {};
    }

    QString path_;
    ReadLimits limits_;
    const void* handle_ = nullptr;
    // The library's index of each worksheet, with gaps where other sheet types were skipped.
    QList<quint16> indexes_;
    QList<QList<OlderCell>> marked_; // by worksheet position
};

} // namespace

std::unique_ptr<Workbook::Source> openOlder(const QString& path, const ReadLimits& limits, QByteArray file,
                                            const Stream& stream, const Survey& survey, QString* error)
{
    auto s = std::make_unique<OlderSource>(path, limits);
    *error = s->open(std::move(file), stream, survey);
    // Returned even when opening failed, so the caller must look at the error before using it.
    return s;
}

} // namespace qor::sheet::detail::xls
