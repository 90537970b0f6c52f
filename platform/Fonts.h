#pragma once
// The Japanese faces the forms name, mapped onto a Japanese Gothic font of this system.

#include <QFont>
#include <QString>

namespace platform {

// Makes "ＭＳ Ｐゴシック", "ＭＳ ゴシック" and their Latin names stand for an installed
// Japanese Gothic font (a proportional one for the P faces, a fixed-pitch one for the
// others where there is one), so that Latin and Japanese text of a control come from one
// font. Does nothing where none is installed. Safe to call more than once.
void InstallFontSubstitutions();

// The font of the forms: "ＭＳ Ｐゴシック" (drawn with its substitute) at the application
// font's size, as the forms were drawn in the system's Japanese font.
QFont FormFont();

// The installed family that stands for `face` after InstallFontSubstitutions, or the
// empty text when there is none.
QString SubstituteFamily(const QString& face);

} // namespace platform
