#pragma once
// Directory lookup and file attributes, with the platform's attribute bits mapped onto
// POSIX: directory 16; hidden 2 for a name that starts with "."; read-only 1 for a
// regular file the user cannot write. System 4 and archive 32 are never set. Links are
// followed.

#include "platform/runtime/RuntimeError.h"

#include <QString>

namespace platform {

inline constexpr int vbNormal = 0;
inline constexpr int vbReadOnly = 1;
inline constexpr int vbHidden = 2;
inline constexpr int vbSystem = 4;
inline constexpr int vbDirectory = 16;
inline constexpr int vbArchive = 32;

// The lookup masks in use: every file, hidden and system ones included, but no folder
// (38); and every file or folder (54).
inline constexpr int AnyFileMask = vbHidden | vbSystem | vbArchive;
inline constexpr int AnyEntryMask = AnyFileMask | vbDirectory;

// The name of the first directory entry that matches `path` (wildcards "*" and "?"
// allowed in its last component) and `mask`, or the empty text when none does.
// Ordinary files always match; the mask adds hidden (2), system (4) and directory (16)
// entries. A path the file system rejects matches nothing.
QString DirLookup(const QString& path, int mask);

// Whether DirLookup takes `path` as a search of its folder rather than as one name: its
// last component is empty (the path ends in a separator) or holds "*" or "?". Such a path
// names no one file.
bool IsLookupPattern(const QString& path);

// The attribute bits of `path`. Throws RuntimeError when the path does not exist.
int GetAttr(const QString& path);
// Whether GetAttr would answer for `path` (it exists), without the throw.
bool HasAttributes(const QString& path);

// The host's separator between folder and file name.
QString PathSeparator();

} // namespace platform
