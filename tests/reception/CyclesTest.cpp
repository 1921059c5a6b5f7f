/*
 * Imports cycle calendars from workbooks into the Cycles table and checks the traces an import
 * leaves. A test puts a workbook into the CICLOS folder of a temporary installation, either
 * written cell by cell with libxlsxwriter or copied from a fixture, and then calls
 * ImportaTabelaCiclos as the menu (false) or the start-up (true) would. The results are read back
 * from the index database, the recorded message boxes, the files left in CICLOS and those archived
 * in IMPORTADOS. Boxes accumulate within a test, so a test that runs several imports clears them
 * before it expects a single one.
 */
#include "reception/Cycles.h"
#include "core/Databases.h"
#include "core/Session.h"
#include "platform/sheet/SheetWriter.h"
#include "platform/ui/Ui.h"
#include "tests/reception/ReceptionSupport.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QRegularExpression>
#include <xlsxwriter.h>

using namespace qor;
using namespace qor::reception;

namespace {

// A cycle workbook: a first worksheet, then the calendar. The cycle rows follow one pattern:
// B the cycle number (a number cell), C a date cell, E a "dd/mm/yyyy" text, G a date cell, I an
// ISO text, K and L texts with blanks around them.
struct Book {
    // The blanks belong to the test: the year must be stored as "2026" without them.
    QVariant a1 = QStringLiteral(" 2026 ");
    QString b2 = QStringLiteral("Calendário RCP");
    QDate first = QDate(2026, 1, 5);
    // Overrides for single cells, looked up by name in writeBook; a cell not listed here gets its
    // regular value.
    QHash<QString, QVariant> cells; // "G60" -> its value; an invalid value leaves the cell empty

    // One due date every three days from row 5 on: row 5 gives first itself, row 6 first + 3 days,
    // and row 124 first + 357 days, which is 2026-12-28 for the default start.
    QDate due(int row) const { return first.addDays((row - 5) * 3); }
};

// Takes 1-based rows and columns, as in cell names, and subtracts 1 because libxlsxwriter counts
// from 0. The type of the value decides the kind of cell written.
void put(lxw_worksheet* ws, lxw_format* dateFormat, int row, int col, const QVariant& v)
{
    if (!v.isValid())
        return;
    // A spreadsheet date is a number that only its format marks as a date, so this branch passes
    // dateFormat while plain numbers go out without a format.
    if (v.typeId() == QMetaType::QDate) {
        const QDate d = v.toDate();
        lxw_datetime dt{d.year(), d.month(), d.day(), 0, 0, 0};
        worksheet_write_datetime(ws, lxw_row_t(row - 1), lxw_col_t(col - 1), &dt, dateFormat);
    } else if (v.typeId() == QMetaType::QString) {
        worksheet_write_string(ws, lxw_row_t(row - 1), lxw_col_t(col - 1), v.toString().toUtf8().constData(), nullptr);
    } else {
        worksheet_write_number(ws, lxw_row_t(row - 1), lxw_col_t(col - 1), v.toDouble(), nullptr);
    }
}

// Writes rows 5 to 124 of the second worksheet, with the overrides of the book in place of the
// regular values, and returns the path. An existing file at that path is replaced, which the tests
// use to put a new book in place of an old one.
QString writeBook(const QString& path, const Book& b)
{
    lxw_workbook* wb = workbook_new(path.toUtf8().constData());
    lxw_format* dateFormat = workbook_add_format(wb);
    format_set_num_format(dateFormat, "dd/mm/yyyy");
    // Takes the first position in the workbook, so that the calendar becomes worksheet 2, the one
    // the error messages name.
    worksheet_write_string(workbook_add_worksheet(wb, "Leia-me"), 0, 0, "Calendário de ciclos", nullptr);
    lxw_worksheet* ws = workbook_add_worksheet(wb, "Ciclos");
    auto cell = [&](int row, int col, const QVariant& value) {
        // Builds names such as "G60" from column 7 and row 60; one letter is enough because the
        // columns used end at L.
        const QString name = QChar('A' + col - 1) + QString::number(row);
        // Asks whether the name is present and not whether its value is valid: an override with an
        // invalid QVariant must reach put() and leave the cell empty instead of falling back to
        // the regular value.
        put(ws, dateFormat, row, col, b.cells.contains(name) ? b.cells.value(name) : value);
    };
    cell(1, 1, b.a1);
    cell(2, 2, b.b2);
    // 120 rows are twelve months of ten cycles, January in rows 5 to 14, February in rows 15 to 24
    // and so on.
    for (int r = 5; r <= 124; ++r) {
        const QDate due = b.due(r);
        // Counts 1 to 10 within each month: row 14 gives 9 % 10 + 1 = 10, row 15 gives 10 % 10 + 1
        // = 1.
        cell(r, 2, double((r - 5) % 10 + 1));
        cell(r, 3, due);
        cell(r, 5, due.addDays(1).toString("dd/MM/yyyy"));
        // For row 5 this is 2025-12-26, so the cut-off and posting dates of the first cycles fall
        // in the year before.
        cell(r, 7, due.addDays(-10));
        cell(r, 9, due.addDays(-9).toString(Qt::ISODate));
        cell(r, 11, QStringLiteral(" SP "));
        cell(r, 12, QStringLiteral(" J1 "));
    }
    // Closing is what writes the file and frees the workbook. EXPECT is used because ASSERT cannot
    // stand in a function that returns a value.
    EXPECT_EQ(workbook_close(wb), LXW_NO_ERROR) << path.toStdString();
    return path;
}

// The fields stand in the order in which row() fills them by aggregate initialisation; a change of
// order here has to be made there too.
struct Row {
    QString behavior, year, month, number, due, payment, cutOff, posting, office, window;
};

class CyclesTest : public test::UiTest {
protected:
    void SetUp() override
    {
        test::UiTest::SetUp();
        install = std::make_unique<test::TempInstall>();
    }
    void TearDown() override
    {
        // The installation goes before the base class tears down, the reverse of the order in
        // SetUp.
        install.reset();
        test::UiTest::TearDown();
    }

