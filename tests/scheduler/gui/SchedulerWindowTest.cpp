/*
 * Tests the window around the engine: its state before loading, what a check writes into its
 * labels, and its menu actions. Loading already runs a first check, so load() sets up the recorded
 * launcher and the fixed clock before calling Form_Load. An unwritten label still shows its design
 * caption, which is its own name, and this reveals how far a check got. Ending goes from the menu
 * item through a confirmation to the unload, which stamps the scheduler's row, stops the timer and
 * emits unloaded once.
 */
#include "platform/ui/Ui.h"
#include "scheduler/gui/sheduler.h"
#include "tests/scheduler/SchedulerFixture.h"
#include "tests/support/FixedClock.h"

#include <QAction>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QStatusBar>
#include <optional>

using namespace qor;
using namespace qor::scheduler;
using test::SchedulerTest;

namespace {

const QVariant Null;
// Weekday 1 and five seconds into the minute, so a weekly schedule with period "1" and time
// "22:00" is due.
const QDateTime kNow(QDate(2025, 6, 1), QTime(22, 0, 5)); // a Sunday

class SchedulerWindowTest : public SchedulerTest {
protected:
    // A window whose clock reads kNow and whose program starts are recorded.
    std::unique_ptr<sheduler> load()
    {
        auto w = std::make_unique<sheduler>();
        // Must come before Form_Load, whose check would otherwise start a due routine through the
        // engine's own launcher.
        record(w->engine());
        clock_.emplace(kNow);
        w->Form_Load();
        return w;
    }
    // Type, period and hour for reception, backup and export in turn, so index 0 is the
    // reception's type and 8 the export's hour. The order on screen is different.
    static QStringList texts(const sheduler& w)
    {
        QStringList out;
        for (QLabel* l : {w.lbl_stu_type, w.lbl_stu_period, w.lbl_stu_hour, w.lbl_bkp_type, w.lbl_bkp_period,
                          w.lbl_bkp_hour, w.lbl_exp_type, w.lbl_exp_period, w.lbl_exp_hour})
            out << l->text();
        return out;
    }

