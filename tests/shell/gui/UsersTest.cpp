/*
 * Checks the user accounts from the login to the user list, the user form, the password change and
 * the rule that only the administrator opens the list. Modal dialogs are answered by functions
 * queued beforehand: queueLogin() and queueUserForm() store what to type, and the queued function
 * runs once the code under test opens the dialog. The results are then read from three sides: the
 * messages shown, the list on the screen, and the VemlaUser table through storedHash() or
 * CheckLogin(). The user id, the cancel flag, the installation path and the saved last id live
 * outside the windows, so the tests set them before use.
 */
#include "shell/Users.h"
#include "core/Databases.h"
#include "core/Globals.h"
#include "core/Program.h"
#include "core/Router.h"
#include "platform/settings/Settings.h"
#include "platform/ui/Ui.h"
#include "shell/gui/Entry.h"
#include "shell/gui/ShellWindows.h"
#include "shell/gui/frmChangePassword.h"
#include "shell/gui/frmLogin.h"
#include "shell/gui/frmUsers.h"
#include "tests/shell/SharedInstall.h"
#include "tests/support/gui/AreaHost.h"

#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTreeWidget>

using namespace qor;

namespace {
// The same text answers an unknown id and a wrong password, so the tests count refusals by it and
// need not tell the two apart.
const QString kLoginRefused = QStringLiteral("Usuário não cadastrado ou senha incorreta");

// Lets a test show that a refused change left the password alone, by comparing the value before
// and after. It is empty when there is no such user.
QString storedHash(const QString& id)
{
    return core::openIndex().scalar("SELECT UserPassword FROM VemlaUser WHERE UserID = ?", {id}).toString();
}

// Queues a login dialog that is answered with each (id, password) in turn, stopping when the
// dialog closes.
void queueLogin(QVector<QPair<QString, QString>> attempts, bool* hidden = nullptr)
{
    // The function runs later, after queueLogin() has returned, so the attempts are captured by
    // value. Only the pointer is copied for hidden, so the caller's variable must still exist when
    // the dialog opens.
    ui::testing::queueDialog([attempts, hidden](QDialog* d) {
        auto* f = qobject_cast<shell::frmLogin*>(d);
        EXPECT_TRUE(f);
        // The queued function takes the place of the modal loop, so the dialog has to be shown
        // here for isVisible() to tell whether it has closed.
        f->show();
        for (const auto& [id, pw] : attempts) {
            // A login that succeeds, or the one that uses up the attempts, closes the dialog; the
            // remaining pairs must not be typed into it.
            if (!f->isVisible())
                break;
            f->txtID->setText(id);
            f->txtPassword->setText(pw);
            f->OKButton->click();
        }
        if (hidden)
            *hidden = !f->isVisible();
        return f->result();
    });
}

// Returns the texts in the order shown, so comparing them checks the sorting as well as the
// content.
QStringList column(const QTreeWidget* list, int c)
{
    QStringList out;
    for (int i = 0; i < list->topLevelItemCount(); ++i)
        out << list->topLevelItem(i)->text(c);
    return out;
}

// Makes the item current, since the buttons of the list act on the current item. The id must match
// exactly; if it is not found, the selection stays as it was and the result is null.
QTreeWidgetItem* select(QTreeWidget* list, const QString& id)
{
    for (int i = 0; i < list->topLevelItemCount(); ++i)
        if (list->topLevelItem(i)->text(0) == id) {
            list->setCurrentItem(list->topLevelItem(i));
            return list->topLevelItem(i);
        }
    return nullptr;
}

// Queues the user form: fills the boxes given (empty = leave as is), presses OK and reports
// whether the form closed.
void queueUserForm(const QStringList& boxes, bool* closed, QString* caption = nullptr, bool* idEnabled = nullptr)
{
    // Captures copies, including the pointers, so the caller's variables have to live until the
    // form has been opened and answered.
    ui::testing::queueDialog([=](QDialog* d) {
        auto* f = qobject_cast<shell::frmUsersMaintenance*>(d);
        EXPECT_TRUE(f);
        f->show();
        // Caption and id box are read before OK is pressed, while the form is still as it was
        // opened.
        if (caption)
            *caption = f->windowTitle();
        if (idEnabled)
            *idEnabled = f->txtUserID->isEnabled();
        QLineEdit* edits[] = {f->txtUserID, f->txtUserName, f->txtPassword, f->txtPasswordConfirmation};
        // Boxes are matched by position: id, name, password, confirmation. Only a null QString()
        // skips its box; an empty "" is entered and clears it. A list of more than four would run
        // past the array.
        for (int i = 0; i < boxes.size(); ++i)
            if (!boxes[i].isNull())
                edits[i]->setText(boxes[i]);
        f->cmdOK->click();
        *closed = !f->isVisible();
        // A refused form is still open at this point. It is hidden only after its state has been
        // reported, so closed tells what OK did.
        f->hide();
        return f->result();
    });
}
} // namespace

