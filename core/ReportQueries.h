#pragma once
// The report window's queries, kept for the whole process: the builders run them, and so do the
// export assistant and the workbooks, as values (never as text with values spliced in).
#include "platform/db/Database.h"

#include <QString>

namespace qor::core {

struct ReportQuery {
    QString sql;       // SQLite text with "?" for every value
    db::Params values; // bound in order
    QString statement; // the current statement's file name when the query was built
    bool empty() const { return sql.isEmpty(); }
};

// Card holders (run on the index database), spending summary, detailed expenses and account
// statement (run on the statement database they name). Each keeps its last build.
inline ReportQuery gstrSqlPortadores;
inline ReportQuery gstrSqlSumario;
inline ReportQuery gstrSqlDespesas;
inline ReportQuery gstrSqlExtrato;

// "Exportar Mult. Arquivos" (one text statement per card) rather than "Exportar".
inline bool gblnExportaEspecial = false;

} // namespace qor::core
