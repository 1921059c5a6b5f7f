/*
 * Drives the shell's main window through its public actions, tool bar buttons and handlers, and
 * checks what it shows, enables and opens. A click goes from an action or button through the
 * router to the handler registered for a window id, so tests swap in handlers that count or record
 * instead of opening real windows. Messages and dialogs land in a recording prompter, which tests
 * read back with ui::testing::shown(). Session flags, user id, settings, router and program end
 * are process-wide state, so the fixture sets most of them again before a test and a test that
 * needs other values changes them before it acts.
 */
#include "core/Config.h"
#include "core/Databases.h"
#include "core/Globals.h"
#include "core/Program.h"
#include "core/Router.h"
#include "core/gui/HistoryRows.h"
#include "platform/settings/Settings.h"
#include "platform/ui/Ui.h"
#include "platform/ui/gui/QtPrompter.h"
#include "shell/gui/ShellWindows.h"
#include "shell/gui/frmAbout.h"
#include "shell/gui/frmUsers.h"
#include "shell/gui/frmVemla.h"
#include "tests/shell/SharedInstall.h"

#include <QAction>
#include <QApplication>
#include <QEvent>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPushButton>
#include <QToolBar>
#include <QTreeWidget>

using namespace qor;

// Qt's own hook for simulated key presses: runs the shortcut map as a real key press would.
Q_GUI_EXPORT bool qt_sendShortcutOverrideEvent(QObject* o, ulong timestamp, int k, Qt::KeyboardModifiers mods,
                                               const QString& text = QString(), bool autorep = false, ushort count = 1);

namespace {
// Compared as a whole string when messages are counted, so the blank before the line break and the
// \r\n itself are part of what is expected.
const QString kNotConfigured = QStringLiteral("Sistema não configurado [Sorbela - Vidariziz] \r\n"
                                              "Para Continuar, você deverá configurá-lo agora.");

// What the settings window does when the user saves an import folder.
void saveImportFolder(const QString& folder)
{
    // Deleting first leaves exactly one configuration row whether or not there was one before. The
    // configuration object is told last, when the new row is already in the table; told between
    // the two statements it would find none.
    db::Database d = core::openIndex();
    d.exec("DELETE FROM cfg_config");
    d.exec("INSERT INTO cfg_config (cfg_project_nickname, cfg_corporate_import_directory) VALUES ('Vidariziz', ?)",
           {folder});
    core::config().written(d);
}

// Gives tests a configured installation with an ordinary user, both history flags off and captions
// shown. Tests about a blank folder, the administrator or hidden captions override that
// themselves, before the step that depends on it.
class MainWindowTest : public test::SharedInstallTest {
protected:
    // The base set-up comes first because the import folder is built from the installation's path.
    // The session flags are reset because the session outlives a single test, and a flag left on
    // would change which entries a new window enables.
    void SetUp() override
    {
        test::SharedInstallTest::SetUp();
        test::setImportDirectory(inst().app() + "/IMPORTADOS");
        core::session().setHistoryOpened(false);
        core::session().setCancelled(false);
        core::gstrUserId = "joao";
        // Tool bar texts are empty unless this setting reads exactly "True", and the design test
        // compares those texts.
        settings::SaveSetting("Settings", "ShowMenuCaption", "True");
        // As the program does: the shell's windows answer their entries.
        core::router() = core::Router();
        // Starting from an empty router also drops handlers that an earlier test registered. Those
        // capture that test's local counters by reference and must not be called once it has
        // returned.
        shell::RegisterShellWindows(core::router());
    }
    void TearDown() override
    {
        // Print reads this selection from the session, so a row chosen by one test would otherwise
        // let a later test print without choosing one.
        core::session().setHistorySelection({});
        test::setImportDirectory({});
        test::UiTest::TearDown();
    }
};
} // namespace

