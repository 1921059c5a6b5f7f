/*
 * Runs the settings dialog modally over the active window and tells whether it ended as accepted.
 */
#include "shell/gui/SettingsLauncher.h"

#include "platform/ui/Ui.h"
#include "shell/gui/frmConfigSysTW.h"

#include <QApplication>

namespace qor::shell {

bool OpenSettingsWindow()
{
    frmConfigSysTW window(QApplication::activeWindow());
    return ui::ExecDialog(&window) == QDialog::Accepted;
}

} // namespace qor::shell
