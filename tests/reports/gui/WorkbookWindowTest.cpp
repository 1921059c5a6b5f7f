/*
 * Drives the report window, frmParametroTOV, through its own widgets and checks the workbooks it
 * writes. A typical test seeds the statement or index database, opens the window, ticks a report
 * box and clicks cmdPesquisa, then reads the handed-over file back and compares cells. Three
 * things are shared between tests: the suite-wide installation, the session that holds the
 * selected file and group, and the ui::testing recorder. Order matters throughout: rows go in
 * before the window opens, because its lists are filled then, and the answer to the file hand-over
 * is queued before the click that needs it.
 */
#include "core/Router.h"
#include "core/gui/HistoryRows.h"
#include "platform/ui/Ui.h"
#include "platform/ui/gui/QtPrompter.h"
#include "reports/gui/frmParametroTOV.h"
#include "tests/reports/WorkbookFixture.h"

#include <QApplication>
#include <QCheckBox>
#include <QGroupBox>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>

using namespace qor;
using namespace qor::reports;
using test::XlsxReadBack;

namespace {

// The report window with the workbook members the program installs, driven as a user does.
class WorkbookWindowTest : public test::UiTest {
protected:
    // One installation serves the whole suite, so what a test writes into its databases can reach
    // the next test unless SetUp deals with it.
    static void SetUpTestSuite() { install_ = new test::ReportInstall(test::kLwStatement); }
    static void TearDownTestSuite()
    {
        delete install_;
        install_ = nullptr;
    }
    void SetUp() override
    {
        test::UiTest::SetUp();
        install_->statement(test::kLwStatement);
        // AccountSummaryGroupThroughTheWindow fills this index table and does not empty it
        // afterwards, while its own count of three accounts relies on finding no other rows there.
        core::openIndex().exec("DELETE FROM TB_Account_Transactions_Summary3");
    }
    void TearDown() override
    {
        // The session is reached through a global accessor, so a selected statement would
        // otherwise carry over into the next test.
        core::session().setStatementFile({});
        test::UiTest::TearDown();
    }

    // The file is selected before the group is set, since a change of statement file drops the
    // group, as HistoryRowCarriesItsGroup checks. Leaving out the group is not neutral: it clears
    // the one set by an earlier call. The caller owns the window.
    std::unique_ptr<frmParametroTOV> open(const QString& file, const std::optional<core::StatementGroup>& group = {})
    {
        test::ReportInstall::select(file);
        core::session().setStatementGroup(group);
        auto w = std::make_unique<frmParametroTOV>();
        w->PrepareForOpening();
        w->show();
        return w;
    }
    // Adds one row for each map to the statement's summary table and keeps the rows already there.
    // Call it before open(), or the new accounts will be missing from lstCc.
    static void lwAccounts(const QVector<QVariantMap>& rows)
    {
        db::Database d = core::openStatement(install_->path(test::kLwStatement));
        for (const QVariantMap& r : rows)
            test::insertRow(d, "TB_Account_Transactions_Summary3", r);
    }

    // Set only between SetUpTestSuite and TearDownTestSuite; static because lwAccounts and the
    // suite hooks run without a fixture object.
    static test::ReportInstall* install_;
    test::SheetFolder sheets_;
};

test::ReportInstall* WorkbookWindowTest::install_ = nullptr;

} // namespace

