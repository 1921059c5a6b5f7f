/*
 * Drives the employee list window and its maintenance dialog as a user would, against an index
 * database and statement files prepared by the fixture. A test first queues a lambda that plays
 * the user inside the dialog, then calls the window handler that opens it; queued later, it would
 * miss the dialog. Messages go to a recorder instead of the screen, so a test ends by comparing
 * recorded texts, table rows and list columns. Limits are whole cents in the table and
 * Brazilian-style money text on screen, and many checks follow a value across that border.
 */
#include "masterdata/Employees.h"
#include "masterdata/gui/frmEmployee.h"
#include "tests/masterdata/MasterDataFixtures.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QKeyEvent>
#include <QPushButton>

using namespace qor;
using namespace qor::masterdata;

namespace {

// Types text key by key, as the keyboard does.
void type(QWidget* box, const QString& text)
{
    // The key code is 0, so the box has to work from the text the event carries. sendEvent returns
    // after the event was handled, so a filter has dealt with one character before the next
    // arrives.
    for (QChar c : text) {
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
        QApplication::sendEvent(box, &press);
        QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, QString(c));
        QApplication::sendEvent(box, &release);
    }
}

// Adds shortcuts for the employee table and its windows to the shared fixture.
class EmployeesTest : public test::MasterDataTest {
protected:
    // Writes straight to the table, past the dialog's checks. The limit is in cents: 950 is listed
    // as "9,50".
    static void add(qint64 account, const QString& name, const QString& degree, const QString& email, qint64 limit)
    {
        core::openIndex().exec("INSERT INTO Employee VALUES (?, ?, ?, ?, ?)", {account, name, degree, email, limit});
    }
    // Form_Load fills the list, so rows meant to be listed have to be added before this call.
    std::unique_ptr<frmEmployee> window()
    {
        auto w = std::make_unique<frmEmployee>();
        w->Form_Load();
        return w;
    }
    // Takes the texts in the order account, name, degree, e-mail, limit, five at most. A null
    // QString leaves its box as it is, while an empty or blank one overwrites it; a shorter list
    // leaves the remaining boxes alone.
    static void fill(frmEmployeeMaintenance* d, const QStringList& boxes)
    {
        QLineEdit* edits[] = {d->txtNrConta, d->txtnome, d->txtgrau, d->txtemail, d->txtlimite};
        for (int i = 0; i < boxes.size(); ++i)
            if (!boxes[i].isNull())
                edits[i]->setText(boxes[i]);
    }
};

} // namespace

TEST(Limits, AreReadAndShownTheBrazilianWayWhateverTheLocale)
{
    // Keeps the default locale, which is shared by the whole process, so that the last line of the
    // test can put it back for the tests that follow.
    const QLocale before;
    // US English swaps the roles of point and comma, so a conversion that followed the default
    // locale would misread "9,5".
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    // Points are dropped before the comma is read, so "1.5" becomes 15, shown as "15,00" and worth
    // 1500 cents. A third decimal is rounded: "9,555" gives 956, "9,554" gives 955. Text that is
    // no number comes back from ReformatLimit unchanged.
    const struct {
        QString typed, shown;
        qint64 cents; // -1: not a number
    } cases[] = {
        {"9,5", "9,50", 950},
        {"1500", "1.500,00", 150000},
        {"1500,5", "1.500,50", 150050},
        {"1.500,00", "1.500,00", 150000},
        {" 0 ", "0,00", 0},
        {",5", "0,50", 50},
        {"9,555", "9,56", 956},
        {"9,554", "9,55", 955},
        {"1.5", "15,00", 1500},
        {"1 500", "1 500", -1},
        {"1,2,3", "1,2,3", -1},
        {"", "", -1},
        {"abc", "abc", -1},
        {",", ",", -1},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ReformatLimit(c.typed), c.shown) << c.typed.toStdString();
        const auto limit = ParseLimit(c.typed);
        // No case holds a negative limit, so -1 can stand for an empty result without being
        // mistaken for an amount.
        EXPECT_EQ(limit ? limit->cents() : -1, c.cents) << c.typed.toStdString();
    }
    // The last two digits are the cents and the rest is grouped by three. The value is far beyond
    // 32 bits, so a narrower integer on the way would show here.
    EXPECT_EQ(FormatLimit(core::Amount::fromCents(123456789012345)), "1.234.567.890.123,45");
    QLocale::setDefault(before);
}

