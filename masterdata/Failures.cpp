/*
 * Turns exceptions into the number and text that the messages show, and typed or stored values
 * into whole numbers. DescribeFailure sorts the exception, and two text functions join its number
 * and description. Both conversions send text through digitsToNumber and throw ConversionError
 * rather than return a substitute value.
 */
#include "masterdata/Failures.h"

#include "core/TextHelpers.h"
#include "platform/failure/Failure.h"

namespace qor::masterdata {

namespace {
constexpr int kSqliteNotADb = 26;
const QString kTypeMismatchText = QStringLiteral("Tipos incompatíveis");

bool allDigits(const QString& s)
{
    if (s.isEmpty())
        return false;
    for (QChar c : s)
        if (c < '0' || c > '9')
            return false;
    return true;
}

qint64 digitsToNumber(const QString& s)
{
    // `ok` stays false for non-digits and turns false past 64 bits, so both end in the same
    // exception.
    bool ok = false;
    const qint64 n = allDigits(s) ? s.toLongLong(&ok) : 0;
    if (!ok)
        throw ConversionError(kTypeMismatchText);
    return n;
}
} // namespace

QString Failure::numberText() const
{
    if (number == 0 && engineCode != 0)
        return QStringLiteral("SQLite %1").arg(engineCode);
    return QString::number(number);
}

Failure DescribeFailure(const std::exception& e)
{
    // Qualified, because Failure alone means the struct of this namespace.
    const auto* f = dynamic_cast<const ::qor::Failure*>(&e);
    if (!f)
        return {0, 0, QString::fromUtf8(e.what())};
    switch (const int n = f->number()) {
    case kDuplicateKey:
        return {n, 0, QStringLiteral("Valor duplicado no índice ou na chave primária.")};
    case kBadPassword:
        return {n, 0, DescricaoErro(kSqliteNotADb)};
    case kTypeMismatch:
        return {n, 0, kTypeMismatchText};
    case 0:
        // With neither number nor engine code, the failure's own text is used.
        if (f->engineCode() != 0)
            return {0, f->engineCode(), DescricaoErro(f->engineCode())};
        [[fallthrough]];
    default:
        return {n, 0, f->text()};
    }
}

QString TextThenNumber(const Failure& f)
{
    return f.text + '(' + f.numberText() + ')';
}

QString NumberThenText(const Failure& f, const QString& separator)
{
    // An engine failure goes out as "text(SQLite 5)", since its number is just 0.
    if (f.number == 0 && f.engineCode != 0)
        return TextThenNumber(f);
    return QString::number(f.number) + separator + f.text;
}

qint64 NumberFromBox(const QString& text)
{
    // "1.234" gives 1234, while "1 234" throws: only outer blanks are dropped.
    return digitsToNumber(text.trimmed().remove('.'));
}

qint64 NumberFromValue(const QVariant& value)
{
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
        return value.toLongLong();
    case QMetaType::Double: {
        const double d = value.toDouble();
        // The range is tested before the cast, which is undefined for a double beyond 64 bits; 2.5
        // fails the last test.
        if (d >= 0 && d < 9.0e18 && d == double(qint64(d)))
            return qint64(d);
        throw ConversionError(kTypeMismatchText);
    }
    case QMetaType::QString:
    case QMetaType::QByteArray:
        return digitsToNumber(value.toString().trimmed());
    default:
        throw ConversionError(kTypeMismatchText);
    }
}

} // namespace qor::masterdata
