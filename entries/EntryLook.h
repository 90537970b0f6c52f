#pragma once
// An entry's look: the kind its path gives, its file's pictures in the two image lists,
// and the item's Tag, images and kind text. Shared by loading, adding and the path
// look-ups that answer later.

#include "platform/runtime/PathProbe.h"

#include <QString>
#include <QtGlobal>

namespace platform {
class ListImages;
class ListItem;
} // namespace platform

// The kind an existing path gives: 1 for a plain folder (attributes exactly 16), 9 for a
// name ending ".TBX" in any case, 2 for anything else. Throws platform::RuntimeError when
// the path's attributes cannot be read (it does not exist).
qint16 KindFromPath(const QString& path);

// Whether the path names an existing file or folder (hidden ones included).
bool PathPresent(const QString& path);

// The kind a loaded entry of kind `kindAsRead` takes once its path has been looked up:
// a broken link (0) when the path is not present; for a link that was broken when
// saved and whose path is back, the kind the path gives; otherwise the kind as read.
qint16 KindFromFacts(const QString& path, qint16 kindAsRead, const platform::PathFacts& facts);

// Appends the file's icon to both image lists under "KEY" and its index, and returns
// that index; preset 2 when no picture can be had or the lists are full. Throws, with
// both lists as they were, when a list refuses the picture. The path is looked up once
// for both pictures; with `facts` (found beforehand) not at all.
int AppendFileImage(platform::ListImages& icon32, platform::ListImages& icon16,
                    const QString& path);
int AppendFileImage(platform::ListImages& icon32, platform::ListImages& icon16, const QString& path,
                    const platform::PathFacts& facts);

// Gives a list item the look of its kind (Tag, images, kind text); `fileImage` is the
// image index for a file. A broken link is kind 0. The item is no longer pending.
void SetEntryLook(platform::ListItem& item, qint16 kind, int fileImage,
                  const platform::ListImages& icon32, const platform::ListImages& icon16);
// The same with the entry-file preset's index in each image list given: for an item made
// away from the image lists (on a worker, before it is in the list).
void SetEntryLook(platform::ListItem& item, qint16 kind, int fileImage, int dataFileImage32,
                  int dataFileImage16);
