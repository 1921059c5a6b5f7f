#pragma once
// Lookup lists read from a statement database for the selection lists of the report window, and
// the industry code lists of the index database. Table and field names come only from a fixed
// list; condition values are bound.
#include "platform/db/Database.h"

#include <QString>
#include <QVariantList>
#include <QVector>
#include <optional>

namespace qor::core {

// "field IN (values...)", the values bound as one list; several conditions are joined with AND.
struct ListCondition {
    QString field;
    QVariantList values;
};
using ListConditions = QVector<ListCondition>;

enum class ListKind {
    Lista,  // one display field; item datum from characters 6-11 of the key
    Campos, // two display fields, distinct rows, ordered by the first
    Tabela, // as Campos, in the order the database returns the rows
};

struct ListItem {
    QString text;
    int datum = 0;
    QString code; // the key as text (two display fields): a code that is no whole number keeps it
};

struct ListResult {
    bool skipped = false;         // an account-summary group: nothing done, the list keeps its items
    std::optional<Failure> error; // the database or the statement failed: the list stays empty
    bool keyed = false;           // items carry a datum
    QVector<ListItem> items;
};

// The statement a filler sends (no values inside it). Throws db::Error 3078 / 3265 for a table
// or field outside the fixed list.
QString BuildListQuery(ListKind kind, const QString& key, const QString& display1, const QString& display2,
                       const QString& table, const ListConditions& conditions, bool lwStatement, db::Params* params);

// Whether a statement path names an account-summary group of the index database
// (its file part begins with "VemlaIndex,").
bool IsSummaryGroupPath(const QString& path);

// Reads the items of one list. `display2` is ignored for Lista. `lwStatement`: the current
// statement is an LW statement (rows without an employee number are left out of that list).
ListResult ReadListItems(ListKind kind, const QString& key, const QString& display1, const QString& display2,
                         const QString& table, const QString& databasePath, const ListConditions& conditions,
                         bool lwStatement);

// Codes of the industries marked as exceptions / under limit control, joined by ", " in the
// order of the rows, or "0" when none is marked. A failure shows its message and gives the
// empty text.
QString IndustriasExcecao();
QString IndustriasControleLimite();
// The same on an open index database; failures are thrown (db::Error).
QString IndustryCodes(db::Database& index, bool limitControl);

} // namespace qor::core
