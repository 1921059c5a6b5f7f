/*
 * Checks how the list fillers turn database rows into items of list widgets and combo boxes, each
 * with a text and sometimes a numeric datum, and how failures end in a message box and not an
 * exception. Before each test the fixture builds a temporary installation holding a small
 * statement database, with rows chosen for nulls, duplicates, short keys and oversized numbers.
 * Tests hand its path to a filler and compare texts and data in display order. The statement file
 * name kept in the shared session also changes what a filler lists, so it is set before and
 * cleared after each test. The industry code lists read the index database instead.
 */
#include "core/gui/ListFillers.h"
#include "core/Databases.h"
#include "core/Globals.h"
#include "core/ListQueries.h"
#include "platform/ui/Ui.h"
#include "tests/support/TestSupport.h"

#include <QComboBox>
#include <QListWidget>

using namespace qor;

namespace {

class ListFillersTest : public test::UiTest {
protected:
    // The installation must exist before path_ can be taken from it and the database created
    // there. The handle d is local, so the fillers and tests reach the file through path_.
    void SetUp() override
    {
        test::UiTest::SetUp();
        inst_ = std::make_unique<test::TempInstall>(true);
        path_ = inst_->path("IMPORTADOS/Vemla001_teste.DAT");
        auto d = db::Database::open(path_, core::modelKey(), db::Mode::Create);
        // Card 123 is too short to hold digits 6 to 11, and Dora has no card at all. Company 10
        // appears twice and one company lacks a number. Industry 99999999999 exceeds the 32-bit
        // limit of 2147483647, and the cost centre table stays empty.
        d.execScript(
            "CREATE TABLE CMR_CardMember (CMR_NumCartaoGasto INTEGER, CMR_NomePortador TEXT, CMR_RegFunc TEXT,"
            " CMR_NumComp INTEGER, CMR_CentroDeCusto TEXT);"
            "INSERT INTO CMR_CardMember VALUES (376612345678901, 'Bruno', 'F2', 10, 'A1'),"
            " (376698765432109, 'Ana', '', 10, 'B2'), (123, 'Carla', NULL, 20, 'A1'), (NULL, 'Dora', 'F1', 20, 'C3');"
            "CREATE TABLE EMP_Empresa (EMP_NumComp INTEGER, EMP_NomeComp TEXT);"
            "INSERT INTO EMP_Empresa VALUES (20, 'Beta'), (10, NULL), (10, NULL), (NULL, 'Sem número');"
            "CREATE TABLE IGA_IndGasto (IGA_Codigo INTEGER, IGA_Nome TEXT);"
            "INSERT INTO IGA_IndGasto VALUES (7, 'Hotéis'), (3, 'Aéreo'), (99999999999, 'Fora');"
            "CREATE TABLE CCO_CentroCusto (CCO_CentroDeCusto TEXT, CCO_DescricaoCCO TEXT, CCO_NumComp INTEGER);");
        // Without "LW" in its name this counts as a TQ statement, for which empty employee numbers
        // stay in the list.
        core::session().setStatementFile("Vemla001_teste.DAT");
    }
    // The session outlives the test, so the name is cleared, or the next user of the session would
    // inherit it.
    void TearDown() override
    {
        core::session().setStatementFile({});
        inst_.reset();
        test::UiTest::TearDown();
    }

    static QStringList texts(QListWidget& l)
    {
        QStringList out;
        for (int i = 0; i < l.count(); ++i)
            out << l.item(i)->text();
        return out;
    }
    // toInt gives 0 both for a stored 0 and for an item without a datum, so a 0 in an expected
    // list does not tell the two apart.
    static QList<int> data(QListWidget& l)
    {
        QList<int> out;
        for (int i = 0; i < l.count(); ++i)
            out << l.item(i)->data(Qt::UserRole).toInt();
        return out;
    }

    std::unique_ptr<test::TempInstall> inst_;
    QString path_;
};

} // namespace

