#pragma once
// One fixed-layout text statement per card ("Exportar Mult. Arquivos"): heading block, card
// line, the card's transactions with a total per currency, and the balance summary in R$ and
// US$.
#include "export/AssistantRequest.h"

#include <QString>

namespace qor::exporting {

// The four heading lines of every statement (the issuer's name, address, city, postal code and
// telephone).
struct HeadingTexts {
    QString line[4];
};
// The installation's texts: setup file "DBConnect.ini", section "EXTRATO", keys "Linha1" to
// "Linha4"; empty when missing.
HeadingTexts ReadHeadingTexts();

struct CardStatementFiles {
    QString database; // the statement database the query runs on
    db::Key key;
    core::ReportQuery query; // the account-statement query
    QString folder;          // output folder
    HeadingTexts headings;
    AssistantProgress progress;
    int busyTimeoutMs = db::Database::kBusyTimeoutMs;
};

// Writes the files, numbered after the ".txt" files already in the folder. Returns the error
// text: kNoDataToExport when the query yields no row, the database or the write failure; empty on
// success. Files finished before a failure stay; the failed one leaves nothing behind.
QString WriteCardStatements(const CardStatementFiles& files);

// SaveDataEspecialExport: the per-card statements of the report window's account-statement
// query, when "Extrato de Conta" is ticked (otherwise nothing and the empty text). Without a
// statement it says so and returns the empty text.
QString SaveDataEspecialExport(const AssistantRequest& request);

} // namespace qor::exporting
