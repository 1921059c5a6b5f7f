#pragma once
// The frame every report workbook shares, described by a table: the title merged over A1:K1,
// the captions of row 2, the headers of row 3 with the column widths, one styled block per record
// from row 4, an empty row and a totals row whose sums carry their results. Written through the
// sheet layer and handed back as a file, or as the message to show.
#include "core/Session.h"
#include "platform/db/Database.h"
#include "platform/sheet/SheetWriter.h"
#include "reports/Amounts.h"
#include "reports/Builders.h"

#include <QDate>
#include <QString>
#include <QVector>
#include <vector>

namespace qor::reports {

// One column: its header and width, the style of its record cells and of its totals cell, and
// whether the totals row sums it.
struct FrameColumn {
    QString header;
    double width = 0;
    sheet::Style body;
    sheet::Style total;
    bool sum = false;
};

// A caption of row 2 merged over first..last (columns from 1).
struct FrameCaption {
    int first = 0;
    int last = 0;
    QString text;
};

struct WorkbookFrame {
    QString stem;  // name of the handed-over file
    QString title; // A1, merged over A1:K1
    QVector<FrameCaption> captions;
    sheet::Style captionStyle;
    sheet::Style headerStyle;
    QVector<FrameColumn> columns;
    QString totalLabel = QStringLiteral("Total"); // A of the totals row
};

// Styles the frames share.
sheet::Style TitleStyle(bool centred);
sheet::Style HeaderStyle();
// Wrapped, centred vertically, a thin box; `numFormat` and `align` as given.
sheet::Style RowStyle(sheet::HAlign align = sheet::HAlign::General, const QString& numFormat = {});

inline const QString kAmountFormat = QStringLiteral("#,##0.00");
inline const QString kCardFormat = QStringLiteral("000000000000000");
inline const QString kTextFormat = QStringLiteral("@");

// Where and how a workbook is written (tests lower the row limit or name the file).
struct WorkbookOptions {
    QString path;                      // empty: the hand-over folder
    qint32 rowLimit = sheet::kMaxRows; // rows a sheet may hold
    int busyTimeoutMs = db::Database::kBusyTimeoutMs;
};

// What a workbook run ends with: the file to hand over, or the message to show.
struct WorkbookOutcome {
    enum Kind { Written, NoSelection, NoData, Failed };
    Kind kind = Failed;
    QString path;    // Written
    QString message; // the others
    int style = 0;   // message box style
    QString title;   // empty: the application's title
};

using core::kSelectRow;
inline const QString kNoRecords = QStringLiteral("Não a registro para geração do relatório");

WorkbookOutcome NoSelectionOutcome();
WorkbookOutcome NoDataOutcome();
// "Erro N. " and the failure: "n - description", or for an engine failure without a number
// "description (SQLite n)"; `file` is named when the description does not name it already.
WorkbookOutcome FailureOutcome(const Failure& f, const QString& file = {});

// The number of a workbook the sheet layer could not write.
inline constexpr int kSheetFailure = 1004;
// A sum beyond 64 bits.
inline constexpr int kOverflow = 6;

// Writes one workbook row by row. Cells of a record row not written get their column's styled
// blank; every failure is kept and ends the run at finish().
class FrameWriter {
public:
    FrameWriter(const WorkbookFrame& frame, const WorkbookOptions& options);
    ~FrameWriter();
    FrameWriter(const FrameWriter&) = delete;
    FrameWriter& operator=(const FrameWriter&) = delete;

    // Opens the file and writes rows 1 to 3; the empty text or the failure. With `records` (the
    // rows the query will give), the progress window follows the run until the writer is gone.
    QString begin(qint64 records = 0);
    qint32 row() const { return row_; }

    // Cells of the current record row (columns from 1), in the column's style.
    void text(int col, const QString& value);
    void number(int col, double value);
    void amount(int col, core::Amount a);
    // A rate kept in hundredths, shown and summed as amounts are.
    void hundredths(int col, qint64 hundredths);
    void date(int col, const QDate& value);
    void formula(int col, const QString& formula, double result);
    // An amount: a number, the kept text, or the styled blank of an empty amount.
    void amount(int col, const SignedAmount& a);
    // A card number: digits (15 at most) as a number shown with 15 digits, anything else as text.
    void card(int col, const QString& trimmed);
    // The numeric value written to a column of the current row (0 when none).
    double valueOf(int col) const { return current_[size_t(col - 1)]; }

    // Ends the record row: styled blanks for the cells not written, then the next row.
    bool nextRow();
    // The empty row, the totals row and the file closed; on success *path names it. Returns the
    // outcome of the whole run.
    WorkbookOutcome finish();
    // Drops the workbook and its temporary files.
    void discard();
    bool failed() const;

private:
    bool fail(const QString& message, bool rowLimit = false);
    bool at(int col);

    const WorkbookFrame& frame_;
    WorkbookOptions options_;
    sheet::Writer w_;
    std::vector<sheet::StyleId> body_, total_;
    std::vector<bool> written_;
    std::vector<double> current_;
    std::vector<core::Amount> sums_; // rates' hundredths summed as amounts are
    std::vector<double> sumOther_;
    qint32 row_ = 4;
    QString error_;
    bool rowLimit_ = false;
    qint64 records_ = 0; // expected; 0 = no progress shown
    qint64 done_ = 0;
    int percent_ = 0;
};

} // namespace qor::reports