    QString ciclos(const QString& name = {}) const
    {
        return install->path("CICLOS") + (name.isEmpty() ? QString() : '/' + name);
    }
    // Includes hidden files, so that a test also sees a hidden workbook. QDir sorts by name
    // without regard to case, and the expected lists follow that order.
    QStringList waiting() const { return QDir(ciclos()).entryList(QDir::Files | QDir::Hidden); }
    // Counts only files that carry the archive name, so an import that stored a workbook under its
    // own name would not pass as archived.
    QStringList archived() const
    {
        static const QRegularExpression name(R"(^CycleTable_\d{14}\.rcp$)");
        return QDir(install->path("IMPORTADOS")).entryList(QDir::Files | QDir::Hidden).filter(name);
    }

    static int count(const QString& year = {})
    {
        // The year is bound twice: without an argument the first comparison holds for each row and
        // the whole table is counted.
        return core::openIndex(db::Mode::ReadOnly)
            .scalar("SELECT count(*) FROM Cycles WHERE ? = '' OR cycle_year = ?", {year, year})
            .toInt();
    }
    // Finds a row by month and cycle number alone, so the table must hold a single year when it is
    // called. If there is not exactly one match, the failure is recorded and an empty Row
    // returned, which lets the caller go on without reading a missing record.
    static Row row(const QString& month, const QString& number)
    {
        db::RecordSet rs =
            core::openIndex(db::Mode::ReadOnly)
                .query("SELECT * FROM Cycles WHERE cycle_month = ? AND cycle_number = ?", {month, number});
        EXPECT_EQ(rs.count(), 1) << month.toStdString() << "/" << number.toStdString();
        if (rs.count() != 1)
            return {};
        return {rs.text("behavior"),       rs.text("cycle_year"),   rs.text("cycle_month"),  rs.text("cycle_number"),
                rs.text("due_date"),       rs.text("payment_date"), rs.text("cut_off_date"), rs.text("posting_date"),
                rs.text("posting_office"), rs.text("window")};
    }
    // Marks a year as already imported by storing just its cycle 1/1.
    static void addYear(const QString& year)
    {
        db::Database index = core::openIndex();
        GravaCiclo(index, {year, "1", "RCP", "1", "2020-01-05", "2020-01-06", "2019-12-26", "2019-12-27", "SP", "J1"});
    }
    static void expectOneBox(const QString& text, int style)
    {
        // ASSERT leaves only this helper, which keeps first() from being called on an empty list;
        // the calling test continues.
        ASSERT_EQ(ui::testing::shown().size(), 1) << ui::testing::shownTexts().join('|').toStdString();
        const auto& box = ui::testing::shown().first();
        EXPECT_EQ(box.text, text);
        EXPECT_EQ(box.style, style);
        EXPECT_EQ(box.title, kCyclesTitle);
    }