// Compares the window as built with a table of 24 entries, 15 reachable from the menus and 9 that
// exist with caption and key but sit in no menu.
TEST_F(MainWindowTest, MenusToolBarAndStatusBarAsDesigned)
{
    shell::frmVemla w;
    EXPECT_EQ(w.windowTitle(), "Sorbela Davonia Vidariziz [Qor]");
    struct Entry {
        QAction* action;
        const char* caption;
        const char* key;
        // Means listed directly in one of the four menus; it is not QAction::isVisible(). An entry
        // moved into a submenu would count as not visible here, since only the top level is
        // collected.
        bool visible;
    } entries[] = {
        {w.mnuImport, "&Importar...", "Ctrl+I", true},
        {w.mnuImportLW, "Importar &LW...", "Ctrl+L", true},
        {w.mnuOpen, "&Abrir...", "Ctrl+O", true},
        {w.mnuPrint, "&Imprimir...", "Ctrl+P", true},
        {w.mnu_Receber, "&Receber", "Ctrl+R", true},
        {w.mnu_ReceberLW, "&Receber LW", "Ctrl+J", true},
        {w.mnuExit, "Sai&r", "", true},
        {w.mnuOptions, "&Configurações...", "F3", true},
        {w.mnuOldImport, "Importar Dados Antigos", "", true},
        {w.mnuBKP, "BACKUP", "", true},
        {w.mnuWindowsCascade, "Cascata", "Ctrl+C", true},
        {w.mnuWindowsTileHorizontal, "Lado a Lado &Horizontal", "Ctrl+H", true},
        {w.mnuWindowsTileVertical, "Lado a Lado &Vertical", "Ctrl+V", true},
        {w.mnuWindowsArrangeIcons, "&Arranjar Ícones", "Ctrl+A", true},
        {w.mnuAbout, "&Sobre o Sorbela - Vidariziz", "F1", true},
        {w.mnuExport, "&Exportar...", "Ctrl+E", false},
        {w.mnuTableUsers, "&Usuários", "F8", false},
        {w.mnuTableEmployees, "&Limites", "F2", false},
        {w.mnuIndustria, "&Indústrias", "F9", false},
        {w.mnuCardMembers, "Card &Members", "F7", false},
        {w.mnuCompanhias, "&Companhias", "F6", false},
        {w.mnuToolsChangePassword, "Troca de &Senha...", "F5", false},
        {w.mnuPurge, "&Limpeza do Banco de Dados", "F4", false},
        {w.mnuCycleTable, "Importar Tabela de Ciclos", "", false},
    };
    QList<QAction*> inMenus;
    for (QMenu* m : {w.mnuFile, w.mnuTools, w.mnuWindows, w.mnuHelp})
        inMenus << m->actions();
    for (const auto& e : entries) {
        EXPECT_EQ(e.action->text(), e.caption);
        // toString() gives Qt's portable form by default, so "Ctrl+I" compares equal on any
        // platform or language. An action without a shortcut gives an empty string, which is what
        // the "" rows expect.
        EXPECT_EQ(e.action->shortcut().toString(), e.key) << e.caption;
        EXPECT_EQ(inMenus.contains(e.action), e.visible) << e.caption;
    }
    EXPECT_EQ(w.mnuFile->title(), "&Arquivo");
    EXPECT_EQ(w.mnuTools->title(), "&Ferramentas");
    EXPECT_EQ(w.mnuWindows->title(), "&Janelas");
    EXPECT_EQ(w.mnuHelp->title(), "Aj&uda");

    QStringList captions;
    // A button carries its key in data() and its caption in text(). The keys are the strings that
    // button() and tbrVemla_ButtonClick() take, including the blank in "Receber LW", so changing
    // one here means changing it wherever it is passed.
    for (QAction* a : w.tbrVemla->actions())
        if (!a->isSeparator())
            captions << a->data().toString() + "=" + a->text();
    EXPECT_EQ(captions.join('|'), "import=Importar Vidariziz|importLW=Importar LW4410|export=Exportar|open=Abrir|"
                                  "print=Consultar|Receber=Receber Vidariziz|Receber LW=Receber LW4410");

    // Called directly so that the test does not depend on the platform delivering an activation.
    // The fixture has set an import folder, hence no message is expected.
    w.Form_Activate();
    EXPECT_EQ(w.Panel1->text(), "Sorbela Davonia Vidariziz [Qor]");
    EXPECT_EQ(w.Panel2->text(), "Versão 1.0.0");
    EXPECT_TRUE(ui::testing::shown().isEmpty());
}

// An action in no menu must still be attached to the window for its shortcut to work. The test
// sends F8 and Ctrl+E through Qt's shortcut map to prove it, and shows that disabling the action
// silences its key.
TEST_F(MainWindowTest, HiddenEntriesStillAnswerTheirKeys)
{
    core::gstrUserId = "111"; // the users window is the administrator's
    shell::frmVemla w;
    w.show();
    // Window shortcuts match only while their window is the active one, so the key would be
    // ignored without this.
    QApplication::setActiveWindow(&w);
    // Takes the first chord of the sequence and returns whether the shortcut map accepted it. A
    // disabled action gives false, which the Ctrl+E check below relies on.
    auto press = [&](const QKeySequence& key) {
        const QKeyCombination k = key[0];
        return qt_sendShortcutOverrideEvent(&w, 0, k.key(), k.keyboardModifiers());
    };
    EXPECT_TRUE(press(QKeySequence(Qt::Key_F8)));
    ASSERT_EQ(w.mdiArea->subWindowList().size(), 1);
    EXPECT_TRUE(w.mdiArea->subWindowList()[0]->widget()->inherits("qor::shell::frmUsers"));
    QApplication::setActiveWindow(&w);
    press(QKeySequence(Qt::Key_F8)); // one instance
    EXPECT_EQ(w.mdiArea->subWindowList().size(), 1);

    w.ToggleButtons(); // Export disabled: its key does nothing
    EXPECT_FALSE(press(QKeySequence("Ctrl+E")));
    EXPECT_TRUE(ui::testing::shown().isEmpty());
    // With the history flag on and no cancel, ToggleButtons enables Export. The same key that was
    // refused a moment ago is now accepted and produces the one message checked below.
    core::session().setHistoryOpened(true);
    w.ToggleButtons();
    EXPECT_TRUE(w.mnuExport->isEnabled());
    EXPECT_TRUE(press(QKeySequence("Ctrl+E")));
    // An ASSERT rather than an EXPECT, because the next lines index the first message and would
    // read past an empty list.
    ASSERT_EQ(ui::testing::shown().size(), 1);
    EXPECT_EQ(ui::testing::shown()[0].text,
              "Para exportação, utilize a opção Consulta ou Duplo Click no arquivo desejado.");
    EXPECT_EQ(ui::testing::shown()[0].title, "Vemla");
    EXPECT_EQ(ui::testing::shown()[0].style, ui::Information);
}

