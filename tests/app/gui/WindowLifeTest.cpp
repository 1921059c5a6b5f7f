// Child windows of the main window opened, closed and reopened in the orders users take, as
// the program wires them: nothing may use a window after it is gone.
#include "app/ProgramWindows.h"
#include "core/Globals.h"
#include "core/Session.h"
#include "export/gui/ExportWizard.h"
#include "history/gui/frmHistory.h"
#include "masterdata/gui/RenamingWindow.h"
#include "shell/gui/frmVemla.h"
#include "tests/export/gui/WizardFixture.h"

#include <QAction>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>

using namespace qor;

namespace {

class WindowLife : public test::ExportWizardTest {
protected:
    shell::frmVemla* main = nullptr;
    QString st2;

    void SetUp() override
    {
        ExportWizardTest::SetUp();
        core::router() = core::Router();
        app::RegisterProgramWindows(core::router());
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
    void activateMain()
    {
        QApplication::setActiveWindow(main);
        flush();
    }
    QList<QMdiSubWindow*> frames() const { return main->mdiArea->subWindowList(); }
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
        QTest::mouseDClick(h->lsvHistory->viewport(), Qt::LeftButton, {},
                           h->lsvHistory->visualItemRect(item).center());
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
    EXPECT_EQ(activeChild(), w);
    click(w->cmdExport);
    EXPECT_TRUE(shown().contains(QString::fromUtf8("Exportação concluída"))) << shown().join('|').toStdString();
    EXPECT_EQ(exporting::ExportWizard::instance(), nullptr);
    EXPECT_EQ(exporting::ExportWizard::shared(), w); // unloaded, kept
    EXPECT_FALSE(w->isVisible());
    EXPECT_EQ(emptyFrames(), 0);
    // Whatever frames show, closing them by their close box ends nothing badly.
    for (QMdiSubWindow* f : frames())
        if (f->isVisible())
            f->close();
    flush();
    EXPECT_EQ(emptyFrames(), 0);
    EXPECT_EQ(exportWindowOn(st2), w);
    EXPECT_TRUE(w->isVisible());
    EXPECT_EQ(activeChild(), w);
    EXPECT_EQ(w->panels[1]->text(), st2);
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
        EXPECT_EQ(activeChild(), w);
        EXPECT_TRUE(exporting::editorState().reExport);

        // "Janelas" lists it and brings it back in front of the history window.
        core::ActivateChild(h);
        ASSERT_EQ(activeChild(), h);
        QAction* entry = nullptr;
        for (QAction* a : windowEntries())
            if (a->text().contains("Export Wizard"))
                entry = a;
        ASSERT_NE(entry, nullptr);
        entry->trigger();
        flush();
        EXPECT_EQ(activeChild(), w);
        EXPECT_TRUE(w->isVisible());

        // Closed by its frame's close box: hidden, and out of the list.
        qobject_cast<QMdiSubWindow*>(w->parentWidget())->close();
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
    EXPECT_EQ(activeChild(), w);
    EXPECT_EQ(w->txtTemplate->text(), QString::fromUtf8("Padrão"));
    EXPECT_EQ(w->CboTemplates->findText("Outro"), -1);
    EXPECT_EQ(w->CboTemplates->count(), 1);
    EXPECT_EQ(w->lstTransaction->topLevelItemCount(), 2);
    EXPECT_EQ(emptyFrames(), 0);
}

TEST_F(WindowLife, APlacedFieldIsRemovedAndResizedWithTheMouse)
{
    exporting::ExportWizard* w = exportWindowOn(st);
    ASSERT_NE(w, nullptr);
    click(w->cmdEditarTemplate);
    QTreeWidget* list = w->lstTransaction;
    ASSERT_EQ(list->topLevelItemCount(), 2);
    clickRow(list, list->topLevelItem(0));
    ASSERT_TRUE(w->lblExcluirSel[1]->isEnabled());
    click(w->lblExcluirSel[1]);
    ASSERT_EQ(list->topLevelItemCount(), 1);
    EXPECT_TRUE(exporting::ExportWizard::itemOf(list->topLevelItem(0)).key.contains("TRA_ValTransa"));

    clickRow(list, list->topLevelItem(0));
    ASSERT_TRUE(w->lblEditField[1]->isEnabled());
    click(w->lblEditField[1]);
    EXPECT_EQ(w->fraFreeField->title(), QString::fromUtf8("Edição de Campo"));
    ASSERT_TRUE(w->txtSize->isEnabled());
    EXPECT_EQ(w->txtSize->text(), "12");
    w->txtSize->setText("15");
    click(w->cmdRefresh);
    EXPECT_EQ(list->topLevelItem(0)->text(2), "15");
    EXPECT_TRUE(exporting::ExportWizard::itemOf(list->topLevelItem(0)).key.contains("|15|"));
}

} // namespace
