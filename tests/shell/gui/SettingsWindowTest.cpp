/*
 * Drives the settings window without a user: each test builds a frmConfigSysTW, sets its controls
 * or sends it events, presses OK and then looks at the messages shown, the cfg_config row and the
 * autostart entry. The fixture points the XDG folders at a temporary directory before a window
 * exists and puts the old values back afterwards. fill() supplies a set of entries that passes the
 * checks made on OK, so a test changes only the control it is about. stored() opens the index
 * afresh, so it sees what was saved and not what a window holds. Messages, folder choices and
 * modal dialogs go through ui::testing, where an answer must be queued before the click that needs
 * it.
 */
#include "core/Config.h"
#include "core/Databases.h"
#include "core/SecretBox.h"
#include "platform/ui/Ui.h"
#include "shell/SystemSettings.h"
#include "shell/gui/SettingsLauncher.h"
#include "shell/gui/frmConfigSysTW.h"
#include "tests/support/TestSupport.h"

#include <QAccessible>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>

using namespace qor;

namespace {

// The window writes its autostart entry where XDG says; these tests point that at a temporary folder.
class SettingsWindowTest : public test::UiTest {
protected:
    // Both temporary places belong to the fixture object, and GoogleTest builds a new fixture for
    // each test, so no saved row or autostart entry is carried from one test to the next through
    // them.
    test::TempInstall install;
    QTemporaryDir tmp;
    QByteArray oldDirs, oldHome;

    // The old values must be read before the variables are overwritten, because TearDown() has no
    // other source for them.
    void SetUp() override
    {
        test::UiTest::SetUp();
        oldDirs = qgetenv("XDG_CONFIG_DIRS");
        oldHome = qgetenv("XDG_CONFIG_HOME");
        qputenv("XDG_CONFIG_DIRS", tmp.filePath("xdg").toUtf8());
        qputenv("XDG_CONFIG_HOME", tmp.filePath("home").toUtf8());
        // fill() enters the folder of this file as the client folder, so it has to exist before a
        // test presses OK.
        test::writeFile(tmp.filePath("sftp/qor_sftp"), "#!/bin/sh\n");
    }
    // A variable that was unset comes back as an empty string at most, which the XDG base
    // directory rules treat like an unset one.
    void TearDown() override
    {
        qputenv("XDG_CONFIG_DIRS", oldDirs);
        qputenv("XDG_CONFIG_HOME", oldHome);
        test::UiTest::TearDown();
    }

    // XDG_CONFIG_HOME is the "home" folder under tmp, and XDG keeps a user's autostart entries in
    // the "autostart" folder below it.
    QString entryPath() const { return tmp.filePath("home/autostart/qor_scheduler_corp.desktop"); }

    // Reads one column of the project's row as text. SQL cannot bind a column name as a parameter,
    // so it is joined into the statement and callers pass literal names. A missing row and an
    // empty value both come back as an empty string.
    static QString stored(const QString& column)
    {
        return core::openIndex(db::Mode::ReadOnly)
            .scalar("SELECT " + column + " FROM cfg_config WHERE cfg_project_nickname = 'Vidariziz'")
            .toString();
    }

