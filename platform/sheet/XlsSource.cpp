// .xls cells. The file is first walked here (compound file, then the BIFF records) to check its
// sizes against the limits before anything is allocated for its cells: FreeXL, which reads the
// older workbooks, loads every sheet at once as a grid of rows x columns taken from the file.
#include "platform/failure/Failure.h"
#include "platform/sheet/SheetReadSupport.h"

#include <QFile>
#include <QHash>

#include <freexl.h>

#include <cmath>
#include <cstring>

namespace qor::sheet::detail {

namespace {

constexpr quint32 kEndOfChain = 0xFFFFFFFE;
constexpr quint32 kMaxRegular = 0xFFFFFFFA;

quint16 u16(const uchar* p)
{
    return quint16(p[0] | (p[1] << 8));
}
quint32 u32(const uchar* p)
{
    return quint32(p[0]) | (quint32(p[1]) << 8) | (quint32(p[2]) << 16) | (quint32(p[3]) << 24);
}

// What the walk learns of the workbook.
struct Survey {
    QString error; // the file is not a readable compound file / workbook stream
    bool encrypted = false;
    bool biff8 = false;    // the globals are of the current format
    bool formulas = false; // some sheet holds a formula
    qint64 strings = 0;    // unique texts of the shared-string table
    qint64 gridCells = 0;  // cells FreeXL will allocate, over all sheets
    qint64 maxRows = 0;    // rows of the tallest sheet
    // Every cell and row record counts, whatever cell it names: a file of records that repeat one
    // cell allocates little but would keep FreeXL busy for long.
    qint64 cellRecords = 0;    // over all sheets
    qint64 maxRowRecords = 0;  // ROW records of the sheet that has most
    QList<int> worksheetTypes; // sheet type of each sheet entry, in order (0 = worksheet)
    // A sheet without declared dimensions sends FreeXL through a second pass that puts the cells
    // of later sheets in the wrong place (chart sheets have none).
    bool undimensioned = false;
};

class Compound {
public:
    explicit Compound(const QByteArray& file) : f_(file) {}

    // The workbook stream, or an empty array with *error set.
    QByteArray workbookStream(QString* error)
    {
        const uchar* h = reinterpret_cast<const uchar*>(f_.constData());
        if (f_.size() < 512)
            return fail(error, QStringLiteral("cabeçalho incompleto."));
        const int shift = u16(h + 30);
        if (shift != 9 && shift != 12)
            return fail(error, QStringLiteral("tamanho de setor inválido."));
        sector_ = 1 << shift;
        const quint32 fatSectors = u32(h + 44);
        const quint32 firstDir = u32(h + 48);
        cutoff_ = u32(h + 56);
        const quint32 firstMiniFat = u32(h + 60);
        quint32 difat = u32(h + 68);
        const qint64 total = f_.size() / sector_;
        if (fatSectors > quint32(total))
            return fail(error, QStringLiteral("tabela de alocação inválida."));
        // The allocation table, from the header's list and the chained extension sectors.
        QList<quint32> fatIds;
        for (int i = 0; i < 109 && quint32(fatIds.size()) < fatSectors; ++i)
            fatIds << u32(h + 76 + 4 * i);
        for (qint64 guard = 0; quint32(fatIds.size()) < fatSectors && difat <= kMaxRegular; ++guard) {
            const uchar* s = at(difat);
            if (!s || guard > total)
                return fail(error, QStringLiteral("tabela de alocação inválida."));
            for (int i = 0; i < sector_ / 4 - 1 && quint32(fatIds.size()) < fatSectors; ++i)
                fatIds << u32(s + 4 * i);
            difat = u32(s + sector_ - 4);
        }
        for (quint32 id : fatIds) {
            const uchar* s = at(id);
            if (!s)
                return fail(error, QStringLiteral("tabela de alocação inválida."));
            for (int i = 0; i < sector_ / 4; ++i)
                fat_ << u32(s + 4 * i);
        }
        const QByteArray dir = chain(fat_, firstDir, -1, error);
        if (!error->isEmpty())
            return {};
        quint32 rootStart = kEndOfChain, bookStart = kEndOfChain;
        qint64 rootSize = 0, bookSize = -1;
        for (qsizetype e = 0; e + 128 <= dir.size(); e += 128) {
            const uchar* d = reinterpret_cast<const uchar*>(dir.constData()) + e;
            const int nameBytes = qBound(0, int(u16(d + 64)), 64);
            const QString name =
                QString::fromUtf16(reinterpret_cast<const char16_t*>(d), qMax(0, nameBytes / 2 - 1)).toLower();
            const quint64 size = sector_ == 512 ? u32(d + 120) : (quint64(u32(d + 124)) << 32 | u32(d + 120));
            if (d[66] == 5) {
                rootStart = u32(d + 116);
                rootSize = qint64(qMin<quint64>(size, quint64(f_.size())));
            } else if (d[66] == 2 && (name == "workbook" || name == "book") && bookSize < 0) {
                bookStart = u32(d + 116);
                if (size > quint64(f_.size()))
                    return fail(error, QStringLiteral("fluxo da pasta de trabalho inválido."));
                bookSize = qint64(size);
            }
        }
        if (bookSize < 0)
            return fail(error, QStringLiteral("não há pasta de trabalho no arquivo."));
        if (quint64(bookSize) >= cutoff_)
            return chain(fat_, bookStart, bookSize, error);
        // A small stream lives in the mini stream, in 64-byte pieces of its own table.
        const QByteArray miniFatBytes = chain(fat_, firstMiniFat, -1, error);
        if (!error->isEmpty())
            return {};
        QList<quint32> miniFat;
        for (qsizetype i = 0; i + 4 <= miniFatBytes.size(); i += 4)
            miniFat << u32(reinterpret_cast<const uchar*>(miniFatBytes.constData()) + i);
        const QByteArray mini = chain(fat_, rootStart, rootSize, error);
        if (!error->isEmpty())
            return {};
        QByteArray out;
        quint32 id = bookStart;
        for (qint64 guard = 0; out.size() < bookSize; ++guard) {
            if (id >= quint32(miniFat.size()) || qint64(id + 1) * 64 > mini.size() || guard > miniFat.size())
                return fail(error, QStringLiteral("fluxo reduzido inválido."));
            out.append(mini.constData() + qint64(id) * 64, 64);
            id = miniFat[id];
        }
        out.truncate(bookSize);
        return out;
    }

private:
    QByteArray fail(QString* error, const QString& why)
    {
        *error = why;
        return {};
    }

