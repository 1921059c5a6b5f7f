/*
 * Copies record set rows into memory, where a value is found by name or position. Each row keeps
 * its items in column order, while a hash maps the case-folded name to the item's index.
 */
#include "core/PropertyBag.h"

namespace qor::core {

void PropertyCollection::PopulateFromRecorset(const db::RecordSet& rs)
{
    // Nothing is cleared first: filling the same collection twice from one record set throws 457
    // at the first column.
    const QStringList& fields = rs.fields();
    for (int i = 0; i < fields.size(); ++i)
        AddProperty(fields[i], rs.value(i));
}

void PropertyCollection::AddProperty(const QString& name, const QVariant& value)
{
    const QString key = name.toCaseFolded();
    if (index_.contains(key))
        throw PropertyError("Esta chave já está associada a um elemento desta coleção: " + name, 457);
    PropertyItem item;
    item.setName(name);
    item.setValue(value);
    // Taken before the push, the size is the new item's index: 0 for the first.
    index_.insert(key, items_.size());
    items_.push_back(std::move(item));
}

const PropertyItem& PropertyCollection::Properties(const QString& name) const
{
    auto it = index_.constFind(name.toCaseFolded());
    if (it == index_.constEnd())
        throw PropertyError("Chamada de procedimento ou argumento inválido: " + name, 5);
    return items_[*it];
}

const PropertyItem& PropertyCollection::item(int position) const
{
    if (position < 1 || position > items_.size())
        throw PropertyError("Chamada de procedimento ou argumento inválido: " + QString::number(position), 5);
    return items_[position - 1];
}

void Resultset::PopulateFromRecordset(db::RecordSet& rs)
{
    rows_.clear();
    while (!rs.eof()) {
        PropertyCollection row;
        row.PopulateFromRecorset(rs);
        // A row with clashing column names throws before this, so it is not added.
        rows_.push_back(std::move(row));
        rs.moveNext();
    }
}

} // namespace qor::core
