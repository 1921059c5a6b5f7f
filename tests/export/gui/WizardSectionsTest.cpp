// The export window's section lists and free-field frame driven headless: clicks and their
// labels, moves, removals, the size edit and its write-back, the input filters, placements
// refused after removals and a section of 200 fields.
#include "tests/export/gui/WizardFixture.h"

#include <QApplication>
#include <QClipboard>
#include <QGroupBox>
#include <QLabel>
#include <QMouseEvent>
#include <QTest>

using namespace qor;
using namespace qor::test;

namespace {

// Drives the export window without a screen: a test opens it, fills its free-field boxes or checks
// catalog entries, and calls the same handlers that the buttons call. Sections are numbered 0 for
// the header, 1 for the transactions and 2 for the trailer, and that index picks the list, arrows
// and labels. Results are read back from the lists, from the global editor state and from the
// recorded messages, so a test that clears no messages still sees those of its earlier steps.
// Answers to questions must be queued before the click that asks them. The last test goes on to
// the exported file and compares its bytes.
class WizardSectionsTest : public ExportWizardTest {
protected:
    // A new layout being composed.
    ExportWizard* compose()
    {
        // Starting a new layout comes before clearing the recorded messages, so whatever opening
        // the window showed is dropped and a later check of shown() sees the test's own messages.
        ExportWizard* w = open();
        w->cmdNovoTemplate_Click();
        ui::testing::clear();
        return w;
    }
    // Item views receive mouse events on their viewport, so the event goes there and not to the
    // list itself. On a release Qt reports the released button as no longer held, hence NoButton
    // for the held buttons in that one case.
    static void mouse(QTreeWidget* list, QEvent::Type type)
    {
        QMouseEvent e(type, QPointF(2, 2), QPointF(2, 2), Qt::LeftButton,
                      type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(list->viewport(), &e);
    }
    // A click in a list, on row `row` (selected first) or on its empty part.
    static void click(QTreeWidget* list, int row = -1)
    {
        // The point sent is fixed at (2, 2), so the row comes from this selection and not from the
        // position. Without a row the selection stays as it was.
        if (row >= 0)
            list->setCurrentItem(list->topLevelItem(row));
        mouse(list, QEvent::MouseButtonRelease);
    }
    // Follows the order Qt uses for a real double click: a first release, the double-click event,
    // then a second release. The click handler therefore runs as well as the double-click handler.
    static void doubleClick(QTreeWidget* list, int row = -1)
    {
        click(list, row);
        mouse(list, QEvent::MouseButtonDblClick);
        mouse(list, QEvent::MouseButtonRelease);
    }
    // Delivers the event to the list itself, since focus belongs to the widget and not to its
    // viewport. The real focus does not move; just the handler runs.
    static void focusIn(QTreeWidget* list)
    {
        QFocusEvent e(QEvent::FocusIn, Qt::MouseFocusReason);
        QCoreApplication::sendEvent(list, &e);
    }
    static void check(ExportWizard* w, int entry) { w->lstFields->topLevelItem(entry)->setCheckState(0, Qt::Checked); }
    // Fills the boxes by code, which does not count as typing, so checked catalog entries stay
    // checked. `type` is an index of the type box: 1 is a number, 2 text and 4 money, while -1 and
    // 0 mean no type.
    static void freeField(ExportWizard* w, const QString& content, const QString& size, int type, const QString& note)
    {
        w->txtFieldFree->setText(content);
        w->txtSize->setText(size);
        w->cbType->setCurrentIndex(type);
        w->txtObs->setText(note);
    }
    // The key is the text that identifies a field and carries its parts. Tests compare keys and
    // not shown texts when order matters, because a move may change the text shown but not the
    // key.
    static QString key(const QTreeWidget* list, int row) { return ExportWizard::itemOf(list->topLevelItem(row)).key; }
    static QStringList keys(const QTreeWidget* list)
    {
        QStringList out;
        for (int i = 0; i < list->topLevelItemCount(); ++i)
            out << key(list, i);
        return out;
    }
    static int selectedRow(const QTreeWidget* list)
    {
        // Gives -1 both for no selection and for several selected rows, so a check against a row
        // number also proves that nothing else is selected.
        const auto rows = list->selectedItems();
        return rows.size() == 1 ? list->indexOfTopLevelItem(rows.first()) : -1;
    }
    // True when all three links of the section are on. Its negation is weaker than anyLabelOn()
    // being false: after a focus event one link is still on, yet this returns false.
    static bool labelsOn(ExportWizard* w, int s)
    {
        return w->lblEditField[s]->isEnabled() && w->lblExcluirSel[s]->isEnabled() &&
               w->lblExcluirTodos[s]->isEnabled();
    }
    static bool anyLabelOn(ExportWizard* w)
    {
        for (int s = 0; s < 3; ++s)
            if (w->lblEditField[s]->isEnabled() || w->lblExcluirSel[s]->isEnabled() ||
                w->lblExcluirTodos[s]->isEnabled())
                return true;
        return false;
    }
    // Five header fields: three free ones around the catalog's "Data Atual" and "Hora Atual".
    void fiveInTheHeader(ExportWizard* w)
    {
        // The order of placing gives the rows: A, date, time, D, E at 0 to 4. The free fields
        // differ in size, type and note, so a mix-up between rows shows in any column.
        freeField(w, "A", "1", 2, "na");
        w->InsertInto(0);
        check(w, 21); // "Data Atual"
        w->InsertInto(0);
        check(w, 22); // "Hora Atual"
        w->InsertInto(0);
        freeField(w, "D", "2", 1, "nd");
        w->InsertInto(0);
        freeField(w, "E", "3", 4, "ne");
        w->InsertInto(0);
        // A fatal assertion leaves just this helper, not the calling test, which then goes on with
        // fewer fields and fails on its own checks.
        ASSERT_EQ(w->lstHeader->topLevelItemCount(), 5);
        ASSERT_TRUE(shown().isEmpty()) << shown().join('|').toStdString();
    }
};

// Follows the section name and the links through clicks on empty and filled lists. A click sets
// the section in both cases, but the links come on where the list holds a field.
TEST_F(WizardSectionsTest, ClicksSetTheSectionAndItsLabels)
{
    ExportWizard* w = compose();
    for (int s = 0; s < 3; ++s) // link labels never take the focus from a list
        EXPECT_EQ(w->lblExcluirSel[s]->focusPolicy(), Qt::NoFocus);
    freeField(w, "T", "1", 2, "n");
    w->InsertInto(1);
    // The trailer is empty here while the transactions hold one field, which separates setting the
    // section from switching the links on.
    click(w->lstTrailer);
    EXPECT_EQ(exporting::editorState().secaoAtual, "Trailer");
    EXPECT_FALSE(anyLabelOn(w));
    EXPECT_TRUE(w->lblConditional[1]->isEnabled()); // only the transactions' click touches it

    click(w->lstTransaction, 0);
    EXPECT_EQ(exporting::editorState().secaoAtual, "Transaction");
    EXPECT_TRUE(labelsOn(w, 1) && w->lblConditional[1]->isEnabled());
    EXPECT_FALSE(labelsOn(w, 0) || labelsOn(w, 2));

    // Receiving the focus (by keyboard, or back after a move) switches two of them off.
    focusIn(w->lstTransaction);
    EXPECT_FALSE(w->lblEditField[1]->isEnabled() || w->lblExcluirSel[1]->isEnabled());
    EXPECT_TRUE(w->lblExcluirTodos[1]->isEnabled());

    // The header is empty, so this click turns on none of its links and also switches off those
    // left on for the transactions.
    click(w->lstHeader);
    EXPECT_EQ(exporting::editorState().secaoAtual, "Header");
    EXPECT_FALSE(anyLabelOn(w));
    EXPECT_TRUE(w->lblConditional[1]->isEnabled());
    // No row is passed: the row chosen earlier stays selected, and the click brings back the two
    // links that the focus event had switched off.
    click(w->lstTransaction);
    EXPECT_TRUE(labelsOn(w, 1));

    // A disabled list takes no click.
    w->lstTrailer->setEnabled(false);
    click(w->lstTrailer);
    EXPECT_EQ(exporting::editorState().secaoAtual, "Transaction");
}

// A double click moves the arrows' enabled state to its own section. In the header it also shows
// the field's key as a message, which the transactions do not do.
TEST_F(WizardSectionsTest, DoubleClicksSwitchTheArrowsAndShowTheHeaderKey)
{
    ExportWizard* w = compose();
    // Entry 0 of the catalog goes into the header and a free field into the transactions, so both
    // lists have a row to double-click.
    check(w, 0);
    w->InsertInto(0);
    freeField(w, "T", "1", 2, "n");
    w->InsertInto(1);
    ui::testing::clear();
    doubleClick(w->lstTransaction, 0);
    EXPECT_TRUE(w->cmdUp[1]->isEnabled() && w->cmdDown[1]->isEnabled());
    EXPECT_TRUE(shown().isEmpty());
    doubleClick(w->lstHeader, 0);
    EXPECT_TRUE(w->cmdUp[0]->isEnabled() && w->cmdDown[0]->isEnabled());
    EXPECT_FALSE(w->cmdUp[1]->isEnabled() || w->cmdDown[1]->isEnabled());
    // One message, although doubleClick() sends two releases besides the double click: a plain
    // click must not show the key.
    ASSERT_EQ(ui::testing::shown().size(), 1);
    // The parts after the prefix are split by bars. Here the table is EMP_Empresa, the column
    // EMP_NumComp, the size 4 and the type a number; later tests rewrite the third part when a
    // size is edited.
    EXPECT_EQ(ui::testing::shown()[0].text,
              QString::fromUtf8("%key%EMP_Empresa|EMP_NumComp|4|número|Número da Companhia|Número da Companhia|HT"));
    EXPECT_EQ(ui::testing::shown()[0].style, ui::OKOnly);
    EXPECT_EQ(ui::testing::shown()[0].title, ui::kAppTitle);
    // An empty list switches its own arrows off and leaves the others'.
    ui::testing::clear();
    doubleClick(w->lstTrailer);
    EXPECT_FALSE(w->cmdUp[2]->isEnabled() || w->cmdDown[2]->isEnabled());
    EXPECT_TRUE(w->cmdUp[0]->isEnabled());
    EXPECT_TRUE(shown().isEmpty());
    EXPECT_EQ(w->cmdUp[0]->toolTip(), "Mover o item selecionado para cima...");
    EXPECT_TRUE(w->cmdUp[1]->toolTip().isEmpty());
}

// A move swaps two neighbours and rebuilds the items from their keys. The test covers the swap,
// the rebuilt columns, both ends of the list, a missing selection and a list too short to move in.
TEST_F(WizardSectionsTest, MovesRebuildTheItemsFromTheirKeys)
{
    ExportWizard* w = compose();
    fiveInTheHeader(w);
    // Before a move, a catalog field shows its short name in both columns. After it, both show the
    // longer alias, so these two lines fix the starting point for the comparison below.
    EXPECT_EQ(texts(w->lstHeader, 0)[1], "Data Atual");
    EXPECT_EQ(texts(w->lstHeader, 3)[1], "Data Atual");
    const QStringList before = keys(w->lstHeader);

    // Up on the third of five: the second and third trade places, the moved one selected.
    w->lstHeader->setCurrentItem(w->lstHeader->topLevelItem(2));
    w->cmdUp_Click(0);
    EXPECT_EQ(keys(w->lstHeader), QStringList({before[0], before[2], before[1], before[3], before[4]}));
    EXPECT_EQ(selectedRow(w->lstHeader), 1);
    // Every item is rebuilt by the move's rule: catalog fields show their alias twice.
    EXPECT_EQ(texts(w->lstHeader),
              QStringList({"A", "Hora Atual Formato HHMMSS", "Data Atual Formato DDMMAAAA", "D", "E"}));
    shot(w, "moved");
    EXPECT_EQ(texts(w->lstHeader, 3),
              QStringList({"na", "Hora Atual Formato HHMMSS", "Data Atual Formato DDMMAAAA", "nd", "ne"}));
    // Free fields keep content, type, size, note and green.
    EXPECT_EQ(texts(w->lstHeader, 1), QStringList({"texto", kNumero, "data", kNumero, "moeda"}));
    EXPECT_EQ(texts(w->lstHeader, 2), QStringList({"1", "6", "10", "2", "3"}));
    // The colour tells the two kinds of field apart, green for a free field and orange for a
    // catalog one. It has to be set again on rebuilt items, as the old colours are not part of the
    // key.
    EXPECT_EQ(w->lstHeader->topLevelItem(4)->foreground(3).color(), QColor(0, 192, 0));
    EXPECT_EQ(w->lstHeader->topLevelItem(1)->foreground(2).color(), QColor(255, 128, 0));

    // Works on the row the move up left selected, row 1. Going down returns it to row 2 and
    // restores the first order, so the selection must follow the moved field.
    w->cmdDown_Click(0);
    EXPECT_EQ(keys(w->lstHeader), before);
    EXPECT_EQ(selectedRow(w->lstHeader), 2);

    // First up, last down: nothing.
    w->lstHeader->setCurrentItem(w->lstHeader->topLevelItem(0));
    w->cmdUp_Click(0);
    w->lstHeader->setCurrentItem(w->lstHeader->topLevelItem(4));
    w->cmdDown_Click(0);
    EXPECT_EQ(keys(w->lstHeader), before);
    EXPECT_EQ(selectedRow(w->lstHeader), 4);
    EXPECT_TRUE(shown().isEmpty());

    // Two or more items and none selected: the failure, the list untouched.
    w->lstHeader->clearSelection();
    w->cmdDown_Click(0);
    ASSERT_EQ(shown().size(), 1);
    // Just the start of the text is compared: the heading, the line break and the error number.
    // What follows the number is left open.
    EXPECT_TRUE(shown()[0].startsWith("Erro ao Mover Itens da Lista\r\n91 ")) << shown()[0].toStdString();
    EXPECT_EQ(ui::testing::shown()[0].style, ui::Critical);
    EXPECT_EQ(ui::testing::shown()[0].title, ui::kAppTitle);
    EXPECT_EQ(keys(w->lstHeader), before);

    // One item: nothing, not even a message.
    ui::testing::clear();
    // The trailer gets a single field and no selection. Five unselected items gave an error above,
    // so the number of items has to be checked before the selection is used.
    freeField(w, "T", "1", 2, "n");
    w->InsertInto(2);
    w->lstTrailer->clearSelection();
    w->cmdUp_Click(2);
    w->cmdDown_Click(2);
    EXPECT_EQ(texts(w->lstTrailer), QStringList{"T"});
    EXPECT_TRUE(shown().isEmpty());
}

// Separates a move that changes nothing from one that does. The first leaves focus and links
// alone; the second focuses the list, and that switches off two of the three links as a side
// effect.
TEST_F(WizardSectionsTest, AMoveGivesItsListTheFocusAndItsLabelsGoOff)
{
    ExportWizard* w = compose();
    fiveInTheHeader(w);
    // Qt gives keyboard focus to widgets of the active window, so hasFocus() below would stay
    // false without this.
    QApplication::setActiveWindow(w); // a window of its own
    click(w->lstHeader, 2);
    ASSERT_TRUE(labelsOn(w, 0));
    // The first item up: nothing moves, the focus stays on the arrow.
    w->lstHeader->setCurrentItem(w->lstHeader->topLevelItem(0));
    // The arrow is switched on by hand because no double click did it here, and a disabled button
    // cannot take the focus.
    w->cmdUp[0]->setEnabled(true);
    w->cmdUp[0]->setFocus();
    w->cmdUp_Click(0);
    EXPECT_TRUE(w->cmdUp[0]->hasFocus());
    EXPECT_TRUE(labelsOn(w, 0));
    // A move hands the focus back to the list, whose focus handler switches two labels off.
    w->cmdDown[0]->setEnabled(true);
    w->cmdDown[0]->setFocus();
    w->cmdDown_Click(0);
    EXPECT_TRUE(w->lstHeader->hasFocus());
    EXPECT_FALSE(w->lblEditField[0]->isEnabled() || w->lblExcluirSel[0]->isEnabled());
    EXPECT_TRUE(w->lblExcluirTodos[0]->isEnabled());
}

// Saves a layout after a move and reads the order back twice, from the window shown after the save
// and from the stored rows.
TEST_F(WizardSectionsTest, MovedOrderIsTheSavedOrder)
{
    ExportWizard* w = compose();
    w->txtTemplate->setText("Movido");
    w->ChkDefault->setChecked(true);
    w->txtPath->setText(destination);
    w->CboDate->setCurrentIndex(1);
    w->CboNumber->setCurrentIndex(1);
    fiveInTheHeader(w);
    freeField(w, "T", "1", 2, "n");
    w->InsertInto(1);
    w->lstHeader->setCurrentItem(w->lstHeader->topLevelItem(2));
    w->cmdUp_Click(0);
    // Taken before the save, as the window is fetched anew afterwards and `w` is not used again.
    const QStringList moved = keys(w->lstHeader);
    w->cmdSave_Click();
    ASSERT_TRUE(shown().isEmpty()) << shown().join('|').toStdString();
    ExportWizard* again = ExportWizard::instance();
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(keys(again->lstHeader), moved);
    // Sorted by rowid, the order in which the rows were written. The loop then proves that
    // exp_order runs 1 to 5 in that same order, which sorting by exp_order would hide.
    const db::RecordSet rs = core::openIndex(db::Mode::ReadOnly)
                                 .query("SELECT exp_order, exp_field FROM exp_export WHERE exp_type = 'header'"
                                        " ORDER BY rowid");
    ASSERT_EQ(rs.count(), 5);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(rs.row(i)[0].toInt(), i + 1);
    // The time field was placed third and moved up once, so it must be the second row, index 1.
    EXPECT_EQ(rs.row(1)[1].toString(), "Time");
}

// Covers removing the selected field, which asks nothing, and emptying a section, which asks
// first. Both end a running edit, but the recorded texts are rebuilt only when the whole section
// is emptied.
TEST_F(WizardSectionsTest, RemovingOneOrAllFields)
{
    ExportWizard* w = compose();
    fiveInTheHeader(w);
    const QStringList before = keys(w->lstHeader);
    exporting::EditorState& editor = exporting::editorState();

    // Nothing selected: nothing removed.
    w->lstHeader->clearSelection();
    w->lblExcluirSel_Click(0);
    EXPECT_EQ(w->lstHeader->topLevelItemCount(), 5);
    // "Excluir Selecionado" asks nothing; the others keep their order; the texts stay recorded.
    editor.editandoCampo = true;
    w->lstHeader->setCurrentItem(w->lstHeader->topLevelItem(1));
    w->lblExcluirSel_Click(0);
    EXPECT_EQ(keys(w->lstHeader), QStringList({before[0], before[2], before[3], before[4]}));
    EXPECT_TRUE(shown().isEmpty());
    EXPECT_FALSE(editor.editandoCampo);
    // The list now has four items and the recorded texts still five. Code that reads both must not
    // assume equal lengths after a single removal.
    EXPECT_EQ(editor.arrays[0].size(), 5);

    // "Limpar" asks; No keeps the list, the texts and the editing flag.
    editor.editandoCampo = true;
    // The answer is queued first because the question takes it as soon as it is shown, inside the
    // click handler.
    ui::testing::queueAnswer(ui::No);
    w->lblExcluirTodos_Click(0);
    ASSERT_EQ(ui::testing::shown().size(), 1);
    EXPECT_EQ(ui::testing::shown()[0].text, "Confirma Excluir todos os Registros do Header?");
    EXPECT_EQ(ui::testing::shown()[0].title, QString::fromUtf8("Atenção !"));
    EXPECT_EQ(ui::testing::shown()[0].style, ui::YesNo | ui::Question);
    EXPECT_EQ(w->lstHeader->topLevelItemCount(), 4);
    EXPECT_EQ(editor.arrays[0].size(), 5);
    EXPECT_TRUE(editor.editandoCampo);
    // Yes empties the list and rebuilds the texts from the lists.
    ui::testing::queueAnswer(ui::Yes);
    w->lblExcluirTodos_Click(0);
    EXPECT_EQ(w->lstHeader->topLevelItemCount(), 0);
    EXPECT_TRUE(editor.arrays[0].isEmpty());
    EXPECT_FALSE(editor.editandoCampo);
    // An empty list asks nothing.
    ui::testing::clear();
    // Section 0 was emptied just above and section 2 never held a field, so both calls must return
    // before they ask anything. No answer is queued for them.
    w->lblExcluirTodos_Click(0);
    w->lblExcluirTodos_Click(2);
    EXPECT_TRUE(shown().isEmpty());
    freeField(w, "T", "1", 2, "n");
    w->InsertInto(1);
    // The transactions now hold one field, so the question appears. Its wording differs from the
    // header's, and answering No is enough to read it.
    ui::testing::queueAnswer(ui::No);
    w->lblExcluirTodos_Click(1);
    EXPECT_EQ(shown(), QStringList{"Confirma Excluir todos os Registros das Transactions?"});
}

// The arrows and links of a section and the free-field frame, pressed and typed as a user does
// in the shown window.
TEST_F(WizardSectionsTest, SectionAndFreeFieldControlsWorkWithMouseAndKeys)
{
    ExportWizard* w = compose();
    // Simulated clicks need real positions. The area is sized and shown, and the events processed,
    // so that rows and buttons have their final places before anything is pressed.
    host.area.resize(1400, 900);
    host.area.show();
    QCoreApplication::processEvents();
    fiveInTheHeader(w);
    const QStringList before = keys(w->lstHeader);
    // Events are processed after each press so that queued work, such as focus changes and
    // repaints, is done before the next check.
    auto press = [](QWidget* c) {
        QTest::mouseClick(c, Qt::LeftButton);
        QCoreApplication::processEvents();
    };
    auto pressRow = [](QTreeWidget* list, int row, bool twice = false) {
        // The click lands in the middle of the row, so here the position chooses the item, unlike
        // in click(), which selects it by code.
        const QPoint p = list->visualItemRect(list->topLevelItem(row)).center();
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, p);
        if (twice)
            QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, p);
        QCoreApplication::processEvents();
    };

