#pragma once

namespace platform {

// Prepares the running application for the desktop: Qt's Japanese translation of its
// own dialogs, the widget style, the application's name and icon.
void InitDesktop();

} // namespace platform