// The blanks around the id are dropped and the rest must be exactly "111", so neither a longer id
// nor an empty one passes.
TEST(Administrator, IdIsTrimmedBeforeTheRule)
{
    EXPECT_TRUE(shell::IsAdministrator("111"));
    EXPECT_TRUE(shell::IsAdministrator("  111 "));
    EXPECT_FALSE(shell::IsAdministrator("1111"));
    EXPECT_FALSE(shell::IsAdministrator(""));
}

// Adds nothing to the shared fixture; it gives these tests a group name of their own.
class UsersTest : public test::SharedInstallTest {};

// CheckLogin() is called directly, without the dialog. Unlike IsAdministrator() it does not trim
// the id, so " Maria" is not found although "MARIA" is.
TEST_F(UsersTest, LoginChecksIdCaseBlindAndPasswordExactly)
{
    ASSERT_TRUE(shell::IncluiUsuario("Maria", "Maria Souza", "Segredo1").ok());
    struct Case {
        const char* id;
        QString password;
        shell::Outcome outcome;
    } cases[] = {
        {"111", test::kAdminPassword, shell::Outcome::Done}, {"111", "errada", shell::Outcome::Refused},
        {"MARIA", "Segredo1", shell::Outcome::Done},     // the id in another case
        {"maria", "segredo1", shell::Outcome::Refused},  // the password's case counts
        {" Maria", "Segredo1", shell::Outcome::Refused}, // looked up as typed
        {"ninguem", "Segredo1", shell::Outcome::Refused},
    };
    for (const auto& c : cases)
        EXPECT_EQ(shell::CheckLogin(c.id, c.password).outcome, c.outcome) << c.id;
}

TEST_F(UsersTest, LoginSucceedsAndReturnsTheIdAsTyped)
{
    // Starts with another id, so that finding "111" at the end proves that the login wrote it.
    settings::SaveSetting("LastUser", "ID", "anterior");
    bool hidden = false;
    // The first pair is refused and leaves the dialog open; the second one is accepted and closes
    // it, all within one call of RunLogin().
    queueLogin({{"ninguem", "x"}, {"111", test::kAdminPassword}}, &hidden);
    QString user;
    EXPECT_TRUE(shell::RunLogin(&user));
    EXPECT_TRUE(hidden);
    EXPECT_EQ(user, "111");
    // Exactly one refusal was shown, the one for the unknown id.
    EXPECT_EQ(ui::testing::shownTexts().filter(kLoginRefused).size(), 1);
    EXPECT_FALSE(core::programEnded());
    EXPECT_EQ(settings::GetSetting("LastUser", "ID"), "111");
}

TEST_F(UsersTest, ThirdWrongLoginEndsTheProgramAndRemembersTheLastId)
{
    // Attempts are counted per dialog and not per id: two for "111" and one for "outro" make the
    // three that end the program.
    queueLogin({{"111", "a"}, {"111", "b"}, {"outro", "c"}});
    QString user;
    EXPECT_FALSE(shell::RunLogin(&user));
    EXPECT_EQ(ui::testing::shownTexts().filter(kLoginRefused).size(), 3);
    for (const auto& s : ui::testing::shown())
        if (s.kind == "msgbox") {
            EXPECT_EQ(s.title, ui::kAppTitle);
            EXPECT_EQ(s.style, ui::Exclamation);
        }
    EXPECT_TRUE(core::programEnded());
    // The last id typed is kept although its login was refused.
    EXPECT_EQ(settings::GetSetting("LastUser", "ID"), "outro");

    // The next start offers it and puts the cursor in the password box.
    shell::frmLogin next;
    // A new dialog reads the remembered id when it is built, before it is shown.
    EXPECT_EQ(next.txtID->text(), "outro");
    EXPECT_EQ(next.windowTitle(), "Sorbela Vidariziz [Qor] [Login]");
    EXPECT_TRUE(next.lblVersion->text().startsWith("Version "));
}

