#include "export/FieldFormat.h"

#include "export/ExportFailure.h"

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

// Thousands groups of three before the last two digits: n - 2 digits split from the right.
QString grouped(const QString& d, QChar thousands, QChar decimal, int maxGroups)
{
    const qsizetype n = d.size();
    QString whole = d.left(n - 2);
    QString out;
    int groups = 0;
    while (whole.size() > 3 && groups < maxGroups) {
        out.prepend(thousands + whole.right(3));
        whole.chop(3);
        ++groups;
    }
    return whole + out + decimal + d.right(2);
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
    const qsizetype n = d.size();
    const bool total = table == AmountTable::Total;
    QChar decimal = u'.';
    QChar thousands = u',';
    int maxGroups = 2; // up to 10 digits; 11 or more stay plain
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
        return d.trimmed();
    }
    if (n == 1)
        return QStringLiteral("0") + decimal + u'0' + d;
    if (n == 2)
        return QStringLiteral("0") + decimal + d;
    if (n >= 11 && plainFrom11)
        return d;
    return grouped(d, thousands, decimal, maxGroups);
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

} // namespace qor::exporting
