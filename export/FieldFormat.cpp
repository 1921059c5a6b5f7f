#include "export/FieldFormat.h"

#include "export/ExportFailure.h"

#include <QVarLengthArray>
#include <concepts>

namespace qor::exporting {

namespace {

const QString kContaContabil = QStringLiteral("ContaContabil");

bool isSeparator(QStringView t, qsizetype i)
{
    return i < t.size() && (t.at(i) == u'/' || t.at(i) == u'-');
}

// "dd/mm/yyyy" (either separator), the shape nearly every stored date has.
bool isCommonDate(QStringView t)
{
    return t.size() == 10 && isSeparator(t, 2) && isSeparator(t, 5) && !isSeparator(t, 1) && !isSeparator(t, 4);
}

using Chars = QVarLengthArray<QChar, 64>;

// The digits of a whole number of cents laid out by a currency format, into `out`: thousands
// groups of three before the last two digits, n - 2 digits split from the right.
void layOutDigits(Chars& out, QStringView d, int currencyFormat, AmountTable table)
{
    const qsizetype n = d.size();
    const bool total = table == AmountTable::Total;
    QChar decimal = u'.';
    QChar thousands = u',';
    int maxGroups = 2;
    bool plainFrom11 = true;
    switch (currencyFormat) {
    case 1:
        break;
    case 2:
        if (!total)
            maxGroups = 0, plainFrom11 = false;
        break;
    case 3:
        thousands = u'.';
        if (total)
            maxGroups = 0, plainFrom11 = false;
        break;
    case 4:
        decimal = u',';
        maxGroups = 0;
        plainFrom11 = false;
        break;
    default:
        out.append(d.data(), n);
        return;
    }
    if (n <= 2) {
        out.append(u'0');
        out.append(decimal);
        if (n == 1)
            out.append(u'0');
        out.append(d.data(), n);
        return;
    }
    if (n >= 11 && plainFrom11) {
        out.append(d.data(), n);
        return;
    }
    const qsizetype whole = n - 2;
    int groups = 0;
    while (whole - 3 * groups > 3 && groups < maxGroups)
        ++groups;
    const qsizetype head = whole - 3 * groups;
    out.append(d.data(), head);
    for (int g = 0; g < groups; ++g) {
        out.append(thousands);
        out.append(d.data() + head + 3 * g, 3);
    }
    out.append(decimal);
    out.append(d.data() + whole, 2);
}

void layOutAmount(Chars& out, core::Amount amount, int currencyFormat, AmountTable table)
{
    core::Amount::DigitRoom room;
    if (amount.isNegative())
        out.append(u'-');
    layOutDigits(out, amount.digits(room), currencyFormat, table);
}

} // namespace

FieldType FieldTypeOf(const QString& type)
{
    if (type == QLatin1String("texto"))
        return FieldType::Texto;
    if (type == QStringLiteral("número"))
        return FieldType::Numero;
    if (type == QLatin1String("moeda"))
        return FieldType::Moeda;
    if (type == QLatin1String("data"))
        return FieldType::Data;
    return FieldType::Other;
}

namespace {

// One field's piece as the field rules build it. The text operations are shared; the steps where
// a value's substitution runs and its workbook cell is taken are each sink's own, so a sink that
// lacks one does not compile.
template <class S>
concept FieldSink = requires(S& s, const S& c, QStringView v, QChar ch, const QChar* p, qsizetype n,
                             const QStringView* before)
{
    requires std::same_as<decltype(c.length()), qsizetype>;
    s.put(v);
    s.put(ch);
    s.put(p, n);
    s.spaces(n);
    s.zeroFilled(v, int(n));
    s.cut(n);
    s.substitute();
    s.substitute(before);
    s.cellHere();
    s.cellHere(n);
    s.cell(v);
};

// The text operations: the piece is what was appended to `text` since the start.
class PieceText {
public:
    explicit PieceText(QString& text) : text_(text), start_(text.size()) {}
    qsizetype length() const { return text_.size() - start_; }
    void put(QStringView v) { text_ += v; }
    void put(QChar c) { text_ += c; }
    void put(const QChar* p, qsizetype n) { text_.append(p, n); }
    void spaces(qsizetype n)
    {
        if (n > 0)
            text_.resize(text_.size() + n, u' ');
    }
    // `value` with zeros in front up to `size`; after its leading "-" when it is negative.
    void zeroFilled(QStringView value, int size)
    {
        const qsizetype pad = size - value.size();
        if (pad <= 0) {
            text_ += value;
            return;
        }
        if (value.startsWith(u'-')) {
            text_ += u'-';
            value = value.mid(1);
        }
        text_.resize(text_.size() + pad, u'0');
        text_ += value;
    }
    // The piece cut to `n` characters (none when `n` is negative).
    void cut(qsizetype n)
    {
        if (length() > n)
            text_.truncate(start_ + qMax<qsizetype>(0, n));
    }

protected:
    QString& text_;
    const qsizetype start_;
};

// A piece that takes neither substitutions nor cells, written at the end of its text: the line
// itself in the records' hot loop, or a date laid out alone.
class LinePiece : public PieceText {
public:
    using PieceText::PieceText;
    void substitute(const QStringView* = nullptr) {}
    void cellHere(qsizetype = -1) {}
    void cell(QStringView) {}
};

// The piece as a value of its own: its substitution step runs where the rules say, and its
// workbook cell is the piece unless a rule names another.
class ValuePiece : public PieceText {
public:
    ValuePiece(QString& piece, QString& cell, const SubstitutionStep& step) : PieceText(piece), cell_(cell), step_(step)
    {
    }
    // `before`: the number before its zero fill.
    void substitute(const QStringView* before = nullptr)
    {
        if (!step_)
            return;
        if (!before) {
            step_(text_, nullptr);
            return;
        }
        const QString b = before->toString();
        step_(text_, &b);
    }
    // The piece as it is now, cut to `n` characters when `n` is not negative.
    void cellHere(qsizetype n = -1)
    {
        cell_ = n < 0 ? text_ : text_.left(n);
        named_ = true;
    }
    void cell(QStringView c)
    {
        cell_ = c.toString();
        named_ = true;
    }
    void finish()
    {
        if (!named_)
            cell_ = text_;
    }

private:
    QString& cell_;
    const SubstitutionStep& step_;
    bool named_ = false;
};

static_assert(FieldSink<LinePiece> && FieldSink<ValuePiece>);

// A date's day, month and year laid out by a date format (1..8); the two-digit year is the last
// two of `aaaa`.
template <FieldSink Out> void putDate(Out& out, QStringView dd, QStringView mm, QStringView aaaa, int dateFormat)
{
    const QStringView aa = aaaa.right(2);
    switch (dateFormat) {
    case 1:
        out.put(dd), out.put(mm), out.put(aaaa);
        break;
    case 2:
        out.put(dd), out.put(mm), out.put(aa);
        break;
    case 3:
    case 4:
    case 5:
    case 6: {
        const QChar s = dateFormat <= 4 ? u'/' : u'-';
        out.put(dd), out.put(s), out.put(mm), out.put(s), out.put(dateFormat % 2 == 0 ? aa : aaaa);
        break;
    }
    case 7:
        out.put(mm), out.put(u'/'), out.put(dd), out.put(u'/'), out.put(aaaa);
        break;
    default:
        out.put(aaaa), out.put(u'-'), out.put(mm), out.put(u'-'), out.put(dd);
        break;
    }
}

// A normalised date (DDMMAAAA) laid out by a date format (1..8).
template <FieldSink Out> void putNormalizedDate(Out& out, QStringView x, int dateFormat)
{
    putDate(out, x.left(2), x.mid(2, 2), x.right(4), dateFormat);
}

} // namespace

QString NormalizeDateText(const QString& t)
{
    if (isCommonDate(t)) {
        // dd/mm/yyyy, the common case
        QString out(8, Qt::Uninitialized);
        QChar* o = out.data();
        const QChar* i = t.constData();
        o[0] = i[0], o[1] = i[1], o[2] = i[3], o[3] = i[4], o[4] = i[6], o[5] = i[7], o[6] = i[8], o[7] = i[9];
        return out;
    }
    const QString last4 = t.right(4);
    if (isSeparator(t, 1) && isSeparator(t, 3))
        return u'0' + t.mid(0, 1) + u'0' + t.mid(2, 1) + last4;
    if (isSeparator(t, 1))
        return u'0' + t.mid(0, 1) + t.mid(2, 2) + last4;
    if (isSeparator(t, 4))
        return t.left(2) + u'0' + t.mid(3, 1) + last4;
    if (t.contains(u'/') || t.contains(u'-'))
        return t.left(2) + t.mid(3, 2) + last4;
    return t.left(2) + t.mid(2, 2) + last4;
}

QString LayOutDate(const QString& x, int dateFormat, const QString& original)
{
    if (dateFormat < 1 || dateFormat > 8)
        return original;
    QString out;
    LinePiece piece(out);
    putNormalizedDate(piece, x, dateFormat);
    return out;
}

QString LayOutAmount(core::Amount amount, int currencyFormat, AmountTable table)
{
    Chars out;
    layOutAmount(out, amount, currencyFormat, table);
    return QString(out.constData(), out.size());
}

namespace {

// The field rules, written once for both pieces: the line's and the value's.
template <FieldSink Out> void formatField(Out& out, const FieldShape& f, QStringView value, bool null)
{
    if (f.type == FieldType::Data) {
        if (null) {
            out.spaces(f.size);
            return;
        }
        if (f.dateFormat < 1 || f.dateFormat > 8)
            out.put(value);
        else if (isCommonDate(value)) // no normalised text of its own
            putDate(out, value.mid(0, 2), value.mid(3, 2), value.mid(6, 4), f.dateFormat);
        else
            putNormalizedDate(out, NormalizeDateText(value.toString()), f.dateFormat);
        const qsizetype laid = out.length();
        out.substitute();
        if (laid < f.size)
            out.spaces(f.size - out.length());
        return;
    }
    if (f.account && null)
        throw Failure(Failure::kInvalidNull, QStringLiteral("Uso inválido de Nulo."));
    QStringView v = value.trimmed();
    if (f.type == FieldType::Other) {
        out.cell(v); // no piece; the cell keeps the trimmed value
        return;
    }
    if (v == u"+")
        v = u"D";
    else if (v == u"-")
        v = u"C";
    switch (f.type) {
    case FieldType::Moeda: {
        Chars a;
        QStringView digits;
        if (const std::optional<core::Amount> amount = core::Amount::readLeading(v, &digits)) {
            layOutAmount(a, *amount, f.currencyFormat, f.amounts);
        } else { // beyond 64 bits: the digits as they were read
            if (v.startsWith(u'-'))
                a.append(u'-');
            layOutDigits(a, digits, f.currencyFormat, f.amounts);
        }
        out.zeroFilled(QStringView(a.constData(), a.size()), f.size);
        out.cellHere(); // the cell keeps the amount before its substitution
        out.substitute();
        return;
    }
    case FieldType::Numero:
        if (f.account) {
            out.put(v);
            out.substitute();
            if (v.size() < f.size)
                out.spaces(f.size - out.length());
        } else if (v.size() < f.size) {
            out.zeroFilled(v, f.size);
            out.substitute(&v);
        } else {
            out.put(v);
            out.substitute();
            out.cellHere(qMax(0, f.size));
        }
        return;
    default: // Texto
        out.put(v);
        out.substitute();
        if (v.size() < f.size)
            out.spaces(f.size - out.length());
        else
            out.cut(f.size);
        return;
    }
}

} // namespace

FieldOutput FormatFieldValue(const FieldInput& in, const SubstitutionStep& substitute)
{
    FieldOutput out;
    if (in.sequence && in.type != FieldType::Data) {
        out.piece = in.sequenceValue;
        if (substitute)
            substitute(out.piece, nullptr);
        out.cell = out.piece;
        return out;
    }
    const FieldShape shape{
        in.type, in.size, in.dateFormat, in.currencyFormat, in.accountRule && in.column == kContaContabil, in.amounts};
    ValuePiece piece(out.piece, out.cell, substitute);
    formatField(piece, shape, in.value ? QStringView(*in.value) : QStringView(), !in.value);
    piece.finish();
    return out;
}

void AppendFieldPiece(QString& line, const FieldShape& f, QStringView value, bool null)
{
    LinePiece piece(line);
    formatField(piece, f, value, null);
}

} // namespace qor::exporting
