/*
 * Checks the card member and company windows, which copy names out of a statement file into the
 * index database and let the user give them new ones. Choosing a statement copies its holders or
 * companies once, the maintenance dialog stores a new name in the copied row, and the history
 * window's update then writes it into the statement. The tests build statements in the import
 * folder, drive the windows by clicks and queued dialog handlers, and read both databases back. A
 * statement has to exist before its window opens, since opening lists the folder and at once
 * chooses the first entry. The remaining cases make a copy or a save fail and check that rows and
 * lists stay as they were.
 */
#include "masterdata/Renamings.h"
#include "core/Config.h"
#include "core/Session.h"
#include "history/gui/frmHistory.h"
#include "masterdata/gui/MasterDataWindows.h"
#include "masterdata/gui/frmCardMember.h"
#include "masterdata/gui/frmCompany.h"
#include "tests/masterdata/MasterDataFixtures.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QPushButton>
#include <QTemporaryDir>

using namespace qor;
using namespace qor::masterdata;

namespace {

const QString kBlanks = QString(14, ' ');

// Sends one key press per character, so the box's own filter sees each of them. setText() does not
// pass through key handling, and some tests use it to enter text that typing would refuse.
void type(QWidget* box, const QString& text)
{
    for (QChar c : text) {
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
        QApplication::sendEvent(box, &press);
    }
}

class RenamingsTest : public test::MasterDataTest {
protected:
    // A second call of an opener returns the window that is already there, so one left over would
    // reach the next test with old rows. The windows go before the base class takes its set-up
    // down.
    void TearDown() override
    {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (qobject_cast<MasterListWindow*>(w) || qobject_cast<history::frmHistory*>(w) ||
                qobject_cast<QMdiArea*>(w))
                delete w;
        test::MasterDataTest::TearDown();
    }
    // The empty AddChild leaves the window without an MDI area, as a top-level widget that
    // TearDown() can find.
    template <class W> W* open(QWidget* (*opener)(const AddChild&, const RenamingHooks&), const RenamingHooks& h = {})
    {
        auto* w = qobject_cast<W*>(opener({}, h));
        EXPECT_TRUE(w);
        return w;
    }
    // The file name without its four-character extension, which is the form the CDM_File and
    // CMP_File columns hold.
    static QString stem(const QString& name) { return QString(name).chopped(4); }
    // Chooses the statement listed for `name` as a click does.
    static void choose(RenamingWindow* w, const QString& name)
    {
        // Making an item current is not a click, so the click handler is called by hand
        // afterwards. The item is found by its text, which is built from the due date, sequence
        // and import time.
        w->lsvHistory->setCurrentItem(select(w->lsvHistory, StatementItemText(name)));
        w->lsvHistory_Click();
    }
    // Opens the statement anew and read-only, so it shows what was really written to the file.
    static QString statementRows(const QString& path, const QString& sql)
    {
        db::Database d = core::openStatement(path, db::Mode::ReadOnly);
        return rows(d, sql);
    }
};

} // namespace

TEST_F(RenamingsTest, StatementItemsShowDueDateSequenceAndImportInTheirLayout)
{
    const QDateTime imported = test::at(2006, 5, 15, 10, 30, 0);
    EXPECT_EQ(StatementItemText(test::tq(3, QDate(2006, 5, 20), imported)),
              "20/05/06" + kBlanks + "003 - 15/05/2006 - 10:30:00");
    EXPECT_EQ(StatementItemText(test::tf(12, QDate(2006, 5, 20), imported)),
              "20/05/06" + kBlanks + "012 - 15/05/2006 - 10:30:00");
    // The LW layout is the one that adds its mark at the end of the text.
    EXPECT_EQ(StatementItemText(test::lw(3, QDate(2006, 5, 20), imported)),
              "20/05/06" + kBlanks + "003 - 15/05/2006 - 10:30:00 LW");
    // A name that does not follow a statement layout gives an empty text.
    EXPECT_EQ(StatementItemText("VemlaRascunho.DAT"), "");
}

