#include "masterdata/Failures.h"

#include "core/TextHelpers.h"
#include "platform/db/Database.h"

namespace qor::masterdata {

namespace {
constexpr int kSqliteConstraint = 19;
constexpr int kSqliteCantOpen = 14;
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
    if (const auto* d = dynamic_cast<const db::Error*>(&e)) {
        const int code = d->code();
        if (code == kNoCurrentRecord || code == 3265)
            return {code, 0, d->text()};
        switch (code & 0xff) {
        case kSqliteConstraint:
            return {kDuplicateKey, 0, QStringLiteral("Valor duplicado no índice ou na chave primária.")};
        case kSqliteNotADb:
            return {kBadPassword, 0, DescricaoErro(kSqliteNotADb)};
        case kSqliteCantOpen:
            if (d->text().startsWith(QStringLiteral("Arquivo não encontrado")))
                return {kFileNotFound, 0, d->text()};
            break;
        default:
            break;
        }
        return {0, code, DescricaoErro(code & 0xff)};
    }
    if (dynamic_cast<const ConversionError*>(&e))
        return {kTypeMismatch, 0, kTypeMismatchText};
    return {0, 0, QString::fromUtf8(e.what())};
}

QString TextThenNumber(const Failure& f)
{
    return f.text + '(' + f.numberText() + ')';
}

QString NumberThenText(const Failure& f, const QString& separator)
{
    if (f.number == 0 && f.engineCode != 0)
        return TextThenNumber(f);
    return QString::number(f.number) + separator + f.text;
}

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
