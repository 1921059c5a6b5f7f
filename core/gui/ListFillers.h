#pragma once
// Fill a list box (QListWidget) or combo box (QComboBox) from one table of a statement database:
// item text and an item datum (Qt::UserRole, an int). See core/ListQueries.h for the tables and
// fields allowed.
#include "core/ListQueries.h"

class QWidget;

namespace qor::core {

// One display field per row; datum from characters 6-11 of the key.
void PreencheLista(QWidget* list, const QString& key, const QString& display, const QString& table,
                   const QString& databasePath, const ListConditions& conditions = {});
// "first - second" per distinct row, ordered by the first display field; datum from the key.
void PreencheListaCampos(QWidget* list, const QString& key, const QString& display1, const QString& display2,
                         const QString& table, const QString& databasePath, const ListConditions& conditions = {});
// As PreencheListaCampos, in the order the database returns the rows.
void PreencheListaTabela(QWidget* list, const QString& key, const QString& display1, const QString& display2,
                         const QString& table, const QString& databasePath, const ListConditions& conditions = {});

} // namespace qor::core