TEST_F(EmployeesTest, ListsLimitsAsMoneyAndSortsThemAsText)
{
    // The three limits are chosen so that text order and order by amount differ.
    add(376611111111111, "JOSE", "A", "jose@empresa.com.br", 100000);
    add(376622222222222, "ANA", QString(), QString(), 90000);
    add(376633333333333, "RUI", "B", "rui@x.com", 950);
    auto w = window();
    EXPECT_EQ(column(w->lsvEmployee, 0), QStringList({"376611111111111", "376622222222222", "376633333333333"}));
    EXPECT_EQ(column(w->lsvEmployee, 4), QStringList({"1.000,00", "900,00", "9,50"}));
    EXPECT_EQ(column(w->lsvEmployee, 2), QStringList({"A", "", "B"}));
    // The row's key is the account behind a "%key%" prefix, kept as user data on the first column.
    EXPECT_EQ(w->lsvEmployee->topLevelItem(0)->data(0, Qt::UserRole).toString(), "%key%376611111111111");
    w->lsvEmployee_ColumnClick(4);
    // The comparison goes character by character: after the equal "9", the comma of "9,50" sorts
    // before the "0" of "900,00". By amount, 9,50 would come first and 1.000,00 last.
    EXPECT_EQ(column(w->lsvEmployee, 4), QStringList({"1.000,00", "9,50", "900,00"}));
}

TEST_F(EmployeesTest, AnEmptyFormRefusesTheSaveAndTypingDisablesOkUntilAllBoxesHoldText)
{
    auto w = window();
    // Starts as the opposite of the expected result, so the check below fails if the dialog never
    // reports back.
    bool accepted = true;
    queue<frmEmployeeMaintenance>(
        [](frmEmployeeMaintenance* d) {
            EXPECT_EQ(d->windowTitle(), "Inclusão de Funcionário");
            EXPECT_TRUE(d->cmdOK->isEnabled()) << "enabled when the dialog opens";
            EXPECT_FALSE(d->cmdOK->isDefault());
            // OK is enabled on the empty form, so the click gets through and the save itself has
            // to refuse. The enabled state is worked out again once a text changes, as the next
            // lines show.
            d->cmdOK->click();
            EXPECT_EQ(lastMessage(), "Por favor, preencha os campos do formulário...");
            EXPECT_EQ(ui::testing::shown().last().style, ui::OKOnly | ui::Exclamation);
            d->txtnome->setText("ANA");
            EXPECT_FALSE(d->cmdOK->isEnabled());
            // The null second entry keeps the "ANA" set above, so the blank limit is what still
            // holds OK back.
            fill(d, {"376622222222222", QString(), "A", "ana@x.com", " "});
            EXPECT_FALSE(d->cmdOK->isEnabled()) << "a blank limit is no limit";
            d->txtlimite->setText("10");
            EXPECT_TRUE(d->cmdOK->isEnabled());
        },
        &accepted);
    w->cmdNew_Click();
    EXPECT_FALSE(accepted);
    EXPECT_EQ(count("SELECT count(*) FROM Employee"), 0);
}