    const uchar* at(quint32 id) const
    {
        const qint64 off = (qint64(id) + 1) * sector_;
        if (id > kMaxRegular || off + sector_ > f_.size())
            return nullptr;
        return reinterpret_cast<const uchar*>(f_.constData()) + off;
    }

    // Follows a chain of sectors; `size` < 0 takes the whole chain.
    QByteArray chain(const QList<quint32>& table, quint32 start, qint64 size, QString* error)
    {
        QByteArray out;
        quint32 id = start;
        qint64 guard = 0;
        while (id != kEndOfChain && (size < 0 || out.size() < size)) {
            const uchar* s = at(id);
            if (!s || id >= quint32(table.size()) || ++guard > table.size())
                return fail(error, QStringLiteral("cadeia de setores inválida."));
            out.append(reinterpret_cast<const char*>(s), sector_);
            id = table[id];
        }
        if (size >= 0) {
            if (out.size() < size)
                return fail(error, QStringLiteral("fluxo incompleto."));
            out.truncate(size);
        }
        return out;
    }

    const QByteArray& f_;
    int sector_ = 512;
    quint32 cutoff_ = 4096;
    QList<quint32> fat_;
};

// Walks the BIFF records: sheet entries, the shared-string count, password protection and, for
// each sheet, the grid FreeXL will allocate (its declared dimensions, or its farthest cell).
void surveyRecords(const QByteArray& stream, Survey* s)
{
    const uchar* p = reinterpret_cast<const uchar*>(stream.constData());
    const qsizetype n = stream.size();
    bool biff8 = true;
    qint64 dimRows = 0, dimCols = 0, maxRow = -1, maxCol = -1, rowRecords = 0;
    bool inSheet = false, dimensioned = false;
    auto closeSheet = [&] {
        if (!inSheet)
            return;
        s->undimensioned = s->undimensioned || !dimensioned;
        const qint64 rows = qMax(dimRows, maxRow + 1), cols = qMax(dimCols, maxCol + 1);
        s->gridCells += rows * cols;
        s->maxRows = qMax(s->maxRows, rows);
        s->maxRowRecords = qMax(s->maxRowRecords, rowRecords);
        inSheet = false;
    };
    // A text that runs past its record: FreeXL would read beyond the record it holds.
    auto textFits = [&](qsizetype at, qsizetype chars, bool flagged, const uchar* d, quint16 size) {
        if (s->encrypted) // bodies after FILEPASS are ciphered; their lengths mean nothing here
            return true;
        if (!flagged)
            return at + chars <= size;
        return at < size && at + 1 + chars * ((d[at] & 1) ? 2 : 1) <= size;
    };
    for (qsizetype i = 0; i + 4 <= n && s->error.isEmpty();) {
        const quint16 type = u16(p + i), size = u16(p + i + 2);
        const uchar* d = p + i + 4;
        // No record is longer than 8,224 bytes; one that runs past the stream is cut short.
        if (size > 8224 || i + 4 + size > n) {
            s->error = QStringLiteral("registro BIFF inválido (tipo %1, %2 bytes).")
                           .arg(type, 4, 16, QLatin1Char('0'))
                           .arg(size);
            break;
        }
        i += 4 + size;
        switch (type) {
        case 0x0809: // BOF
            if (size >= 4) {
                closeSheet();
                biff8 = u16(d) == 0x0600;
                if (u16(d + 2) == 0x0005 && s->worksheetTypes.isEmpty())
                    s->biff8 = biff8;
                inSheet = u16(d + 2) != 0x0005;
                dimRows = dimCols = rowRecords = 0;
                maxRow = maxCol = -1;
                dimensioned = false;
            }
            break;
        case 0x000A: // EOF
            closeSheet();
            break;
        case 0x002F: // FILEPASS
            s->encrypted = true;
            break;
        case 0x0085: // BOUNDSHEET
            if (size >= 6)
                s->worksheetTypes << d[5];
            if (size < 7 || !textFits(7, d[6], biff8, d, size))
                s->error = QStringLiteral("nome de planilha além do fim do registro.");
            break;
        case 0x00FC: // SST
            if (size >= 8)
                s->strings = u32(d + 4);
            break;
        case 0x0200: // DIMENSION
            dimensioned = true;
            if (biff8 && size >= 12) {
                dimRows = u32(d + 4);
                dimCols = u16(d + 10);
            } else if (size >= 8) {
                dimRows = u16(d + 2);
                dimCols = u16(d + 6);
            }
            break;
        case 0x0208: // ROW
            ++rowRecords;
            break;
        case 0x0204: // LABEL
        case 0x00D6: // RSTRING
            if (size < 8 || !textFits(8, u16(d + 6), biff8, d, size))
                s->error = QStringLiteral("texto de célula além do fim do registro.");
            [[fallthrough]];
        case 0x0006: // FORMULA
            s->formulas = s->formulas || type == 0x0006;
            [[fallthrough]];
        case 0x0201: // BLANK
        case 0x0203: // NUMBER
        case 0x0205: // BOOLERR
        case 0x027E: // RK
        case 0x00FD: // LABELSST
            ++s->cellRecords;
            if (size >= 4) {
                maxRow = qMax<qint64>(maxRow, u16(d));
                maxCol = qMax<qint64>(maxCol, u16(d + 2));
            }
            break;
        case 0x00BD: // MULRK
        case 0x00BE: // MULBLANK
            if (size >= 6) {
                maxRow = qMax<qint64>(maxRow, u16(d));
                maxCol = qMax<qint64>(maxCol, u16(d + size - 2));
                s->cellRecords += qMax<qint64>(1, qint64(u16(d + size - 2)) - u16(d + 2) + 1);
            } else {
                ++s->cellRecords;
            }
            break;
        default:
            break;
        }
    }
    closeSheet();
}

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

// A record's body and the CONTINUE records after it, read as one run of bytes. A text whose
// characters go on in the next record starts there again with its own flag byte.
class Pieces {
public:
    Pieces(const QByteArray& stream, qsizetype record)
    {
        const uchar* p = reinterpret_cast<const uchar*>(stream.constData());
        for (qsizetype i = record; i + 4 <= stream.size();) {
            const quint16 size = u16(p + i + 2);
            if (i + 4 + size > stream.size() || (i != record && u16(p + i) != 0x003C))
                break;
            parts_.append({p + i + 4, size});
            i += 4 + size;
        }
    }

