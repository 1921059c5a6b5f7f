// Child windows of the main window opened, closed and reopened in the orders users take, as
// the program wires them: nothing may use a window after it is gone.
#include "app/ProgramWindows.h"
#include "core/Globals.h"
#include "core/Program.h"
#include "core/Session.h"
#include "core/gui/Host.h"
#include "export/gui/ExportWizard.h"
#include "export/gui/frmExport.h"
#include "history/gui/frmHistory.h"
#include "import/AutoExport.h"
#include "import/StatementReaders.h"
#include "import/TfWriter.h"
#include "masterdata/gui/RenamingWindow.h"
#include "platform/settings/Settings.h"
#include "reports/gui/frmParametroTOV.h"
#include "shell/gui/frmVemla.h"
#include "tests/export/gui/WizardFixture.h"
#include "tests/import/TfWriterSample.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QProcess>
#include <QPushButton>
#include <QRandomGenerator>
#include <QScopeGuard>
#include <QScreen>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QStyleOptionTitleBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <iostream>

using namespace qor;

namespace {

// The window's own closing button, if it shows one.
QPushButton* ownCloseButton(QWidget* w);

class WindowLife : public test::ExportWizardTest {
protected:
    shell::frmVemla* main = nullptr;
    QString st2;

    void SetUp() override
    {
        ExportWizardTest::SetUp();
        core::router() = core::Router();
        app::InstallProgram(core::router()); // as the program does
        st2 = statement(2);
        card(st2, 654, "EMPRESA DOIS", 376600006541001, "MARIA");
        spend(st2, 376600006541001, 0, "2024-03-06", "+", 2500);
        test::StoredLayout l = sample();
        l.name = QString::fromUtf8("Padrão");
        l.isDefault = true;
        store(l);
        main = new shell::frmVemla;
        main->openSettings = [] { return true; };
        main->resize(1200, 800);
        main->show();
        flush();
    }
    void TearDown() override
    {
        delete main;
        flush();
        import::SetAutomaticExport({});
        core::router() = core::Router();
        ExportWizardTest::TearDown();
    }

    static void flush()
    {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
    }
    static void click(QWidget* w)
    {
        QTest::mouseClick(w, Qt::LeftButton);
        flush();
    }
    static QTreeWidgetItem* row(QTreeWidget* list, const QString& file)
    {
        for (int i = 0; i < list->topLevelItemCount(); ++i)
            if (list->topLevelItem(i)->text(3) == file || list->topLevelItem(i)->text(3).contains(file))
                return list->topLevelItem(i);
        return nullptr;
    }
    static void clickRow(QTreeWidget* list, QTreeWidgetItem* item)
    {
        list->scrollToItem(item);
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(item).center());
        flush();
    }
    // The user clicks into the main window.
    // As a user's click on it does: under a window manager the request goes through the server as
    // a user's (a pager's) own, which no focus-stealing rule refuses, as an application's may be.
    void activateMain()
    {
        // A bare server has no window manager to ask: the click gives the window the focus.
        bool asked = false;
        if (QGuiApplication::platformName() == QLatin1String("xcb") &&
            !QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty()) {
            QProcess xdotool;
            xdotool.start(QStringLiteral("xdotool"),
                          {QStringLiteral("windowactivate"), QStringLiteral("--sync"), QString::number(main->winId())});
            if (!xdotool.waitForFinished(5000))
                xdotool.kill();
            asked = xdotool.exitStatus() == QProcess::NormalExit && xdotool.exitCode() == 0;
        }
        if (!asked) {
            main->raise();
            main->activateWindow();
            QApplication::setActiveWindow(main);
        }
        settle(main);
    }
    // Under a window manager activation comes back from the server: the window is waited for
    // (at most a few seconds) before it is judged.
    static void settle(QWidget* w)
    {
        if (QGuiApplication::platformName() != QLatin1String("offscreen"))
            (void)QTest::qWaitForWindowActive(w->window(), 3000);
        flush();
    }
    QList<QMdiSubWindow*> frames() const { return main->mdiArea->subWindowList(); }
    // The wizard of the main window's `entry`, or without one the export assistant (which the
    // report window opens).
    void openWizard(QAction* entry)
    {
        activateMain();
        if (entry)
            entry->trigger();
        else
            core::router().open(core::WindowId::ExportAssistant);
        flush();
    }
    // A picture of the screen when QOR_WINDOW_SHOTS names a folder (run under a real display).
    // `raiseMain`: the main window first comes in front (of a window of its own too).
    void shot(const QString& name, bool raiseMain = true)
    {
        const QString dir = qEnvironmentVariable("QOR_WINDOW_SHOTS");
        if (dir.isEmpty())
            return;
        if (raiseMain) {
            main->raise();
            main->activateWindow();
        }
        for (int i = 0; i < 20; ++i) {
            QCoreApplication::processEvents();
            QTest::qWait(25);
        }
        QApplication::primaryScreen()->grabWindow(0).save(dir + '/' + name + ".png");
    }
    // The window the user works in: the area's active child in the active main window, or the
    // active window of its own.
    static bool inFront(QWidget* w)
    {
        auto* frame = qobject_cast<QMdiSubWindow*>(w->parentWidget());
        if (!frame)
            return QApplication::activeWindow() == w;
        return frame->mdiArea()->activeSubWindow() == frame && QApplication::activeWindow() == w->window();
    }
    QWidget* activeChild() const
    {
        QMdiSubWindow* f = main->mdiArea->activeSubWindow();
        return f ? f->widget() : nullptr;
    }
    // The history window through "Abrir", with the row of `file` clicked.
    history::frmHistory* historyOn(const QString& file)
    {
        if (!history::frmHistory::instance()) {
            main->mnuOpen->trigger();
            flush();
        }
        history::frmHistory* h = history::frmHistory::instance();
        if (!h)
            return nullptr;
        QTreeWidgetItem* item = row(h->lsvHistory, file);
        if (!item)
            return nullptr;
        clickRow(h->lsvHistory, item);
        return h;
    }
    // The export window through the history window's "Export" on `file`.
    exporting::ExportWizard* exportWindowOn(const QString& file)
    {
        history::frmHistory* h = historyOn(file);
        if (!h)
            return nullptr;
        click(h->cmdExportWizard);
        return exporting::ExportWizard::instance();
    }
    // The entries "Janelas" lists below its own, as the user finds them on opening it.
    QList<QAction*> windowEntries()
    {
        emit main->mnuWindows->aboutToShow();
        QList<QAction*> out;
        for (QAction* a : main->mnuWindows->actions())
            if (a->isCheckable())
                out << a;
        return out;
    }
    masterdata::RenamingWindow* cardMembers()
    {
        for (QMdiSubWindow* f : frames())
            if (f->widget() && f->widget()->objectName() == "frmCardMember")
                return static_cast<masterdata::RenamingWindow*>(f->widget());
        return nullptr;
    }
    // Frames whose window is gone or hidden while the frame shows.
    int emptyFrames() const
    {
        int n = 0;
        for (QMdiSubWindow* f : frames())
            if (f->isVisible() && (!f->widget() || !f->widget()->isVisible()))
                ++n;
        return n;
    }
};

