/*
 * Drives the history window, its per-file history and the purge dialog without a user: the tests
 * call slots or send events, queue the answers that the message boxes will take, and read back the
 * texts shown. Results are checked in the window's list, in what it publishes to the session, and
 * in the files and tables behind it. Answers must be queued before the call that asks, and shown
 * texts pile up until they are cleared. The list is read on opening, on a refresh and when the
 * folder changes, so a file added in between is not seen.
 */
#include "core/Config.h"
#include "core/Globals.h"
#include "core/Router.h"
#include "core/Session.h"
#include "core/gui/Host.h"
#include "history/TestMail.h"
#include "history/gui/HistoryWindows.h"
#include "history/gui/frmHistorico.h"
#include "history/gui/frmHistory.h"
#include "history/gui/frmPurge.h"
#include "platform/settings/Settings.h"
#include "platform/ui/Ui.h"
#include "tests/history/HistoryFixtures.h"
#include "tests/history/gui/HistoryWindowFixture.h"
#include "tests/support/SmtpSink.h"
#include "tests/support/gui/AreaHost.h"

#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QDateEdit>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMouseEvent>
#include <QPushButton>
#include <QShortcut>
#include <QStyle>
#include <QStyleOptionHeader>
#include <QTreeWidget>
#include <utility>

using namespace qor;
using namespace qor::history;
using H = qor::test::HistoryInstall;

namespace {
using test::HistoryWindow;

// What the window published of its list.
QString selected()
{
    // Asks the session and not the window, so that reading the selection does not create one.
    return core::session().historySelection().file;
}
QString ticked()
{
    // The names come in the order of the list, not of the ticking: the accessibility test ticks b
    // before a and gets a, then b.
    return core::session().historySelection().ticked.join('|');
}

using test::AreaHost;
} // namespace

TEST_F(HistoryWindow, OpensOnRefreshAndReadersNeverCreateIt)
{
    H h;
    const QString tq = h.statement(test::tqName(1, test::at(2006, 3, 20), QDate(2006, 4, 10)));
    // A summary row has no statement file of its own. The list shows it as a group whose key joins
    // the account, month, year and type, here CONTA A, 3, 2006 and LW4410 - Real.
    H::summary("CONTA A", "123", "LW4410 - Real", "2006-03-15", "X.txt");

    EXPECT_EQ(frmHistory::instance(), nullptr);
    EXPECT_EQ(selected(), "");
    EXPECT_EQ(ticked(), "");
    // Still null: the two reads above answered with empty texts and opened nothing.
    EXPECT_EQ(frmHistory::instance(), nullptr);

    RefreshHistory(); // as the import wizard's "Concluir" does
    frmHistory* w = frmHistory::instance();
    ASSERT_NE(w, nullptr);
    EXPECT_TRUE(w->isVisible());
    EXPECT_EQ(w->windowTitle(), "Histórico dos Arquivos Importados");
    EXPECT_EQ(files(), QStringList({tq, "VemlaIndex,CONTA A,3,2006,LW4410 - Real"}));
    EXPECT_TRUE(w->lsvHistory->isColumnHidden(ColSeq));
    EXPECT_TRUE(w->lsvHistory->isColumnHidden(ColFile));
    EXPECT_EQ(selected(), "");

    // One row is ticked and another selected, because the two are published separately and neither
    // may change the other.
    item(tq)->setCheckState(0, Qt::Checked);
    select("VemlaIndex,CONTA A,3,2006,LW4410 - Real");
    EXPECT_EQ(selected(), "VemlaIndex,CONTA A,3,2006,LW4410 - Real");
    EXPECT_EQ(ticked(), tq);
    ASSERT_TRUE(w->selectedRow());
    EXPECT_EQ(w->selectedRow()->group.companyNumber, "123");
    ASSERT_TRUE(core::session().historySelection().group);
    // The session carries the group's values as well, so its readers need not take the key apart.
    EXPECT_EQ(core::session().historySelection().group->company, "123");

    // A new listing clears the selection and the ticks, and sees a file added meanwhile.
    const QString tf = h.statement(test::tfName(2, test::at(2006, 3, 21), QDate(2006, 4, 10)));
    RefreshHistory();
    // The refresh fills the open window again and does not make a second one.
    EXPECT_EQ(frmHistory::instance(), w);
    EXPECT_EQ(files().size(), 3);
    EXPECT_EQ(selected(), "");
    EXPECT_EQ(ticked(), "");

    w->close();
    // Closing deletes the window at once and leaves no selection behind in the session.
    EXPECT_EQ(frmHistory::instance(), nullptr);
    EXPECT_EQ(selected(), "");
    Q_UNUSED(tf);
}