// Activation shows the message and opens the settings up to three times, looking for a folder
// after each. Without one, the third failure adds a critical message and ends the program, four
// messages in all; a folder saved in the third window leaves it at three and the program running.
TEST_F(MainWindowTest, ActivationInsistsOnTheImportFolderThreeTimes)
{
    for (bool savedInThird : {false, true}) {
        // Messages and the program end survive from one round to the next. The first round ends
        // the program, so without the reset the second would fail its check that it still runs.
        ui::testing::clear();
        core::resetProgramEnd();
        test::setImportDirectory({});
        shell::frmVemla w;
        int windows = 0;
        // Returns false even in the round that saves the folder. The program must go on
        // nevertheless, so the decision has to come from the configuration as it stands after the
        // window, not from this return value.
        w.openSettings = [&] {
            ++windows;
            if (savedInThird && windows == 3)
                saveImportFolder(inst().app() + "/IMPORTADOS");
            return false;
        };
        w.Form_Activate();
        const auto shown = ui::testing::shown();
        EXPECT_EQ(windows, 3);
        // Counts entries equal to the whole text, so the closing "Impossível continuar" message is
        // not included although it begins alike.
        EXPECT_EQ(ui::testing::shownTexts().count(kNotConfigured), 3);
        if (savedInThird) {
            EXPECT_EQ(shown.size(), 3);
            EXPECT_FALSE(core::programEnded());
        } else {
            ASSERT_EQ(shown.size(), 4);
            EXPECT_EQ(shown[0].style, ui::Information);
            EXPECT_EQ(shown[0].title, ui::kAppTitle);
            EXPECT_EQ(shown[3].text, "Sistema não configurado. Impossível continuar.");
            EXPECT_EQ(shown[3].style, ui::Critical);
            EXPECT_EQ(shown[3].title, "Sorbela Davonia Vidariziz [Qor]");
            EXPECT_TRUE(core::programEnded());
        }
    }
}

TEST_F(MainWindowTest, FolderInTheConfigurationRowIsEnough)
{
    // Clears the folder the fixture set, which leaves the database row as the one place to find
    // it.
    test::setImportDirectory({});
    saveImportFolder(inst().app() + "/IMPORTADOS");
    shell::frmVemla w;
    bool opened = false;
    // The assignment is deliberate: it records that the settings were opened and returns true in
    // one expression.
    w.openSettings = [&] { return opened = true; };
    w.Form_Activate();
    EXPECT_FALSE(opened);
    EXPECT_TRUE(ui::testing::shown().isEmpty());
    EXPECT_EQ(core::config().importDirectory(), inst().app() + "/IMPORTADOS");
}

TEST_F(MainWindowTest, FirstShowingActivatesEvenWithoutAnActivationEvent)
{
    // Without a window manager the window may never be told it is active.
    struct NoActivation : QObject {
        // Returning true from an event filter stops the event before the window sees it. With
        // activation swallowed, the filled panels can only come from the window's own handling of
        // being shown.
        bool eventFilter(QObject*, QEvent* e) override { return e->type() == QEvent::WindowActivate; }
    } eater;
    test::setImportDirectory({});
    saveImportFolder(inst().app() + "/IMPORTADOS");
    shell::frmVemla w;
    w.installEventFilter(&eater);
    w.show();
    // Runs the events queued by show(), so that work the window postpones until it is on screen is
    // done before the panels are read.
    QApplication::processEvents();
    EXPECT_EQ(w.Panel1->text(), "Sorbela Davonia Vidariziz [Qor]");
    EXPECT_EQ(w.Panel2->text(), "Versão 1.0.0");
    EXPECT_EQ(core::config().importDirectory(), inst().app() + "/IMPORTADOS");
    // Both history flags are off, so activation turns Print and Export off in menu and tool bar
    // alike, while Open keeps the enabled state it was created with.
    for (QAction* a : {w.mnuPrint, w.mnuExport, w.button("print"), w.button("export")})
        EXPECT_FALSE(a->isEnabled()) << a->objectName().toStdString();
    EXPECT_TRUE(w.mnuOpen->isEnabled());
    EXPECT_TRUE(ui::testing::shown().isEmpty());
}

