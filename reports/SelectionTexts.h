#pragma once
// The filter lists' items and the texts and value lists made from their ticked items.
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QVector>

namespace qor::reports {

struct FilterItem {
    QString text;
    int datum = 0; // item number: company, account (card digits 6-11), cost centre or industry code
    QString code;  // the cost centre's code text (empty in the other lists)
    bool checked = false;
};
using FilterItems = QVector<FilterItem>;

// Number of ticked items.
int Selected(const FilterItems& items);
// Item numbers of the ticked (StrSelected) or unticked (StrSelected2) items joined by ",".
QString StrSelected(const FilterItems& items);
QString StrSelected2(const FilterItems& items);
// Ticked items between apostrophes, joined by ",": their texts, their numbers, their codes.
// An apostrophe inside a value is doubled.
QString SelectedTextObject(const FilterItems& items);
QString SelectedTextObject2(const FilterItems& items);
QString SelectedTextObject3(const FilterItems& items);

// An item's code: its code text, else the trimmed text before its first "-", else its trimmed text.
QString ItemCode(const FilterItem& item);

// The same selections as value lists to bind.
QVariantList SelectedData(const FilterItems& items);
QVariantList UnselectedData(const FilterItems& items);
QStringList SelectedTexts(const FilterItems& items);
QStringList SelectedCodes(const FilterItems& items);

} // namespace qor::reports
