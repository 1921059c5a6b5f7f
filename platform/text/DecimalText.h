#pragma once
// A number written the Brazilian way: a decimal comma, points between thousands, blanks around
// and one leading sign. Only the reading lives here; what the digits become (cents, a wider
// fixed point) and how a fraction beyond them rounds is the caller's.
#include <QStringView>
#include <optional>

namespace qor::text {

// What a point means when the text has no comma.
enum class Points {
    // A mark between thousands wherever it stands, as the locale reads a typed amount: "1.5" is 15.
    Thousands,
    // Between thousands only where it splits groups of three after a leading group of one to three
    // digits not starting with 0 ("1.234", "12.345.678"); a single other point is a decimal point,
    // as a value stored in the C form gives it ("1234.5", "0.125").
    ThousandsOrDecimal,
};

struct DecimalText {
    bool negative = false;
    QStringView whole;    // ASCII digits, maybe with thousands points among them (skip them)
    QStringView fraction; // ASCII digits
};

// The parts of `text` (blanks around it ignored); nothing when it is no such number or holds no
// digit. With a comma, points stand before it only: Thousands takes them anywhere there, while
// ThousandsOrDecimal wants exact groups of three after a leading one of one to three digits.
std::optional<DecimalText> ReadDecimalText(QStringView text, Points points);

} // namespace qor::text