TEST_F(EmployeesTest, OkLeavesTheFocusedBoxFirst)
{
    auto w = window();
    bool accepted = false;
    // A limit confirmed while its box has the focus is reformatted before it is stored.
    queue<frmEmployeeMaintenance>(
        [](frmEmployeeMaintenance* d) {
            // The points in the account are dropped on the way to the table. setText goes past the
            // key filter, which is how the apostrophe gets into the name although typing would
            // drop it.
            fill(d, {"3766.1111.1111.111", "JOSE D'ARC", "AB", "jose@empresa-sa.com.br", "1500"});
            d->txtlimite->setFocus();
            // click() called from code moves no focus, so the limit box is not left by itself. OK
            // has to run that step: "1500" becomes "1.500,00" and is stored as 150000 cents.
            d->cmdOK->click();
        },
        &accepted);
    w->cmdNew_Click();
    EXPECT_TRUE(accepted);
    EXPECT_EQ(indexRows("SELECT * FROM Employee"), "376611111111111,JOSE D'ARC,AB,jose@empresa-sa.com.br,150000");
    EXPECT_EQ(column(w->lsvEmployee, 4), QStringList({"1.500,00"}));

    // An address the check refuses keeps the dialog open and the focus in its box.
    queue<frmEmployeeMaintenance>(
        [](frmEmployeeMaintenance* d) {
            fill(d, {"376622222222222", "ANA", "A", "ana silva@x.com", "9,5"});
            d->txtemail->setFocus();
            d->cmdOK->click();
            // focusWidget() names the dialog's focus child even while the dialog is not the active
            // window; hasFocus() would need it active.
            EXPECT_EQ(d->focusWidget(), d->txtemail);
        },
        &accepted);
    w->cmdNew_Click();
    EXPECT_FALSE(accepted);
    EXPECT_EQ(lastMessage(), "Atenção, espaço em branco no campo e-Mail!");
    EXPECT_EQ(count("SELECT count(*) FROM Employee"), 1);

    // Leaving the box for another box checks it; Cancel closes without a word.
    ui::testing::clear();
    queue<frmEmployeeMaintenance>([](frmEmployeeMaintenance* d) {
        // Focus events reach a box only in a visible, active window, so both steps come before the
        // focus is moved.
        d->show();
        QApplication::setActiveWindow(d);
        d->txtemail->setFocus();
        d->txtemail->setText("sem-arroba");
        // Moving on triggers the e-mail check, which reports the missing sign and takes the focus
        // back, as the two checks below show.
        d->txtlimite->setFocus();
        EXPECT_EQ(messages(), QStringList({"Atenção, falta o caracter  \" @ \" no campo e-Mail!"}));
        EXPECT_TRUE(d->txtemail->hasFocus());
        // The address is still wrong at this point. Cancel must not check it again, which the
        // message count after the dialog confirms.
        d->cmdcancelar->click();
        EXPECT_FALSE(d->isVisible());
    });
    w->cmdNew_Click();
    EXPECT_EQ(messages().size(), 1);
}

TEST_F(EmployeesTest, SavesRefuseDuplicatesAndValuesThatDoNotConvert)
{
    add(376611111111111, "JOSE", "A", "jose@x.com", 100);
    auto w = window();
    // Each row has one reason to fail: an account already stored, a blank inside the account, a
    // blank inside the limit. Points in an account are accepted, blanks are not.
    const struct {
        QStringList boxes;
        QString message;
    } cases[] = {
        {{"376611111111111", "OUTRO", "B", "o@x.com", "1,00"}, "Funcionário já Cadastrado"},
        {{"3766 1111", "OUTRO", "B", "o@x.com", "1,00"}, "Tipos incompatíveis(13)"},
        {{"376622222222222", "OUTRO", "B", "o@x.com", "1 00"}, "Tipos incompatíveis(13)"},
    };
    for (const auto& c : cases) {
        bool accepted = true;
        queue<frmEmployeeMaintenance>(
            [&](frmEmployeeMaintenance* d) {
                fill(d, c.boxes);
                d->cmdOK->click();
            },
            &accepted);
        w->cmdNew_Click();
        EXPECT_FALSE(accepted) << c.message.toStdString();
        EXPECT_EQ(lastMessage(), c.message);
    }
    // The single original row, name included, shows that the duplicate neither overwrote it nor
    // added another.
    EXPECT_EQ(indexRows("SELECT empl_Account, empl_Name FROM Employee"), "376611111111111,JOSE");
}