TEST_F(HistoryWindow, DoubleClickSetsTheCurrentStatementAndTheLwFlag)
{
    H h;
    const QString tq = h.statement(test::tqName(1, test::at(2006, 3, 20), QDate(2006, 4, 10)));
    const QString lw = h.statement(test::lwName(2, test::at(2006, 3, 20), QDate(2006, 4, 10), 'L'));
    H::summary("CONTA A", "123", "LW4410 - Real", "2006-03-15", "X.txt");
    frmHistory* w = frmHistory::open();

    // With no row selected, the double click only shows the request to select one.
    w->lsvHistory_DblClick();
    EXPECT_EQ(ui::testing::shownTexts(), QStringList({selectRow}));

    select(lw);
    w->lsvHistory_DblClick();
    EXPECT_EQ(core::gstrArquivoSelecionado(), lw);
    EXPECT_TRUE(core::gblnArquivoLW());
    select("VemlaIndex,CONTA A,3,2006,LW4410 - Real");
    w->lsvHistory_DblClick();
    EXPECT_EQ(core::gstrArquivoSelecionado(), "VemlaIndex,CONTA A,3,2006,LW4410 - Real");
    EXPECT_TRUE(core::gblnArquivoLW()); // a group leaves the flag alone
    // The group's values go with it, for the report window.
    ASSERT_TRUE(core::session().statementGroup().has_value());
    // The group holds type, company number, account name, month and year, in that order.
    EXPECT_EQ(*core::session().statementGroup(), (core::StatementGroup{"LW4410 - Real", "123", "CONTA A", 3, 2006}));
    select(tq);
    w->lsvHistory_DblClick();
    EXPECT_FALSE(core::gblnArquivoLW());
    // An ordinary statement drops the group of the previous choice, so the report cannot mix the
    // two.
    EXPECT_FALSE(core::session().statementGroup().has_value());
}

TEST_F(HistoryWindow, HeaderClicksToggleTheOrderAndKeepTheTicks)
{
    H h;
    // The due dates are chosen so that text order and date order differ: a is 15/04, b is 01/05
    // and c is 10/04.
    const QString a = h.statement(test::tqName(1, test::at(2006, 3, 20), QDate(2006, 4, 15)), "BETA");
    const QString b = h.statement(test::tqName(2, test::at(2006, 3, 21), QDate(2006, 5, 1)), "ALFA");
    const QString c = h.statement(test::tqName(3, test::at(2006, 3, 22), QDate(2006, 4, 10)), "GAMA");
    frmHistory* w = frmHistory::open();
    item(b)->setCheckState(0, Qt::Checked);

    w->lsvHistory_ColumnClick(ColDue); // as text, day first
    // As text 01/05 comes before 10/04 and 15/04, so b leads although it is due last.
    EXPECT_EQ(files(), QStringList({b, c, a}));
    w->lsvHistory_ColumnClick(ColDue);
    EXPECT_EQ(files(), QStringList({a, c, b}));
    w->lsvHistory_ColumnClick(ColCompany); // after a descending sort: ascending
    // ALFA, BETA, GAMA. The click turned the order round from descending even though it came on
    // another column.
    EXPECT_EQ(files(), QStringList({b, a, c}));
    // The sort moves whole rows, so the tick stays with its statement.
    EXPECT_EQ(ticked(), b);
    w->RefreshHistory(); // the order stays on
    EXPECT_EQ(files(), QStringList({b, a, c}));
}

