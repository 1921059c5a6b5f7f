#pragma once
// The report window's selection as one value: the queries it built (run as values, never as text
// with values spliced in), the report types ticked and the export chosen. The window builds it
// and the router carries it to the export assistant.
#include "platform/db/Database.h"

#include <QMetaType>
#include <QString>

namespace qor::core {

struct ReportQuery {
    QString sql;       // SQLite text with "?" for every value
    db::Params values; // bound in order
    QString statement; // the current statement's file name when the query was built
    bool empty() const { return sql.isEmpty(); }
};

// The report window's four report-type boxes.
struct ReportTypes {
    bool cardHolders = false;      // "Relatório de cartões"
    bool summary = false;          // "Sumário de gastos"
    bool statement = false;        // "Extrato de Conta"
    bool detailedExpenses = false; // "Despesas Detalhadas"
};

struct ReportSelection {
    QString statement; // the statement the report window was loaded for
    // Card holders (run on the index database), spending summary, detailed expenses and account
    // statement (run on the statement database they name), each as last built.
    ReportQuery gstrSqlPortadores;
    ReportQuery gstrSqlSumario;
    ReportQuery gstrSqlDespesas;
    ReportQuery gstrSqlExtrato;
    ReportTypes ticked;
    // "Exportar Mult. Arquivos" (one text statement per card) rather than "Exportar".
    bool gblnExportaEspecial = false;
};

} // namespace qor::core

Q_DECLARE_METATYPE(qor::core::ReportSelection)
