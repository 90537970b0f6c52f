#pragma once
// The string table compiled into the program, loaded by number.

#include <QString>

namespace platform {

// The program's title: the window's caption and the title of every message box.
inline constexpr int AppTitleId = 8000;

// The string numbered `id`; the empty text when there is none.
QString LoadResString(int id);

} // namespace platform