TEST_F(UsersTest, CancelEndsWithoutTouchingTheLastId)
{
    settings::SaveSetting("LastUser", "ID", "fulano");
    // Presses Cancel without typing, so the dialog closes without any login being checked.
    ui::testing::queueDialog([](QDialog* d) {
        qobject_cast<shell::frmLogin*>(d)->CancelButton->click();
        return d->result();
    });
    // Starts with a value, so that an empty result shows that RunLogin() cleared it and did not
    // merely leave it alone.
    QString user = "x";
    EXPECT_FALSE(shell::RunLogin(&user));
    EXPECT_TRUE(user.isEmpty());
    EXPECT_EQ(settings::GetSetting("LastUser", "ID"), "fulano");
}

TEST_F(UsersTest, UnreadableIndexIsNotCountedAsAnAttempt)
{
    // The path is kept because the next line points the installation at a folder that does not
    // exist, so that the index cannot be opened.
    const QString saved = core::gstrAppPath();
    platform::setInstallation(inst().app() + "/nao-existe");
    // Four attempts are one more than the three that end the program. All four produce a message,
    // so the dialog was still open after the third.
    queueLogin({{"111", "a"}, {"111", "b"}, {"111", "c"}, {"111", "d"}});
    QString user;
    EXPECT_FALSE(shell::RunLogin(&user));
    // The path goes back before the checks, so that a failing ASSERT cannot leave later tests
    // without their database.
    platform::setInstallation(saved);
    EXPECT_FALSE(core::programEnded());
    const auto shown = ui::testing::shownTexts();
    EXPECT_TRUE(shown.filter(kLoginRefused).isEmpty());
    // These failures end with an error number in brackets, as in "Nenhum registro atual.(3021)",
    // which sets them apart from a refused login.
    ASSERT_EQ(shown.filter(QRegularExpression("\\(\\d+\\)$")).size(), 4) << shown.join('\n').toStdString();
}

TEST_F(UsersTest, UsersListAddsRefusesDuplicatesAndKeepsBlanksInPasswords)
{
    // Written straight to the table to get a Null name, before the list is built and reads its
    // rows.
    core::openIndex().exec("INSERT INTO VemlaUser (UserID, UserName, UserPassword) VALUES ('ana', NULL, 'x')");
    shell::frmUsers list;
    EXPECT_EQ(column(list.lsvUsers, 0), QStringList({"111", "ana"}));
    EXPECT_EQ(column(list.lsvUsers, 1), QStringList({"Administrador", ""})); // a Null name shows empty
    // The item carries its key as "%key%" followed by the id, apart from the texts in the columns.
    EXPECT_EQ(list.lsvUsers->topLevelItem(1)->data(0, Qt::UserRole).toString(), "%key%ana");

    // Passwords that differ only by trailing blanks are accepted; the blanks are stored.
    bool closed = false;
    QString caption;
    bool idEnabled = false;
    // The two passwords differ by two trailing blanks and still count as equal. It is the first
    // box, with its blanks, that is stored: afterwards "abc  " logs in and "abc" does not.
    queueUserForm({"joao", "João Silva", "abc  ", "abc"}, &closed, &caption, &idEnabled);
    list.cmdNew->click();
    EXPECT_TRUE(closed);
    EXPECT_EQ(caption, "Inclusão de Usuário");
    EXPECT_TRUE(idEnabled);
    // The list shows the new user without being opened again.
    EXPECT_EQ(column(list.lsvUsers, 0), QStringList({"111", "ana", "joao"}));
    EXPECT_EQ(shell::CheckLogin("joao", "abc  ").outcome, shell::Outcome::Done);
    EXPECT_EQ(shell::CheckLogin("joao", "abc").outcome, shell::Outcome::Refused);

    // A taken id (in another case) is refused and the form stays open.
    const QString before = storedHash("joao");
    // "JOAO" clashes with "joao" because ids are compared without regard to case. The stored hash
    // stays the same, so the refused insert did not overwrite the user.
    queueUserForm({"JOAO", "Outro", "s", "s"}, &closed);
    list.cmdNew->click();
    EXPECT_FALSE(closed);
    // The next lines read the last message, which needs a list that is not empty.
    ASSERT_FALSE(ui::testing::shown().isEmpty());
    EXPECT_EQ(ui::testing::shown().last().text, "Usuário já Cadastrado");
    EXPECT_EQ(ui::testing::shown().last().style, ui::Exclamation);
    EXPECT_EQ(storedHash("joao"), before);

    // Passwords that really differ: message, nothing written, form open.
    queueUserForm({"pedro", "Pedro", "um", "dois"}, &closed);
    list.cmdNew->click();
    EXPECT_FALSE(closed);
    EXPECT_EQ(ui::testing::shown().last().text, "A senha digitada não confere com a confirmação");
    // scalar() gives an invalid value when no row matches, so this shows that no user was written.
    EXPECT_FALSE(core::openIndex().scalar("SELECT 1 FROM VemlaUser WHERE UserID = 'pedro'").isValid());
}