TEST_F(RenamingsTest, ListsEveryStatementOfALayoutBySequenceThenName)
{
    // Written out of order on purpose. The two files with sequence 5 differ only in import day, so
    // the name decides between them, and the TF and LW files must fall among the TQ ones by
    // number.
    const QStringList names = {test::tq(4),
                               test::tq(1),
                               test::lw(3),
                               test::tq(5, QDate(2026, 1, 15), test::at(2026, 1, 9)),
                               test::tq(5, QDate(2026, 1, 15), test::at(2026, 1, 8)),
                               test::tf(2),
                               test::tq(1000)};
    for (const QString& n : names)
        test::writeFile(file(n), "x");
    // These three must stay out of the list: a draft database, a foreign file and a statement
    // whose name still carries the ".importando" ending.
    test::writeFile(file("VemlaRascunho.DAT"), "x");
    test::writeFile(file("leiame.txt"), "x");
    test::writeFile(file(test::tq(7) + ".importando"), "x");

    QVector<RenamingStatement> listed;
    QString folder;
    EXPECT_EQ(ListRenamingStatements(&listed, &folder), "");
    EXPECT_EQ(folder, importDir);
    QStringList files;
    for (const auto& s : listed)
        files << s.file;
    EXPECT_EQ(files, QStringList({test::tq(1), test::tf(2), test::lw(3), test::tq(4),
                                  test::tq(5, QDate(2026, 1, 15), test::at(2026, 1, 8)),
                                  test::tq(5, QDate(2026, 1, 15), test::at(2026, 1, 9)), test::tq(1000)}));

    test::setImportDirectory({});
    listed.clear();
    EXPECT_EQ(ListRenamingStatements(&listed, &folder), "A pasta de importação não está configurada.");
    EXPECT_TRUE(listed.isEmpty());
}

TEST_F(RenamingsTest, OpeningChoosesTheFirstStatementAndCopiesItsHoldersOnce)
{
    // Four rows give three copies. The third repeats the first card, so "JOSE D'ARC" stays and the
    // other name is dropped; the fourth has its card as text with blanks, which is trimmed and
    // stored as a number.
    const QString name = statement(test::tq(1), {{376611111111111, "JOSE D'ARC"},
                                                 {376622222222222, "'; DROP TABLE x; --"},
                                                 {376611111111111, "JOSE OUTRO NOME"},
                                                 {QVariant(QString(" 376633333333333 ")), "  ANA  "}});
    statement(test::tq(2), {{376699999999999, "ZECA"}});
    QMdiArea area;
    int clicked = 0, closed = 0;
    const RenamingHooks hooks{[&] { ++clicked; }, [&] { ++closed; }};
    QWidget* opened = OpenCardMembers([&](QWidget* w) { area.addSubWindow(w); }, hooks);
    QPointer<frmCardMember> w = qobject_cast<frmCardMember*>(opened);
    ASSERT_TRUE(w);
    EXPECT_TRUE(qobject_cast<QMdiSubWindow*>(w->parentWidget()));
    EXPECT_EQ(w->windowTitle(), "Card Members");
    // The second call passes no AddChild and still gets the window that sits in the area.
    EXPECT_EQ(OpenCardMembers({}, hooks), opened) << "one window";

    EXPECT_EQ(w->lsvHistory->topLevelItemCount(), 2);
    EXPECT_EQ(w->chosenFile(), name);
    EXPECT_EQ(w->StatusPanel1->text(), "Arquivo Selecionado: " + name);
    EXPECT_EQ(core::gstrArquivoSelecionado(), name);
    // Ordered by rowid, so this also checks that rows are copied in statement order.
    EXPECT_EQ(indexRows("SELECT CDM_IdOld, CDM_NomeOld, CDM_NomeNew, CDM_File FROM CDM_CardMember ORDER BY rowid"),
              "376611111111111,JOSE D'ARC,NULL," + stem(name) + "|376622222222222,'; DROP TABLE x; --,NULL," +
                  stem(name) + "|376633333333333,ANA,NULL," + stem(name));
    // The list is ordered by name, unlike the table: the apostrophe sorts before the letters.
    EXPECT_EQ(column(w->lsvCardMember, 1), QStringList({"'; DROP TABLE x; --", "ANA", "JOSE D'ARC"}));
    EXPECT_EQ(column(w->lsvCardMember, 2), QStringList({"", "", ""}));
    EXPECT_EQ(w->lsvCardMember->topLevelItem(1)->data(0, Qt::UserRole).toString(), "%Key376633333333333");

    w->lsvHistory->itemClicked(w->lsvHistory->currentItem(), 0); // the same statement again
    EXPECT_EQ(count("SELECT count(*) FROM CDM_CardMember"), 3);
    EXPECT_EQ(w->lsvCardMember->topLevelItemCount(), 3);
    // The hook ran for the click alone; the choice made while opening did not call it.
    EXPECT_EQ(clicked, 1);
    EXPECT_TRUE(messages().isEmpty());

    w->cmdClose->click();
    EXPECT_EQ(closed, 1);
    // Closing only schedules the deletion; this carries it out so that the window and its MDI
    // frame can be checked as gone.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(w.isNull());
    EXPECT_TRUE(area.subWindowList().isEmpty());
}