// The window the program opens through the router runs its workbook members.
TEST_F(WorkbookWindowTest, RegistrationInstallsTheMembers)
{
    lwAccounts({test::accountRow("A-10", "986", {"500", "0", "0", "0"}, {"+", "+", "+", "+"})});
    core::Router r;
    RegisterReportsWindows(r);
    EXPECT_TRUE(r.has(core::WindowId::Report));
    test::ReportInstall::select(test::kLwStatement);
    // Both queued entries must be in place before r.open, because the dialog runs inside that
    // call.
    ui::testing::queueOpenDocument(true);
    ui::testing::queueDialog([](QDialog* d) {
        // The cast is unchecked: it relies on WindowId::Report opening a frmParametroTOV.
        auto* w = static_cast<frmParametroTOV*>(d);
        w->show();
        // The click lands 8 pixels from the left edge, on the tick mark. A click at the centre
        // could miss the active area of a box that is wider than its text.
        QTest::mouseClick(w->chkNewReport, Qt::LeftButton, {}, QPoint(8, w->chkNewReport->height() / 2));
        EXPECT_TRUE(w->chkNewReport->isChecked());
        QTest::mouseClick(w->cmdPesquisa, Qt::LeftButton);
        // This ends the dialog as rejected, yet r.open is still expected to return true: its
        // result tells that the window was opened, not how it was closed.
        return int(QDialog::Rejected);
    });
    EXPECT_TRUE(r.open(core::WindowId::Report));
    const QString path = test::handedOver();
    EXPECT_TRUE(test::handOverName(path, "PlanilhaCentroCusto"));
    // Records start at row 4, and amounts carry two implied decimals: the seeded "500" is read
    // back as 5.
    EXPECT_EQ(test::rowValues(test::readBack(path), 4, 'B'), (QStringList{"A-10", "5"}));
}

// "Visualizar" with the desktop's launcher as it is, a stub on the PATH: one that finds no program
// for the workbook (it exits 3) leaves the message that names the file where it was written; one
// that opens it, no message.
TEST_F(WorkbookWindowTest, VisualizarNamesTheWorkbookWhenNoProgramOpensIt)
{
    lwAccounts({test::accountRow("A-10", "986", {"500", "0", "0", "0"}, {"+", "+", "+", "+"})});
    auto w = open(test::kLwStatement);
    QTest::mouseClick(w->chkNewReport, Qt::LeftButton, {}, QPoint(8, w->chkNewReport->height() / 2));
    ASSERT_TRUE(w->chkNewReport->isChecked());
    // Both passes click in the same window, so the second also shows that a failed launch does not
    // prevent a later one from succeeding.
    for (const int exitCode : {3, 0}) {
        SCOPED_TRACE(exitCode);
        const test::StubOpener opener(exitCode);
        // The launcher is really run; the message is recorded, not shown.
        ui::testing::clear();
        // With the test hooks on, the click would take a queued answer instead of running the
        // stub. With the Qt prompter still installed, the message could open a modal box and wait
        // for a user. Both are put back straight after the click, before any check.
        ui::testing::enable(false);
        ui::SetPrompter(nullptr);
        QTest::mouseClick(w->cmdPesquisa, Qt::LeftButton);
        ui::InstallQtPrompter();
        ui::testing::enable(true);
        const QString path = test::handedOver();
        EXPECT_TRUE(test::handOverName(path, "PlanilhaCentroCusto"));
        // The stub's record must be the path and one newline, nothing else, so the launcher was
        // run once with the workbook as its argument.
        EXPECT_EQ(test::readFile(opener.given()), (path + '\n').toUtf8());
        QStringList messages;
        // The recorder can also hold the handed-over path as an entry of its own, so only message
        // boxes are collected.
        for (const ui::testing::Shown& said : ui::testing::shown())
            if (said.kind == "msgbox")
                messages << said.text;
        EXPECT_EQ(messages, exitCode == 0 ? QStringList()
                                          : QStringList{"A planilha foi gravada em:\n" + path +
                                                        "\n\nNenhum programa de planilhas abriu o arquivo."});
    }
}