    // A double click switches the header's arrows on (and shows the key); the arrows move.
    pressRow(w->lstHeader, 2, true);
    EXPECT_EQ(shown(), QStringList{before[2]});
    ASSERT_TRUE(w->cmdUp[0]->isEnabled() && w->cmdDown[0]->isEnabled());
    // Pressed through the real button, which works only while enabled. The move puts the focus
    // back on the list, and the down arrow must still be on for the next press.
    press(w->cmdUp[0]);
    EXPECT_EQ(keys(w->lstHeader), QStringList({before[0], before[2], before[1], before[3], before[4]}));
    EXPECT_EQ(selectedRow(w->lstHeader), 1);
    press(w->cmdDown[0]);
    EXPECT_EQ(keys(w->lstHeader), before);

    // A click switches the links on; "Excluir Selecionado", then "Limpar" after its question.
    pressRow(w->lstHeader, 0);
    ASSERT_TRUE(labelsOn(w, 0));
    press(w->lblExcluirSel[0]);
    EXPECT_EQ(keys(w->lstHeader), before.mid(1));
    ui::testing::clear();
    ui::testing::queueAnswer(ui::Yes);
    press(w->lblExcluirTodos[0]);
    EXPECT_EQ(shown(), QStringList{"Confirma Excluir todos os Registros do Header?"});
    EXPECT_EQ(w->lstHeader->topLevelItemCount(), 0);