TEST_F(WindowLife, HistoryClosedAndReopenedAfterTheReportWindow)
{
    for (int round = 0; round < 4; ++round) {
        main->mnuOpen->trigger();
        flush();
        history::frmHistory* h = history::frmHistory::instance();
        ASSERT_NE(h, nullptr);
        QTreeWidgetItem* item = row(h->lsvHistory, st);
        ASSERT_NE(item, nullptr) << h->lsvHistory->topLevelItemCount();
        clickRow(h->lsvHistory, item);
        ui::testing::queueDialog([](QDialog*) { return int(QDialog::Rejected); });
        QTest::mouseDClick(h->lsvHistory->viewport(), Qt::LeftButton, {}, h->lsvHistory->visualItemRect(item).center());
        flush();
        click(h->cmdClose);
        activateMain();
        EXPECT_EQ(emptyFrames(), 0);
    }
}

TEST_F(WindowLife, AfterAnExportNoEmptyFrameStaysAndTheSameWindowComesBack)
{
    exporting::ExportWizard* w = exportWindowOn(st);
    ASSERT_NE(w, nullptr);
    EXPECT_TRUE(w->isVisible());
    EXPECT_TRUE(inFront(w));
    click(w->cmdExport);
    EXPECT_TRUE(shown().contains(QString::fromUtf8("Exportação concluída"))) << shown().join('|').toStdString();
    EXPECT_EQ(exporting::ExportWizard::instance(), nullptr);
    EXPECT_EQ(exporting::ExportWizard::shared(), w); // unloaded, kept
    EXPECT_FALSE(w->isVisible());
    EXPECT_EQ(emptyFrames(), 0);
    shot("after-export");
    // Whatever frames show, closing them by their close box ends nothing badly.
    for (QMdiSubWindow* f : frames())
        if (f->isVisible())
            f->close();
    flush();
    EXPECT_EQ(emptyFrames(), 0);
    EXPECT_EQ(exportWindowOn(st2), w);
    EXPECT_TRUE(w->isVisible());
    EXPECT_TRUE(inFront(w));
    EXPECT_EQ(w->panels[1]->text(), st2);

    // The automatic export after an import leaves the window as it is.
    ui::testing::clear();
    import::ExportNowHook();
    flush();
    EXPECT_TRUE(shown().contains(QString::fromUtf8("Exportação concluída"))) << shown().join('|').toStdString();
    EXPECT_EQ(exporting::ExportWizard::shared(), w);
    EXPECT_EQ(emptyFrames(), 0);
}

TEST_F(WindowLife, TheAutomaticExportTakesTheStoredLayoutWhileTheWindowHoldsUnsavedEdits)
{
    core::openIndex().exec("UPDATE cfg_config SET cfg_export_auto = 1");
    core::config().reload().orThrow();
    exporting::ExportWizard* w = exportWindowOn(st);
    ASSERT_NE(w, nullptr);
    // The user edits the layout and leaves it unsaved: another folder and file name.
    click(w->cmdEditarTemplate);
    QTemporaryDir typed;
    ui::testing::queueFile(typed.path());
    click(w->cmdPath);
    QTest::mouseDClick(w->txtFile, Qt::LeftButton);
    w->txtFile->selectAll();
    QTest::keyClicks(w->txtFile, "digitado.txt");
    ASSERT_EQ(w->txtPath->text(), typed.path());
    ASSERT_EQ(w->txtFile->text(), "digitado.txt");

    // A TF import with the automatic export on, as the program installs it.
    QTemporaryDir reception;
    test::tf::Spend s;
    s.card = "376699887766554";
    s.amount = "0000000012399";
    const QString tfPath =
        test::tf::writeTf(reception.filePath("TF___.TXT"), test::tf::Account(), {test::tf::Holder().line(), s.line()});
    import::ImportTables tables;
    ASSERT_EQ(import::LeArquivoTF(tfPath, tables), "");
    ui::testing::clear();
    const import::TfSaveResult saved = import::SaveDataTransactionFile(tables, tfPath);
    flush();
    ASSERT_EQ(saved.error, "");
    EXPECT_TRUE(shown().contains(QString::fromUtf8("Exportação concluída"))) << shown().join('|').toStdString();

    // The stored default layout's file in the configured folder; nothing where the window points.
    EXPECT_EQ(QDir(destination).entryList(QDir::Files), QStringList{"saida.txt"});
    EXPECT_TRUE(QDir(typed.path()).entryList(QDir::Files).isEmpty());
    EXPECT_EQ(marks(QFileInfo(saved.databasePath).fileName()), QStringList{"1"});
    EXPECT_EQ(marks(st), QStringList{"0"});
    // The window stays open with its edits.
    EXPECT_EQ(exporting::ExportWizard::instance(), w);
    EXPECT_TRUE(w->isVisible());
    EXPECT_EQ(w->txtPath->text(), typed.path());
    EXPECT_EQ(w->txtFile->text(), "digitado.txt");
    EXPECT_TRUE(w->cmdSave->isEnabled());
    EXPECT_EQ(emptyFrames(), 0);
}

TEST_F(WindowLife, TheMainWindowStaysWhileARunHoldsTheProgramAndEndsItThroughTheEventLoop)
{
    main->mnuOpen->trigger();
    flush();
    {
        const core::BusyGuard run;
        EXPECT_FALSE(main->close());
        EXPECT_FALSE(core::programEnded().has_value());
        EXPECT_NE(history::frmHistory::instance(), nullptr); // nothing closed either
    }
    EXPECT_TRUE(main->close());
    EXPECT_EQ(core::programEnded(), 0);
    flush();
    EXPECT_EQ(history::frmHistory::instance(), nullptr);
}

