#pragma once
// What a screen reader sees of the list and of the help window. The icon, small-icon and
// list views show one accessible item per entry (its title as the name, its kind and path
// as the description); the details view is a table of cells under its column headers,
// whose press action sorts as a click on them does. Hidden (filtered) rows are left out.

class QWidget;

namespace platform {

// Registers the program's accessible interfaces with Qt; once per run, from the first
// list or help window made.
void InstallAccessibleInterfaces();

// The role a screen reader gives `window` is that of a window of its own (a plain widget
// shown as a window would be read as a "filler").
void MarkAccessibleWindow(QWidget* window);

} // namespace platform