    bool read8(quint8* v) { return bytes(v, 1); }
    bool read16(quint16* v) { return bytes(v, 2); }
    bool read32(quint32* v) { return bytes(v, 4); }
    bool skip(qint64 n)
    {
        while (n > 0) {
            if (!next())
                return false;
            const qint64 step = qMin<qint64>(n, parts_[part_].second - pos_);
            pos_ += step;
            n -= step;
        }
        return true;
    }
    // `chars` characters, one or two bytes each as `highByte` says, then as each new record says.
    bool text(qsizetype chars, bool highByte, QString* out)
    {
        out->clear();
        out->reserve(chars);
        for (qsizetype i = 0; i < chars; ++i) {
            if (pos_ == parts_.value(part_).second) {
                quint8 flag = 0;
                if (!next() || !read8(&flag))
                    return false;
                highByte = flag & 1;
            }
            quint16 c = 0;
            if (!bytes(&c, highByte ? 2 : 1))
                return false;
            out->append(QChar(c));
        }
        return true;
    }

private:
    bool next()
    {
        while (part_ < parts_.size() && pos_ == parts_[part_].second) {
            ++part_;
            pos_ = 0;
        }
        return part_ < parts_.size();
    }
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
bool recordText(const QByteArray& stream, qsizetype record, qsizetype at, bool longCount, QString* out)
{
    Pieces in(stream, record);
    quint16 count = 0;
    quint8 count8 = 0, flag = 0;
    if (!in.skip(at) || !(longCount ? in.read16(&count) : in.read8(&count8)))
        return false;
    return in.read8(&flag) && in.text(longCount ? count : count8, flag & 1, out);
}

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

QString errorText(quint8 code)
{
    switch (code) {
    case 0x00:
        return QStringLiteral("#NULL!");
    case 0x07:
        return QStringLiteral("#DIV/0!");
    case 0x0F:
        return QStringLiteral("#VALUE!");
    case 0x17:
        return QStringLiteral("#REF!");
    case 0x1D:
        return QStringLiteral("#NAME?");
    case 0x24:
        return QStringLiteral("#NUM!");
    default:
        return QStringLiteral("#N/A");
    }
}

// Workbooks of the current format (BIFF8) are read from their records here: the library reads
// no formula's result, and a workbook whose text table holds an empty text it does not open at
// all. Older workbooks (BIFF5, 8-bit texts in a code page) go through the library.
class XlsSource : public Workbook::Source {
public:
    XlsSource(const QString& path, const ReadLimits& limits) : path_(path), limits_(limits) {}
    ~XlsSource() override
    {
        if (handle_)
            freexl_close(handle_);
    }

