/*
 * Loads a field's rules from the index database and runs a value through them. LoadFieldRules
 * takes the size from the key and the rules from the table; GetIfField walks them in that order,
 * each rule working on what the one before left, until a condition matches and its replacement
 * ends the walk.
 */
#include "export/Substitution.h"

#include "export/ExportFailure.h"

namespace qor::exporting {

bool HasSubstitutions(const QString& key)
{
    return key.contains(QLatin1String("(CFG)"));
}

FieldRules LoadFieldRules(const db::Database& index, const QString& layout, const QString& key)
{
    FieldRules r;
    // The size is the third part between bars: "a|b| 12" gives 12.
    const QStringList parts = key.split(u'|');
    if (parts.size() < 3)
        throw Failure(kSubscript, QStringLiteral("Subscrito fora do intervalo."));
    bool ok = false;
    r.size = parts.at(2).trimmed().toInt(&ok);
    if (!ok)
        throw Failure(Failure::kTypeMismatch, Failure::numberDescription(Failure::kTypeMismatch));
    // The order matters: the first match ends GetIfField, and earlier stripping or filling changes
    // what later rules compare.
    const db::RecordSet rs =
        index.query("SELECT iff_value_if, iff_value_then, iff_fill, iff_right_left FROM iff_iffield"
                    " WHERE iff_exp_new_key = ? COLLATE BINARY AND iff_exp_layout = ? ORDER BY iff_id",
                    {key, layout});
    for (int i = 0; i < rs.count(); ++i) {
        const QVector<QVariant>& row = rs.row(i);
        if (!row[0].isValid() || !row[1].isValid())
            throw Failure(Failure::kInvalidNull, QStringLiteral("Uso inválido de Nulo."));
        r.rules.push_back({row[0].toString(), row[1].toString(), row[2].isValid() ? row[2].toString() : QString(),
                           row[3].isValid() ? row[3].toString().trimmed() : QString()});
    }
    return r;
}

void GetIfField(QString& value, const FieldRules& rules, const QString* beforeFill)
{
    const bool filled = beforeFill != nullptr;
    const QString unfilled = filled ? beforeFill->trimmed() : QString();
    for (const SubstitutionRule& rule : rules.rules) {
        if (value.trimmed() == rule.valueIf || (filled && unfilled == rule.valueIf)) {
            value = rule.valueThen;
            return;
        }
        // With size 5 and fill "0", "007" becomes "7", then "00007". Without a fill, "00.50" ends
        // as "0.50" and "000" as empty text.
        const bool zeros = rule.side == QLatin1String("zeros");
        if (zeros) {
            qsizetype i = 0;
            while (i < value.size() && value.at(i) == u'0')
                ++i;
            value = value.mid(i);
            if (value.startsWith(u'.'))
                value.prepend(u'0');
        }
        const QString trimmed = value.trimmed();
        // Text that already reaches the size is not cut. For size 5 and fill "*", "AB" becomes
        // "AB***" with "Dir" and "***AB" with "Esq".
        if (rules.size > trimmed.size() && !rule.fill.isEmpty()) {
            const QString fill(rules.size - trimmed.size(), rule.fill.at(0));
            if (rule.side == QLatin1String("Dir"))
                value = trimmed + fill;
            else if (rule.side == QLatin1String("Esq") || zeros)
                value = fill + trimmed;
        }
    }
}

} // namespace qor::exporting
