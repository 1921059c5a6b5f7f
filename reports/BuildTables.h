#pragma once
// The tables of the four previewed reports, each filled from its query's rows in the report
// database.
#include "reports/BuildRows.h"
#include "reports/Builders.h"

#include <QHash>

namespace qor::reports::build {

// The tables a report fills (emptied first).
QStringList tablesOf(ReportKind kind);

// Each writes the rows of its report from the query's current row on and returns how many rows
// went into its main table; throws the failure that stops it.
int walkPortadores(Rows& rows, db::Database& out);
int walkExtrato(Rows& rows, db::Database& out, const QStringList& rates, const QHash<qint64, QString>& industries);
int walkSumario(Rows& rows, db::Database& out, const BuildChoices& c);
int walkDespesas(Rows& rows, db::Database& out, const BuildChoices& c);

// The six rate texts of the statement's rate row ("0" each without one).
QStringList rateTexts(db::Database& statement);
// The industries' names by code, from the index database.
QHash<qint64, QString> industryNames();

} // namespace qor::reports::build