// "Relatório Centro Custo" on an LW statement, narrowed by a ticked cost centre.
TEST_F(WorkbookWindowTest, CentroCustoOfAStatementOpensInTheSpreadsheetProgram)
{
    lwAccounts({test::accountRow("0012", "986", {"12345", "0", "0", "0"}, {"-", "+", "+", "+"}),
                test::accountRow("A-10", "986", {"500", "0", "0", "0"}, {"+", "+", "+", "+"})});
    auto w = open(test::kLwStatement);
    ASSERT_TRUE(w->chkNewReport->isVisibleTo(w.get()));
    // Pins the order of the list: item 0 is account 0012 and item 1 is A-10. The ticks by index
    // below depend on it.
    ASSERT_EQ(w->lstCc->text(1), "A-10 - COMPRAS");
    w->lstCc->setChecked(1, true);
    w->chkNewReport->setChecked(true);
    ui::testing::clear();
    ui::testing::queueOpenDocument(true);
    w->cmdPesquisa->click();
    const QString path = test::handedOver();
    EXPECT_TRUE(test::handOverName(path, "PlanilhaCentroCusto"));
    // The single entry is the hand-over itself, so no message was shown.
    EXPECT_EQ(ui::testing::shown().size(), 1);
    EXPECT_TRUE(test::pointerRestored());
    const XlsxReadBack x = test::readBack(path);
    EXPECT_EQ(test::valueAt(x, "A1"), "Sumário por Centro de Custo");
    EXPECT_EQ(test::rowValues(x, 4, 'E'), (QStringList{"A-10", "5", "", "", ""}));
    // The total stands two rows below the last record, and its sum takes in the row between. With
    // one record on row 4 it is on row 6 and adds B4:B5.
    EXPECT_EQ(test::valueAt(x, "A6"), "Total");
    EXPECT_EQ(x.cell("B6")->formula, "SUM(B4:B5)");

    // No spreadsheet program: where the file is.
    ui::testing::clear();
    ui::testing::queueOpenDocument(false);
    // With nothing ticked the list does not filter, so 0012 comes back on row 4 and A-10 moves
    // down to row 5, where it is checked below.
    w->lstCc->setChecked(1, false);
    w->cmdPesquisa->click();
    // Entry 0 is the path handed over and entry 1 the message. The count is asserted first because
    // both are then read by index.
    ASSERT_EQ(ui::testing::shown().size(), 2);
    const auto& said = ui::testing::shown()[1];
    EXPECT_EQ(said.kind, "msgbox");
    EXPECT_EQ(said.style, ui::Information);
    EXPECT_EQ(said.title, ui::kAppTitle);
    EXPECT_EQ(said.text, "A planilha foi gravada em:\n" + ui::testing::shown()[0].text +
                             "\n\nNenhum programa de planilhas abriu o arquivo.");
    EXPECT_EQ(test::rowValues(test::readBack(ui::testing::shown()[0].text), 5, 'B'), (QStringList{"A-10", "5"}));

    // Nothing in reais for the ticked centre: the notice, nothing handed over.
    ui::testing::clear();
    w->lstCc->setChecked(0, true);
    // The currency is changed after the window has loaded, so the notice also proves that each
    // click reads the statement again. A-10 still has an amount in reais but is not ticked.
    core::openStatement(install_->path(test::kLwStatement))
        .exec("UPDATE TB_Account_Transactions_Summary3 SET CurrencyIndicator = '840' WHERE "
              "BasicControlAccountNumber = '0012'");
    w->cmdPesquisa->click();
    ASSERT_EQ(ui::testing::shown().size(), 1);
    EXPECT_EQ(ui::testing::shown()[0].text, "Não a registro para geração do relatório");
    EXPECT_EQ(ui::testing::shown()[0].style, ui::Information);
    EXPECT_EQ(ui::testing::shown()[0].title, ui::kAppTitle);
}