// Print and Export are on exactly when the history is open and nothing was cancelled. Open is
// turned on by a cancel, turned off by an open history without one, and left alone when both flags
// are off.
TEST_F(MainWindowTest, ToggleButtonsFollowsTheTwoFlags)
{
    struct Case {
        bool historico, cancelado;
        bool print, open;
    } cases[] = {
        {false, false, false, false}, // Open keeps the state it had (disabled here)
        {true, false, true, false},
        {true, true, false, true},
        {false, true, false, true},
    };
    for (const auto& c : cases) {
        shell::frmVemla w;
        // Starting from disabled makes the cancel rows meaningful: there ToggleButtons has to
        // switch Open on. In the first row the same start shows that it does not touch Open at
        // all.
        w.mnuOpen->setEnabled(false);
        w.button("open")->setEnabled(false);
        core::session().setHistoryOpened(c.historico);
        core::session().setCancelled(c.cancelado);
        w.ToggleButtons();
        for (QAction* a : {w.mnuPrint, w.mnuExport, w.button("print"), w.button("export")})
            EXPECT_EQ(a->isEnabled(), c.print) << a->objectName().toStdString() << c.historico << c.cancelado;
        EXPECT_EQ(w.mnuOpen->isEnabled(), c.open);
        EXPECT_EQ(w.button("open")->isEnabled(), c.open);
    }
}

// A cancel left over from the password window keeps Print off at activation. Opening the history
// sets the open flag and clears the cancel, which swaps the entries: Print and Export on, Open
// off.
TEST_F(MainWindowTest, OpenClearsAnEarlierCancel)
{
    shell::frmVemla w;
    core::session().setCancelled(true); // Cancel pressed in the password window
    w.Form_Activate();
    EXPECT_FALSE(w.mnuPrint->isEnabled());
    w.tbrVemla_ButtonClick("open");
    EXPECT_TRUE(core::gblnHistoricoAberto());
    EXPECT_FALSE(core::gblnCancelado());
    EXPECT_FALSE(w.mnuOpen->isEnabled());
    EXPECT_FALSE(w.button("open")->isEnabled());
    EXPECT_TRUE(w.mnuPrint->isEnabled());
    EXPECT_TRUE(w.button("export")->isEnabled());
    // A second activation works the states out again from the flags. Print staying on shows that
    // the cancel was really cleared and not just painted over.
    w.Form_Activate();
    EXPECT_TRUE(w.mnuPrint->isEnabled());
}

// A click sent by key runs only if the key matches exactly and the button itself is enabled. Of
// the four clicks, the disabled one, the upper-case one and the unknown one do nothing, so a
// single message is left at the end.
TEST_F(MainWindowTest, ButtonsRunOnlyWhileEnabledAndOnlyForTheirKeys)
{
    shell::frmVemla w;
    w.button("export")->setEnabled(false);
    w.tbrVemla_ButtonClick("export");
    w.tbrVemla_ButtonClick("EXPORT");   // keys compare exactly
    w.tbrVemla_ButtonClick("qualquer"); // unknown key
    EXPECT_TRUE(ui::testing::shown().isEmpty());
    w.mnuExport->setEnabled(false); // the menu entry's state does not stop the button
    w.button("export")->setEnabled(true);
    w.tbrVemla_ButtonClick("export");
    EXPECT_EQ(ui::testing::shown().size(), 1);
}

