/*
 * Turns the ticked or unticked items of a filter list into SQL-ready text or into value lists. One
 * private helper joins item numbers by commas; the other quotes whatever value the caller's
 * function picks from an item, so the public text functions only choose the side or the value. The
 * value-list functions walk the items themselves. Results keep the list's order and its
 * duplicates, and are empty when no item qualifies.
 */
#include "reports/SelectionTexts.h"

namespace qor::reports {

namespace {

QString joinedNumbers(const FilterItems& items, bool checked)
{
    QStringList out;
    for (const FilterItem& i : items)
        if (i.checked == checked)
            out << QString::number(i.datum);
    return out.join(',');
}

// Value is a callable that takes an item. Its result is copied before replace() doubles the
// apostrophes, so the item stays as it was: D'Oeste becomes 'D''Oeste'.
template <class Value> QString quoted(const FilterItems& items, Value value)
{
    QStringList out;
    for (const FilterItem& i : items)
        if (i.checked)
            out << '\'' + QString(value(i)).replace('\'', QLatin1String("''")) + '\'';
    return out.join(',');
}

} // namespace

int Selected(const FilterItems& items)
{
    int n = 0;
    for (const FilterItem& i : items)
        n += i.checked ? 1 : 0;
    return n;
}

QString StrSelected(const FilterItems& items)
{
    return joinedNumbers(items, true);
}
QString StrSelected2(const FilterItems& items)
{
    return joinedNumbers(items, false);
}

QString SelectedTextObject(const FilterItems& items)
{
    return quoted(items, [](const FilterItem& i) { return i.text; });
}

QString SelectedTextObject2(const FilterItems& items)
{
    return quoted(items, [](const FilterItem& i) { return QString::number(i.datum); });
}

QString SelectedTextObject3(const FilterItems& items)
{
    return quoted(items, ItemCode);
}

QString ItemCode(const FilterItem& item)
{
    if (!item.code.isEmpty())
        return item.code;
    // Only the first dash cuts: "120 - Sul-Leste" gives "120", and a text that starts with a dash
    // gives an empty code.
    const int dash = item.text.indexOf('-');
    return (dash >= 0 ? item.text.left(dash) : item.text).trimmed();
}

QVariantList SelectedData(const FilterItems& items)
{
    QVariantList out;
    for (const FilterItem& i : items)
        if (i.checked)
            out << i.datum;
    return out;
}

QVariantList UnselectedData(const FilterItems& items)
{
    QVariantList out;
    for (const FilterItem& i : items)
        if (!i.checked)
            out << i.datum;
    return out;
}

QStringList SelectedTexts(const FilterItems& items)
{
    QStringList out;
    for (const FilterItem& i : items)
        if (i.checked)
            out << i.text;
    return out;
}

QStringList SelectedCodes(const FilterItems& items)
{
    QStringList out;
    for (const FilterItem& i : items)
        if (i.checked)
            out << ItemCode(i);
    return out;
}

} // namespace qor::reports