// An account-summary group: lstCc lists the company's accounts at load, "Visualizar" builds the
// sheet from the index database.
TEST_F(WorkbookWindowTest, AccountSummaryGroupThroughTheWindow)
{
    {
        db::Database index = core::openIndex();
        // Three accounts belong to company 100 and one to company 200. 0056 is dated February,
        // outside the group's month, and is still expected in lstCc: the list goes by company, not
        // by month.
        for (const QVariantMap& r : {test::indexAccountRow("100", "0012", "2024-03-05 10:00:00", "1000"),
                                     test::indexAccountRow("100", "0034", "2024-03-06 10:00:00", "2000"),
                                     test::indexAccountRow("100", "0056", "2024-02-06 10:00:00", "4000"),
                                     test::indexAccountRow("200", "0099", "2024-03-06 10:00:00", "8000")})
            test::insertRow(index, "TB_Account_Transactions_Summary3", r);
    }
    // The name holds a comma, which is also the separator in the selected file string, so the
    // group's values are passed on their own.
    const core::StatementGroup group{"LW4410 - Real", "100", "CONTA, COM VÍRGULA", 3, 2024};
    auto w = open("VemlaIndex,CONTA, COM VÍRGULA,3,2024,LW4410 - Real", group);
    ASSERT_EQ(w->lstCc->count(), 3);
    QStringList texts;
    for (const FilterItem& i : w->lstCc->items())
        texts << i.text;
    // Sorted because the order of lstCc is not under test; for the same reason the item to tick is
    // found by its text.
    texts.sort();
    EXPECT_EQ(texts, (QStringList{"0012-0012", "0034-0034", "0056-0056"}));
    EXPECT_TRUE(ui::testing::shown().isEmpty());

    for (int i = 0; i < w->lstCc->count(); ++i)
        if (w->lstCc->text(i) == "0034-0034")
            w->lstCc->setChecked(i, true);
    w->chkNewReport->setChecked(true);
    ui::testing::queueOpenDocument(true);
    w->cmdPesquisa->click();
    const XlsxReadBack x = test::readBack(test::handedOver());
    EXPECT_EQ(test::rowValues(x, 4, 'B'), (QStringList{"0034", "20"}));
    // One record gives a last row of 5 + 1 = 6, so the other two accounts left no rows.
    EXPECT_EQ(x.sheet().maxRow, 6);

    // The index database cannot be read at load: the failure, and the window opens with lstCc empty.
    ui::testing::clear();
    const QString index = core::indexDbPath();
    ASSERT_TRUE(QFile::rename(index, index + ".fora"));
    const QString missing = core::indexDbPath(); // as the name is spelled, now that no file has it
    auto failed = open("VemlaIndex,CONTA,3,2024,LW4410 - Real", group);
    // The file is put back before the checks on the failed window, so a failing assertion there
    // cannot leave later tests without an index database.
    ASSERT_TRUE(QFile::rename(index + ".fora", index));
    EXPECT_EQ(failed->lstCc->count(), 0);
    ASSERT_EQ(ui::testing::shown().size(), 1);
    EXPECT_EQ(ui::testing::shown()[0].text, "Erro N. 3024 - Arquivo não encontrado: " + missing);
    EXPECT_EQ(ui::testing::shown()[0].style, ui::Critical);

    // A group name without its group values: no selection.
    ui::testing::clear();
    // Called without a group, open() clears the one set above. The file string alone, even with
    // all its parts, does not count as a selection.
    auto none = open("VemlaIndex,CONTA,3,2024,LW4410 - Real");
    ASSERT_EQ(ui::testing::shown().size(), 1);
    EXPECT_EQ(ui::testing::shown()[0].text, "Selecione uma linha na tela de Histórico dos Arquivos Importados");
    EXPECT_EQ(ui::testing::shown()[0].title, "Sorbela - Vidariziz");
}