TEST_F(RenamingsTest, TqTfAndLwStatementsAreCopiedUnderTheirOwnNames)
{
    // One statement of each layout and one without holders. Opening copies the first, and the loop
    // below chooses the other three.
    const QStringList names = {statement(test::tq(1), {{376611111111111, "ANA"}}),
                               statement(test::tf(2), {{376622222222222, "BIA"}}),
                               statement(test::lw(3), {{376633333333333, "CAIO"}}), statement(test::tq(4), {})};
    auto* w = open<frmCardMember>(&OpenCardMembers);
    for (const QString& n : names.mid(1))
        choose(w, n);
    EXPECT_EQ(indexRows("SELECT CDM_NomeOld, CDM_File FROM CDM_CardMember ORDER BY rowid"),
              "ANA," + stem(names[0]) + "|BIA," + stem(names[1]) + "|CAIO," + stem(names[2]));
    EXPECT_TRUE(stem(names[2]).endsWith("_LW"));
    // The last one has no card holders: its list is empty.
    EXPECT_EQ(w->lsvCardMember->topLevelItemCount(), 0);
    EXPECT_EQ(core::gstrArquivoSelecionado(), names[3]);
    EXPECT_TRUE(messages().isEmpty());
}

TEST_F(RenamingsTest, ANewNameGoesToTheChosenStatementsRowAndTheUpdateWritesItIntoTheStatement)
{
    // Card 376611111111111 is in both statements, so after the second is chosen the index holds
    // two rows for it.
    const QString first = statement(test::tq(1), {{376611111111111, "JOSE"}, {376622222222222, "ANA"}});
    const QString second = statement(test::tq(2), {{376611111111111, "JOSE"}});
    auto* w = open<frmCardMember>(&OpenCardMembers);
    choose(w, second);
    select(w->lsvCardMember, "376611111111111");
    bool accepted = false;
    // The handler has to be queued before the double click, because the dialog runs inside that
    // call. The dialog's result ends up in accepted.
    queue<frmCardMemberMaintenance>(
        [](frmCardMemberMaintenance* d) {
            EXPECT_EQ(d->windowTitle(), "Propriedades do Card Member");
            EXPECT_TRUE(d->Alterar);
            EXPECT_FALSE(d->txtCartao->isEnabled());
            EXPECT_FALSE(d->txtNomeDavo->isEnabled());
            EXPECT_FALSE(d->cmdOK->isEnabled()) << "no new name yet";
            // Blanks alone do not count as a new name, so OK stays disabled.
            d->txtNomeEmpresa->setText("   ");
            EXPECT_FALSE(d->cmdOK->isEnabled());
            d->txtNomeEmpresa->clear();
            // 27 characters are typed and the last three, "ial", no longer fit.
            type(d->txtNomeEmpresa, "joão d'arc & cia, 1ª filial"); // 24 characters at most
            EXPECT_EQ(d->txtNomeEmpresa->text(), "joão d'arc & cia, 1ª fil");
            EXPECT_TRUE(d->cmdOK->isEnabled());
            d->txtNomeEmpresa->setFocus();
            // click() itself does not move the focus out of the box, yet the name is stored in
            // upper case.
            d->cmdOK->click();
        },
        &accepted);
    w->lsvCardMember->itemDoubleClicked(w->lsvCardMember->currentItem(), 0);
    EXPECT_TRUE(accepted);
    // Only the row of the chosen statement gets the name; the same card's row from the first
    // statement keeps NULL.
    EXPECT_EQ(indexRows("SELECT CDM_File, CDM_NomeNew FROM CDM_CardMember WHERE CDM_IdOld = 376611111111111"
                        " ORDER BY rowid"),
              stem(first) + ",NULL|" + stem(second) + ",JOÃO D'ARC & CIA, 1ª FIL");
    EXPECT_EQ(column(w->lsvCardMember, 2), QStringList({"JOÃO D'ARC & CIA, 1ª FIL"}));
    EXPECT_EQ(core::gstrArquivoSelecionado(), second);

    // "Atualizar Dados" of the history window, on the other statement of that card.
    history::frmHistory* history = history::frmHistory::open();
    // The first statement's own row has no new name, yet its holder is renamed: the update goes by
    // card number and not by the statement where the name was entered. The renamed holder is
    // marked E, while ANA, without a new name, stays F.
    select(history->lsvHistory, first, history::ColFile);
    history->cmdUpdate->click();
    EXPECT_EQ(statementRows(file(first), "SELECT CMR_NomePortador, CMR_Indicador_F_E FROM CMR_CardMember"
                                         " ORDER BY rowid"),
              QStringLiteral("JOÃO D'ARC & CIA, 1ª FIL,E|ANA,F"));
    EXPECT_TRUE(messages().isEmpty()) << messages().join(" | ").toStdString();

    // A row deleted from another connection while its dialog is open.
    queue<frmCardMemberMaintenance>(
        [](frmCardMemberMaintenance* d) {
            // Runs after the dialog has loaded its row, so the save finds nothing to change and
            // reports error 3021.
            core::openIndex().exec("DELETE FROM CDM_CardMember");
            d->txtNomeEmpresa->setText("OUTRO");
            d->cmdOK->click();
        },
        &accepted);
    w->cmdProperties->click();
    // accepted was true from the first dialog, so false can only come from this one.
    EXPECT_FALSE(accepted);
    EXPECT_EQ(lastMessage(), "Nenhum registro atual.(3021)");
    EXPECT_EQ(lastMessageStyle(), ui::OKOnly);
}

