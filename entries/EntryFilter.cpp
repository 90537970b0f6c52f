/*
 * Substring search over folded text: entries are folded here, the needle beforehand.
 */
#include "entries/EntryFilter.h"

QString FoldForFilter(const QString& text) {
    return text.normalized(QString::NormalizationForm_KC).toCaseFolded();
}

bool EntryMatchesFilter(const QString& title, const QString& path, const QString& foldedNeedle) {
    if (foldedNeedle.isEmpty())
        return true;
    // The path is folded only when the title misses.
    return FoldForFilter(title).contains(foldedNeedle) ||
           FoldForFilter(path).contains(foldedNeedle);
}
