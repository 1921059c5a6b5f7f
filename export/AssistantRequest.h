#pragma once
// What the export assistant hands its export operations: the report window's selection (its
// queries, the report types ticked, the export chosen), the statement and history row text it
// opened for, the folder and the file options, and the bar to advance.
#include "core/ReportQueries.h"
#include "core/Session.h"
#include "platform/db/Database.h"
#include "platform/progress/Progress.h"

#include <QString>
#include <QVariant>
#include <functional>

namespace qor::exporting {

using core::ReportSelection;
using core::ReportTypes;

// Value and maximum of the export's bar; called when the shown percentage changes.
using AssistantProgress = std::function<void(qint64 value, qint64 maximum)>;

struct AssistantRequest {
    ReportSelection selection;
    QString statement;    // the current statement when the assistant opened; empty: none selected
    QString rowText;      // its history row text ("Data de Vencimento")
    QString folder;       // output folder, ending with "/"
    bool office = false;  // "Sim": an office suite is installed
    bool english = false; // "Inglês"
    AssistantProgress progress;
    int busyTimeoutMs = db::Database::kBusyTimeoutMs; // wait for a statement another program locks
};

// Advances a bar of `maximum` steps, telling `progress` only when the shown value moves.
using ProgressTicker = qor::progress::Ticker;

using core::NoStatementSelected;

// The current statement's database: the import folder and the name (letter case blind).
QString StatementDatabasePath(const QString& statement);

} // namespace qor::exporting