// The history list gives the group of a selected group row to the session's openers.
TEST_F(WorkbookWindowTest, HistoryRowCarriesItsGroup)
{
    QTreeWidget list;
    list.setColumnCount(5);
    auto* statement = new QTreeWidgetItem({"10/03/2024", "ACME", "001", test::kLwStatement, "LW4410"});
    auto* groupRow = new QTreeWidgetItem({"03/2024", "100 - A,B", "100", "VemlaIndex,A,B,3,2024,LW", "LW"});
    // The group is stored on the item because its text cannot be split reliably:
    // "VemlaIndex,A,B,3,2024,LW" gives six parts, where a name without a comma gives five.
    core::SetHistoryRowGroup(groupRow, {"LW", "100", "A,B", 3, 2024});
    // The list takes ownership of both items. They must be in it before setSelected, which has no
    // effect on an item outside a tree.
    list.addTopLevelItems({statement, groupRow});
    EXPECT_FALSE(core::HistoricoGrupoSelecionado(&list).has_value());
    statement->setSelected(true);
    EXPECT_FALSE(core::HistoricoGrupoSelecionado(&list).has_value());
    statement->setSelected(false);
    groupRow->setSelected(true);
    const auto g = core::HistoricoGrupoSelecionado(&list);
    ASSERT_TRUE(g.has_value());
    EXPECT_EQ(*g, (core::StatementGroup{"LW", "100", "A,B", 3, 2024}));

    // A new statement drops the group of the one before.
    core::session().setStatementFile(core::HistoricoSelecionado(&list));
    // The group goes in after the file, because setting the file would drop it.
    core::session().setStatementGroup(g);
    EXPECT_TRUE(CurrentSelection().group.has_value());
    core::session().setStatementFile(test::kLwStatement);
    EXPECT_FALSE(CurrentSelection().group.has_value());
}

// The three LW statement workbooks through "Visualizar", filtered by the ticked lists.
TEST_F(WorkbookWindowTest, LwStatementWorkbooksThroughTheDispatch)
{
    {
        db::Database d = core::openStatement(install_->path(test::kLwStatement));
        test::insertRow(d, "TB_Transactions_Summary2",
                        test::memberRow({{"CardmemberEmbossedName", "ANA SOUZA"},
                                         {"CardMemberAccountNumber", QString::number(test::kCardA)},
                                         {"CardmemberBalance", "000000000012345"},
                                         {"CardmemberBalanceof30days", "000000000000100"}}));
        // The apostrophe tests that a ticked name survives being used as a filter. This member is
        // in currency 840 and is still expected on the sheets below, unlike the cost centre sheet,
        // which leaves such rows out.
        test::insertRow(d, "TB_Transactions_Summary2",
                        test::memberRow({{"CardmemberEmbossedName", "BRUNO D'AVILA"},
                                         {"CardMemberAccountNumber", QString::number(test::kCardB)},
                                         {"CardmemberStatusCode", "C2"},
                                         {"CurrencyIndicator", "840"},
                                         {"CardmemberBalanceof60days", "000000000000200"}}));
    }
    auto w = open(test::kLwStatement);
    EXPECT_FALSE(w->chkExtratoConta->isEnabled());
    ASSERT_TRUE(w->chkValoreEmAtraso->isEnabled());

    // Each case names the box to tick, the name to filter by (-1 for everyone), the start of the
    // file name, the title in A1 and the values of column A from row 4 down. The detailed report
    // lists a card once per record, so each card appears twice.
    const struct {
        QCheckBox* box;
        int nameTicked; // item of lstNome, or -1
        QString stem, title;
        QStringList columnA; // records
    } cases[] = {
        {w->ChkSumario, -1, "PlanilhaSumarioGastos", "Sumário de gastos - Sintético", {"ANA SOUZA", "BRUNO D'AVILA"}},
        {w->ChkSumario, 1, "PlanilhaSumarioGastos", "Sumário de gastos - Sintético", {"BRUNO D'AVILA"}},
        {w->chkValoreEmAtraso,
         -1,
         "PlanilhaValoresEmAtraso",
         "Valores em atraso - Sintético",
         {"ANA SOUZA", "BRUNO D'AVILA"}},
        {w->chkDespesasDetalhadas,
         -1,
         "PlanilhaDespesasDetalhadas",
         "Despesas detalhadas",
         {QString::number(test::kCardA), QString::number(test::kCardA), QString::number(test::kCardB),
          QString::number(test::kCardB)}},
        {w->chkDespesasDetalhadas,
         0,
         "PlanilhaDespesasDetalhadas",
         "Despesas detalhadas",
         {QString::number(test::kCardA), QString::number(test::kCardA)}},
    };
    for (const auto& c : cases) {
        const std::string what = c.stem.toStdString();
        // The window is reused, so ticks from the case before are removed here and the report box
        // is unticked at the end of the pass.
        w->lstNome->setAllChecked(false);
        if (c.nameTicked >= 0)
            w->lstNome->setChecked(c.nameTicked, true);
        c.box->setChecked(true);
        ASSERT_TRUE(w->cmdPesquisa->isEnabled()) << what;
        ui::testing::clear();
        ui::testing::queueOpenDocument(true);
        w->cmdPesquisa->click();
        const QString path = test::handedOver();
        EXPECT_TRUE(test::handOverName(path, c.stem)) << path.toStdString();
        EXPECT_TRUE(test::pointerRestored());
        const XlsxReadBack x = test::readBack(path);
        EXPECT_EQ(test::valueAt(x, "A1"), c.title) << what;
        QStringList columnA;
        for (int r = 4; r < 4 + c.columnA.size(); ++r)
            columnA << test::valueAt(x, QStringLiteral("A%1").arg(r));
        EXPECT_EQ(columnA, c.columnA) << what;
        // The loop above reads only as many rows as are expected; this catches surplus ones. Two
        // records must end at row 7: rows 4 and 5, a row between, and the total.
        EXPECT_EQ(x.sheet().maxRow, 5 + c.columnA.size()) << what;
        c.box->setChecked(false);
    }
}

