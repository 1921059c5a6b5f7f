#pragma once
// The rules of one transaction field as the export window's conditions panel edits them: read
// from iff_iffield, the field's marked key built, and the rules stored with the layout's row of
// that field in one transaction, so that the rules and the stored layout never disagree.
#include <QString>
#include <QVector>
#include <optional>

namespace qor::exporting {

// The mark in front of the alias part of a configured field's key.
inline const QString kConfiguredMark = QStringLiteral("(CFG) ");

// A failure of "OK": the field it was opened on is no longer in the list.
inline constexpr int kElementNotFound = 35601;

// One rule of the panel's list.
struct ConditionRule {
    QString fieldId;   // the list key: "%key%" followed by the value to look for
    QString valueIf;   // "Se o campo tiver esse valor"
    QString valueThen; // "Substitua por"
    QString fill;      // "Preencher com"
    QString side;      // "Esq", "Dir", "zeros" or empty
};

// The rules stored for a field under a layout, in the order they were written, and the
// unconfigured key, size and type that the last of them keeps.
struct FieldConditions {
    QVector<ConditionRule> rules;
    QString originalKey, originalSize, originalType;
};

// The rules of the marked key `key` under `layout`. Failures are thrown.
FieldConditions ReadConditions(const QString& layout, const QString& key);

// The key a field carries once configured: `key` with its size part set to `size` and the mark
// in front of its alias unless it already has one; further parts dropped. Nothing when the key
// has fewer than seven parts.
std::optional<QString> MarkedKey(const QString& key, const QString& size);
// The unconfigured key of a marked field that has no stored rules: the key without the mark.
QString UnmarkedKey(const QString& key);
// The number a text starts with (blanks before it allowed), 0 when none.
int LeadingNumber(const QString& text);

// What "OK" stores.
struct ConditionsToStore {
    QString layout;    // the name in the name box
    QString openedKey; // the field's key when the panel opened
    QString newKey;    // the key it takes
    QString originalKey, originalSize, originalType;
    QVector<ConditionRule> rules; // in list order
};

// In one transaction: deletes the field's rules (those of the opened key when it was marked,
// else those of the new key), adds `rules` in list order and gives the layout's stored
// transaction row of the opened key the new key's size and alias. A new key that another stored
// transaction field of the layout carries is refused (35602). Any failure rolls everything back
// and is thrown.
void StoreConditions(const ConditionsToStore& conditions);

} // namespace qor::exporting
