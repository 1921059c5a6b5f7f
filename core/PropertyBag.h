#pragma once
// Rows of a record set copied into memory as named values, so a caller can move on or close the
// record set and still look values up by column name.
#include "platform/db/Database.h"
#include "platform/failure/Failure.h"

#include <QHash>
#include <QString>
#include <QVariant>
#include <QVector>

namespace qor::core {

// A refused key: a duplicate name (number 457) or a name that is not present (number 5).
class PropertyError : public Failure {
public:
    PropertyError(const QString& message, int number) : Failure(number, message) {}
};

// One named value. A value holding an object reference (a pointer in the variant) is handed back
// as the same reference; any other value is a copy.
class PropertyItem {
public:
    const QString& Name() const { return name_; }
    void setName(const QString& name) { name_ = name; }
    const QVariant& Value() const { return value_; }
    void setValue(const QVariant& value) { value_ = value; }

private:
    QString name_;
    QVariant value_;
};

// One row: items in insertion order, keyed by name without regard to letter case.
class PropertyCollection {
public:
    // One item per column of the record set's current row, in column order.
    void PopulateFromRecorset(const db::RecordSet& rs);
    // Throws PropertyError (457) when the name is already present; the first item stays.
    void AddProperty(const QString& name, const QVariant& value);
    // Throws PropertyError (5) when the name is not present.
    const PropertyItem& Properties(const QString& name) const;
    bool contains(const QString& name) const { return index_.contains(name.toCaseFolded()); }
    int count() const { return items_.size(); }
    // By position, from 1.
    const PropertyItem& item(int position) const;

private:
    QVector<PropertyItem> items_;
    QHash<QString, int> index_;
};

// A list of rows.
class Resultset {
public:
    const QVector<PropertyCollection>& Collection() const { return rows_; }
    // Replaces the rows by one per remaining row of the record set, from its current row; the
    // record set is left at its end. Rows read before an error stay.
    void PopulateFromRecordset(db::RecordSet& rs);

private:
    QVector<PropertyCollection> rows_;
};

} // namespace qor::core
