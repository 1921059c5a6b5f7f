// Starts a test program without windows.
#include "platform/ui/Ui.h"
#include "tests/support/Child.h"

#include <QGuiApplication>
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
    QGuiApplication app(argc, argv);
    qor::ui::testing::enable();
    if (int code = 0; qor::test::runChildFromArguments(argc, argv, &code))
        return code;
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
