#pragma once
// Keys, modifiers and mouse buttons as the platform's input events carry them.

#include <Qt>

class QKeyEvent;

namespace platform {

inline constexpr int vbShiftMask = 1;
inline constexpr int vbCtrlMask = 2;
inline constexpr int vbAltMask = 4;

inline constexpr int vbLeftButton = 1;
inline constexpr int vbRightButton = 2;
inline constexpr int vbMiddleButton = 4;

inline constexpr int vbKeyTab = 9;
inline constexpr int vbKeyReturn = 13;
inline constexpr int vbKeyEscape = 27;
inline constexpr int vbKeyInsert = 45;
inline constexpr int vbKeyDelete = 46;
inline constexpr int vbKeyUp = 38;
inline constexpr int vbKeyDown = 40;
inline constexpr int vbKeyApps = 93; // the Menu key
inline constexpr int vbKeyF2 = 113;
inline constexpr int vbKeyF10 = 121;

// The platform's virtual-key code of a Qt key, or 0 when it has none.
int VirtualKey(int qtKey);
// The virtual-key code of a key event: as VirtualKey, with the keypad's digits told
// apart from the main ones.
int KeyCode(const QKeyEvent& event);
// The modifier mask of Qt's modifiers (1 Shift, 2 Ctrl, 4 Alt).
int ShiftMask(Qt::KeyboardModifiers modifiers);

} // namespace platform
