// The reception windows, headless: layout, the list of jobs, sorting, details, the buttons, and
// a reception started from each window against the loopback SFTP server.
#include "core/Program.h"
#include "core/Router.h"
#include "reception/ReceptionRun.h"
#include "reception/gui/Reception.h"
#include "reception/gui/frmInetTransfer.h"
#include "reception/gui/frmReceptionDetails.h"
#include "tests/reception/ReceptionFixture.h"

#include <QApplication>
#include <QHeaderView>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTreeWidget>

using namespace qor;
using namespace qor::reception;

namespace {

// Opens the reception windows, presses their buttons and reads back what lists, labels and
// recorded messages show. ReceptionWindow puts its jobs into stu_logs by hand, in an installation
// shared by its tests, while ReceptionWindowRun starts receptions against a server and lets them
// write the log. Each window is reached through instance(), which is expected to be null once the
// window is closed and its deferred deletion delivered. closeAll does both for the three windows,
// and each fixture calls it before its base class is torn down, so no window is carried into the
// next test.
void closeAll()
{
    for (QWidget* w :
         {static_cast<QWidget*>(frmInetTransfer::instance()), static_cast<QWidget*>(frmInetTransferLW::instance()),
          static_cast<QWidget*>(frmReceptionDetails::instance())})
        if (w)
            w->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QApplication::processEvents();
}

// Windows that need no server.
class ReceptionWindow : public test::UiTest {
protected:
    // One installation serves all tests of the fixture, so rows left by one would be seen by the
    // next; SetUp empties the tables for that reason.
    static void SetUpTestSuite() { install() = std::make_unique<test::TempInstall>(); }
    // Released at the end of the suite, not left to the destruction of statics at program exit.
    static void TearDownTestSuite() { install().reset(); }
    void SetUp() override
    {
        test::UiTest::SetUp();
        platform::setInstallation(install()->app());
        db::Database d = core::openIndex();
        for (const char* t : {"stu_logs", "stu_stu", "cfg_config"})
            d.exec(QStringLiteral("DELETE FROM ") + t);
        // Follows the deletes, so the configuration is told of the change once cfg_config is
        // already empty.
        core::config().written(d);
        // Counts the requests to open the settings instead of showing a window. The handler holds
        // this fixture's address, so it must be gone before the fixture is.
        core::router().add(core::WindowId::Settings, [this] { ++settingsWindows; });
        core::router().add(core::WindowId::Import, [] {});
    }
    void TearDown() override
    {
        // Windows go first, while the router entries they may ask for still exist.
        closeAll();
        core::router().remove(core::WindowId::Settings);
        core::router().remove(core::WindowId::Import);
        test::UiTest::TearDown();
    }
    // A static inside a function, because the suite's set-up and tear-down are static and have no
    // fixture object to keep it in.
    static std::unique_ptr<test::TempInstall>& install()
    {
        static std::unique_ptr<test::TempInstall> p;
        return p;
    }
    // Transferred and memo are variants so that a test can store NULL, which the list shows as a
    // pending job. All rows get the same dates, so newest first can only come from the order of
    // insertion. The end of the transfer is always NULL.
    static void addJob(const QString& name, const QVariant& transferred, const QVariant& memo,
                       const QString& bytes = {})
    {
        core::openIndex().exec(
            "INSERT INTO stu_logs (project_nickname, file_seq, file_name, connection_date,"
            " start_transfer, end_transfer, file_transfer, bytes_transfer, memo)"
            " VALUES ('Vidariziz', 1, ?, '2024-01-05 13:04:05', '2024-01-05 13:04:09', NULL, ?, ?, ?)",
            {name, transferred, bytes, memo});
    }
    // The texts as shown, from top to bottom, so comparing them also checks the sorting.
    static QStringList column(QTreeWidget* list, int c)
    {
        QStringList out;
        for (int i = 0; i < list->topLevelItemCount(); ++i)
            out << list->topLevelItem(i)->text(c);
        return out;
    }
    int settingsWindows = 0;
};

TEST_F(ReceptionWindow, TwoWindowsOneLayout)
{
    OpenReception(nullptr);
    OpenReceptionLW(nullptr);
    frmInetTransfer* tq = frmInetTransfer::instance();
    frmInetTransferLW* lw = frmInetTransferLW::instance();
    ASSERT_TRUE(tq && lw);
    // The two titles differ in one accent, and each is compared as it stands.
    EXPECT_EQ(tq->windowTitle(), QStringLiteral("Transmissôes"));
    EXPECT_EQ(lw->windowTitle(), QStringLiteral("Transmissões"));
    for (InetTransferWindow* w : {static_cast<InetTransferWindow*>(tq), static_cast<InetTransferWindow*>(lw)}) {
        EXPECT_TRUE(w->isVisible());
        EXPECT_TRUE(w->isWindow());
        EXPECT_TRUE(w->fInet);
        EXPECT_EQ(w->cmdConnect->text(), QStringLiteral("Executar"));
        EXPECT_EQ(w->btnReprocess->text(), QStringLiteral("Reprocessar"));
        EXPECT_EQ(w->cmdCancel->text(), QStringLiteral("Fechar"));
        EXPECT_EQ(w->cmdTransfer->text(), QStringLiteral("Get Files"));
        // The button exists and has its text, but is not shown to the user.
        EXPECT_FALSE(w->cmdTransfer->isVisible());
        EXPECT_LT(w->cmdConnect->x(), w->cmdCancel->x());
        EXPECT_LT(w->cmdCancel->x(), w->btnReprocess->x());
        EXPECT_LT(w->btnReprocess->x(), w->lblHint->x());
        EXPECT_EQ(w->lblHint->text(), QStringLiteral("Para maiores detalhes (duplo clique na linha desejada)"));
        EXPECT_EQ(w->lblHistory->text(), QStringLiteral("Histórico de Recepção"));
        QStringList headers;
        for (int c = 0; c < w->lswResults->columnCount(); ++c)
            headers << w->lswResults->headerItem()->text(c);
        EXPECT_EQ(headers, QStringList({"Arquivo", "Conexão", "Início", "Fim", "Bytes", "Memo"}));
        // The other widths derive from the first in whole numbers: 100 gives 50 and 850, while 101
        // gives 50 and 858.
        const int width = w->lswResults->columnWidth(0);
        EXPECT_EQ(w->lswResults->columnWidth(3), width);
        EXPECT_EQ(w->lswResults->columnWidth(4), width / 2);
        EXPECT_EQ(w->lswResults->columnWidth(5), width * 17 / 2);
        QStringList legend;
        for (const char* key : {"pendent", "notfile", "notrecognized", "recognized"}) {
            // Legend entries are found by object name; the last label inside an entry holds its
            // text.
            auto* entry = w->findChild<QWidget*>(QStringLiteral("legend_") + key);
            ASSERT_TRUE(entry) << key;
            legend << entry->findChildren<QLabel*>().last()->text();
        }
        EXPECT_EQ(legend, QStringList({"Interrompido ou em execução", "Não há arquivo disponível",
                                       "Erro na comunicação", "Download com sucesso"}));
        EXPECT_EQ(w->imglstSTU.key(StatusImage::Flag), QStringLiteral("flag"));
    }
    // The menu shows the open window again.
    OpenReception(nullptr);
    // The same object as before: opening again must not build a second window.
    EXPECT_EQ(frmInetTransfer::instance(), tq);
    tq->cmdCancel->click();
    // Closing only schedules the deletion, and no event loop is running here, so it is delivered
    // by hand before instance() is checked.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(frmInetTransfer::instance());
    EXPECT_TRUE(frmInetTransferLW::instance());
}

TEST_F(ReceptionWindow, ListsTheNewestJobsWithTheirPictures)
{
    // With the four jobs below this makes 66, of which the list takes 60. The six oldest, 0001 to
    // 0006, drop out, which leaves 0007 at the bottom.
    for (int i = 1; i <= 62; ++i)
        addJob(QStringLiteral("downloader%1").arg(i, 4, 10, QChar('0')), 1, "Transferência Concluída");
    addJob("pendente", QVariant(), QVariant());
    addJob("vazio", 0, QString(""));
    addJob("nada", 0, "EOF - Não há arquivos para retornar - x");
    addJob("erro", 0, "A conexão com o servidor foi perdida.");
    OpenReception(nullptr);
    QTreeWidget* list = frmInetTransfer::instance()->lswResults;
    ASSERT_EQ(list->topLevelItemCount(), 60);
    EXPECT_EQ(column(list, 0).mid(0, 5), QStringList({"erro", "nada", "vazio", "pendente", "downloader0062"}));
    EXPECT_EQ(column(list, 0).last(), QStringLiteral("downloader0007"));
    const StatusImageList& images = frmInetTransfer::instance()->imglstSTU;
    // In the order of the first five rows. "vazio" has an empty memo and counts as an error,
    // "pendente" has a NULL one and counts as pending.
    const StatusImage expected[] = {StatusImage::NotRecognized, StatusImage::NotFile, StatusImage::NotRecognized,
                                    StatusImage::Pendent, StatusImage::Recognized};
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(list->topLevelItem(i)->icon(0).cacheKey(), images.icon(expected[i]).cacheKey()) << i;
    QTreeWidgetItem* first = list->topLevelItem(0);
    EXPECT_EQ(first->text(1), QStringLiteral("05/01/2024 13:04:05"));
    EXPECT_EQ(first->text(2), QStringLiteral("05/01/2024 13:04:09"));
    // Belongs to the NULL end of the transfer: an empty cell, not a made-up date.
    EXPECT_EQ(first->text(3), QString());
    EXPECT_EQ(first->text(5), QStringLiteral("A conexão com o servidor foi perdida."));

    // Both windows list the same log.
    OpenReceptionLW(nullptr);
    EXPECT_EQ(column(frmInetTransferLW::instance()->lswResults, 0), column(list, 0));
}

TEST_F(ReceptionWindow, AnUnreadableLogIsToldOnce)
{
    // Renaming the table makes the query fail while the database itself still opens.
    core::openIndex().exec("ALTER TABLE stu_logs RENAME TO stu_logs_fora");
    OpenReception(nullptr);
    InetTransferWindow* w = frmInetTransfer::instance();
    // Opening the window already read the log once, so with these two calls three reads fail, yet
    // only one message may appear.
    w->GetFiles();
    w->GetFiles();
    // Put back before the first assertion, since a fatal one leaves the test at once and the
    // following tests use the same database.
    core::openIndex().exec("ALTER TABLE stu_logs_fora RENAME TO stu_logs");
    ASSERT_EQ(ui::testing::shown().size(), 1);
    EXPECT_EQ(ui::testing::shown()[0].title, QStringLiteral("Transmissôes"));
    EXPECT_EQ(
        ui::testing::shown()[0].text,
        QStringLiteral("Erro: Erro de SQL ou banco de dados ausente. Detalhe: no such table: stu_logs (SQLite 1)"));
    EXPECT_EQ(w->lswResults->topLevelItemCount(), 0);
    // Listing has to recover by itself once the table is back, without another message.
    addJob("depois", 1, "ok");
    w->GetFiles();
    EXPECT_EQ(w->lswResults->topLevelItemCount(), 1);
    EXPECT_EQ(ui::testing::shown().size(), 1);
}

TEST_F(ReceptionWindow, EveryHeadingClickReversesTheOrder)
{
    // Chosen so that the order tells how names compare: with case respected, ascending would be C,
    // a, b.
    addJob("b", 0, "m", "100");
    addJob("C", 0, "m", "20");
    addJob("a", 0, "m", "3");
    OpenReception(nullptr);
    InetTransferWindow* w = frmInetTransfer::instance();
    QTreeWidget* list = w->lswResults;
    EXPECT_EQ(column(list, 0), QStringList({"a", "C", "b"}));
    // Emits the header's own signal, which is what a click on the heading leads to.
    w->lswResults->header()->sectionClicked(4);
    // By number, descending would be 100, 20, 3; as text "3" comes after "20" and "20" after
    // "100".
    EXPECT_EQ(column(list, 4), QStringList({"3", "20", "100"})); // descending, as text
    w->lswResults->header()->sectionClicked(0);
    // The direction is shared by all columns: the click before was descending, so this one is
    // ascending although the column is new. Case is ignored.
    EXPECT_EQ(column(list, 0), QStringList({"a", "b", "C"})); // another column, the order reversed again
    w->lswResults->header()->sectionClicked(0);
    EXPECT_EQ(column(list, 0), QStringList({"C", "b", "a"}));
    // As the newest job it would top an unsorted list; in descending order it belongs between "C"
    // and "b".
    addJob("B2", 0, "m");
    w->GetFiles();
    EXPECT_EQ(column(list, 0), QStringList({"C", "B2", "b", "a"})); // a refresh keeps the order
}

TEST_F(ReceptionWindow, DetailsOfTheSelectedJob)
{
    addJob("um", 0, "primeira|*|segunda|#|terceira");
    addJob("dois", QVariant(), QVariant());
    OpenReception(nullptr);
    InetTransferWindow* w = frmInetTransfer::instance();
    // Without a current row the call must return without opening a window.
    w->lswResults_DblClick();
    EXPECT_FALSE(frmReceptionDetails::instance()); // nothing selected

    const QString heading = QStringLiteral("# D E T A L H E S  D A  C O N E X Ã O #");
    // Row 1 is "um", since the newest job comes first. The row is made current by hand, because
    // emitting the signal does not select anything as a real double click would.
    w->lswResults->setCurrentItem(w->lswResults->topLevelItem(1));
    w->lswResults->itemDoubleClicked(w->lswResults->topLevelItem(1), 0);
    frmReceptionDetails* details = frmReceptionDetails::instance();
    ASSERT_TRUE(details);
    EXPECT_TRUE(details->isVisible());
    EXPECT_TRUE(details->isWindow());
    EXPECT_EQ(details->windowTitle(), QStringLiteral(" Detalhes..."));
    EXPECT_EQ(details->cmdClose->text(), QStringLiteral("Fechar"));
    // The edit field returns plain "\n" where the memo text was built with "\r\n".
    EXPECT_EQ(details->txtDetails->toPlainText(), heading + "primeira\nsegunda\n" + QString(165, '-') + "\nterceira");

    w->lswResults->setCurrentItem(w->lswResults->topLevelItem(0));
    w->lswResults_DblClick();
    // A second job reuses the open window and replaces its text; a NULL memo leaves just the
    // heading.
    EXPECT_EQ(frmReceptionDetails::instance(), details);
    EXPECT_EQ(details->txtDetails->toPlainText(), heading);
    details->cmdClose->click();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(frmReceptionDetails::instance());
}

TEST_F(ReceptionWindow, ReprocessarRefusesAnythingButEightDigits)
{
    OpenReceptionLW(nullptr);
    InetTransferWindow* w = frmInetTransferLW::instance();
    // Queued answers are used in order, one for each click. The second is a cancelled dialog, so
    // its text must not reach the program.
    ui::testing::queueInput("2024-01-05");
    ui::testing::queueInput("ignored", false);
    w->btnReprocess->click();
    w->btnReprocess->click();
    const auto& shown = ui::testing::shown();
    // Question and refusal for each of the two clicks, so the refusals are entries 1 and 3.
    ASSERT_EQ(shown.size(), 4);
    EXPECT_EQ(shown[0].kind, QStringLiteral("input"));
    EXPECT_EQ(shown[0].title, QStringLiteral("Periodo"));
    EXPECT_EQ(shown[0].text, QStringLiteral("Entre com a data a ser reprocessada no formato yyyymmdd."));
    EXPECT_EQ(shown[1].title, QStringLiteral("DIZ"));
    EXPECT_EQ(shown[1].style, ui::Exclamation);
    // The refusal repeats the date as it stands after cleaning, hyphens included. For the
    // cancelled dialog nothing follows the last blank: cancelling is treated as an empty date.
    EXPECT_EQ(shown[1].text, QStringLiteral("Entre com a data (yyyymmdd), sem brancos ou pontuações 2024-01-05"));
    EXPECT_EQ(shown[3].text, QStringLiteral("Entre com a data (yyyymmdd), sem brancos ou pontuações "));
    // A refused date must not leave a row in stu_stu.
    EXPECT_EQ(core::openIndex().scalar("SELECT COUNT(*) FROM stu_stu").toInt(), 0);
}

TEST_F(ReceptionWindow, ExecutarWithoutConfigurationOrWithModem)
{
    OpenReception(nullptr);
    InetTransferWindow* w = frmInetTransfer::instance();
    w->cmdConnect->click();
    ASSERT_EQ(ui::testing::shown().size(), 1);
    EXPECT_EQ(ui::testing::shown()[0].title, ui::kAppTitle);
    EXPECT_EQ(ui::testing::shown()[0].text, QStringLiteral("Sistema não configurado"));
    EXPECT_EQ(ui::testing::shown()[0].style, ui::Information);
    // The message is followed by a request for the settings window, while the reception window
    // stays open and the program goes on.
    EXPECT_EQ(settingsWindows, 1);
    EXPECT_TRUE(w->isVisible());
    EXPECT_FALSE(core::programEnded());

    // Forgets the first click's message, so the check below covers the second click alone.
    ui::testing::clear();
    core::openIndex().exec(
        "INSERT INTO cfg_config (cfg_project_nickname, cfg_stu_internet_type) VALUES ('Vidariziz', 'Modem')");
    // The row was inserted directly into the table, so the configuration has to be read again
    // before the click.
    core::config().reload().orThrow();
    w->cmdConnect->click();
    // With "Modem" the click passes silently: no message and no row in stu_stu.
    EXPECT_TRUE(ui::testing::shown().isEmpty());
    EXPECT_EQ(core::openIndex().scalar("SELECT COUNT(*) FROM stu_stu").toInt(), 0);
}

// Receptions started from the windows, end to end.
class ReceptionWindowRun : public test::ReceptionTest {
protected:
    void TearDown() override
    {
        // The windows have to be gone before the base class takes down what they were running
        // against.
        closeAll();
        test::ReceptionTest::TearDown();
    }
};

TEST_F(ReceptionWindowRun, ExecutarAndReprocessarFetchAndList)
{
    server()->put(remote + "/BRS_DAVONIA_FILE_CC_20240105.txt", "cc");
    // The file for the second window lies in "refazer", below the usual remote folder, and
    // Reprocessar is expected to fetch it from there.
    server()->put(remote + "/refazer/BRS_LW4410_20240105_A.TXT", "lw");
    // With the server's key no longer known, the first run has to ask about it; the queued Yes
    // answers that question.
    forgetServer();
    configure({{"cfg_stu_import_auto", 1}});

    OpenReception(nullptr);
    InetTransferWindow* tq = frmInetTransfer::instance();
    ui::testing::queueAnswer(ui::Yes); // trust the server's key
    tq->cmdConnect->click();
    // The reception is over when the click returns, so the results can be checked without waiting.
    EXPECT_FALSE(tq->running());
    // The question about the key is the only message of a successful run.
    EXPECT_EQ(messages().size(), 1);
    // Sent as CC and found as CU: the renaming to import names is part of the run.
    EXPECT_EQ(localFiles(), QStringList({"BRS_DAVONIA_FILE_CU_20240105.txt"}));
    // Follows from cfg_stu_import_auto being 1: the import wizard is called once after the
    // download.
    EXPECT_EQ(wizards, 1);
    ASSERT_EQ(tq->lswResults->topLevelItemCount(), 1);
    EXPECT_EQ(tq->lswResults->topLevelItem(0)->text(0), QStringLiteral("downloader0001"));
    EXPECT_EQ(tq->lswResults->topLevelItem(0)->text(5), QStringLiteral("Transferência Concluída"));
    EXPECT_EQ(tq->lswResults->topLevelItem(0)->icon(0).cacheKey(),
              tq->imglstSTU.icon(StatusImage::Recognized).cacheKey());

    OpenReceptionLW(nullptr);
    InetTransferWindow* lw = frmInetTransferLW::instance();
    // Blanks and slashes are cleaned away, which leaves 20240105, the date in the remote file's
    // name.
    ui::testing::queueInput(" 2024/01/05 ");
    lw->btnReprocess->click();
    // The numbering runs on across both windows: the first job took 0001, so this one gets 0002
    // behind its own prefix.
    EXPECT_EQ(job().text("file_name"), QStringLiteral("downloaderLW0002"));
    // The status text and the note of newly arrived files, joined by " - ".
    EXPECT_EQ(job().text("memo"), QStringLiteral("Transferência Concluída - 1 Arquivos recebidos "
                                                 "(BRS_LW4410_20240105_A.TXT)"));
    ASSERT_EQ(lw->lswResults->topLevelItemCount(), 2);
    EXPECT_EQ(lw->lswResults->topLevelItem(0)->text(0), QStringLiteral("downloaderLW0002"));

    // Pictures of both windows and the details, for a look by eye.
    const QString shots = qEnvironmentVariable("QOR_SCREENSHOT_DIR");
    if (!shots.isEmpty()) {
        // This list was filled before the second window's job existed, so it is read again for the
        // picture.
        tq->GetFiles();
        tq->grab().save(shots + "/frmInetTransfer.png");
        lw->grab().save(shots + "/frmInetTransferLW.png");
        lw->lswResults->setCurrentItem(lw->lswResults->topLevelItem(0));
        lw->lswResults_DblClick();
        frmReceptionDetails::instance()->grab().save(shots + "/frmReceptionDetails.png");
    }
}

} // namespace

