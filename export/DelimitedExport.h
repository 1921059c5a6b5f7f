#pragma once
// The delimited exports of the report window's selection: card holders, spending summary,
// account statement and detailed expenses, as text or as files for a spreadsheet program.
#include "export/AssistantRequest.h"

#include <QString>

namespace qor::exporting {

class FileBatch;

enum class DelimitedVariant {
    Text,                  // ".TXT", ";" and ","
    SpreadsheetPortuguese, // ".CSV", ";" and ","
    SpreadsheetEnglish,    // ".CSV", "," and "."
};
// "Sim" chosen or not, and "Inglês" (read only with "Sim").
DelimitedVariant VariantOf(bool office, bool english);
QString Extension(DelimitedVariant v);
QChar Separator(DelimitedVariant v);
QChar DecimalMark(DelimitedVariant v);

enum class ReportType { CardHolders, Summary, Statement, DetailedExpenses };
// "VemlaCartaoCancel", "VemlaSumario", "VemlaExtrato", "VemlaDesp".
QString FilePrefix(ReportType type);

// One delimited file.
struct DelimitedFile {
    ReportType type = ReportType::CardHolders;
    QString database; // the database the query runs on
    db::Key key;
    core::ReportQuery query;
    QString target; // folder and file name
    DelimitedVariant variant = DelimitedVariant::Text;
    AssistantProgress progress;
    int busyTimeoutMs = db::Database::kBusyTimeoutMs;
    // The run's files, named together once all are written; none: the file takes its name at once.
    FileBatch* batch = nullptr;
};

// Writes the file from the query's rows. Returns the error text: kNoDataToExport when the query
// yields no row (no file is written then), the database or the write failure; empty on success.
// A failure leaves no partial file and an older file of the name as it was.
QString WriteDelimitedFile(const DelimitedFile& file);

// The file name of a report type: prefix, the date pieces of the row text, the extension.
QString DelimitedFileName(ReportType type, const QString& rowText, DelimitedVariant v);

// SaveData: one file per ticked report type, in the order card holders, summary, statement,
// detailed expenses, from the report window's query values (each on the statement it was built
// for). Stops at the first type that fails or has no data; files written before it stay. The
// files of a run take their names together (FileBatch). Without a statement it says so and
// returns the empty text.
QString SaveData(const AssistantRequest& request);

} // namespace qor::exporting