    // Typing a free field unchecks the catalog; the size box takes digits only.
    check(w, 21);
    w->txtFieldFree->setFocus();
    QTest::keyClicks(w->txtFieldFree, "Livre");
    EXPECT_EQ(w->lstFields->topLevelItem(21)->checkState(0), Qt::Unchecked);
    // The letter is dropped and the digit kept: keys arrive one at a time, so each is judged
    // alone. A paste of the same mix is refused as a whole.
    QTest::keyClicks(w->txtSize, "x7");
    EXPECT_EQ(w->txtSize->text(), "7");
    w->cbType->setCurrentIndex(2);
    QTest::keyClicks(w->txtObs, "nota");
    press(w->cmdTransactions);
    ASSERT_EQ(w->lstTransaction->topLevelItemCount(), 1);
    EXPECT_EQ(w->lstTransaction->topLevelItem(0)->text(2), "7");

    // "Editar Campo" opens the field's size, "Atualizar" writes it back.
    pressRow(w->lstTransaction, 0);
    press(w->lblEditField[1]);
    EXPECT_EQ(w->fraFreeField->title(), QString::fromUtf8("Edição de Campo"));
    EXPECT_EQ(w->txtSize->text(), "7");
    // Emptied first, since typing would otherwise add to the 7 that the edit put there.
    w->txtSize->clear();
    QTest::keyClicks(w->txtSize, "9");
    press(w->cmdRefresh);
    EXPECT_EQ(w->fraFreeField->title(), "Campo Livre");
    EXPECT_EQ(w->lstTransaction->topLevelItem(0)->text(2), "9");
    EXPECT_TRUE(key(w->lstTransaction, 0).contains("|9|"));
}

