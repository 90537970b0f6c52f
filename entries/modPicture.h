#pragma once
// The icon of a file as a picture object that the image lists can take.

#include "platform/runtime/FileIcons.h"
#include "platform/runtime/Picture.h"

#include <QString>
#include <memory>

// The picture of icon `index` of the file or folder `path`: the file's own icon, or
// else the icon that stands for its type. None for an empty path, a negative index or
// a file without an icon. Each call yields a picture of its own, owning its own handle.
std::unique_ptr<platform::Picture> GetFileIcon(const QString& path, qint32 index);

// A picture that owns the icon handle `icon`, or none for 0 or a handle that names no
// icon (the handle is then released).
std::unique_ptr<platform::Picture> IconToPicture(platform::HICON icon);