TEST_F(HistoryWindow, EscOpensThePerFileHistory)
{
    H h;
    const QString tq = h.statement(test::tqName(1, test::at(2006, 3, 20), QDate(2006, 4, 10)));
    // Written out of order: listed by ascending reference date.
    core::openIndex().exec("INSERT INTO VemlaHistory (NomeArquivo, NomeArquivoGerado, DateVencimento, DataImportacao, "
                           "QuantidadeRegistros, TipoArquivo) VALUES ('Tr.txt', ?, '2006-04-10', '2006-03-20', 12, "
                           "'Vidariziz'), ('Em.txt', ?, '2006-02-15', '2006-03-20 10:00:00', 0, 'Vidariziz'), "
                           "('Cu.txt', ?, '2006-01-01', '2006-03-20', 0, 'Vidariziz')",
                           {tq, tq, tq});
    // Five rows of one file, dated 10 to 14 March, become a single line in the dialog, with the
    // date 10/03/2006 and a count of 5.
    for (int i = 0; i < 5; ++i)
        H::summary("CONTA A", "123", "LW4410 - Real", "2006-03-1" + QString::number(i), "LW4410_A.txt");
    // Must not appear, because the group selected below is that of month 3.
    H::summary("CONTA A", "123", "LW4410 - Real", "2006-04-01", "LW4410_B.txt"); // another month
    frmHistory* w = frmHistory::open();
    // The shortcut is found by its key and its signal emitted directly, so the test does not
    // depend on keyboard focus.
    QShortcut* esc = nullptr;
    for (QShortcut* s : w->findChildren<QShortcut*>())
        if (s->key() == QKeySequence(Qt::Key_Escape))
            esc = s;
    ASSERT_TRUE(esc);

    emit esc->activated();
    EXPECT_EQ(ui::testing::shownTexts(), QStringList({selectRow}));

    QVector<QStringList> seen;
    // Runs in place of the user while the dialog is open. It stores three listings in seen: as
    // opened, after one click on the first column, and after a second click.
    auto capture = [&](QDialog* d) {
        auto* dlg = qobject_cast<frmHistorico*>(d);
        EXPECT_TRUE(dlg);
        EXPECT_EQ(dlg->windowTitle(), " Histórico do resumo ");
        // -1 stands for no click, so the first round reads the order in which the dialog opened.
        for (int col : {-1, 0, 0}) {
            if (col >= 0)
                dlg->lvwHistorico_ColumnClick(col);
            QStringList rows;
            for (int i = 0; i < dlg->lvwHistorico->topLevelItemCount(); ++i) {
                QStringList cells;
                for (int c = 0; c < 5; ++c)
                    cells << dlg->lvwHistorico->topLevelItem(i)->text(c);
                rows << cells.join('|');
            }
            seen << rows;
        }
        // Closes through the dialog's own button, so its normal closing path runs too.
        dlg->cmdFechar->click();
        return int(QDialog::Accepted);
    };
    ui::testing::queueDialog(capture);
    select(tq);
    emit esc->activated();
    ASSERT_EQ(seen.size(), 3);
    // The rows were inserted as April, February, January and come out by reference date.
    EXPECT_EQ(seen[0],
              QStringList({"01/01/2006|Cu.txt|20/03/2006|0|Vidariziz", "15/02/2006|Em.txt|20/03/2006|0|Vidariziz",
                           "10/04/2006|Tr.txt|20/03/2006|12|Vidariziz"}));
    // By the shown text, day first: ascending, then descending.
    EXPECT_TRUE(seen[1][0].startsWith("01/01/2006"));
    // As text 15/02 sorts after 10/04, so February is last; by date April would be.
    EXPECT_TRUE(seen[1][2].startsWith("15/02/2006"));
    EXPECT_TRUE(seen[2][0].startsWith("15/02/2006"));

    // The closure writes to the same list, so the first dialog's listings have to go.
    seen.clear();
    ui::testing::queueDialog(capture);
    select("VemlaIndex,CONTA A,3,2006,LW4410 - Real");
    w->cmdHistorico_Click();
    ASSERT_FALSE(seen.isEmpty());
    // The dialog shows the short type LW4410, not the LW4410 - Real of the summary rows.
    EXPECT_EQ(seen[0], QStringList({"10/03/2006|LW4410_A.txt|20/03/2006|5|LW4410"}));
}

TEST_F(HistoryWindow, ExportAsksBeforeAnExportedStatement)
{
    H h;
    const QString tq = h.statement(test::tqName(1, test::at(2006, 3, 20), QDate(2006, 4, 10)));
    // One transaction marked as exported is enough for the whole statement to count as exported.
    // The temporary connection closes at the end of this line, before the window lists the file.
    core::openStatement(h.file(tq)).exec("INSERT INTO TRA_Transacao (TRA_NumCartaoGasto, TRA_Export) VALUES (1, 1)");
    H::summary("CONTA A", "123", "LW4410 - Real", "2006-03-15", "X.txt");
    frmHistory* w = frmHistory::open();

    w->cmdExportWizard_Click();
    EXPECT_EQ(ui::testing::shownTexts(), QStringList({selectRow}));
    ui::testing::clear();

    // A group is refused with its own message, before any question about an earlier export.
    select("VemlaIndex,CONTA A,3,2006,LW4410 - Real");
    w->cmdExportWizard_Click();
    EXPECT_EQ(ui::testing::shownTexts(), QStringList({"Opção inválida para este tipo de arquivo."}));
    EXPECT_EQ(ui::testing::shown().last().title, "Atenção");
    ui::testing::clear();

    select(tq);
    ui::testing::queueAnswer(ui::No);
    w->cmdExportWizard_Click();
    EXPECT_EQ(ui::testing::shownTexts(), QStringList({"Arquivo já Exportado. Deseja Exportar Novamente ?"}));
    // The statement has become the current one even though the answer was No.
    EXPECT_EQ(core::gstrArquivoSelecionado(), tq);
    // The marks stay until the export writes the file again.
    ui::testing::queueAnswer(ui::Yes);
    w->cmdExportWizard_Click();
    EXPECT_EQ(core::openStatement(h.file(tq)).scalar("SELECT count(*) FROM TRA_Transacao WHERE TRA_Export = 1").toInt(),
              1);
}