// Runs place, place, remove, place, place for catalog and free fields. A new field is numbered
// from what the list holds, so after a removal a number can come up twice, and the second field
// with it is refused.
TEST_F(WizardSectionsTest, PlacingAgainAKeyTheListHoldsIsRefused)
{
    ExportWizard* w = compose();
    struct Case {
        int section;
        int entry; // catalog entry, or -1 for a free field
        QString message;
    };
    // The messages are compared letter by letter. The header and the trailer name their button and
    // an error number; the transactions give one short text for both kinds of field.
    const Case cases[] = {
        {0, 0,
         "Ocorreu um problema ao tentar selecionar algum item da lista. Tente novamente.[cmdHeader]\r\n35602 - A chave "
         "não é exclusiva na coleção."},
        {1, 14, "Campo em branco não foi inserido. Tente novamente."},
        {2, -1,
         "Ocorreu um problema ao tentar selecionar algum iten da lista. Tente novamente.[cmdTrailer]\r\n35602 - A "
         "chave não é exclusiva na coleção."},
        {1, -1, "Campo em branco não foi inserido. Tente novamente."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.section);
        QTreeWidget* list = w->sectionList(c.section);
        // The transactions come up twice in the cases, so the list may already hold fields. For
        // the last case `start` is 2, and the rows and counts below are taken from there.
        const int start = list->topLevelItemCount();
        auto place = [&] {
            if (c.entry >= 0) {
                check(w, c.entry);
            } else {
                w->lblClearFields_Click();
                freeField(w, "X", "2", 2, "n");
            }
            w->InsertInto(c.section);
        };
        // Twice, the second removed, then placed again: it takes the number 2 ...
        place();
        place();
        // With an empty list this removes row 1 and leaves one field. The next placing makes two
        // again, and the one after that asks for the number the second already has.
        list->setCurrentItem(list->topLevelItem(start + 1));
        w->lblExcluirSel_Click(c.section);
        place();
        ASSERT_EQ(list->topLevelItemCount(), start + 2);
        ASSERT_TRUE(shown().isEmpty()) << shown().join('|').toStdString();
        // ... and so does the next one, which the list already holds.
        place();
        // The refused field must not be half added: the count stays at start + 2, with exactly one
        // message.
        EXPECT_EQ(list->topLevelItemCount(), start + 2);
        ASSERT_EQ(ui::testing::shown().size(), 1);
        EXPECT_EQ(ui::testing::shown()[0].text, QString::fromUtf8(c.message.toUtf8()));
        EXPECT_EQ(ui::testing::shown()[0].style, ui::Critical);
        EXPECT_EQ(ui::testing::shown()[0].title, "Export Wizard");
        ui::testing::clear();
        // The refused entry is still chosen in the window. Clearing it keeps it out of the next
        // case, which places another one.
        w->lblClearFields_Click();
        w->txtFieldFree->clear();
    }
}