TEST_F(RenamingsTest, AFailedCopyWritesNothingAndKeepsTheRowsShown)
{
    const QString good = statement(test::tq(1), {{376611111111111, "ANA"}});
    // Four statements that fail in different ways: a file that disappears, one that is no
    // database, one under another key, and one with a card number that does not convert.
    const QString missing = statement(test::tq(2), {{376622222222222, "BIA"}});
    const QString corrupt = test::tq(3);
    test::writeFile(file(corrupt), QByteArray(8192, 'z'));
    const QString otherKey = test::tq(4);
    {
        // A proper database with the expected table but another key. It must be reported with the
        // same number, 3031, as the corrupt file.
        db::Database d = db::Database::open(file(otherKey), db::Key::fromPassword("outra-chave"), db::Mode::Create);
        d.exec("CREATE TABLE CMR_CardMember (CMR_NumCartaoGasto INTEGER, CMR_NomePortador TEXT)");
    }
    // The good row comes before the bad one, so finding no rows for this file shows that the copy
    // is undone as a whole.
    const QString badCard = statement(test::tq(5), {{376655555555555, "CAIO"}, {QVariant(QString("37665A")), "DORA"}});
    auto* w = open<frmCardMember>(&OpenCardMembers);
    ASSERT_EQ(w->lsvCardMember->topLevelItemCount(), 1);
    // Removed only after the window has listed it; otherwise it could not be chosen.
    QFile::remove(file(missing)); // gone after it was listed

    const struct {
        QString name;
        QString number;
    } cases[] = {{missing, "(3024)"}, {corrupt, "(3031)"}, {otherKey, "(3031)"}, {badCard, "Tipos incompatíveis(13)"}};
    for (const auto& c : cases) {
        // Empties the record so that exactly one message can be expected in each round.
        ui::testing::clear();
        choose(w, c.name);
        ASSERT_EQ(messages().size(), 1) << c.name.toStdString();
        EXPECT_TRUE(messages()[0].startsWith("Erro ao Gravar o Arquivo Qor_Corp\n")) << messages()[0].toStdString();
        EXPECT_TRUE(messages()[0].endsWith(c.number)) << messages()[0].toStdString();
        EXPECT_EQ(lastMessageStyle(), ui::OKOnly);
        EXPECT_EQ(count("SELECT count(*) FROM CDM_CardMember WHERE CDM_File = ?", {stem(c.name)}), 0);
        EXPECT_EQ(column(w->lsvCardMember, 1), QStringList({"ANA"})) << "the rows shown stay those of the first";
        // The status line follows the choice although the copy failed. The chosen file and the
        // file whose rows are shown can therefore differ, and shownFile() still names the first
        // statement after the loop.
        EXPECT_EQ(w->StatusPanel1->text(), "Arquivo Selecionado: " + c.name);
    }
    EXPECT_EQ(w->shownFile(), good);
}

