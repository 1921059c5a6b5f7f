// The records of an .xls workbook stream: a walk that sizes the workbook before its cells are
// read, and the reading of record bodies that go on in CONTINUE records.
#include "platform/sheet/XlsFormat.h"

namespace qor::sheet::detail::xls {

Survey surveyRecords(const QByteArray& stream)
{
    Survey s;
    const uchar* p = reinterpret_cast<const uchar*>(stream.constData());
    const qsizetype n = stream.size();
    bool biff8 = true;
    qint64 dimRows = 0, dimCols = 0, maxRow = -1, maxCol = -1, rowRecords = 0;
    qsizetype sheet = -1; // the BOF offset of the sheet being walked
    bool dimensioned = false;
    auto closeSheet = [&] {
        if (sheet < 0)
            return;
        s.undimensioned = s.undimensioned || !dimensioned;
        const qint64 rows = qMax(dimRows, maxRow + 1), cols = qMax(dimCols, maxCol + 1);
        s.gridCells += rows * cols;
        s.maxRows = qMax(s.maxRows, rows);
        s.maxRowRecords = qMax(s.maxRowRecords, rowRecords);
        sheet = -1;
    };
    // A text that runs past its record: FreeXL would read beyond the record it holds.
    auto textFits = [&](qsizetype at, qsizetype chars, bool flagged, const uchar* d, quint16 size) {
        if (s.encrypted) // bodies after FILEPASS are ciphered; their lengths mean nothing here
            return true;
        if (!flagged)
            return at + chars <= size;
        return at < size && at + 1 + chars * ((d[at] & 1) ? 2 : 1) <= size;
    };
    qsizetype i = 0;
    for (; i + 4 <= n && s.error.isEmpty();) {
        const quint16 type = u16(p + i), size = u16(p + i + 2);
        const uchar* d = p + i + 4;
        // No record is longer than 8,224 bytes; one that runs past the stream is cut short.
        if (size > 8224 || i + 4 + size > n) {
            if (size <= 8224 && sheet >= 0)
                break; // the stream ends inside a sheet's record
            s.error = QStringLiteral("registro BIFF inválido (tipo %1, %2 bytes).")
                          .arg(type, 4, 16, QLatin1Char('0'))
                          .arg(size);
            return s;
        }
        const qsizetype record = i;
        i += 4 + size;
        switch (type) {
        case 0x0809: // BOF
            if (size >= 4) {
                closeSheet();
                biff8 = u16(d) == 0x0600;
                if (u16(d + 2) == 0x0005 && s.worksheetTypes.isEmpty())
                    s.biff8 = biff8;
                if (u16(d + 2) != 0x0005)
                    sheet = record;
                dimRows = dimCols = rowRecords = 0;
                maxRow = maxCol = -1;
                dimensioned = false;
            }
            break;
        case 0x000A: // EOF
            closeSheet();
            break;
        case 0x002F: // FILEPASS
            s.encrypted = true;
            break;
        case 0x0085: // BOUNDSHEET
            if (size >= 6) {
                s.worksheetTypes << d[5];
                s.sheetOffsets << u32(d);
            }
            if (size < 7 || !textFits(7, d[6], biff8, d, size))
                s.error = QStringLiteral("nome de planilha além do fim do registro.");
            break;
        case 0x00FC: // SST: every table counts, as the reader loads them all
            if (size >= 8)
                s.strings += u32(d + 4);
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
            if (size < 8) {
                s.error = QStringLiteral("texto de célula além do fim do registro.");
            } else if (!textFits(8, u16(d + 6), biff8, d, size)) {
                // The older format's writers cut a long text at its record's end (the rest goes
                // into CONTINUE records, which are not read): read as far as the record holds.
                if (biff8)
                    s.error = QStringLiteral("texto de célula além do fim do registro.");
                else
                    s.olderCells.push_back(
                        {qint32(sheet), u16(d), u16(d + 2), qint32(record + 10), quint16(size - 8), 0});
            }
            [[fallthrough]];
        case 0x0006: // FORMULA
            s.formulas = s.formulas || type == 0x0006;
            [[fallthrough]];
        case 0x0201: // BLANK
        case 0x0203: // NUMBER
        case 0x0205: // BOOLERR
        case 0x027E: // RK
        case 0x00FD: // LABELSST
            ++s.cellRecords;
            if (size >= 4) {
                maxRow = qMax<qint64>(maxRow, u16(d));
                maxCol = qMax<qint64>(maxCol, u16(d + 2));
            }
            if (type == 0x0205 && !biff8 && size >= 8 && d[7])
                s.olderCells.push_back({qint32(sheet), u16(d), u16(d + 2), -1, 0, d[6]});
            break;
        case 0x00BD: // MULRK
        case 0x00BE: // MULBLANK
            if (size >= 6) {
                maxRow = qMax<qint64>(maxRow, u16(d));
                maxCol = qMax<qint64>(maxCol, u16(d + size - 2));
                s.cellRecords += qMax<qint64>(1, qint64(u16(d + size - 2)) - u16(d + 2) + 1);
            } else {
                ++s.cellRecords;
            }
            break;
        default:
            break;
        }
    }
    if (sheet >= 0) // the stream ends before the sheet's EOF
        s.cutSheet = sheet;
    closeSheet();
    return s;
}

QString sheetCut(const QString& path, const QString& sheet)
{
    if (sheet.isEmpty()) // a sheet no entry names
        return corrupt(path, QStringLiteral("fluxo incompleto."));
    return QStringLiteral("A planilha \"%1\" do arquivo \"%2\" termina antes do seu fim: o arquivo está incompleto "
                          "ou corrompido.")
        .arg(sheet, shown(path));
}

Pieces::Pieces(const QByteArray& stream, qsizetype record)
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

qint64 Pieces::size() const
{
    qint64 total = 0;
    for (const auto& part : parts_)
        total += part.second;
    return total;
}

bool Pieces::skip(qint64 n)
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

bool Pieces::text(qsizetype chars, bool highByte, QString* out)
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

bool Pieces::next()
{
    while (part_ < parts_.size() && pos_ == parts_[part_].second) {
        ++part_;
        pos_ = 0;
    }
    return part_ < parts_.size();
}

bool recordText(const QByteArray& stream, qsizetype record, qsizetype at, bool longCount, QString* out)
{
    Pieces in(stream, record);
    quint16 count = 0;
    quint8 count8 = 0, flag = 0;
    if (!in.skip(at) || !(longCount ? in.read16(&count) : in.read8(&count8)))
        return false;
    return in.read8(&flag) && in.text(longCount ? count : count8, flag & 1, out);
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

} // namespace qor::sheet::detail::xls