// Follows one edit from opening to write-back. While it runs the window is locked down to the size
// box and its button, and the end of the edit has to open everything again.
TEST_F(WizardSectionsTest, TheSizeOfACatalogFieldIsEditedAndWrittenBack)
{
    ExportWizard* w = compose();
    check(w, 5); // "Registro Funcional - Matrícula", size 10
    w->InsertInto(1);
    w->lblClearFields_Click();
    check(w, 0);
    w->InsertInto(0);
    w->lblClearFields_Click();
    const QString original = key(w->lstTransaction, 0);
    exporting::EditorState& editor = exporting::editorState();

    click(w->lstHeader, 0); // the header clicked last, the transactions' field edited
    w->lstTransaction->setCurrentItem(w->lstTransaction->topLevelItem(0));
    // The section comes from the argument, not from the last click: the header was clicked last,
    // yet the state below must say Transaction.
    w->lblEditField_Click(1);
    EXPECT_EQ(w->fraFreeField->title(), QString::fromUtf8("Edição de Campo"));
    EXPECT_EQ(w->txtFieldFree->text(), QString::fromUtf8("Registro Funcional - Matrícula"));
    EXPECT_EQ(w->txtObs->text(), QString::fromUtf8("Matrícula"));
    EXPECT_EQ(w->txtSize->text(), "10");
    EXPECT_EQ(w->cbType->currentIndex(), 1);
    // For a catalog field the content, note and type are fixed by the catalog, so just the size is
    // open to change.
    EXPECT_FALSE(w->txtFieldFree->isEnabled() || w->txtObs->isEnabled() || w->cbType->isEnabled());
    EXPECT_TRUE(w->txtSize->isEnabled() && w->cmdRefresh->isEnabled());
    // The lists are locked too, so the selected row cannot change while its size is being edited.
    EXPECT_FALSE(w->lstFields->isEnabled() || w->lstHeader->isEnabled() || w->lstTransaction->isEnabled());
    EXPECT_FALSE(w->cmdHeader->isEnabled() || w->cmdTransactions->isEnabled() || w->cmdTrailer->isEnabled());
    EXPECT_FALSE(w->lblExcluirSel[0]->isEnabled() || w->lblExcluirTodos[2]->isEnabled());
    EXPECT_TRUE(editor.editandoCampo && editor.insereTransaction && !editor.insereHeader && !editor.insereTrailer);
    EXPECT_EQ(editor.indiceCampo, 1);
    EXPECT_EQ(editor.secaoAtual, "Transaction");
    shot(w, "size-edit");

    // What would enable the insert buttons leaves them off during the edit.
    w->EnableInsertButtons(true);
    EXPECT_FALSE(w->cmdTransactions->isEnabled());

    // An empty size is refused and changes nothing.
    w->txtSize->clear();
    // The refusal leaves the edit open with its title and key unchanged, so the user can enter a
    // size and try again.
    w->cmdRefresh_Click();
    EXPECT_EQ(shown(), QStringList{"Por favor informe o [Tamanho]!"});
    EXPECT_TRUE(editor.editandoCampo);
    EXPECT_EQ(key(w->lstTransaction, 0), original);
    EXPECT_EQ(w->fraFreeField->title(), QString::fromUtf8("Edição de Campo"));

    ui::testing::clear();
    w->txtSize->setText("12");
    w->cmdRefresh_Click();
    EXPECT_TRUE(shown().isEmpty());
    // The third part goes from 10 to 12 and the other parts stay, including the empty one after
    // the last bar.
    EXPECT_EQ(key(w->lstTransaction, 0),
              QString::fromUtf8("%key%CMR_CardMember|CMR_RegFunc|12|número|Matrícula|Registro Funcional - "
                                "Matrícula|"));
    EXPECT_EQ(w->lstTransaction->topLevelItem(0)->text(2), "12");
    EXPECT_EQ(w->lstTransaction->topLevelItem(0)->text(0), QString::fromUtf8("Registro Funcional - Matrícula"));
    EXPECT_EQ(w->fraFreeField->title(), "Campo Livre");
    EXPECT_TRUE(w->txtFieldFree->text().isEmpty() && w->txtObs->text().isEmpty() && w->txtSize->text().isEmpty());
    EXPECT_EQ(w->cbType->currentIndex(), -1);
    EXPECT_FALSE(editor.editandoCampo || w->cmdRefresh->isEnabled() || w->lblEditField[1]->isEnabled());
    // During the edit the flag of the edited section alone was set. Afterwards all three are on
    // again, so fields can be placed anywhere.
    EXPECT_TRUE(editor.insereHeader && editor.insereTransaction && editor.insereTrailer);
    EXPECT_TRUE(w->cmdHeader->isEnabled() && w->cmdTrailer->isEnabled() && w->lstFields->isEnabled());
    EXPECT_TRUE(w->lstHeader->isEnabled() && w->txtFieldFree->isEnabled() && w->cbType->isEnabled());
    EXPECT_TRUE(w->lblExcluirSel[1]->isEnabled() && w->lblExcluirTodos[0]->isEnabled());

    // The header works again after the edit.
    check(w, 1);
    w->InsertInto(0);
    EXPECT_EQ(w->lstHeader->topLevelItemCount(), 2);

    // "Editar Campo" under an empty list only enables "Atualizar".
    w->lblEditField_Click(2);
    EXPECT_TRUE(w->cmdRefresh->isEnabled());
    EXPECT_FALSE(editor.editandoCampo);
    EXPECT_EQ(w->fraFreeField->title(), "Campo Livre");
}

