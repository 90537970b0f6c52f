#pragma once
// An entry of the shelf: a title, a kind and a path.

#include <QByteArray>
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
    // The bytes the title and the path were read with, kept only where writing the text
    // again would give other bytes (bytes code page 932 cannot decode, characters it has
    // two codes for): written back as long as the text is unchanged. Empty otherwise.
    QByteArray titleBytes{};
    QByteArray pathBytes{};
    // What stood in front of the first record of its file (a UTF-8 byte-order mark),
    // written back at the start of the file.
    QByteArray lead{};
    bool operator==(const Entry&) const = default;
};

// Whether an entry of `kind` shows its file's own icon; broken links, folders and entry
// files show presets.
constexpr bool HasFileImage(qint16 kind) {
    return kind != KindBroken && kind != KindFolder && kind != KindDataFile;
}

// The text of the kind column: "リンク切れ", "フォルダ", "ファイル" (also for kinds no rule
// names) or "TBXファイル".
QString KindText(qint16 kind);