// Print takes the file name from the fourth column of the selected history row and sets the LW
// flag and the statement group from that row before asking the router for the report.
TEST_F(MainWindowTest, PrintNeedsAHistoryRowAndMarksLWStatements)
{
    int reports = 0;
    core::router().add(core::WindowId::Report, [&] { ++reports; });
    shell::frmVemla w;
    // A name from an earlier print, planted to show that a refused print empties it instead of
    // leaving the old statement selected.
    core::session().setStatementFile("antigo");
    w.mnuPrint_Click(); // the history window never opened
    ASSERT_EQ(ui::testing::shown().size(), 1);
    EXPECT_EQ(ui::testing::shown()[0].text, "Selecione uma linha na tela de Histórico dos Arquivos Importados");
    EXPECT_EQ(ui::testing::shown()[0].title, "Sorbela - Vidariziz");
    EXPECT_EQ(ui::testing::shown()[0].style, ui::Critical);
    EXPECT_EQ(core::gstrArquivoSelecionado(), "");

    QTreeWidget list;
    list.setColumnCount(5);
    auto* tq = new QTreeWidgetItem(&list, {"10/05/2024", "ACME", "001", "Vemla001_20240510.DAT", "Vidariziz"});
    auto* lw = new QTreeWidgetItem(&list, {"10/05/2024", "ACME", "002", "Vemla002_20240510R_LW.DAT", "LW4410 - Real"});
    auto* group = new QTreeWidgetItem(&list, {"03/2024", "100 - CONTA", "100", "VemlaIndex,CONTA,3,2024,LW", "LW"});
    // Attaches the group's values to the row. This is what separates it from the two file rows,
    // for which no statement group may be set.
    core::SetHistoryRowGroup(group, {"LW", "100", "CONTA", 3, 2024});
    // The order matters: the plain row comes last, after one that set the LW flag and one that
    // also set a group. Both must be back to false and empty, so a print that only ever switched
    // them on would fail here.
    struct Case {
        QTreeWidgetItem* row;
        bool lw;
        bool grouped;
    } cases[] = {{lw, true, false}, {group, true, true}, {tq, false, false}};
    for (const auto& c : cases) {
        list.clearSelection();
        c.row->setSelected(true);
        // The selection is read into the session as a copy of the row's values, and Print works
        // from the session without a history window being open.
        core::session().setHistorySelection(core::ReadHistorySelection(&list)); // as the history window does
        w.mnuPrint_Click();
        EXPECT_EQ(core::gstrArquivoSelecionado(), c.row->text(3));
        EXPECT_EQ(core::gblnArquivoLW(), c.lw);
        EXPECT_EQ(core::session().statementGroup().has_value(), c.grouped);
    }
    // Still the one message from the refused print at the start; the three prints with a selected
    // row add a report each and no message.
    EXPECT_EQ(ui::testing::shown().size(), 1);
    EXPECT_EQ(reports, 3);
}

// The popup holds two entries and offers only the one that changes something: "show" while
// captions are hidden, "hide" while they are shown. Triggering one updates the buttons and stores
// the setting at once.
TEST_F(MainWindowTest, CaptionsFollowTheStoredSettingAndThePopup)
{
    settings::SaveSetting("Settings", "ShowMenuCaption", "true"); // only "True" shows them
    {
        // The block destroys the first window before the next is made, so the second can learn the
        // choice only from the stored setting.
        shell::frmVemla w;
        EXPECT_EQ(w.button("import")->text(), "");
        EXPECT_FALSE(w.mnuMenuShowCaptionFalse->isVisible());
        EXPECT_TRUE(w.mnuMenuShowCaptionTrue->isVisible());
        w.mnuMenuShowCaptionTrue->trigger();
        EXPECT_EQ(w.button("Receber LW")->text(), "Receber LW4410"); // from its tag
        EXPECT_EQ(settings::GetSetting("Settings", "ShowMenuCaption"), "True");
        w.mnuMenuShowCaptionFalse->trigger();
    }
    shell::frmVemla again; // hidden after a restart
    EXPECT_EQ(settings::GetSetting("Settings", "ShowMenuCaption"), "False");
    for (QAction* a : again.tbrVemla->actions())
        EXPECT_EQ(a->text(), "");
    EXPECT_TRUE(again.mnuMenuShowCaptionTrue->isVisible());
    EXPECT_FALSE(again.mnuMenuShowCaptionFalse->isVisible());
}

TEST_F(MainWindowTest, PasswordEntryRefusesTheAdministratorEvenWithBlanks)
{
    shell::frmVemla w;
    // The blanks around the id must not let the administrator through: the check has to ignore
    // them, or the password dialog would open instead of the message.
    core::gstrUserId = " 111 ";
    w.mnuToolsChangePassword->trigger();
    ASSERT_EQ(ui::testing::shown().size(), 1);
    EXPECT_EQ(ui::testing::shown()[0].text, "A senha do usuário [Administrador] não pode ser alterada.");
    EXPECT_EQ(ui::testing::shown()[0].style, ui::Exclamation);

    ui::testing::clear();
    core::gstrUserId = "joao";
    w.mnuToolsChangePassword->trigger();
    ASSERT_EQ(ui::testing::shown().size(), 1);
    // The recording prompter lists a dialog like a message, with kind "dialog" and the dialog's
    // name as text, so nothing waits for input.
    EXPECT_EQ(ui::testing::shown()[0].kind, "dialog");
    EXPECT_EQ(ui::testing::shown()[0].text, "frmChangePassword");
}

