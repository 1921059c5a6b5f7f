#pragma once
// How one value of a section query becomes a piece of the fixed-width line and a workbook cell:
// dates, amounts, numbers and texts fitted to their size. Plain functions of their inputs.
#include "core/Amount.h"

#include <QString>
#include <functional>
#include <optional>

namespace qor::exporting {

// Date formats by their list index (1 "DDMMAAAA" .. 8 "AAAA-MM-DD"); 0 and -1 are none.
// Currency formats by their list index (1 "99,990.00" .. 5 "999999999"); 0 and -1 are none.

// "d/m/yyyy", "dd-mm-yyyy", "ddmmyyyy", ... as the eight characters DDMMAAAA.
QString NormalizeDateText(const QString& text);
// The normalised date laid out by a date format; without a format, `original` unchanged.
QString LayOutDate(const QString& normalized, int dateFormat, const QString& original);

// Which table lays amounts out: the transaction section's, or that of the run total (header,
// trailer and the "TotalTransEXP" value), which differ for indexes 2 and 3.
enum class AmountTable { Section, Total };
// An amount laid out by a currency format, after a "-" when it is negative.
QString LayOutAmount(core::Amount amount, int currencyFormat, AmountTable table = AmountTable::Section);

// The substitution step of a field: may replace `value`; `beforeFill` is the value before its
// zero fill for a number that was filled, nullptr otherwise.
using SubstitutionStep = std::function<void(QString& value, const QString* beforeFill)>;

// The four types of a layout field; any other text is Other (no piece).
enum class FieldType { Texto, Numero, Moeda, Data, Other };
// "texto", "número", "moeda", "data", compared exactly.
FieldType FieldTypeOf(const QString& type);

struct FieldInput {
    std::optional<QString> value; // nothing: a missing (Null) value
    QString column;               // output name of the column
    FieldType type = FieldType::Other;
    int size = 0;
    int dateFormat = -1;
    int currencyFormat = -1;
    bool sequence = false;   // the section's sequence column
    QString sequenceValue;   // its value
    bool accountRule = true; // the "ContaContabil" column keeps its own rules (transactions only)
    AmountTable amounts = AmountTable::Section;
};

struct FieldOutput {
    QString piece; // appended to the line
    QString cell;  // workbook cell
};

// Throws Failure (94) for a missing "ContaContabil" value under the account rule.
FieldOutput FormatFieldValue(const FieldInput& in, const SubstitutionStep& substitute = {});

// A field's settings taken once for a section, for the records' hot loop.
struct FieldShape {
    FieldType type = FieldType::Other;
    int size = 0;
    int dateFormat = -1;
    int currencyFormat = -1;
    bool account = false; // the "ContaContabil" rule applies to the field
    AmountTable amounts = AmountTable::Section;
};
// The piece FormatFieldValue gives for a field without substitutions and not the sequence,
// appended to `line` by the same rules without building a text of its own. `null`: a missing value.
void AppendFieldPiece(QString& line, const FieldShape& field, QStringView value, bool null);

} // namespace qor::exporting
