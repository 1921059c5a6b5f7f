// The cells and formula results of .xls workbooks of the current format (BIFF8), read from the
// records: the library reads no formula's result, and a workbook whose text table holds an empty
// text it does not open at all.
#include "platform/sheet/XlsFormat.h"

#include <QHash>

#include <cmath>
#include <cstring>

namespace qor::sheet::detail::xls {

namespace {

double rkValue(quint32 rk)
{
    double v = 0;
    if (rk & 2) {
        v = double(qint32(rk) >> 2);
    } else {
        const quint64 bits = quint64(rk & 0xFFFFFFFCu) << 32;
        std::memcpy(&v, &bits, sizeof v);
    }
    return rk & 1 ? v / 100 : v;
}

// The fewest bytes a cell record holds; 0 for records that are no cell.
int cellRecordSize(quint16 type)
{
    switch (type) {
    case 0x0203: // NUMBER
        return 14;
    case 0x027E: // RK
    case 0x00FD: // LABELSST
        return 10;
    case 0x0205: // BOOLERR
    case 0x0204: // LABEL
    case 0x00D6: // RSTRING
        return 8;
    case 0x0006: // FORMULA
        return 20;
    case 0x00BD: // MULRK
        return 12;
    default:
        return 0;
    }
}

class CurrentSource : public Workbook::Source {
public:
    CurrentSource(const QString& path, const ReadLimits& limits, QByteArray stream)
        : path_(path), limits_(limits), stream_(std::move(stream))
    {
    }

    // The workbook's globals: date system, number formats, cell formats, texts and sheets.
    QString readGlobals()
    {
        const uchar* p = reinterpret_cast<const uchar*>(stream_.constData());
        QHash<int, QString> formats;
        QList<int> xfFormats;
        QString text;
        for (qsizetype i = 0; i + 4 <= stream_.size();) {
            const quint16 type = u16(p + i), size = u16(p + i + 2);
            const uchar* d = p + i + 4;
            const qsizetype at = i;
            i += 4 + size;
            if (type == 0x000A) // EOF of the globals
                break;
            switch (type) {
            case 0x0022: // DATEMODE
                date1904_ = size >= 2 && u16(d) == 1;
                break;
            case 0x01C1: // RECALCID: a calculation engine left its results
                calculated_ = true;
                break;
            case 0x041E: // FORMAT
                if (size >= 2 && recordText(stream_, at, 2, true, &text))
                    formats.insert(u16(d), text);
                break;
            case 0x00E0: // XF
                if (size >= 4)
                    xfFormats << u16(d + 2);
                break;
            case 0x0085: // BOUNDSHEET; only worksheets take a position
                if (size >= 6) {
                    if (!recordText(stream_, at, 6, false, &text))
                        return corrupt(path_, QStringLiteral("nome de planilha além do fim do registro."));
                    sheetNames_.insert(u32(d), text);
                    if (d[5] == 0) {
                        names << text;
                        offsets_ << u32(d);
                    }
                }
                break;
            case 0x00FC: // SST
                if (QString e = readTexts(at); !e.isEmpty())
                    return e;
                break;
            default:
                break;
            }
        }
        for (int id : xfFormats)
            xfKinds_ << dateKind(id, formats.value(id));
        return {};
    }

    // The name of the sheet whose BOF record is at `offset`.
    QString sheetAt(qsizetype offset) const { return sheetNames_.value(quint32(offset)); }

