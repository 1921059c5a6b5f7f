/*
 * Exercises the industry list, its maintenance dialog and the key cleaning they rely on, then the
 * opening of the registered windows in a host area. As with the employees, a queued lambda acts
 * inside the dialog that the next window command opens, and the outcome is read from the recorder,
 * the table and the list. The recorder keeps dialogs as well as messages, so the tests can also
 * prove that no dialog appeared. Several tests change the table behind an open window to separate
 * what the list remembers from what the table holds.
 */
#include "masterdata/Industries.h"
#include "core/Router.h"
#include "masterdata/gui/MasterDataWindows.h"
#include "masterdata/gui/frmIndustria.h"
#include "tests/masterdata/MasterDataFixtures.h"
#include "tests/support/gui/AreaHost.h"

#include <QApplication>
#include <QCheckBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QPointer>
#include <QPushButton>
#include <QShortcut>

using namespace qor;
using namespace qor::masterdata;

namespace {

// Adds shortcuts for the industry table and a ready-made save through the dialog.
class IndustriesTest : public test::MasterDataTest {
protected:
    // The limit flag is stored as 1 or 0 and listed as "Sim" or "Não".
    static void add(qint64 code, const QString& description, bool limit)
    {
        core::openIndex().exec("INSERT INTO TOV_Industria (Codigo, Descricao, ControleLimite) VALUES (?, ?, ?)",
                               {code, description, limit ? 1 : 0});
    }
    std::unique_ptr<frmIndustria> window()
    {
        auto w = std::make_unique<frmIndustria>();
        w->Form_Load();
        return w;
    }
    // Queues the dialog: fills code and description (null = leave), ticks the box, presses OK.
    static void queueSave(const QString& code, const QString& description, bool limit, bool* accepted,
                          bool* okEnabled = nullptr)
    {
        // Captures by value because the lambda runs after this function has returned, when
        // references to its parameters would dangle. The pointers are copied too, so what they
        // point to has to live until the dialog is done.
        queue<frmIndustriasMaintenance>(
            [=](frmIndustriasMaintenance* d) {
                if (!code.isNull())
                    d->txtCodigo->setText(code);
                if (!description.isNull())
                    d->txtDescritivo->setText(description);
                d->ChkCtrlLimit->setChecked(limit);
                if (okEnabled)
                    *okEnabled = d->cmdOK->isEnabled();
                d->cmdOK->click();
            },
            accepted);
    }
};

} // namespace

TEST(LimpaChave, RemovesPercentThenKeyInAnyCaseThenApostrophes)
{
    // The last two cases pin the order of the steps. "ke%y9" loses its percent sign first, which
    // forms "key" and leaves "9"; in "k'ey5" the apostrophe goes last, when "key" is no longer
    // looked for, so "key5" remains.
    const struct {
        QString in, out;
    } cases[] = {{"%key%7", "7"}, {"%KEY%12", "12"}, {"%Key%'30'", "30"}, {"ke%y9", "9"}, {"k'ey5", "key5"}};
    for (const auto& c : cases) {
        // LimpaChave changes its argument in place, so it needs a copy of the constant case.
        QString key = c.in;
        EXPECT_EQ(LimpaChave(key), c.out) << c.in.toStdString();
        EXPECT_EQ(key, c.out) << "the argument holds the cleaned key too";
    }
}

TEST_F(IndustriesTest, ListsInCodeOrderAndSortsByTextFlippingOneDirection)
{
    // Codes 2, 10 and 9 are added out of order and tell the two sort orders apart: 2, 9, 10 as
    // numbers, but 10, 2, 9 as text.
    add(2, "Hotéis", true);
    add(10, "Restaurantes", false);
    add(9, QString(), true);
    auto w = window();
    EXPECT_EQ(column(w->lsvIndustria, 0), QStringList({"2", "9", "10"}));
    EXPECT_EQ(column(w->lsvIndustria, 1), QStringList({"Hotéis", "", "Restaurantes"}));
    EXPECT_EQ(column(w->lsvIndustria, 2), QStringList({"Sim", "Sim", "Não"}));
    EXPECT_EQ(w->lsvIndustria->topLevelItem(1)->data(0, Qt::UserRole).toString(), "%key%9");

    w->lsvIndustria->header()->sectionClicked(0); // first click: ascending, as text
    EXPECT_EQ(column(w->lsvIndustria, 0), QStringList({"10", "2", "9"}));
    // Calling the handler directly counts as the second click, so the direction flips to
    // descending.
    w->lsvIndustria_ColumnClick(0);
    EXPECT_EQ(column(w->lsvIndustria, 0), QStringList({"9", "2", "10"}));
    // The direction belongs to the window, not to the column: after a descending sort the next one
    // ascends, whichever heading is clicked.
    w->lsvIndustria_ColumnClick(2); // another heading continues from the last direction
    EXPECT_EQ(column(w->lsvIndustria, 2), QStringList({"Não", "Sim", "Sim"}));

    // The new row is a second "Não", so the refreshed list shows whether the sort on the third
    // column survived.
    add(1, "Aéreas", false);
    w->RefreshIndustrias(); // stays sorted as it was
    EXPECT_EQ(column(w->lsvIndustria, 2), QStringList({"Não", "Não", "Sim", "Sim"}));
    EXPECT_TRUE(messages().isEmpty());
}

