// The export window driven headless: the load of the default layout, the states, opening,
// deleting, saving (rows, configuration row, rollbacks) and an export of a saved layout.
#include "tests/export/gui/WizardFixture.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QFile>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTreeWidget>

using namespace qor;
using namespace qor::test;
using exporting::ExportWizard;

namespace {

// Two layouts are stored and one of them is the default. The window must show the default unasked,
// fill the schedule from the configuration row, and keep editing off until Editar is clicked.
TEST_F(ExportWizardTest, LoadsTheDefaultLayoutReadOnly)
{
    StoredLayout l = sample();
    // The formats test the mapping from stored text to list entry: "99.990.00" must come up as
    // number entry 3 and the empty date format as entry 0. Entry -1 is what a window without a
    // layout shows.
    l.currencyFormat = "99.990.00";
    l.dateFormat = "";
    store(l);
    StoredLayout other = sample();
    other.name = "Outro";
    other.isDefault = false;
    store(other);
    // The configuration is written before the window opens, because the hour, the period and the
    // schedule type checked below are read from it during loading.
    configure("08:30", "monthly", 15);
    ExportWizard* w = open();
    EXPECT_EQ(w->windowTitle(), "Export Wizard - [Sorbela Vidariziz]");
    EXPECT_EQ(w->txtTemplate->text(), QString::fromUtf8("Padrão"));
    EXPECT_EQ(w->txtFile->text(), "saida.txt");
    EXPECT_TRUE(w->ChkDefault->isChecked());
    EXPECT_EQ(w->CboDate->currentIndex(), 0);
    EXPECT_EQ(w->CboNumber->currentIndex(), 3);
    EXPECT_TRUE(w->OptTipoExport[0]->isChecked());
    EXPECT_EQ(w->CboTemplates->count(), 2);
    // The list offers both names but selects neither: the default is loaded without going through
    // a choice in this box.
    EXPECT_EQ(w->CboTemplates->currentIndex(), -1);
    EXPECT_EQ(texts(ui(w).lstHeader), QStringList({"H", QString::fromUtf8("Número da Companhia")}));
    // Column 3 holds the note. sample() sets a description on the value column, and that is what
    // appears. On the company column it sets an alias and no description, and the alias appears
    // again.
    EXPECT_EQ(texts(ui(w).lstHeader, 3), QStringList({"Nota", QString::fromUtf8("Número da Companhia")}));
    EXPECT_EQ(texts(ui(w).lstTransaction, 3), QStringList({"Nota", QString::fromUtf8("Descrição")}));
    // Colours belong to single cells, so each check names the item and the column: green in column
    // 0 for the fixed text "H", orange in column 3 for the company column.
    EXPECT_EQ(ui(w).lstHeader->topLevelItem(0)->foreground(0).color(), QColor(0, 192, 0));
    EXPECT_EQ(ui(w).lstHeader->topLevelItem(1)->foreground(3).color(), QColor(255, 128, 0));
    EXPECT_TRUE(w->opt_monthly->isChecked());
    EXPECT_EQ(w->cbo_period->currentText(), "15");
    EXPECT_EQ(w->txt_exp_type->text(), "monthly");
    EXPECT_EQ(w->txt_hour->text(), "08:30");
    EXPECT_EQ(w->txtPath->text(), destination);
    // Stored layout shown: Novo, Editar, Apagar, Exportar on; Salvar and the editing controls off.
    EXPECT_TRUE(w->cmdNovoTemplate->isEnabled() && w->cmdEditarTemplate->isEnabled() &&
                w->cmdApagarTemplate->isEnabled() && w->cmdExport->isEnabled());
    // The negated OR fails as soon as one of the four controls is enabled, so it demands that all
    // of them are off.
    EXPECT_FALSE(w->cmdSave->isEnabled() || w->txtTemplate->isEnabled() || w->lstFields->isEnabled() ||
                 w->CboDate->isEnabled());
    // Other tests pick catalog entries by row (4, 11 and 14). An entry added or moved before those
    // rows changes what these tests insert.
    EXPECT_EQ(w->lstFields->topLevelItemCount(), 27);
    shot(w, "stored");
}

// With nothing stored there is no layout to edit, delete or export, yet the window must still open
// without an error and let a first layout be made.
TEST_F(ExportWizardTest, WithoutLayoutsOnlyNovoAndTheScheduleAreUsable)
{
    ExportWizard* w = open();
    EXPECT_TRUE(w->cmdNovoTemplate->isEnabled());
    EXPECT_FALSE(w->cmdEditarTemplate->isEnabled() || w->cmdApagarTemplate->isEnabled() || w->cmdExport->isEnabled() ||
                 w->cmdSave->isEnabled());
    EXPECT_EQ(w->CboDate->currentIndex(), -1);
    EXPECT_EQ(w->CboNumber->currentIndex(), -1);
    EXPECT_TRUE(w->opt_daily->isEnabled());
    w->cmdNovoTemplate_Click();
    EXPECT_TRUE(w->txtTemplate->isEnabled());
    EXPECT_TRUE(w->cmdSave->isEnabled());
    EXPECT_TRUE(exporting::editorState().novoLayout);
    // The test never writes the file name box. While a new layout is being made, typing its name
    // fills the file name as well.
    w->txtTemplate->setText("Novo");
    EXPECT_EQ(w->txtFile->text(), "Novo");
}

// Both layouts carry the default flag. The second has the single transaction field "X", so a
// window that mixed the two or took the later one would show it in the list.
TEST_F(ExportWizardTest, TwoDefaultsLoadOnlyTheFirst)
{
    store(sample());
    StoredLayout b = sample();
    b.name = "B";
    b.transaction = {freeField("X", 1)};
    store(b);
    ExportWizard* w = open();
    EXPECT_EQ(texts(ui(w).lstTransaction), QStringList({"T", QString::fromUtf8("Valor da Transação")}));
}

// Two equal free fields give two items with the same key, which a list refuses with error 35602.
// The load must then be given up as a whole: half a layout on screen could be exported or saved.
TEST_F(ExportWizardTest, DuplicateKeysLeaveTheSafeState)
{
    StoredLayout l = sample();
    l.transaction = {freeField("T", 1), freeField("T", 1)};
    store(l);
    ExportWizard* w = open();
    ASSERT_FALSE(shown().isEmpty());
    // Only the start of the text is compared, up to the error number, so the wording of the error
    // itself may vary.
    EXPECT_TRUE(shown().last().startsWith(
        "Ocorreu um erro ao Acessar os dados na tabela exp_export [GetExportData]\r\n35602 - "));
    EXPECT_EQ(ui(w).lstTransaction->topLevelItemCount(), 0);
    EXPECT_FALSE(w->cmdEditarTemplate->isEnabled() || w->cmdExport->isEnabled());
    // Delete stays on while edit and export are off, so a layout that cannot be loaded can still
    // be removed.
    EXPECT_TRUE(w->cmdApagarTemplate->isEnabled());

    // The messages of the first load are dropped, so that the count below covers just the opening
    // by hand.
    ui::testing::clear();
    // Choosing the same layout from the list reports the same error number under another text than
    // loading it as the default, and it must leave the lists just as empty.
    w->CboTemplates_Click(0);
    ASSERT_EQ(shown().size(), 1);
    EXPECT_TRUE(shown()[0].startsWith("Arquivo Inconsistente. Verifique os Campos e/ou Layout do Arquivo \r\n35602"));
    EXPECT_EQ(ui(w).lstTransaction->topLevelItemCount(), 0);
    EXPECT_FALSE(w->cmdExport->isEnabled());
}

TEST_F(ExportWizardTest, OpeningALayoutKeepsFolderAndSchedule)
{
    store(sample());
    StoredLayout other = sample();
    other.name = "Outro";
    other.isDefault = false;
    other.dateFormat = "DD/MM/AAAA";
    // An empty file type selects the second option button. The default layout of the first test
    // selects the first one.
    other.fileType = "";
    // A layout without header fields proves that opening it empties the header list, which still
    // holds the two fields of the default.
    other.header = {};
    store(other);
    ExportWizard* w = open();
    // This hour is typed and not saved. It must survive the opening of another layout, because the
    // schedule and the folder belong to the configuration and not to a layout.
    w->txt_hour->setText("10:00");
    w->CboTemplates_Click(w->CboTemplates->findText("Outro"));
    EXPECT_EQ(w->txtTemplate->text(), "Outro");
    EXPECT_FALSE(w->ChkDefault->isChecked());
    EXPECT_EQ(w->CboDate->currentText(), "DD/MM/AAAA");
    EXPECT_TRUE(w->OptTipoExport[1]->isChecked());
    EXPECT_EQ(ui(w).lstHeader->topLevelItemCount(), 0);
    EXPECT_EQ(w->txt_hour->text(), "10:00");
    EXPECT_EQ(w->txtPath->text(), destination);
    EXPECT_FALSE(w->cmdSave->isEnabled());
    EXPECT_TRUE(w->cmdEditarTemplate->isEnabled());
}

TEST_F(ExportWizardTest, DeleteAsksThenReopens)
{
    store(sample());
    ExportWizard* w = open();
    // The answer is queued before the click, since the question comes up inside the click handler.
    // After No, all five rows of sample() must remain: two header, two transaction and one trailer
    // field.
    ui::testing::queueAnswer(ui::No);
    w->cmdApagarTemplate_Click();
    EXPECT_EQ(rows().size(), 5);
    ui::testing::queueAnswer(ui::Yes);
    w->cmdApagarTemplate_Click();
    EXPECT_TRUE(rows().isEmpty());
    EXPECT_TRUE(shown().contains("Layout apagado com sucesso !"));
    // The window is asked for again after the deletion, which reopens it. Its only layout is gone,
    // so the name box comes back empty.
    ExportWizard* again = ExportWizard::instance();
    ASSERT_NE(again, nullptr);
    EXPECT_TRUE(again->txtTemplate->text().isEmpty());
}

TEST_F(ExportWizardTest, ScheduleClearAndHourKeys)
{
    ExportWizard* w = open();
    w->opt_weekly->setChecked(true);
    // The entry index is also the period that gets saved (index 2 is stored as "2"), so the eight
    // entries are index 0 and the days 1 to 7. Daily needs no period and empties the box.
    EXPECT_EQ(w->cbo_period->count(), 8);
    EXPECT_TRUE(w->cbo_period->isEnabled());
    w->opt_daily->setChecked(true);
    EXPECT_EQ(w->cbo_period->count(), 0);
    EXPECT_EQ(w->txt_exp_type->text(), "daily");
    w->lbl_exp_clear_Click();
    EXPECT_FALSE(w->opt_daily->isChecked() || w->opt_weekly->isChecked() || w->opt_monthly->isChecked());
    EXPECT_TRUE(w->txt_exp_type->text().isEmpty());
    EXPECT_FALSE(w->cbo_period->isEnabled());
    // Qt widgets ignore key events while disabled, so the hour box is enabled by hand before the
    // keys are sent.
    w->txt_hour->setEnabled(true);
    // After 2, the digit 4 would give hour 24 and is refused; 3 makes it 23. The box adds the
    // colon itself, and 5 and 9 complete 23:59.
    for (const char* k : {"2", "4", "3", "5", "9", "1"}) { // the sixth digit finds the box full
        // The digit's character code serves as the key code, because Qt gives both the same value.
        // The release is sent too, since sendEvent delivers just the event it is given.
        QKeyEvent press(QEvent::KeyPress, k[0], Qt::NoModifier, QString::fromLatin1(k));
        QCoreApplication::sendEvent(w->txt_hour, &press);
        QKeyEvent release(QEvent::KeyRelease, k[0], Qt::NoModifier, QString::fromLatin1(k));
        QCoreApplication::sendEvent(w->txt_hour, &release);
    }
    EXPECT_EQ(w->txt_hour->text(), "23:59");
}

TEST_F(ExportWizardTest, EditAndSaveRewritesRowsAndOnlyTheExportColumns)
{
    store(sample());
    // These two columns are not edited in the window. They get values here so that a save that
    // resets them is noticed.
    core::openIndex().exec("UPDATE cfg_config SET cfg_stu_pwd = 'segredo', cfg_export_auto = 1");
    // A row of another project shows whether the save limits its update to the current one. Both
    // changes are made before the configuration is read into "before".
    core::openIndex().exec("INSERT INTO cfg_config (cfg_project_nickname, cfg_exp_time) VALUES ('Outro', '01:00')");
    const QStringList before = config();
    ExportWizard* w = open();
    w->cmdEditarTemplate_Click();
    EXPECT_TRUE(exporting::editorState().editaLayout);
    EXPECT_TRUE(exporting::editorState().layoutCadastrado);
    // The name is locked during an edit, so the save replaces the rows stored under that same
    // name.
    EXPECT_FALSE(w->txtTemplate->isEnabled());
    w->opt_weekly->setChecked(true);
    w->cbo_period->setCurrentIndex(2);
    w->txt_hour->setText("07:15");
    w->cmdSave_Click();
    EXPECT_TRUE(shown().isEmpty()) << shown().join('|').toStdString();
    // Five rows and not ten: the save removes the old rows of the layout before it writes the new
    // ones.
    EXPECT_EQ(rows().size(), 5);
    EXPECT_EQ(rows()[0], QString::fromUtf8("Padrão/1/header/1/FixedValue/H/H"));
    QStringList after = config();
    ASSERT_EQ(after.size(), 2);
    EXPECT_EQ(after[1], before[1]);
    // A folder path can hold slashes too, so the pieces do not match the columns one to one. The
    // test therefore compares the number of pieces and looks for the values anywhere among them.
    QStringList expected = before[0].split('/');
    const QStringList got = after[0].split('/');
    ASSERT_EQ(expected.size(), got.size());
    EXPECT_TRUE(got.contains("segredo"));
    EXPECT_TRUE(got.contains("weekly") && got.contains("2") && got.contains("07:15"));
    // The reopened window shows the stored default again.
    ASSERT_NE(ExportWizard::instance(), nullptr);
    EXPECT_EQ(ExportWizard::instance()->cbo_period->currentIndex(), 2);
}

TEST_F(ExportWizardTest, NewLayoutNamedLikeAStoredOneIsRefused)
{
    store(sample());
    ExportWizard* w = open();
    w->cmdNovoTemplate_Click();
    // The name differs from "Padrão" by blanks around it and by its first letter's case. The check
    // for an existing layout must ignore both.
    w->txtTemplate->setText(QString::fromUtf8("  padrão "));
    w->txtPath->setText(destination);
    // The inner call adds a field to the header, itemOf reads it back, and the outer call adds the
    // same field to the transactions. The new layout thus has fields when it is saved, and the
    // refusal is about its name.
    ExportWizard::addItem(ui(w).lstTransaction,
                          exporting::ExportWizard::itemOf(ExportWizard::addItem(
                              ui(w).lstHeader, {"%key%FixedValue|A|1|texto|n|A|", "A", "texto", "1", "n"})));
    const QStringList before = rows();
    w->cmdSave_Click();
    EXPECT_EQ(shown(), QStringList({"Layout Já Cadastrado"}));
    EXPECT_EQ(rows(), before);
    EXPECT_EQ(ExportWizard::instance(), w);
}

TEST_F(ExportWizardTest, SaveWithoutConfigurationRowRollsBack)
{
    store(sample());
    ExportWizard* w = open();
    w->cmdEditarTemplate_Click();
    // The row is deleted after the window has loaded and entered the edit, so the failure comes in
    // the save itself. The layout's rows must then be as they were, and the window must stay open
    // with the user's work.
    core::openIndex().exec("DELETE FROM cfg_config");
    const QStringList before = rows();
    w->cmdSave_Click();
    EXPECT_EQ(shown(),
              QStringList({"Erro ao salvar dados do EXPORT WIZARD [SaveData]!\r\n Tabela [cfg_config] vazia. "}));
    EXPECT_EQ(rows(), before);
    EXPECT_EQ(ExportWizard::instance(), w);
}

TEST_F(ExportWizardTest, ASavedLayoutExportsTheSameBytes)
{
    store(sample());
    // The reference file is made straight from the stored layout, without the window.
    ASSERT_EQ(exporting::ExportNow(request(st)).status, exporting::ExportStatus::Completed);
    QFile first(output());
    ASSERT_TRUE(first.open(QIODevice::ReadOnly));
    const QByteArray expected = first.readAll();
    first.close();
    // An empty reference would let two empty files pass as equal.
    ASSERT_FALSE(expected.isEmpty());
    // The reference file is removed so that the one read later can only come from the window's own
    // export.
    QFile::remove(output());
    ui::testing::clear();

    ExportWizard* w = open(true);
    w->cmdEditarTemplate_Click();
    // Entry 1 of both boxes has to stand for formats that write the same bytes as the stored
    // layout does, or the comparison at the end fails.
    w->CboDate->setCurrentIndex(1);
    w->CboNumber->setCurrentIndex(1);
    w->cmdSave_Click();
    ASSERT_TRUE(shown().isEmpty()) << shown().join('|').toStdString();
    // Saving reopens the window, so the pointer is fetched again before it is used. A completed
    // export closes the window, which is why no instance is left at the end.
    w = ExportWizard::instance();
    ASSERT_NE(w, nullptr);
    w->cmdExport_Click();
    EXPECT_TRUE(shown().contains(QString::fromUtf8("Exportação concluída")));
    QFile second(output());
    ASSERT_TRUE(second.open(QIODevice::ReadOnly));
    EXPECT_EQ(second.readAll(), expected);
    EXPECT_EQ(ExportWizard::instance(), nullptr);
}

} // namespace

