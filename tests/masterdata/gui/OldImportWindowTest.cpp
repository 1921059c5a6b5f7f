/*
 * Takes an old installation over through its import window and checks what the user sees and what
 * reaches the index database and the import folder. The fixture opens the window by way of the
 * router, fills it through queued picker answers and watches it with a guarded pointer that turns
 * null once the window is deleted. Closing only schedules that deletion, so the tests call
 * settle() before they look at the pointer. The cases cover a full run with and without a key,
 * refusals and failures that must change nothing, and clicks made in the middle of a run.
 */
#include "core/Router.h"
#include "masterdata/gui/MasterDataWindows.h"
#include "masterdata/gui/frmOldImport.h"
#include "tests/masterdata/MigrationSupport.h"
#include "tests/support/gui/AreaHost.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>

using namespace qor;
using namespace qor::masterdata;
using test::OldInstall;

namespace {

class OldImportWindow : public test::MigrationTest {
protected:
    void TearDown() override
    {
        // A failed test can leave the window open; it goes before the base class takes its own
        // set-up down. After a normal close the pointer is already null.
        if (window)
            delete window.data();
        MigrationTest::TearDown();
    }
    // The router reports only success, so the window is looked up among the visible top-level
    // widgets. The result is null if none is found, which is why callers assert on it.
    frmOldImport* open()
    {
        core::Router router;
        RegisterMasterdataWindows(router);
        EXPECT_TRUE(router.open(core::WindowId::OldImport));
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* f = qobject_cast<frmOldImport*>(w); f && f->isVisible())
                window = f;
        EXPECT_TRUE(window);
        return window;
    }
    // Queues each picker's answer just before the click that uses it. An empty string stands for
    // Cancel.
    void fill(const QString& code, const QString& index, const QString& folder)
    {
        window->txt_senha->setText(code);
        ui::testing::queueFile(index);
        window->cmd_vemlaindex->click();
        ui::testing::queueFile(folder);
        window->cmd_importados->click();
    }
    // Carries out pending deleteLater() calls at once. The tests run no event loop of their own
    // between steps, so without this a closed window would still exist and the pointer would not
    // be null.
    static void settle() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }
    static QStringList kinds()
    {
        QStringList out;
        for (const auto& s : ui::testing::shown())
            out << s.kind;
        return out;
    }

    // A whole migration from the window: it closes itself and shows no message.
    void takeOver(bool keyed)
    {
        OldInstall old(keyed);
        // Set up before the click so that it records the run from its first step.
        test::StepRecording progress;
        frmOldImport* w = open();
        fill(accessCode(), old.index(), old.folder());
        w->cmd_ok->click();
        settle();
        EXPECT_FALSE(window) << "the window closes itself after a migration";
        EXPECT_TRUE(kinds().filter("msgbox").isEmpty());
        // One step for each copied file, plus 15 for a keyed installation or 9 for a plain one.
        EXPECT_EQ(progress.view.steps.size(), OldInstall::copied().size() + (keyed ? 15 : 9));
        EXPECT_FALSE(progress::CurrentProgress().open);
        EXPECT_EQ(table("VemlaUser"), "111,Administrador antigo,hash-antigo|ana,Caixa d'Água,NULL");
        // Log entry 12 arrives only from the keyed installation.
        EXPECT_EQ(test::dumpIndex("SELECT count(*) FROM stu_logs WHERE id = 12"), keyed ? "1" : "0");
        EXPECT_EQ(importedFiles().size(), OldInstall::copied().size());
        EXPECT_FALSE(core::session().busy());
    }

    QPointer<frmOldImport> window;
};

} // namespace

TEST_F(OldImportWindow, OpensOnceAsAFixedWindowOfItsOwnWithItsPickers)
{
    frmOldImport* w = open();
    ASSERT_TRUE(w);
    EXPECT_EQ(w->windowTitle(), "Importação dos dados antigos");
    EXPECT_EQ(w->parentWidget(), nullptr);
    EXPECT_EQ(w->size(), QSize(378, 176));
    EXPECT_EQ(w->minimumSize(), w->maximumSize());
    EXPECT_FALSE(w->windowFlags() & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint));
    EXPECT_EQ(w->txt_senha->echoMode(), QLineEdit::Password);
    EXPECT_TRUE(w->txt_VemlaIndex->isReadOnly());
    EXPECT_EQ(w->cmd_ok->geometry(), QRect(200, 136, 81, 33));
    EXPECT_EQ(w->Label3->text(), "Diretório dos arquivos importados (antigos)");
    EXPECT_FALSE(w->cmd_ok->autoDefault() || w->cmd_cancel->autoDefault());
    EXPECT_EQ(open(), w) << "a second use shows the same window";

    // The file picker fills its box and its Cancel empties it; the folder picker's Cancel keeps it.
    fill({}, "/velha/BD/VemlaIndex.DAT", "  /velha/IMPORTADOS  ");
    // The index path arrives as picked, while the folder below loses its surrounding blanks.
    EXPECT_EQ(w->txt_VemlaIndex->text(), "/velha/BD/VemlaIndex.DAT");
    EXPECT_EQ(w->txt_Importados->text(), "/velha/IMPORTADOS");
    fill({}, QString(), QString());
    EXPECT_EQ(w->txt_VemlaIndex->text(), "");
    EXPECT_EQ(w->txt_Importados->text(), "/velha/IMPORTADOS");
    EXPECT_EQ(kinds(), QStringList({"open", "folder", "open", "folder"}));

    w->cmd_cancel->click();
    settle();
    EXPECT_FALSE(window);
}