TEST_F(WindowLife, ReExportAnswerAndTheWindowListShowTheExportWindow)
{
    ASSERT_EQ(exporting::ExportNow(request(st)).status, exporting::ExportStatus::Completed);
    ui::testing::clear();
    for (int round = 0; round < 2; ++round) {
        history::frmHistory* h = historyOn(st);
        ASSERT_NE(h, nullptr);
        ui::testing::queueAnswer(ui::Yes);
        click(h->cmdExportWizard);
        EXPECT_TRUE(shown().contains(QString::fromUtf8("Arquivo já Exportado. Deseja Exportar Novamente ?")));
        exporting::ExportWizard* w = exporting::ExportWizard::instance();
        ASSERT_NE(w, nullptr);
        EXPECT_TRUE(w->isVisible());
        EXPECT_TRUE(inFront(w));
        EXPECT_TRUE(exporting::editorState().reExport);
        shot(QString("after-re-export-%1").arg(round + 1));

        // "Janelas" lists it and brings it back in front of the history window.
        core::ActivateChild(h);
        flush();
        ASSERT_TRUE(inFront(h));
        QAction* entry = nullptr;
        for (QAction* a : windowEntries())
            if (a->text().contains("Export Wizard"))
                entry = a;
        ASSERT_NE(entry, nullptr);
        entry->trigger();
        flush();
        EXPECT_TRUE(inFront(w));
        EXPECT_TRUE(w->isVisible());

        // Closed by the window manager's close box: hidden, and out of the list.
        w->close();
        flush();
        EXPECT_EQ(exporting::ExportWizard::shared(), w);
        EXPECT_FALSE(w->isVisible());
        EXPECT_EQ(emptyFrames(), 0);
        for (QAction* a : windowEntries())
            EXPECT_FALSE(a->text().contains("Export Wizard"));
        ui::testing::clear();
    }
}

TEST_F(WindowLife, CardHoldersAfterTheStatementChangedUnderTheHistoryWindow)
{
    main->mnuCardMembers->trigger();
    flush();
    ASSERT_NE(cardMembers(), nullptr);
    click(cardMembers()->cmdClose);
    EXPECT_EQ(cardMembers(), nullptr);
    history::frmHistory* h = historyOn(st);
    ASSERT_NE(h, nullptr);
    click(h->cmdUpdate);
    EXPECT_TRUE(shown().isEmpty()) << shown().join('|').toStdString();
    click(h->cmdClose);
    main->mnuCardMembers->trigger();
    flush();
    ASSERT_NE(cardMembers(), nullptr);
    click(cardMembers()->cmdClose);
    activateMain();
    EXPECT_EQ(cardMembers(), nullptr);
    EXPECT_EQ(emptyFrames(), 0);
}

// The export window is a window of its own, centred on the screen, and every load of it (after
// Salvar, after Cancelar, from the history's "Export") starts as a new window: the default
// layout shown and "Exportar" offered.
TEST_F(WindowLife, TheExportWindowStandsOnItsOwnAndEveryLoadOffersExportar)
{
    exporting::ExportWizard* w = exportWindowOn(st);
    ASSERT_NE(w, nullptr);
    settle(w);
    EXPECT_EQ(w->parentWidget(), nullptr);
    EXPECT_TRUE(w->isWindow());
    EXPECT_FALSE(w->isModal());
    const QRect screen = w->screen()->geometry();
    EXPECT_NEAR(w->frameGeometry().center().x(), screen.center().x(), 30);
    EXPECT_NEAR(w->frameGeometry().center().y(), screen.center().y(), 30);
    EXPECT_TRUE(inFront(w));
    shot("export-window-own-centred", false);

    auto offersExportar = [&](const char* after) {
        exporting::ExportWizard* again = exporting::ExportWizard::instance();
        ASSERT_EQ(again, w) << after;
        EXPECT_TRUE(w->isVisible()) << after;
        EXPECT_EQ(w->txtTemplate->text(), QString::fromUtf8("Padrão")) << after;
        for (QWidget* c : std::initializer_list<QWidget*>{w->cmdExport, w->cmdEditarTemplate, w->cmdNovoTemplate,
                                                          w->cmdApagarTemplate, w->cmdCancel, w->CboTemplates})
            EXPECT_TRUE(c->isEnabled()) << after << ' ' << c->objectName().toStdString();
        EXPECT_FALSE(w->cmdSave->isEnabled()) << after;
    };
    // Editar, Salvar: saved, unloaded and loaded again.
    click(w->cmdEditarTemplate);
    ASSERT_FALSE(w->cmdExport->isEnabled());
    click(w->cmdSave);
    offersExportar("Salvar");
    shot("export-window-reloaded-after-salvar", false);
    // Novo, Cancelar, then "Export" in the history window.
    click(w->cmdNovoTemplate);
    ASSERT_FALSE(w->cmdExport->isEnabled());
    click(w->cmdCancel);
    EXPECT_EQ(exporting::ExportWizard::instance(), nullptr);
    // "Abrir" and the wizards come at once after the cancelled export window.
    for (QAction* entry : {main->mnuImport, main->mnuImportLW}) {
        activateMain();
        entry->trigger();
        flush();
        QMdiSubWindow* f = main->mdiArea->activeSubWindow();
        ASSERT_NE(f, nullptr);
        settle(f->widget());
        EXPECT_TRUE(f->isVisible() && inFront(f->widget())) << entry->text().toStdString();
        shot("after-cancel-" + f->widget()->objectName());
        click(ownCloseButton(f->widget()));
    }
    EXPECT_EQ(exportWindowOn(st2), w);
    offersExportar("Cancelar");
    shot("export-window-reloaded-after-cancelar", false);
    click(w->cmdExport);
    EXPECT_EQ(exporting::ExportWizard::instance(), nullptr);
    // And after an export.
    history::frmHistory* h = history::frmHistory::instance();
    if (h)
        click(h->cmdClose);
    activateMain();
    main->mnuOpen->trigger();
    flush();
    ASSERT_NE(history::frmHistory::instance(), nullptr);
    settle(history::frmHistory::instance());
    EXPECT_TRUE(inFront(history::frmHistory::instance()));
    shot("abrir-after-export");
}