// Card 376612345678901 has 234567 as its digits 6 to 11, which is Bruno's datum. Carla follows him
// in name order and her key 123 is too short, so she repeats 234567. The leftover item must
// vanish, and the blanks around the table name are ignored.
TEST_F(ListFillersTest, CardMemberListsWithKeyDigits)
{
    QListWidget names;
    names.addItem("sobra de antes");
    core::PreencheLista(&names, "CMR_NumCartaoGasto", "CMR_NomePortador", " CMR_CardMember ", path_);
    EXPECT_EQ(texts(names), (QStringList{"Ana", "Bruno", "Carla", "Dora"}));
    // Digits 6-11 of the card; a key too short takes the datum before it; a Null key gives 0.
    EXPECT_EQ(data(names), (QList<int>{876543, 234567, 234567, 0}));

    // Employee numbers: empty items for a TQ statement, left out for an LW statement.
    QListWidget regs;
    // Ana's empty number and Carla's Null both show as empty items; they are not merged, because
    // the key is part of each row.
    core::PreencheLista(&regs, "CMR_NumCartaoGasto", "CMR_RegFunc", "CMR_CardMember", path_);
    EXPECT_EQ(texts(regs), (QStringList{"", "", "F1", "F2"}));
    // Only the session's file name changes, while the same database is read, so the name alone
    // decides whether empty numbers are left out.
    core::session().setStatementFile("Vemla002_D_LW.DAT");
    core::PreencheLista(&regs, "CMR_NumCartaoGasto", "CMR_RegFunc", "CMR_CardMember", path_);
    EXPECT_EQ(texts(regs), (QStringList{"F1", "F2"}));
    core::PreencheLista(&regs, "CMR_NumCartaoGasto", "CMR_RegFunc", "CMR_CardMember", path_, {{"CMR_NumComp", {10}}});
    EXPECT_EQ(texts(regs), (QStringList{"F2"}));

    // Without a key: distinct values, a Null adds no item, no datum.
    QComboBox regsCombo;
    // The session still names the LW file, yet the empty text is listed: with no key only the Null
    // is dropped, which leaves "", F1 and F2.
    core::PreencheLista(&regsCombo, "", "CMR_RegFunc", "CMR_CardMember", path_);
    ASSERT_EQ(regsCombo.count(), 3);
    EXPECT_EQ(regsCombo.itemText(0), "");
    EXPECT_FALSE(regsCombo.itemData(0).isValid());
    EXPECT_TRUE(ui::testing::shown().isEmpty());
}

// Plain byte order would put JOSÉ before JOÃO and Álvaro after Zélia, as accented letters have
// higher UTF-8 bytes than the unaccented ones. Company 30 keeps the fixture's own card members out
// of the result.
TEST_F(ListFillersTest, NamesAreListedInPortugueseOrder)
{
    auto d = db::Database::open(path_, core::modelKey());
    for (const char* name : {"Zélia", "JOSÉ", "ALBERTO", "JOÃO", "Álvaro"})
        d.exec("INSERT INTO CMR_CardMember (CMR_NumCartaoGasto, CMR_NomePortador, CMR_NumComp) VALUES (1, ?, 30)",
               {QString::fromUtf8(name)});
    QListWidget names;
    core::PreencheLista(&names, "CMR_NumCartaoGasto", "CMR_NomePortador", "CMR_CardMember", path_,
                        {{"CMR_NumComp", {30}}});
    EXPECT_EQ(texts(names), (QStringList{"ALBERTO", "Álvaro", "JOÃO", "JOSÉ", "Zélia"}));
}

TEST_F(ListFillersTest, ConditionsAreBoundValues)
{
    QListWidget names;
    // A value that would break a statement built as text is only a value here.
    core::PreencheLista(&names, "CMR_NumCartaoGasto", "CMR_NomePortador", "CMR_CardMember", path_,
                        {{"CMR_CentroDeCusto", {"A1", "x') OR 1=1 --"}}});
    EXPECT_EQ(texts(names), (QStringList{"Bruno", "Carla"}));
    // Values of one condition are alternatives, while separate conditions must all hold: company
    // 10 gives Bruno and Ana, and centre B2 leaves Ana.
    core::PreencheLista(&names, "CMR_NumCartaoGasto", "CMR_NomePortador", "CMR_CardMember", path_,
                        {{"CMR_NumComp", {10}}, {"CMR_CentroDeCusto", {"B2"}}});
    EXPECT_EQ(texts(names), (QStringList{"Ana"}));

    db::Params params;
    // The values travel as one JSON array in a single parameter, so the statement keeps the same
    // text however many values are given.
    EXPECT_EQ(core::BuildListQuery(core::ListKind::Campos, "CCO_CentroDeCusto", "CCO_CentroDeCusto", "CCO_DescricaoCCO",
                                   "CCO_CentroCusto", {{"CCO_NumComp", {10, 20}}}, false, &params),
              "SELECT DISTINCT CCO_CentroDeCusto, CCO_CentroDeCusto, CCO_DescricaoCCO FROM [CCO_CentroCusto]"
              " WHERE CCO_NumComp IN (SELECT value FROM json_each(?)) ORDER BY CCO_CentroDeCusto COLLATE PTBR");
    EXPECT_EQ(params, db::Params{QStringLiteral("[10,20]")});

    // Names outside the fixed list are refused with the error message, the list left empty.
    for (const auto& [table, field] : {std::pair{"sqlite_master", "name"}, std::pair{"CMR_CardMember", "1; DROP"}}) {
        // Clearing the boxes lets each round expect exactly one. The first pair has a table that
        // is refused, the second a field; such names stand in the statement itself and cannot be
        // bound as values.
        ui::testing::clear();
        core::PreencheLista(&names, "", field, table, path_);
        EXPECT_EQ(names.count(), 0);
        ASSERT_EQ(ui::testing::shown().size(), 1);
        EXPECT_EQ(ui::testing::shown()[0].title, "Erro !");
    }
    EXPECT_EQ(ui::testing::shown()[0].text, "3265 : Item não encontrado nesta coleção.");
}