// Edits the size of a free field and shows that changes typed into its other boxes are not written
// back.
TEST_F(WizardSectionsTest, AFreeFieldKeepsEveryPartButItsSize)
{
    ExportWizard* w = compose();
    // Content, size and note are all 8, so the key holds the same text in several parts. The
    // write-back must go by position: replacing by text would change more than the size.
    freeField(w, "8", "8", 2, "8");
    w->InsertInto(2);
    w->lstTrailer->setCurrentItem(w->lstTrailer->topLevelItem(0));
    w->lblEditField_Click(2);
    // A free field's boxes stay as the window's state left them.
    EXPECT_TRUE(w->txtFieldFree->isEnabled() && w->txtObs->isEnabled() && w->cbType->isEnabled());
    EXPECT_EQ(w->cbType->currentIndex(), 2);
    w->txtFieldFree->setText("outro"); // discarded: only the size goes back
    w->txtSize->setText("12");
    w->cmdRefresh_Click();
    // Only the third part became 12. The content, the note and the alias after it are still 8, and
    // the text typed into the content box is gone.
    EXPECT_EQ(key(w->lstTrailer, 0), "%key%FixedValue|8|12|texto|8|8|");
    EXPECT_EQ(w->lstTrailer->topLevelItem(0)->text(0), "8");
}

