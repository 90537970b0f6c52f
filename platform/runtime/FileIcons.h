#pragma once
// File icons as the shell hands them out: icon handles, plain numbers that name an
// icon in a table until DestroyIcon releases them.
//
// The icon of a file is found from its name and metadata, never from its content,
// except where the content is the icon: a picture file, or the Icon= line of a
// .desktop launcher. Icons come from the desktop's icon theme; when no usable theme is
// set (a bare X server, the offscreen platform) Adwaita and hicolor from the system's
// icon folders stand in. All of this runs on the user-interface thread only; what needs
// the disk can be found beforehand on a worker (PathProbe.h) and handed in.

#include "platform/desktop/IconTheme.h"
#include "platform/runtime/PathProbe.h"

#include <QIcon>
#include <QString>
#include <cstdint>

namespace platform {

using HICON = quint32;
using HINSTANCE = quintptr;

// The program's instance handle (never 0).
HINSTANCE AppInstance();

// The handle of icon `iconIndex` of `exeFileName`: a picture file (PNG, SVG, ICO, XPM,
// ...) is its own icon 0, a .desktop launcher has its application's icon as icon 0.
// Returns 0 when the file has no icon with that number (or it cannot be read), 1 when
// the file is of neither kind.
HICON ExtractIconA(HINSTANCE hInst, const QString& exeFileName, quint32 iconIndex);

// The icon that stands for `iconPath`: the theme's folder icon for a folder, otherwise
// the icon of the file's type, told by its name (and by the executable bit for a file
// whose name says nothing). On success the name of the icon found is written into
// `iconPath` and 0 into `*iconIndex`; returns 0 when no icon could be had.
HICON ExtractAssociatedIconA(HINSTANCE hInst, QString& iconPath, quint16* iconIndex);

// Releases a handle. Returns false for 0, 1 or a handle that is not (or no longer) in
// the table.
bool DestroyIcon(HICON icon);

// The picture behind a live handle, or a null icon.
QIcon IconOfHandle(HICON icon);

// Makes the icon theme ready (EnsureIconTheme, and the theme's folders read by a first
// look-up), so that the first icons of a list do not wait for it: for a moment when the
// interface thread would wait anyway, such as while a list is read.
void PrepareFileIcons();

// How many handles are live (for checking that owners release theirs).
int LiveIconCount();
// How many times the two extractors have been called.
int ExtractCallCount();

// While one of these lives, the extractors take what they know of `path` from `facts`
// (found before, off the interface thread, by ProbePath) and touch nothing on the disk for
// it; a picture in the facts becomes one icon that every extraction of the path shares.
// Outside of one, every call looks the path up afresh.
class KnownPath {
public:
    KnownPath(const QString& path, const PathFacts& facts);
    ~KnownPath();
    KnownPath(const KnownPath&) = delete;
    KnownPath& operator=(const KnownPath&) = delete;
};

} // namespace platform
