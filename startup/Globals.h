#pragma once
// Values that live for the whole run.

#include "platform/runtime/Screen.h"

#include <QString>
#include <functional>

extern QString AppTitle;   // the title of every message box and of the About box
extern QString AppVersion; // "Version " major "." minor revision
extern QString IniPath;    // the settings file: beside the executable, or the per-user one
extern QString RecentPath; // the recent shelves' file, beside the settings file; may be empty
extern QString DataPath;   // the current entry file, or empty before one is chosen
extern bool HiddenOption;  // off at every start; unlocked in the About box

// The main window's rectangle in screen pixels, taken just before a modal dialog opens.
extern platform::RECT MainRect;

// Shows `text` in the first status-bar panel while the hidden option is on.
void StatusMessage(const QString& text);
// Where StatusMessage writes; the main window installs itself here.
void SetStatusMessageSink(std::function<void(const QString&)> sink);