TEST_F(RenamingsTest, ALockedStatementIsReportedAfterTheWait)
{
    statement(test::tq(1), {{376611111111111, "ANA"}});
    const QString locked = statement(test::tq(2), {{376622222222222, "BIA"}});
    auto* w = open<frmCardMember>(&OpenCardMembers);
    db::Database holder = core::openStatement(file(locked));
    // An exclusive lock from a second connection. choose() runs on this same thread, so the lock
    // cannot be released while it waits, and the copy must give up with SQLite's busy code, 5.
    holder.exec("BEGIN EXCLUSIVE");
    choose(w, locked);
    // Released before the assertions, one of which can leave the test early.
    holder.rollback();
    ASSERT_EQ(messages().size(), 1);
    EXPECT_TRUE(messages()[0].endsWith("(SQLite 5)")) << messages()[0].toStdString();
    EXPECT_EQ(count("SELECT count(*) FROM CDM_CardMember WHERE CDM_File = ?", {stem(locked)}), 0);
}

TEST_F(RenamingsTest, ACopyDuringAnotherRunIsRefused)
{
    statement(test::tq(1), {{376611111111111, "ANA"}});
    const QString second = statement(test::tq(2), {{376622222222222, "BIA"}});
    auto* w = open<frmCardMember>(&OpenCardMembers);
    ui::testing::clear();
    {
        // The inner braces end the guard before the statement is chosen again.
        core::BusyGuard run; // an import holds the index database
        choose(w, second);
    }
    ASSERT_EQ(messages(), QStringList{core::kBusyMessage});
    EXPECT_EQ(count("SELECT count(*) FROM CDM_CardMember WHERE CDM_File = ?", {stem(second)}), 0);
    // The refusal must not mark the statement as copied: the same choice now goes through.
    choose(w, second);
    EXPECT_EQ(count("SELECT count(*) FROM CDM_CardMember WHERE CDM_File = ?", {stem(second)}), 1);
}

TEST_F(RenamingsTest, NoStatementCopiesNothingAndAnUnsetFolderIsTold)
{
    // An import folder without statements is no error, so the window opens empty and silent.
    auto* w = open<frmCardMember>(&OpenCardMembers);
    EXPECT_EQ(w->lsvHistory->topLevelItemCount(), 0);
    EXPECT_TRUE(ui::testing::shown().isEmpty());
    w->close();

    test::setImportDirectory({});
    // With no folder set, opening itself gives the message; no statement is chosen and nothing is
    // copied.
    auto* c = open<frmCompany>(&OpenCompanies);
    EXPECT_EQ(messages(), QStringList({"A pasta de importação não está configurada."}));
    EXPECT_EQ(lastMessageStyle(), ui::Exclamation);
    EXPECT_EQ(c->StatusPanel1->text(), "");
    EXPECT_EQ(count("SELECT count(*) FROM CMP_Company"), 0);
}