TEST_F(OldImportWindow, ItStandsOverTheCentreOfTheMainWindow)
{
    test::AreaHost host;
    // Placed away from the screen's origin, so a window left in the top left corner would fail the
    // distance check.
    host.area.setGeometry(100, 50, 1000, 700);
    host.area.show();
    frmOldImport* w = open();
    ASSERT_TRUE(w);
    EXPECT_EQ(w->parentWidget(), nullptr);
    // Within the rounding of a half pixel on each axis.
    EXPECT_LE((w->geometry().center() - host.area.frameGeometry().center()).manhattanLength(), 2);
}

TEST_F(OldImportWindow, AKeyedInstallationIsTakenOverFromTheWindow)
{
    takeOver(true);
}

TEST_F(OldImportWindow, APlainInstallationIsTakenOverFromTheWindow)
{
    takeOver(false);
}

TEST_F(OldImportWindow, ARefusalOrAFailureKeepsTheWindowWithItsInputs)
{
    OldInstall old(true);
    frmOldImport* w = open();
    // State before the first attempt; both failures below must leave it equal to this.
    const QString before = snapshot();
    fill("errada", old.index(), old.folder());
    w->cmd_ok->click();
    settle();
    ASSERT_TRUE(window);
    EXPECT_EQ(ui::testing::shown().last().text, kMigrationBadCode);
    EXPECT_EQ(ui::testing::shown().last().title, kMigrationTitle);
    EXPECT_EQ(ui::testing::shown().last().style, ui::Critical);

    // A folder where the files cannot go: nothing is taken over, the message says why.
    QDir(importDir).removeRecursively();
    // A plain file now stands where the import folder was, so nothing can be copied into it and
    // the run ends with error 76.
    test::writeFile(importDir, "not a folder");
    // Only the code is entered again: the index and folder boxes still hold what the refused
    // attempt left in them.
    w->txt_senha->setText(accessCode());
    w->cmd_ok->click();
    settle();
    ASSERT_TRUE(window);
    EXPECT_TRUE(ui::testing::shown().last().text.startsWith(kMigrationFailed + "\r\n76 - "));
    EXPECT_EQ(ui::testing::shown().last().title, "Importação Dados Antigos...");
    EXPECT_EQ(w->txt_VemlaIndex->text(), old.index());
    EXPECT_EQ(w->txt_Importados->text(), old.folder());
    EXPECT_FALSE(progress::CurrentProgress().open);
    EXPECT_EQ(snapshot(), before);

    // With the folder back, the run goes through; once taken over, never again.
    QFile::remove(importDir);
    QDir().mkpath(importDir);
    const int shownBefore = int(ui::testing::shown().size());
    w->cmd_ok->click();
    settle();
    EXPECT_NE(snapshot(), before);
    // After the successful run the window has normally deleted itself; the cast of a null pointer
    // gives null and a new window is opened for the second attempt.
    w = qobject_cast<frmOldImport*>(window.data());
    if (!w)
        w = open();
    fill(accessCode(), old.index(), old.folder());
    w->cmd_ok->click();
    settle();
    ASSERT_GT(ui::testing::shown().size(), shownBefore);
    EXPECT_EQ(ui::testing::shown().last().text, kMigrationAlreadyDone);
}

TEST_F(OldImportWindow, DuringARunItsButtonsAndItsCloseBoxDoNothing)
{
    OldInstall old(false);
    test::StepRecording progress;
    frmOldImport* w = open();
    fill(accessCode(), old.index(), old.folder());
    // Drops the two picker entries that fill() caused, so the empty list checked at the end speaks
    // for the run alone.
    ui::testing::clear();
    int tries = 0;
    // Called from inside the migration at each step, so the clicks below land while the first
    // cmd_ok click has not yet returned.
    progress.view.onStep = [&] {
        if (!window)
            return;
        EXPECT_TRUE(core::session().busy());
        window->cmd_ok->click();
        window->cmd_cancel->click();
        window->cmd_vemlaindex->click();
        window->cmd_importados->click();
        window->close();
        // Had close() been accepted, the deletion would happen here and the next check would see
        // it.
        settle();
        EXPECT_TRUE(window && window->isVisible());
        ++tries;
    };
    w->cmd_ok->click();
    settle();
    // Equal counts mean the window was still there at every recorded step; a step without it
    // returns early and is not counted.
    EXPECT_EQ(tries, int(progress.view.steps.size()));
    EXPECT_TRUE(ui::testing::shown().isEmpty()) << "no picker, no second run, no message";
    EXPECT_FALSE(window);
    EXPECT_EQ(importedFiles().size(), OldInstall::copied().size());
}
