/*
 * Turns the planned columns of an export into text: streams the transaction rows record by record
 * into the output, and lays out the single header or trailer row as one line plus cells. A stored
 * value first becomes text, with ISO-shaped dates turned day first, and then passes through the
 * shared field formatter. Text output takes a shorter path where it can, appending pieces straight
 * to the line and reusing buffers. One sequence counter lives in the writer across calls, so the
 * transactions must be written before the trailer is formatted if its number is to follow theirs.
 */
#include "export/ExportWriter.h"

#include "export/ExportOutput.h"
#include "export/SortedRows.h"
#include "platform/progress/Progress.h"

#include <QElapsedTimer>
#include <cstdio>

namespace qor::exporting::detail {

namespace {

// Dates are stored as "yyyy-mm-dd[ hh:mm:ss]"; the layouts read them day first.
bool isIsoDate(const QString& t)
{
    // Only the shape is tested: 10 characters for a date, 19 with a time, digits and separators in
    // their places. Month and day ranges are not checked, so a text like "2024-99-99" counts as a
    // date too.
    if (t.size() != 10 && t.size() != 19)
        return false;
    for (int i = 0; i < t.size(); ++i) {
        const QChar c = t.at(i);
        const bool digit = c >= u'0' && c <= u'9';
        if (i == 4 || i == 7) {
            if (c != u'-')
                return false;
        } else if (i == 10) {
            if (c != u' ')
                return false;
        } else if (i == 13 || i == 16) {
            if (c != u':')
                return false;
        } else if (!digit) {
            return false;
        }
    }
    return true;
}

// "dd/mm/yyyy", with the time when it is not midnight unless `dayOnly` (date fields), into `out`.
void dayFirstInto(const QString& iso, bool dayOnly, QString& out)
{
    // "2024-03-05 14:30:00" gives "05/03/2024 14:30:00", while a midnight time or `dayOnly` gives
    // "05/03/2024". The time starts at index 11, after the blank.
    const bool time = !dayOnly && iso.size() == 19 && QStringView(iso).mid(11) != QLatin1String("00:00:00");
    out.resize(time ? 19 : 10);
    QChar* o = out.data();
    const QChar* i = iso.constData();
    // Characters are moved by fixed position, so `iso` must have passed isIsoDate, and `out` must
    // be a different string, since its first characters are overwritten before the year is read.
    o[0] = i[8], o[1] = i[9], o[2] = u'/', o[3] = i[5], o[4] = i[6], o[5] = u'/';
    o[6] = i[0], o[7] = i[1], o[8] = i[2], o[9] = i[3];
    if (time)
        for (int k = 10; k < 19; ++k)
            o[k] = i[k];
}

QString dayFirst(const QString& iso, bool dayOnly)
{
    QString out;
    dayFirstInto(iso, dayOnly, out);
    return out;
}

} // namespace

std::optional<QString> valueText(const QVariant& v, bool dateType)
{
    if (!v.isValid())
        return std::nullopt;
    switch (v.typeId()) {
    case QMetaType::LongLong:
        return QString::number(v.toLongLong());
    case QMetaType::Double:
        // Up to 15 significant digits with a decimal comma: 1234.5 becomes "1234,5".
        return QString::number(v.toDouble(), 'g', 15).replace(u'.', u',');
    case QMetaType::QByteArray:
        return QString::fromUtf8(v.toByteArray());
    default: {
        const QString t = v.toString();
        return isIsoDate(t) ? dayFirst(t, dateType) : t;
    }
    }
}

namespace {

// A stored value as the database layer gives it.
QVariant variantOf(const RowValue& v)
{
    switch (v.type) {
    case db::Statement::Type::Integer:
        return QVariant(v.integer);
    case db::Statement::Type::Real:
        return QVariant(v.real);
    case db::Statement::Type::Text:
        return QVariant(QString::fromUtf8(v.bytes.data(), qsizetype(v.bytes.size())));
    case db::Statement::Type::Blob:
        return QVariant(QByteArray(v.bytes.data(), qsizetype(v.bytes.size())));
    case db::Statement::Type::Null:
        break;
    }
    return QVariant();
}

// valueText of a stored value into `out`, reusing its room; false for Null. ASCII texts and
// integers are widened in place, the rest goes through valueText.
bool readValueText(const RowValue& v, bool dateType, QString& out, QString& scratch)
{
    switch (v.type) {
    case db::Statement::Type::Null:
        return false;
    case db::Statement::Type::Integer: {
        // The longest 64-bit value takes 20 characters with its sign, so the digits and the
        // terminator fit.
        char digits[24];
        const int n = std::snprintf(digits, sizeof digits, "%lld", static_cast<long long>(v.integer));
        out.resize(n);
        for (int k = 0; k < n; ++k)
            out[k] = QLatin1Char(digits[k]);
        return true;
    }
    case db::Statement::Type::Text: {
        const std::string_view u = v.bytes;
        scratch.resize(qsizetype(u.size()));
        QChar* o = scratch.data();
        for (size_t k = 0; k < u.size(); ++k) {
            if (static_cast<unsigned char>(u[k]) >= 0x80) {
                // The first non-ASCII byte drops the widening done so far and decodes the whole
                // text as UTF-8. The loop must stop here, because `o` points into the replaced
                // buffer.
                scratch = QString::fromUtf8(u.data(), qsizetype(u.size()));
                break;
            }
            o[k] = QLatin1Char(u[k]);
        }
        if (isIsoDate(scratch))
            dayFirstInto(scratch, dateType, out);
        else
            std::swap(out, scratch);
        return true;
    }
    default:
        // The dereference relies on Null having returned above; reals and blobs do yield a text.
        out = *valueText(variantOf(v), dateType);
        return true;
    }
}

} // namespace

qint64 RunWriter::writeTransactions(ExportOutput& out, const SectionPlan& plan, SortedRows& rows, qint64 count)
{
    QElapsedTimer shown;
    shown.start();
    const QVector<Column>& columns = plan.columns;
    QVector<SubstitutionStep> steps(columns.size());
    for (int j = 0; j < columns.size(); ++j)
        if (!columns[j].rules.empty()) {
            // The step keeps a pointer into the plan's columns, so the plan must stay alive and
            // unchanged while the records are written. Columns without rules keep an empty step,
            // which the `direct` test below relies on.
            const FieldRules* rules = &columns[j].rules;
            steps[j] = [rules](QString& value, const QString* beforeFill) { GetIfField(value, *rules, beforeFill); };
        }
    const bool wantCells = out.wantsCells();
    // Text files: the fields without substitutions append their pieces straight to the line.
    QVector<FieldShape> shapes(columns.size());
    QVector<bool> direct(columns.size(), false);
    for (int j = 0; j < columns.size(); ++j) {
        const Column& c = columns[j];
        FieldShape& f = shapes[j];
        f.type = c.fieldType;
        f.size = c.size;
        f.dateFormat = dateFormat_;
        f.currencyFormat = currencyFormat_;
        f.account = c.name == QLatin1String("ContaContabil");
        // The short path yields no cell, runs no substitution and draws no sequence number, so a
        // column needing one of these goes through FormatFieldValue.
        direct[j] = !wantCells && !steps[j] && c.kind != Column::Sequence;
    }
    QString value;
    QString scratch;
    const QString total = QString::number(count);
    QString line;
    QStringList cells;
    FieldInput in;
    in.dateFormat = dateFormat_;
    in.currencyFormat = currencyFormat_;
    std::vector<RowValue> row;
    const qint64 records = rows.size();
    qint64 i = 0;
    int pending = 0;
    while (i < records) {
        try {
            rows.row(i, row);
            line.truncate(0); // keeps its room from record to record
            cells.clear();
            for (int j = 0; j < columns.size(); ++j) {
                const Column& c = columns[j];
                if (direct[j]) {
                    if (c.kind == Column::Table) {
                        // For Null, `value` still holds the text of an earlier field; the flag
                        // passed on, not the text, marks the field as missing.
                        const bool present = readValueText(row[size_t(c.sqlIndex)], c.type == kData, value, scratch);
                        AppendFieldPiece(line, shapes[j], value, !present);
                    } else {
                        AppendFieldPiece(line, shapes[j], c.value ? QStringView(*c.value) : QStringView(), !c.value);
                    }
                    continue;
                }
                in.column = c.name;
                in.type = c.fieldType;
                in.size = c.size;
                // `in` is reused for each column, so the flag must be reset or a column after a
                // sequence would be treated as one.
                in.sequence = false;
                if (c.kind == Column::Table) {
                    in.value = valueText(variantOf(row[size_t(c.sqlIndex)]), c.type == kData);
                } else {
                    in.value = c.value;
                    if (c.kind == Column::Sequence) {
                        in.sequence = true;
                        // Incremented before use: a new writer starts at 1, and two sequence
                        // columns in one record take 1 and 2.
                        in.sequenceValue = QString::number(++autoNumero_);
                    }
                }
                const FieldOutput o = FormatFieldValue(in, steps[j]);
                line += o.piece;
                if (wantCells)
                    cells << o.cell;
            }
        } catch (const std::exception& e) {
            // Covers reading and formatting the row only; an exception from out.record below
            // leaves without this section tag.
            throw BuilderFailure{Section::Transaction, AsFailure(e)};
        }
        out.record(line, cells);
        ++i;
        // One step per record, handed over in batches: the window repaints on a new percentage only.
        if (++pending >= 256) {
            progress::IncrementaProgressBar(pending);
            pending = 0;
        }
        if (shown.elapsed() >= 200) {
            progress::ProgressFile(QStringLiteral("Isso pode levar alguns segundos...") + QString::number(i + 1) +
                                   u'/' + total);
            shown.restart();
        }
    }
    // Hands over the rest of the last batch: 600 records are reported as 256, 256 and 88.
    if (pending > 0)
        progress::IncrementaProgressBar(pending);
    rows.clear();
    return i;
}

void RunWriter::formatSectionRow(Section s, const SectionRow& r, QString* line, QStringList* cells)
{
    line->clear();
    cells->clear();
    const SectionPlan& p = r.plan;
    if (s == Section::Trailer)
        for (int k = 0; k < p.columns.size(); ++k)
            *cells << QString(); // the trailer's cells exist even when its row does not
    // Without a row the line stays empty; a header then has no cells, a trailer one blank cell per
    // column.
    if (!r.row)
        return;
    try {
        // Drops the trailer's blanks, since the loop appends a cell per column and would otherwise
        // double them.
        cells->clear();
        for (const Column& c : p.columns) {
            FieldInput in;
            in.column = c.name;
            in.type = c.fieldType;
            in.size = c.size;
            in.dateFormat = dateFormat_;
            in.currencyFormat = currencyFormat_;
            in.accountRule = false;
            in.amounts = AmountTable::Total;
            if (c.kind == Column::Table) {
                in.value = valueText((*r.row)[c.sqlIndex], c.type == kData);
            } else {
                in.value = c.value;
                if (c.kind == Column::Sequence) {
                    in.sequence = true;
                    // A header's sequence is fixed and leaves the counter alone. A trailer draws
                    // the next number: after three records with one sequence column it gets 4. A
                    // trailer sequence of type "data" is given no number and does not advance the
                    // counter.
                    if (s == Section::Header)
                        in.sequenceValue = QStringLiteral("000001");
                    else if (c.type != kData)
                        in.sequenceValue = QString::number(++autoNumero_);
                }
            }
            const FieldOutput o = FormatFieldValue(in);
            *line += o.piece;
            *cells << o.cell;
        }
    } catch (const std::exception& e) {
        throw BuilderFailure{s, AsFailure(e)};
    }
}

} // namespace qor::exporting::detail
