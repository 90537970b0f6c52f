#pragma once
// The desktop's icon theme: whether a theme can be used here (installed, and its icons
// drawable by the image formats this Qt has: an SVG-only theme needs the SVG plugin), and
// the choice of the theme the program draws from.

#include <QString>
#include <QStringList>

namespace platform {

// Whether `theme` has an index.theme in one of `searchPaths`.
bool IconThemeInstalled(const QString& theme, const QStringList& searchPaths);

// Whether `theme`, looked up on the current search paths, draws a folder or a plain
// document icon at 16 and 32 pixels.
bool IconThemeDrawable(const QString& theme);

// Sets up the icon theme search paths, theme and fallbacks once, for every icon drawn
// from the theme: file icons and the style's standard pictures.
void EnsureIconTheme();

} // namespace platform