// Pressing an insert button during an edit writes the boxes into the edited field and adds no new
// one. That is done for a free field; a catalog field is left as it was.
TEST_F(WizardSectionsTest, AWriteBackGoesOnlyIntoAFreeField)
{
    ExportWizard* w = compose();
    check(w, 14); // "Valor da Transação"
    w->InsertInto(1);
    w->lblClearFields_Click();
    freeField(w, "A", "1", 2, "na");
    w->InsertInto(1);
    freeField(w, "B", "1", 2, "nb");
    w->InsertInto(1);
    const QString amount = key(w->lstTransaction, 0);
    exporting::EditorState& editor = exporting::editorState();

    // The catalog field under edit, the buttons on again (as Editar does): nothing is written.
    w->lstTransaction->setCurrentItem(w->lstTransaction->topLevelItem(0));
    w->lblEditField_Click(1);
    // Switches the insert buttons back on although an edit is running, which is how InsertInto()
    // can be reached in this state.
    w->EnableFields("EditLayout");
    // Opening a catalog field locked these three boxes, so they are enabled one by one before they
    // are filled.
    for (QWidget* box : std::initializer_list<QWidget*>{w->txtFieldFree, w->txtObs, w->cbType})
        box->setEnabled(true);
    freeField(w, "1234", "3", 4, "nota");
    w->InsertInto(1);
    // Neither the key nor the count changes and no message appears, so the values in the boxes
    // were simply not used.
    EXPECT_EQ(key(w->lstTransaction, 0), amount);
    EXPECT_EQ(w->lstTransaction->topLevelItemCount(), 3);
    EXPECT_TRUE(shown().isEmpty());
    w->cmdRefresh_Click();

    // A free field in third place: its key takes the place as alias; an amount gets room.
    w->lstTransaction->setCurrentItem(w->lstTransaction->topLevelItem(2));
    w->lblEditField_Click(1);
    w->EnableFields("EditLayout");
    freeField(w, "1234", "3", 4, "nota");
    w->InsertInto(1);
    ASSERT_EQ(ui::testing::shown().size(), 1);
    // The content 1234 has four digits and money needs two more places, so the size 3 is raised to
    // 6. The message tells the user, and the field is still written.
    EXPECT_EQ(ui::testing::shown()[0].text,
              QString::fromUtf8(" O Tamanho dos campos dos tipos moeda e data devem ser duas unidades maiores "
                                "que\r\n o número de dígitos para permitir a formatação "));
    EXPECT_EQ(ui::testing::shown()[0].style, ui::Information);
    // The last part is 3 because the field stands third in the list; before the edit the content
    // served there.
    EXPECT_EQ(key(w->lstTransaction, 2), "%key%FixedValue|1234|6|moeda|nota|3|");
    EXPECT_EQ(texts(w->lstTransaction, 2)[2], "6");
    EXPECT_EQ(w->lstTransaction->topLevelItem(2)->foreground(0).color(), QColor(0, 192, 0));
    EXPECT_EQ(w->lstTransaction->topLevelItemCount(), 3);
    EXPECT_FALSE(editor.editandoCampo);
    EXPECT_TRUE(w->txtFieldFree->text().isEmpty() && w->txtSize->text().isEmpty());
    // The recorded texts still say B for the field that now holds 1234: writing back changes the
    // list item and not this record.
    EXPECT_EQ(editor.arrays[1], QStringList({QString::fromUtf8("Valor da Transação"), "A", "B"}));
}

// Checks that the boxes judge the text that would result, whether it comes by key or by paste, and
// refuse a bad change whole. A bar is kept out because it separates the parts of a key.
TEST_F(WizardSectionsTest, FiltersJudgeTheResultingText)
{
    ExportWizard* w = compose();
    // Goes through the clipboard because a paste is the user's input and runs the filters, with
    // the text put in at the cursor.
    auto paste = [](QLineEdit* box, const QString& text) {
        QApplication::clipboard()->setText(text);
        box->paste();
    };
    w->txtFieldFree->setText("ab");
    // With the cursor between the letters, an accepted paste would give ax|yb. The box must stay
    // at ab, without even the two letters around the bar.
    w->txtFieldFree->setCursorPosition(1);
    paste(w->txtFieldFree, "x|y");
    EXPECT_EQ(w->txtFieldFree->text(), "ab");
    w->txtObs->setText("n");
    paste(w->txtObs, "|");
    EXPECT_EQ(w->txtObs->text(), "n");
    QKeyEvent bar(QEvent::KeyPress, Qt::Key_Bar, Qt::NoModifier, "|");
    QCoreApplication::sendEvent(w->txtObs, &bar);
    EXPECT_EQ(w->txtObs->text(), "n");
    paste(w->txtObs, "ota");
    EXPECT_EQ(w->txtObs->text(), "nota");

    w->txtSize->clear();
    paste(w->txtSize, "1a");
    EXPECT_EQ(w->txtSize->text(), "");
    paste(w->txtSize, QString::fromUtf8("١٢")); // digits of another script
    EXPECT_EQ(w->txtSize->text(), "");
    paste(w->txtSize, "123");
    // 123 and 45 would make five digits, one too many, so nothing of the paste is taken. The
    // single 4 that follows makes four and fits.
    paste(w->txtSize, "45");
    EXPECT_EQ(w->txtSize->text(), "123");
    paste(w->txtSize, "4");
    EXPECT_EQ(w->txtSize->text(), "1234");

    // The user's typing unchecks the catalog; the window's own filling does not.
    check(w, 4);
    w->txtFieldFree->setText("por código");
    EXPECT_EQ(w->lstFields->topLevelItem(4)->checkState(0), Qt::Checked);
    QKeyEvent typed(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, "a");
    // The key goes to the note box, which shows that typing there unchecks the catalog just as
    // typing in the content box does.
    QCoreApplication::sendEvent(w->txtObs, &typed);
    EXPECT_EQ(w->lstFields->topLevelItem(4)->checkState(0), Qt::Unchecked);
    check(w, 4);
    paste(w->txtFieldFree, "z");
    EXPECT_EQ(w->lstFields->topLevelItem(4)->checkState(0), Qt::Unchecked);

    // The empty first type entry is no type.
    for (int type : {-1, 0}) {
        ui::testing::clear();
        freeField(w, "X", "1", type, "n");
        w->InsertInto(0);
        EXPECT_EQ(shown(), QStringList{"Por favor informe o [Tipo]!"});
        EXPECT_EQ(w->lstHeader->topLevelItemCount(), 0);
        EXPECT_EQ(w->txtFieldFree->text(), "X");
    }
}