    // Fills every control as a user would, leaving the schedules alone.
    void fill(shell::frmConfigSysTW& w)
    {
        // This box is read-only for the user, but setText() still works on it, which saves going
        // through the folder picker.
        w.txttumbleweedDirectory->setText(tmp.filePath("sftp"));
        w.txtDownload->setText("/saida");
        w.txtReDoDownload->setText("/refazer");
        w.txt_stu_id->setText("empresa");
        w.txt_stu_password->setText("segredo");
        w.txtBKPStorageDirectory->setText("/srv/bkp");
        w.txtCorporateReceiveDirectory->setText("/srv/in");
        w.txtCorporateImportDirectory->setText("/srv/imp");
        w.txt_gateway->setText("sftp.example.com");
        // The port has a box of its own but is saved together with the host: these two entries are
        // stored as "sftp.example.com:22".
        w.txt_gateway_port->setText("22");
    }
};

// Sends a press and a release for each character, so the box's key handling runs as it would for a
// user; setText() would go past it. A '\b' in keys stands for Backspace. sendEvent() delivers at
// once, so the box need not be shown or have the focus, and its text can be checked as soon as
// this returns.
void type(QLineEdit* box, const QString& keys)
{
    for (QChar c : keys) {
        // Qt's key codes for Latin letters are those of the capitals, so 'h' is sent as Key_H
        // while the event's text stays "h". Digits and ':' are unchanged by toUpper().
        const int code = c == '\b' ? int(Qt::Key_Backspace) : int(c.toUpper().unicode());
        const QString text = c == '\b' ? QString() : QString(c);
        QKeyEvent press(QEvent::KeyPress, code, Qt::NoModifier, text);
        QKeyEvent release(QEvent::KeyRelease, code, Qt::NoModifier, text);
        QApplication::sendEvent(box, &press);
        QApplication::sendEvent(box, &release);
    }
}

// A QLabel has no click() of its own, so the mouse release is built by hand. No press goes before
// it, so the label has to react to the release alone.
void click(QLabel* label)
{
    const QPointF at(2, 2);
    // The left button is the one that caused the event; the set of buttons still held is empty
    // because it has just been let go.
    QMouseEvent release(QEvent::MouseButtonRelease, at, label->mapToGlobal(at), Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QApplication::sendEvent(label, &release);
}

// Returns the entries in list order, so that a comparison also catches a wrong order or a
// duplicate.
QStringList items(const QComboBox* c)
{
    QStringList out;
    for (int i = 0; i < c->count(); ++i)
        out << c->itemText(i);
    return out;
}

} // namespace

TEST_F(SettingsWindowTest, EmptyTableShowsEmptyControlsAndOkRequiresTheClientFolder)
{
    shell::frmConfigSysTW w;
    EXPECT_EQ(w.windowTitle(), "Configurações");
    // findChildren() also returns hidden boxes, so the ones that keep the schedule kinds are
    // checked too.
    for (QLineEdit* box : w.findChildren<QLineEdit*>())
        EXPECT_EQ(box->text(), "") << box->objectName().toStdString();
    for (QRadioButton* o : w.findChildren<QRadioButton*>())
        EXPECT_FALSE(o->isChecked());
    EXPECT_FALSE(w.cbo_stu_period->isEnabled());
    // The period list gets its entries only when a schedule kind is chosen, and an empty table
    // chooses none.
    EXPECT_EQ(w.cbo_period->count(), 0);
    EXPECT_FALSE(w.chkImport->isChecked());
    EXPECT_TRUE(w.txttumbleweedDirectory->isReadOnly());
    EXPECT_EQ(w.txt_stu_password->echoMode(), QLineEdit::Password);
    EXPECT_TRUE(w.cmd_ok->isDefault());

    w.cmd_ok->click();
    // The lines below index the first message, so the test has to stop here if there is none.
    ASSERT_EQ(ui::testing::shown().size(), 1);
    EXPECT_EQ(ui::testing::shown()[0].text, "[WinSCP] Por favor, informe a pasta WinSCP!");
    EXPECT_EQ(ui::testing::shown()[0].title, "Configurações");
    EXPECT_EQ(ui::testing::shown()[0].style, ui::Exclamation);
    // Rejected is also the result a QDialog starts with, so this shows that OK did not accept the
    // dialog, not that it closed.
    EXPECT_EQ(w.result(), QDialog::Rejected);
    EXPECT_EQ(core::openIndex().scalar("SELECT COUNT(*) FROM cfg_config").toInt(), 0);
}

TEST_F(SettingsWindowTest, FailedCheckFocusesItsControlAndKeepsTheEntries)
{
    shell::frmConfigSysTW w;
    fill(w);
    // Three blanks count as no ID: the check does not accept a text merely because it has
    // characters.
    w.txt_stu_id->setText("   ");
    w.cmd_ok->click();
    EXPECT_EQ(ui::testing::shownTexts(), QStringList{"[STU] Por favor, informe o ID!"});
    // QWidget::focusWidget() gives the child that last asked for the focus, so this works although
    // the window is never shown.
    EXPECT_EQ(w.focusWidget(), w.txt_stu_id);

    // Drops the first message, so that the comparison below sees only what the second OK shows.
    ui::testing::clear();
    w.txt_stu_id->setText("empresa");
    w.opt_stu_monthly->click();
    w.txt_stu_hour->setText("10:00");
    w.cmd_ok->click(); // the blank first entry is no day
    EXPECT_EQ(ui::testing::shownTexts(), QStringList{"[STU] Por favor, informe o período que deseja agendar o STU!"});
    EXPECT_EQ(w.focusWidget(), w.cbo_stu_period);
    EXPECT_EQ(w.txtDownload->text(), "/saida");
    // Neither of the two refused saves has written a row.
    EXPECT_EQ(core::openIndex().scalar("SELECT COUNT(*) FROM cfg_config").toInt(), 0);
}

TEST_F(SettingsWindowTest, EveryControlRoundTripsThroughTheDatabase)
{
    {
        // The inner block destroys the first window, so the second one below cannot take its
        // values from it.
        shell::frmConfigSysTW w;
        fill(w);
        w.chkImport->setChecked(true);
        w.opt_stu_weekly->click();
        // The saved period is the index in the list: entry 1, "Domingo", is stored as "1".
        w.cbo_stu_period->setCurrentIndex(1); // Sunday
        // Only the digits are typed; the key handling adds the colon, so "0730" is saved as
        // "07:30".
        type(w.txt_stu_hour, "0730");
        w.opt_monthly->click();
        // The blank entry at index 0 makes the index equal to the day, so 28 selects the text "28"
        // and is stored as "28".
        w.cbo_period->setCurrentIndex(28);
        type(w.txt_hour, "2359");
        w.chkExport->setChecked(true);
        w.cmd_ok->click();
        EXPECT_TRUE(ui::testing::shown().isEmpty()) << ui::testing::shownTexts().join('|').toStdString();
        EXPECT_EQ(w.result(), QDialog::Accepted);
    }
    EXPECT_EQ(stored("cfg_stu_type"), "weekly");
    EXPECT_EQ(stored("cfg_stu_period"), "1");
    EXPECT_EQ(stored("cfg_stu_time"), "07:30");
    EXPECT_EQ(stored("cfg_bkp_period"), "28");
    EXPECT_EQ(stored("cfg_gateway"), "sftp.example.com:22");
    EXPECT_TRUE(QFile::exists(entryPath()));
    // Gives values to columns for which the window has no control, so that the second save has
    // something to lose if it rewrote the whole row.
    core::openIndex().exec(
        "UPDATE cfg_config SET cfg_exp_type = 'daily', cfg_exp_period = '-1', cfg_exp_time = '05:00',"
        " cfg_stu_file_name = 'f', cfg_scheduler_exe = 's'");
    // The UPDATE went straight to the database, so the shared configuration has to read the row
    // again before the next window is built.
    core::config().reload().orThrow();

    shell::frmConfigSysTW w;
    EXPECT_EQ(w.txttumbleweedDirectory->text(), tmp.filePath("sftp"));
    EXPECT_EQ(w.txtDownload->text(), "/saida");
    EXPECT_EQ(w.txtReDoDownload->text(), "/refazer");
    EXPECT_EQ(w.txt_stu_id->text(), "empresa");
    EXPECT_EQ(w.txt_stu_password->text(), "segredo");
    EXPECT_TRUE(w.chkImport->isChecked());
    EXPECT_TRUE(w.opt_stu_weekly->isChecked());
    EXPECT_TRUE(w.cbo_stu_period->isEnabled());
    EXPECT_EQ(w.cbo_stu_period->currentText(), "Domingo");
    // The kind is kept as text in a box beside the option buttons, and loading has to set both.
    EXPECT_EQ(w.txt_stu_type->text(), "weekly");
    EXPECT_EQ(w.txt_stu_hour->text(), "07:30");
    EXPECT_EQ(w.txtBKPStorageDirectory->text(), "/srv/bkp");
    // The tooltip repeats the folder, so a loaded path has to reach it as well as the box.
    EXPECT_EQ(w.txtBKPStorageDirectory->toolTip(), "/srv/bkp");
    EXPECT_TRUE(w.opt_monthly->isChecked());
    EXPECT_EQ(w.cbo_period->currentText(), "28");
    EXPECT_EQ(w.txt_bkp_type->text(), "monthly");
    EXPECT_EQ(w.txt_hour->text(), "23:59");
    EXPECT_EQ(w.txtCorporateReceiveDirectory->text(), "/srv/in");
    EXPECT_EQ(w.txtCorporateImportDirectory->toolTip(), "/srv/imp");
    // Loading splits the stored "sftp.example.com:22" at the colon again, into host and port.
    EXPECT_EQ(w.txt_gateway->text(), "sftp.example.com");
    EXPECT_EQ(w.txt_gateway_port->text(), "22");
    EXPECT_TRUE(w.chkExport->isChecked());

    // Saving untouched writes the same values and keeps what the window does not show.
    w.cmd_ok->click();
    EXPECT_EQ(w.result(), QDialog::Accepted);
    EXPECT_EQ(stored("cfg_stu_period"), "1");
    EXPECT_EQ(stored("cfg_bkp_type"), "monthly");
    EXPECT_EQ(stored("cfg_exp_time"), "05:00");
    EXPECT_EQ(stored("cfg_stu_file_name"), "f");
    EXPECT_EQ(stored("cfg_scheduler_exe"), "s");
    QString clear;
    // The password column holds encrypted text, so it is decrypted before it is compared with what
    // was typed.
    ASSERT_TRUE(core::DecryptSecret(stored("cfg_stu_pwd"), &clear));
    EXPECT_EQ(clear, "segredo");
}

// The operations that follow a save work with the folders saved, and hear of the change once.
TEST_F(SettingsWindowTest, SavingHandsTheConfigurationToTheProcess)
{
    // The configuration is shared by the whole process. Emptying it makes the first save a real
    // change, whatever an earlier test left there.
    core::config().set({});
    QSignalSpy changed(&core::config(), &core::Config::changed);
    // Both rounds save the same entries from a new window; only the first differs from the
    // configuration in force.
    for (int save = 0; save < 2; ++save) {
        shell::frmConfigSysTW w;
        fill(w);
        w.chkExport->setChecked(true);
        w.show();
        QTest::mouseClick(w.cmd_ok, Qt::LeftButton);
        EXPECT_EQ(w.result(), QDialog::Accepted);
    }
    // There is no reload() before this, so the values must have been handed over by the save
    // itself.
    EXPECT_EQ(QStringList({core::config().receivedDirectory(), core::config().importDirectory(),
                           core::config().bkpDirectory()}),
              QStringList({"/srv/in", "/srv/imp", "/srv/bkp"}));
    EXPECT_TRUE(core::config().exportaAuto());
    EXPECT_EQ(changed.count(), 1); // the second save changed nothing
    // Takes the test folders out of the shared configuration again, so that later tests do not
    // start with them.
    core::config().set({});
}

TEST_F(SettingsWindowTest, OptionsAndClearDriveThePeriodList)
{
    shell::frmConfigSysTW w;
    w.opt_weekly->click();
    EXPECT_TRUE(w.cbo_period->isEnabled());
    EXPECT_EQ(items(w.cbo_period), shell::PeriodEntries("weekly"));
    // Filling the list selects nothing, so the user has to pick a day.
    EXPECT_EQ(w.cbo_period->currentIndex(), -1);
    EXPECT_EQ(w.txt_bkp_type->text(), "weekly");
    EXPECT_EQ(w.cbo_stu_period->count(), 0); // the other group is untouched

    // Picks an entry first, to show that changing to daily drops the list together with its
    // selection.
    w.cbo_period->setCurrentIndex(3);
    w.opt_daily->click();
    EXPECT_FALSE(w.cbo_period->isEnabled());
    EXPECT_EQ(w.cbo_period->count(), 0);
    EXPECT_EQ(w.txt_bkp_type->text(), "daily");

    w.opt_monthly->click();
    w.cbo_period->setCurrentIndex(5);
    w.txt_hour->setText("10:00");
    // Clearing resets the kind, the period and the hour of one schedule together and disables its
    // list.
    click(w.lbl_bkp_clear);
    EXPECT_FALSE(w.opt_daily->isChecked() || w.opt_weekly->isChecked() || w.opt_monthly->isChecked());
    EXPECT_EQ(w.cbo_period->currentIndex(), -1);
    EXPECT_EQ(w.cbo_period->count(), 29); // entries stay
    EXPECT_FALSE(w.cbo_period->isEnabled());
    EXPECT_EQ(w.txt_hour->text(), "");
    EXPECT_EQ(w.txt_bkp_type->text(), "");

    // A cleared schedule saves as none.
    fill(w);
    // fill() leaves the schedules alone, so the backup group is still cleared from above, and this
    // sets and clears the other group before the save.
    w.opt_stu_daily->click();
    w.txt_stu_hour->setText("06:00");
    click(w.lbl_stu_clear);
    w.cmd_ok->click();
    ASSERT_EQ(w.result(), QDialog::Accepted) << ui::testing::shownTexts().join('|').toStdString();
    EXPECT_EQ(stored("cfg_stu_type"), "");
    // A schedule without a period is stored as "-1" and not as an empty text.
    EXPECT_EQ(stored("cfg_stu_period"), "-1");
    EXPECT_EQ(stored("cfg_stu_time"), "");
    EXPECT_EQ(stored("cfg_bkp_period"), "-1");

    // Monthly gives 29 entries, a blank one and the days up to 28, so each day offered exists in
    // every month.
    w.MakeSTUPeriodList("monthly");
    EXPECT_EQ(w.cbo_stu_period->count(), 29);
    w.MakeSTUPeriodList("daily"); // other kinds leave the list as it is
    EXPECT_EQ(w.cbo_stu_period->count(), 29);
}

TEST_F(SettingsWindowTest, KeyFilters)
{
    shell::frmConfigSysTW w;
    // Each key is judged against the text so far. In "24" the 4 is refused because no hour starts
    // that way, leaving "2". The second digit of the hour brings the colon, so "19" gives "19:".
    // In "0861" the 6 cannot begin the minutes and is dropped, then the 1 is taken, giving "08:1".
    // Once "19:57" is complete, further digits are ignored. Backspace empties "1", but after "12"
    // the box still reads "12:".
    struct Case {
        const char* keys;
        const char* result;
    } cases[] = {
        {"3", ""},      {"24", "2"},      {"19", "19:"},       {"1957", "19:57"}, {":", ""},
        {"1:9", "19:"}, {"0861", "08:1"}, {"195799", "19:57"}, {"1\b", ""},       {"12\b", "12:"},
    };
    for (QLineEdit* box : {w.txt_stu_hour, w.txt_hour})
        for (const auto& c : cases) {
            // Each case has to start from an empty box, because what a key may do depends on the
            // text before it.
            box->clear();
            type(box, c.keys);
            EXPECT_EQ(box->text(), c.result) << box->objectName().toStdString() << " " << c.keys;
        }
    // A colon separates host and port in the saved value, so the host box does not accept one.
    type(w.txt_gateway, "h:o:st");
    EXPECT_EQ(w.txt_gateway->text(), "host");
    type(w.txt_gateway_port, "2a:2 ");
    EXPECT_EQ(w.txt_gateway_port->text(), "22");
    // Backspace must get through the digit filter, or the user could not correct the port.
    type(w.txt_gateway_port, "\b");
    EXPECT_EQ(w.txt_gateway_port->text(), "2");
}

TEST_F(SettingsWindowTest, FolderButtonsUseThePicker)
{
    shell::frmConfigSysTW w;
    // Queues the folder that the next picker returns. The blanks around it are dropped before it
    // reaches the box and the tooltip.
    ui::testing::queueFile("  /srv/recebidos  ");
    w.cmdCorporateReceiveDirectory->click();
    EXPECT_EQ(w.txtCorporateReceiveDirectory->text(), "/srv/recebidos");
    EXPECT_EQ(w.txtCorporateReceiveDirectory->toolTip(), "/srv/recebidos");
    ui::testing::queueFile(""); // cancelled
    w.cmdCorporateReceiveDirectory->click();
    EXPECT_EQ(w.txtCorporateReceiveDirectory->text(), "/srv/recebidos");
    ui::testing::queueFile("/opt/cliente");
    // The client folder's box is read-only, so this button is the user's way to change it.
    w.cmd_duvarararoDirectory->click();
    EXPECT_EQ(w.txttumbleweedDirectory->text(), "/opt/cliente");
    ui::testing::queueFile("/bkp");
    w.cmdBKPStorageDirectory->click();
    EXPECT_EQ(w.txtBKPStorageDirectory->text(), "/bkp");
    ui::testing::queueFile("/imp");
    w.cmdCorporateImportDirectory->click();
    EXPECT_EQ(w.txtCorporateImportDirectory->text(), "/imp");
}

TEST_F(SettingsWindowTest, FailedAutostartWriteKeepsRowAndWindow)
{
    {
        // The first save succeeds, so there is a stored row that the failing one could damage.
        shell::frmConfigSysTW w;
        fill(w);
        w.cmd_ok->click();
        ASSERT_EQ(w.result(), QDialog::Accepted);
    }
    // The autostart folder is replaced by a plain file of the same name. No folder can be created
    // there and no entry written below it, so the next save fails at that step.
    QFile::remove(entryPath());
    QDir(tmp.filePath("home/autostart")).removeRecursively();
    test::writeFile(tmp.filePath("home/autostart"), "a file where the folder should be");

    shell::frmConfigSysTW w;
    // The other boxes come from the saved row, so this folder is the only difference between the
    // window and the database.
    w.txtCorporateImportDirectory->setText("/outra");
    w.cmd_ok->click();
    ASSERT_EQ(ui::testing::shown().size(), 1);
    EXPECT_EQ(ui::testing::shown()[0].style, ui::Critical);
    EXPECT_EQ(ui::testing::shown()[0].title, "Configurações");
    EXPECT_TRUE(ui::testing::shown()[0].text.contains(" - "));
    EXPECT_NE(w.result(), QDialog::Accepted);
    EXPECT_EQ(w.txtCorporateImportDirectory->text(), "/outra");
    // The row still holds the folder of the first save, so a failed autostart write does not leave
    // the new value behind in the database.
    EXPECT_EQ(stored("cfg_corporate_import_directory"), "/srv/imp");
}

TEST_F(SettingsWindowTest, LauncherOpensTheWindowModally)
{
    // The queued function runs in place of the modal loop: it gets the dialog, acts as the user
    // and returns the result code. Rejecting makes the launcher return false and writes no row.
    ui::testing::queueDialog([](QDialog* d) {
        d->reject();
        return int(QDialog::Rejected);
    });
    EXPECT_FALSE(shell::OpenSettingsWindow());
    EXPECT_EQ(core::openIndex().scalar("SELECT COUNT(*) FROM cfg_config").toInt(), 0);

    ui::testing::queueDialog([this](QDialog* d) {
        auto* w = qobject_cast<shell::frmConfigSysTW*>(d);
        EXPECT_NE(w, nullptr);
        // EXPECT_NE does not stop the function, and ASSERT_NE cannot be used in one that returns a
        // value, so the null pointer is handled by hand before it is used.
        if (!w)
            return int(QDialog::Rejected);
        fill(*w);
        w->cmd_ok->click();
        return w->result();
    });
    EXPECT_TRUE(shell::OpenSettingsWindow());
    EXPECT_EQ(stored("cfg_corporate_import_directory"), "/srv/imp");
}

TEST_F(SettingsWindowTest, EveryBoxIsAnnouncedByItsOwnLabel)
{
    shell::frmConfigSysTW w;
    // Asks for the name a screen reader would get. A box without an accessible interface gives
    // "(nada)", which matches no label and so fails the comparison instead of crashing.
    auto announced = [](QWidget* box) {
        QAccessibleInterface* a = QAccessible::queryAccessibleInterface(box);
        return a ? a->text(QAccessible::Name) : QString("(nada)");
    };
    const QList<QPair<QWidget*, QString>> boxes = {
        {w.txtCorporateReceiveDirectory, "Diretório de Recebimento de Arquivos:"},
        {w.txtCorporateImportDirectory, "Diretório dos Arquivos Importados:"},
        {w.txttumbleweedDirectory, "Pasta WinSCP:"},
        {w.txtDownload, "Download da pasta:"},
        {w.txtReDoDownload, "Refazer download da pasta:"},
        {w.txt_stu_id, "ID:"},
        {w.txt_stu_password, "Senha:"},
        // The two schedules' boxes say whose they are: one window names no two controls alike.
        {w.cbo_stu_period, "WinSCP: Período"},
        {w.txt_stu_hour, "WinSCP: Horário"},
        {w.txtBKPStorageDirectory, "Diretório de Armazenamento dos Arquivos:"},
        {w.cbo_period, "Backup: Período"},
        {w.txt_hour, "Backup: Horário"},
        {w.txt_gateway, "Gateway : Porta"},
        {w.txt_gateway_port, "Porta"},
    };
    for (const auto& [box, label] : boxes)
        EXPECT_EQ(announced(box), label) << box->objectName().toStdString();
    // Every box the user can reach is among them (the schedule kinds are kept in hidden boxes).
    for (QLineEdit* box : w.findChildren<QLineEdit*>()) {
        // The window is never shown, so isVisible() would be false for every box. isHidden() is
        // true only for those hidden on purpose.
        if (box->isHidden())
            continue;
        // A new line edit that is missing from the table above fails here, so its label has to be
        // added there as well.
        const bool listed = std::any_of(boxes.begin(), boxes.end(), [&](const auto& b) { return b.first == box; });
        EXPECT_TRUE(listed) << box->objectName().toStdString();
    }
}
