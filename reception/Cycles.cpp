/*
 * Moves one waiting cycle workbook into the Cycles table while holding the run token that
 * ImportaTabelaCiclos takes. importCycles picks the file, loads its second worksheet into memory,
 * checks marker and year, and turns 120 fixed rows into Cycle records through CycleSheet, which
 * names the offending cell when a date is missing. Only then does GravaCiclo write them, in one
 * transaction that also spans the archive copy. Failures travel as exceptions to
 * ImportaTabelaCiclos, which shows them; refusals are plain returns, silent at start-up.
 */
#include "reception/Cycles.h"

#include "core/Databases.h"
#include "core/Session.h"
#include "core/SetupFolders.h"
#include "core/TextHelpers.h"
#include "platform/clock/Clock.h"
#include "platform/paths/Paths.h"
#include "platform/progress/Progress.h"
#include "platform/sheet/SheetReader.h"
#include "platform/ui/Ui.h"
#include "reception/RoutineSupport.h"

#include <QDate>
#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <vector>

namespace qor::reception {

namespace {

// Our numbers: a workbook that cannot be read (corrupt, too large, no second worksheet), and a
// value that does not convert.
constexpr int kWorkbookUnreadable = 1004;
constexpr int kNotConvertible = Failure::kTypeMismatch;

// Twelve months of ten rows each, read without gaps: 124 - 5 + 1 = 120 rows.
constexpr int kFirstRow = 5;
constexpr int kLastRow = 124;

const char* const kMonths[12] = {"Janeiro", "Fevereiro", "Março",    "Abril",   "Maio",     "Junho",
                                 "Julho",   "Agosto",    "Setembro", "Outubro", "Novembro", "Dezembro"};

QString cellName(qint32 row, int col)
{
    return QChar('A' + col - 1) + QString::number(row);
}

// A cell as text: trimmed text, numbers without a ".0".
QString cellText(const sheet::Cell& c)
{
    switch (c.type) {
    case sheet::CellType::Empty:
        return {};
    case sheet::CellType::Number:
        // Fifteen significant digits print a stored 2024.0 as "2024", the form in which hasYear
        // compares years.
        return QString::number(c.number, 'g', 15);
    case sheet::CellType::Date:
        if (c.date().isValid())
            return c.date().toString(QStringLiteral("dd/MM/yyyy"));
        return QString::number(c.number, 'g', 15);
    case sheet::CellType::Text:
        break;
    }
    return c.text.trimmed();
}

class CycleSheet {
public:
    CycleSheet(const QString& fileName, const sheet::Sheet& s) : fileName_(fileName), sheet_(s) {}

    QString text(qint32 row, int col) const { return cellText(sheet_.cell(row, col)); }

