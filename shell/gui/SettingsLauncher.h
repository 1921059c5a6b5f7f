#pragma once

namespace qor::shell {
// Shows the settings window modally. True when the user saved the settings.
bool OpenSettingsWindow();
} // namespace qor::shell
