/*
 * Writes a table-described report sheet cell by cell and turns the end of the run into an outcome.
 * A caller runs begin() once, fills the current row through the cell methods, closes each row with
 * nextRow() and ends with finish(). The cell methods share the current row number, the flags of
 * written columns and two running sums per column. The first failure is kept and later cell writes
 * do nothing, so callers may leave the cells unchecked until finish(), which then drops the
 * workbook and reports it.
 */
#include "reports/WorkbookFrame.h"

#include "core/Amount.h"
#include "platform/progress/Progress.h"
#include "platform/ui/Ui.h"

#include <QDir>

namespace qor::reports {

namespace {

// Column letters have no zero digit, hence the c - 1 at each step: 26 gives "Z" and 27 gives "AA".
// Column 0 gives an empty text.
QString columnLetters(int col)
{
    QString letters;
    for (int c = col; c > 0; c = (c - 1) / 26)
        letters.prepend(QChar('A' + (c - 1) % 26));
    return letters;
}

constexpr int kTitleLastColumn = 11; // the title spans A1:K1 whatever the columns
constexpr qint32 kFirstRecordRow = 4;

} // namespace

sheet::Style TitleStyle(bool centred)
{
    sheet::Style s;
    s.fontName = QStringLiteral("Calibri");
    s.fontSize = 24;
    s.bold = true;
    if (centred)
        s.hAlign = sheet::HAlign::Center;
    return s;
}

sheet::Style HeaderStyle()
{
    sheet::Style s;
    s.fontName = QStringLiteral("VERDANA");
    s.fontSize = 8;
    s.bold = true;
    s.fill = sheet::kPaletteLightYellow;
    s.hAlign = sheet::HAlign::Center;
    s.vAlign = sheet::VAlign::Center;
    s.wrap = true;
    s.box();
    return s;
}

sheet::Style RowStyle(sheet::HAlign align, const QString& numFormat)
{
    sheet::Style s;
    s.wrap = true;
    s.vAlign = sheet::VAlign::Center;
    s.hAlign = align;
    s.numFormat = numFormat;
    s.box();
    return s;
}

WorkbookOutcome NoSelectionOutcome()
{
    return {
        WorkbookOutcome::NoSelection, {}, kSelectRow, ui::Critical | ui::OKOnly, QStringLiteral("Sorbela - Vidariziz")};
}

WorkbookOutcome NoDataOutcome()
{
    return {WorkbookOutcome::NoData, {}, kNoRecords, ui::Information | ui::OKOnly, {}};
}

WorkbookOutcome FailureOutcome(const Failure& f, const QString& file)
{
    QString text = FormatFailure(f, FailureLayout::NumberDashText);
    if (!file.isEmpty() && !text.contains(file))
        text += QStringLiteral(" Arquivo: ") + QDir::toNativeSeparators(file);
    return {WorkbookOutcome::Failed, {}, QStringLiteral("Erro N. ") + text, ui::Critical | ui::OKOnly, {}};
}

// The frame is kept by reference and must outlive the writer; the options are copied. The
// per-column lists are sized here, and at() takes its range check from written_.
FrameWriter::FrameWriter(const WorkbookFrame& frame, const WorkbookOptions& options) : frame_(frame), options_(options)
{
    const size_t n = size_t(frame.columns.size());
    written_.assign(n, false);
    current_.assign(n, 0);
    sums_.assign(n, core::Amount());
    sumOther_.assign(n, 0);
}

// records_ stays 0 unless begin() was given a row count, so a writer that showed no progress
// closes none.
FrameWriter::~FrameWriter()
{
    if (records_ > 0)
        progress::FinalizarProgressBar();
}

// Returns false so that a caller can fail and return in one step. The row-limit flag is kept with
// the first message because finish() words that case without a number.
bool FrameWriter::fail(const QString& message, bool rowLimit)
{
    if (error_.isEmpty()) {
        error_ = message;
        rowLimit_ = rowLimit || message == sheet::kRowLimitMessage;
    }
    return false;
}

bool FrameWriter::failed() const
{
    return !error_.isEmpty();
}

QString FrameWriter::begin(qint64 records)
{
    if (records > 0) {
        records_ = records;
        progress::IniciaProgressBar(0, 100);
        progress::ProgressStatus(QStringLiteral("Gerando Planilha ") + frame_.title);
        progress::ProgressFile(QStringLiteral("Isso pode levar alguns segundos... AGUARDE..."));
    }
    const QString opened = options_.path.isEmpty() ? w_.openHandOver(frame_.stem) : w_.open(options_.path);
    if (!opened.isEmpty()) {
        fail(opened);
        return opened;
    }
    // Styles are registered once per column, so the cell methods pick them by index instead of
    // building one for each cell.
    for (const FrameColumn& c : frame_.columns) {
        body_.push_back(w_.style(c.body));
        total_.push_back(w_.style(c.total));
    }
    // Once ok turns false the remaining writes are skipped by short circuit, so the first one that
    // fails is also the last one made.
    bool ok = w_.text(1, 1, frame_.title, w_.style(TitleStyle(true))) && w_.blank(1, 2, w_.style(TitleStyle(false))) &&
              w_.merge(1, 1, kTitleLastColumn);
    const sheet::StyleId caption = w_.style(frame_.captionStyle);
    // For a caption over 2 to 5, B2 takes the text, C2 to E2 get styled blanks, then B2:E2 is
    // merged. A one-column caption is left unmerged.
    for (const FrameCaption& c : frame_.captions) {
        ok = ok && w_.text(2, c.first, c.text, caption);
        for (int col = c.first + 1; ok && col <= c.last; ++col)
            ok = w_.blank(2, col, caption);
        ok = ok && (c.last == c.first || w_.merge(2, c.first, c.last));
    }
    const sheet::StyleId header = w_.style(frame_.headerStyle);
    for (int i = 0; ok && i < frame_.columns.size(); ++i)
        ok = w_.text(3, i + 1, frame_.columns[i].header, header) &&
             w_.columnWidth(i + 1, i + 1, frame_.columns[i].width);
    row_ = kFirstRecordRow;
    if (!ok)
        fail(w_.error());
    return error_;
}

bool FrameWriter::at(int col)
{
    if (!error_.isEmpty())
        return false;
    if (col < 1 || col > int(written_.size()))
        return fail(QStringLiteral("Coluna %1 fora da planilha.").arg(col));
    // Marked before the write, so nextRow() does not put a blank over this cell.
    written_[size_t(col - 1)] = true;
    return true;
}

void FrameWriter::text(int col, const QString& value)
{
    if (at(col) && !w_.text(row_, col, value, body_[size_t(col - 1)]))
        fail(w_.error());
}

void FrameWriter::number(int col, double value)
{
    if (!at(col))
        return;
    current_[size_t(col - 1)] = value;
    // Plain numbers add up as doubles, apart from the exact cents that amount() sums; finish()
    // adds the two.
    sumOther_[size_t(col - 1)] += value;
    if (!w_.number(row_, col, value, body_[size_t(col - 1)]))
        fail(w_.error());
}

void FrameWriter::amount(int col, core::Amount a)
{
    if (!at(col))
        return;
    const double value = a.reais();
    current_[size_t(col - 1)] = value;
    core::Amount& sum = sums_[size_t(col - 1)];
    // The sum is checked before the cell is written. The overflow message already starts with
    // "Erro N. ", which keeps finish() from wrapping it in the sheet failure number.
    const std::optional<core::Amount> total = sum.plus(a);
    if (!total) {
        fail(QStringLiteral("Erro N. %1 - Estouro de capacidade na soma da coluna %2.")
                 .arg(kOverflow)
                 .arg(columnLetters(col)));
        return;
    }
    sum = *total;
    if (!w_.number(row_, col, value, body_[size_t(col - 1)]))
        fail(w_.error());
}

void FrameWriter::hundredths(int col, qint64 hundredths)
{
    amount(col, core::Amount::fromCents(hundredths));
}

void FrameWriter::date(int col, const QDate& value)
{
    if (at(col) && !w_.date(row_, col, value, body_[size_t(col - 1)]))
        fail(w_.error());
}

void FrameWriter::formula(int col, const QString& formula, double result)
{
    if (!at(col))
        return;
    current_[size_t(col - 1)] = result;
    sumOther_[size_t(col - 1)] += result;
    if (!w_.formula(row_, col, formula, result, body_[size_t(col - 1)]))
        fail(w_.error());
}

void FrameWriter::amount(int col, const SignedAmount& a)
{
    switch (a.kind) {
    case SignedAmount::Empty:
        return; // the styled blank at the row's end
    case SignedAmount::Unchanged:
        text(col, a.text);
        return;
    case SignedAmount::Cents:
        amount(col, a.amount);
        return;
    }
}

void FrameWriter::card(int col, const QString& trimmed)
{
    if (trimmed.isEmpty())
        return;
    // Fifteen digits stay below 2^53, so the double holds them exactly; longer numbers go out as
    // text. The conversion drops leading zeros, and a 15-digit cell format shows them again.
    bool digits = trimmed.size() <= 15;
    for (qsizetype i = 0; digits && i < trimmed.size(); ++i)
        digits = trimmed[i] >= '0' && trimmed[i] <= '9';
    if (!digits) {
        text(col, trimmed);
        return;
    }
    if (!at(col))
        return;
    // Not counted in any sum: the card column is never totalled.
    if (!w_.number(row_, col, double(trimmed.toLongLong()), body_[size_t(col - 1)]))
        fail(w_.error());
}

bool FrameWriter::nextRow()
{
    if (!error_.isEmpty())
        return false;
    for (size_t i = 0; i < written_.size(); ++i) {
        if (!written_[i] && !w_.blank(row_, int(i + 1), body_[i]))
            return fail(w_.error());
        written_[i] = false;
        // Reset too, so valueOf() cannot return a number of the previous row.
        current_[i] = 0;
    }
    // The next record, or the empty row, and the totals row below it must fit.
    if (row_ + 2 > options_.rowLimit)
        return fail(sheet::kRowLimitMessage, true);
    // With a limit of 10, ending row 8 still passes (row 9 empty, totals in row 10) and ending row
    // 9 fails.
    ++row_;
    // The bar moves by whole percents, never once per row.
    if (records_ > 0 && ++done_ <= records_) {
        // Three records give 33, 66 and 100, sent as steps of 33, 33 and 34.
        const int percent = int(done_ * 100 / records_);
        if (percent > percent_) {
            progress::IncrementaProgressBar(percent - percent_);
            percent_ = percent;
        }
    }
    return true;
}

void FrameWriter::discard()
{
    w_.discard();
}

WorkbookOutcome FrameWriter::finish()
{
    if (error_.isEmpty()) {
        // row_ is the row after the last record and stays empty. Three records fill rows 4 to 6,
        // so row_ is 7, the totals go to row 8 and a sum in column F reads =SUM(F4:F7).
        const qint32 totals = row_ + 1;
        const QString last = QString::number(totals - 1);
        // nextRow() has already kept this room for ended rows, so the test matters when no record
        // row was ended.
        bool ok = totals <= options_.rowLimit || fail(sheet::kRowLimitMessage, true);
        for (int i = 0; ok && i < frame_.columns.size(); ++i) {
            const int col = i + 1;
            if (col == 1) {
                ok = w_.text(totals, col, frame_.totalLabel, total_[0]);
            } else if (frame_.columns[i].sum) {
                const QString letter = columnLetters(col);
                const double result = sums_[size_t(i)].reais() + sumOther_[size_t(i)];
                ok = w_.formula(totals, col,
                                QStringLiteral("=SUM(%1%2:%1%3)").arg(letter).arg(kFirstRecordRow).arg(last), result,
                                total_[size_t(i)]);
            } else {
                ok = w_.blank(totals, col, total_[size_t(i)]);
            }
            if (!ok && error_.isEmpty())
                fail(w_.error());
        }
        w_.showGridLines(false);
    }
    if (!error_.isEmpty()) {
        w_.discard();
        if (rowLimit_)
            return {WorkbookOutcome::Failed, {}, sheet::kRowLimitMessage, ui::Critical | ui::OKOnly, {}};
        // A message that carries its own number passes unchanged; the rest are given
        // kSheetFailure.
        if (error_.startsWith(QLatin1String("Erro N. ")))
            return {WorkbookOutcome::Failed, {}, error_, ui::Critical | ui::OKOnly, {}};
        return FailureOutcome(Failure(kSheetFailure, error_));
    }
    if (const QString e = w_.close(); !e.isEmpty())
        return FailureOutcome(Failure(kSheetFailure, e));
    return {WorkbookOutcome::Written, w_.path(), {}, 0, {}};
}

} // namespace qor::reports