TEST_F(EmployeesTest, EditKeepsTheCardAndChangesTheListEntryInPlace)
{
    add(376611111111111, "JOSE", "A", QString(), 950);
    auto w = window();
    // If the edit refilled the list, this row would appear and the item count below would be 2
    // instead of 1.
    add(376699999999999, "NOVO", "C", "n@x.com", 1); // not listed until a refill
    select(w->lsvEmployee, "376611111111111");
    bool accepted = false;
    queue<frmEmployeeMaintenance>(
        [](frmEmployeeMaintenance* d) {
            EXPECT_EQ(d->windowTitle(), "Propriedades do Funcionário");
            // The account identifies the row, so an edit locks both its box and the pick list that
            // could replace it.
            EXPECT_FALSE(d->txtNrConta->isEnabled());
            EXPECT_FALSE(d->CboFuncionario->isEnabled());
            EXPECT_EQ(d->txtlimite->text(), "9,50");
            // Unlike the dialog for a new employee, an edit opens with OK already following the
            // contents of the boxes.
            EXPECT_FALSE(d->cmdOK->isEnabled()) << "the e-mail is empty";
            d->txtemail->setText("jose@x.com");
            d->txtlimite->setText("20");
            d->txtlimite->setFocus();
            d->cmdOK->click();
        },
        &accepted);
    w->cmdProperties_Click();
    EXPECT_TRUE(accepted);
    EXPECT_EQ(indexRows("SELECT * FROM Employee WHERE empl_Account = 376611111111111"),
              "376611111111111,JOSE,A,jose@x.com,2000");
    EXPECT_EQ(w->lsvEmployee->topLevelItemCount(), 1);
    EXPECT_EQ(column(w->lsvEmployee, 3), QStringList({"jose@x.com"}));
    EXPECT_EQ(column(w->lsvEmployee, 4), QStringList({"20,00"}));

    // A row deleted from another connection while its dialog is open.
    queue<frmEmployeeMaintenance>(
        [](frmEmployeeMaintenance* d) {
            // The row disappears after the dialog has read it, so the save finds nothing to change
            // and must report that instead of inserting the employee again.
            core::openIndex().exec("DELETE FROM Employee WHERE empl_Account = 376611111111111");
            d->txtnome->setText("JOSE SILVA");
            d->cmdOK->click();
        },
        &accepted);
    // Emitting the signal stands in for a double click and opens the same dialog as the properties
    // command.
    w->lsvEmployee->itemDoubleClicked(w->lsvEmployee->currentItem(), 0);
    EXPECT_FALSE(accepted);
    EXPECT_EQ(lastMessage(), "Nenhum registro atual.(3021)");
    // The list entry changes only after a successful save, so it keeps the old name here.
    EXPECT_EQ(column(w->lsvEmployee, 1), QStringList({"JOSE"}));
}

TEST_F(EmployeesTest, DeleteAsksWithTheCardNumber)
{
    add(376611111111111, "JOSE", "A", "j@x.com", 950);
    auto w = window();
    w->cmdDelete_Click();
    EXPECT_TRUE(ui::testing::shown().isEmpty()) << "nothing selected";
    select(w->lsvEmployee, "376611111111111");
    // Yes comes last because the row has to survive the other two answers. Each answer is queued
    // before the click that asks for it.
    for (int answer : {int(ui::No), int(ui::Cancel), int(ui::Yes)}) {
        ui::testing::queueAnswer(answer);
        w->cmdDelete_Click();
        EXPECT_EQ(count("SELECT count(*) FROM Employee"), answer == ui::Yes ? 0 : 1);
    }
    EXPECT_EQ(ui::testing::shown()[0].text, "Deseja excluir o Funcionário 376611111111111?");
    EXPECT_EQ(ui::testing::shown()[0].style, ui::YesNoCancel | ui::Question);
    EXPECT_EQ(w->lsvEmployee->topLevelItemCount(), 0);
}