    QString open()
    {
        QFile f(path_);
        if (!f.open(QIODevice::ReadOnly))
            return QStringLiteral("O arquivo \"%1\" não pode ser aberto: %2").arg(shown(path_), FileErrorText(f));
        const QByteArray bytes = f.read(limits_.fileBytes + 1);
        f.close();
        if (bytes.size() > limits_.fileBytes)
            return QStringLiteral("O arquivo \"%1\" excede o limite de %2 de uma planilha.")
                .arg(shown(path_), megabytes(limits_.fileBytes));
        QString why;
        Survey survey;
        {
            Compound cf(bytes);
            stream_ = cf.workbookStream(&why);
            if (!why.isEmpty())
                return corrupt(path_, why);
            surveyRecords(stream_, &survey);
        }
        if (survey.encrypted)
            return QStringLiteral("O arquivo \"%1\" está protegido por senha e não pode ser lido.").arg(shown(path_));
        if (!survey.error.isEmpty())
            return corrupt(path_, survey.error);
        if (survey.undimensioned && !survey.biff8)
            return QStringLiteral("O arquivo \"%1\" tem folhas que não podem ser lidas no formato .xls (gráficos ou "
                                  "folhas sem dimensões). Salve-o como .xlsx e tente de novo.")
                .arg(shown(path_));
        if (survey.strings > limits_.sharedStrings)
            return tooManyStrings(path_, limits_.sharedStrings);
        if (survey.maxRows > limits_.rows || survey.maxRowRecords > limits_.rows)
            return tooManyRows(path_, QString(), limits_.rows);
        if (survey.gridCells > limits_.cells || survey.cellRecords > limits_.cells)
            return tooManyCells(path_, QString(), limits_.cells);
        if (survey.biff8)
            return readGlobals();
        stream_.clear();
        if (survey.formulas)
            return QStringLiteral("O arquivo \"%1\" tem fórmulas num formato .xls antigo, cujos resultados não podem "
                                  "ser lidos. Salve-o como .xlsx e tente de novo.")
                .arg(shown(path_));
        return openLibrary(survey);
    }