// The automatic export after an import shows the export window for its run and unloads it after
// its box when it was not open; an open window stays.
TEST_F(WindowLife, TheAutomaticExportShowsTheExportWindowForItsOwnRun)
{
    struct ShowSpy : QObject {
        std::function<void()> take;
        int shows = 0;
        bool eventFilter(QObject* o, QEvent* e) override
        {
            if (e->type() == QEvent::Show && o->objectName() == QLatin1String("ExportWizard") && ++shows == 1)
                QTimer::singleShot(0, this, [this] { take(); });
            return false;
        }
    } spy;
    spy.take = [this] { shot("automatic-export-shows-the-window", false); };
    qApp->installEventFilter(&spy);
    core::session().setStatementFile(st);
    import::ExportNowHook();
    flush();
    qApp->removeEventFilter(&spy);
    EXPECT_TRUE(shown().contains(QString::fromUtf8("Exportação concluída"))) << shown().join('|').toStdString();
    EXPECT_EQ(spy.shows, 1);
    ASSERT_NE(exporting::ExportWizard::shared(), nullptr);
    EXPECT_EQ(exporting::ExportWizard::instance(), nullptr);
    EXPECT_FALSE(exporting::ExportWizard::shared()->isVisible());

    exporting::ExportWizard* w = exportWindowOn(st2);
    ASSERT_NE(w, nullptr);
    ui::testing::clear();
    core::session().setStatementFile(st2);
    import::ExportNowHook();
    flush();
    EXPECT_TRUE(shown().contains(QString::fromUtf8("Exportação concluída"))) << shown().join('|').toStdString();
    EXPECT_EQ(exporting::ExportWizard::instance(), w);
    EXPECT_TRUE(w->isVisible());
}

// Over a maximised history window each wizard opens normal, with its caption and its size, in
// front and movable; closing it, and an export, leave the history maximised and active.
TEST_F(WindowLife, WizardsOverAMaximisedChildKeepTheirOwnState)
{
    history::frmHistory* h = historyOn(st);
    ASSERT_NE(h, nullptr);
    auto* history = qobject_cast<QMdiSubWindow*>(h->parentWidget());
    history->showMaximized();
    flush();
    ASSERT_TRUE(history->isMaximized());
    const std::pair<QAction*, const char*> wizards[] = {
        {main->mnuImport, "frmImport"}, {main->mnuImportLW, "frmImportLW"}, {nullptr, "frmExport"}};
    for (const auto& [entry, name] : wizards) {
        openWizard(entry);
        QMdiSubWindow* f = main->mdiArea->activeSubWindow();
        ASSERT_NE(f, nullptr) << name;
        ASSERT_EQ(f->widget()->objectName(), name);
        settle(f->widget());
        EXPECT_TRUE(inFront(f->widget())) << name;
        EXPECT_FALSE(f->isMaximized()) << name;
        EXPECT_FALSE(f->windowTitle().isEmpty()) << name;
        EXPECT_EQ(f->widget()->size(), f->widget()->minimumSize()) << name;
        EXPECT_TRUE(core::IsFixedSize(f->widget())) << name;
        // Movable by its title bar, as a normal frame is.
        const QPoint before = f->pos();
        f->move(before + QPoint(30, 20));
        EXPECT_EQ(f->pos(), before + QPoint(30, 20)) << name;
        EXPECT_TRUE(history->isMaximized()) << name;
        shot(QString("maximised-history-then-%1").arg(name));
        click(ownCloseButton(f->widget()));
        EXPECT_TRUE(history->isMaximized()) << name;
        EXPECT_EQ(main->mdiArea->activeSubWindow(), history) << name;
    }
    // An export through the export window: the history stays maximised and active.
    exporting::ExportWizard* w = exportWindowOn(st);
    ASSERT_NE(w, nullptr);
    click(w->cmdExport);
    EXPECT_TRUE(shown().contains(QString::fromUtf8("Exportação concluída"))) << shown().join('|').toStdString();
    activateMain();
    EXPECT_TRUE(history->isMaximized());
    EXPECT_EQ(main->mdiArea->activeSubWindow(), history);
    shot("maximised-history-after-export");
}

// The master-data windows, which have no menu entry, open with their keys in the main window.
TEST_F(WindowLife, MasterDataKeysOpenTheirWindows)
{
    core::gstrUserId = "111"; // the users window is the administrator's
    const std::pair<Qt::Key, const char*> keys[] = {{Qt::Key_F2, "frmEmployee"},
                                                    {Qt::Key_F6, "frmCompany"},
                                                    {Qt::Key_F7, "frmCardMember"},
                                                    {Qt::Key_F8, "frmUsers"},
                                                    {Qt::Key_F9, "frmIndustria"}};
    for (const auto& [key, name] : keys) {
        activateMain();
        QTest::keyClick(main, key);
        flush();
        QMdiSubWindow* f = main->mdiArea->activeSubWindow();
        ASSERT_NE(f, nullptr) << name;
        EXPECT_EQ(f->widget()->objectName(), name);
        EXPECT_TRUE(f->isVisible()) << name;
        f->close();
        flush();
    }
}

TEST_F(WindowLife, DeletingALayoutKeepsTheWindowOpenOnTheDefault)
{
    test::StoredLayout other = sample();
    other.name = "Outro";
    other.isDefault = false;
    store(other);
    exporting::ExportWizard* w = exportWindowOn(st);
    ASSERT_NE(w, nullptr);
    const int outro = w->CboTemplates->findText("Outro");
    ASSERT_GE(outro, 0);
    w->CboTemplates->setCurrentIndex(outro);
    emit w->CboTemplates->activated(outro);
    ASSERT_EQ(w->txtTemplate->text(), "Outro");
    ui::testing::queueAnswer(ui::Yes);
    click(w->cmdApagarTemplate);
    EXPECT_TRUE(shown().contains("Layout apagado com sucesso !"));
    EXPECT_EQ(exporting::ExportWizard::instance(), w);
    EXPECT_TRUE(w->isVisible());
    EXPECT_TRUE(inFront(w));
    EXPECT_EQ(w->txtTemplate->text(), QString::fromUtf8("Padrão"));
    EXPECT_EQ(w->CboTemplates->findText("Outro"), -1);
    EXPECT_EQ(w->CboTemplates->count(), 1);
    EXPECT_EQ(ui(w).lstTransaction->topLevelItemCount(), 2);
    EXPECT_EQ(emptyFrames(), 0);
}