    // Held by the fixture and not by load(), so that the time is still fixed when a test calls
    // GetData later.
    std::optional<test::FixedClock> clock_;
};

TEST_F(SchedulerWindowTest, DesignBeforeLoad)
{
    sheduler w;
    EXPECT_EQ(w.objectName(), "sheduler");
    EXPECT_EQ(w.windowTitle(), "Scheduler - []");
    EXPECT_EQ(texts(w), (QStringList{"lbl_stu_type", "lbl_stu_period", "lbl_stu_hour", "lbl_bkp_type", "lbl_bkp_period",
                                     "lbl_bkp_hour", "lbl_exp_type", "lbl_exp_period", "lbl_exp_hour"}));
    EXPECT_EQ(w.fraSTU->title(), "STU - Transm/Recepção");
    EXPECT_EQ(w.fraEXP->title(), "Export");
    EXPECT_EQ(w.fraBKP->title(), "Backup");
    // On screen: reception, export, backup.
    EXPECT_LT(w.fraSTU->x(), w.fraEXP->x());
    EXPECT_LT(w.fraEXP->x(), w.fraBKP->x());
    EXPECT_EQ(w.mnu_taskbar->title(), "Funções");
    // An ASSERT, because the next line indexes the list and must not run on an empty one.
    ASSERT_EQ(w.menuBar()->actions().size(), 1);
    EXPECT_EQ(w.menuBar()->actions()[0]->menu(), w.mnu_taskbar);
    QStringList items;
    for (QAction* a : w.mnu_taskbar->actions())
        items << a->objectName() + "=" + a->text();
    EXPECT_EQ(items, (QStringList{"mnu_visible=Visualizar", "nmu_about=Sobre Scheduler", "nmu_sair=Sair"}));
    // With these hints off, the title bar has no buttons to close or hide the window, which leaves
    // that to the menu.
    EXPECT_FALSE(w.windowFlags() & Qt::WindowCloseButtonHint);
    EXPECT_FALSE(w.windowFlags() & Qt::WindowMinimizeButtonHint);
    EXPECT_FALSE(w.windowFlags() & Qt::WindowMaximizeButtonHint);
    EXPECT_FALSE(w.Timer1->isActive());
}

TEST_F(SchedulerWindowTest, LoadStartsHiddenWithItsRowItsScheduleAndItsTimer)
{
    // Only the reception is due at kNow: the backup waits for the 5th, and "Daily" with a capital
    // is not a known type, so the export shows as not configured but keeps its time.
    configure({"weekly", "1", "22:00"}, {"monthly", "5", "06:30"}, {"Daily", Null, "12:00"});
    auto w = load();
    EXPECT_FALSE(w->isVisible());
    EXPECT_EQ(w->windowTitle(), "Scheduler [Sorbela - Vidariziz]");
    EXPECT_EQ(w->Panel1->text(), "Scheduler [Sorbela - Vidariziz]");
    EXPECT_EQ(w->Panel2->text(), "Versão " + VersionText());
    EXPECT_EQ(VersionText(),
              QStringLiteral("%1.%2.%3").arg(QOR_VERSION_MAJOR).arg(QOR_VERSION_MINOR).arg(QOR_VERSION_PATCH));
    EXPECT_EQ(texts(*w), (QStringList{"Semanalmente", "Toda Domingo", "as 22:00", "Mensalmente", "Todo dia 5",
                                      "as 06:30", "EXPORT", "Não Configurado", "as 12:00"}));
    // The start happened during loading, without waiting a minute for the timer's first tick.
    EXPECT_EQ(launchedWords(), QStringList{"STU"});
    EXPECT_EQ(count("stu_stu"), 1);
    EXPECT_EQ(count("sch_scheduler"), 1);
    EXPECT_TRUE(w->Timer1->isActive());
    EXPECT_EQ(w->Timer1->timerType(), Qt::PreciseTimer);
    EXPECT_EQ(w->GetWeekDay(7), "Sábado");
    EXPECT_TRUE(ui::testing::shown().isEmpty());
}

TEST_F(SchedulerWindowTest, WithoutAConfigurationRowTheLabelsKeepTheirDesign)
{
    // Nothing was configured beforehand, so the first check finds no row and leaves the labels
    // alone.
    auto w = load();
    EXPECT_EQ(texts(*w)[0], "lbl_stu_type");
    EXPECT_EQ(texts(*w)[8], "lbl_exp_hour");
    EXPECT_TRUE(launches.empty());
}

TEST_F(SchedulerWindowTest, ABadScheduleKeepsWhatItsStepsWroteAndTheOthersShow)
{
    auto w = load(); // design captions first
    configure({"daily", Null, Null}, {"weekly", Null, "22:00"}, {"daily", Null, "22:00"});
    w->GetData();
    // The reception fails at its time, after its type and empty period were written, so only the
    // hour keeps its caption. The backup fails one step earlier, at the period, and keeps two
    // captions. The export converts fully and is due.
    EXPECT_EQ(texts(*w), (QStringList{"Diariamente", "", "lbl_stu_hour", "Semanalmente", "lbl_bkp_period",
                                      "lbl_bkp_hour", "Diariamente", "", "as 22:00"}));
    EXPECT_EQ(launchedWords(), QStringList{"EXP"});
}

TEST_F(SchedulerWindowTest, TheMenuItemShowsAndHidesTheWindow)
{
    auto w = load();
    EXPECT_EQ(w->mnu_visible->text(), "Visualizar");
    // Triggering the action also tests its connection to the window. The caption names what the
    // next click will do, so it changes with each one.
    w->mnu_visible->trigger();
    EXPECT_TRUE(w->isVisible());
    EXPECT_EQ(w->mnu_visible->text(), "Ocultar");
    w->mnu_visible->trigger();
    EXPECT_FALSE(w->isVisible());
    EXPECT_EQ(w->mnu_visible->text(), "Visualizar");
}

TEST_F(SchedulerWindowTest, ACloseRequestIsIgnored)
{
    auto w = load();
    // The window loads hidden, so it is shown first; otherwise its staying visible could not be
    // checked.
    w->mnu_visible_Click();
    // QWidget::close returns false when the close event is ignored.
    EXPECT_FALSE(w->close());
    EXPECT_TRUE(w->isVisible());
    EXPECT_TRUE(w->Timer1->isActive());
}

TEST_F(SchedulerWindowTest, AboutText)
{
    auto w = load();
    w->nmu_about->trigger();
    ASSERT_EQ(ui::testing::shown().size(), 1);
    const auto& m = ui::testing::shown()[0];
    EXPECT_EQ(m.title, "Scheduler [Sorbela - Vidariziz]");
    EXPECT_EQ(m.style, ui::Information);
    EXPECT_EQ(m.text, "Scheduler [Sorbela - Vidariziz]\r\n\r\nVersão: " + VersionText() +
                          "\r\n\r\n O [Scheduler] é o programa responsável pelas execuções de agendamentos para "
                          "(Backup) e (Transmissão/Recepção) de arquivos. Se for fechado essas tarefas não "
                          "funcionarão\r\ndevidamente.");
}

TEST_F(SchedulerWindowTest, SairAnsweredNoChangesNothing)
{
    auto w = load();
    w->mnu_visible_Click();
    bool ended = false;
    QObject::connect(w.get(), &sheduler::unloaded, [&] { ended = true; });
    // Queued before the trigger, because the question is asked and answered while the action runs.
    ui::testing::queueAnswer(ui::No);
    w->nmu_sair->trigger();
    ASSERT_EQ(ui::testing::shown().size(), 1);
    const auto& m = ui::testing::shown()[0];
    EXPECT_EQ(m.title, "A L E R T A !!!");
    EXPECT_EQ(m.style, ui::Critical | ui::YesNo);
    EXPECT_EQ(m.text, "Tem certeza que deseja fechar o Scheduler [Sorbela - Vidariziz]\r\n\r\n"
                      "Suas rotinas de (Transmissão/Recepção), (Backup) e (Export) não funcionarão devidamente.");
    // After a No, each effect of ending must be absent: the signal, the hidden window, the stopped
    // timer and the end stamp.
    EXPECT_FALSE(ended);
    EXPECT_TRUE(w->isVisible());
    EXPECT_TRUE(w->Timer1->isActive());
    EXPECT_TRUE(core::openIndex().query("SELECT sch_end FROM sch_scheduler").isNull("sch_end"));
}

TEST_F(SchedulerWindowTest, SairAnsweredYesStampsTheEndOnceAndEnds)
{
    auto w = load();
    // A counter and not a flag, so that a second emission would be noticed.
    int ended = 0;
    QObject::connect(w.get(), &sheduler::unloaded, [&] { ++ended; });
    ui::testing::queueAnswer(ui::Yes);
    w->nmu_sair->trigger();
    EXPECT_EQ(ended, 1);
    EXPECT_FALSE(w->Timer1->isActive());
    EXPECT_EQ(w->trayIcon, nullptr);
    const QString end = core::openIndex().scalar("SELECT sch_end FROM sch_scheduler").toString();
    EXPECT_FALSE(end.isEmpty());
    // The program's end (aboutToQuit) unloads again: nothing more happens.
    core::openIndex().exec("UPDATE sch_scheduler SET sch_end = 'first'");
    // The marker just stored would be replaced by a time if this second unload stamped the row
    // again.
    w->Form_Unload();
    EXPECT_EQ(ended, 1);
    EXPECT_EQ(core::openIndex().scalar("SELECT sch_end FROM sch_scheduler").toString(), "first");
}

} // namespace