TEST_F(IndustriesTest, NewIndustryEnablesOkOnlyWithCodeAndDescriptionAndStoresTrimmedValues)
{
    auto w = window();
    bool accepted = false;
    queue<frmIndustriasMaintenance>(
        [](frmIndustriasMaintenance* d) {
            EXPECT_EQ(d->windowTitle(), "  Manutenção de Indústrias");
            EXPECT_FALSE(d->Alterar);
            EXPECT_FALSE(d->cmdOK->isEnabled());
            EXPECT_FALSE(d->ChkCtrlLimit->isChecked());
            d->txtDescritivo->setText("Restaurantes");
            EXPECT_FALSE(d->cmdOK->isEnabled());
            d->txtCodigo->setText("   ");
            EXPECT_FALSE(d->cmdOK->isEnabled()) << "blanks are no code";
            d->txtCodigo->setText(" 7 ");
            EXPECT_TRUE(d->cmdOK->isEnabled());
            d->txtDescritivo->clear();
            EXPECT_FALSE(d->cmdOK->isEnabled());
            // Quotes, semicolon and dashes are data here and must reach the table as typed; only
            // the outer blanks are trimmed.
            d->txtDescritivo->setText("  Restaurantes d'Ávila '; DROP TABLE x; -- ");
            d->ChkCtrlLimit->setChecked(true);
            d->cmdOK->click();
        },
        &accepted);
    // Pressing the button instead of calling the handler covers the connection between them as
    // well.
    w->cmdNew->click();
    EXPECT_TRUE(accepted);
    EXPECT_EQ(indexRows("SELECT Codigo, Descricao, ControleLimite, Excecao FROM TOV_Industria"),
              "7,Restaurantes d'Ávila '; DROP TABLE x; --,1,0");
    EXPECT_EQ(column(w->lsvIndustria, 0), QStringList({"7"}));
    EXPECT_EQ(column(w->lsvIndustria, 2), QStringList({"Sim"}));
}

TEST_F(IndustriesTest, CodesAreConvertedBeforeTheSave)
{
    auto w = window();
    // The point is dropped, not read as a decimal sign, so "12.5" is stored as 125. Leading zeros
    // vanish, while letters, inner blanks and a minus sign are refused.
    const struct {
        QString typed;
        QString stored; // empty: refused as a value that does not convert
    } cases[] = {{"12.5", "125"}, {"007", "7"}, {"1A", ""}, {"3764 1234", ""}, {"-5", ""}};
    for (const auto& c : cases) {
        // Each round starts with an empty table and an empty recorder, so a row or message left
        // from the round before cannot satisfy the checks.
        core::openIndex().exec("DELETE FROM TOV_Industria");
        ui::testing::clear();
        bool accepted = false;
        queueSave(c.typed, "Descrição", false, &accepted);
        w->cmdNew_Click();
        EXPECT_EQ(accepted, !c.stored.isEmpty()) << c.typed.toStdString();
        // An empty table reads back as an empty string, so the same comparison serves accepted and
        // refused codes.
        EXPECT_EQ(indexRows("SELECT Codigo FROM TOV_Industria"), c.stored) << c.typed.toStdString();
        if (c.stored.isEmpty()) {
            ASSERT_EQ(ui::testing::shown().last().text, "Erro ao Gravar Indústria\nTipos incompatíveis(13)");
            EXPECT_EQ(ui::testing::shown().last().style, ui::OKOnly);
        }
    }
}

TEST_F(IndustriesTest, DuplicateCodeIsRefusedAndTheDialogStaysOpen)
{
    add(5, "Postos", false);
    auto w = window();
    bool accepted = true;
    // The description and the flag differ from the stored row, so an overwrite would be visible in
    // the last check.
    queueSave("5", "Outra", true, &accepted);
    w->cmdNew_Click();
    EXPECT_FALSE(accepted);
    ASSERT_EQ(ui::testing::shown().size(), 2); // the dialog, then its message
    EXPECT_EQ(ui::testing::shown()[1].text, "Código da Industria já Cadastrado");
    EXPECT_EQ(ui::testing::shown()[1].style, ui::OKOnly | ui::Exclamation);
    EXPECT_EQ(ui::testing::shown()[1].title, ui::kAppTitle);
    EXPECT_EQ(indexRows("SELECT Codigo, Descricao, ControleLimite FROM TOV_Industria"), "5,Postos,0");
}

