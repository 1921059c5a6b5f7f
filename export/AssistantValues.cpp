#include "export/AssistantValues.h"

#include "core/Amount.h"

#include <QRegularExpression>

namespace qor::exporting {

QString DatabaseFailureText(const QString& fileName)
{
    return QStringLiteral("Não foi possível abrir o banco de dados ") + fileName + QLatin1Char('.');
}

QString WriteFailureText(const QString& path)
{
    return QStringLiteral("Não foi possível gravar o arquivo ") + path + QLatin1Char('.');
}

QString PlainDecimal(qint64 units, int decimals, QChar mark)
{
    return core::PlainUnits(units, decimals, QString(mark));
}

QString PlainAmount(qint64 cents, bool minus, QChar mark)
{
    QString text = PlainDecimal(cents, 2, mark);
    if (minus)
        text += QLatin1Char('-');
    return text;
}

qint64 RoundHalfAway(qint64 value, int from, int to)
{
    return core::RoundUnits(value, from - to, core::Rounding::HalfAwayFromZero);
}

QString BrazilianAmount(qint64 tenThousandths)
{
    return core::Amount::fromUnits(tenThousandths, 4, core::Rounding::HalfAwayFromZero).text();
}

QString ShortDate(const QString& stored, bool twoDigitYear)
{
    // "yyyy-mm-dd", optionally followed by a time.
    if (stored.size() < 10 || stored[4] != QLatin1Char('-') || stored[7] != QLatin1Char('-') ||
        (stored.size() > 10 && stored[10] != QLatin1Char(' ') && stored[10] != QLatin1Char('T')))
        return stored;
    for (int i : {0, 1, 2, 3, 5, 6, 8, 9})
        if (!stored[i].isDigit())
            return stored;
    return stored.mid(8, 2) + QLatin1Char('/') + stored.mid(5, 2) + QLatin1Char('/') +
           (twoDigitYear ? stored.mid(2, 2) : stored.left(4));
}

QString CleanDescription(const QString& text)
{
    QString out;
    out.reserve(text.size());
    for (QChar c : text) {
        if (c == QLatin1Char(';'))
            continue;
        out += c == QLatin1Char(',') ? QLatin1Char('.') : c;
    }
    return out;
}

QString QuoteField(const QString& value, QChar separator)
{
    bool quote = false;
    for (QChar c : value)
        if (c == separator || c == QLatin1Char('"') || c == QLatin1Char('\r') || c == QLatin1Char('\n')) {
            quote = true;
            break;
        }
    if (!quote)
        return value;
    QString out = value;
    out.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QLatin1Char('"') + out + QLatin1Char('"');
}

QString RowTextPieces(const QString& rowText)
{
    static const QRegularExpression fourDigitYear(QStringLiteral("^\\d\\d/\\d\\d/\\d\\d\\d\\d$"));
    QString text = rowText;
    // The year's last two digits, as the two-digit rows give them.
    if (fourDigitYear.match(text).hasMatch())
        text = text.left(6) + text.mid(8, 2);
    // Characters counted from 1: (first, last) of each piece, in the order they are joined.
    static const int pieces[][2] = {{23, 25}, {29, 30}, {32, 33}, {35, 38}, {42, 43},
                                    {45, 46}, {48, 49}, {7, 8},   {4, 5},   {1, 2}};
    QString out;
    for (const auto& p : pieces)
        out += text.mid(p[0] - 1, p[1] - p[0] + 1);
    return out;
}

QString SafeFileName(const QString& name)
{
    QString out;
    out.reserve(name.size());
    for (QChar c : name) {
        if (c == QLatin1Char('/') || c == QLatin1Char('\\') || c.category() == QChar::Other_Control)
            continue;
        out += c;
    }
    return out;
}

QString CardFileName(const QString& holder, const QString& card, int counter)
{
    QString h = holder.trimmed().left(5);
    QString c = card.trimmed().right(5);
    // Never half a character outside the first plane.
    if (!h.isEmpty() && h.back().isHighSurrogate())
        h.chop(1);
    if (!c.isEmpty() && c.front().isLowSurrogate())
        c.remove(0, 1);
    return SafeFileName(h + c + QString::number(counter).rightJustified(3, QLatin1Char('0')) + QStringLiteral(".TXT"));
}

} // namespace qor::exporting
