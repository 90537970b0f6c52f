#pragma once
// Matching entries against the text typed into the filter, as a Japanese reader expects:
// full- and half-width forms of kana, Latin letters and digits are the same, and so are
// upper and lower case ("ﾒﾓ" finds "メモ", "ＭＥＭＯ" finds "memo").

#include <QString>

// `text` in the one form that the comparison uses: compatibility-composed (NFKC), then
// case-folded.
QString FoldForFilter(const QString& text);

// Whether the title or the path holds `foldedNeedle` (a text from FoldForFilter). The
// empty needle matches every entry.
bool EntryMatchesFilter(const QString& title, const QString& path, const QString& foldedNeedle);
