#pragma once

namespace qor {
// Shows the settings window modally. True when the user saved the settings.
bool OpenSettingsWindow();
} // namespace qor