TEST_F(UsersTest, PropertiesNeedANewPasswordAndUpdateTheSelectedItem)
{
    ASSERT_TRUE(shell::IncluiUsuario("joao", "João", "velha").ok());
    shell::frmUsers list;
    // Properties opens the form for the current item, so the user has to be selected first.
    select(list.lsvUsers, "joao");

    // The password boxes start empty: OK stays disabled until both are typed again.
    ui::testing::queueDialog([](QDialog* d) {
        auto* f = qobject_cast<shell::frmUsersMaintenance*>(d);
        EXPECT_EQ(f->txtUserID->text(), "joao");
        EXPECT_EQ(f->txtUserName->text(), "João");
        EXPECT_TRUE(f->txtPassword->text().isEmpty());
        // Changing the name alone does not enable OK: saving this form always needs a password in
        // both boxes.
        f->txtUserName->setText("João Pereira");
        EXPECT_FALSE(f->cmdOK->isEnabled());
        f->txtPassword->setText("   ");
        f->txtPasswordConfirmation->setText("   ");
        EXPECT_FALSE(f->cmdOK->isEnabled()); // blanks only
        // Leaves without pressing OK, so the name typed here is not saved and the list is
        // unchanged for the next form.
        return int(QDialog::Rejected);
    });
    list.cmdProperties->click();

    bool closed = false;
    QString caption;
    bool idEnabled = true;
    // The null first entry skips the id box, which is disabled here because an existing user keeps
    // the id.
    queueUserForm({QString(), "João Pereira", "nova", "nova"}, &closed, &caption, &idEnabled);
    list.cmdProperties->click();
    EXPECT_TRUE(closed);
    EXPECT_EQ(caption, "Propriedades do Usuário");
    EXPECT_FALSE(idEnabled);
    // The selected item itself takes the new name and is still the current one after the save.
    EXPECT_EQ(list.lsvUsers->currentItem()->text(1), "João Pereira");
    EXPECT_EQ(shell::CheckLogin("joao", "nova").outcome, shell::Outcome::Done);

    // The user was deleted meanwhile: generic failure, the form stays open.
    shell::ExcluiUsuario("joao");
    // The user was deleted directly in the database, so the list still has the item selected and
    // opens the form for it. The failure comes only when OK finds no row to change.
    queueUserForm({QString(), "X", "a", "a"}, &closed);
    list.cmdProperties->click();
    EXPECT_FALSE(closed);
    EXPECT_EQ(ui::testing::shown().last().text, "Nenhum registro atual.(3021)");
}

