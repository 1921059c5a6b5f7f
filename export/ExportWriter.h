#pragma once
// The run's writer: the lines and cells of the file. The transaction records stream from the
// planned rows into the output; the header's and trailer's single rows are laid out by the same
// field rules. The sequence columns are numbered across the sections.
#include "export/ExportRunParts.h"

namespace qor::exporting {
class ExportOutput;
class SortedRows;
} // namespace qor::exporting

namespace qor::exporting::detail {

class RunWriter {
public:
    explicit RunWriter(const ExportRequest& request)
        : dateFormat_(request.dateFormat), currencyFormat_(request.currencyFormat)
    {
    }
    // Every row of `rows` laid out by `plan` into `out`, the progress moved a step per record out
    // of `count`; `rows` is cleared. Returns the records written (throws BuilderFailure).
    qint64 writeTransactions(ExportOutput& out, const SectionPlan& plan, SortedRows& rows, qint64 count);
    // A header's or trailer's line and cells (throws BuilderFailure).
    void formatSectionRow(Section s, const SectionRow& r, QString* line, QStringList* cells);

private:
    int dateFormat_;
    int currencyFormat_;
    qint64 autoNumero_ = 0;
};

} // namespace qor::exporting::detail
