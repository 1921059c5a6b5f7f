// The export window's conditions panel driven headless: opening on a saved layout's transaction
// field, rules added (sizes raised, one mark, sides, duplicates), "OK", "Limpar", "Cancelar" and
// "X ", the refusals and failures, and the export of a field configured in the window.
#include "export/ConditionRules.h"
#include "tests/export/gui/WizardFixture.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QFile>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTreeWidget>

using namespace qor;
using namespace qor::test;

namespace {

// Drives the conditions panel by calling its handlers, clicking its buttons and sending it key
// events. The usual path is to store a layout, open it for editing, select a transaction field,
// open the panel, add rules and then accept or leave. Results are read from the panel's field()
// state, the item in the transaction list and the tables iff_iffield and exp_export: "OK" must
// bring them into agreement, while "Cancelar" and "X " must leave list and tables alone. Dialogs
// are checked through the messages that ui::testing records, which is why tests clear them just
// before the step they examine.
const QString kSignAlias = QString::fromUtf8("Sinal da Transação");

// Adds a sample layout, the field to be configured and shorthands for typing and reading back.
// Expected keys are derived with keyOf() from sign and marked(), so they follow the fields' values
// instead of being written out.
class ExportWizardConditionsTest : public ExportWizardTest {
protected:
    // Size 1 is the starting point for the size checks: a replacement "DEB" has to raise it to 3,
    // "ZERO" to 4.
    Field sign = column("TRA_Transacao", "TRA_SinalTransa", 1, "texto");

    void SetUp() override
    {
        ExportWizardTest::SetUp();
        // Shortens the wait for a locked index to 50 ms, so that the "locked" case of the failed
        // "OK" doesn't hold up the run.
        exporting::testing::setIndexLockWait(50);
        sign.alias = kSignAlias;
        sign.description = "Sinal";
    }
    void TearDown() override
    {
        // The wait is not part of the fixture object, so it has to be put back or it would carry
        // over into later tests.
        exporting::testing::setIndexLockWait(db::Database::kBusyTimeoutMs);
        ExportWizardTest::TearDown();
    }

    // The field under test sits at index 1 of the transaction section, between a free field and
    // another column. That is why the tests select row 1 and find its place to be 2.
    StoredLayout sample(const QString& name = QString::fromUtf8("Padrão")) const
    {
        StoredLayout l;
        l.name = name;
        l.header = {freeField("H", 1)};
        l.transaction = {freeField("T", 1), sign,
                         column("TRA_Transacao", "TRA_CodMoeda", 1, QString::fromUtf8("número"))};
        l.trailer = {freeField("Z", 1)};
        return l;
    }
    // The sign field as it should look once configured: the "(CFG) " mark before its alias and the
    // raised size. Everything else stays, so keyOf() of the result is the key expected after "OK".
    Field marked(const QString& size) const
    {
        Field f = sign;
        f.size = size;
        f.alias = "(CFG) " + kSignAlias;
        return f;
    }

