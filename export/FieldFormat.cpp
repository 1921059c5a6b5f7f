#include "export/FieldFormat.h"

#include "export/ExportFailure.h"

#include <QVarLengthArray>

namespace qor::exporting {

namespace {

const QString kContaContabil = QStringLiteral("ContaContabil");

bool isSeparator(const QString& t, qsizetype i)
{
    return i < t.size() && (t.at(i) == u'/' || t.at(i) == u'-');
}

QString spaces(qsizetype n)
{
    return n > 0 ? QString(n, u' ') : QString();
}

using Chars = QVarLengthArray<QChar, 64>;

// The digits laid out by a currency format, into `out`: thousands groups of three before the
// last two digits, n - 2 digits split from the right.
void layOutAmount(Chars& out, QStringView d, int currencyFormat, AmountTable table)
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
    default: {
        const QStringView plain = d.trimmed();
        out.append(plain.data(), plain.size());
        return;
    }
    }
    if (n == 0) {
        out.append(decimal);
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

void apply(const SubstitutionStep& substitute, QString& value, const QString* beforeFill)
{
    if (substitute)
        substitute(value, beforeFill);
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

QString NormalizeDateText(const QString& t)
{
    if (t.size() == 10 && isSeparator(t, 2) && isSeparator(t, 5) && !isSeparator(t, 1) && !isSeparator(t, 4)) {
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
    if (dateFormat == 1 && x.size() == 8)
        return x;
    const QString dd = x.left(2);
    const QString mm = x.mid(2, 2);
    const QString aaaa = x.right(4);
    const QString aa = aaaa.right(2);
    switch (dateFormat) {
    case 1:
        return dd + mm + aaaa;
    case 2:
        return dd + mm + aa;
    case 3:
        return dd + u'/' + mm + u'/' + aaaa;
    case 4:
        return dd + u'/' + mm + u'/' + aa;
    case 5:
        return dd + u'-' + mm + u'-' + aaaa;
    case 6:
        return dd + u'-' + mm + u'-' + aa;
    case 7:
        return mm + u'/' + dd + u'/' + aaaa;
    case 8:
        return aaaa + u'-' + mm + u'-' + dd;
    default:
        return original;
    }
}

QString LayOutAmount(const QString& d, int currencyFormat, AmountTable table)
{
    Chars out;
    layOutAmount(out, d, currencyFormat, table);
    return QString(out.constData(), out.size());
}

Cents ReadCents(const QString& text)
{
    Cents c;
    qsizetype i = 0;
    while (i < text.size() && (text.at(i) == u' ' || text.at(i) == u'\t'))
        ++i;
    if (i < text.size() && (text.at(i) == u'-' || text.at(i) == u'+')) {
        c.negative = text.at(i) == u'-';
        ++i;
    }
    while (i < text.size() && text.at(i) == u'0')
        ++i;
    const qsizetype start = i;
    while (i < text.size() && text.at(i).isDigit() && text.at(i).unicode() < 0x80)
        ++i;
    c.digits = text.mid(start, i - start);
    if (c.digits.isEmpty()) {
        c.digits = QStringLiteral("0");
        c.negative = false;
    }
    return c;
}

QString ZeroFill(const QString& value, int size)
{
    if (value.size() >= size)
        return value;
    if (value.startsWith(u'-'))
        return u'-' + value.mid(1).rightJustified(size - 1, u'0');
    return value.rightJustified(size, u'0');
}

FieldOutput FormatFieldValue(const FieldInput& in, const SubstitutionStep& substitute)
{
    FieldOutput out;
    if (in.type == FieldType::Data) {
        if (!in.value) {
            out.piece = spaces(in.size);
            out.cell = out.piece;
            return out;
        }
        const QString& t = *in.value;
        QString v = LayOutDate(NormalizeDateText(t), in.dateFormat, t);
        const QString laid = v;
        apply(substitute, v, nullptr);
        out.piece = laid.size() < in.size ? v.leftJustified(in.size) : v;
        out.cell = out.piece;
        return out;
    }
    if (in.sequence) {
        QString v = in.sequenceValue;
        apply(substitute, v, nullptr);
        out.piece = v;
        out.cell = v;
        return out;
    }
    const bool account = in.accountRule && in.column == kContaContabil;
    if (account && !in.value)
        throw Failure(Failure::kInvalidNull, QStringLiteral("Uso inválido de Nulo."));
    QString v = in.value ? in.value->trimmed() : QString();
    out.cell = v;
    if (v == QLatin1String("+"))
        v = QStringLiteral("D");
    else if (v == QLatin1String("-"))
        v = QStringLiteral("C");

    if (in.type == FieldType::Moeda) {
        const Cents c = ReadCents(v);
        QString a = LayOutAmount(c.digits, in.currencyFormat, in.amounts);
        if (c.negative)
            a.prepend(u'-');
        a = ZeroFill(a, in.size);
        out.cell = a;
        apply(substitute, a, nullptr);
        out.piece = a;
        return out;
    }
    if (in.type == FieldType::Numero) {
        const qsizetype length = v.size();
        if (account) {
            apply(substitute, v, nullptr);
            out.piece = length < in.size ? v.leftJustified(in.size) : v;
            out.cell = out.piece;
            return out;
        }
        if (length < in.size) {
            const QString before = v;
            v = ZeroFill(v, in.size);
            apply(substitute, v, &before);
            out.piece = v;
            out.cell = v;
        } else {
            apply(substitute, v, nullptr);
            out.piece = v;
            out.cell = v.left(qMax(0, in.size));
        }
        return out;
    }
    if (in.type == FieldType::Texto) {
        const qsizetype length = v.size();
        apply(substitute, v, nullptr);
        out.piece = length < in.size ? v.leftJustified(in.size) : v.left(qMax(0, in.size));
        out.cell = out.piece;
        return out;
    }
    out.piece.clear(); // any other type: no piece; the cell keeps the prepared value
    return out;
}

namespace {

void appendSpaces(QString& line, qsizetype n)
{
    if (n > 0)
        line.resize(line.size() + n, u' ');
}

// ZeroFill of `value` up to `size`, appended to the line.
void appendZeroFilled(QString& line, QStringView value, int size)
{
    const qsizetype pad = size - value.size();
    if (pad <= 0) {
        line += value;
        return;
    }
    if (value.startsWith(u'-')) {
        line += u'-';
        line.resize(line.size() + pad, u'0');
        line += value.mid(1);
        return;
    }
    line.resize(line.size() + pad, u'0');
    line += value;
}

bool appendCommonDate(QString& line, QStringView t, int dateFormat)
{
    const auto sep = [&](qsizetype i) { return t[i] == u'/' || t[i] == u'-'; };
    if (t.size() != 10 || !sep(2) || !sep(5) || sep(1) || sep(4) || dateFormat < 1 || dateFormat > 8)
        return false;
    const QChar dd[2] = {t[0], t[1]};
    const QChar mm[2] = {t[3], t[4]};
    const QChar* aaaa = t.data() + 6;
    const auto put = [&](const QChar* p, qsizetype n) { line.append(p, n); };
    switch (dateFormat) {
    case 1:
        put(dd, 2), put(mm, 2), put(aaaa, 4);
        break;
    case 2:
        put(dd, 2), put(mm, 2), put(aaaa + 2, 2);
        break;
    case 3:
    case 4:
    case 5:
    case 6: {
        const QChar s = dateFormat <= 4 ? u'/' : u'-';
        put(dd, 2), line += s, put(mm, 2), line += s;
        put(aaaa + (dateFormat % 2 == 0 ? 2 : 0), dateFormat % 2 == 0 ? 2 : 4);
        break;
    }
    case 7:
        put(mm, 2), line += u'/', put(dd, 2), line += u'/', put(aaaa, 4);
        break;
    default:
        put(aaaa, 4), line += u'-', put(mm, 2), line += u'-', put(dd, 2);
        break;
    }
    return true;
}

} // namespace

void AppendFieldPiece(QString& line, const FieldShape& f, QStringView value, bool null)
{
    const qsizetype start = line.size();
    if (f.type == FieldType::Data) {
        if (null) {
            appendSpaces(line, f.size);
            return;
        }
        if (!appendCommonDate(line, value, f.dateFormat)) {
            const QString t = value.toString();
            line += LayOutDate(NormalizeDateText(t), f.dateFormat, t);
        }
        appendSpaces(line, f.size - (line.size() - start));
        return;
    }
    if (f.account && null)
        throw Failure(Failure::kInvalidNull, QStringLiteral("Uso inválido de Nulo."));
    QStringView v = value.trimmed();
    if (v == u"+")
        v = u"D";
    else if (v == u"-")
        v = u"C";
    switch (f.type) {
    case FieldType::Moeda: {
        qsizetype i = 0;
        bool negative = false;
        while (i < v.size() && (v[i] == u' ' || v[i] == u'\t'))
            ++i;
        if (i < v.size() && (v[i] == u'-' || v[i] == u'+')) {
            negative = v[i] == u'-';
            ++i;
        }
        while (i < v.size() && v[i] == u'0')
            ++i;
        const qsizetype first = i;
        while (i < v.size() && v[i].unicode() >= u'0' && v[i].unicode() <= u'9')
            ++i;
        QStringView digits = v.mid(first, i - first);
        if (digits.isEmpty()) {
            digits = u"0";
            negative = false;
        }
        Chars a;
        if (negative)
            a.append(u'-');
        layOutAmount(a, digits, f.currencyFormat, f.amounts);
        appendZeroFilled(line, QStringView(a.constData(), a.size()), f.size);
        return;
    }
    case FieldType::Numero:
        if (f.account) {
            line += v;
            appendSpaces(line, f.size - v.size());
        } else {
            appendZeroFilled(line, v, f.size);
        }
        return;
    case FieldType::Texto:
        if (v.size() < f.size) {
            line += v;
            appendSpaces(line, f.size - v.size());
        } else {
            line += v.left(qMax(0, f.size));
        }
        return;
    default:
        return;
    }
}

} // namespace qor::exporting