TEST_F(HistoryWindow, DeletionAsksRowByRowAndRefreshesOnEveryPath)
{
    H h;
    const QDate due(2006, 4, 10);
    const QString s1 = h.statement(test::tqName(1, test::at(2006, 3, 20), due));
    const QString s2 = h.statement(test::tfName(2, test::at(2006, 3, 21), due));
    const QString s3 = h.statement(test::tqName(3, test::at(2006, 3, 22), due));
    frmHistory* w = frmHistory::open();

    select(s1); // selected but not ticked: refused
    w->cmdExcluir_Click();
    EXPECT_EQ(ui::testing::shownTexts(), QStringList({selectRow}));
    EXPECT_TRUE(h.exists(s1));
    ui::testing::clear();

    for (const QString& f : {s1, s2, s3})
        item(f)->setCheckState(0, Qt::Checked);
    // Two answers for three ticked rows: Yes deletes s1, and No at s2 ends the run, so s3 is
    // neither asked about nor deleted.
    ui::testing::queueAnswer(ui::Yes);
    ui::testing::queueAnswer(ui::No);
    w->cmdExcluir_Click();
    EXPECT_EQ(ui::testing::shownTexts().size(), 2); // two questions; the third never asked
    // The question gives the due date with a two-digit year.
    EXPECT_TRUE(ui::testing::shownTexts()[1].contains("vencimento 10/04/06."));
    EXPECT_FALSE(h.exists(s1));
    EXPECT_TRUE(h.exists(s2));
    EXPECT_EQ(files(), QStringList({s2, s3})); // listed again all the same
    // The row asked about last is now the current statement, although it was kept.
    EXPECT_EQ(core::gstrArquivoSelecionado(), s2);
    ui::testing::clear();

    // A file that cannot be found is reported instead of the closing message.
    H::history("Em22032006100000tq.txt", s3);
    // The listing after the No cleared the ticks, so s3 has to be ticked again and s2 is left out
    // of this run.
    item(s3)->setCheckState(0, Qt::Checked);
    ui::testing::queueAnswer(ui::Yes);
    w->cmdExcluir_Click();
    const QStringList shown = ui::testing::shownTexts();
    ASSERT_EQ(shown.size(), 2);
    EXPECT_TRUE(shown[1].contains("Arquivo não encontrado: Em22032006100000tq.txt")) << shown[1].toStdString();
    // The missing archive is reported but does not stop the deletion of the statement itself.
    EXPECT_FALSE(h.exists(s3));
    ui::testing::clear();

    item(s2)->setCheckState(0, Qt::Checked);
    ui::testing::queueAnswer(ui::Yes);
    w->cmdExcluir_Click();
    EXPECT_EQ(ui::testing::shownTexts().last(), "Exclusão Concluída.");
    EXPECT_TRUE(files().isEmpty());
}

TEST_F(HistoryWindow, HiddenSpotSendsTheTestEmail)
{
    H h;
    test::SmtpSink sink;
    ASSERT_TRUE(sink.started());
    settings::Secrets s = settings::Secrets::load(h.inst.app());
    s.set(kSmtpServer, "127.0.0.1");
    s.set(kSmtpPort, QString::number(sink.port()));
    s.set(kSmtpSender, "financeiro@empresa.com.br");
    s.set(kSmtpSecurity, "none");
    ASSERT_TRUE(s.save(h.inst.app()));
    settings::resetInstallationSecrets();
    frmHistory* w = frmHistory::open();
    // The label shows no text, so nothing on the window gives the spot away.
    EXPECT_EQ(w->lblTest->text(), "");

    ui::testing::queueInput({}, false); // cancelled: nothing sent, nothing shown
    // The event is built by hand and sent straight to the label; the same object serves for both
    // double clicks.
    QMouseEvent dbl(QEvent::MouseButtonDblClick, QPointF(2, 2), QPointF(2, 2), Qt::LeftButton, Qt::LeftButton,
                    Qt::NoModifier);
    QApplication::sendEvent(w->lblTest, &dbl);
    // The input box is itself recorded as shown, so one entry means that no message followed the
    // cancel.
    ASSERT_EQ(ui::testing::shown().size(), 1);
    EXPECT_EQ(ui::testing::shown()[0].kind, "input");
    EXPECT_EQ(ui::testing::shown()[0].text, "Infome a linha de comando:\r\n1=MAPI 2=OTL APP | email | Assunto | MSG");

    ui::testing::queueInput("1|joao@empresa.com.br|Teste|Corpo");
    QApplication::sendEvent(w->lblTest, &dbl);
    EXPECT_EQ(sink.messages().size(), 1);
    // Only the second input box was added: a mail that goes out is not confirmed by a message.
    EXPECT_EQ(ui::testing::shown().size(), 2);

    // The other way of sending fails here: the call returns false and shows error 429 in a
    // critical box.
    EXPECT_FALSE(w->SendEmailTeste("2|joao@empresa.com.br|Teste|Corpo"));
    EXPECT_TRUE(ui::testing::shownTexts().last().startsWith("SendEmailTeste\r\n429 - "));
    EXPECT_EQ(ui::testing::shown().last().style, ui::Critical);
}