    QString read(int index, Sheet* out) override
    {
        return stream_.isEmpty() ? readLibrary(index, out) : readRecords(index, out);
    }

private:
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
            case 0x041E: // FORMAT
                if (size >= 2 && recordText(stream_, at, 2, true, &text))
                    formats.insert(u16(d), text);
                break;
            case 0x00E0: // XF
                if (size >= 4)
                    xfFormats << u16(d + 2);
                break;
            case 0x0085: // BOUNDSHEET; only worksheets take a position
                if (size >= 6 && d[5] == 0) {
                    if (!recordText(stream_, at, 6, false, &text))
                        return corrupt(path_, QStringLiteral("nome de planilha além do fim do registro."));
                    names << text;
                    offsets_ << u32(d);
                }
                break;
            case 0x00FC: // SST
                if (QString e = readTexts(at); !e.isEmpty())
                    return corrupt(path_, e);
                break;
            default:
                break;
            }
        }
        for (int id : xfFormats)
            xfKinds_ << dateKind(id, formats.value(id));
        return {};
    }

    // The shared-string table: rich-text runs and phonetic data are skipped.
    QString readTexts(qsizetype record)
    {
        Pieces in(stream_, record);
        quint32 total = 0, unique = 0;
        if (!in.read32(&total) || !in.read32(&unique))
            return QStringLiteral("tabela de textos inválida.");
        texts_.reserve(qsizetype(qMin<quint32>(unique, quint32(limits_.sharedStrings))));
        QString text;
        for (quint32 k = 0; k < unique; ++k) {
            quint16 chars = 0, runs = 0;
            quint8 flags = 0;
            quint32 extra = 0;
            if (!in.read16(&chars) || !in.read8(&flags) || ((flags & 0x08) && !in.read16(&runs)) ||
                ((flags & 0x04) && !in.read32(&extra)) || !in.text(chars, flags & 1, &text) ||
                !in.skip(qint64(runs) * 4 + extra))
                return QStringLiteral("tabela de textos além do fim do registro.");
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

    QString readRecords(int index, Sheet* out)
    {
        const QString& sheetName = names[index - 1];
        const uchar* p = reinterpret_cast<const uchar*>(stream_.constData());
        qsizetype i = offsets_[index - 1];
        if (i + 4 > stream_.size() || u16(p + i) != 0x0809)
            return corrupt(path_, QStringLiteral("planilha \"%1\" não encontrada no arquivo.").arg(sheetName));
        qint64 cells = 0;
        int depth = 0;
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
            if (size < 6)
                continue;
            const quint16 row = u16(d), col = u16(d + 2), xf = u16(d + 4);
            switch (type) {
            case 0x0203: // NUMBER
                if (size >= 14) {
                    double v = 0;
                    std::memcpy(&v, d + 6, sizeof v);
                    fits = add(row, col, numberCell(v, xf));
                }
                break;
            case 0x027E: // RK
                if (size >= 10)
                    fits = add(row, col, numberCell(rkValue(u32(d + 6)), xf));
                break;
            case 0x00BD: // MULRK: (format, value) pairs from the first column on
                for (qsizetype k = 4, c = col; k + 6 <= size - 2 && fits; k += 6, ++c)
                    fits = add(row, int(c), numberCell(rkValue(u32(d + k + 2)), u16(d + k)));
                break;
            case 0x00FD: // LABELSST
                if (size >= 10) {
                    const quint32 k = u32(d + 6);
                    if (k >= quint32(texts_.size()))
                        return corrupt(path_, QStringLiteral("texto compartilhado inexistente (%1).").arg(k));
                    fits = add(row, col, textCell(texts_[qsizetype(k)]));
                }
                break;
            case 0x0204: // LABEL
            case 0x00D6: // RSTRING
                if (!recordText(stream_, at, 6, true, &text))
                    return corrupt(path_, QStringLiteral("texto de célula além do fim do registro."));
                fits = add(row, col, textCell(text));
                break;
            case 0x0205: // BOOLERR
                if (size >= 8) {
                    Cell c = d[7] ? textCell(errorText(d[6])) : boolCell(d[6]);
                    fits = add(row, col, std::move(c));
                }
                break;
            case 0x0006: { // FORMULA: its last result, as the program that saved it calculated it
                if (size < 14)
                    break;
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
                    fits = add(row, col, textCell(errorText(r[2])));
                } // 3: an empty text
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
        return {};
    }

    QString openLibrary(const Survey& survey)
    {
        const int rc = freexl_open(QFile::encodeName(path_).constData(), &handle_);
        if (rc != FREEXL_OK || !handle_)
            return corrupt(path_, freexlError(rc == FREEXL_OK ? FREEXL_CRAFTED_FILE : rc));
        unsigned int sheets = 0;
        freexl_get_info(handle_, FREEXL_BIFF_SHEET_COUNT, &sheets);
        for (unsigned int i = 0; i < sheets && i < 0xFFFF; ++i) {
            // Only worksheets take a position; chart and macro sheets are skipped.
            if (qsizetype(i) < survey.worksheetTypes.size() && survey.worksheetTypes[qsizetype(i)] != 0)
                continue;
            const char* name = nullptr;
            if (freexl_get_worksheet_name(handle_, quint16(i), &name) != FREEXL_OK)
                continue;
            names << QString::fromUtf8(name ? name : "");
            indexes_ << quint16(i);
        }
        return {};
    }

    QString readLibrary(int index, Sheet* out)
    {
        const QString& sheetName = names[index - 1];
        int rc = freexl_select_active_worksheet(handle_, indexes_[index - 1]);
        unsigned int rows = 0;
        unsigned short cols = 0;
        if (rc == FREEXL_OK)
            rc = freexl_worksheet_dimensions(handle_, &rows, &cols);
        if (rc != FREEXL_OK)
            return corrupt(path_, freexlError(rc));
        if (qint64(rows) > limits_.rows)
            return tooManyRows(path_, sheetName, limits_.rows);
        qint64 cells = 0;
        for (unsigned int r = 0; r < rows; ++r) {
            for (unsigned short c = 0; c < cols; ++c) {
                FreeXL_CellValue v;
                if ((rc = freexl_get_cell_value(handle_, r, c, &v)) != FREEXL_OK)
                    return corrupt(path_, freexlError(rc));
                Cell cell;
                switch (v.type) {
                case FREEXL_CELL_INT:
                    cell.type = CellType::Number;
                    cell.number = v.value.int_value;
                    break;
                case FREEXL_CELL_DOUBLE:
                    cell.type = CellType::Number;
                    cell.number = v.value.double_value;
                    break;
                case FREEXL_CELL_TEXT:
                case FREEXL_CELL_SST_TEXT:
                    cell.text = QString::fromUtf8(v.value.text_value);
                    cell.type = cell.text.isEmpty() ? CellType::Empty : CellType::Text;
                    break;
                case FREEXL_CELL_DATE:
                case FREEXL_CELL_DATETIME:
                case FREEXL_CELL_TIME: {
                    // FreeXL gives "yyyy-MM-dd", "yyyy-MM-dd HH:mm:ss" or "HH:mm:ss".
                    const QString t = QString::fromUtf8(v.value.text_value);
                    const QDate d = QDate::fromString(t.left(10), QStringLiteral("yyyy-MM-dd"));
                    const QTime tm = QTime::fromString(t.right(8), QStringLiteral("HH:mm:ss"));
                    cell.type = CellType::Date;
                    if (v.type == FREEXL_CELL_TIME)
                        cell.number = tm.isValid() ? tm.msecsSinceStartOfDay() / 86400000.0 : 0.0;
                    else if (d.isValid())
                        cell.number = serialOf(d, v.type == FREEXL_CELL_DATETIME ? tm : QTime(0, 0));
                    else
                        return corrupt(path_, QStringLiteral("data inválida \"%1\".").arg(t));
                    break;
                }
                default:
                    break;
                }
                if (cell.type == CellType::Empty)
                    continue;
                if (++cells > limits_.cells)
                    return tooManyCells(path_, sheetName, limits_.cells);
                out->add(qint32(r + 1), c + 1, std::move(cell));
            }
        }
        return {};
    }

private:
    QString path_;
    ReadLimits limits_;
    // Read from the records:
    QByteArray stream_;
    QList<quint32> offsets_; // each worksheet's BOF in the stream
    QStringList texts_;
    QList<DateKind> xfKinds_;
    bool date1904_ = false;
    // Read through the library:
    const void* handle_ = nullptr;
    QList<quint16> indexes_;
};

} // namespace

std::unique_ptr<Workbook::Source> openXls(const QString& path, const ReadLimits& limits, QString* error)
{
    auto s = std::make_unique<XlsSource>(path, limits);
    *error = s->open();
    return s;
}

} // namespace qor::sheet::detail