TEST_F(IndustriesTest, EditReadsTheFlagFromTheTableAndMovesTheRowToANewCode)
{
    add(3, "Aéreas", false);
    add(4, "Hotéis", false);
    auto w = window();
    core::openIndex().exec("UPDATE TOV_Industria SET ControleLimite = 1 WHERE Codigo = 3"); // the list still says "Não"
    select(w->lsvIndustria, "3");
    bool accepted = false;
    queue<frmIndustriasMaintenance>(
        [](frmIndustriasMaintenance* d) {
            EXPECT_TRUE(d->Alterar);
            // txtIdt holds the code the row was opened with, while txtCodigo may be changed.
            EXPECT_EQ(d->txtIdt->text(), "3");
            EXPECT_EQ(d->txtCodigo->text(), "3");
            EXPECT_EQ(d->txtDescritivo->text(), "Aéreas");
            // The list was filled while the flag was 0, so a ticked box proves that the dialog
            // read the table.
            EXPECT_TRUE(d->ChkCtrlLimit->isChecked());
            EXPECT_TRUE(d->cmdOK->isEnabled());
            d->txtCodigo->setText("30");
            d->cmdOK->click();
        },
        &accepted);
    w->cmdProperties->click();
    EXPECT_TRUE(accepted);
    // Still two rows: code 3 became 30 instead of leaving the old row beside a new one, and the
    // flag set behind the window was kept.
    EXPECT_EQ(indexRows("SELECT Codigo, Descricao, ControleLimite FROM TOV_Industria ORDER BY Codigo"),
              "4,Hotéis,0|30,Aéreas,1");
    EXPECT_EQ(column(w->lsvIndustria, 0), QStringList({"4", "30"}));

    // Moving it onto a code in use is the duplicate.
    select(w->lsvIndustria, "30");
    // The null description leaves that box alone, so the code already in use is the one reason to
    // refuse.
    queueSave("4", QString(), true, &accepted);
    w->lsvIndustria->itemDoubleClicked(w->lsvIndustria->currentItem(), 0);
    // The save before left this variable true, so the refusal has to have set it to false.
    EXPECT_FALSE(accepted);
    EXPECT_EQ(lastMessage(), "Código da Industria já Cadastrado");
}

TEST_F(IndustriesTest, ARowDeletedMeanwhileFailsTheOpeningOrTheSave)
{
    add(3, "Aéreas", false);
    auto w = window();
    select(w->lsvIndustria, "3");
    bool accepted = true;
    queue<frmIndustriasMaintenance>(
        [](frmIndustriasMaintenance* d) {
            // Deleted after the dialog has opened, so the failure comes from the save. The empty
            // table afterwards shows that the edit was not turned into an insert.
            core::openIndex().exec("DELETE FROM TOV_Industria"); // another connection
            d->txtDescritivo->setText("Nova");
            d->cmdOK->click();
        },
        &accepted);
    w->cmdProperties_Click();
    EXPECT_FALSE(accepted);
    EXPECT_EQ(lastMessage(), "Erro ao Gravar Indústria\nNenhum registro atual.(3021)");
    EXPECT_EQ(count("SELECT count(*) FROM TOV_Industria"), 0) << "nothing was stored";

    // The list still shows it: the opening for edit fails and no dialog is shown.
    ui::testing::clear();
    w->cmdProperties_Click();
    // A dialog would be recorded as well, so a single entry means that the error came in its
    // place.
    ASSERT_EQ(ui::testing::shown().size(), 1);
    EXPECT_EQ(ui::testing::shown()[0].text, "Erro ao Abrir Propriedades da Indústria\n3021 Nenhum registro atual.");
    EXPECT_EQ(ui::testing::shown()[0].style, ui::OKOnly);
}

TEST_F(IndustriesTest, DeleteAsksAndOnlyYesDeletes)
{
    add(7, "Postos", true);
    auto w = window();
    // Without a selection both commands return without a question, a dialog or a message.
    w->cmdDelete_Click(); // nothing selected
    w->cmdProperties_Click();
    EXPECT_TRUE(ui::testing::shown().isEmpty());

    select(w->lsvIndustria, "7");
    // The row has to survive No and Cancel to be there for Yes, which therefore comes last.
    for (int answer : {int(ui::No), int(ui::Cancel), int(ui::Yes)}) {
        ui::testing::queueAnswer(answer);
        w->cmdDelete->click();
        EXPECT_EQ(count("SELECT count(*) FROM TOV_Industria"), answer == ui::Yes ? 0 : 1);
    }
    EXPECT_EQ(ui::testing::shown()[0].text, "Deseja excluir a Indústria de código 7?");
    EXPECT_EQ(ui::testing::shown()[0].style, ui::YesNoCancel | ui::Question);
    EXPECT_EQ(w->lsvIndustria->topLevelItemCount(), 0);
}