TEST_F(HistoryWindow, PurgeWindow)
{
    H h;
    // The import days are counted from the current date, because the dialog takes its default
    // dates from it.
    const QDate today = QDate::currentDate();
    const QString old = h.statement(test::tqName(1, QDateTime(today.addDays(-10), QTime(9, 0)), today));
    const QString recent = h.statement(test::tqName(2, QDateTime(today.addDays(-1), QTime(9, 0)), today));
    frmHistory::open();

    frmPurge p;
    // The dialog proposes a range from 120 days ago up to today.
    EXPECT_EQ(p.dtpPurge->date(), today.addDays(-120));
    EXPECT_EQ(p.dtpPurge2->date(), today);

    p.dtpPurge->setDate(today);
    p.dtpPurge2->setDate(today.addDays(-1));
    p.cmdOK_Click();
    // The dates are checked before the question, so no answer had to be queued.
    EXPECT_EQ(ui::testing::shownTexts(), QStringList({"A data inicial não pode ser maior que a data final."}));
    ui::testing::clear();

    // Covers days -15 to -5: the statement of day -10 is inside, the one of day -1 is not.
    p.dtpPurge->setDate(today.addDays(-15));
    p.dtpPurge2->setDate(today.addDays(-5));
    ui::testing::queueAnswer(ui::No);
    p.cmdOK_Click();
    EXPECT_EQ(ui::testing::shown().size(), 1);
    // The second button is the default, so pressing Enter without reading does not start the
    // purge.
    EXPECT_EQ(ui::testing::shown()[0].style, ui::YesNoCancel | ui::Question | ui::DefaultButton2);
    EXPECT_TRUE(h.exists(old));
    ui::testing::clear();

    ui::testing::queueAnswer(ui::Yes);
    p.cmdOK_Click();
    EXPECT_EQ(ui::testing::shownTexts().last(), "Expurgo Concluído");
    EXPECT_FALSE(h.exists(old));
    // The older statement was 001, so the one that stays moves from 002 to 001.
    const QString renumbered = "Vemla001" + recent.mid(8);
    EXPECT_TRUE(h.exists(renumbered));
    // The open history window was listed again by the purge itself; the test did not refresh it.
    EXPECT_EQ(files(), QStringList({renumbered}));

    frmPurge cancel;
    // Cleared first, so that the flag read below can only come from the click.
    core::session().setCancelled(false);
    cancel.cmdCancel->click();
    EXPECT_TRUE(core::gblnCancelado());
    // The session outlives this test, so the flag must not stay set for the next one.
    core::session().setCancelled(false);
}

TEST_F(HistoryWindow, AFailedPurgeLeavesBothButtonsAndEscWorking)
{
    H h;
    const QDate today = QDate::currentDate();
    const QString held = h.statement(test::tqName(1, QDateTime(today.addDays(-10), QTime(9, 0)), today));
    frmPurge p;
    p.show();
    {
        db::Database open = core::openStatement(h.file(held)); // another window uses it: the purge fails
        ui::testing::queueAnswer(ui::Yes);
        p.cmdOK_Click();
    }
    // The question and then the error: the dialog shows no closing message after a failure.
    ASSERT_EQ(ui::testing::shownTexts().size(), 2);
    EXPECT_TRUE(ui::testing::shownTexts()[1].startsWith("Erro ao Limpar a Base de Dados\n"));
    EXPECT_TRUE(ui::testing::shownTexts()[1].contains("em uso"));
    EXPECT_TRUE(h.exists(held));
    // A failure must leave the dialog open and usable, so the user can try again or give up.
    EXPECT_TRUE(p.cmdOK->isEnabled());
    EXPECT_TRUE(p.cmdCancel->isEnabled());
    EXPECT_TRUE(p.isVisible());

    core::session().setCancelled(false);
    // Sent directly to the dialog, as the key press would be if it had the focus.
    QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(&p, &esc);
    EXPECT_FALSE(p.isVisible());
    EXPECT_EQ(p.result(), QDialog::Rejected);
    // Esc marks the session as cancelled, just as the cancel button does.
    EXPECT_TRUE(core::gblnCancelado());
    core::session().setCancelled(false);
}

