#pragma once
// The Japanese faces the forms name, mapped onto a Japanese Gothic font of this system.

#include <QFont>
#include <QString>

#include <thread>

namespace platform {

// Has fontconfig read its configuration and caches on a thread of its own for as long as
// it lives, so that this happens while Qt connects to the display and builds the window,
// not after: Qt asks fontconfig for the fonts at the first text it measures, and the
// configuration is the larger part of what the window costs before it shows. Qt then
// finds it read (or, still being read, reads its own and drops one). Made first in main().
class FontConfigWarmUp {
public:
    FontConfigWarmUp();
    ~FontConfigWarmUp();
    FontConfigWarmUp(const FontConfigWarmUp&) = delete;
    FontConfigWarmUp& operator=(const FontConfigWarmUp&) = delete;

private:
    std::thread thread_;
};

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