    QString read(int index, Sheet* out) override
    {
        const QString& sheetName = names[index - 1];
        const uchar* p = reinterpret_cast<const uchar*>(stream_.constData());
        qsizetype i = offsets_[index - 1];
        if (i + 4 > stream_.size() || u16(p + i) != 0x0809)
            return corrupt(path_, QStringLiteral("planilha \"%1\" não encontrada no arquivo.").arg(sheetName));
        qint64 cells = 0;
        int depth = 0;
        // An empty text as a formula's result is taken from a program that calculated and saved
        // the workbook; a writer that calculates nothing leaves every result so.
        bool recalculated = calculated_;
        // A formula whose text result is in the STRING record that follows it.
        qint32 pendingRow = -1;
        int pendingCol = 0;
        QString text;
        auto add = [&](qint32 row, int col, Cell c) {
            if (c.type == CellType::Empty)
                return true;
            if (++cells > limits_.cells)
                return false;
            out->add(row + 1, col + 1, std::move(c));
            return true;
        };
        auto addError = [&](qint32 row, int col, quint8 code) {
            out->markUnreadable(path_, row + 1, col + 1, Sheet::Flaw::ErrorValue);
            return add(row, col, textCell(errorText(code)));
        };
        bool fits = true;
        while (i + 4 <= stream_.size() && fits) {
            const quint16 type = u16(p + i), size = u16(p + i + 2);
            const uchar* d = p + i + 4;
            const qsizetype at = i;
            i += 4 + size;
            if (i > stream_.size()) // a sheet offset that is no record's start
                return corrupt(path_, QStringLiteral("registro BIFF além do fim do arquivo."));
            if (type == 0x0809) {
                ++depth;
                continue;
            }
            if (type == 0x000A && --depth == 0)
                break;
            if (depth != 1)
                continue;
            if (pendingRow >= 0) {
                if (type == 0x0207) { // STRING
                    if (!recordText(stream_, at, 0, true, &text))
                        return corrupt(path_, QStringLiteral("texto de célula além do fim do registro."));
                    fits = add(pendingRow, pendingCol, textCell(text));
                    pendingRow = -1;
                    continue;
                }
                // SHRFMLA, ARRAY and TABLE may come between a formula and its text.
                if (type != 0x04BC && type != 0x0221 && type != 0x0236 && type != 0x003C)
                    return formulaWithoutResult(path_, sheetName, pendingRow + 1, pendingCol + 1);
            }
            if (type == 0x005F) // SAVERECALC: the program calculated the sheet before saving it
                recalculated = recalculated || (size >= 2 && u16(d) != 0);
            const int least = cellRecordSize(type);
            if (least == 0)
                continue;
            if (size < least)
                return sheetCut(path_, sheetName);
            const quint16 row = u16(d), col = u16(d + 2), xf = u16(d + 4);
            switch (type) {
            case 0x0203: { // NUMBER
                double v = 0;
                std::memcpy(&v, d + 6, sizeof v);
                fits = add(row, col, numberCell(v, xf));
                break;
            }
            case 0x027E: // RK
                fits = add(row, col, numberCell(rkValue(u32(d + 6)), xf));
                break;
            case 0x00BD: // MULRK: (format, value) pairs from the first column on
                for (qsizetype k = 4, c = col; k + 6 <= size - 2 && fits; k += 6, ++c)
                    fits = add(row, int(c), numberCell(rkValue(u32(d + k + 2)), u16(d + k)));
                break;
            case 0x00FD: { // LABELSST
                const quint32 k = u32(d + 6);
                if (k >= quint32(texts_.size()))
                    return corrupt(path_, QStringLiteral("texto compartilhado inexistente (%1).").arg(k));
                fits = add(row, col, textCell(texts_[qsizetype(k)]));
                break;
            }
            case 0x0204: // LABEL
            case 0x00D6: // RSTRING
                if (!recordText(stream_, at, 6, true, &text))
                    return corrupt(path_, QStringLiteral("texto de célula além do fim do registro."));
                fits = add(row, col, textCell(text));
                break;
            case 0x0205: // BOOLERR
                fits = d[7] ? addError(row, col, d[6]) : add(row, col, boolCell(d[6]));
                break;
            case 0x0006: { // FORMULA: its last result, as the program that saved it calculated it
                const uchar* r = d + 6;
                if (u16(r + 6) != 0xFFFF) {
                    double v = 0;
                    std::memcpy(&v, r, sizeof v);
                    fits = add(row, col, numberCell(v, xf));
                } else if (r[0] == 0) { // text, in the STRING record
                    pendingRow = row;
                    pendingCol = col;
                } else if (r[0] == 1) { // Boolean
                    fits = add(row, col, boolCell(r[2]));
                } else if (r[0] == 2) { // error
                    fits = addError(row, col, r[2]);
                } else if (!recalculated) { // 3: an empty text, that no program calculated
                    return formulaWithoutResult(path_, sheetName, row + 1, col + 1);
                }
                break;
            }
            default:
                break;
            }
        }
        if (!fits)
            return tooManyCells(path_, sheetName, limits_.cells);
        if (pendingRow >= 0)
            return formulaWithoutResult(path_, sheetName, pendingRow + 1, pendingCol + 1);
        if (depth != 0)
            return sheetCut(path_, sheetName);
        return {};
    }

private:
    // A shared-text table: rich-text runs and phonetic data are skipped. Every text takes at least
    // three bytes of its records (the survey held the count of all tables to the limit).
    QString readTexts(qsizetype record)
    {
        Pieces in(stream_, record);
        quint32 total = 0, unique = 0;
        if (!in.read32(&total) || !in.read32(&unique))
            return corrupt(path_, QStringLiteral("tabela de textos inválida."));
        if (qint64(unique) * 3 > in.size() - 8)
            return corrupt(path_, QStringLiteral("tabela de textos além do fim do registro."));
        texts_.reserve(texts_.size() + qsizetype(unique));
        QString text;
        for (quint32 k = 0; k < unique; ++k) {
            quint16 chars = 0, runs = 0;
            quint8 flags = 0;
            quint32 extra = 0;
            if (!in.read16(&chars) || !in.read8(&flags) || ((flags & 0x08) && !in.read16(&runs)) ||
                ((flags & 0x04) && !in.read32(&extra)) || !in.text(chars, flags & 1, &text) ||
                !in.skip(qint64(runs) * 4 + extra))
                return corrupt(path_, QStringLiteral("tabela de textos além do fim do registro."));
            texts_ << text;
        }
        return {};
    }