    // The stored default layout, opened for editing, with transaction field `row` selected.
    ExportWizard* editing(int row = 1)
    {
        ExportWizard* w = ExportWizard::open(false);
        w->cmdEditarTemplate_Click();
        select(w, row);
        return w;
    }
    static void select(ExportWizard* w, int row)
    {
        // Cleared first so that the given row is the only one selected, whatever an earlier step
        // left behind.
        ui(w).lstTransaction->clearSelection();
        ui(w).lstTransaction->topLevelItem(row)->setSelected(true);
    }
    // Typed text: the box's key release follows.
    static void type(QLineEdit* box, const QString& text)
    {
        // setText() sends no key event, and the panel updates its buttons on key release. Without
        // the event sent below, "Adicionar" would stay disabled.
        box->setText(text);
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
        QCoreApplication::sendEvent(box, &release);
    }
    // Relies on type() to enable "Adicionar", since click() does nothing on a disabled button. The
    // fill is written on every call, so leaving it out blanks what the previous rule used; the
    // side is left as it stands.
    static void addRule(ExportWizard* w, const QString& valueIf, const QString& valueThen, const QString& fill = {})
    {
        type(ui(w).txtIFField, valueIf);
        type(ui(w).txtIFFieldValue, valueThen);
        ui(w).txt_fill->setText(fill);
        ui(w).cmdIFFieldADD->click();
    }
    // Asks isHidden() because most tests never show the window: isVisible() would be false for an
    // open panel whose parents are not shown.
    static bool shownPanel(const ExportWizard* w) { return !ui(w).picIFFields->isHidden(); }
    static QString keyAt(const ExportWizard* w, int row)
    {
        return ExportWizard::itemOf(ui(w).lstTransaction->topLevelItem(row)).key;
    }
    // The key comes first, then the texts in column order: alias, type, size and description.
    static QStringList itemAt(const ExportWizard* w, int row)
    {
        const QTreeWidgetItem* i = ui(w).lstTransaction->topLevelItem(row);
        return {i->data(0, Qt::UserRole).toString(), i->text(0), i->text(1), i->text(2), i->text(3)};
    }
    static QStringList table(const char* sql)
    {
        // Opens a connection of its own for each reading, so it sees what was committed and not
        // what a window still holds.
        return queryLines(core::openIndex(db::Mode::ReadOnly), QString::fromLatin1(sql), '/', "");
    }
    // Ordered by iff_id, so rules come back in the order they were stored. A line reads layout,
    // key now in use, key before configuring, size and type before configuring, condition,
    // replacement, fill and side.
    static QStringList rules()
    {
        return table("SELECT iff_exp_layout, iff_exp_new_key, iff_exp_key, iff_exp_size, iff_exp_type, iff_value_if,"
                     " iff_value_then, iff_fill, iff_right_left FROM iff_iffield ORDER BY iff_id");
    }
    static QStringList rows()
    {
        return table("SELECT exp_template, exp_type, exp_field, exp_field_size, exp_field_alias FROM exp_export"
                     " ORDER BY rowid");
    }
};

TEST_F(ExportWizardConditionsTest, OpensOnASavedLayoutsTransactionFieldAndBlocksTheSections)
{
    store(sample());
    ExportWizard* w = editing();
    w->lblConditional_Click(1);
    ASSERT_TRUE(shownPanel(w));
    EXPECT_TRUE(shown().isEmpty()) << shown().join('|').toStdString();
    EXPECT_EQ(ui(w).Label14->text(), QString::fromUtf8(" Configurações para Campo"));
    EXPECT_EQ(ui(w).lblTitleIfField->text(), kSignAlias + "    texto(1)");
    EXPECT_EQ(ui(w).field().key, keyOf(sign));
    EXPECT_EQ(ui(w).field().size, "1");
    // The place counts from 1, so list row 1 gives 2.
    EXPECT_EQ(ui(w).field().place, 2);
    EXPECT_EQ(ui(w).field().section, "TRANSACTION");
    // Not configured yet, so the original key is the current one. They part once a rule has been
    // added and stored.
    EXPECT_EQ(ui(w).field().originalKey, keyOf(sign));
    EXPECT_EQ(ui(w).field().originalSize, "1");
    EXPECT_EQ(ui(w).field().originalType, "texto");
    EXPECT_TRUE(ui(w).opt_right->isChecked());
    EXPECT_FALSE(ui(w).opt_left->isChecked() || ui(w).chk_zeros->isChecked());
    EXPECT_FALSE(ui(w).cmdIFFieldsOk->isEnabled() || ui(w).cmdIFFieldADD->isEnabled());
    // All three sections are blocked, not just the one being configured, so no item can be moved,
    // edited or removed from under the open panel.
    for (int s = 0; s < 3; ++s) {
        EXPECT_FALSE(ui(w).lists[s]->isEnabled()) << s;
        for (QWidget* c :
             std::initializer_list<QWidget*>{ui(w).cmdUp[s], ui(w).cmdDown[s], ui(w).Label2[s], ui(w).lblConditional[s],
                                             ui(w).lblEditField[s], ui(w).lblExcluirSel[s], ui(w).lblExcluirTodos[s]})
            EXPECT_FALSE(c->isEnabled()) << s;
    }
    shot(w, "conditions");
    w->cmdIFFieldsCancel_Click();
    EXPECT_FALSE(shownPanel(w));
    EXPECT_TRUE(ui(w).lstTransaction->isEnabled() && ui(w).lblConditional[1]->isEnabled() &&
                ui(w).Label2[1]->isEnabled());
    EXPECT_FALSE(ui(w).cmdUp[1]->isEnabled()); // as it was before the panel
}

TEST_F(ExportWizardConditionsTest, NoPanelWithoutASavedLayoutOrASelectedField)
{
    const QString unsaved = QString::fromUtf8(
        "Antes de configurar um (campo condicional) você deve salvar o layout. Termine de configurar o layout, salve "
        "e depois clique no botão editar para configurar o (campo condicional).");
    struct Case {
        const char* name;
        std::function<void(ExportWizard*)> prepare;
        QStringList messages;
    };
    // Taken once, before any case renames the file, and used again below to bring it back.
    const QString index = core::indexDbPath();
    // The first two cases must explain themselves with messages; the last two have nothing to
    // configure and must stay silent. With the index missing, the failed check reports its own
    // error and then counts as "not saved", hence two messages.
    const Case cases[] = {
        {"new layout not saved",
         [](ExportWizard* w) {
             w->cmdNovoTemplate_Click();
             w->txtTemplate->setText("Novo");
             ExportWizard::addItem(ui(w).lstTransaction, {"%key%FixedValue|A|1|texto|n|A|", "A", "texto", "1", "n"});
             select(w, 0);
         },
         {unsaved}},
        {"index database missing",
         [&](ExportWizard*) { QFile::rename(index, index + ".x"); },
         {QString::fromUtf8("Ocorreu um erro na função CheckLayOutSave\r\n3024 - "), unsaved}},
        {"empty transaction list", [](ExportWizard* w) { ui(w).lstTransaction->clear(); }, {}},
        {"no field selected", [](ExportWizard* w) { ui(w).lstTransaction->clearSelection(); }, {}},
    };
    store(sample());
    for (const Case& c : cases) {
        ExportWizard* w = editing();
        // Drops whatever opening the window may have shown, so the count below covers the click
        // alone.
        ui::testing::clear();
        c.prepare(w);
        w->lblConditional_Click(1);
        EXPECT_FALSE(shownPanel(w)) << c.name;
        const auto& got = ui::testing::shown();
        ASSERT_EQ(got.size(), c.messages.size()) << c.name;
        // Compares beginnings only, since the engine's own text may follow the "3024 - " prefix.
        for (int i = 0; i < got.size(); ++i)
            EXPECT_TRUE(got[i].text.startsWith(c.messages[i])) << c.name << ": " << got[i].text.toStdString();
        // Title and style are checked on the last message, because in the missing-index case the
        // first one is the error and not the notice.
        if (!got.isEmpty()) {
            EXPECT_EQ(got.last().title, "Campo Condicional") << c.name;
            EXPECT_EQ(got.last().style, ui::Information) << c.name;
        }
        // Runs after every case. Where nothing was renamed there is no ".x" file, so the call
        // fails without effect.
        QFile::rename(index + ".x", index);
        delete w;
    }
}

TEST_F(ExportWizardConditionsTest, AddingRaisesTheSizeMarksOnceAndOkStoresWithTheRow)
{
    store(sample());
    ExportWizard* w = editing();
    w->lblConditional_Click(1);
    addRule(w, "+", "DEB", "*");
    // The size becomes the larger of the present size and the replacement's length: "DEB" takes 1
    // to 3, and "CR" below, with length 2, leaves it at 3.
    EXPECT_EQ(ui(w).field().size, "3");
    EXPECT_EQ(ui(w).field().newKey, keyOf(marked("3")));
    EXPECT_TRUE(ui(w).cmdIFFieldsOk->isEnabled());
    EXPECT_FALSE(ui(w).cmdIFFieldADD->isEnabled());
    EXPECT_TRUE(ui(w).txtIFField->text().isEmpty() && ui(w).txtIFFieldValue->text().isEmpty());
    EXPECT_EQ(ui(w).txt_fill->text(), "*"); // the fill and the side stay for the next rule
    addRule(w, "-", "CR", "*");
    EXPECT_EQ(ui(w).field().size, "3");
    ASSERT_EQ(ui(w).lstIFFieldsADD->topLevelItemCount(), 2);
    EXPECT_EQ(ui(w).lstIFFieldsADD->topLevelItem(1)->text(3), "Dir");
    w->cmdIFFieldsOk_Click();
    EXPECT_FALSE(shownPanel(w));
    EXPECT_FALSE(ui(w).cmdIFFieldsOk->isEnabled());
    EXPECT_EQ(itemAt(w, 1), QStringList({keyOf(marked("3")), "(CFG) " + kSignAlias, "texto", "3", "Sinal"}));
    const QString layout = QString::fromUtf8("Padrão");
    // A stored rule carries the marked key and also the key, size and type from before
    // configuring. Those are what a later "Limpar" goes back to.
    const QString stored = layout + '/' + keyOf(marked("3")) + '/' + keyOf(sign) + "/1/texto/";
    EXPECT_EQ(rules(), QStringList({stored + "+/DEB/*/Dir", stored + "-/CR/*/Dir"}));
    EXPECT_EQ(rows()[2], layout + "/transaction/TRA_SinalTransa/3/(CFG) " + kSignAlias);

    // Reopened: its rules come back; a longer replacement raises the size again, one mark.
    select(w, 1);
    w->lblConditional_Click(1);
    ASSERT_EQ(ui(w).lstIFFieldsADD->topLevelItemCount(), 2);
    // The list item now has the marked key, so the unmarked one can only come from the stored
    // rules.
    EXPECT_EQ(ui(w).field().originalKey, keyOf(sign));
    // No fill is passed, so the "*" of the earlier rules isn't reused and the stored line has an
    // empty fill: "0/ZERO//Dir".
    addRule(w, "0", "ZERO");
    EXPECT_EQ(ui(w).field().newKey, keyOf(marked("4")));
    // The alias already begins with the mark when the size is raised a second time, so the mark
    // must not be put on again.
    EXPECT_EQ(ui(w).field().newKey.count("(CFG)"), 1);
    w->cmdIFFieldsOk_Click();
    EXPECT_EQ(itemAt(w, 1)[0], keyOf(marked("4")));
    EXPECT_EQ(itemAt(w, 1)[3], "4");
    // The two older rules must move to the key with size 4 along with the new one, while the
    // original part still says size 1. Rules left under the old key would no longer be found for
    // this item.
    const QString again = layout + '/' + keyOf(marked("4")) + '/' + keyOf(sign) + "/1/texto/";
    EXPECT_EQ(rules(), QStringList({again + "+/DEB/*/Dir", again + "-/CR/*/Dir", again + "0/ZERO//Dir"}));
    EXPECT_EQ(rows()[2], layout + "/transaction/TRA_SinalTransa/4/(CFG) " + kSignAlias);
}

TEST_F(ExportWizardConditionsTest, SideOptionsFollowTheUsersClicks)
{
    store(sample());
    ExportWizard* w = editing();
    w->lblConditional_Click(1);
    struct Case {
        const char* name;
        std::function<void()> clicks;
        bool left, right, zeros;
        const char* side;
    };
    // Clearing the opposite options hangs on the click, not on the change of state. So
    // setChecked() in the last case leaves "Esq" and "Zeros" both on, and the side's text is the
    // two joined.
    const Case cases[] = {
        {"as the window opens", [] {}, false, true, false, "Dir"},
        {"Zeros clears both sides", [&] { ui(w).chk_zeros->click(); }, false, false, true, "zeros"},
        {"Esq clears Zeros", [&] { ui(w).chk_zeros->click(), ui(w).opt_left->click(); }, true, false, false, "Esq"},
        {"Zeros cleared again leaves none", [&] { ui(w).chk_zeros->click(), ui(w).chk_zeros->click(); }, false, false,
         false, ""},
        {"Dir after Zeros", [&] { ui(w).chk_zeros->click(), ui(w).opt_right->click(); }, false, true, false, "Dir"},
        {"a side set by code clears nothing", [&] { ui(w).chk_zeros->click(), ui(w).opt_left->setChecked(true); }, true,
         false, true, "Esqzeros"},
    };
    int n = 0;
    for (const Case& c : cases) {
        // One click restores the start for any earlier case, as choosing "Dir" also clears
        // "Zeros".
        ui(w).opt_right->click(); // the window's start
        c.clicks();
        EXPECT_EQ(ui(w).opt_left->isChecked(), c.left) << c.name;
        EXPECT_EQ(ui(w).opt_right->isChecked(), c.right) << c.name;
        EXPECT_EQ(ui(w).chk_zeros->isChecked(), c.zeros) << c.name;
        // A new number for each case keeps the conditions distinct, as a repeated one would be
        // refused. n is then also the count of rules, so the newest one is at n - 1.
        addRule(w, QString::number(++n), "x");
        EXPECT_EQ(ui(w).lstIFFieldsADD->topLevelItem(n - 1)->text(3), c.side) << c.name;
    }
    w->cmdIFFieldsOk_Click();
    // Rules are stored in the order of the cases: index 2 is "Esq clears Zeros" and index 3 the
    // case that ends with no side.
    EXPECT_TRUE(rules()[2].endsWith("/Esq"));
    EXPECT_TRUE(rules()[3].endsWith("x//")); // no side, no fill: empty texts
}

TEST_F(ExportWizardConditionsTest, LimparThenOkUnconfiguresCancelAndXStoreNothing)
{
    store(sample());
    ExportWizard* w = editing();
    w->lblConditional_Click(1);
    addRule(w, "+", "DEB");
    w->cmdIFFieldsOk_Click();
    // The configured state, in the list and in both tables, to which each way of leaving the panel
    // is compared.
    const QStringList configured = itemAt(w, 1);
    const QStringList storedRules = rules(), storedRows = rows();

    for (const char* close : {"Cancelar", "X "}) {
        select(w, 1);
        w->lblConditional_Click(1);
        addRule(w, "-", "CRED");
        // Compared as strings, since == on two char pointers would compare addresses.
        if (QLatin1String(close) == QLatin1String("X "))
            w->Label12_Click();
        else
            ui(w).cmdIFFieldsCancel->click();
        EXPECT_FALSE(shownPanel(w)) << close;
        EXPECT_FALSE(ui(w).cmdIFFieldsOk->isEnabled()) << close;
        EXPECT_EQ(itemAt(w, 1), configured) << close;
        EXPECT_EQ(rules(), storedRules) << close;
        EXPECT_EQ(rows(), storedRows) << close;
    }

    // "Limpar" then "X ": "OK" is off at the next opening.
    select(w, 1);
    w->lblConditional_Click(1);
    w->cmdIFFieldsClear_Click();
    EXPECT_TRUE(ui(w).cmdIFFieldsOk->isEnabled());
    w->Label12_Click();
    select(w, 1);
    w->lblConditional_Click(1);
    EXPECT_FALSE(ui(w).cmdIFFieldsOk->isEnabled());
    // The rule is back because the panel reads its rules anew at each opening; the "Limpar" left
    // with "X " never reached the table.
    EXPECT_EQ(ui(w).lstIFFieldsADD->topLevelItemCount(), 1);

    // "Limpar" then "OK": no rules left, the field as it was before it was configured.
    ui(w).cmdIFFieldsClear->click();
    EXPECT_EQ(ui(w).lstIFFieldsADD->topLevelItemCount(), 0);
    EXPECT_EQ(ui(w).field().newKey, keyOf(sign));
    ui(w).cmdIFFieldsOk->click();
    // The size returns from 3 to 1, and the mark goes with it. Both come from the original values
    // kept with the rules, which are deleted by the same "OK".
    EXPECT_EQ(itemAt(w, 1), QStringList({keyOf(sign), kSignAlias, "texto", "1", "Sinal"}));
    EXPECT_TRUE(rules().isEmpty());
    EXPECT_EQ(rows()[2], QString::fromUtf8("Padrão/transaction/TRA_SinalTransa/1/") + kSignAlias);
}

TEST_F(ExportWizardConditionsTest, ADuplicateConditionIsRefusedAndKeepsTheBoxes)
{
    store(sample());
    ExportWizard* w = editing();
    w->lblConditional_Click(1);
    addRule(w, "+", "DEB");
    ui::testing::clear();
    // The replacement differs, but the condition alone decides what is a duplicate.
    addRule(w, "+", "DEBITO");
    ASSERT_EQ(ui::testing::shown().size(), 1);
    EXPECT_EQ(ui::testing::shown()[0].text, QString::fromUtf8("A condição \"+\" já existe."));
    EXPECT_EQ(ui::testing::shown()[0].style, ui::Exclamation);
    EXPECT_EQ(ui::testing::shown()[0].title, ui::kAppTitle);
    EXPECT_EQ(ui(w).lstIFFieldsADD->topLevelItemCount(), 1);
    EXPECT_EQ(ui(w).txtIFField->text(), "+");
    EXPECT_EQ(ui(w).txtIFFieldValue->text(), "DEBITO");
    EXPECT_TRUE(ui(w).cmdIFFieldADD->isEnabled());
    EXPECT_EQ(ui(w).field().size, "6"); // raised before the refusal
    EXPECT_EQ(ui(w).field().newKey, keyOf(marked("6")));

    // Also against a rule read back from the table; "+ " is another condition.
    w->cmdIFFieldsOk_Click();
    select(w, 1);
    w->lblConditional_Click(1);
    ui::testing::clear();
    addRule(w, "+", "X");
    EXPECT_EQ(ui::testing::shownTexts(), QStringList({QString::fromUtf8("A condição \"+\" já existe.")}));
    addRule(w, "+ ", "X");
    EXPECT_EQ(ui(w).lstIFFieldsADD->topLevelItemCount(), 2);
}

TEST_F(ExportWizardConditionsTest, AFailedOkKeepsThePanelOpenAndChangesNothing)
{
    store(sample());
    const QString index = core::indexDbPath();
    // A second connection, kept open across the "OK" so that its lock is still held when the
    // window tries to write.
    std::unique_ptr<db::Database> holder;
    struct Case {
        const char* name;
        std::function<void()> spoil;
        std::function<void()> mend;
        const char* number;
    };
    const Case cases[] = {
        {"locked",
         [&] {
             holder = std::make_unique<db::Database>(core::openIndex());
             // BEGIN by itself takes no lock. The SELECT that follows takes a shared one and keeps
             // it while the transaction is open, so the window can read but not commit.
             holder->exec("BEGIN");
             holder->scalar("SELECT COUNT(*) FROM exp_export");
         },
         [&] { holder.reset(); }, ""},
        {"missing", [&] { QFile::rename(index, index + ".x"); }, [&] { QFile::rename(index + ".x", index); },
         "3024 - "},
    };
    for (const Case& c : cases) {
        ExportWizard* w = editing();
        w->lblConditional_Click(1);
        addRule(w, "+", "DEB");
        // Taken before the database is spoiled, since rules() and rows() need to open it.
        const QStringList item = itemAt(w, 1), storedRules = rules(), storedRows = rows();
        ui::testing::clear();
        c.spoil();
        w->cmdIFFieldsOk_Click();
        // Mended before the checks for the same reason: they read the tables again.
        c.mend();
        ASSERT_EQ(ui::testing::shown().size(), 1) << c.name;
        const auto& m = ui::testing::shown()[0];
        // The locked case gives no number, so only the fixed heading is required of it; the
        // missing file must also show "3024 - ".
        EXPECT_TRUE(m.text.startsWith(QString::fromUtf8("Erro ao salvar configurações de um campo condicional!\r\n") +
                                      c.number))
            << c.name << ": " << m.text.toStdString();
        EXPECT_EQ(m.style, ui::Critical) << c.name;
        EXPECT_TRUE(shownPanel(w)) << c.name;
        EXPECT_TRUE(ui(w).cmdIFFieldsOk->isEnabled()) << c.name;
        EXPECT_EQ(itemAt(w, 1), item) << c.name;
        EXPECT_EQ(rules(), storedRules) << c.name;
        EXPECT_EQ(rows(), storedRows) << c.name;
        // Once the database is back, the same "OK" stores.
        w->cmdIFFieldsOk_Click();
        EXPECT_FALSE(shownPanel(w)) << c.name;
        EXPECT_EQ(itemAt(w, 1)[0], keyOf(marked("3"))) << c.name;
        w->cmdIFFieldsClear_Click(); // back to the unconfigured field for the next case
        select(w, 1);
        w->lblConditional_Click(1);
        w->cmdIFFieldsClear_Click();
        // Stores the cleared field, because the next case reopens the saved layout and expects to
        // start from size 1.
        w->cmdIFFieldsOk_Click();
        delete w;
    }
}

TEST_F(ExportWizardConditionsTest, AMarkedFieldWithoutRulesFallsBackToItsOwnKeyOnly)
{
    StoredLayout l = sample();
    // A marked item with no rules under this layout: nothing records what the field was before it
    // was marked.
    l.transaction[1] = marked("3");
    store(l);
    // Has the same key but another layout, so it must neither appear in the panel nor be deleted
    // by the "OK" below; the final count of 1 is this rule.
    rule("Velho", marked("3"), "+", "DEB"); // saved under another name
    ExportWizard* w = editing();
    w->lblConditional_Click(1);
    EXPECT_EQ(ui(w).lstIFFieldsADD->topLevelItemCount(), 0);
    // With no rule to give the original, the panel takes the marked key without its mark. This
    // differs from keyOf(sign) because the size remains 3.
    const QString unmarked = keyOf(marked("3")).remove("(CFG) ");
    EXPECT_EQ(ui(w).field().originalKey, unmarked);
    EXPECT_EQ(ui(w).field().originalSize, "3");
    w->cmdIFFieldsClear_Click();
    w->cmdIFFieldsOk_Click();
    EXPECT_EQ(itemAt(w, 1), QStringList({unmarked, kSignAlias, "texto", "3", "Sinal"}));
    EXPECT_EQ(rows()[2], QString::fromUtf8("Padrão/transaction/TRA_SinalTransa/3/") + kSignAlias);
    EXPECT_EQ(rules().size(), 1);

    // An item never takes another field's key: the list, then the stored rows, refuse it.
    ExportWizard::addItem(ui(w).lstTransaction, {keyOf(marked("3")), "x", "texto", "3", "Sinal"});
    // Row 3 is the item just added. Clearing it leads to the same unmarked key that row 1 took
    // above, so "OK" must stop on the collision before it changes the list or the tables.
    select(w, 3);
    w->lblConditional_Click(1);
    ui::testing::clear();
    w->cmdIFFieldsClear_Click();
    const QStringList storedRows = rows();
    w->cmdIFFieldsOk_Click();
    EXPECT_EQ(ui::testing::shownTexts(),
              QStringList({QString::fromUtf8("Erro ao salvar configurações de um campo condicional!\r\n35602 - A "
                                             "chave não é exclusiva na coleção.")}));
    EXPECT_TRUE(shownPanel(w));
    EXPECT_EQ(keyAt(w, 3), keyOf(marked("3")));
    EXPECT_EQ(rows(), storedRows);
}

TEST_F(ExportWizardConditionsTest, KeyReleasesSwitchAddAndTheInsertButtons)
{
    store(sample());
    ExportWizard* w = editing();
    w->lblConditional_Click(1);
    // True only when all three are enabled. The opposite is spelled out below for each button,
    // since !inserts() would already hold with one of them off.
    auto inserts = [&] {
        return w->cmdHeader->isEnabled() && w->cmdTransactions->isEnabled() && w->cmdTrailer->isEnabled();
    };
    // One filled box isn't enough: "Adicionar" needs both, and the insert buttons are held back
    // only once both have text.
    type(ui(w).txtIFField, "+");
    EXPECT_FALSE(ui(w).cmdIFFieldADD->isEnabled());
    EXPECT_TRUE(inserts());
    ui(w).txtIFFieldValue->setText("pasted"); // no key release: nothing changes
    EXPECT_FALSE(ui(w).cmdIFFieldADD->isEnabled());
    type(ui(w).txtIFFieldValue, "D");
    EXPECT_TRUE(ui(w).cmdIFFieldADD->isEnabled());
    EXPECT_FALSE(w->cmdHeader->isEnabled() || w->cmdTransactions->isEnabled() || w->cmdTrailer->isEnabled());
    exporting::editorState().editandoCampo = true;
    type(ui(w).txtIFFieldValue, "");
    EXPECT_FALSE(ui(w).cmdIFFieldADD->isEnabled());
    EXPECT_FALSE(w->cmdTransactions->isEnabled()); // an edit is open: no write-back through them
    // Changing the flag doesn't touch the buttons. They are worked out at a key release, hence the
    // second type() with the same empty text.
    exporting::editorState().editandoCampo = false;
    type(ui(w).txtIFFieldValue, "");
    EXPECT_TRUE(inserts());
}

// "Configurar", the panel's boxes, "Adicionar", "OK" and "X " pressed and typed as a user does in
// the shown window.
TEST_F(ExportWizardConditionsTest, ThePanelWorksWithMouseAndKeys)
{
    store(sample());
    // Mouse events need a window that is shown and large enough for the panel's controls to lie
    // inside it.
    host.area.resize(1400, 900);
    host.area.show();
    QCoreApplication::processEvents();
    ExportWizard* w = editing();
    // Pending events are processed after each click, so the panel has opened or closed before the
    // next check.
    auto press = [](QWidget* c) {
        QTest::mouseClick(c, Qt::LeftButton);
        QCoreApplication::processEvents();
    };
    press(ui(w).lblConditional[1]);
    ASSERT_TRUE(shownPanel(w));
    EXPECT_FALSE(ui(w).lstTransaction->isEnabled());
    press(ui(w).Label12);
    EXPECT_FALSE(shownPanel(w));
    EXPECT_TRUE(ui(w).lstTransaction->isEnabled());

    select(w, 1);
    press(ui(w).lblConditional[1]);
    ASSERT_TRUE(shownPanel(w));
    // keyClicks() sends real presses and releases, so the buttons follow without the release that
    // type() adds by hand.
    QTest::keyClicks(ui(w).txtIFField, "+");
    QTest::keyClicks(ui(w).txtIFFieldValue, "DEB");
    ASSERT_TRUE(ui(w).cmdIFFieldADD->isEnabled());
    EXPECT_FALSE(w->cmdTransactions->isEnabled());
    press(ui(w).cmdIFFieldADD);
    press(ui(w).cmdIFFieldsOk);
    EXPECT_FALSE(shownPanel(w));
    EXPECT_TRUE(ui(w).lstTransaction->isEnabled());
    EXPECT_EQ(itemAt(w, 1)[0], keyOf(marked("3")));
    EXPECT_EQ(rules().size(), 1);
}

TEST_F(ExportWizardConditionsTest, ANewLayoutClosesThePanel)
{
    store(sample());
    ExportWizard* w = editing();
    // Turned on before the panel opens, so that the last check can tell a restored state from a
    // button that is simply off after closing.
    ui(w).cmdUp[1]->setEnabled(true);
    w->lblConditional_Click(1);
    addRule(w, "+", "DEB");
    w->cmdNovoTemplate_Click();
    EXPECT_FALSE(shownPanel(w));
    // The rule was added but never accepted with "OK", so starting a new layout must discard it.
    EXPECT_TRUE(rules().isEmpty());
    EXPECT_TRUE(ui(w).lstTransaction->isEnabled() && ui(w).lblEditField[0]->isEnabled() &&
                ui(w).Label2[0]->isEnabled() && ui(w).cmdUp[1]->isEnabled());
}

TEST_F(ExportWizardConditionsTest, AFieldConfiguredInTheWindowExportsWithItsSubstitution)
{
    // The same layout stored by hand with the marked field and its rule: the expected bytes.
    StoredLayout reference = sample("Ref");
    // Not the default, so that the window still opens on "Padrão", the layout stored next.
    reference.isDefault = false;
    reference.transaction[1] = marked("3");
    store(reference);
    rule("Ref", marked("3"), "D", "DEB"); // the sign of a debit is written "D"
    store(sample());
    ASSERT_EQ(exporting::ExportNow(request(st, "Ref")).status, exporting::ExportStatus::Completed);
    const QByteArray expected = readFile(output());
    // Makes sure the reference itself shows the substitution: "T" is the free field, "DEB"
    // replaces the sign and "0" is the currency code. Otherwise two files equally lacking it would
    // compare as equal.
    ASSERT_TRUE(expected.contains("\r\nTDEB0\r\n")) << expected.toStdString();
    // Removed so that the bytes read at the end can only come from the window's own export.
    QFile::remove(output());
    ui::testing::clear();

    ExportWizard* w = ExportWizard::open(true);
    w->cmdEditarTemplate_Click();
    select(w, 1);
    w->lblConditional_Click(1);
    addRule(w, "D", "DEB");
    w->cmdIFFieldsOk_Click();
    // Not saved again: the stored layout already carries the marked field.
    w->CboTemplates_Click(w->CboTemplates->findText(QString::fromUtf8("Padrão")));
    EXPECT_EQ(ui(w).lstTransaction->topLevelItem(1)->text(0), "(CFG) " + kSignAlias);
    w->cmdExport_Click();
    EXPECT_TRUE(shown().contains(QString::fromUtf8("Exportação concluída"))) << shown().join('|').toStdString();
    EXPECT_EQ(readFile(output()), expected);
}

} // namespace