TEST_F(MainWindowTest, WindowsArrangeAndClosingEndsTheProgram)
{
    // Made with new because it is told further down to delete itself on closing; a window on the
    // stack would then be destroyed twice.
    auto* w = new shell::frmVemla;
    w->resize(900, 700);
    w->show();
    // Set before the entry is triggered, since the users window opens for the administrator.
    core::gstrUserId = "111";
    w->mnuTableUsers->trigger();
    auto* second = w->mdiArea->addSubWindow(new QLabel("x"));
    second->show();
    w->mnuWindowsTileVertical->trigger();
    const auto subs = w->mdiArea->subWindowList();
    ASSERT_EQ(subs.size(), 2);
    // Vertical tiling puts the windows side by side: same top, different left. Horizontal tiling
    // stacks them: same left, different top.
    EXPECT_EQ(subs[0]->geometry().top(), subs[1]->geometry().top());
    EXPECT_NE(subs[0]->geometry().left(), subs[1]->geometry().left());
    w->mnuWindowsTileHorizontal->trigger();
    EXPECT_EQ(subs[0]->geometry().left(), subs[1]->geometry().left());
    EXPECT_NE(subs[0]->geometry().top(), subs[1]->geometry().top());

    // Sub-windows are listed in the order they were created, so the first is the users window and
    // the second the plain label.
    qobject_cast<shell::frmUsers*>(subs[0]->widget())->cmdClose->click();
    // Objects released with deleteLater() go only when an event loop handles the request, and no
    // loop runs in the test. Sending these events by hand lets the closed window leave the list
    // before it is counted.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(w->mdiArea->subWindowList().size(), 1);

    w->mnuAbout->trigger();
    ASSERT_FALSE(ui::testing::shown().isEmpty());
    EXPECT_EQ(ui::testing::shown().last().text, "frmAbout");

    w->setAttribute(Qt::WA_DeleteOnClose);
    // The window may be gone after this, so the checks that follow read only the program's end.
    // That holds the exit code, and its presence and its value 0 are tested separately.
    w->mnuExit->trigger();
    EXPECT_TRUE(core::programEnded());
    EXPECT_EQ(*core::programEnded(), 0);
}

// Replaces the handlers of 18 window ids with recorders, then triggers 17 menu entries and 4
// buttons and expects exactly one id from each. Print, which needs a history row, and Export,
// which only shows a message, are covered by other tests.
TEST_F(MainWindowTest, EntriesAndButtonsOpenTheirWindowsThroughTheRouter)
{
    shell::frmVemla w;
    QVector<core::WindowId> opened;
    const core::WindowId ids[] = {
        core::WindowId::Import,     core::WindowId::ImportLW,       core::WindowId::History,
        core::WindowId::Report,     core::WindowId::Reception,      core::WindowId::ReceptionLW,
        core::WindowId::Industries, core::WindowId::Employees,      core::WindowId::CardMembers,
        core::WindowId::Companies,  core::WindowId::Purge,          core::WindowId::OldImport,
        core::WindowId::Users,      core::WindowId::ChangePassword, core::WindowId::Settings,
        core::WindowId::About,      core::WindowId::Backup,         core::WindowId::CycleImport};
    // The id is captured by value because the loop variable changes, the list by reference so that
    // the handlers all fill the same one.
    for (core::WindowId id : ids)
        core::router().add(id, [&opened, id] { opened << id; });
    struct Case {
        QAction* action;
        core::WindowId id;
    } cases[] = {
        {w.mnuImport, core::WindowId::Import},
        {w.mnuImportLW, core::WindowId::ImportLW},
        {w.mnuOpen, core::WindowId::History},
        {w.mnu_Receber, core::WindowId::Reception},
        {w.mnu_ReceberLW, core::WindowId::ReceptionLW},
        {w.mnuTableUsers, core::WindowId::Users},
        {w.mnuTableEmployees, core::WindowId::Employees},
        {w.mnuIndustria, core::WindowId::Industries},
        {w.mnuCardMembers, core::WindowId::CardMembers},
        {w.mnuCompanhias, core::WindowId::Companies},
        {w.mnuToolsChangePassword, core::WindowId::ChangePassword},
        {w.mnuPurge, core::WindowId::Purge},
        {w.mnuOptions, core::WindowId::Settings},
        {w.mnuCycleTable, core::WindowId::CycleImport},
        {w.mnuOldImport, core::WindowId::OldImport},
        {w.mnuBKP, core::WindowId::Backup},
        {w.mnuAbout, core::WindowId::About},
        {w.button("import"), core::WindowId::Import},
        {w.button("importLW"), core::WindowId::ImportLW},
        {w.button("Receber"), core::WindowId::Reception},
        {w.button("Receber LW"), core::WindowId::ReceptionLW},
    };
    for (const auto& c : cases) {
        opened.clear();
        // A disabled action ignores trigger(), so enabling it first keeps this test about routing
        // and not about states.
        c.action->setEnabled(true);
        c.action->trigger();
        EXPECT_EQ(opened, QVector<core::WindowId>({c.id})) << c.action->objectName().toStdString();
    }
    EXPECT_TRUE(ui::testing::shown().isEmpty());

    // Nothing registered: the entry says the function is not there yet.
    core::router() = core::Router();
    for (QAction* a : {w.mnuBKP, w.button("Receber")}) {
        ui::testing::clear();
        a->trigger();
        EXPECT_EQ(ui::testing::shownTexts(), QStringList({"Esta função ainda não está disponível."}));
    }
}