TEST_F(UsersTest, AdministratorCanNeitherBeEditedNorDeleted)
{
    shell::frmUsers list;
    select(list.lsvUsers, "111");
    list.cmdProperties->click();
    list.cmdDelete->click();
    // The signal is emitted by hand and stands for a double click on the item, the third way to
    // edit a user.
    emit list.lsvUsers->itemDoubleClicked(list.lsvUsers->currentItem(), 0);
    const auto shown = ui::testing::shown();
    // Each of the three ways gives exactly one message, so none of them got as far as opening a
    // form or asking for confirmation.
    ASSERT_EQ(shown.size(), 3); // no form, no question
    for (const auto& s : shown) {
        EXPECT_EQ(s.text, "O usuário [Administrador] não pode ser editado ou deletado.");
        EXPECT_EQ(s.style, ui::Exclamation);
    }
    EXPECT_FALSE(storedHash("111").isEmpty());
}

TEST_F(UsersTest, DeleteOnlyOnYes)
{
    ASSERT_TRUE(shell::IncluiUsuario("joao", "João", "s").ok());
    shell::frmUsers list;
    list.cmdDelete->click(); // nothing selected: nothing happens
    EXPECT_TRUE(ui::testing::shown().isEmpty());
    select(list.lsvUsers, "joao");
    // No and Cancel mean the same here: the question is shown, and the user stays.
    for (int answer : {int(ui::No), int(ui::Cancel)}) {
        // The answer has to be waiting before the click, because the question is asked while the
        // click is being handled.
        ui::testing::queueAnswer(answer);
        list.cmdDelete->click();
    }
    // Both rows are still there, the administrator and joao.
    EXPECT_EQ(column(list.lsvUsers, 0).size(), 2);
    ASSERT_EQ(ui::testing::shown().size(), 2);
    EXPECT_EQ(ui::testing::shown()[0].text, "Deseja excluir o Usuário joao?");
    EXPECT_EQ(ui::testing::shown()[0].style, ui::YesNoCancel | ui::Question);
    ui::testing::queueAnswer(ui::Yes);
    list.cmdDelete->click();
    // After Yes the row is gone from the list as well as from the table.
    EXPECT_EQ(column(list.lsvUsers, 0), QStringList({"111"}));
    EXPECT_FALSE(core::openIndex().scalar("SELECT 1 FROM VemlaUser WHERE UserID = 'joao'").isValid());
}

TEST_F(UsersTest, HeaderClicksAlternateTheOrderWhateverTheColumn)
{
    // The users are added out of order, and each name is the id in capitals, so ids and names sort
    // into the same sequence and only the direction changes between clicks.
    for (const char* id : {"carla", "bruno"})
        ASSERT_TRUE(shell::IncluiUsuario(id, QString(id).toUpper(), "s").ok());
    shell::frmUsers list;
    // Emits the header's signal in place of a mouse click and returns the ids, also when the click
    // is on the name column.
    auto click = [&](int c) {
        emit list.lsvUsers->header()->sectionClicked(c);
        return column(list.lsvUsers, 0).join(',');
    };
    EXPECT_EQ(click(0), "111,bruno,carla");
    EXPECT_EQ(click(0), "carla,bruno,111");
    EXPECT_EQ(click(1), "111,bruno,carla"); // "Administrador" < "BRUNO" < "CARLA", ascending again
    // The direction is one state for the whole list: this fourth click is descending because the
    // third was ascending, although the column changed in between.
    EXPECT_EQ(click(1), "carla,bruno,111");
}

