/*
 * Drives the report window through its own controls and checks what it enables, lists, refuses,
 * previews, writes to workbooks and hands to the export assistant. A test prepares the statement
 * or index rows first, because the lists fill on opening, then opens a window, ticks boxes and
 * runs a button's handler. Results come back through recorders: messages and opened documents in
 * ui::testing, previews in report::testing, and a handler added to the router. Those recorders,
 * the session and the installation outlive a single test, so they are reset around each one.
 */
#include "core/Router.h"
#include "platform/report/gui/Preview.h"
#include "platform/ui/Ui.h"
#include "reports/gui/frmParametroTOV.h"
#include "tests/platform/ReportSupport.h"
#include "tests/reports/WorkbookFixture.h"

#include <QApplication>
#include <QCheckBox>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>

using namespace qor;
using namespace qor::reports;

namespace {

// One installation serves the whole suite, while the preview folder belongs to a single test.
// Tests change databases inside the installation, so SetUp restores what the next one relies on.
class ReportWindowTest : public test::UiTest {
protected:
    static void SetUpTestSuite() { fixture_ = new test::ReportInstall; }
    static void TearDownTestSuite()
    {
        delete fixture_;
        fixture_ = nullptr;
    }
    void SetUp() override
    {
        test::UiTest::SetUp();
        // The standard statement is prepared again for each test, since one of them deletes it and
        // overwrites it with junk. The LW statement is not, so a test that opens it calls
        // statement() for it first.
        fixture_->statement(test::kStatement);
        test::ReportInstall::select(test::kStatement);
        // The index database stays in the shared installation; control accounts left by an earlier
        // test would otherwise appear in the group's list.
        core::openIndex().exec("DELETE FROM TB_Account_Transactions_Summary3");
        report::testing::interceptPreviews(previewDir_.path());
        report::testing::previews().clear();
    }
    void TearDown() override
    {
        // The preview hook and the router are shared by the process. Tests register assistant
        // handlers that capture their local variables by reference, so the handler has to go
        // before another test could reach it.
        report::testing::setPreviewHook({});
        core::router().remove(core::WindowId::ExportAssistant);
        test::UiTest::TearDown();
    }