// While a BusyGuard is held, entries that start work appear disabled and cannot be run. On release
// each returns to the state it should have by then, not simply to enabled.
TEST_F(MainWindowTest, BusySessionDisablesWhatStartsWorkUntilReleased)
{
    shell::frmVemla w;
    int imports = 0;
    core::router().add(core::WindowId::Import, [&] { ++imports; });
    core::session().setHistoryOpened(true);
    w.ToggleButtons();
    // Open is disabled beforehand while Print is on. The two must differ after the release, which
    // a plain "enable everything" would not achieve.
    w.mnuOpen->setEnabled(false);
    w.button("open")->setEnabled(false);

    const QList<QAction*> work = {w.mnuImport,     w.mnuOpen,          w.mnuPrint,        w.mnuExit,
                                  w.mnuTableUsers, w.mnuPurge,         w.mnuOptions,      w.mnuBKP,
                                  w.mnuAbout,      w.button("import"), w.button("print"), w.button("Receber LW")};
    {
        core::BusyGuard busy;
        // If the guard had not obtained the session, the checks in this block would prove nothing,
        // so the test stops here.
        ASSERT_TRUE(busy.held());
        for (QAction* a : work)
            EXPECT_FALSE(a->isEnabled()) << a->objectName().toStdString();
        // Arranging the windows and the captions stay at hand.
        for (QAction* a : {w.mnuWindowsCascade, w.mnuWindowsTileVertical, w.mnuMenuShowCaptionFalse})
            EXPECT_TRUE(a->isEnabled()) << a->objectName().toStdString();
        // Tries both ways in, by button key and by menu entry; neither may reach the router's
        // handler.
        w.tbrVemla_ButtonClick("import");
        w.mnuImport->trigger();
        EXPECT_EQ(imports, 0);
        w.ToggleButtons(); // what it sets shows once the run is over
    }
    for (QAction* a : {w.mnuImport, w.mnuPrint, w.mnuExport, w.button("print"), w.button("export"), w.mnuExit})
        EXPECT_TRUE(a->isEnabled()) << a->objectName().toStdString();
    EXPECT_FALSE(w.mnuOpen->isEnabled()); // its own state before the run
    EXPECT_FALSE(w.button("open")->isEnabled());
    w.tbrVemla_ButtonClick("import");
    EXPECT_EQ(imports, 1);

    // Locals are destroyed in reverse order, so the second window goes before this guard releases
    // the session.
    core::BusyGuard held; // a window made during a run starts disabled
    shell::frmVemla later;
    EXPECT_FALSE(later.mnuImport->isEnabled());
}

// The session announces history events and the window answers each with its own set of changes,
// which differ between menu entry and button.
TEST_F(MainWindowTest, HistoryEventsOfTheSessionSetTheEntries)
{
    shell::frmVemla w;
    core::session().setHistoryOpened(true);
    w.ToggleButtons();
    w.mnuOpen->setEnabled(false);
    w.button("open")->setEnabled(false);

    core::session().noteHistoryRowClicked(); // the menu entry only
    EXPECT_TRUE(w.mnuOpen->isEnabled());
    EXPECT_FALSE(w.button("open")->isEnabled());

    core::session().noteFileHistoryClosed(); // the button only
    EXPECT_FALSE(w.button("print")->isEnabled());
    EXPECT_TRUE(w.mnuPrint->isEnabled());

    core::session().setHistoryWindowOpen(true); // opening sets nothing
    EXPECT_TRUE(w.mnuPrint->isEnabled());
    // Closing the history window turns Print and Export off and Open on, without clearing the open
    // flag. The states now differ from what ToggleButtons would derive from that flag, which is
    // Print on and Open off.
    core::session().setHistoryWindowOpen(false);
    EXPECT_TRUE(w.mnuOpen->isEnabled());
    EXPECT_TRUE(w.button("open")->isEnabled());
    for (QAction* a : {w.mnuPrint, w.mnuExport, w.button("print"), w.button("export")})
        EXPECT_FALSE(a->isEnabled()) << a->objectName().toStdString();
    EXPECT_TRUE(core::gblnHistoricoAberto()); // the flag stays
}