TEST_F(WindowLife, APlacedFieldIsRemovedAndResizedWithTheMouse)
{
    exporting::ExportWizard* w = exportWindowOn(st);
    ASSERT_NE(w, nullptr);
    click(w->cmdEditarTemplate);
    QTreeWidget* list = ui(w).lstTransaction;
    ASSERT_EQ(list->topLevelItemCount(), 2);
    clickRow(list, list->topLevelItem(0));
    ASSERT_TRUE(ui(w).lblExcluirSel[1]->isEnabled());
    click(ui(w).lblExcluirSel[1]);
    ASSERT_EQ(list->topLevelItemCount(), 1);
    EXPECT_TRUE(exporting::ExportWizard::itemOf(list->topLevelItem(0)).key.contains("TRA_ValTransa"));

    clickRow(list, list->topLevelItem(0));
    ASSERT_TRUE(ui(w).lblEditField[1]->isEnabled());
    click(ui(w).lblEditField[1]);
    EXPECT_EQ(ui(w).fraFreeField->title(), QString::fromUtf8("Edição de Campo"));
    ASSERT_TRUE(ui(w).txtSize->isEnabled());
    EXPECT_EQ(ui(w).txtSize->text(), "12");
    ui(w).txtSize->setText("15");
    click(ui(w).cmdRefresh);
    EXPECT_EQ(list->topLevelItem(0)->text(2), "15");
    EXPECT_TRUE(exporting::ExportWizard::itemOf(list->topLevelItem(0)).key.contains("|15|"));
}

// "Lado a Lado Vertical", "Lado a Lado Horizontal" and "Cascata" with the three wizards open
// over the history window: each wizard keeps its size and lies inside the area, its "Cancelar"
// inside it and on the screen; the history window takes the room they leave.
TEST_F(WindowLife, ArrangementsLeaveFixedSizeWindowsWhole)
{
    // The main window wholly on the screen, as the user has it.
    const QRect screen = main->screen()->availableGeometry();
    main->resize(std::min(1200, screen.width() - 40), std::min(800, screen.height() - 80));
    main->move(screen.topLeft());
    ASSERT_NE(historyOn(st), nullptr);
    for (QAction* entry : {main->mnuImport, main->mnuImportLW, static_cast<QAction*>(nullptr)})
        openWizard(entry);
    settle(main);
    QMap<QString, QSize> sizes;
    QList<QMdiSubWindow*> fixed;
    QMdiSubWindow* history = nullptr;
    for (QMdiSubWindow* f : frames()) {
        if (f->isHidden())
            continue;
        if (core::IsFixedSize(f->widget())) {
            fixed << f;
            sizes[f->widget()->objectName()] = f->size();
        } else if (f->widget()->objectName() == "frmHistory") {
            history = f;
        }
    }
    ASSERT_EQ(sizes.keys(), (QStringList{"frmExport", "frmImport", "frmImportLW"}));
    ASSERT_NE(history, nullptr);
    for (QAction* entry : {main->mnuWindowsTileVertical, main->mnuWindowsTileHorizontal, main->mnuWindowsCascade}) {
        SCOPED_TRACE(entry->text().toStdString());
        activateMain();
        entry->trigger();
        flush();
        shot("arranged-" + entry->objectName());
        const QRect area(QPoint(0, 0), main->mdiArea->viewport()->size());
        for (QMdiSubWindow* f : fixed) {
            QWidget* w = f->widget();
            SCOPED_TRACE(w->objectName().toStdString());
            EXPECT_EQ(f->size(), sizes[w->objectName()]);
            EXPECT_EQ(w->size(), w->minimumSize());
            EXPECT_TRUE(area.contains(f->geometry()))
                << f->x() << ',' << f->y() << ' ' << f->width() << 'x' << f->height();
            auto* cancel = w->findChild<QPushButton*>("cmdCancel");
            ASSERT_NE(cancel, nullptr);
            EXPECT_TRUE(cancel->isVisible());
            EXPECT_TRUE(w->rect().contains(QRect(cancel->mapTo(w, QPoint(0, 0)), cancel->size())));
            EXPECT_TRUE(main->screen()->geometry().contains(QRect(cancel->mapToGlobal(QPoint(0, 0)), cancel->size())));
        }
        EXPECT_FALSE(history->isMaximized());
        EXPECT_TRUE(area.contains(history->geometry()));
        EXPECT_FALSE(history->size().isEmpty());
    }
}

// On the history's double click the report window, and there "Exportar Mult. Arquivos" through
// the export assistant into a folder, twice: the report window shown again comes in front of the
// main window the assistant raised, and both exports write their files.
TEST_F(WindowLife, TwoExportsThroughTheAssistantInARow)
{
    // Straight to the folder step; the user's choice is theirs again afterwards.
    const QString skip = settings::GetSetting("Settings", "ShowFirstScreenExp");
    settings::SaveSetting("Settings", "ShowFirstScreenExp", "1");
    const auto restore = qScopeGuard([&] {
        if (skip.isEmpty())
            settings::DeleteSetting("Settings", "ShowFirstScreenExp");
        else
            settings::SaveSetting("Settings", "ShowFirstScreenExp", skip);
    });
    QTemporaryDir out;
    for (int round = 1; round <= 2; ++round) {
        SCOPED_TRACE(round);
        history::frmHistory* h = historyOn(st);
        ASSERT_NE(h, nullptr);
        QTreeWidgetItem* item = row(h->lsvHistory, st);
        ASSERT_NE(item, nullptr);
        bool handedOver = false;
        ui::testing::queueDialog([&](QDialog* d) {
            auto* r = static_cast<reports::frmParametroTOV*>(d);
            r->show();
            settle(r);
            shot(QString("report-window-%1").arg(round), false);
            EXPECT_TRUE(r->isActiveWindow());
            // Where the user clicks: on a display, what the pointer meets there is the control
            // itself, not the main window behind.
            const auto press = [](QAbstractButton* c) {
                const QPoint at(8, c->height() / 2);
                if (QGuiApplication::platformName() == QLatin1String("xcb")) {
                    EXPECT_EQ(QApplication::widgetAt(c->mapToGlobal(at)), c) << c->objectName().toStdString();
                }
                QTest::mouseClick(c, Qt::LeftButton, {}, at);
                flush();
            };
            if (!r->chkExtratoConta->isChecked())
                press(r->chkExtratoConta);
            EXPECT_TRUE(r->chkExtratoConta->isChecked());
            press(r->cmdExtrato);
            handedOver = !r->isVisible();
            return int(QDialog::Rejected);
        });
        QTest::mouseDClick(h->lsvHistory->viewport(), Qt::LeftButton, {}, h->lsvHistory->visualItemRect(item).center());
        flush();
        ASSERT_TRUE(handedOver);
        exporting::frmExport* a = exporting::frmExport::instance();
        ASSERT_NE(a, nullptr);
        settle(a);
        EXPECT_TRUE(inFront(a));
        const QString folder = out.filePath(QString::number(round));
        QDir().mkpath(folder);
        ui::testing::queueFile(folder);
        click(a->cmdZirqFileName);
        click(a->cmdNext);
        EXPECT_EQ(a->lblDescription[3]->text(), "A exportação de dados foi realizada com sucesso!\n");
        click(a->cmdNext);
        EXPECT_EQ(exporting::frmExport::instance(), nullptr);
        EXPECT_EQ(QDir(folder).entryList(QDir::Files).size(), 1) << folder.toStdString();
        activateMain();
    }
}

} // namespace

