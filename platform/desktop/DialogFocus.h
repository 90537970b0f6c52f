#pragma once
// The keyboard focus comes back to the window a dialog or message box came from once it
// closes. Window managers do not all do that by themselves: one that gives the focus to
// the closing dialog's own owner, when that owner is a dialog closing too, leaves the
// focus on no window, and keys go nowhere.

class QWidget;

namespace platform {

// Watches every dialog of the program from now on; once per run is enough.
void KeepFocusAfterDialogs();
// The same for a window of its own that is no dialog (the help window): once it closes
// with the focus, `to` takes it.
void ReturnFocusOnClose(QWidget* window, QWidget* to);

} // namespace platform