TEST_F(EmployeesTest, PickListHoldsTheHoldersOfTheHighestSequenceByName)
{
    // Twelve older statements with one holder apiece: a name starting with "DE " in the pick list
    // would mean that the wrong file was read.
    for (int seq = 1; seq <= 12; ++seq)
        statement(test::tq(seq), {{376600000000000 + seq, "DE " + QString::number(seq)}});
    statement(test::tq(1000, QDate(2026, 4, 15)),
              {{376611111111111, "ZÉ D'ÁVILA"}, {376622222222222, "ANA"}, {376633333333333, "ana maria"}});
    // A file whose name fits no statement layout must not compete for newest.
    statement("VemlaRascunho.DAT", {{1, "NAO LISTADO"}}); // of no layout
    EXPECT_EQ(NewestStatement(importDir), test::tq(1000, QDate(2026, 4, 15)));

    auto w = window();
    bool accepted = false;
    queue<frmEmployeeMaintenance>(
        [](frmEmployeeMaintenance* d) {
            ASSERT_EQ(d->CboFuncionario->count(), 3);
            EXPECT_EQ(d->CboFuncionario->currentIndex(), -1) << "nothing picked yet";
            // Sorted by name, not by account, and without regard to case: a plain character
            // comparison would put "ana maria" behind "ZÉ D'ÁVILA".
            EXPECT_EQ(d->CboFuncionario->itemText(0), "376622222222222 - ANA");
            EXPECT_EQ(d->CboFuncionario->itemText(1), "376633333333333 - ana maria");
            EXPECT_EQ(d->CboFuncionario->itemText(2), "376611111111111 - ZÉ D'ÁVILA");
            d->txtgrau->setText("AB");
            d->txtemail->setText("ze@x.com");
            // Emitting the signal leaves the current index at -1, so the handler has to use the
            // index it is given. It fills account and name, keeps degree and e-mail, and moves the
            // focus to the degree.
            d->CboFuncionario->activated(2);
            EXPECT_EQ(d->txtNrConta->text(), "376611111111111");
            EXPECT_EQ(d->txtnome->text(), "ZÉ D'ÁVILA");
            EXPECT_EQ(d->txtgrau->text(), "AB");
            EXPECT_EQ(d->txtemail->text(), "ze@x.com");
            EXPECT_EQ(d->focusWidget(), d->txtgrau);
            d->txtlimite->setText("5.000,00");
            d->cmdOK->click();
        },
        &accepted);
    w->cmdNew_Click();
    EXPECT_TRUE(accepted);
    EXPECT_EQ(indexRows("SELECT empl_Account, empl_Name, empl_limit FROM Employee"),
              "376611111111111,ZÉ D'ÁVILA,500000");
    EXPECT_TRUE(messages().isEmpty());
}

TEST_F(EmployeesTest, PickListOfNoStatementIsEmptyAndAnUnreadableOneIsReported)
{
    auto w = window();
    // Starts at -1 so that the first zero below can come only from a dialog that really opened.
    int holders = -1;
    queue<frmEmployeeMaintenance>([&](frmEmployeeMaintenance* d) { holders = d->CboFuncionario->count(); });
    w->cmdNew_Click();
    EXPECT_EQ(holders, 0);
    EXPECT_TRUE(messages().isEmpty());

    test::setImportDirectory({}); // no folder configured either
    queue<frmEmployeeMaintenance>([&](frmEmployeeMaintenance* d) { holders = d->CboFuncionario->count(); });
    w->cmdNew_Click();
    EXPECT_EQ(holders, 0);
    EXPECT_TRUE(messages().isEmpty());

    test::setImportDirectory(importDir);
    statement(test::tq(1), {{376611111111111, "ANA"}});
    // This file outranks the readable one by sequence. The list stays empty rather than falling
    // back to the older statement and its one holder.
    test::writeFile(file(test::tq(2)), QByteArray(4096, 'x')); // the newest is no database
    bool shown = false;
    queue<frmEmployeeMaintenance>([&](frmEmployeeMaintenance* d) {
        shown = true;
        holders = d->CboFuncionario->count();
    });
    w->cmdNew_Click();
    EXPECT_TRUE(shown) << "the dialog opens all the same";
    EXPECT_EQ(holders, 0);
    ASSERT_EQ(messages().size(), 1);
    // Only the beginning is compared; the rest of the message is left open.
    EXPECT_TRUE(messages()[0].startsWith("Erro ao abrir base de dados Vemla3031 - ")) << messages()[0].toStdString();
    EXPECT_EQ(lastMessageStyle(), ui::OKOnly | ui::Critical);
}

