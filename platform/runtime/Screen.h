#pragma once
// The application-wide mouse pointer and the twips of window geometry.

#include <QRect>

namespace platform {

inline constexpr int vbDefault = 0;
inline constexpr int vbHourglass = 11;

// Sets the pointer shown over every window of the program: vbDefault or vbHourglass.
void SetMousePointer(int pointer);
int MousePointer();

// Twips to a device-independent pixel: 15 at 96 DPI with the default 9-point application
// font. Fewer at a higher logical DPI or a larger application font, as the form runtime
// gave at large fonts, so that forms grow with their texts and keep their proportions.
double TwipsPerPixel();
// The factor for a logical DPI and an application font size in points.
double TwipsPerPixelFor(double logicalDpi, double fontPoints);
// How much larger than the default 9 points the application font is (1 at or below it):
// fonts that the forms give in points grow by as much as the forms do.
double FontScale();
inline double PixelsToTwips(double px) { return px * TwipsPerPixel(); }
inline double TwipsToPixels(double twips) { return twips / TwipsPerPixel(); }
// Rounded to the nearest pixel and kept within what a window can take (2^24 - 1 pixels
// either way), so that any value read from a settings file converts safely.
inline int TwipsToPixelsRounded(double twips) {
    constexpr double limit = 16777215.0;
    const double px = twips / TwipsPerPixel();
    if (!(px > -limit)) // also NaN
        return px != px ? 0 : -int(limit);
    if (px > limit)
        return int(limit);
    return int(px + (px >= 0 ? 0.5 : -0.5));
}
// A control's geometry given in the form's twips, in whole pixels.
inline QRect TwipsRect(double left, double top, double width, double height) {
    return QRect(TwipsToPixelsRounded(left), TwipsToPixelsRounded(top), TwipsToPixelsRounded(width),
                 TwipsToPixelsRounded(height));
}

// A window rectangle in screen pixels, as GetWindowRect gives it.
struct RECT {
    qint32 left = 0;
    qint32 top = 0;
    qint32 right = 0;
    qint32 bottom = 0;
};

// Centres a dialog of the given size (twips) on `r`: the returned point is its Left and
// Top in twips, computed in floating point.
struct TwipsPoint {
    double left;
    double top;
};
TwipsPoint CentreOn(const RECT& r, double widthTwips, double heightTwips);

} // namespace platform
