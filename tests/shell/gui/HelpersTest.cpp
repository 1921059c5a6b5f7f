/*
 * Exercises shell helpers that work on widgets: the readers of the history list, the e-mail check
 * and the about box. Messages are not clicked away but read back from ui::testing, which is
 * cleared before each case so that only that case's messages count. The history part works on a
 * real tree widget, and the about box part edits the installation's ini file between clicks.
 */
#include "core/Globals.h"
#include "core/gui/HistoryRows.h"
#include "platform/ui/Ui.h"
#include "shell/ShellHelpers.h"
#include "shell/gui/frmAbout.h"
#include "tests/support/TestSupport.h"

#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>

using namespace qor;

namespace {
class HelpersTest : public test::UiTest {};

// A history list of `rows` statements named A1.DAT, A2.DAT, ...
void fill(QTreeWidget& list, int rows)
{
    // The third column holds the statement number and the fourth the file name; the readers return
    // these two. The tick box sits in the first column.
    list.setColumnCount(5);
    for (int i = 1; i <= rows; ++i) {
        // Passing the list as parent appends the row and gives the list its ownership.
        auto* item = new QTreeWidgetItem(
            &list, {"01/01/2024", "ACME", QString::number(i), QStringLiteral("A%1.DAT").arg(i), "Vidariziz"});
        item->setCheckState(0, Qt::Unchecked);
    }
}
} // namespace

TEST_F(HelpersTest, HistoryReadersOverSelectionAndTicks)
{
    QTreeWidget list;
    EXPECT_EQ(core::HistoricoSelecionado(&list), "");
    EXPECT_EQ(core::HistoricoMarcados(&list), "");
    EXPECT_EQ(core::HistoricoLinhaSelecionada(&list), ""); // empty list

    fill(list, 6);
    EXPECT_EQ(core::HistoricoSelecionado(&list), "");
    EXPECT_EQ(core::HistoricoLinhaSelecionada(&list), "");
    EXPECT_EQ(core::HistoricoMarcados(&list), "");

    // Selection and tick are put on different rows, so a reader that mixed them up would return
    // the wrong name. Index 2 is A3.DAT and index 1 is A2.DAT.
    list.topLevelItem(2)->setSelected(true);
    list.topLevelItem(1)->setCheckState(0, Qt::Checked);
    EXPECT_EQ(core::HistoricoSelecionado(&list), "A3.DAT");
    EXPECT_EQ(core::HistoricoLinhaSelecionada(&list), "3");
    EXPECT_EQ(core::HistoricoMarcados(&list), "A2.DAT"); // one ticked row: no bar
    list.topLevelItem(4)->setCheckState(0, Qt::Checked);
    EXPECT_EQ(core::HistoricoMarcados(&list), "A2.DAT|A5.DAT");

    // The choice as the session keeps it.
    const core::HistorySelection chosen = core::ReadHistorySelection(&list);
    EXPECT_EQ(chosen.file, "A3.DAT");
    EXPECT_EQ(chosen.ticked, QStringList({"A2.DAT", "A5.DAT"}));
    EXPECT_FALSE(chosen.group);
    // No list at all gives an empty choice.
    EXPECT_EQ(core::ReadHistorySelection(nullptr), core::HistorySelection{});
}

TEST_F(HelpersTest, EmailChecksStopAtTheFirstFailure)
{
    struct Case {
        const char* address;
        const char* message; // nullptr: valid, nothing shown
    } cases[] = {
        {"joao.silva@empresa-sa.com.br", nullptr},
        {"joao+notas@empresa.com", nullptr},
        {"a@b.", nullptr}, // where "@" and "." stand is not checked
        {"", "Atenção, falta o caracter  \" @ \" no campo e-Mail!"},
        {"joao-silva", "Atenção, falta o caracter  \" @ \" no campo e-Mail!"},
        {"joao@empresa", "Atenção, falta o caracter  \" . \" no campo e-Mail!"},
        {"jo ao@x.com", "Atenção, espaço em branco no campo e-Mail!"},
        {"a/b c@x.com", "Atenção, o caracter \" / \" é inconsistente no e-Mail!"},
        {"a\\b@x.com", "Atenção, o caracter \" \\ \" é inconsistente no e-Mail!"},
        {"a<b>@x.com", "Atenção, o caracter \" > \" é inconsistente no e-Mail!"},
        {"a?b@x.com", "Atenção, o caracter  \" ? \" é inconsistente no e-Mail!"},
        {"[a]@x.com", "Atenção, o caracter \" [ \" é inconsistente no e-Mail!"},
    };
    for (const auto& c : cases) {
        ui::testing::clear();
        EXPECT_EQ(shell::ValidaEmail(c.address), c.message == nullptr) << c.address;
        if (!c.message) {
            EXPECT_TRUE(ui::testing::shown().isEmpty());
            continue;
        }
        // Exactly one message, even for two faults; the lines below also need an entry to read.
        ASSERT_EQ(ui::testing::shown().size(), 1) << c.address;
        EXPECT_EQ(ui::testing::shown()[0].text, QString::fromUtf8(c.message));
        EXPECT_EQ(ui::testing::shown()[0].style, ui::Information);
        EXPECT_EQ(ui::testing::shown()[0].title, "Sorbela Vidariziz [Qor]");
    }
}

TEST_F(HelpersTest, AboutBoxAndSystemInformation)
{
    test::TempInstall inst;
    shell::frmAbout about;
    EXPECT_EQ(about.windowTitle(), "Sobre o Sorbela - Vidariziz");
    EXPECT_EQ(about.lblVersion->text(), "Version " + shell::VersionText());
    EXPECT_EQ(shell::VersionText(), "1.0.0");
    EXPECT_TRUE(about.lblDescription->text().startsWith("O Sorbela – Vidariziz é um produto\ndo "));
    // Two line breaks, so the description fills three lines.
    EXPECT_EQ(about.lblDescription->text().count('\n'), 2);

    const QString ini = inst.path("DBConnect.ini");
    // Each pass writes this original text plus at most one section, so the sections of earlier
    // passes do not pile up.
    const QByteArray setup = test::readFile(ini);
    // No setting, a path that does not exist and a program that does; only the last may start
    // without a message. /bin/true ends at once and shows nothing.
    for (const QByteArray& configured : {QByteArray(), QByteArray("/nao/existe/sysinfo"), QByteArray("/bin/true")}) {
        ui::testing::clear();
        test::writeFile(ini, setup + (configured.isEmpty() ? "" : "\n[SYSINFO]\nPATH=" + configured + "\n"));
        // The box was built before the ini file changed, so the path has to be read at the click
        // and not when the box opens.
        about.cmdSysInfo->click();
        const bool available = configured == "/bin/true";
        EXPECT_EQ(ui::testing::shown().isEmpty(), available) << configured.constData();
        if (!available) {
            EXPECT_EQ(ui::testing::shown()[0].text, "O SysInfo não está disponível");
            EXPECT_EQ(ui::testing::shown()[0].style, ui::OKOnly);
        }
    }
}
