#pragma once
// One layout export of a statement: the unexported transactions laid out by a stored layout into
// a fixed-width text file or a workbook (header, one record per transaction, trailer), the run
// stamped in exp_exp and the statement's transactions marked as exported. GUI-free: messages and
// progress go through the ui and progress layers; the export window fills the request from its
// controls.
#include <QDateTime>
#include <QSet>
#include <QString>
#include <functional>

namespace qor::exporting {

inline const QString kExportWizardTitle = QStringLiteral("Export Wizard");
inline const QString kExportWizardCaption = QStringLiteral("Export Wizard - [Sorbela Vidariziz]");
// Output file name when the layout names none.
inline const QString kDefaultExportName = QStringLiteral("VemlaCorporate");

// What the export window holds when its export starts.
struct ExportRequest {
    QString layout;          // name of the stored layout (txtTemplate)
    QString folder;          // destination folder (txtPath)
    QString fileName;        // output file name without folder (txtFile); empty: "VemlaCorporate"
    int dateFormat = -1;     // index of the date format list (CboDate): -1 none, 0 empty, 1..8
    int currencyFormat = -1; // index of the currency format list (CboNumber): -1 none, 0 empty, 1..5
    QString hour;            // schedule: "hh:mm" (txt_hour)
    QString scheduleKind;    // schedule: "daily", "weekly", "monthly" (txt_exp_type)
    int period = -1;         // schedule: index of the period list (cbo_period), -1 none
    QString statement;       // file name of the statement database in the import folder
    bool reExport = false;   // export every transaction whatever its mark
    bool unattended = false; // the EXP start: the scheduler's run row, no closing message
};

enum class ExportStatus {
    Refused,   // a check of the request failed; its message was shown, nothing was written
    Completed, // the file was written and the transactions marked
    Empty,     // nothing to export: no file, the transactions marked
    Failed,    // a failure was shown; the old file, the marks and the run's end stay as they were
};

struct ExportResult {
    ExportStatus status = ExportStatus::Failed;
    QString focus;      // after a refused check: the control to focus ("txtSize", "txt_hour", "cbo_period")
    QString file;       // the file written
    qint64 records = 0; // transaction records written
};

// The run (ExportNow with SaveFile): checks the request, opens the statement database of the
// import folder, numbers and stamps the run, builds and writes the sections and marks the
// transactions. Shows the messages of each outcome ("Exportação concluída" after a completed or
// empty run unless unattended). Takes no busy state: its caller's run holds it.
ExportResult ExportNow(const ExportRequest& request);

// State the export window reads after a run: cleared when a run starts.
struct ExportState {
    bool erroExportacao = false; // a section could not be built
    QString erroCodigo;          // "3062" or "13" when the layout's fields caused it
    QString erroDescricao;
};
const ExportState& ExportRunState();

// The schedule check of the export: empty when the fields are fine (all empty is fine), else the
// message, with the control to focus in `focus`.
QString CheckExportSchedule(const QString& hour, const QString& kind, int period, QString* focus = nullptr);

// The output file of a request: the folder, "/" and the file name (or "VemlaCorporate"); a
// workbook gets ".xlsx" when its name has no extension. Existing names match without regard to
// case.
QString ExportTarget(const ExportRequest& request, bool workbook);

// The routine of the export's pending-work records: the finished file's rename.
inline const QString kExportRoutine = QStringLiteral("export");

// The sweep of the start-up's recovery: the temporary files of exports cut short before their
// commit, in the configured export folder, but those `held` by a kept record.
QStringList ExportLeftovers(const QSet<QString>& held);

// Points of a run with a file: the marks written (not committed), the marks committed (the
// file not yet named).
enum class ExportStage { Marked, Committed };

namespace testing {
// Called at each stage a run reaches (a test stops the process there); empty for none.
void setStageHook(std::function<void(ExportStage)> hook);
} // namespace testing

} // namespace qor::exporting
