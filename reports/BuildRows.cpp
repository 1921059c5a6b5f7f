/*
 * Holds the value checks shared by report building: two throwing helpers that name the offending
 * field, tests for empty and null, and comparison and sign reading of stored values. The last two
 * work on the raw bytes where they can and fall back to QVariant otherwise.
 */
#include "reports/BuildRows.h"

namespace qor::reports::build {

[[noreturn]] void invalidNull(const QString& field)
{
    throw Failure(Failure::kInvalidNull, core::DescricaoErro(Failure::kInvalidNull) + " (" + field + ")");
}

[[noreturn]] void mismatch(const QString& field, const QVariant& v)
{
    throw ConversionError("Tipos incompatíveis: \"" + v.toString() + "\" (" + field + ").");
}

bool isEmpty(const QVariant& v)
{
    // Wider than isNull(): an empty text counts too, but the number 0 does not, since its text is
    // "0".
    return !v.isValid() || v.isNull() || v.toString().isEmpty();
}

bool isNull(const QVariant& v)
{
    return !v.isValid() || v.isNull();
}

QVariant nullIfEmpty(const QString& s)
{
    return s.isEmpty() ? QVariant() : QVariant(s);
}

// The comparison of the values as QVariants.
bool same(const Value& a, const Value& b)
{
    if (a.type == b.type) {
        switch (a.type) {
        case Type::Null:
            return true;
        case Type::Integer:
            return a.integer == b.integer;
        case Type::Text:
        case Type::Blob:
            if (a.bytes == b.bytes)
                return true;
            // Different bytes settle the answer for blobs and for two ASCII texts. Other texts,
            // reals and values of different types go to the QVariant comparison below.
            if (a.type == Type::Blob || (core::IsAscii(a.bytes) && core::IsAscii(b.bytes)))
                return false;
            break;
        case Type::Real:
            break;
        }
    }
    return a.variant() == b.variant();
}

// The sign a value gives, its ASCII bytes read without a text of their own. With `sqlText` an
// apostrophe counts as a blank, as in core::SqlTexto.
core::Sign signOf(const Value& v, bool sqlText)
{
    if (!v.asciiText()) {
        const QVariant value = v.variant();
        return core::SignOf(sqlText ? core::SqlTexto(value) : core::TextoDoValor(value));
    }
    std::string_view t = v.bytes;
    const auto blank = [](char c) { return c == '\'' || c == ' ' || (c >= '\t' && c <= '\r'); };
    // Trimming only moves the view and copies nothing: "' -'" shrinks to "-". Without sqlText the
    // bytes reach SignOf() untouched.
    while (sqlText && !t.empty() && blank(t.front()))
        t.remove_prefix(1);
    while (sqlText && !t.empty() && blank(t.back()))
        t.remove_suffix(1);
    return core::SignOf(t);
}

} // namespace qor::reports::build