TEST_F(UsersTest, PasswordChangeRules)
{
    ASSERT_TRUE(shell::IncluiUsuario("joao", "João", "velha").ok());
    // The dialog has no id box; it changes the password of the user held in this global.
    core::gstrUserId = "joao";
    core::session().setCancelled(false);
    // The order matters: the two refused cases need "velha" to be the current password still, so
    // the one that changes it comes last.
    struct Case {
        const char* current;
        const char* new1;
        const char* new2;
        const char* message; // nullptr: changed
    } cases[] = {
        {"velha", "Nova", "nova", "As Senhas digitadas não conferem"}, // case counts
        {"errada", "nova", "nova", "A senha atual não confere."},
        {"velha", "nova", "nova", nullptr},
    };
    for (const auto& c : cases) {
        ui::testing::clear();
        const QString before = storedHash("joao");
        shell::frmChangePassword d;
        // Shown first, so that a later isVisible() of false means the dialog closed itself.
        d.show();
        d.txtSenhaAtual->setText(c.current);
        d.txtNovaSenha1->setText(c.new1);
        // Two of the three boxes are filled at this point; OK needs the third as well.
        EXPECT_FALSE(d.OKButton->isEnabled());
        d.txtNovaSenha2->setText(c.new2);
        ASSERT_TRUE(d.OKButton->isEnabled());
        d.OKButton->click();
        EXPECT_FALSE(d.isVisible()) << c.current; // closes after its message too
        if (c.message) {
            ASSERT_EQ(ui::testing::shown().size(), 1);
            EXPECT_EQ(ui::testing::shown()[0].text, c.message);
            // A refused change must leave the stored hash exactly as it was.
            EXPECT_EQ(storedHash("joao"), before);
        } else {
            EXPECT_TRUE(ui::testing::shown().isEmpty());
        }
    }
    EXPECT_EQ(shell::CheckLogin("joao", "nova").outcome, shell::Outcome::Done);
    EXPECT_EQ(shell::CheckLogin("joao", "velha").outcome, shell::Outcome::Refused);
    // Neither a refusal nor a change raises the cancel flag, which was lowered before the first
    // case.
    EXPECT_FALSE(core::gblnCancelado());

    // Cancel writes nothing and raises the flag.
    shell::frmChangePassword d;
    d.txtSenhaAtual->setText("nova");
    d.txtNovaSenha1->setText("outra");
    d.txtNovaSenha2->setText("outra");
    // All three boxes hold a change that would be accepted, so the password stays "nova" only
    // because Cancel was pressed.
    d.CancelButton->click();
    EXPECT_TRUE(core::gblnCancelado());
    EXPECT_EQ(shell::CheckLogin("joao", "nova").outcome, shell::Outcome::Done);
    // The flag belongs to the session and not to the dialog, so it is lowered again for whatever
    // runs next.
    core::session().setCancelled(false);

    // A database that cannot be opened: generic failure, the dialog stays open.
    shell::frmChangePassword broken;
    broken.show();
    const QString saved = core::gstrAppPath();
    // The installation is moved only after the dialog is open, so it is the save on OK that meets
    // the missing database.
    platform::setInstallation(inst().app() + "/nao-existe");
    broken.txtSenhaAtual->setText("nova");
    broken.txtNovaSenha1->setText("x");
    broken.txtNovaSenha2->setText("x");
    broken.OKButton->click();
    platform::setInstallation(saved);
    EXPECT_TRUE(broken.isVisible());
    // A message with the error number in brackets at its end, not one of the texts for a refused
    // password.
    EXPECT_TRUE(ui::testing::shown().last().text.endsWith(")"));
}

TEST_F(UsersTest, OnlyTheAdministratorGetsTheUsersWindow)
{
    // Supplies the area in which the router's windows open, so the test can see from its
    // subwindows whether one was opened.
    test::AreaHost host;
    core::Router router;
    // Registers the shell's windows with this router; router.open() below depends on it to find
    // the users window.
    shell::RegisterShellWindows(router);
    // The user id is global, so it is kept here and put back at the end.
    const QString saved = core::gstrUserId;

    core::gstrUserId = "joao";
    ui::testing::clear();
    router.open(core::WindowId::Users);
    // The refusal comes before any window is created: the area stays empty and there is one
    // message.
    EXPECT_TRUE(host.area.subWindowList().isEmpty());
    ASSERT_EQ(ui::testing::shown().size(), 1);
    EXPECT_EQ(ui::testing::shown()[0].text, "Somente o administrador pode cadastrar usuários.");
    EXPECT_EQ(ui::testing::shown()[0].style, ui::Exclamation);

    // The router is the same one as before, so the rule is checked at each opening against the
    // current user and not at registration.
    core::gstrUserId = "111";
    ui::testing::clear();
    router.open(core::WindowId::Users);
    EXPECT_TRUE(ui::testing::shown().isEmpty());
    ASSERT_EQ(host.area.subWindowList().size(), 1);
    EXPECT_TRUE(qobject_cast<shell::frmUsers*>(host.area.subWindowList()[0]->widget()));
    // Closes the window while the router and the area still exist.
    host.area.closeAllSubWindows();
    core::gstrUserId = saved;
}