TEST_F(RenamingsTest, AnotherImportFolderSavedListsAgain)
{
    statement(test::tq(1), {{376611111111111, "ANA"}});
    auto* w = open<frmCardMember>(&OpenCardMembers);
    ASSERT_EQ(w->lsvHistory->topLevelItemCount(), 1);
    const QString folder = core::config().importDirectory();
    QTemporaryDir other;
    // The open window lists again as soon as the setting is saved, without a click. The new folder
    // is empty, so no entry is left.
    test::setImportDirectory(other.path());
    EXPECT_EQ(w->lsvHistory->topLevelItemCount(), 0);
    test::setImportDirectory(folder);
    EXPECT_EQ(w->lsvHistory->topLevelItemCount(), 1);
    EXPECT_TRUE(ui::testing::shown().isEmpty());
}

TEST_F(RenamingsTest, AnIndexDatabaseOutOfReachIsToldAndTheWindowStaysUsable)
{
    // The name is needed later to choose the same statement again, both without the index and with
    // it.
    const QString name = statement(test::tq(1), {{376611111111111, "ANA"}});
    frmCardMember* w = nullptr;
    // The list is the import folder's; the copy of the statement chosen at opening needs the index.
    withoutIndex([&] { w = open<frmCardMember>(&OpenCardMembers); });
    ASSERT_EQ(messages().size(), 1);
    EXPECT_TRUE(messages()[0].startsWith("Erro ao Gravar o Arquivo Qor_Corp\nArquivo não encontrado"))
        << messages()[0].toStdString();
    // The statement is listed despite the failure, because the list comes from the folder.
    ASSERT_EQ(w->lsvHistory->topLevelItemCount(), 1);
    EXPECT_EQ(w->lsvCardMember->topLevelItemCount(), 0);

    withoutIndex([&] { choose(w, name); });
    EXPECT_TRUE(lastMessage().startsWith("Erro ao Gravar o Arquivo Qor_Corp\nArquivo não encontrado"));
    // With the index back, the choice that failed twice now copies the holder; no new window is
    // needed.
    choose(w, name);
    EXPECT_EQ(w->lsvCardMember->topLevelItemCount(), 1);
}

