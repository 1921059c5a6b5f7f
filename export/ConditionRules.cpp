/*
 * Reads and stores the condition rules of one layout field, identified by a key of parts joined
 * with "|", of which the third is the size and the sixth the alias. A configured field carries a
 * mark before its alias, and its rules are kept under that marked key. MarkedKey() builds such a
 * key; StoreConditions() replaces the rules and brings the layout's stored row in line with the
 * new key within one transaction.
 */
#include "export/ConditionRules.h"

#include "export/ExportFailure.h"
#include "export/LayoutEditor.h"

namespace qor::exporting {

namespace {

// Searched for without the blank that kConfiguredMark adds when the mark is written.
const QString kMark = QStringLiteral("(CFG)");

QString text(const QVariant& v)
{
    return v.isValid() && !v.isNull() ? v.toString() : QString();
}

// A stored row's field key, built as the window's load builds it.
const char* const kRowKey = "'%key%' || ifnull(exp_table, '') || '|' || ifnull(exp_field, '') || '|' ||"
                            " ifnull(exp_field_size, '') || '|' || ifnull(exp_field_type, '') || '|' ||"
                            " ifnull(exp_field_description, '') || '|' || ifnull(exp_field_alias, '') || '|' ||"
                            " ifnull(exp_ht, '')";

} // namespace

FieldConditions ReadConditions(const QString& layout, const QString& key)
{
    db::Database index = OpenEditorIndex(db::Mode::ReadOnly);
    const db::RecordSet rs = index.query(
        "SELECT iff_field_id, iff_value_if, iff_value_then, iff_fill, iff_right_left, iff_exp_key, iff_exp_size,"
        " iff_exp_type FROM iff_iffield WHERE iff_exp_new_key = ? COLLATE BINARY AND iff_exp_layout = ?"
        " ORDER BY iff_id",
        {key, layout});
    FieldConditions out;
    for (int i = 0; i < rs.count(); ++i) {
        const QVector<QVariant>& r = rs.row(i);
        out.rules.push_back({text(r[0]), text(r[1]), text(r[2]), text(r[3]), text(r[4])});
        // Overwritten by each row, so the values of the last rule remain; without rules the three
        // stay empty.
        out.originalKey = text(r[5]);
        out.originalSize = text(r[6]);
        out.originalType = text(r[7]);
    }
    return out;
}

std::optional<QString> MarkedKey(const QString& key, const QString& size)
{
    const QStringList p = key.split(u'|');
    if (p.size() < 7)
        return std::nullopt;
    const QString mark = key.contains(kMark) ? QStringLiteral("|") : QStringLiteral("|") + kConfiguredMark;
    // With size 20, "%key%T|F|10|C|D|A|1" becomes "%key%T|F|20|C|D|(CFG) A|1".
    return p[0] + u'|' + p[1] + u'|' + size + u'|' + p[3] + u'|' + p[4] + mark + p[5] + u'|' + p[6];
}

QString UnmarkedKey(const QString& key)
{
    // Only the mark goes; a size set by MarkedKey() stays in the key.
    QString out = key;
    return out.remove(kConfiguredMark);
}

int LeadingNumber(const QString& text)
{
    qsizetype i = 0;
    // "  12,5" gives 12; "-5" gives 0, since a sign is no digit.
    while (i < text.size() && text.at(i) == u' ')
        ++i;
    qint64 n = 0;
    for (; i < text.size() && text.at(i) >= u'0' && text.at(i) <= u'9'; ++i) {
        n = n * 10 + (text.at(i).unicode() - '0');
        if (n > 1000000000)
            break;
    }
    return int(n);
}

void StoreConditions(const ConditionsToStore& c)
{
    db::Database index = OpenEditorIndex();
    db::Transaction transaction(index);
    // The rules of a field opened with the mark lie under the opened key, which can differ from
    // the new one in its size; deleting by the new key would leave them behind.
    const QString rulesKey = c.openedKey.contains(kMark) ? c.openedKey : c.newKey;
    index.exec("DELETE FROM iff_iffield WHERE iff_exp_new_key = ? COLLATE BINARY AND iff_exp_layout = ?",
               {rulesKey, c.layout});
    db::Statement insert =
        index.prepare("INSERT INTO iff_iffield (iff_field_id, iff_exp_layout, iff_exp_new_key, iff_exp_key,"
                      " iff_exp_size, iff_exp_type, iff_value_if, iff_value_then, iff_fill, iff_right_left)"
                      " VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
    for (const ConditionRule& r : c.rules)
        insert.run(r.fieldId, c.layout, c.newKey, c.originalKey, c.originalSize, c.originalType, r.valueIf, r.valueThen,
                   r.fill, r.side);

    // The layout's stored row of the field follows, so that the engine, which reads the stored
    // rows, finds the rules even before the layout is saved again.
    const QStringList parts = KeyParts(c.newKey);
    if (parts.size() < 7)
        throw Failure(kSubscript, QStringLiteral("Subscrito fora do intervalo."));
    // With an unchanged key the field's own row would be counted and the store refused.
    if (c.newKey != c.openedKey) {
        const QString others = QStringLiteral("SELECT COUNT(*) FROM exp_export WHERE exp_template = ? AND"
                                              " exp_type = 'transaction' AND (%1) = ? COLLATE BINARY")
                                   .arg(QLatin1String(kRowKey));
        if (index.scalar(others, {c.layout, c.newKey}).toLongLong() > 0)
            throw Failure(kKeyNotUnique, QStringLiteral("A chave não é exclusiva na coleção."));
    }
    // The row is still found by the opened key, because it takes its new size and alias only here.
    // Where the layout has no such row, nothing is updated and the rules are stored all the same.
    index.exec(QStringLiteral("UPDATE exp_export SET exp_field_size = ?, exp_field_alias = ? WHERE exp_template = ?"
                              " AND exp_type = 'transaction' AND (%1) = ? COLLATE BINARY")
                   .arg(QLatin1String(kRowKey)),
               {parts[2], parts[5], c.layout, c.openedKey});
    transaction.commit();
}

} // namespace qor::exporting