    // A date cell, or a text that reads as a date, as "yyyy-mm-dd"; anything else ends the import.
    QString date(qint32 row, int col) const
    {
        const sheet::Cell& c = sheet_.cell(row, col);
        QDate d;
        if (c.type == sheet::CellType::Date) {
            d = c.date();
        } else if (c.type == sheet::CellType::Text) {
            // Text that does not read as a date leaves d null, so it meets the same check as an
            // empty or numeric cell and gets the message with the file and cell.
            try {
                d = core::LeData(c.text.trimmed()).date();
            } catch (const ConversionError&) {
            }
        }
        if (!d.isValid())
            throw Failure{
                kNotConvertible,
                QStringLiteral("%1, planilha 2: célula %2 não contém uma data.").arg(fileName_, cellName(row, col))};
        return d.toString(QStringLiteral("yyyy-MM-dd"));
    }

private:
    QString fileName_;
    // Held by reference: the sheet must outlive this object, as cells does in importCycles.
    const sheet::Sheet& sheet_;
};

bool hasYear(const db::Database& index, const QString& year)
{
    return index.scalar(QStringLiteral("SELECT 1 FROM Cycles WHERE cycle_year = ? LIMIT 1"), {year}).isValid();
}

void say(const QString& text, int icon)
{
    ui::MsgBox(text, icon | ui::OKOnly, kCyclesTitle);
}

void importCycles(bool automatic)
{
    // 1. The first waiting workbook; none, nothing at all.
    const QString folder = core::ciclosFolder();
    const QStringList books = paths::listFiles(folder, {QStringLiteral("Ciclos*.xls"), QStringLiteral("Ciclos*.xlsx")});
    if (books.isEmpty())
        return;
    const QString fileName = books.first();
    const QString path = folder + '/' + fileName;

    // 2. and 3. At start-up a year of cycles already there ends it.
    db::Database index = core::openIndex();
    // This looks for the current year, not the workbook's, and so can end the run before the file
    // is opened. The workbook's own year is checked further down.
    if (automatic && hasYear(index, QString::number(Clock::today().year())))
        return;

    // 4. The second worksheet, whatever the extension says the file is.
    sheet::Sheet cells;
    {
        // The block closes the workbook as soon as its cells are in memory, before the file is
        // copied and removed below.
        sheet::Workbook book;
        QString error = book.open(path); // its messages name the file
        if (!error.isEmpty())
            throw Failure{kWorkbookUnreadable, error};
        error = book.readSheet(2, &cells);
        if (!error.isEmpty())
            throw Failure{kWorkbookUnreadable, fileName + QStringLiteral(": ") + error};
    }
    const CycleSheet sheet(fileName, cells);

    // 5. to 7. The marker and the year.
    if (!sheet.text(2, 2).contains(QLatin1String("RCP"))) {
        if (!automatic)
            say(kCyclesNoMarker, ui::Critical);
        return;
    }
    const QString behavior = QStringLiteral("RCP");
    const QString year = sheet.text(1, 1);
    if (hasYear(index, year)) {
        if (!automatic)
            say(QStringLiteral("Arquivo [Tabela de Ciclo] já importado anteriormente!\r\n") + fileName +
                    QStringLiteral("\r\nEscolha outro."),
                ui::Exclamation);
        return;
    }

    // 8. and 9. Every row is read before one is written: a bad cell writes nothing.
    progress::IniciaProgressBar(0, 122);
    progress::ProgressToFront();
    progress::ProgressStatus(QStringLiteral("Tabela de Ciclos Encontrada (RCP)"));
    // The 122 steps are this one, one for each of the 120 rows, and the closing one.
    progress::IncrementaProgressBar(1);
    progress::ProgressFile(QStringLiteral("Importando Arquivo XLS (RCP)"));
    ui::DoEvents();
    ui::Pause(1500);
    std::vector<Cycle> cycles;
    cycles.reserve(kLastRow - kFirstRow + 1);
    for (qint32 r = kFirstRow; r <= kLastRow; ++r) {
        // Integer division groups the rows by ten: row 5 gives 0 / 10 + 1 = 1, row 14 still 1, row
        // 15 gives 2 and row 124 gives 119 / 10 + 1 = 12.
        const int month = (r - kFirstRow) / 10 + 1;
        progress::ProgressStatus(QStringLiteral("Importando Arquivo de Ciclos (RCP)"));
        progress::IncrementaProgressBar(1);
        progress::ProgressFile(QString::fromUtf8(kMonths[month - 1]));
        ui::DoEvents();
        if (month > 1)
            ui::Pause(100);
        Cycle c;
        c.year = year;
        c.month = QString::number(month);
        c.behavior = behavior;
        c.number = sheet.text(r, 2);
        c.dueDate = sheet.date(r, 3);
        c.paymentDate = sheet.date(r, 5);
        c.cutOffDate = sheet.date(r, 7);
        c.postingDate = sheet.date(r, 9);
        c.postingOffice = sheet.text(r, 11);
        c.window = sheet.text(r, 12);
        cycles.push_back(std::move(c));
    }

    // The rows in one transaction; the archive copy is made before the commit and dropped
    // when the commit fails, and the workbook leaves CICLOS only after it.
    const QString archive = core::importadosFolder() + QStringLiteral("/CycleTable_") +
                            core::FormataData(Clock::now(), QStringLiteral("ddmmaaaahhmmss")) + QStringLiteral(".rcp");
    {
        db::Transaction tx(index);
        for (const Cycle& c : cycles)
            GravaCiclo(index, c);
        int sourceError = 0;
        // A failed copy throws before the commit, so no row is kept without its archive.
        if (!CopyWholeFile(path, archive, &sourceError))
            throw FileFailure(sourceError, path);
        try {
            tx.commit();
        } catch (...) {
            QFile::remove(archive);
            throw;
        }
    }
    // The rows are committed by now: if the workbook cannot be removed below, the failure is shown
    // but the rows and the archive stay.
    index.close();

    // 10. to 13. The end of the progress, then the workbook leaves CICLOS.
    progress::ProgressStatus(QStringLiteral("Finalizando Importação"));
    progress::ProgressFile(QString());
    progress::IncrementaProgressBar(1);
    ui::DoEvents();
    ui::Pause(2000);
    paths::setReadOnly(path, false);
    // QFile::remove returns no error number, so one is chosen: EACCES while the file is still
    // there, ENOENT when it has gone.
    if (!QFile::remove(path))
        throw FileFailure(QFileInfo::exists(path) ? EACCES : ENOENT, path);

    // 15.
    if (!automatic)
        say(kCyclesDone, ui::Information);
}

} // namespace

// Finds the row by behavior, year, month and number, taking the lowest pkey when several match,
// and updates that one alone. During an import the year was absent beforehand, so an update
// happens only when the workbook repeats a number within a month: the later row wins.
void GravaCiclo(db::Database& index, const Cycle& c)
{
    const QVariant key =
        index.scalar(QStringLiteral("SELECT pkey FROM Cycles WHERE behavior = ? AND cycle_year = ? AND cycle_month = ?"
                                    " AND cycle_number = ? ORDER BY pkey LIMIT 1"),
                     {c.behavior, c.year, c.month, c.number});
    // The order must match the column lists of both statements below; the update binds pkey after
    // these ten.
    const db::Params values = {c.behavior,    c.year,       c.month,       c.number,        c.dueDate,
                               c.paymentDate, c.cutOffDate, c.postingDate, c.postingOffice, c.window};
    if (!key.isValid()) {
        index.exec(QStringLiteral("INSERT INTO Cycles (behavior, cycle_year, cycle_month, cycle_number, due_date,"
                                  " payment_date, cut_off_date, posting_date, posting_office, \"window\")"
                                  " VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                   values);
        return;
    }
    db::Params update = values;
    update << key;
    index.exec(QStringLiteral("UPDATE Cycles SET behavior = ?, cycle_year = ?, cycle_month = ?, cycle_number = ?,"
                              " due_date = ?, payment_date = ?, cut_off_date = ?, posting_date = ?,"
                              " posting_office = ?, \"window\" = ? WHERE pkey = ?"),
               update);
}

void ImportaTabelaCiclos(bool automatic)
{
    // The token lives until the function returns, so the run is still held while the failure
    // message is open.
    const auto busy = core::StartRun();
    if (!busy)
        return;
    QString failure;
    try {
        importCycles(automatic);
        return;
    } catch (const std::exception& e) {
        failure = FormatFailure(e, FailureLayout::NumberDashText);
    }
    // A failure closes what it opened: the workbook is closed already, the progress window here.
    progress::FinalizarProgressBar();
    say(kCyclesFailure + QStringLiteral("\r\n") + failure, ui::Critical);
}

} // namespace qor::reception