TEST_F(ListFillersTest, CompaniesAndIndustries)
{
    QListWidget companies;
    // Four rows give three items, because the two (10, Null) rows collapse into one. A Null name
    // leaves "10 - " with nothing after the dash, while a Null number empties the whole item even
    // though that row has a name.
    core::PreencheListaCampos(&companies, "EMP_NumComp", "EMP_NumComp", "EMP_NomeComp", "EMP_Empresa", path_);
    // Distinct rows by number; a Null first value gives an empty item.
    EXPECT_EQ(texts(companies), (QStringList{"", "10 - ", "20 - Beta"}));
    EXPECT_EQ(data(companies), (QList<int>{0, 10, 20}));

    QListWidget industries;
    // PreencheListaTabela does not sort: 7 stays ahead of 3, as inserted.
    core::PreencheListaTabela(&industries, "IGA_Codigo", "IGA_Codigo", "IGA_Nome", "IGA_IndGasto", path_);
    EXPECT_EQ(texts(industries), (QStringList{"7 - Hotéis", "3 - Aéreo", "99999999999 - Fora"})); // table order
    EXPECT_EQ(data(industries), (QList<int>{7, 3, 0})); // beyond 32 bits: no datum

    QListWidget centres;
    core::PreencheListaCampos(&centres, "CCO_CentroDeCusto", "CCO_CentroDeCusto", "CCO_DescricaoCCO", "CCO_CentroCusto",
                              path_);
    EXPECT_EQ(centres.count(), 0); // an empty table: empty list, no message
    EXPECT_TRUE(ui::testing::shown().isEmpty());
}

// A path ending in a name such as "VemlaIndex,CONTA X,..." stands for a group, not a file. Two of
// the fillers return before touching the list, so "fica" survives both calls.
TEST_F(ListFillersTest, SummaryGroupsAndUnreadableDatabases)
{
    QListWidget list;
    list.addItem("fica");
    const QString group = inst_->path("IMPORTADOS") + "/VemlaIndex,CONTA X,3,2006,LW4410A";
    core::PreencheLista(&list, "", "CMR_NomePortador", "CMR_CardMember", group);
    core::PreencheListaCampos(&list, "", "EMP_NumComp", "EMP_NomeComp", "EMP_Empresa", group);
    EXPECT_EQ(texts(list), QStringList{"fica"}); // an account-summary group is left alone
    EXPECT_TRUE(ui::testing::shown().isEmpty());
    EXPECT_FALSE(core::IsSummaryGroupPath(inst_->path("IMPORTADOS") + "/Vemla001,2.DAT")); // other commas are fine

    // PreencheListaTabela tries to open the group path as a database. The list is emptied even
    // though the open fails, so "fica" is gone and one box appears.
    core::PreencheListaTabela(&list, "", "IGA_Codigo", "IGA_Nome", "IGA_IndGasto", group); // no such test here
    EXPECT_EQ(list.count(), 0);
    ASSERT_EQ(ui::testing::shown().size(), 1);
    EXPECT_TRUE(ui::testing::shown()[0].text.startsWith("3024 : ")); // the file cannot be opened
}

// With no matching industry the result is "0", not an empty text; the empty text is what a failed
// read returns, together with a box.
TEST_F(ListFillersTest, IndustryCodeLists)
{
    EXPECT_EQ(core::IndustriasExcecao(), "0");
    EXPECT_EQ(core::IndustriasControleLimite(), "0");
    core::openIndex().exec("INSERT INTO TOV_Industria (Codigo, Descricao, ControleLimite, Excecao) VALUES"
                           " (3, 'a', 1, 0), (5, 'b', 0, 1), (7, 'c', 1, 0), (12, 'd', 1, 1)");
    // Code 12 has both switches on and so appears in both lists. The rows inserted after the first
    // calls are seen, so an earlier "0" is not kept.
    EXPECT_EQ(core::IndustriasControleLimite(), "3, 7, 12");
    EXPECT_EQ(core::IndustriasExcecao(), "5, 12");
    EXPECT_TRUE(ui::testing::shown().isEmpty());

    core::openIndex().exec("DROP TABLE TOV_Industria");
    EXPECT_EQ(core::IndustriasExcecao(), "");
    ASSERT_EQ(ui::testing::shown().size(), 1);
    EXPECT_EQ(ui::testing::shown()[0].style, ui::Critical);
    // An engine failure without a number of its own: its description and "(SQLite n)".
    EXPECT_TRUE(ui::testing::shown()[0].text.startsWith(
        "Erro ao buscar Código da industria (Alocação de Pagamento).\r\nErro de SQL ou banco de dados ausente."));
    // 1 is SQLite's general error code, which it gives for a missing table.
    EXPECT_TRUE(ui::testing::shown()[0].text.endsWith("(SQLite 1)"));
}