// Fills a section far beyond everyday size to check that numbering, moves at both ends, saving and
// loading still agree.
TEST_F(WizardSectionsTest, TwoHundredFieldsPlaceMoveAndSave)
{
    ExportWizard* w = compose();
    w->txtTemplate->setText("Grande");
    w->ChkDefault->setChecked(true);
    w->txtPath->setText(destination);
    for (int i = 1; i <= 200; ++i) {
        // Pads the number to three digits, so 7 gives F007 and 200 gives F200. All names are
        // distinct and the moved ones are easy to tell.
        freeField(w, QStringLiteral("F%1").arg(i, 3, 10, QLatin1Char('0')), "4", 2, "n");
        w->InsertInto(1);
    }
    // The one catalog field goes last, at row 200, so the first move below takes it past the free
    // field F200.
    check(w, 14);
    w->InsertInto(1);
    ASSERT_EQ(w->lstTransaction->topLevelItemCount(), 201);
    ASSERT_TRUE(shown().isEmpty()) << shown().join('|').toStdString();
    EXPECT_EQ(exporting::editorState().arrays[1].size(), 201);
    EXPECT_EQ(exporting::editorState().arrays[1][199], "F200");

    w->lstTransaction->setCurrentItem(w->lstTransaction->topLevelItem(200));
    w->cmdUp_Click(1);
    // The two moves touch opposite ends: the last field goes up to row 199 and the first down to
    // row 1, and the rows between keep their places.
    w->lstTransaction->setCurrentItem(w->lstTransaction->topLevelItem(0));
    w->cmdDown_Click(1);
    const QStringList order = texts(w->lstTransaction);
    EXPECT_EQ(order[0], "F002");
    EXPECT_EQ(order[1], "F001");
    EXPECT_EQ(order[199], QString::fromUtf8("Valor da Transação"));
    EXPECT_EQ(order[200], "F200");
    w->CboNumber->setCurrentIndex(1);
    w->cmdSave_Click();
    ASSERT_TRUE(shown().isEmpty()) << shown().join('|').toStdString();
    ExportWizard* again = ExportWizard::instance();
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(texts(again->lstTransaction), order);
    // Sorted by exp_order this time. With 201 rows the last one must carry 201, so the numbering
    // starts at 1 and sorts as numbers, not as text.
    const db::RecordSet rs = core::openIndex(db::Mode::ReadOnly)
                                 .query("SELECT exp_order FROM exp_export WHERE exp_type = 'transaction'"
                                        " ORDER BY exp_order");
    ASSERT_EQ(rs.count(), 201);
    EXPECT_EQ(rs.row(200)[0].toInt(), 201);
}

} // namespace

namespace {

// The catalog entry shown as `text`.
int catalogEntry(const QString& text)
{
    // Finds an entry by its shown text, so a test need not know its position. With no match the
    // test is marked as failed but goes on, and 0 keeps the index usable for check().
    const auto& catalog = exporting::FieldCatalog();
    for (int i = 0; i < catalog.size(); ++i)
        if (catalog[i].text == text)
            return i;
    ADD_FAILURE() << "no catalog entry " << text.toStdString();
    return 0;
}

// A layout composed in the window alone (catalog and free fields in each section), saved and
// exported: the file holds the fields' bytes, the same as a layout of those fields stored by hand.
TEST_F(WizardSectionsTest, ALayoutComposedInTheWindowExportsItsFields)
{
    ExportWizard* w = compose();
    w->txtTemplate->setText("Composto");
    w->ChkDefault->setChecked(true);
    w->txtPath->setText(destination);
    w->txtFile->setText("saida.txt");
    w->CboDate->setCurrentIndex(1);
    w->CboNumber->setCurrentIndex(1);
    freeField(w, "H", "1", 2, "inicio");
    w->InsertInto(0);
    check(w, catalogEntry(QString::fromUtf8("Número da Companhia")));
    w->InsertInto(0);
    freeField(w, "T", "1", 2, "linha");
    w->InsertInto(1);
    check(w, catalogEntry(QString::fromUtf8("Número da Conta")));
    w->InsertInto(1);
    check(w, catalogEntry(QString::fromUtf8("Valor da Transação")));
    w->InsertInto(1);
    freeField(w, "Z", "1", 2, "fim");
    w->InsertInto(2);
    check(w, catalogEntry(QString::fromUtf8("Total de Registros")));
    w->InsertInto(2);
    ASSERT_TRUE(shown().isEmpty()) << shown().join('|').toStdString();
    w->cmdSave_Click();
    ASSERT_TRUE(shown().isEmpty()) << shown().join('|').toStdString();

    // The window is fetched again after the save, as in the other saving tests, and the export is
    // started from that one.
    w = ExportWizard::instance();
    ASSERT_NE(w, nullptr);
    w->cmdExport_Click();
    EXPECT_TRUE(shown().contains(QString::fromUtf8("Exportação concluída"))) << shown().join('|').toStdString();
    const QByteArray composed = readFile(output());
    // The first line is H and a 4-wide number. The second is T, 15 digits and a 17-wide amount,
    // where 189.90 takes six places and eleven zeros fill the rest. The last is Z and a 10-wide
    // count of 1.
    EXPECT_EQ(composed, "H0321\r\nT37660000321100100000000000189.90\r\nZ0000000001\r\n");

    StoredLayout byHand;
    byHand.name = "Manual";
    byHand.isDefault = false;
    // The qualified name is needed because the class has its own freeField(), which fills the
    // boxes and would hide the one that builds a stored column.
    byHand.header = {test::freeField("H", 1), column("EMP_Empresa", "EMP_NumComp", 4, kNumero)};
    byHand.transaction = {test::freeField("T", 1), column("CMR_CardMember", "CMR_NumCartaoGasto", 15, kNumero),
                          column("TRA_Transacao", "TRA_ValTransa", 17, "moeda")};
    byHand.trailer = {test::freeField("Z", 1), column("CalcRunTime", "TotReg", 10, kNumero)};
    store(byHand);
    // Removes the first export, so that the last comparison cannot pass by reading the old file
    // again.
    QFile::remove(output());
    exporting::ExportRequest again = request(st, "Manual");
    again.reExport = true; // the window's export marked the transactions
    ASSERT_EQ(exporting::ExportNow(again).status, exporting::ExportStatus::Completed);
    EXPECT_EQ(readFile(output()), composed);
}

} // namespace
