#pragma once
// A top-level window's placement as the form runtime gives it: the outer rectangle in
// screen pixels, and Left, Top, Width and Height of the outer frame in twips.

#include "platform/runtime/Screen.h"

#include <QList>
#include <QRect>

class QWidget;

namespace platform {

// The window's outer rectangle (frame included), in screen pixels.
RECT GetWindowRect(const QWidget* window);

double WindowLeft(const QWidget* window);
double WindowTop(const QWidget* window);
double WindowWidth(const QWidget* window);
double WindowHeight(const QWidget* window);
void SetWindowLeft(QWidget* window, double twips);
void SetWindowTop(QWidget* window, double twips);
// The outer size: the frame is included, as in the values the settings file keeps.
void SetWindowWidth(QWidget* window, double twips);
void SetWindowHeight(QWidget* window, double twips);

// The outer rectangle the window has, or is to have once it is framed and in the normal
// state, in screen pixels.
QRect NormalWindowRect(const QWidget* window);
// The height of a title bar, in pixels, where the window's frame is not known yet.
inline constexpr int TitleBarGuess = 20;
// Whether a piece of the title bar of the frame `r` (its top `titleBar` pixels) that the
// pointer can take hold of lies on one of `screens`.
bool TitleBarInReach(const QRect& r, const QList<QRect>& screens, int titleBar);
// Brings the window's normal placement back within reach when no piece of its title bar
// would be on the available area of any screen: moved and shrunk so that its frame lies
// wholly on one screen, the one showing most of it, else the nearest. A placement whose
// title bar is in reach stays as it is, partly off the screen or not; only a size beyond
// all the screens together is cut to them.
void KeepOnScreen(QWidget* window);
// `r` placed on `screens` as KeepOnScreen does.
QRect FitOnScreen(const QRect& r, const QList<QRect>& screens, int titleBar = TitleBarGuess);

// The program's window that a box raised now belongs to: the modal dialog in front, else
// the active window, else the main window, also while another program is active (as
// during a drop from it). Null when the program shows no window.
QWidget* OwnerWindow();

// The inner size (ScaleWidth, ScaleHeight): the client area, in twips.
double ScaleWidth(const QWidget* window);
double ScaleHeight(const QWidget* window);

// The normal state is 0 (vbNormal, which the attribute bits share).
inline constexpr int vbMinimized = 1;
inline constexpr int vbMaximized = 2;
// 0 normal, 1 minimized, 2 maximized.
int WindowState(const QWidget* window);
// Throws RuntimeError for a state other than 0, 1 or 2.
void SetWindowState(QWidget* window, int state);

// The size of the screen the window is on, in twips.
double ScreenWidth(const QWidget* window);
double ScreenHeight(const QWidget* window);

} // namespace platform