// On an LW statement "Agrupar por" and its "Indústria" frame follow the report box ticked last,
// whichever box was ticked before it.
TEST_F(WorkbookWindowTest, GroupingFollowsTheBoxTickedOnAnLwStatement)
{
    using Box = QCheckBox* frmParametroTOV::*;
    // Pointers to members let the table name boxes before any window exists; each case applies
    // them to its own window.
    const Box valores = &frmParametroTOV::chkValoreEmAtraso, despesas = &frmParametroTOV::chkDespesasDetalhadas,
              sumario = &frmParametroTOV::ChkSumario;
    const struct {
        Box before, box;
        bool grouping, industry;
    } cases[] = {
        {nullptr, valores, true, true},   {sumario, valores, true, true},   {despesas, valores, true, true},
        {nullptr, despesas, true, true},  {sumario, despesas, true, true},  {valores, despesas, true, true},
        {nullptr, sumario, false, false}, {valores, sumario, false, false}, {despesas, sumario, false, false},
    };
    for (const auto& c : cases) {
        // A new window for each case, so the only earlier tick is the one named in "before".
        auto w = open(test::kLwStatement);
        const auto click = [&w](Box b) {
            QCheckBox* box = (*w).*b;
            // An assertion in the lambda leaves only the lambda, so after a failed click the
            // checks below still run. A real click is used because it needs a visible, enabled
            // box, which setChecked does not.
            ASSERT_TRUE(box->isVisible() && box->isEnabled()) << box->objectName().toStdString();
            QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(8, box->height() / 2));
            ASSERT_TRUE(box->isChecked()) << box->objectName().toStdString();
        };
        const std::string what = (c.before ? ((*w).*c.before)->objectName() + " then " : QString()).toStdString() +
                                 ((*w).*c.box)->objectName().toStdString();
        if (c.before)
            click(c.before);
        click(c.box);
        EXPECT_EQ(w->fraAgrupar->isVisible(), c.grouping) << what;
        EXPECT_EQ(w->fraIndustria->isVisible(), c.industry) << what;
        EXPECT_TRUE(w->cmdPesquisa->isEnabled()) << what;
        if (c.grouping) {
            // Laid out where the user sees it, with room for its boxes.
            EXPECT_GT(w->fraAgrupar->height(), w->chkIndustria->height() * 4) << what;
            // geometry() is in the parent's coordinates, so the comparison relies on fraAgrupar
            // being a direct child of the window.
            EXPECT_TRUE(w->rect().contains(w->fraAgrupar->geometry())) << what;
        }
    }
}
