// Starts a test program whose tests open windows.
#include "platform/ui/Ui.h"
#include "platform/ui/gui/QtPrompter.h"
#include "platform/ui/gui/Translation.h"
#include "platform/ui/gui/WindowRoles.h"
#include "tests/support/Child.h"

#include <QApplication>
#include <QTemporaryDir>
#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    // Per-user settings of the tests go to a folder of their own.
    static QTemporaryDir home;
    qputenv("XDG_CONFIG_HOME", home.path().toUtf8());
    qputenv("QOR_PAUSE_SCALE", "0");
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // As the programs run: Qt's texts in Portuguese, pt-BR the default locale.
    qor::ui::InstallPortuguese();
    qor::ui::testing::enable();
    qor::ui::InstallQtPrompter();
    qor::ui::InstallWindowRoles();
    if (int code = 0; qor::test::runChildFromArguments(argc, argv, &code))
        return code;
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
