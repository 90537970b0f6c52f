#pragma once

namespace platform {

// Prepares the running application for the desktop: Qt's Japanese translation of its
// own dialogs, the widget style, the application's name and icon.
void InitDesktop();

// Before anything else: a block of memory of LargeBlockBytes or more is a mapping of its
// own, given back to the system as soon as it is let go of. A long list's passing arrays
// (its look-ups, a sort's order, the file's bytes) would otherwise stay in the heap
// after use: the C library raises that bound to the largest block let go of so far.
void KeepLargeBlocksApart();
inline constexpr int LargeBlockBytes = 256 * 1024;

} // namespace platform
