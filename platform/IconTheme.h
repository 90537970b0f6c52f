#pragma once
// Whether an icon theme can be used here: installed, and its icons drawable by the image
// formats this Qt has (an SVG-only theme needs the SVG plugin).

#include <QString>
#include <QStringList>

namespace platform {

// Whether `theme` has an index.theme in one of `searchPaths`.
bool IconThemeInstalled(const QString& theme, const QStringList& searchPaths);

// Whether `theme`, looked up on the current search paths, draws a folder or a plain
// document icon at 16 and 32 pixels.
bool IconThemeDrawable(const QString& theme);

} // namespace platform
