/*
 * Converts dates, amounts and loose values to and from fixed text layouts, and words error numbers
 * for the user. Date texts are split by a regular expression and checked in build, whose invalid
 * result the callers turn into a ConversionError. FormataData reads its input through LeData,
 * TextoDoValor picks a layout by the type held and uses FormataData for dates, and SqlTexto builds
 * on that. The only lasting state is constant tables and expressions.
 */
#include "core/TextHelpers.h"

#include "core/Amount.h"
#include "platform/ui/Ui.h"

#include <QHash>
#include <QRegularExpression>
#include <cmath>

namespace qor::core {

namespace {

// Pads but never cuts: 7 gives "07", 12 stays "12".
QString two(int n)
{
    return QString::number(n).rightJustified(2, '0');
}
QString four(int n)
{
    return QString::number(n).rightJustified(4, '0');
}

// The length of the text decides, not its value: "99" gives 2099, while "0099" stays the year 99.
int fullYear(const QString& y)
{
    return y.size() == 2 ? 2000 + y.toInt() : y.toInt();
}

// Gives an invalid QDateTime for an impossible day or time, such as 31/02 or 25:00, so callers
// must test isValid(). An empty `hh` means that the text had no time and gives midnight; empty
// seconds count as 0.
QDateTime build(int y, int m, int d, const QString& hh, const QString& mm, const QString& ss)
{
    QDate date(y, m, d);
    if (!date.isValid())
        return {};
    QTime time(0, 0, 0);
    if (!hh.isEmpty()) {
        time = QTime(hh.toInt(), mm.toInt(), ss.isEmpty() ? 0 : ss.toInt());
        if (!time.isValid())
            return {};
    }
    return QDateTime(date, time);
}

[[noreturn]] void notADate(const QVariant& value)
{
    throw ConversionError("Tipos incompatíveis: \"" + value.toString() + "\" não é uma data.");
}

} // namespace

QDateTime LeData(const QVariant& value)
{
    // Typed values skip the text layouts. An invalid QDate or QDateTime falls through and ends in
    // notADate.
    if (value.typeId() == QMetaType::QDateTime && value.toDateTime().isValid())
        return value.toDateTime();
    if (value.typeId() == QMetaType::QDate && value.toDate().isValid())
        return QDateTime(value.toDate(), QTime(0, 0));
    if (!value.isValid() || value.isNull())
        notADate(value);
    const QString text = value.toString().trimmed();
    // The \2 demands the same separator twice: "5/3/24" is read, "5/3-24" is not. A year of three
    // digits fails as well.
    static const QRegularExpression dayFirst(
        R"(^(\d{1,2})([/.-])(\d{1,2})\2(\d{4}|\d{2})(?:[ T]+(\d{1,2}):(\d{2})(?::(\d{2}))?)?$)");
    // Fractions of a second are accepted but not captured, so 10:20:30.999 is read as 10:20:30.
    static const QRegularExpression iso(
        R"(^(\d{4})-(\d{1,2})-(\d{1,2})(?:[ T]+(\d{1,2}):(\d{2})(?::(\d{2})(?:\.\d+)?)?)?$)");
    QDateTime dt;
    // No text fits both layouts, because a four-digit start cannot be a day: "05-03-2024" and
    // "2024-03-05" are both 5 March. The day-first groups are passed in reverse, as build takes
    // year, month, day.
    if (auto d = dayFirst.match(text); d.hasMatch())
        dt = build(fullYear(d.captured(4)), d.captured(3).toInt(), d.captured(1).toInt(), d.captured(5), d.captured(6),
                   d.captured(7));
    else if (auto i = iso.match(text); i.hasMatch())
        dt = build(i.captured(1).toInt(), i.captured(2).toInt(), i.captured(3).toInt(), i.captured(4), i.captured(5),
                   i.captured(6));
    // Catches both a text of neither layout and a well-formed but impossible date.
    if (!dt.isValid())
        notADate(value);
    return dt;
}

QString IsoDay(const QDate& day)
{
    return day.toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral(" 00:00:00");
}

// The value is read before the pattern is looked at, so a value that is no date throws even with
// an unknown pattern.
QString FormataData(const QVariant& date, const QString& pattern)
{
    const QDateTime dt = LeData(date);
    const QString dd = two(dt.date().day()), mm = two(dt.date().month()), yyyy = four(dt.date().year());
    const QString hh = two(dt.time().hour()), nn = two(dt.time().minute()), ss = two(dt.time().second());

    // These names share one output with full digits: "d/m/aaaa" and "dd/mm/aa" both give
    // 05/03/2024. The month-first list works the same way.
    static const QStringList dayFirst = {"dd/mm/aa",  "d/mm/aa",   "dd/m/aa",   "d/m/aaaa",
                                         "d/mm/aaaa", "dd/m/aaaa", "dd/mm/aaaa"};
    static const QStringList monthFirst = {"mm/dd/aa",  "mm/d/aa",   "m/dd/aa",   "m/d/aaaa",
                                           "mm/d/aaaa", "m/dd/aaaa", "mm/dd/aaaa"};
    if (pattern == "ddmmaaaa")
        return dd + mm + yyyy;
    if (dayFirst.contains(pattern))
        return dd + '/' + mm + '/' + yyyy;
    if (monthFirst.contains(pattern))
        return mm + '/' + dd + '/' + yyyy;
    if (pattern == "aaaa-mm-dd")
        return yyyy + '-' + mm + '-' + dd;
    if (pattern == "dd/mm/aaaa hh:mm:ss")
        return dd + '/' + mm + '/' + yyyy + ' ' + hh + ':' + nn + ':' + ss;
    if (pattern == "ddmmaaaahhmmss")
        return dd + mm + yyyy + hh + nn + ss;
    if (pattern == "dd-mm-aaaa hh:mm:ss")
        return dd + '-' + mm + '-' + yyyy + ' ' + hh + ':' + nn + ':' + ss;
    return {};
}

// Goes through the text with a four-digit year, so reading it back cannot change the century. 5
// March gives "03".
QString MesDaData(const QVariant& date)
{
    return two(LeData(FormataData(date, "dd/mm/aaaa")).date().month());
}

// The sign is applied to `amount` as it comes, so "-" with a negative amount gives a positive
// text. ("-", 123456) gives "-1.234,56", and with 3 decimals "-123,456"; any other count of
// decimals is treated as 2.
QString FormatValor(const QString& sign, double amount, int decimals)
{
    const QString s = sign.trimmed();
    const double value = s == "-" ? -amount : s == "+" ? amount : 0.0;
    const int places = decimals == 3 ? 3 : 2;
    // Whole units of the last decimal, rounded half away from zero, laid out with integer arithmetic
    // so that no binary fraction shows.
    if (const auto units = Amount::fromCentsDouble(value, Rounding::HalfAwayFromZero))
        return GroupedUnits(units->cents(), places);
    // Infinity and NaN have no digits to lay out and are shown as zero.
    if (!std::isfinite(value))
        return GroupedUnits(0, places);
    // Beyond 64 bits: the digits of the rounded value, grouped as text.
    const double rounded = std::round(value);
    const QString text = QString::number(std::fabs(rounded) / (places == 3 ? 1000.0 : 100.0), 'f', places);
    const int dot = text.indexOf('.');
    QString whole = text.left(dot);
    // Works from the right so that the positions still to come do not shift: "1234567" becomes
    // "1234.567", then "1.234.567". Stopping above 0 keeps a point from leading "123456".
    for (int i = whole.size() - 3; i > 0; i -= 3)
        whole.insert(i, '.');
    return (rounded < 0 ? "-" : "") + whole + ',' + text.mid(dot + 1);
}

// Only one separator goes: "a//" gives "a/". A text ending in a blank takes the other path, so "a/
// " gives "a/".
QString AjustaTexto(const QString& text)
{
    if (text.endsWith('\\') || text.endsWith('/'))
        return text.chopped(1);
    return text.trimmed();
}

QString TextoDoValor(const QVariant& value)
{
    if (!value.isValid() || value.isNull())
        return {};
    switch (value.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float: {
        const double d = value.toDouble();
        // Whole numbers are written as integers, 1234.0 as "1234"; the limit keeps the cast within
        // range. Others get 15 significant digits, which hides binary residue: 0.1 + 0.2 gives
        // "0,3".
        if (std::isfinite(d) && d == std::trunc(d) && std::fabs(d) < 1e15)
            return QString::number(static_cast<qint64>(d));
        return QString::number(d, 'g', 15).replace('.', ',');
    }
    case QMetaType::Bool:
        return value.toBool() ? QStringLiteral("Verdadeiro") : QStringLiteral("Falso");
    case QMetaType::QDate:
        return FormataData(value, "dd/mm/aaaa");
    case QMetaType::QDateTime: {
        const QDateTime dt = value.toDateTime();
        // A time of exactly midnight counts as no time and is left out.
        return dt.time() == QTime(0, 0) ? FormataData(value, "dd/mm/aaaa") : FormataData(value, "dd/mm/aaaa hh:mm:ss");
    }
    default:
        return value.toString();
    }
}

// One blank replaces each apostrophe, so the length stays the same: "D'Agua" becomes "D Agua".
QString SqlTexto(const QVariant& value)
{
    return TextoDoValor(value).replace('\'', ' ');
}

bool IsAscii(std::string_view bytes)
{
    // Where char is signed, bytes from 0x80 up are negative and would pass the comparison without
    // the cast.
    for (const char c : bytes)
        if (static_cast<unsigned char>(c) >= 0x80)
            return false;
    return true;
}

// The result is a view into the caller's bytes, not a copy, and is valid only as long as they are.
// All blanks give an empty view.
std::string_view TrimmedAscii(std::string_view bytes)
{
    const auto blank = [](char c) { return c == ' ' || (c >= '\t' && c <= '\r'); };
    while (!bytes.empty() && blank(bytes.front()))
        bytes.remove_prefix(1);
    while (!bytes.empty() && blank(bytes.back()))
        bytes.remove_suffix(1);
    return bytes;
}

// Stricter than LeData: no trimming, "/" only, two-digit day and month, and a time must have its
// seconds. "05/03/24" gives "2024-03-05 00:00:00".
QString SqlData(const QString& text)
{
    static const QRegularExpression layout(R"(^(\d{2})/(\d{2})/(\d{4}|\d{2})(?: (\d{2}):(\d{2}):(\d{2}))?$)");
    const auto m = layout.match(text);
    QDateTime dt;
    if (m.hasMatch())
        dt = build(fullYear(m.captured(3)), m.captured(2).toInt(), m.captured(1).toInt(), m.captured(4), m.captured(5),
                   m.captured(6));
    if (!dt.isValid())
        throw ConversionError("Data inválida: \"" + text + "\" (esperado dd/mm/aaaa ou dd/mm/aaaa hh:mm:ss).");
    return dt.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

QString DescricaoErro(int number)
{
    // Numbers of the reports that no engine or database number covers.
    static const QHash<int, QString> reports = {
        {94, QStringLiteral("Uso inválido de Null.")},
        {20507, QStringLiteral("Modelo de relatório não encontrado.")},
        {20525, QStringLiteral("Não foi possível carregar o modelo de relatório.")},
    };
    // The local table wins, then the numbered descriptions, then the engine's; the general
    // sentence is left for a number that none of them knows.
    QString text = reports.value(number, Failure::numberDescription(number));
    if (text.isEmpty())
        text = Failure::engineDescription(number);
    return text.isEmpty() ? QStringLiteral("Erro definido pelo aplicativo ou pelo objeto.") : text;
}

void MostraErro(int number)
{
    ui::MsgBox(FormatFailure(number, DescricaoErro(number), FailureLayout::NumberColonText), ui::OKOnly, "Erro !");
}

void MostraErro(const Failure& f)
{
    // Without an engine code only the number counts: the text shown comes from DescricaoErro, not
    // from the failure itself.
    if (f.engineCode() == 0)
        MostraErro(f.number());
    else
        ui::MsgBox(FormatFailure(f, FailureLayout::NumberColonText), ui::OKOnly, "Erro !");
}

} // namespace qor::core