namespace {

TEST_F(ExportWizardTest, NewLayoutComposedSavedAndReloaded)
{
    StoredLayout old = sample();
    store(old);
    ExportWizard* w = open();
    w->cmdNovoTemplate_Click();
    w->txtTemplate->setText("Composto");
    // The old layout is a default too, and of two defaults the first one is loaded. That
    // "Composto" appears after the save shows that the old one has lost its flag.
    w->ChkDefault->setChecked(true);
    w->CboNumber->setCurrentIndex(1);
    // Catalog entry 15 ("Valor da Transação") twice in the transactions: the second is numbered.
    w->lstFields->topLevelItem(14)->setCheckState(0, Qt::Checked);
    w->InsertInto(1);
    w->InsertInto(1);
    w->InsertInto(0); // not a header field: passed over
    EXPECT_EQ(ui(w).lstHeader->topLevelItemCount(), 0);
    ASSERT_EQ(ui(w).lstTransaction->topLevelItemCount(), 2);
    // The key's parts are table, column, size, type, note and label. The number goes into the note
    // and leaves the label alone, which keeps the two keys different; a list cannot hold the same
    // key twice.
    EXPECT_EQ(ExportWizard::itemOf(ui(w).lstTransaction->topLevelItem(1)).key,
              QString::fromUtf8("%key%TRA_Transacao|TRA_ValTransa|17|moeda|Valor da Transação1|Valor da Transação|"));
    // The entry is unchecked so that the free field is the one source for the next insertions.
    w->lstFields->topLevelItem(14)->setCheckState(0, Qt::Unchecked);
    ui(w).txtFieldFree->setText("X");
    // Without a size the free field is refused with a message and nothing is added, which is why
    // the trailer holds one item after the second try.
    w->InsertInto(2);
    EXPECT_EQ(shown(), QStringList({"Por favor informe o [Tamanho]!"}));
    ui(w).txtSize->setText("3");
    ui(w).cbType->setCurrentIndex(2);
    ui(w).txtObs->setText("nota");
    w->InsertInto(2);
    ASSERT_EQ(ui(w).lstTrailer->topLevelItemCount(), 1);
    EXPECT_EQ(ExportWizard::itemOf(ui(w).lstTrailer->topLevelItem(0)).key, "%key%FixedValue|X|3|texto|nota|X|");
    shot(w, "composing");
    // The message about the size is still recorded and would break the check that the save says
    // nothing.
    ui::testing::clear();
    w->cmdSave_Click();
    ASSERT_TRUE(shown().isEmpty()) << shown().join('|').toStdString();
    ExportWizard* again = ExportWizard::instance();
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->txtTemplate->text(), "Composto");
    EXPECT_EQ(texts(ui(again).lstTransaction, 3),
              QStringList({QString::fromUtf8("Valor da Transação"), QString::fromUtf8("Valor da Transação1")}));
    EXPECT_EQ(ui(again).lstTrailer->topLevelItem(0)->foreground(0).color(), QColor(0, 192, 0));
}

} // namespace

