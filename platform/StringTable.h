#pragma once
// The string table compiled into the program, loaded by number.

#include <QString>

namespace platform {

// The string numbered `id`; the empty text when there is none.
QString LoadResString(int id);

} // namespace platform