    // The window as an opener leaves it, shown.
    std::unique_ptr<frmParametroTOV> open(const QString& file = test::kStatement,
                                          const std::optional<core::StatementGroup>& group = {})
    {
        // File and group go into the session before the window is prepared. The group is written
        // on each call, empty by default, so that one from an earlier window does not linger.
        test::ReportInstall::select(file);
        core::session().setStatementGroup(group);
        auto w = std::make_unique<frmParametroTOV>();
        w->PrepareForOpening();
        w->show();
        return w;
    }
    static QStringList texts(const CheckList* l)
    {
        QStringList out;
        for (const FilterItem& i : l->items())
            out << i.text;
        return out;
    }
    // isVisibleTo asks whether the widget would show if the window did, so a control inside a
    // hidden frame counts as hidden.
    static bool shown(QWidget* w, QWidget* window) { return w->isVisibleTo(window); }
    // Pressed and released on whatever lies under the point, as a user's click lands.
    static void click(QWidget* window, QWidget* b)
    {
        // The point lies 8 pixels from the left edge at half height, on the box or the start of
        // its label; the middle of a wide check box can lie outside the area that reacts.
        const QPoint at = b->mapTo(window, QPoint(8, b->height() / 2));
        QWidget* target = window->childAt(at);
        // A hidden or covered control is not the one found under the point, which fails here. The
        // assertion leaves only this helper; the calling test goes on.
        ASSERT_EQ(target, b);
        const QPointF local = target->mapFrom(window, at);
        for (QEvent::Type t : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
            // On release the left button is the cause of the event but is no longer held down,
            // hence NoButton as the button state.
            QMouseEvent e(t, local, target->mapToGlobal(local), Qt::LeftButton,
                          t == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
            // sendEvent delivers at once, so the handlers of the clicked control have run when
            // click() returns.
            QApplication::sendEvent(target, &e);
        }
    }
    // A control account of the index database for the account-summary group test::kGroup.
    static const core::StatementGroup& group()
    {
        // Company 100 and the file type LW4410 - Real are also what indexAccount writes, and its
        // import day 2024-03-06 lies in month 3 of 2024. Change them together, or the window may
        // no longer list the accounts.
        static const core::StatementGroup g{"LW4410 - Real", "100", "CONTA CONTROLE", 3, 2024};
        return g;
    }
    static void indexAccount(const QString& account, const QString& b30)
    {
        db::Database index = core::openIndex();
        test::insertRow(index, "TB_Account_Transactions_Summary3",
                        test::indexAccountRow(group().company, account, "2024-03-06 10:00:00", b30));
    }

    static test::ReportInstall* fixture_;
    QTemporaryDir previewDir_;
};

// Null outside the suite's run: SetUpTestSuite creates the installation before the first test and
// TearDownTestSuite deletes it after the last.
test::ReportInstall* ReportWindowTest::fixture_ = nullptr;

} // namespace

TEST_F(ReportWindowTest, ThreeModesOfferTheirBoxes)
{
    struct Case {
        QString file;
        bool cartoes, sumario, despesas, extrato; // enabled
        bool valoresShown, valoresOn, centroShown;
        int names; // items of lstNome
    };
    fixture_->statement(test::kLwStatement);
    const Case cases[] = {
        {test::kStatement, true, true, true, true, false, true, false, 2},
        {test::kLwStatement, false, true, true, false, true, true, true, 2},
        {test::kGroup, false, false, false, false, true, false, true, 0},
    };
    // Inserted before the windows open. The account row exists for all three modes, so the count
    // below shows that the two statement modes ignore it.
    indexAccount("0099", "100");
    int accounts = 0; // windows whose lstCc lists the group's control accounts
    for (const Case& c : cases) {
        // Only the index mode gets a group; the statement modes open with none in the session.
        auto w = open(c.file, c.file == test::kGroup ? std::optional(group()) : std::nullopt);
        if (texts(w->lstCc).contains("0099-0099"))
            ++accounts;
        const std::string f = c.file.toStdString();
        EXPECT_EQ(w->windowTitle(), "Relatório de Resultados de Importação");
        EXPECT_EQ(w->statusText(), "Arquivo Selecionado: " + c.file);
        EXPECT_EQ(w->ChkCartaoCancelado->isEnabled(), c.cartoes) << f;
        EXPECT_EQ(w->ChkSumario->isEnabled(), c.sumario) << f;
        EXPECT_EQ(w->chkDespesasDetalhadas->isEnabled(), c.despesas) << f;
        EXPECT_EQ(w->chkExtratoConta->isEnabled(), c.extrato) << f;
        EXPECT_EQ(shown(w->chkValoreEmAtraso, w.get()), c.valoresShown) << f;
        EXPECT_EQ(w->chkValoreEmAtraso->isEnabled(), c.valoresOn) << f;
        EXPECT_EQ(shown(w->chkNewReport, w.get()), c.centroShown) << f;
        EXPECT_EQ(w->lstNome->count(), c.names) << f;
        // Nothing is ticked yet, so there is no report to show or export, whatever the mode.
        EXPECT_FALSE(w->cmdPesquisa->isEnabled());
        EXPECT_FALSE(w->cmdExportar->isEnabled());
        for (QWidget* hidden : std::initializer_list<QWidget*>{w->cmdExtrato, w->fraAgrupar, w->optAtivo, w->optNome})
            EXPECT_FALSE(shown(hidden, w.get())) << hidden->objectName().toStdString();
        // QOR_SCREENSHOT_DIR=<folder> keeps a picture of each mode, with a report ticked, to look at.
        if (const QString dir = qEnvironmentVariable("QOR_SCREENSHOT_DIR"); !dir.isEmpty()) {
            (c.sumario ? w->chkDespesasDetalhadas : w->chkNewReport)->setChecked(true);
            // c refers into the array, so its distance from the start numbers the pictures 0 to 2.
            w->grab().save(QDir(dir).filePath(QString::number(int(&c - cases)) + ".png"));
        }
    }
    EXPECT_EQ(accounts, 1); // index mode only
}

TEST_F(ReportWindowTest, ListsFillAndNarrowEachOther)
{
    auto w = open();
    EXPECT_EQ(texts(w->lstCompanhia), (QStringList{"10 - ACME", "20 - BETA D'OR"}));
    EXPECT_EQ(texts(w->lstCc), (QStringList{"0012 - VENDAS", "A-10 - COMPRAS"}));
    EXPECT_EQ(texts(w->lstNome), (QStringList{"ANA SOUZA", "BRUNO D'AVILA"}));
    EXPECT_EQ(texts(w->lstNumCartao), (QStringList{"376612345678901", "376698765432109"}));
    EXPECT_EQ(texts(w->lstMatricula), (QStringList{"F001", "F002"}));
    EXPECT_EQ(texts(w->lstIndustria), (QStringList{"11 - RESTAURANTES", "13 - HOTEIS", "99 - ISENTA"}));
    // The datum of a name is the account part of the card: digits 6 to 11 of 376612345678901 are
    // 234567.
    EXPECT_EQ(w->lstNome->items()[0].datum, 234567);
    // The code is carried apart from the text, which has a dash of its own: cutting A-10 - COMPRAS
    // at the first dash would leave only A.
    EXPECT_EQ(w->lstCc->items()[1].code, "A-10");
    EXPECT_EQ(w->lblTotalIndustria->text(), "Total 3");
    EXPECT_EQ(w->lblSelecionadosIndustria->text(), "Selecionados 0");

    // Ticking BETA D'OR narrows cost centres, names, employee numbers and cards to that company's
    // single holder, and the total labels follow.
    w->lstCompanhia->setChecked(1, true);
    EXPECT_EQ(w->lblSelecionadosCompanhia->text(), "Selecionados 1");
    EXPECT_EQ(texts(w->lstCc), QStringList{"A-10 - COMPRAS"});
    EXPECT_EQ(texts(w->lstNome), QStringList{"BRUNO D'AVILA"});
    EXPECT_EQ(texts(w->lstMatricula), QStringList{"F002"});
    EXPECT_EQ(w->lblTotalNumCartao->text(), "Total 1");

    // A ticked company gives way to the cost centre's narrowing once a name is unticked again.
    w->Command10->click(); // every company
    EXPECT_EQ(w->lstCc->count(), 2);
    w->lstCc->setChecked(1, true);
    EXPECT_EQ(texts(w->lstNome), QStringList{"BRUNO D'AVILA"});
    // With companies, the cost centre and the name all ticked, the card and employee lists end up
    // empty. The next step uses that state to press a tick-all button on an empty list.
    w->lstNome->setChecked(0, true);
    EXPECT_EQ(w->lblTotalNumCartao->text(), "Total 0");
    EXPECT_EQ(w->lblTotalMatricula->text(), "Total 0");
    w->Command2->click(); // tick all of an empty list: nothing happens
    EXPECT_EQ(w->lblSelecionadosNumCartao->text(), "Selecionados 0");
    w->cmdDeselecionarNome->click();
    EXPECT_EQ(texts(w->lstNumCartao), QStringList{"376698765432109"});
    EXPECT_EQ(w->lblSelecionadosNome->text(), "Selecionados 0");

    w->Command8->click();
    EXPECT_EQ(w->lblSelecionadosIndustria->text(), "Selecionados 3");
    // The numbers are joined in list order with no spaces, and the item texts take no part.
    EXPECT_EQ(w->StrSelected(w->lstIndustria), "11,13,99");
    w->Command7->click();
    EXPECT_EQ(w->lblSelecionadosIndustria->text(), "Selecionados 0");
    EXPECT_EQ(w->lstCc->count(), 2); // the industry buttons touch no other list
    EXPECT_TRUE(ui::testing::shown().isEmpty());
}

TEST_F(ReportWindowTest, LwEmployeeNumbersLeaveOutEmptyOnes)
{
    fixture_->statement(test::kLwStatement);
    // The number is emptied before the window opens, since the lists are read then. Only the
    // employee list loses an entry; ANA SOUZA still counts among the names.
    core::openStatement(fixture_->path(test::kLwStatement))
        .exec("UPDATE CMR_CardMember SET CMR_RegFunc = '' WHERE CMR_NomePortador = 'ANA SOUZA'");
    auto w = open(test::kLwStatement);
    EXPECT_EQ(texts(w->lstMatricula), QStringList{"F002"});
    EXPECT_EQ(w->lstNome->count(), 2);
}

TEST_F(ReportWindowTest, UnreadableStatementShowsTheErrorAndEmptyLists)
{
    QFile::remove(fixture_->path(test::kStatement));
    auto w = open();
    // A copy, so the clear further down does not empty it. The name hides the fixture's shown()
    // helper within this test.
    const auto shown = ui::testing::shown();
    // Six messages, as many as the filter lists: a failed load does not stop the next one, and
    // each list is left empty with a total of 0.
    ASSERT_EQ(shown.size(), 6);
    EXPECT_EQ(shown[0].title, "Erro !");
    EXPECT_EQ(shown[0].text, "3024 : Não foi possível encontrar o arquivo.");
    EXPECT_EQ(w->lblTotalCompanhia->text(), "Total 0");
    ui::testing::clear();
    w->ChkSumario->setChecked(true);
    // True means that the choices were accepted and the report was attempted, not that it
    // succeeded: the failure shows as a message. Refused choices return false, as
    // RefusalsShowTheirMessageAndFocus checks.
    EXPECT_TRUE(w->cmdPesquisa_Click());
    ASSERT_EQ(ui::testing::shown().size(), 1);
    EXPECT_EQ(ui::testing::shown()[0].title, "Aviso!!!");
    EXPECT_EQ(ui::testing::shown()[0].style, ui::Critical);
    EXPECT_TRUE(ui::testing::shown()[0].text.startsWith("Sumário de Gastos: Erro na gravação"));
    EXPECT_TRUE(w->ChkSumario->isChecked()); // the window keeps its choices

    // A file that is no statement database.
    ui::testing::clear();
    // The file exists now but holds 8192 bytes that are no database, so the message changes from
    // 3024, not found, to 3031.
    test::writeFile(fixture_->path(test::kStatement), QByteArray(8192, 'x'));
    auto c = open();
    ASSERT_EQ(ui::testing::shown().size(), 6);
    EXPECT_EQ(ui::testing::shown()[5].text, "3031 : Senha inválida.");
    EXPECT_EQ(c->lstCompanhia->count(), 0);
}

TEST_F(ReportWindowTest, TickingOneBoxAdaptsTheWindow)
{
    // Same marks an effect that the row does not check; Off and On are the expected states.
    enum { Off = 0, On = 1, Same = -1 };
    struct Case {
        const char* box;
        int exportar, extratoShown, agrupar, industria, status, order, period, balance, industry, otherLists;
    };
    const Case cases[] = {
        {"ChkCartaoCancelado", On, Off, Off, Same, On, Off, On, Off, Off, Same},
        {"ChkSumario", On, Off, On, Off, Same, Off, Off, On, Off, Same},
        {"chkDespesasDetalhadas", On, Off, On, On, Same, On, Off, On, On, Same},
        {"chkExtratoConta", On, On, Off, Same, Same, On, Off, On, Off, Same},
        {"chkValoreEmAtraso", Same, Same, On, On, Same, Same, Same, Same, Same, Same},
        {"chkNewReport", Same, Same, Same, Same, Same, Same, Same, Same, Off, Off},
    };
    for (const Case& c : cases) {
        // A new window for each row, so the effects seen come from this one box and not from those
        // ticked before.
        auto w = open();
        // Filled in beforehand to show that ticking the card holders' box empties the balance.
        w->TxtSaldo->setText("1,00");
        // The box is found by object name, so the strings in the table must match the names set in
        // the window exactly; a wrong one gives a null pointer here.
        w->findChild<QCheckBox*>(c.box)->setChecked(true);
        auto check = [&](int expected, bool actual, const char* what) {
            if (expected != Same) {
                EXPECT_EQ(actual, expected == On) << c.box << ": " << what;
            }
        };
        EXPECT_TRUE(w->cmdPesquisa->isEnabled()) << c.box;
        check(c.exportar, w->cmdExportar->isEnabled(), "Exportar");
        check(c.extratoShown, shown(w->cmdExtrato, w.get()), "Exportar Mult. Arquivos");
        check(c.agrupar, shown(w->fraAgrupar, w.get()), "Agrupar por");
        check(c.industria, shown(w->fraIndustria, w.get()), "Indústria frame");
        // With joined conditions, On needs all of them to hold, while Off is met as soon as one
        // does not.
        check(c.status, shown(w->optAtivo, w.get()) && shown(w->optTodos, w.get()), "status options");
        check(c.order, shown(w->optNome, w.get()) && shown(w->optCartao, w.get()) && w->optNome->isChecked(),
              "order options");
        check(c.period, w->TxtPerRenovacaoIni->isEnabled() && w->Label7->isEnabled(), "period group");
        check(c.balance, w->fraSaldo->isEnabled(), "balance group");
        check(c.industry, w->lstIndustria->isEnabled(), "industry list");
        check(c.otherLists, w->lstCompanhia->isEnabled() && w->lstNome->isEnabled() && w->lstNumCartao->isEnabled(),
              "other lists");
        if (QString(c.box) == "ChkCartaoCancelado") {
            EXPECT_EQ(w->TxtSaldo->text(), "");
        }
        if (QString(c.box) == "chkNewReport") {
            EXPECT_TRUE(w->lstCc->isEnabled());
        }
    }

    // Ticking another box unticks the first, whose handler runs first; unticking the last ticked
    // box switches "Visualizar" off.
    auto w = open();
    w->chkDespesasDetalhadas->setChecked(true);
    w->ChkSumario->setChecked(true);
    EXPECT_FALSE(w->chkDespesasDetalhadas->isChecked());
    EXPECT_FALSE(shown(w->optNome, w.get()));
    // Hiding the order options also clears them. The detailed report ticks optNome itself, so a
    // leftover choice would otherwise carry over to a report that does not offer it.
    EXPECT_FALSE(w->optNome->isChecked());
    EXPECT_TRUE(w->cmdExportar->isEnabled());
    EXPECT_FALSE(w->TxtPerRenovacaoIni->isEnabled());
    w->chkExtratoConta->setChecked(true);
    EXPECT_TRUE(shown(w->cmdExtrato, w.get()));
    w->chkExtratoConta->setChecked(false);
    EXPECT_FALSE(shown(w->cmdExtrato, w.get()));
    EXPECT_FALSE(w->cmdPesquisa->isEnabled());
    w->ChkCartaoCancelado->setChecked(true);
    w->optTodos->setChecked(true);
    w->ChkCartaoCancelado->setChecked(false);
    // The status choice goes with its box, so ticking the box again starts without one.
    EXPECT_FALSE(w->optTodos->isChecked());
    EXPECT_FALSE(shown(w->optTodos, w.get()));
}

// The lists, the button column and the left column keep their place whatever box is ticked.
TEST_F(ReportWindowTest, ControlsKeepTheirPlace)
{
    auto w = open();
    const auto place = [&w](QWidget* c) {
        // Ticking a box shows or hides controls, and the layout may only catch up later. Handling
        // pending events and activating the layout first makes the measured rectangles the final
        // ones.
        QCoreApplication::processEvents();
        w->layout()->activate();
        return QRect(c->mapTo(w.get(), QPoint(0, 0)), c->size());
    };
    // Reference places, taken before any box is ticked; the later checks compare against these,
    // not against the previous step.
    const QRect list = place(w->lstCompanhia), industries = place(w->lstIndustria);
    const QRect button = place(w->cmdPesquisa), types = place(w->Frame2);
    // Clicked rather than set from code, so the test also fails when a box is covered or out of
    // reach at its place.
    click(w.get(), w->chkExtratoConta);
    ASSERT_TRUE(w->cmdExtrato->isVisible());
    EXPECT_EQ(place(w->lstCompanhia), list);
    EXPECT_EQ(place(w->lstIndustria), industries);
    EXPECT_EQ(place(w->cmdPesquisa), button);
    EXPECT_EQ(place(w->cmdExtrato).width(), button.width());
    click(w.get(), w->ChkSumario);
    ASSERT_TRUE(w->fraAgrupar->isVisible());
    click(w.get(), w->chkCompanhia);
    ASSERT_TRUE(w->OptCompanhia1->isVisible());
    // The report types' frame grows downwards only, as its order options come and go.
    EXPECT_EQ(place(w->Frame2).topLeft(), types.topLeft());
    EXPECT_EQ(place(w->Frame2).width(), types.width());
    EXPECT_EQ(place(w->lstCompanhia), list);
    EXPECT_EQ(place(w->cmdPesquisa), button);
    EXPECT_EQ(place(w->fraAgrupar).width(), types.width());
    if (const QString dir = qEnvironmentVariable("QOR_SCREENSHOT_DIR"); !dir.isEmpty())
        w->grab().save(dir + "/report-window-grouping.png");
}

TEST_F(ReportWindowTest, LwRulesOnlyForABoxTickedOnAnLwStatement)
{
    fixture_->statement(test::kLwStatement);
    auto w = open(test::kLwStatement);
    // On an LW statement this box allows viewing but not exporting, and it switches off the
    // company and industry lists and the balance, which its workbook does not offer as filters.
    w->chkValoreEmAtraso->setChecked(true);
    EXPECT_TRUE(w->cmdPesquisa->isEnabled());
    EXPECT_FALSE(w->cmdExportar->isEnabled());
    for (QWidget* off : std::initializer_list<QWidget*>{w->Frame1, w->lstCompanhia, w->lstIndustria, w->Label12,
                                                        w->Label13, w->fraSaldo})
        EXPECT_FALSE(off->isEnabled()) << off->objectName().toStdString();
    // Moving to another box brings the company list and Frame1 back, so the rules of the previous
    // box do not stick; the balance stays off for this one too.
    w->chkDespesasDetalhadas->setChecked(true);
    EXPECT_FALSE(w->cmdExportar->isEnabled());
    EXPECT_TRUE(w->lstCompanhia->isEnabled());
    EXPECT_TRUE(w->Frame1->isEnabled());
    EXPECT_FALSE(w->fraSaldo->isEnabled());
    w->ChkSumario->setChecked(true);
    // The same box shows the grouping frame on an ordinary statement; on an LW one it stays
    // hidden.
    EXPECT_FALSE(shown(w->fraAgrupar, w.get()));

    // On a statement, unticking a box runs no LW rule.
    auto s = open();
    s->ChkSumario->setChecked(true);
    s->ChkSumario->setChecked(false);
    s->chkExtratoConta->setChecked(true);
    EXPECT_TRUE(s->cmdExtrato->isEnabled());
    EXPECT_TRUE(s->fraSaldo->isEnabled());
}

TEST_F(ReportWindowTest, GroupingLevels)
{
    auto w = open();
    // The grouping frame appears only with a report that can group, so this box comes before the
    // grouping ones.
    w->ChkSumario->setChecked(true);
    w->chkCompanhia->setChecked(true);
    EXPECT_EQ(w->mbytQtdGrupos, 1); // a frame without a level counts
    EXPECT_TRUE(shown(w->OptCompanhia1, w.get()));
    w->chkCc->setChecked(true);
    w->chkNomeCartao->setChecked(true);
    // The fourth box is one too many: it shows the message and is unticked again, and the count
    // stays at 3.
    w->chkIndustria->setChecked(true);
    EXPECT_EQ(ui::testing::shownTexts(), QStringList{"Escolha somente 3 opções para agrupar."});
    EXPECT_EQ(ui::testing::shown()[0].title, "Sorbela - Vidariziz");
    EXPECT_FALSE(w->chkIndustria->isChecked());
    EXPECT_EQ(w->mbytQtdGrupos, 3);

    // A level belongs to one frame at a time: taking level 1 for the company disables level 1 in
    // the other frames.
    w->OptCompanhia1->setChecked(true);
    EXPECT_FALSE(w->optCc1->isEnabled());
    EXPECT_FALSE(w->optNomeCartao1->isEnabled());
    w->OptCompanhia2->setChecked(true); // the frame moves to level 2
    // Moving the company from level 1 to level 2 frees the first for the others and takes the
    // second from them.
    EXPECT_TRUE(w->optCc1->isEnabled());
    EXPECT_FALSE(w->optCc2->isEnabled());
    ui::testing::clear();
    w->optCc2->setChecked(true); // from code, past the disabled state
    EXPECT_EQ(ui::testing::shownTexts(), QStringList{"Opção já escolhida para outro campo."});
    EXPECT_FALSE(w->optCc2->isChecked());
    w->chkCompanhia->setChecked(false);
    // Unticking gives back both the place and the level: the count falls from 3 to 2, level 2 is
    // open to the cost centre again, and the company's own option is cleared and hidden.
    EXPECT_EQ(w->mbytQtdGrupos, 2);
    EXPECT_TRUE(w->optCc2->isEnabled());
    EXPECT_FALSE(w->OptCompanhia2->isChecked());
    EXPECT_FALSE(shown(w->OptCompanhia2, w.get()));

    // Hiding the industry frame takes its level away.
    auto d = open();
    d->chkDespesasDetalhadas->setChecked(true);
    d->chkIndustria->setChecked(true);
    d->optIndustria1->setChecked(true);
    EXPECT_EQ(d->mbytQtdGrupos, 1);
    // The summary has no industry frame, so its box and level are cleared and the count drops from
    // 1 to 0. Otherwise a hidden choice would still use up one of the three places.
    d->ChkSumario->setChecked(true);
    EXPECT_FALSE(d->chkIndustria->isChecked());
    EXPECT_FALSE(d->optIndustria1->isChecked());
    EXPECT_EQ(d->mbytQtdGrupos, 0);
}

TEST_F(ReportWindowTest, RefusalsShowTheirMessageAndFocus)
{
    auto w = open();
    w->ChkCartaoCancelado->setChecked(true);
    w->TxtPerRenovacaoIni->setText("01/02/2005");
    EXPECT_FALSE(w->cmdPesquisa_Click());
    EXPECT_EQ(ui::testing::shownTexts(), QStringList{"Periodo final de renovação vazio"});
    EXPECT_EQ(ui::testing::shown()[0].title, ui::kAppTitle);
    // focusWidget gives the control that holds the focus inside this window, even if the window is
    // not the active one on the desktop.
    EXPECT_EQ(w->focusWidget(), w->TxtPerRenovacaoFim);
    // Dates are read as day/month/year: 31 January is one day before 1 February, so the period
    // ends before it starts.
    w->TxtPerRenovacaoFim->setText("31/01/2005");
    ui::testing::clear();
    EXPECT_FALSE(w->cmdPesquisa_Click());
    EXPECT_EQ(ui::testing::shownTexts(), QStringList{"Periodo inicial de renovação menor que final"});
    EXPECT_EQ(w->focusWidget(), w->TxtPerRenovacaoIni);
    // Equal dates are a valid period of one day. The check moves on to the next refusal, the
    // status option that has not been chosen.
    w->TxtPerRenovacaoFim->setText("01/02/2005");
    ui::testing::clear();
    EXPECT_FALSE(w->cmdPesquisa_Click());
    EXPECT_EQ(ui::testing::shownTexts(), QStringList{"Selecione uma das opções abaixo."});

    // The export buttons stop on a refusal.
    bool assistant = false;
    core::router().add(core::WindowId::ExportAssistant, [&assistant](const QVariant&) { assistant = true; });
    // Still without a status option, so the export handler meets the same refusal. It must not
    // reach the assistant, keep the window for an export or leave the export mode switched on.
    w->cmdExportar_Click();
    EXPECT_FALSE(assistant);
    EXPECT_FALSE(w->keptForExport());
    EXPECT_FALSE(w->mblnModoExportacao);

    auto s = open();
    s->ChkSumario->setChecked(true);
    s->TxtSaldo->setText("12a,05");
    ui::testing::clear();
    EXPECT_FALSE(s->cmdPesquisa_Click());
    EXPECT_EQ(ui::testing::shownTexts(), QStringList{"Saldo inválido."});
    EXPECT_EQ(s->focusWidget(), s->TxtSaldo);
    // The balance is checked before the grouping, so it is emptied to let the next refusal show.
    s->TxtSaldo->clear();
    // A grouping box without a level counts towards the three, yet is not enough to run the
    // report: at least one level must be chosen.
    s->chkCompanhia->setChecked(true);
    ui::testing::clear();
    EXPECT_FALSE(s->cmdPesquisa_Click());
    EXPECT_EQ(ui::testing::shownTexts(), QStringList{"Ordenação de grupos incorreta, selecione no mínimo 1 grupo."});
    EXPECT_EQ(ui::testing::shown()[0].style, ui::Exclamation);
}

TEST_F(ReportWindowTest, VisualizarPreviewsTheReport)
{
    auto w = open();
    w->ChkSumario->setChecked(true);
    w->chkCompanhia->setChecked(true);
    w->OptCompanhia1->setChecked(true);
    w->lstCompanhia->setChecked(0, true);
    ASSERT_TRUE(w->cmdPesquisa_Click());
    EXPECT_TRUE(ui::testing::shown().isEmpty()) << ui::testing::shownTexts().join("|").toStdString();
    // The level 1 choice is kept as the column to group by, here the company number.
    EXPECT_EQ(w->mstrGrupo1, "EMP_NumComp");
    EXPECT_EQ(w->selection().gstrSqlSumario.statement, test::kStatement);
    ASSERT_EQ(report::testing::previews().size(), 1);
    const auto& p = report::testing::previews()[0];
    EXPECT_EQ(p.title, "Relatório Sumário de Gastos - Vidariziz");
    EXPECT_EQ(p.error, "");
    const QString text = test::squeezedLines(test::pdfPages(p.pdfPath).join('\n')).join('\n');
    EXPECT_TRUE(text.contains("Companhia: 10")) << text.toStdString();
    // BRUNO belongs to company 20 and only company 10 is ticked, so this shows that the filter
    // reached the printed report.
    EXPECT_FALSE(text.contains("BRUNO"));

    // Nothing to print: the notice, no preview.
    w->lstCompanhia->setChecked(0, false);
    w->lstNome->setChecked(0, true);
    w->lstNome->setChecked(0, false);
    // A balance that no holder in this statement reaches, so the query gives no rows. The click
    // still returns true, since an empty result is no refusal.
    w->TxtSaldo->setText("999.999,99");
    ASSERT_TRUE(w->cmdPesquisa_Click());
    EXPECT_EQ(ui::testing::shownTexts(),
              QStringList{"Não há dados para a impressão do relatório de 'Sumário de Gastos'"});
    EXPECT_EQ(ui::testing::shown()[0].style, ui::Information);
    EXPECT_EQ(report::testing::previews().size(), 1);

    // The card holders with their title.
    auto c = open();
    c->ChkCartaoCancelado->setChecked(true);
    c->optCancelados->setChecked(true);
    ASSERT_TRUE(c->cmdPesquisa_Click());
    // The list of previews grows over the whole test, so this report is entry 1, after the
    // summary.
    ASSERT_EQ(report::testing::previews().size(), 2);
    EXPECT_EQ(report::testing::previews()[1].title, "Relatório Portadores de Cartão - Vidariziz");
    const QString cards = test::pdfPages(report::testing::previews()[1].pdfPath).join('\n');
    EXPECT_TRUE(cards.contains("Cartões Cancelados"));
    // CARLA is printed although she is missing from the window's name list, which offers only ANA
    // SOUZA and BRUNO D'AVILA for this statement.
    EXPECT_TRUE(cards.contains("CARLA"));
    EXPECT_FALSE(cards.contains("ANA SOUZA"));
}

// Each workbook ticked on an LW statement, and "Visualizar" of an account-summary group, writes its
// workbook and hands it to the desktop; nothing is previewed.
TEST_F(ReportWindowTest, WorkbooksAndTheIndexModeRunTheirRoutines)
{
    // Declared first, so the workbook folder and the environment variable that points to it last
    // until the end of the test, after the windows are gone.
    test::SheetFolder sheets;
    fixture_->statement(test::kLwStatement);
    {
        // The connection lives in its own block and ends before the window opens the same file.
        db::Database d = core::openStatement(fixture_->path(test::kLwStatement));
        test::insertRow(d, "TB_Transactions_Summary2",
                        test::memberRow({{"CardmemberEmbossedName", "ANA SOUZA"},
                                         {"CardMemberAccountNumber", QString::number(test::kCardA)},
                                         {"CardmemberBalanceof30days", "000000000000100"}}));
        test::insertRow(d, "TB_Transactions_Summary2",
                        test::memberRow({{"CardmemberEmbossedName", "BRUNO D'AVILA"},
                                         {"CardMemberAccountNumber", QString::number(test::kCardB)},
                                         {"CardmemberBalanceof60days", "000000000000200"}}));
        test::insertRow(d, "TB_Account_Transactions_Summary3",
                        test::accountRow("A-10", "986", {"500", "0", "0", "0"}, {"+", "+", "+", "+"}));
        // The taxi ride twice: the LW expense query groups equal lines into one.
        d.exec("INSERT INTO TRA_Transacao (TRA_NumCartaoGasto, TRA_CodMoeda, TRA_DtTransa, TRA_SinalTransa,"
               " TRA_ValTransa, TRA_IndGasto, TRA_DescTransa) VALUES"
               " (376698765432109, 0, '2024-03-04 00:00:00', '+', 1000, 11, 'TAXI''S')");
    }
    auto w = open(test::kLwStatement);
    const QString a = QString::number(test::kCardA), b = QString::number(test::kCardB);
    // The rows hold pointers to this window's boxes, so the window has to outlive the table.
    const struct {
        QCheckBox* box;
        QString stem;
        QStringList columnA; // records from row 4
        // Records start at row 4 and are followed by an empty row and the totals, so the last row
        // is the number of records plus 5: two records end at 7, four at 9, one at 6.
        int rows;            // the last row written
    } cases[] = {
        {w->ChkSumario, "PlanilhaSumarioGastos", {"ANA SOUZA", "BRUNO D'AVILA"}, 7},
        {w->chkDespesasDetalhadas, "PlanilhaDespesasDetalhadas", {a, a, b, b}, 9},
        {w->chkValoreEmAtraso, "PlanilhaValoresEmAtraso", {"ANA SOUZA", "BRUNO D'AVILA"}, 7},
        {w->chkNewReport, "PlanilhaCentroCusto", {"A-10"}, 6},
    };
    for (const auto& c : cases) {
        const std::string what = c.stem.toStdString();
        click(w.get(), c.box);
        ASSERT_TRUE(c.box->isChecked()) << what;
        // handedOver() expects exactly one document since the last clear. The answer to opening it
        // is queued before the click, because the workbook is written and handed over within that
        // click.
        ui::testing::clear();
        ui::testing::queueOpenDocument(true);
        click(w.get(), w->cmdPesquisa);
        const QString path = test::handedOver();
        // The name must be the stem, eight digits, six digits and perhaps a counter, as in
        // PlanilhaCentroCusto-20240315-101010.xlsx.
        EXPECT_TRUE(test::handOverName(path, c.stem)) << path.toStdString();
        ASSERT_TRUE(QFileInfo::exists(path)) << what;
        const test::XlsxReadBack x = test::readBack(path);
        QStringList columnA;
        for (int r = 4; r < 4 + c.columnA.size(); ++r)
            columnA << test::valueAt(x, QStringLiteral("A%1").arg(r));
        EXPECT_EQ(columnA, c.columnA) << what;
        EXPECT_EQ(x.sheet().maxRow, c.rows) << what;
    }
    EXPECT_TRUE(report::testing::previews().isEmpty());

    indexAccount("0034", "2000");
    auto g = open(test::kGroup, group());
    g->ChkSumario->setChecked(true); // disabled in this mode
    // This box takes over from the summary ticked just before, and the workbook that comes out is
    // the cost centres'.
    click(g.get(), g->chkNewReport);
    ui::testing::clear();
    ui::testing::queueOpenDocument(true);
    EXPECT_TRUE(g->cmdPesquisa_Click());
    const QString path = test::handedOver();
    EXPECT_TRUE(test::handOverName(path, "PlanilhaCentroCusto")) << path.toStdString();
    // The index amount is in cents: 2000 is read back as 20. The account is kept as text with its
    // leading zeros.
    EXPECT_EQ(test::rowValues(test::readBack(path), 4, 'B'), (QStringList{"0034", "20"}));
    EXPECT_TRUE(report::testing::previews().isEmpty());
}

TEST_F(ReportWindowTest, OpenersAndTheExportHandOver)
{
    // A blank selection stands for no row chosen in the history: the opener shows the message and
    // returns before any dialog, so none is queued here.
    test::ReportInstall::select(" ");
    EXPECT_EQ(OpenReportWindow(nullptr), QDialog::Rejected);
    EXPECT_EQ(ui::testing::shownTexts(),
              QStringList{"Selecione uma linha na tela de Histórico dos Arquivos Importados"});

    int assistant = 0;
    core::ReportSelection handed;
    frmParametroTOV* first = nullptr;
    core::router().add(core::WindowId::ExportAssistant, [&](const QVariant& argument) {
        ++assistant;
        ASSERT_NE(first, nullptr);
        // The window is hidden but still alive while the assistant runs, which is why its ticked
        // boxes can be handed over.
        EXPECT_FALSE(first->isVisible());
        handed = argument.value<core::ReportSelection>();
        EXPECT_TRUE(handed.ticked.summary); // the hidden window's boxes
        EXPECT_EQ(handed.statement, test::kStatement);
    });
    test::ReportInstall::select(test::kStatement);
    // The queued function stands in for the user: it runs when the opener shows the dialog, and
    // its return value is the dialog's answer. It has to be queued before the opener is called.
    ui::testing::queueDialog([&first](QDialog* d) {
        auto* w = static_cast<frmParametroTOV*>(d);
        first = w;
        EXPECT_EQ(w->statusText(), "Arquivo Selecionado: " + test::kStatement);
        w->ChkSumario->setChecked(true);
        w->chkCompanhia->setChecked(true);
        w->OptCompanhia1->setChecked(true);
        w->cmdExtrato_Click(); // (hidden here, but its steps are those of "Exportar" plus the grouping undone)
        return int(QDialog::Rejected);
    });
    OpenReportWindow(nullptr);
    EXPECT_EQ(assistant, 1);
    // This flag tells the two export buttons apart: set by cmdExtrato, unset by cmdExportar in the
    // next step.
    EXPECT_TRUE(handed.gblnExportaEspecial);
    EXPECT_FALSE(handed.gstrSqlSumario.empty());
    EXPECT_TRUE(handed.gstrSqlSumario.sql.contains("ORDER BY CMR_CardMember.CMR_NomePortador")); // grouping undone
    EXPECT_TRUE(report::testing::previews().isEmpty());

    // The same statement: the window as it was.
    ui::testing::queueDialog([&first](QDialog* d) {
        auto* w = static_cast<frmParametroTOV*>(d);
        // The pointer is compared, not only the contents: an export keeps the window, and opening
        // the same statement shows that same object with its boxes still ticked.
        EXPECT_EQ(w, first);
        EXPECT_TRUE(w->ChkSumario->isChecked());
        w->cmdExportar_Click();
        return int(QDialog::Rejected);
    });
    OpenReportWindow(nullptr);
    EXPECT_EQ(assistant, 2);
    EXPECT_FALSE(handed.gblnExportaEspecial);

    // Another statement: loaded anew; "Fechar" unloads it.
    fixture_->statement(test::kLwStatement);
    test::ReportInstall::select(test::kLwStatement);
    // A QPointer becomes null when the window is deleted, so the check at the end can tell that
    // closing unloaded it; a plain pointer would dangle.
    QPointer<frmParametroTOV> second;
    ui::testing::queueDialog([&second](QDialog* d) {
        second = static_cast<frmParametroTOV*>(d);
        // Neither the ticked summary nor the grouping count of the kept window carries over to
        // another statement.
        EXPECT_FALSE(second->ChkSumario->isChecked());
        EXPECT_EQ(second->mbytQtdGrupos, 0);
        second->CmdFecha->click();
        return int(QDialog::Rejected);
    });
    OpenReportWindow(nullptr);
    EXPECT_TRUE(second.isNull());
}

TEST_F(ReportWindowTest, TheRouterOpensTheWindowForTheHistorySelection)
{
    // A router of its own, so the registered windows do not stay in the shared one that other
    // tests use.
    core::Router router;
    RegisterReportsWindows(router);
    bool opened = false;
    ui::testing::queueDialog([&](QDialog* d) {
        // qobject_cast gives null for any other class of dialog, so this also proves which window
        // the router opened.
        opened = qobject_cast<frmParametroTOV*>(d) != nullptr;
        return int(QDialog::Rejected);
    });
    // True says that the window was found and opened; the Rejected answer of the dialog does not
    // turn it into false.
    EXPECT_TRUE(router.open(core::WindowId::Report));
    EXPECT_TRUE(opened);
}