// The window registers itself as host when built and withdraws when destroyed, and it refuses to
// close during an import.
TEST_F(MainWindowTest, IsTheHostWhileItLivesAndWaitsForAnImport)
{
    // On the heap so that it can be destroyed in the middle of the test and the host checked
    // afterwards.
    auto* w = new shell::frmVemla;
    EXPECT_EQ(core::CurrentHost(), w);
    EXPECT_EQ(core::DialogParent(), w);
    auto* child = new QLabel("x");
    core::CurrentHost()->addChild(child);
    ASSERT_EQ(w->mdiArea->subWindowList().size(), 1);
    EXPECT_EQ(w->mdiArea->subWindowList()[0]->widget(), child);

    w->show();
    core::session().setImporting(true);
    // The refusal must come before anything is torn down: no program end is recorded and the child
    // window is still there.
    EXPECT_FALSE(w->close());
    EXPECT_FALSE(core::programEnded().has_value());
    EXPECT_EQ(w->mdiArea->subWindowList().size(), 1); // nothing closed either
    core::session().setImporting(false);
    EXPECT_TRUE(w->close());
    EXPECT_TRUE(core::programEnded().has_value());
    delete w;
    EXPECT_EQ(core::CurrentHost(), nullptr);
}

TEST_F(MainWindowTest, StatusPanelShowsTheCaptionWhateverTheChildren)
{
    shell::frmVemla w;
    w.resize(900, 700);
    w.show();
    QApplication::processEvents();
    auto* child = new QLabel("x");
    child->setWindowTitle(QStringLiteral("Histórico dos Arquivos Importados"));
    w.addChild(child);
    // Adding the child wraps it in a sub-window, which becomes its parent. It is the frame that
    // has to be maximised for Qt to add the child's title to the main window's.
    auto* frame = qobject_cast<QMdiSubWindow*>(child->parentWidget());
    frame->showMaximized();
    child->show();
    QApplication::processEvents();
    // Qt names the maximised child in the title; the panel keeps the caption alone.
    ASSERT_TRUE(w.windowTitle().contains(" - [")) << w.windowTitle().toStdString();
    // Activation refills the panel, and does so here while the window title holds more than the
    // caption. A panel copied from windowTitle() would show the child's name too.
    w.Form_Activate();
    EXPECT_EQ(w.Panel1->text(), "Sorbela Davonia Vidariziz [Qor]");

    frame->close();
    QApplication::processEvents();
    EXPECT_EQ(w.windowTitle(), "Sorbela Davonia Vidariziz [Qor]");
    EXPECT_EQ(w.Panel1->text(), "Sorbela Davonia Vidariziz [Qor]");
    w.Form_Activate();
    EXPECT_EQ(w.Panel1->text(), "Sorbela Davonia Vidariziz [Qor]");
}

TEST_F(MainWindowTest, FirstStartShowsTheToolBarStatesBehindTheMessage)
{
    // What the tool bar shows while the message is on screen, read by a prompter of our own.
    struct Recorder : ui::Prompter {
        // Filled in after the window exists. The recorder is declared first and so outlives the
        // window it points to.
        shell::frmVemla* w = nullptr;
        QStringList seen;
        int message(const QString&, const QString& text, int) override
        {
            QStringList states;
            for (const char* key : {"export", "open", "print"})
                states << QString("%1=%2").arg(key).arg(w->button(key)->isEnabled());
            // The first 23 characters are exactly "Sistema não configurado", enough to tell which
            // message it was. The states are read inside the call, the moment at which the user
            // would see them.
            seen << text.left(23) + ": " + states.join(' ');
            return ui::OK;
        }
        bool input(const QString&, const QString&, QString&) override { return false; }
        QString pick(Pick, QWidget*, const QString&, const QString&, const QString&) override { return {}; }
        int exec(QDialog*) override { return 0; }
        QPair<QString, QString> describe(QDialog*) override { return {}; }
    } recorder;
    test::setImportDirectory({});
    shell::frmVemla w;
    recorder.w = &w;
    for (QAction* a : {w.button("export"), w.button("print")})
        ASSERT_TRUE(a->isEnabled()); // as created
    w.openSettings = [&] {
        saveImportFolder(inst().app() + "/IMPORTADOS");
        return true;
    };
    // Recording has to be off for messages to reach the test's own prompter. Afterwards the usual
    // one is installed again before the recorder goes out of scope, since only a pointer to it was
    // handed over.
    ui::testing::enable(false);
    ui::SetPrompter(&recorder);
    w.Form_Activate();
    ui::InstallQtPrompter();
    ui::testing::enable(true);
    // Print and Export are already off in the text seen with the message, although they were
    // created enabled, so the states must be set before the folder is asked for. One entry is
    // expected because the first settings window saves a folder.
    EXPECT_EQ(recorder.seen, QStringList({"Sistema não configurado: export=0 open=1 print=0"}));
    EXPECT_FALSE(w.button("export")->isEnabled());
    EXPECT_FALSE(w.button("print")->isEnabled());
}
