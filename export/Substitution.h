#pragma once
// Conditional substitutions of transaction fields: a field whose key carries "(CFG)" has rules
// (table iff_iffield) that replace a value, strip its leading zeros or fill it to the field size.
#include "platform/db/Database.h"

#include <QString>
#include <QVector>

namespace qor::exporting {

struct SubstitutionRule {
    QString valueIf;   // compared with the trimmed value, exactly
    QString valueThen; // the replacement, as stored
    QString fill;      // its first character fills; empty: no filling
    QString side;      // "Esq", "Dir", "zeros" (trimmed); anything else: neither
};

// The rules of one field, read once per run.
struct FieldRules {
    int size = 0; // the size part of the field key
    QVector<SubstitutionRule> rules;
    bool empty() const { return rules.isEmpty(); }
};

// Whether a field key asks for substitutions.
bool HasSubstitutions(const QString& key);

// Reads the rules of a marked key for a layout (in the order they were written). A key with
// fewer than three parts, a size part that is no number, a Null condition or replacement, or a
// database failure throw Failure.
FieldRules LoadFieldRules(const db::Database& index, const QString& layout, const QString& key);

// Applies the rules to `value` in place. For a number filled with zeros, `beforeFill` is the
// value before its fill (nullptr otherwise): a condition matches either form.
void GetIfField(QString& value, const FieldRules& rules, const QString* beforeFill = nullptr);

} // namespace qor::exporting
