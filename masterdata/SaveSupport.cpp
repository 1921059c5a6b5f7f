/*
 * Turns typed text and database values into whole numbers and throws ConversionError where none
 * can be read. Both public functions hand text to one digits-only parser, so a sign, a comma or a
 * blank inside the text fails in either.
 */
#include "masterdata/SaveSupport.h"

namespace qor::masterdata {

namespace {
// The typed numbers' own wording of the conversion failure.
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
    bool ok = false;
    // ok stays false when the digit test fails, so empty text, a stray character and a number too
    // large for 64 bits end in the same throw.
    const qint64 n = allDigits(s) ? s.toLongLong(&ok) : 0;
    if (!ok)
        throw ConversionError(kTypeMismatchText);
    return n;
}
} // namespace

qint64 NumberFromBox(const QString& text)
{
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
        // The range test comes before the cast, which is undefined for NaN or a value qint64
        // cannot hold; 12.0 gives 12, while 12.5 casts to 12, differs and is refused.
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