TEST_F(RenamingsTest, CompaniesAreCopiedOncePerNumberAndRenamedNumbersAreNotCopiedAgain)
{
    // Company 123 appears twice and is copied once, under its first name. The 456 name holds a
    // quote and SQL text and must be stored letter for letter; 789 is text with blanks and is
    // trimmed.
    const QString name = statement(test::tq(1), {{376611111111111, "ANA"}},
                                   {{123, "ACME"},
                                    {123, "ACME FILIAL"},
                                    {456, "D'ALVA '; DROP TABLE x; --"},
                                    {QVariant(QString(" 789 ")), "  TERCEIRA  "}});
    auto* w = open<frmCompany>(&OpenCompanies);
    EXPECT_EQ(w->windowTitle(), "  Companhias");
    EXPECT_EQ(indexRows("SELECT CMP_IdOld, CMP_NomeOld, CMP_IdNew, CMP_NomeNew, CMP_File FROM CMP_Company"
                        " ORDER BY rowid"),
              "123,ACME,NULL,NULL," + stem(name) + "|456,D'ALVA '; DROP TABLE x; --,NULL,NULL," + stem(name) +
                  "|789,TERCEIRA,NULL,NULL," + stem(name));
    EXPECT_EQ(column(w->lsvCompany, 1), QStringList({"ACME", "D'ALVA '; DROP TABLE x; --", "TERCEIRA"}));
    EXPECT_EQ(column(w->lsvCompany, 2), QStringList({"", "", ""}));
    EXPECT_EQ(w->lsvCompany->topLevelItem(0)->data(0, Qt::UserRole).toString(), "%Key123");

    select(w->lsvCompany, "123");
    bool accepted = false;
    queue<frmCompanyMaintenance>(
        [](frmCompanyMaintenance* d) {
            EXPECT_EQ(d->windowTitle(), "Propriedades das Companhias");
            EXPECT_FALSE(d->txtoldID->isEnabled());
            EXPECT_FALSE(d->txtoldName->isEnabled());
            EXPECT_FALSE(d->cmdOK->isEnabled());
            // The point is dropped when the number is saved: "90.0" is stored and shown as 900.
            type(d->txtnewID, "90.0");
            EXPECT_FALSE(d->cmdOK->isEnabled()) << "no new name yet";
            type(d->txtnewName, "nova acme");
            d->txtnewName->setFocus();
            d->cmdOK->click();
        },
        &accepted);
    w->cmdProperties->click();
    EXPECT_TRUE(accepted);
    EXPECT_EQ(w->lsvCompany->topLevelItem(0)->text(2), "900");
    EXPECT_EQ(w->lsvCompany->topLevelItem(0)->text(3), "NOVA ACME");
    EXPECT_EQ(core::gstrArquivoSelecionado(), name);

    // "Atualizar Dados": the statement now holds company 900; choosing it again copies nothing.
    history::frmHistory* history = history::frmHistory::open();
    select(history->lsvHistory, name, history::ColFile);
    history->cmdUpdate->click();
    // Both rows with number 123 now hold the new number and name, although the index has a single
    // row for it. Company 789 was not renamed and keeps its blanks, which shows that the trimming
    // takes place only in the copy.
    EXPECT_EQ(statementRows(file(name), "SELECT EMP_NumComp, EMP_NomeComp FROM EMP_Empresa ORDER BY rowid"),
              "900,NOVA ACME|900,NOVA ACME|456,D'ALVA '; DROP TABLE x; --|789,  TERCEIRA  ");
    EXPECT_EQ(statementRows(file(name), "SELECT CMR_NumComp FROM CMR_CardMember"), "1");
    choose(w, name);
    // The statement now holds 900, a number without a CMP_IdOld row. It must not be taken for a
    // new company, so the count stays 3.
    EXPECT_EQ(count("SELECT count(*) FROM CMP_Company"), 3);
    EXPECT_EQ(column(w->lsvCompany, 3), QStringList({"NOVA ACME", "", ""}));
    EXPECT_TRUE(messages().isEmpty()) << messages().join(" | ").toStdString();
}

TEST_F(RenamingsTest, CompanySaveRefusesTheOldNumberAndNumbersThatDoNotConvert)
{
    statement(test::tq(1), {}, {{123, "ACME"}});
    auto* w = open<frmCompany>(&OpenCompanies);
    select(w->lsvCompany, "123");
    // The cases run in order on one row. The unchanged number and "1A" are refused and leave NULL.
    // " 123" differs as text from the old number, so it passes that check and is stored as 123;
    // "12.5" loses its point and becomes 125.
    const struct {
        QString newId;
        QString message; // empty: saved
        QString stored;
    } cases[] = {
        {"123", "Companhia já Cadastrada", "NULL"},
        {"1A", "Tipos incompatíveis(13)", "NULL"},
        {" 123", "", "123"},
        {"0", "", "0"},
        {"12.5", "", "125"},
    };
    for (const auto& c : cases) {
        ui::testing::clear();
        bool accepted = false;
        queue<frmCompanyMaintenance>(
            [&](frmCompanyMaintenance* d) {
                // setText() is needed here, as typing would drop the letter of "1A".
                d->txtnewID->setText(c.newId);
                d->txtnewName->setText("NOVA");
                d->cmdOK->click();
            },
            &accepted);
        w->cmdProperties_Click();
        EXPECT_EQ(accepted, c.message.isEmpty()) << c.newId.toStdString();
        EXPECT_EQ(lastMessage(), c.message);
        if (!c.message.isEmpty()) {
            // The refusal of the old number is shown as a warning, the failed conversion with a
            // plain OK box.
            EXPECT_EQ(lastMessageStyle(), c.newId == "123" ? ui::OKOnly | ui::Exclamation : ui::OKOnly);
        }
        EXPECT_EQ(indexRows("SELECT CMP_IdNew FROM CMP_Company"), c.stored) << c.newId.toStdString();
    }
    EXPECT_EQ(w->lsvCompany->topLevelItem(0)->text(2), "125");

    // A row deleted from another connection while its dialog is open; Esc does not close it.
    bool accepted = true, visible = false;
    // The result variable starts as true here, so the false expected below must come from the
    // dialog.
    queue<frmCompanyMaintenance>(
        [&](frmCompanyMaintenance* d) {
            // Shown explicitly so that isVisible() can tell whether Esc closed it.
            d->show();
            QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
            QApplication::sendEvent(d, &esc);
            visible = d->isVisible();
            core::openIndex().exec("DELETE FROM CMP_Company");
            d->txtnewName->setText("OUTRA");
            d->cmdOK->click();
            // The save fails and does not accept the dialog, so the handler hides it itself.
            d->hide();
        },
        &accepted);
    w->cmdProperties_Click();
    EXPECT_TRUE(visible);
    EXPECT_FALSE(accepted);
    EXPECT_EQ(lastMessage(), "Nenhum registro atual.(3021)");
    EXPECT_EQ(w->lsvCompany->topLevelItem(0)->text(3), "NOVA") << "the list row is not changed";
}