TEST_F(IndustriesTest, AnIndexDatabaseOutOfReachGivesEachOperationsMessageAndTheWindowStaysUsable)
{
    add(7, "Postos", true);
    auto w = window();
    select(w->lsvIndustria, "7");
    bool accepted = true;
    withoutIndex([&] {
        w->cmdProperties_Click();
        ui::testing::queueAnswer(ui::Yes);
        w->cmdDelete_Click();
        queueSave("8", "Novo", false, &accepted);
        w->cmdNew_Click();
        w->RefreshIndustrias();
    });
    const QStringList shown = messages();
    // Five entries: the failed opening, the delete question, and the failed delete, save and
    // refresh. The question at index 1 is not compared below.
    ASSERT_EQ(shown.size(), 5) << shown.join(" | ").toStdString();
    // The operations word the same error differently: opening and deleting put the number before
    // the text, saving puts it in brackets at the end, and refreshing has a blank before the
    // number and none after it.
    EXPECT_TRUE(shown[0].startsWith("Erro ao Abrir Propriedades da Indústria\n3024 Arquivo não encontrado"));
    EXPECT_TRUE(shown[2].startsWith("Erro ao Excluir Indústria\n3024 Arquivo não encontrado"));
    EXPECT_TRUE(shown[3].startsWith("Erro ao Gravar Indústria\nArquivo não encontrado"));
    EXPECT_TRUE(shown[3].endsWith("(3024)"));
    EXPECT_TRUE(shown[4].startsWith("Erro ao Atualizar Indústrias\n 3024Arquivo não encontrado"));
    EXPECT_FALSE(accepted);
    w->RefreshIndustrias();
    EXPECT_EQ(column(w->lsvIndustria, 0), QStringList({"7"}));
}

TEST_F(IndustriesTest, EnterOpensThePropertiesAndEscClosesTheDialogAndTheWindow)
{
    add(7, "Postos", true);
    // Closing the window deletes it, so it must not have a second owner such as the unique_ptr
    // used elsewhere. QPointer turns null once the object is gone, which is what the last check
    // reads.
    QPointer<frmIndustria> w = new frmIndustria;
    w->Form_Load();
    select(w->lsvIndustria, "7");
    auto shortcut = [&](int key) -> QShortcut* {
        for (QShortcut* s : w->findChildren<QShortcut*>())
            if (s->key() == QKeySequence(key))
                return s;
        return nullptr;
    };
    // Return and Enter are separate key codes in Qt, the latter for the numeric keypad, so each
    // needs its own shortcut.
    ASSERT_TRUE(shortcut(Qt::Key_Return) && shortcut(Qt::Key_Enter) && shortcut(Qt::Key_Escape));
    bool closedByEsc = false;
    queue<frmIndustriasMaintenance>([&](frmIndustriasMaintenance* d) {
        EXPECT_TRUE(d->Alterar);
        EXPECT_TRUE(d->cmdOK->isDefault());
        // The dialog has to be visible first; otherwise isVisible() would be false with or without
        // Esc.
        d->show();
        QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        QApplication::sendEvent(d, &esc);
        closedByEsc = !d->isVisible();
    });
    // Emitting the signal needs neither focus nor an active window, which a real key press would.
    emit shortcut(Qt::Key_Return)->activated();
    EXPECT_TRUE(closedByEsc);
    EXPECT_EQ(indexRows("SELECT Descricao FROM TOV_Industria"), "Postos");

    emit shortcut(Qt::Key_Escape)->activated();
    // The deletion is posted, not immediate, and no event loop runs here, so it is carried out by
    // hand before the pointer is checked.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(w.isNull()) << "Esc presses \"Fechar\"";
}

TEST_F(IndustriesTest, RegisteredWindowsOpenOnceInTheHost)
{
    test::AreaHost host;
    core::Router router;
    RegisterMasterdataWindows(router);
    for (core::WindowId id : {core::WindowId::Industries, core::WindowId::Employees, core::WindowId::CardMembers,
                              core::WindowId::Companies}) {
        // Windows from earlier rounds stay open, so the count is compared with the one before this
        // round: two calls to open may add one window.
        const int before = host.area.subWindowList().size();
        EXPECT_TRUE(router.open(id));
        EXPECT_TRUE(router.open(id)); // the open window comes forward, no second one
        EXPECT_EQ(host.area.subWindowList().size(), before + 1) << int(id);
    }
    // subWindowList() returns a list of its own, so closing windows does not disturb the loop.
    for (QMdiSubWindow* w : host.area.subWindowList())
        w->close();
}