    Cell numberCell(double v, quint16 xf) const
    {
        Cell c;
        c.type = CellType::Number;
        c.number = v;
        const DateKind kind = xf < xfKinds_.size() ? xfKinds_[xf] : DateKind::None;
        if (kind == DateKind::None)
            return c;
        c.type = CellType::Date;
        if (date1904_)
            c.number += 1462;
        // What the format shows: the day, the time of day, or both.
        if (kind == DateKind::Day)
            c.number = std::floor(c.number);
        else if (kind == DateKind::Time)
            c.number -= std::floor(c.number);
        return c;
    }

    static Cell boolCell(bool value)
    {
        Cell c;
        c.type = CellType::Number;
        c.number = value ? 1 : 0;
        return c;
    }

    static Cell textCell(const QString& text)
    {
        Cell c;
        c.text = text;
        c.type = text.isEmpty() ? CellType::Empty : CellType::Text;
        return c;
    }

    QString path_;
    ReadLimits limits_;
    QByteArray stream_;
    QList<quint32> offsets_;             // each worksheet's BOF in the stream
    QHash<quint32, QString> sheetNames_; // every sheet's name by its BOF
    QStringList texts_;
    QList<DateKind> xfKinds_;
    bool date1904_ = false;
    bool calculated_ = false;
};

} // namespace

std::unique_ptr<Workbook::Source> openCurrent(const QString& path, const ReadLimits& limits, QByteArray stream,
                                              const Survey& survey, QString* error)
{
    auto s = std::make_unique<CurrentSource>(path, limits, std::move(stream));
    *error = s->readGlobals();
    if (error->isEmpty() && survey.cutSheet >= 0)
        *error = sheetCut(path, s->sheetAt(survey.cutSheet));
    return s;
}

} // namespace qor::sheet::detail::xls
