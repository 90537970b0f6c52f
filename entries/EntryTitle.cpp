/*
 * Checks a proposed title with FieldStoreProblem, whose empty answer lets it stand.
 */
#include "entries/EntryTitle.h"

#include "entries/EntryFile.h"
#include "platform/DesktopLaunch.h"

QString DefaultTitle(const QString& path) {
    const QString proposed = platform::ProposedTitle(path);
    return FieldStoreProblem(proposed).isEmpty() ? proposed : path;
}