// The window lists the folder the process works with; it does not read the row itself, and it
// lists again when another folder is saved.
TEST_F(HistoryWindow, ListsTheConfiguredFolderAndAgainWhenAnotherIsSaved)
{
    H h;
    const QString tq = h.statement(test::tqName(1, test::at(2006, 3, 20), QDate(2006, 4, 10)));
    // Without this table a read of the configuration row would fail, so the window can only list
    // by using the folder already held in memory.
    core::openIndex().exec("DROP TABLE cfg_config");

    // Declared outside because the macro below puts its statement in a block of its own.
    frmHistory* w = nullptr;
    EXPECT_NO_THROW(w = frmHistory::open());
    ASSERT_TRUE(w);
    EXPECT_EQ(files(), QStringList({tq}));
    EXPECT_TRUE(ui::testing::shownTexts().isEmpty());

    const QString empty = h.inst.app() + "/Vazia";
    QDir().mkpath(empty);
    // Goes to an empty folder and back. The loop does not refresh the window, so the lists can
    // only change because the window follows the setting.
    for (const auto& [folder, listed] : {std::pair{empty, QStringList()}, std::pair{h.importDir, QStringList({tq})}}) {
        test::setImportDirectory(folder);
        EXPECT_EQ(files(), listed) << folder.toStdString();
    }
    // A change of another setting leaves the list (and the user's choice in it) alone.
    w->lsvHistory->topLevelItem(0)->setSelected(true);
    // A copy of the current values with only the backup folder changed. A new listing would clear
    // the selection, so finding tq still selected shows that none took place.
    core::ConfigValues v = core::config().values();
    v.bkpDirectory = "/outra";
    core::config().set(v);
    EXPECT_EQ(selected(), tq);
    EXPECT_TRUE(ui::testing::shownTexts().isEmpty());
}

TEST_F(HistoryWindow, RegisteredWindowsOpenInTheHost)
{
    H h;
    const QString tq = h.statement(test::tqName(1, test::at(2006, 3, 20), QDate(2006, 4, 10)));
    // Gives the router an MDI area to open the windows in.
    AreaHost host;
    host.area.show();
    EXPECT_FALSE(core::session().historyWindowOpen());

    core::router().open(core::WindowId::History);
    frmHistory* w = frmHistory::instance();
    ASSERT_NE(w, nullptr);
    ASSERT_EQ(host.area.subWindowList().size(), 1);
    // The area wraps the window in a subwindow, so the history window is its inner widget.
    EXPECT_EQ(host.area.activeSubWindow()->widget(), w);
    EXPECT_TRUE(core::session().historyWindowOpen());
    EXPECT_EQ(files(), QStringList({tq}));

    // Open again: the same window, listed as it was; a refresh lists again.
    const QString tf = h.statement(test::tfName(2, test::at(2006, 3, 21), QDate(2006, 4, 10)));
    core::router().open(core::WindowId::History);
    EXPECT_EQ(frmHistory::instance(), w);
    // The new file is on disk, but a plain open only brings back the window and does not read the
    // folder.
    EXPECT_EQ(files(), QStringList({tq}));
    core::router().open(core::WindowId::History, core::kRefreshHistory);
    EXPECT_EQ(host.area.subWindowList().size(), 1);
    EXPECT_EQ(files().size(), 2);

    int rowClicks = 0;
    // Other windows can follow the clicks through the session without knowing the history window;
    // one click must give one signal.
    QObject::connect(&core::session(), &core::Session::historyRowClicked, w, [&] { ++rowClicks; });
    emit w->lsvHistory->itemClicked(item(tq), 0);
    EXPECT_EQ(rowClicks, 1);

    bool purgeShown = false;
    // Checks that the router opened the purge dialog with the area as its parent, then rejects it
    // so that no purge runs.
    ui::testing::queueDialog([&](QDialog* d) {
        purgeShown = qobject_cast<frmPurge*>(d) && d->parentWidget() == &host.area;
        return int(QDialog::Rejected);
    });
    core::router().open(core::WindowId::Purge);
    EXPECT_TRUE(purgeShown);

    // Closing the frame deletes the history window inside it and tells the session.
    host.area.subWindowList()[0]->close();
    EXPECT_EQ(frmHistory::instance(), nullptr);
    EXPECT_FALSE(core::session().historyWindowOpen());

    // A refresh with no window opens one.
    core::router().open(core::WindowId::History, core::kRefreshHistory);
    ASSERT_NE(frmHistory::instance(), nullptr);
    EXPECT_EQ(host.area.subWindowList().size(), 1);
    Q_UNUSED(tf);
}