namespace {

TEST_F(ExportWizardTest, CheckingACatalogEntryLeavesOnlyItAndEmptiesTheFreeField)
{
    ExportWizard* w = open();
    w->cmdNovoTemplate_Click();
    // Row 11 is checked first, then free text is typed. Checking row 4 must undo both, so that an
    // insertion has a single source.
    w->lstFields->topLevelItem(11)->setCheckState(0, Qt::Checked);
    ui(w).txtFieldFree->setText("abc");
    w->lstFields->topLevelItem(4)->setCheckState(0, Qt::Checked);
    int checked = 0;
    // Each comparison adds 0 or 1, so the sum is the number of checked entries; a total of 1
    // proves that row 11 was unchecked.
    for (int i = 0; i < w->lstFields->topLevelItemCount(); ++i)
        checked += w->lstFields->topLevelItem(i)->checkState(0) == Qt::Checked;
    EXPECT_EQ(checked, 1);
    EXPECT_EQ(w->lstFields->topLevelItem(4)->checkState(0), Qt::Checked);
    EXPECT_TRUE(ui(w).txtFieldFree->text().isEmpty());
    w->lblClearFields_Click();
    EXPECT_EQ(w->lstFields->topLevelItem(4)->checkState(0), Qt::Unchecked);
}

} // namespace