TEST_F(ReceptionWindow, RegisteredEntriesOpenTheWindowsAndTheWizard)
{
    // A router of its own, so what is found in it can only come from the registration call.
    core::Router router;
    RegisterReceptionWindows(router);
    EXPECT_TRUE(router.open(core::WindowId::Reception));
    EXPECT_TRUE(router.open(core::WindowId::ReceptionLW));
    ASSERT_TRUE(frmInetTransfer::instance());
    ASSERT_TRUE(frmInetTransferLW::instance());
    EXPECT_TRUE(frmInetTransfer::instance()->isVisible());
    // Only asked for, not opened: these two entries belong to other windows.
    for (core::WindowId id : {core::WindowId::Backup, core::WindowId::CycleImport})
        EXPECT_TRUE(router.has(id));

    // The automatic import after a reception shows the import wizard through the program's router.
    int wizards = 0;
    // Takes the place of the empty Import handler from SetUp, as the count of 1 below shows.
    qor::core::router().add(core::WindowId::Import, [&] { ++wizards; });
    EXPECT_TRUE(qor::core::router().open(core::WindowId::Import));
    EXPECT_EQ(wizards, 1);
    // The handler refers to a local variable, so it must be removed before the test returns;
    // TearDown then removes the same entry once more.
    qor::core::router().remove(core::WindowId::Import);
}
