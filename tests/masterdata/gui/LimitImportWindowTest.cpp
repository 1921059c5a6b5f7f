/*
 * Runs the limits window against spreadsheets written on the spot. A test opens the window, queues
 * the workbook's path as the file picker's answer, clicks the import button and then compares the
 * list, the messages and the Employee table. The path has to be queued before the click, because
 * the picker opens inside it.
 */
#include "core/Session.h"
#include "masterdata/LimitImport.h"
#include "masterdata/gui/frmEmployee.h"
#include "platform/sheet/SheetWriter.h"
#include "tests/masterdata/MasterDataFixtures.h"

#include <QPushButton>
#include <QTemporaryDir>

using namespace qor;
using namespace qor::masterdata;

namespace {

struct Limit {
    QString card; // a text cell, or a number cell when it holds digits only
    QString name;
    double cents;
};

class LimitImportWindow : public test::MasterDataTest {
protected:
    QString workbook(const QVector<Limit>& rows)
    {
        const QString path = dir.filePath("limites.xlsx");
        sheet::Writer w;
        EXPECT_EQ(w.open(path), "");
        // Row 1 is the heading row, so the entry at index i goes to sheet row i + 2.
        w.text(1, 1, "Cartão");
        for (int i = 0; i < rows.size(); ++i) {
            bool digits = false;
            const double number = rows[i].card.toDouble(&digits);
            if (digits)
                w.number(i + 2, 1, number);
            else
                w.text(i + 2, 1, rows[i].card);
            w.text(i + 2, 2, rows[i].name);
            w.text(i + 2, 3, "G");
            w.text(i + 2, 4, "g@x.com");
            w.number(i + 2, 5, rows[i].cents);
        }
        EXPECT_EQ(w.close(), "");
        return path;
    }
    std::unique_ptr<frmEmployee> window()
    {
        auto w = std::make_unique<frmEmployee>();
        w->Form_Load();
        return w;
    }
    QTemporaryDir dir;
};

} // namespace

TEST_F(LimitImportWindow, ImportExcelUpdatesAndAddsRowsAndShowsThemOnce)
{
    // Same card as the first workbook row, so that row must update this one and not add a second.
    core::openIndex().exec("INSERT INTO Employee VALUES (376412345678901, 'ANTIGO', 'A', 'a@x.com', 100)");
    auto w = window();
    EXPECT_EQ(column(w->lsvEmployee, 1), QStringList({"ANTIGO"}));

    ui::testing::queueFile(workbook({{"376412345678901", "D'ÁVILA", 950}, {"3764 123456 78902", "NOVO", 95}}));
    w->cmdImport->click();
    EXPECT_EQ(ui::testing::shown().first().kind, "open");
    EXPECT_EQ(messages(), QStringList{kLimitImportDone});
    EXPECT_EQ(lastMessageStyle(), ui::OKOnly | ui::Information);
    EXPECT_EQ(ui::testing::shown().last().title, ui::kAppTitle);
    EXPECT_EQ(column(w->lsvEmployee, 0), QStringList({"376412345678901", "376412345678902"}));
    EXPECT_EQ(column(w->lsvEmployee, 1), QStringList({"D'ÁVILA", "NOVO"}));
    EXPECT_EQ(column(w->lsvEmployee, 4), QStringList({"9,50", "0,95"}));
    EXPECT_FALSE(core::session().busy());
}

TEST_F(LimitImportWindow, CancelDoesNothingAndAFailureShowsTheRowsBeforeIt)
{
    auto w = window();
    ui::testing::queueFile(QString());
    w->cmdImport->click();
    EXPECT_TRUE(messages().isEmpty());
    EXPECT_EQ(count("SELECT count(*) FROM Employee"), 0);

    // The good row comes first: it stays imported and listed although the blank card after it
    // stops the run with error 13.
    ui::testing::queueFile(workbook({{"376400000000001", "PRIMEIRO", 10}, {"   ", "SEM NUMERO", 20}}));
    w->cmdImport->click();
    EXPECT_EQ(messages(), QStringList{kLimitImportFailed + "\r\n13 Tipos incompatíveis."});
    EXPECT_EQ(lastMessageStyle(), ui::OKOnly);
    EXPECT_EQ(column(w->lsvEmployee, 1), QStringList({"PRIMEIRO"}));
}

TEST_F(LimitImportWindow, AnotherRunInProgressRefusesTheImport)
{
    auto w = window();
    // Held until the test ends, so the click below meets a run in progress.
    core::BusyGuard other;
    ui::testing::queueFile(workbook({{"376400000000001", "PRIMEIRO", 10}}));
    w->cmdImport->click();
    EXPECT_EQ(messages(), QStringList{core::kBusyMessage});
    EXPECT_EQ(count("SELECT count(*) FROM Employee"), 0);
}