namespace {

// The close box of a frame's title bar, where the user presses it.
QPoint closeBox(QMdiSubWindow* f)
{
    QStyleOptionTitleBar o;
    o.initFrom(f);
    o.subControls = QStyle::SC_All;
    o.titleBarFlags = f->windowFlags();
    o.titleBarState = f->windowState();
    o.text = f->windowTitle();
    if (f->mdiArea() && f->mdiArea()->activeSubWindow() == f) {
        o.state |= QStyle::State_Active;
        o.titleBarState |= QStyle::State_Active;
    }
    // As the frame lays out its title bar: inside a border of 4 unless the style draws none.
    const bool border =
        !(f->windowFlags() & Qt::FramelessWindowHint) && !f->style()->styleHint(QStyle::SH_TitleBar_NoBorder, &o, f);
    const int b = border ? 4 : 0;
    o.rect = QRect(b, b, f->width() - 2 * b, f->style()->pixelMetric(QStyle::PM_TitleBarHeight, &o, f) - b);
    return f->style()->subControlRect(QStyle::CC_TitleBar, &o, QStyle::SC_TitleBarCloseButton, f).center();
}

// The pointer moves over the close box (the frame marks it) and presses and releases there.
void pressCloseBox(QMdiSubWindow* f)
{
    const QPoint p = closeBox(f);
    QTest::mouseMove(f, p);
    QTest::mouseClick(f, Qt::LeftButton, {}, p);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
}

QPushButton* ownCloseButton(QWidget* w)
{
    static const QStringList names = {"cmdClose", "cmdCancel", "cmd_cancel", "cmdCancelar", "cmdcancelar"};
    static const QStringList captions = {"&Fechar", "Fechar", "&Cancelar", "Cancelar"};
    for (QPushButton* b : w->findChildren<QPushButton*>())
        if (b->isVisible() && b->isEnabled() && (names.contains(b->objectName()) || captions.contains(b->text())))
            return b;
    return nullptr;
}

int envInt(const char* name, int fallback)
{
    bool ok = false;
    const int v = qEnvironmentVariable(name).toInt(&ok);
    return ok ? v : fallback;
}

TEST_F(WindowLife, TheCloseBoxOfAFrameClosesItsWindow)
{
    main->mnuCardMembers->trigger();
    flush();
    masterdata::RenamingWindow* w = cardMembers();
    ASSERT_NE(w, nullptr);
    auto* f = qobject_cast<QMdiSubWindow*>(w->parentWidget());
    f->showNormal();
    flush();
    pressCloseBox(f);
    flush();
    EXPECT_EQ(cardMembers(), nullptr);
    EXPECT_TRUE(frames().isEmpty());
}

TEST_F(WindowLife, DoubleClickOnAHistoryRowLeavesTheMainWindowsEntriesAlone)
{
    history::frmHistory* h = historyOn(st);
    ASSERT_NE(h, nullptr);
    QSignalSpy busy(&core::session(), &core::Session::busyChanged);
    ui::testing::queueDialog([](QDialog*) { return int(QDialog::Rejected); });
    QTest::mouseDClick(h->lsvHistory->viewport(), Qt::LeftButton, {},
                       h->lsvHistory->visualItemRect(row(h->lsvHistory, st)).center());
    flush();
    EXPECT_EQ(busy.count(), 0);
    EXPECT_EQ(ui::testing::shown().last().kind, "dialog"); // the report window
    {
        const core::BusyGuard run;
        busy.clear();
        ui::testing::clear();
        QTest::mouseDClick(h->lsvHistory->viewport(), Qt::LeftButton, {},
                           h->lsvHistory->visualItemRect(row(h->lsvHistory, st)).center());
        flush();
        EXPECT_EQ(shown(), QStringList{core::kBusyMessage});
        EXPECT_EQ(busy.count(), 0);
    }
}

// Every child window and every modal window of the main window opened and closed in a seeded
// random order, while the current statement changes under them and children are maximised.
// After each step the window asked for shows, is in front and is listed in "Janelas"; a window
// of fixed size stands normal with its caption and size; a hidden window is never the area's
// active or maximised child; a wizard's opening or an export leaves the other windows' states
// as they were. QOR_WINDOW_STRESS_STEPS and QOR_WINDOW_STRESS_SEED raise or vary the run; under
// the address sanitizer any use of a window after it is gone fails it.
TEST_F(WindowLife, StressOpensAndClosesEveryWindowInAnyOrder)
{
    core::gstrUserId = "111"; // the users window is the administrator's
    const int steps = envInt("QOR_WINDOW_STRESS_STEPS", 300);
    const quint32 seed = quint32(envInt("QOR_WINDOW_STRESS_SEED", 33));
    QRandomGenerator random(seed);
    const QStringList statements = {st, st2};
    auto pick = [&](int n) { return int(random.bounded(n)); };
    auto modal = [&](QAction* entry) {
        ui::testing::queueDialog([](QDialog*) { return int(QDialog::Rejected); });
        entry->trigger();
    };

    // `window`: the object name of the window the step asks for ("" when it asks for none to
    // stay); `entry`: the menu entry the user clicks, when the step has one. `keeps`: the other
    // windows keep their states through the step.
    struct Step {
        const char* name;
        std::function<void()> run;
        const char* window = "";
        QAction* entry = nullptr;
        bool keeps = false;
        std::function<bool()> can = {}; // the user can take the step at all
    };
    auto exportButton = [](QPushButton* exporting::ExportWizard::*button) {
        return [button] {
            exporting::ExportWizard* w = exporting::ExportWizard::instance();
            return w && (w->*button)->isEnabled();
        };
    };
    const std::vector<Step> openers = {
        {"Importar", [&] { main->mnuImport->trigger(); }, "frmImport", main->mnuImport, true},
        {"Importar LW", [&] { main->mnuImportLW->trigger(); }, "frmImportLW", main->mnuImportLW, true},
        {"Abrir", [&] { main->mnuOpen->trigger(); }, "frmHistory", main->mnuOpen},
        {"Receber", [&] { main->mnu_Receber->trigger(); }},
        {"Receber LW", [&] { main->mnu_ReceberLW->trigger(); }},
        {"Usuários", [&] { main->mnuTableUsers->trigger(); }, "frmUsers", main->mnuTableUsers},
        {"Limites", [&] { main->mnuTableEmployees->trigger(); }, "frmEmployee", main->mnuTableEmployees},
        {"Indústrias", [&] { main->mnuIndustria->trigger(); }, "frmIndustria", main->mnuIndustria},
        {"Card Members", [&] { main->mnuCardMembers->trigger(); }, "frmCardMember", main->mnuCardMembers},
        {"Companhias", [&] { main->mnuCompanhias->trigger(); }, "frmCompany", main->mnuCompanhias},
        {"Importar Dados Antigos", [&] { main->mnuOldImport->trigger(); }},
        {"Assistente", [&] { core::router().open(core::WindowId::ExportAssistant); }, "frmExport", nullptr, true},
        {"Export",
         [&] {
             if (history::frmHistory* h = historyOn(statements[pick(2)])) {
                 ui::testing::queueAnswer(pick(2) ? ui::Yes : ui::No);
                 click(h->cmdExportWizard);
             }
         },
         "ExportWizard"},
        {"Exportar",
         [&] {
             exporting::ExportWizard* w = exporting::ExportWizard::instance();
             if (w && w->cmdExport->isEnabled())
                 click(w->cmdExport);
         },
         "", nullptr, true, exportButton(&exporting::ExportWizard::cmdExport)},
        {"Cancelar o Export Wizard",
         [&] {
             exporting::ExportWizard* w = exporting::ExportWizard::instance();
             if (w && w->cmdCancel->isEnabled())
                 click(w->cmdCancel);
         },
         "frmHistory", nullptr, false, exportButton(&exporting::ExportWizard::cmdCancel)},
        {"maximizar",
         [&] {
             // A child the user maximises by its frame.
             QList<QMdiSubWindow*> open;
             for (QMdiSubWindow* f : frames())
                 if (!f->isHidden() && f->widget() && !core::IsFixedSize(f->widget()))
                     open << f;
             if (!open.isEmpty())
                 open[pick(open.size())]->showMaximized();
         }},
        {"Sobre", [&] { modal(main->mnuAbout); }},
        {"Configurações", [&] { modal(main->mnuOptions); }},
        {"Limpeza", [&] { modal(main->mnuPurge); }},
        {"Troca de Senha", [&] { modal(main->mnuToolsChangePassword); }},
        {"Consultar", [&] { modal(main->mnuPrint); }},
    };
    const std::vector<Step> changes = {
        {"outra linha", [&] { historyOn(statements[pick(2)]); }},
        {"Atualizar Dados",
         [&] {
             if (history::frmHistory* h = historyOn(statements[pick(2)]))
                 click(h->cmdUpdate);
         }},
        {"importação concluída",
         [&] {
             // What the end of an import does: the new statement is current, the history lists
             // again, and the automatic export runs on it.
             core::session().setStatementFile(statements[pick(2)]);
             core::router().open(core::WindowId::History, core::kRefreshHistory);
             if (pick(2))
                 import::ExportNowHook();
         }},
    };
    auto closeOne = [&]() -> QString {
        QList<QWidget*> open;
        for (QMdiSubWindow* f : frames())
            if (!f->isHidden() && f->widget())
                open << f->widget();
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->isVisible() && w != main && !qobject_cast<QMenu*>(w) &&
                (w->objectName().startsWith("frm") || core::OwnWindowsShown(main).contains(w)))
                open << w;
        if (open.isEmpty())
            return "nada aberto";
        QWidget* w = open[pick(open.size())];
        const QString name = w->objectName();
        auto* frame = qobject_cast<QMdiSubWindow*>(w->parentWidget());
        switch (pick(3)) {
        case 0:
            if (QPushButton* b = ownCloseButton(w)) {
                const QString caption = b->text();
                click(b);
                return name + " botão " + caption;
            }
            [[fallthrough]];
        case 1:
            if (frame && !frame->isMaximized()) {
                core::ActivateChild(w);
                pressCloseBox(frame);
                return name + " caixa de fechar";
            }
            [[fallthrough]];
        default:
            core::ActivateChild(w);
            settle(w);
            QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : w, Qt::Key_Escape);
            flush();
            return name + " Esc";
        }
    };
    // Each frame's maximised state, and the active one.
    auto states = [&] {
        QStringList out;
        for (QMdiSubWindow* f : frames())
            if (!f->isHidden() && f->widget())
                out << f->widget()->objectName() + (f->isMaximized() ? " max" : "") +
                           (f == main->mdiArea->activeSubWindow() ? " ativa" : "");
        return out;
    };

    QStringList trail;
    QSet<QString> seen; // the child windows that showed
    int checked = 0;    // steps whose window was checked in front
    for (int i = 0; i < steps; ++i) {
        ui::testing::clear();
        const int kind = pick(10);
        QString did;
        const Step* asked = nullptr;
        bool entryOn = false;
        QStringList before = states();
        if (kind < 4) {
            const Step& s = openers[pick(int(openers.size()))];
            entryOn = (!s.entry || s.entry->isEnabled()) && (!s.can || s.can());
            if (s.entry) // the user goes to the main window's menu
                activateMain();
            s.run();
            did = QString::fromUtf8(s.name);
            asked = &s;
        } else if (kind < 7) {
            did = "fecha " + closeOne();
        } else if (kind < 9) {
            const Step& s = changes[pick(int(changes.size()))];
            s.run();
            did = QString::fromUtf8(s.name);
        } else {
            activateMain();
            did = "janela principal";
        }
        flush();
        trail << QString::number(i) + ' ' + did;
        if (trail.size() > 12)
            trail.removeFirst();
        const std::string where = "seed " + std::to_string(seed) + ", last steps:\n" + trail.join('\n').toStdString();
        ASSERT_EQ(emptyFrames(), 0) << where;
        for (QMdiSubWindow* f : frames()) {
            ASSERT_NE(f->widget(), nullptr) << where;
            if (f->isHidden()) {
                ASSERT_NE(main->mdiArea->activeSubWindow(), f) << where;
                continue;
            }
            seen.insert(f->widget()->objectName());
            if (core::IsFixedSize(f->widget())) {
                ASSERT_FALSE(f->isMaximized()) << f->widget()->objectName().toStdString() << '\n' << where;
                ASSERT_FALSE(f->windowTitle().isEmpty()) << where;
                ASSERT_EQ(f->widget()->size(), f->widget()->minimumSize()) << where;
            }
        }
        ASSERT_EQ(history::frmHistory::instance() != nullptr, core::session().historyWindowOpen()) << where;
        if (exporting::ExportWizard* w = exporting::ExportWizard::instance()) {
            ASSERT_TRUE(w->isVisible()) << where;
            ASSERT_EQ(w->parentWidget(), nullptr) << where;
        }
        // Nothing but the run's own boxes came between the user and the window asked for.
        bool onlyDialogs = true;
        for (const ui::testing::Shown& box : ui::testing::shown())
            onlyDialogs = onlyDialogs && box.kind == "dialog";
        if (!asked || !entryOn)
            continue;
        if (asked->keeps && onlyDialogs) {
            // The states of the windows that were there; the asked-for window comes in front.
            QStringList after = states();
            const QString mine = QString::fromUtf8(asked->window);
            auto others = [&](QStringList l) {
                l.removeIf([&](const QString& e) { return !mine.isEmpty() && e.startsWith(mine); });
                for (QString& e : l)
                    e.remove(" ativa");
                return l;
            };
            if (mine.isEmpty()) // an export: the active child too
                ASSERT_EQ(after, before) << where;
            else
                ASSERT_EQ(others(after), others(before)) << where;
        }
        if (!*asked->window || !onlyDialogs)
            continue;
        QWidget* w = nullptr;
        for (QMdiSubWindow* f : frames())
            if (!f->isHidden() && f->widget() && f->widget()->objectName() == QLatin1String(asked->window))
                w = f->widget();
        for (QWidget* own : core::OwnWindowsShown(main))
            if (own->objectName() == QLatin1String(asked->window))
                w = own;
        ASSERT_NE(w, nullptr) << asked->window << '\n' << where;
        settle(w);
        ASSERT_TRUE(w->isVisible()) << where;
        ASSERT_TRUE(inFront(w)) << asked->window << " active: "
                                << (QApplication::activeWindow()
                                        ? QApplication::activeWindow()->objectName().toStdString()
                                        : "none")
                                << " sub: " << (activeChild() ? activeChild()->objectName().toStdString() : "none")
                                << '\n'
                                << where;
        auto* frame = qobject_cast<QMdiSubWindow*>(w->parentWidget());
        const QString title = (frame ? static_cast<QWidget*>(frame) : w)->windowTitle();
        bool listed = false;
        for (QAction* a : windowEntries())
            listed = listed || (a->text().endsWith(' ' + title) && a->isChecked());
        ASSERT_TRUE(listed) << title.toStdString() << '\n' << where;
        ++checked;
    }
    QStringList names = seen.values();
    names.sort();
    std::cout << "child windows shown: " << names.join(' ').toStdString() << "; windows checked in front: " << checked
              << std::endl;
    EXPECT_GE(seen.size(), 8) << names.join(' ').toStdString();
    EXPECT_GE(checked, steps / 20);
}

} // namespace