TEST_F(HistoryWindow, ReportAndExportOpenThroughTheRouter)
{
    H h;
    const QString tq = h.statement(test::tqName(1, test::at(2006, 3, 20), QDate(2006, 4, 10)));
    const QString done = h.statement(test::tqName(2, test::at(2006, 3, 21), QDate(2006, 4, 10)));
    // Makes this statement count as exported, while tq stays as it was never exported.
    core::openStatement(h.file(done)).exec("INSERT INTO TRA_Transacao (TRA_NumCartaoGasto, TRA_Export) VALUES (1, 1)");
    QStringList opened;
    // The two entries record each opening and its argument instead of showing a window, so the
    // order of the calls can be compared.
    core::router().add(core::WindowId::Report, [&] { opened << "report " + core::gstrArquivoSelecionado(); });
    core::router().add(core::WindowId::ExportLayouts,
                       [&](const QVariant& again) { opened << QString("export %1").arg(again.toBool()); });
    frmHistory* w = frmHistory::open();

    select(tq);
    w->lsvHistory_DblClick();
    w->cmdExportWizard_Click();
    select(done);
    ui::testing::queueAnswer(ui::Yes);
    w->cmdExportWizard_Click();
    // The export gets false for a statement not yet exported and true for one exported again after
    // the Yes.
    EXPECT_EQ(opened, QStringList({"report " + tq, "export 0", "export 1"}));
    EXPECT_EQ(ui::testing::shownTexts(), QStringList({"Arquivo já Exportado. Deseja Exportar Novamente ?"}));

    // The per-file history's close tells the session.
    int closed = 0;
    QObject::connect(&core::session(), &core::Session::fileHistoryClosed, w, [&] { ++closed; });
    ui::testing::queueDialog([](QDialog* d) {
        qobject_cast<frmHistorico*>(d)->cmdFechar->click();
        return int(QDialog::Accepted);
    });
    // The row of done is still selected, so the dialog opens without another choice.
    w->cmdHistorico_Click();
    EXPECT_EQ(closed, 1);
}

namespace {
// The header text of a column, as the header draws it in its section: whole or cut.
QString drawnHeader(QHeaderView* header, int logical)
{
    QStyleOptionHeader opt;
    opt.initFrom(header);
    opt.section = logical;
    // Only the size of the section matters for the cut, so the rectangle can start at zero.
    opt.rect = QRect(0, 0, header->sectionSize(logical), header->height());
    opt.text = header->model()->headerData(logical, Qt::Horizontal).toString();
    // The style decides how much of the section is left for the text once its own margins are
    // taken off.
    const QRect label = header->style()->subElementRect(QStyle::SE_HeaderLabel, &opt, header);
    // Returns the text unchanged when it fits and one ending in an ellipsis when it does not, so
    // comparing it with the full header shows a cut.
    return header->fontMetrics().elidedText(opt.text, Qt::ElideRight, label.width());
}
} // namespace

TEST_F(HistoryWindow, NoColumnCutsItsHeader)
{
    H h;
    h.statement(test::tqName(1, test::at(2006, 3, 20), QDate(2006, 4, 10)));
    // The user id is a global and part of the settings key used below; it is put back at the end
    // for the other tests.
    const QString before = core::gstrUserId;
    core::gstrUserId = "ana";
    // A width stored when the column cut its header (the design width, in twips).
    settings::SaveSetting("Coordinates/ana/frmHistory", "lsvHistory.ColumnWidth.1", "1482");
    frmHistory* w = frmHistory::open();
    QHeaderView* header = w->lsvHistory->header();
    const int margin = header->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, header);
    auto check = [&](const char* when) {
        for (int c : {int(ColDue), int(ColCompany), int(ColType)}) {
            const QString text = header->model()->headerData(c, Qt::Horizontal).toString();
            // The width is checked twice: by adding the header's margin on both sides of the text,
            // and below by the space the style really leaves for it.
            EXPECT_GE(header->sectionSize(c), header->fontMetrics().horizontalAdvance(text) + 2 * margin)
                << when << " " << text.toStdString();
            EXPECT_EQ(drawnHeader(header, c), text) << when;
        }
    };
    EXPECT_EQ(header->model()->headerData(ColDue, Qt::Horizontal).toString(), "Data de Vencimento");
    check("restored");
    // 40 pixels are too few for "Data de Vencimento", so the window has to widen the column again
    // by itself.
    header->resizeSection(ColDue, 40); // dragged narrower
    check("dragged");
    // The text grows with the font, so a minimum width worked out only once would now be too
    // small.
    QFont larger = w->lsvHistory->font();
    larger.setPointSize(larger.pointSize() + 6);
    w->lsvHistory->setFont(larger);
    check("larger font");
    // The key columns stay hidden.
    EXPECT_TRUE(w->lsvHistory->isColumnHidden(ColSeq));
    EXPECT_TRUE(w->lsvHistory->isColumnHidden(ColFile));
    w->close();
    // Put back only after the window has closed, so the closing still runs under the test's user.
    core::gstrUserId = before;
}

