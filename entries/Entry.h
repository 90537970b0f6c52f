#pragma once
// An entry of the shelf: a title, a kind and a path.

#include <QString>

enum EntryKind : qint16 {
    KindBroken = 0,
    KindFolder = 1,
    KindFile = 2,
    KindDataFile = 9,
};

struct Entry {
    QString title;
    qint16 kind = KindBroken;
    QString path;
    bool operator==(const Entry&) const = default;
};

// The text of the kind column: "リンク切れ", "フォルダ", "ファイル" (also for kinds no rule
// names) or "TBXファイル".
QString KindText(qint16 kind);

// The preset images that come with the main window, 1-based, the same in both lists.
inline constexpr int PresetFolder = 1;
inline constexpr int PresetText = 2;
inline constexpr int PresetBroken = 3;
inline constexpr int PresetLock = 4;
inline constexpr int PresetDataFile = 5; // key "TBX"
inline constexpr int PresetCount = 5;