namespace {

// Waits for `done`, letting the processes speak; false when `alive` stops first or after `tries`
// seconds' worth of polls (a server that never comes up).
bool waitFor(const std::function<bool()>& done, const std::function<bool()>& alive, int tries = 60)
{
    for (int i = 0; i < tries * 10; ++i) {
        if (done())
            return true;
        if (!alive())
            return false;
        QTest::qWait(100);
    }
    return done();
}

// Runs the tests `filter` names in a child process on a real X server (Xvfb), under a window
// manager (openbox) or on the bare server: activation, stacking and the frames' states come back
// from the server there, which the offscreen platform does not stand for. Both programs are
// installed by scripts/deps; without them the test is skipped, saying so.
void runOnXServer(bool windowManager, const QString& filter)
{
    if (QGuiApplication::platformName() != QLatin1String("offscreen"))
        GTEST_SKIP() << "runs from the offscreen test program only";
    const QString xvfb = QStandardPaths::findExecutable("Xvfb");
    const QString openbox = QStandardPaths::findExecutable("openbox");
    if (xvfb.isEmpty() || (windowManager && openbox.isEmpty()))
        GTEST_SKIP() << "Xvfb or openbox is not installed (scripts/deps installs both)";

    // The server picks a free display itself and writes its number once it takes connections.
    QProcess server;
    server.start(xvfb, {"-displayfd", "1", "-screen", "0", "1280x1024x24", "-nolisten", "tcp", "-noreset"});
    ASSERT_TRUE(server.waitForStarted());
    QByteArray number;
    const bool up = waitFor(
        [&] {
            number += server.readAllStandardOutput();
            return number.endsWith('\n');
        },
        [&] { return server.state() == QProcess::Running; });
    ASSERT_TRUE(up) << server.readAllStandardError().toStdString();
    const QString display = ':' + QString::fromLatin1(number.trimmed());

    QTemporaryDir dir;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("DISPLAY", display);
    QProcess wm;
    if (windowManager) {
        const QString ready = dir.filePath("openbox-ready");
        wm.setProcessEnvironment(env);
        // openbox starts its start-up command once it manages the screen.
        wm.start(openbox, {"--startup", "touch " + ready});
        ASSERT_TRUE(wm.waitForStarted());
        ASSERT_TRUE(waitFor([&] { return QFile::exists(ready); }, [&] { return wm.state() == QProcess::Running; }))
            << wm.readAllStandardError().toStdString();
    }

    env.insert("QT_QPA_PLATFORM", "xcb");
    if (!env.contains("QOR_WINDOW_STRESS_STEPS"))
        env.insert("QOR_WINDOW_STRESS_STEPS", "150");
    QProcess child;
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QCoreApplication::applicationFilePath(), {"--gtest_filter=" + filter});
    ASSERT_TRUE(child.waitForStarted());
    child.waitForFinished(-1);
    const QByteArray out = child.readAll();
    if (windowManager) {
        wm.kill();
        wm.waitForFinished();
    }
    server.kill();
    server.waitForFinished();
    EXPECT_EQ(child.exitStatus(), QProcess::NormalExit) << out.toStdString();
    EXPECT_EQ(child.exitCode(), 0) << out.toStdString();
    EXPECT_TRUE(out.contains("[  PASSED  ]") && !out.contains("[  FAILED  ]")) << out.toStdString();
}

TEST(WindowLifeOnX, StressUnderAWindowManager)
{
    runOnXServer(true, "WindowLife.Stress*:WindowLife.*Own*:WindowLife.Arrangements*");
}

// Without a window manager nothing raises a window shown again but the program itself. (Under
// one, a window shown after a click the test makes without a time of the server's is placed
// behind the active one by its focus rules; a user's click carries that time.)
TEST(WindowLifeOnX, StressOnABareServer)
{
    runOnXServer(false, "WindowLife.Stress*:WindowLife.Arrangements*:WindowLife.TwoExports*");
}

} // namespace