TEST_F(HistoryWindow, TicksThroughTheAccessibilityToggleAsByMouse)
{
    H h;
    const QString a = h.statement(test::tqName(1, test::at(2006, 3, 20), QDate(2006, 4, 10)), "ALFA");
    const QString b = h.statement(test::tqName(2, test::at(2006, 3, 21), QDate(2006, 5, 1)), "BETA");
    frmHistory* w = frmHistory::open();
    QTreeWidget* list = w->lsvHistory;
    QAccessibleInterface* access = QAccessible::queryAccessibleInterface(list);
    ASSERT_NE(access, nullptr);
    QAccessibleTableInterface* table = access->tableInterface();
    ASSERT_NE(table, nullptr);
    // Numbered as the list numbers them in its own events: a header row, then the rows, each
    // with every column (the hidden key columns too).
    EXPECT_EQ(table->rowCount(), 2);
    EXPECT_EQ(table->columnCount(), 5);
    EXPECT_EQ(table->columnDescription(ColDue), "Data de Vencimento");
    // The header row and two statements make three rows of five cells, 15 children in all.
    EXPECT_EQ(access->childCount(), 3 * 5);
    EXPECT_EQ(access->child(ColCompany)->text(QAccessible::Name), "Empresa");
    // A hidden column keeps its cells, marked as invisible; leaving them out would shift the index
    // of those that follow.
    EXPECT_TRUE(table->cellAt(0, ColFile)->state().invisible);

    // Looked up by file, so the test does not rely on the order of the list.
    const int row = files().indexOf(b);
    QAccessibleInterface* cell = table->cellAt(row, ColDue);
    ASSERT_NE(cell, nullptr);
    EXPECT_EQ(cell->text(QAccessible::Name), item(b)->text(ColDue));
    EXPECT_EQ(cell->parent(), access);
    // The header takes the first five indexes, so row 0 starts at 5 and row 1 at 10.
    EXPECT_EQ(access->indexOfChild(cell), (row + 1) * 5 + ColDue);
    // Index and cell must lead to each other, and to the same object both times.
    EXPECT_EQ(access->child(access->indexOfChild(cell)), cell);
    EXPECT_TRUE(cell->state().checkable);
    EXPECT_FALSE(cell->state().checked);
    ASSERT_NE(cell->actionInterface(), nullptr);
    ASSERT_TRUE(cell->actionInterface()->actionNames().contains(QAccessibleActionInterface::toggleAction()));

    int changed = 0;
    // Counts the list's own signal, which must come exactly once for each toggle.
    QObject::connect(list, &QTreeWidget::itemChanged, w, [&] { ++changed; });
    cell->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
    EXPECT_EQ(item(b)->checkState(ColDue), Qt::Checked);
    EXPECT_TRUE(cell->state().checked);
    EXPECT_EQ(changed, 1); // the list tells its tick as for a click on the box
    EXPECT_EQ(ticked(), b);
    EXPECT_EQ(selected(), ""); // ticking selects nothing
    table->cellAt(files().indexOf(a), ColDue)->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
    EXPECT_EQ(ticked(), a + "|" + b);
    // A second toggle on the same cell takes the tick of b away and leaves that of a.
    cell->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
    EXPECT_EQ(ticked(), a);

    // Another column's cell selects its row, as Qt's own cells do.
    QAccessibleInterface* company = table->cellAt(row, ColCompany);
    EXPECT_EQ(company->text(QAccessible::Name), "BETA");
    EXPECT_FALSE(company->state().checkable);
    // This cell has no box, so the same action selects the row and ticks nothing.
    company->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
    EXPECT_EQ(selected(), b);
    EXPECT_TRUE(table->isRowSelected(row));

    // A new listing: the cells read the new rows.
    w->RefreshHistory();
    // The table interface taken before the refresh is still in use; its cells are asked for again.
    EXPECT_EQ(table->cellAt(row, ColCompany)->text(QAccessible::Name), "BETA");
    // The new listing dropped the ticks, and the accessible state has to agree with it.
    EXPECT_FALSE(table->cellAt(row, ColDue)->state().checked);
}