TEST_F(RenamingsTest, CompanyBoxesFilterTypingAndTheNameIsUpperCasedOnLeaving)
{
    statement(test::tq(1), {}, {{123, "ACME"}});
    auto* w = open<frmCompany>(&OpenCompanies);
    select(w->lsvCompany, "123");
    queue<frmCompanyMaintenance>([](frmCompanyMaintenance* d) {
        d->show();
        // Focus events reach a box only in the active window. Without this, leaving the name box
        // would not be noticed and the name would stay in lower case.
        QApplication::setActiveWindow(d);
        d->txtnewName->setFocus();
        // The digit, the apostrophe and the accented letter are filtered out, while the hyphen and
        // the slash are kept.
        type(d->txtnewName, "ab1-c/d'é");
        EXPECT_EQ(d->txtnewName->text(), "ab-c/d");
        d->txtnewID->setFocus(); // leaving the name box
        EXPECT_EQ(d->txtnewName->text(), "AB-C/D");
        type(d->txtnewID, "12a.5");
        EXPECT_EQ(d->txtnewID->text(), "12.5");
        // Added to "12.5" this would make "12.5678"; the seventh character does not fit.
        type(d->txtnewID, "678");
        EXPECT_EQ(d->txtnewID->text(), "12.567") << "six characters at most";
        d->hide();
    });
    w->cmdProperties_Click();
}

TEST_F(RenamingsTest, EditingACompanyOfTwoStatementsChangesTheChosenStatementsRow)
{
    // Opening copies the first statement and choosing the second copies that one, so company 123
    // has two rows in the index, told apart by CMP_File.
    const QString first = statement(test::tq(1), {}, {{123, "ACME"}});
    const QString second = statement(test::tq(2), {}, {{123, "ACME"}, {456, "OUTRA"}});
    const QString none = statement(test::tq(3), {}, {});
    auto* w = open<frmCompany>(&OpenCompanies);
    choose(w, second);
    select(w->lsvCompany, "123");
    // Queued without a result variable: the table read below shows whether the save went through.
    queue<frmCompanyMaintenance>([](frmCompanyMaintenance* d) {
        d->txtnewID->setText("900");
        d->txtnewName->setText("NOVA");
        d->cmdOK->click();
    });
    w->cmdProperties_Click();
    EXPECT_EQ(indexRows("SELECT CMP_File, CMP_IdNew FROM CMP_Company WHERE CMP_IdOld = 123 ORDER BY rowid"),
              stem(first) + ",NULL|" + stem(second) + ",900");

    choose(w, none); // a statement without companies empties the list
    EXPECT_EQ(w->lsvCompany->topLevelItemCount(), 0);
    // An empty statement still becomes the selected file, and its empty list brings no message.
    EXPECT_EQ(core::gstrArquivoSelecionado(), none);
    EXPECT_TRUE(messages().isEmpty());
}