    std::unique_ptr<test::TempInstall> install;
    // Read once per test, so the years derived from it agree with each other.
    const int thisYear = QDate::currentDate().year();
};

TEST_F(CyclesTest, ImportsTheXlsWorkbookAndArchivesIt)
{
    const QString book = ciclos("Ciclos2026.xls");
    // The copy is what gets imported and moved; the fixture itself must stay for the comparison at
    // the end.
    ASSERT_TRUE(QFile::copy(test::fixture("sheet/cycles.xls"), book));
    ASSERT_TRUE(QFile::setPermissions(book, QFile::ReadOwner | QFile::ReadGroup)); // read-only still goes
    test::ProgressRecorder progress;

    ImportaTabelaCiclos(false);
    expectOneBox(kCyclesDone, ui::Information);
    EXPECT_EQ(count("2026"), 120);
    const Row jan = row("1", "1");
    EXPECT_EQ(jan.behavior, "RCP");
    EXPECT_EQ(jan.due, "2026-01-05");
    EXPECT_EQ(jan.payment, "2026-01-06");
    EXPECT_EQ(jan.cutOff, "2025-12-26");
    EXPECT_EQ(jan.posting, "2025-12-27");
    EXPECT_EQ(jan.office, "SP");
    EXPECT_EQ(jan.window, "1");
    // Cycle 12/10 is the last of the 120 rows, so 119 steps of three days separate it from the
    // first one.
    EXPECT_EQ(row("12", "10").due, QDate(2026, 1, 5).addDays(119 * 3).toString(Qt::ISODate));

    EXPECT_TRUE(waiting().isEmpty());
    ASSERT_EQ(archived().size(), 1);
    // The archived file must be the same bytes, moved under a new name and not written anew.
    EXPECT_EQ(test::readFile(install->path("IMPORTADOS") + '/' + archived().first()),
              test::readFile(test::fixture("sheet/cycles.xls")));

    const auto& v = progress.view;
    // Two steps more than the 120 rows.
    EXPECT_EQ(v.steps, 122);
    EXPECT_EQ(v.holds, 1);
    EXPECT_EQ(v.statuses.first(), "Tabela de Ciclos Encontrada (RCP)");
    EXPECT_EQ(v.statuses.last(), "Finalizando Importação");
    EXPECT_EQ(v.files.mid(0, 2), QStringList({"Importando Arquivo XLS (RCP)", "Janeiro"}));
    // The month name is reported once per row, hence ten times for each month.
    EXPECT_EQ(v.files.count("Março"), 10);
    EXPECT_EQ(v.files.count("Dezembro"), 10);
}

// A calendar whose dates and numbers are formulas, as a spreadsheet program saved it, imports
// the same rows as the one of plain cells.
TEST_F(CyclesTest, FormulaDatesOfAnXlsImportTheirResults)
{
    // Folds the whole table into one string, so that two imports can be compared at once. Adding 0
    // sorts the text columns as numbers; as text, "10" would come before "2". The column window is
    // quoted because it is also an SQL keyword.
    auto calendar = [] {
        return core::openIndex(db::Mode::ReadOnly)
            .scalar("SELECT group_concat(r, '|') FROM (SELECT behavior || cycle_year || '/' || cycle_month || '/' || "
                    "cycle_number || ':' || due_date || payment_date || cut_off_date || posting_date || "
                    "posting_office || \"window\" AS r FROM Cycles ORDER BY cycle_month + 0, cycle_number + 0)")
            .toString();
    };
    QStringList imported;
    for (const char* fixture : {"sheet/cycles.xls", "sheet/Ciclos-formulas.xls"}) {
        SCOPED_TRACE(fixture);
        // Without this the second workbook would be refused, since its year would already be in
        // the table.
        core::openIndex().exec("DELETE FROM Cycles");
        ui::testing::clear();
        ASSERT_TRUE(QFile::copy(test::fixture(fixture), ciclos("Ciclos2026.xls")));
        ImportaTabelaCiclos(false);
        expectOneBox(kCyclesDone, ui::Information);
        EXPECT_EQ(count("2026"), 120);
        imported << calendar();
    }
    EXPECT_EQ(imported[0], imported[1]);
}

TEST_F(CyclesTest, CellsAreReadByPositionAndTheLaterOfARepeatedKeyStays)
{
    // The dates of this book stay in 2026 while A1 says 2027: the stored year comes from A1, and
    // the month from the row's position, not from the due date.
    Book b;
    b.a1 = 2027.0;       // a number: its text without ".0"
    b.cells["B6"] = 1.0; // the key of row 5 again
    b.cells["K6"] = QStringLiteral("Campinas");
    // Row 14 is cycle 10 of January and must be stored as 1/10 although its date lies in February.
    b.cells["C14"] = QDate(2027, 2, 20);           // a February date in the January block
    // Row 15 is the first row of the February block, cycle 2/1.
    b.cells["E15"] = QStringLiteral("2027-02-01"); // ISO text where "dd/mm/yyyy" is usual
    writeBook(ciclos("Ciclos 2027.xlsx"), b);

    ImportaTabelaCiclos(false);
    expectOneBox(kCyclesDone, ui::Information);
    // Rows 5 and 6 share the key 1/1, which leaves 119 of 120. The values of row 6 win, as the
    // checks of its office and dates show.
    EXPECT_EQ(count("2027"), 119);
    const Row first = row("1", "1");
    EXPECT_EQ(first.year, "2027");
    EXPECT_EQ(first.office, "Campinas");
    EXPECT_EQ(first.due, b.due(6).toString(Qt::ISODate));
    EXPECT_EQ(first.payment, b.due(6).addDays(1).toString(Qt::ISODate));
    EXPECT_EQ(first.posting, b.due(6).addDays(-9).toString(Qt::ISODate));
    EXPECT_EQ(first.window, "J1");
    EXPECT_EQ(row("1", "10").due, "2027-02-20");
    EXPECT_EQ(row("2", "1").payment, "2027-02-01");
}

TEST_F(CyclesTest, StartupImportsOnlyWhileTheCurrentYearHasNoCycle)
{
    const QString current = QString::number(thisYear), last = QString::number(thisYear - 1),
                  next = QString::number(thisYear + 1);
    // One start-up situation; rowsAfter counts the row of the present year too, and stays tells
    // whether the workbook is still in CICLOS afterwards.
    struct Case {
        const char* name;
        QString present;  // a year already imported
        QString bookYear; // empty: no workbook
        QString marker;
        int rowsAfter;
        bool stays;
    } cases[] = {
        {"no workbook", {}, {}, "RCP", 0, false},
        {"current year present", current, next, "RCP", 1, true},
        {"workbook's year present", last, last, "RCP", 1, true},
        {"marker in lower case", {}, next, "rcp", 0, true},
        {"another year imported", {}, next, "RCP", 120, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ui::testing::clear();
        core::openIndex().exec("DELETE FROM Cycles");
        // A case that leaves its workbook behind must not feed the next one.
        for (const QString& f : waiting())
            QFile::remove(ciclos(f));
        if (!c.present.isEmpty())
            addYear(c.present);
        if (!c.bookYear.isEmpty()) {
            Book b;
            b.a1 = c.bookYear;
            b.b2 = "Calendário " + c.marker;
            writeBook(ciclos("Ciclos.xlsx"), b);
        }
        // Created anew for each case, so its step count starts at zero.
        test::ProgressRecorder progress;

        ImportaTabelaCiclos(true);
        // At start-up neither success nor a refusal shows a box, unlike the same outcomes from the
        // menu.
        EXPECT_TRUE(ui::testing::shown().isEmpty()) << ui::testing::shownTexts().join('|').toStdString();
        EXPECT_EQ(count(), c.rowsAfter);
        EXPECT_EQ(waiting().size(), c.stays ? 1 : 0);
        // A refused workbook is turned away before the first progress step.
        EXPECT_EQ(progress.view.steps, c.rowsAfter == 120 ? 122 : 0);
    }
}

TEST_F(CyclesTest, MenuRefusesAWorkbookWithoutMarkerOrOfAnImportedYear)
{
    Book b;
    // The marker is compared with its case, so "rcp" does not count as "RCP".
    b.b2 = QStringLiteral("Calendário rcp");
    writeBook(ciclos("Ciclos2026.xlsx"), b);
    ImportaTabelaCiclos(false);
    expectOneBox(kCyclesNoMarker, ui::Critical);

    ui::testing::clear();
    addYear("2026");
    // Replaces the file of the first half under the same name; this one has the marker, and only
    // its year stands in the way.
    writeBook(ciclos("Ciclos2026.xlsx"), Book());
    ImportaTabelaCiclos(false);
    expectOneBox("Arquivo [Tabela de Ciclo] já importado anteriormente!\r\nCiclos2026.xlsx\r\nEscolha outro.",
                 ui::Exclamation);
    // The one row is that of addYear.
    EXPECT_EQ(count(), 1);
    EXPECT_EQ(waiting(), QStringList({"Ciclos2026.xlsx"}));
    EXPECT_TRUE(archived().isEmpty());
}

TEST_F(CyclesTest, FailuresWriteNoRowAndLeaveTheWorkbookWaiting)
{
    const QString name = QStringLiteral("Ciclos2026.xlsx");
    struct Case {
        const char* label;
        std::function<void(const QString& path)> make;
        // Compared with contains(), so a case may give just the telling part of the message.
        QString expected; // what the message holds after its first line
        bool automatic = false;
    };
    auto withCell = [](const char* cell, const QVariant& value) {
        // Captures by value because the returned function runs later, when the parameters of
        // withCell are gone.
        return [=](const QString& path) {
            Book b;
            b.cells[cell] = value;
            writeBook(path, b);
        };
    };
    const QString notADate = "13 - " + name + ", planilha 2: célula %1 não contém uma data.";
    // Row 60 comes after 55 good rows, so a bad cell there shows that the rows read before it are
    // not kept either. The start-up case shows that a failure is reported even when the import was
    // not asked for by hand.
    const Case cases[] = {
        {"empty cell", withCell("G60", QVariant()), notADate.arg("G60")},
        {"empty cell at start-up", withCell("G60", QVariant()), notADate.arg("G60"), true},
        {"number that is no date", withCell("C60", 46000.0), notADate.arg("C60")},
        {"impossible text date", withCell("E60", QStringLiteral("31/02/2026")), notADate.arg("E60")},
        {"one worksheet",
         [](const QString& path) {
             // Written with the program's own writer, which yields a workbook with a single
             // worksheet.
             sheet::Writer w;
             ASSERT_EQ(w.open(path, "Ciclos"), "");
             w.text(1, 1, "2026");
             ASSERT_EQ(w.close(), "");
         },
         "1004 - " + name + ": A pasta de trabalho não tem a planilha 2 (tem 1)."},
        {"corrupt file", [](const QString& path) { test::writeFile(path, QByteArray(3000, '\x07')); },
         "não é uma planilha"},
        {"oversized file",
         [](const QString& path) {
             // Starts with the ZIP signature and is then stretched to 65 MiB, so the size is what
             // gets it refused.
             QFile f(test::writeFile(path, "PK\x03\x04"));
             ASSERT_TRUE(f.resize(65LL << 20)); // sparse
         },
         "excede o limite"},
        {"IMPORTADOS is a file",
         [this](const QString& path) {
             writeBook(path, Book());
             // Must be the last case: it replaces the archive folder with a file, and the loop
             // does not put the folder back.
             QDir(install->path("IMPORTADOS")).removeRecursively();
             test::writeFile(install->path("IMPORTADOS"), "not a folder");
         },
         "76 - Caminho não encontrado: " + install->path("IMPORTADOS")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        ui::testing::clear();
        c.make(ciclos(name));

        ImportaTabelaCiclos(c.automatic);
        // One box per case, at start-up as well as from the menu.
        ASSERT_EQ(ui::testing::shown().size(), 1);
        const auto& box = ui::testing::shown().first();
        EXPECT_EQ(box.style, ui::Critical);
        EXPECT_EQ(box.title, kCyclesTitle);
        EXPECT_TRUE(box.text.startsWith(kCyclesFailure + "\r\n")) << box.text.toStdString();
        EXPECT_TRUE(box.text.contains(c.expected)) << box.text.toStdString();
        EXPECT_EQ(count(), 0);
        EXPECT_EQ(waiting(), QStringList({name}));
        EXPECT_TRUE(archived().isEmpty());
        // A failed import must also close the progress window it may have opened.
        EXPECT_FALSE(progress::CurrentProgress().open);
    }

    // Corrected, the workbook imports.
    ui::testing::clear();
    // Undoes the last case, since a folder cannot be created while a file has its name.
    QFile::remove(install->path("IMPORTADOS"));
    QDir().mkpath(install->path("IMPORTADOS"));
    writeBook(ciclos(name), Book());
    ImportaTabelaCiclos(false);
    expectOneBox(kCyclesDone, ui::Information);
    EXPECT_EQ(count("2026"), 120);
    EXPECT_EQ(archived().size(), 1);
}

TEST_F(CyclesTest, OneWorkbookPerRunInNameOrderHiddenOnesAside)
{
    Book older;
    older.a1 = QStringLiteral("2025");
    older.first = QDate(2025, 1, 6);
    // Name order ignores case: "ciclos_a" comes before "Ciclos_b", whereas by character code the
    // capital C would come first.
    writeBook(ciclos("ciclos_a.xlsx"), older);
    writeBook(ciclos("Ciclos_b.xls"), Book()); // .xlsx content under an .xls name
    // Would be first by name if hidden files were considered; it is still waiting after both runs.
    writeBook(ciclos(".Ciclos_0.xls"), Book());
    // An .xls file whose name does not begin with Ciclos is left alone, so its unreadable content
    // does no harm.
    test::writeFile(ciclos("Outros.xls"), "not a cycle workbook");

    ImportaTabelaCiclos(false);
    EXPECT_EQ(count("2025"), 120);
    EXPECT_EQ(count("2026"), 0);
    EXPECT_EQ(waiting(), QStringList({".Ciclos_0.xls", "Ciclos_b.xls", "Outros.xls"}));

    ImportaTabelaCiclos(false);
    EXPECT_EQ(count("2026"), 120);
    EXPECT_EQ(waiting(), QStringList({".Ciclos_0.xls", "Outros.xls"}));
    EXPECT_EQ(ui::testing::shownTexts(), QStringList({kCyclesDone, kCyclesDone}));
}

TEST_F(CyclesTest, StartWhileAnotherRunHoldsTheProgramIsRefused)
{
    writeBook(ciclos("Ciclos2026.xlsx"), Book());
    {
        // Holds the program for the length of this block only; the import is called inside it and
        // must return with the busy message, without touching table or file.
        core::BusyGuard held;
        ImportaTabelaCiclos(false);
    }
    ASSERT_EQ(ui::testing::shown().size(), 1);
    EXPECT_EQ(ui::testing::shown().first().text, core::kBusyMessage);
    EXPECT_EQ(count(), 0);
    EXPECT_EQ(waiting().size(), 1);
}

} // namespace