TEST_F(EmployeesTest, KeyFiltersAndLengthLimitsApplyToTypingAndPastingOnly)
{
    auto w = window();
    queue<frmEmployeeMaintenance>([](frmEmployeeMaintenance* d) {
        // Lower-case letters are dropped, not turned into capitals. That leaves three characters,
        // so of the following "EF" only the E still fits.
        type(d->txtgrau, "aBc D");
        EXPECT_EQ(d->txtgrau->text(), "B D") << "capitals and blanks only";
        type(d->txtgrau, "EF");
        EXPECT_EQ(d->txtgrau->text(), "B DE") << "four characters at most";
        d->txtgrau->setText("ABCDEF");
        EXPECT_EQ(d->txtgrau->text(), "ABCDEF") << "text set by code is kept whole";

        // The name filter drops the accented letter, the digit and the apostrophe, and lets the
        // hyphen, slash and point through.
        type(d->txtnome, "José-1/a.b'c");
        EXPECT_EQ(d->txtnome->text(), "Jos-/a.bc");

        // Pasting is filtered character by character instead of being refused as a whole: the
        // letter and the comma go, the points and the blank stay.
        QGuiApplication::clipboard()->setText("12a3.4 5,6");
        d->txtNrConta->paste();
        EXPECT_EQ(d->txtNrConta->text(), "123.4 56");
        // insert() passes the filter as pasting does, unlike setText(). Here the comma is kept,
        // since a limit needs it.
        d->txtlimite->insert("1x.5,0");
        EXPECT_EQ(d->txtlimite->text(), "1.5,0");
        type(d->txtemail, "a+b@c-d.com");
        EXPECT_EQ(d->txtemail->text(), "a+b@c-d.com") << "no filter";
    });
    w->cmdNew_Click();
}

TEST_F(EmployeesTest, AnIndexDatabaseOutOfReachGivesEachOperationsMessageAndTheWindowStaysUsable)
{
    add(376611111111111, "JOSE", "A", "j@x.com", 950);
    auto w = window();
    select(w->lsvEmployee, "376611111111111");
    bool accepted = true;
    // The index is out of reach only while this lambda runs, so the refresh after it can show that
    // the window has recovered.
    withoutIndex([&] {
        // The question comes before the database is touched, so it is the first recorded message
        // and the failed delete the second.
        ui::testing::queueAnswer(ui::Yes);
        w->cmdDelete_Click();
        queue<frmEmployeeMaintenance>(
            [](frmEmployeeMaintenance* d) {
                fill(d, {"376622222222222", "ANA", "B", "a@x.com", "1,00"});
                d->cmdOK->click();
            },
            &accepted);
        w->cmdNew_Click();
        w->RefreshEmployee();
    });
    const QStringList shown = messages();
    // The pick list reads the newest statement of the import folder: it needs no index.
    ASSERT_EQ(shown.size(), 4) << shown.join(" | ").toStdString();
    EXPECT_TRUE(shown[1].startsWith("Arquivo não encontrado") && shown[1].endsWith("(3024)")); // delete
    EXPECT_TRUE(shown[2].startsWith("Arquivo não encontrado") && shown[2].endsWith("(3024)")); // save
    EXPECT_TRUE(shown[3].startsWith("Arquivo não encontrado") && shown[3].endsWith("(3024)")); // refresh
    EXPECT_FALSE(accepted);
    w->RefreshEmployee();
    EXPECT_EQ(column(w->lsvEmployee, 0), QStringList({"376611111111111"}));
}
