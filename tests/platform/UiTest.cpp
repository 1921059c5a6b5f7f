/*
 * Checks the dialog helpers without showing any dialog. The testing hooks queue answers and record
 * what would have been shown, and their state is shared by the whole process, so tests set the
 * mode first and clear it at the end. The last test steers the start folder of the picker through
 * environment variables.
 */
#include "platform/ui/Ui.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace qor;

TEST(Ui, UnattendedQuestionsTakeTheirCancelLikeAnswer)
{
    struct Case {
        int style;
        int tested;     // answer of a test without a queued one
        int unattended; // answer when nobody is there
    };
    const Case cases[] = {
        {ui::YesNo | ui::Question, ui::Yes, ui::No},
        {ui::YesNoCancel | ui::Exclamation, ui::Yes, ui::Cancel},
        {ui::OKCancel, ui::OK, ui::Cancel},
        {ui::AbortRetryIgnore, ui::Abort, ui::Abort},
        {ui::OKOnly | ui::Information, ui::OK, ui::OK},
    };
    // Switches mode twice for each case, because the same question has a different default answer
    // in each. Where there is no Cancel button, the unattended answer is the most harmless one
    // left: No, Abort or the single OK.
    for (const Case& c : cases) {
        ui::testing::enable();
        EXPECT_EQ(ui::MsgBox("Confirma a exclusão?", c.style), c.tested) << c.style;
        ui::testing::enableUnattended();
        EXPECT_EQ(ui::MsgBox("Confirma a exclusão?", c.style), c.unattended) << c.style;
        // An answer queued on purpose still counts.
        ui::testing::queueAnswer(ui::Yes);
        EXPECT_EQ(ui::MsgBox("Confirma a exclusão?", c.style), ui::Yes) << c.style;
    }
    ui::testing::enable();
    ui::testing::clear();
}

TEST(Ui, FolderPickerDropsTheTrailingSeparator)
{
    ui::testing::enable();
    struct Case {
        const char* picked;
        // In the last case the slash is followed by a space, so it can be found only once the
        // outer spaces are gone.
        const char* kept;
    } cases[] = {
        {"", ""}, {"/dados/importados", "/dados/importados"}, {"/dados/x/", "/dados/x"}, {" /dados/y/ ", "/dados/y"}};
    for (const auto& c : cases) {
        ui::testing::queueFile(c.picked);
        EXPECT_EQ(ui::EscolhePasta(nullptr), c.kept) << c.picked;
    }
    EXPECT_EQ(ui::testing::shown().last().title, "Select the folder for download:");
    ui::testing::clear();
}

// The picker starts at the user's desktop folder, or at home when there is none.
TEST(Ui, FolderPickerStartsAtTheDesktop)
{
    QTemporaryDir home;
    const QByteArray oldHome = qgetenv("HOME");
    const QByteArray oldConfig = qgetenv("XDG_CONFIG_HOME");
    // Moves the home and configuration folders into an empty directory, so the real user's desktop
    // cannot influence the result.
    qputenv("HOME", home.path().toUtf8());
    qputenv("XDG_CONFIG_HOME", home.filePath(".config").toUtf8());
    EXPECT_EQ(ui::FolderPickerStart(), home.path());
    ASSERT_TRUE(QDir(home.path()).mkdir("Desktop"));
    EXPECT_EQ(ui::FolderPickerStart(), home.filePath("Desktop"));
    // A desktop folder named in the user's folder settings.
    ASSERT_TRUE(QDir(home.path()).mkpath(".config") && QDir(home.path()).mkdir("Área de Trabalho"));
    QFile dirs(home.filePath(".config/user-dirs.dirs"));
    ASSERT_TRUE(dirs.open(QIODevice::WriteOnly));
    // The bytes c3 81 are the UTF-8 form of Á. The escape ends there because r is not a hex digit.
    dirs.write("XDG_DESKTOP_DIR=\"$HOME/\xc3\x81rea de Trabalho\"\n");
    dirs.close();
    // The Desktop folder made earlier still exists, so this also shows that the configured folder
    // goes first.
    EXPECT_EQ(ui::FolderPickerStart(), home.filePath(QString::fromUtf8("Área de Trabalho")));
    qputenv("HOME", oldHome);
    qputenv("XDG_CONFIG_HOME", oldConfig);
}
