#include "core/gui/Startup.h"
#include "platform/ui/gui/QtPrompter.h"

#include <QApplication>
#include <QStringList>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName("Qor_Corp");
    QApplication::setApplicationVersion(QOR_VERSION);
    qor::ui::InstallQtPrompter();
    QStringList args = QApplication::arguments();
    args.removeFirst();
    const auto outcome = qor::Main(QApplication::applicationDirPath(), args.join(' '));
    if (!outcome.keepRunning)
        return outcome.exitCode;
    return app.exec();
}
