/*
 * Turns an entry's kind number into its display label.
 */
#include "entries/Entry.h"

QString KindText(qint16 kind) {
    switch (kind) {
    case KindBroken:
        return QStringLiteral("リンク切れ");
    case KindFolder:
        return QStringLiteral("フォルダ");
    case KindDataFile:
        return QStringLiteral("TBXファイル");
    // KindFile (2) has no case of its own and lands here.
    default:
        return QStringLiteral("ファイル");
    }
}
