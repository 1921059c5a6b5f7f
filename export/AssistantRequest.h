#pragma once
// What the export assistant hands its export operations: the report types ticked in the report
// window, the statement and history row text it opened for, the folder and the file options,
// and the bar to advance.
#include "core/Session.h"
#include "platform/db/Database.h"

#include <QString>
#include <QVariant>
#include <functional>

namespace qor::exporting {

// The report window's four report-type boxes.
struct ReportTypes {
    bool cardHolders = false;      // "Relatório de cartões"
    bool summary = false;          // "Sumário de gastos"
    bool statement = false;        // "Extrato de Conta"
    bool detailedExpenses = false; // "Despesas Detalhadas"
};

// The types as a router argument (a map of the four flags) and back; anything else ticks none.
QVariant ReportTypesToVariant(const ReportTypes& types);
ReportTypes ReportTypesFromVariant(const QVariant& value);

// Value and maximum of the export's bar; called when the shown percentage changes.
using AssistantProgress = std::function<void(qint64 value, qint64 maximum)>;

struct AssistantRequest {
    ReportTypes ticked;
    QString statement;    // the current statement when the assistant opened; empty: none selected
    QString rowText;      // its history row text ("Data de Vencimento")
    QString folder;       // output folder, ending with "/"
    bool office = false;  // "Sim": an office suite is installed
    bool english = false; // "Inglês"
    AssistantProgress progress;
    int busyTimeoutMs = db::Database::kBusyTimeoutMs; // wait for a statement another program locks
};

// Advances a bar of `maximum` steps, telling `progress` only when the whole percentage moves.
class ProgressTicker {
public:
    ProgressTicker(const AssistantProgress& progress, qint64 maximum);
    void advance()
    {
        if (++value_ >= next_)
            report();
    }

private:
    void report();

    const AssistantProgress& progress_;
    qint64 maximum_;
    qint64 value_ = 0;
    qint64 next_ = 0;
};

using core::NoStatementSelected;

// The current statement's database: the import folder and the name (letter case blind).
QString StatementDatabasePath(const QString& statement);

// ReadConfig for the export operations: an error text when the index database fails.
QString RefreshConfiguration();

} // namespace qor::exporting
