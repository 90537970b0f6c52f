#include "entries/Relink.h"

#include "platform/desktop/BlockingCall.h"
#include "platform/runtime/FileSystem.h"

using namespace platform;

QStringList RelinkCandidates(const QString& path, const QString& folder) {
    // Split by hand: this runs on a worker that may still be at it while the program ends,
    // after the destructors of function-local objects have run.
    QStringList parts;
    qsizetype from = 0;
    for (qsizetype i = 0; i <= path.size(); ++i)
        if (i == path.size() || path[i] == QLatin1Char('/') || path[i] == QLatin1Char('\\')) {
            if (i > from)
                parts << path.mid(from, i - from);
            from = i + 1;
        }
    QStringList candidates;
    if (folder.isEmpty() || parts.isEmpty())
        return candidates;
    QString base = folder;
    while (base.size() > 1 && base.endsWith(PathSeparator()))
        base.chop(1);
    // A drive ("C:") is no folder to look in.
    const qsizetype first = parts.constFirst().endsWith(QLatin1Char(':')) ? 1 : 0;
    for (qsizetype at = first; at < parts.size(); ++at) {
        const QStringList tail = parts.mid(at);
        bool usable = true;
        for (const QString& part : tail)
            if (part == QLatin1String(".") || part == QLatin1String("..") ||
                part.contains(QLatin1Char('*')) || part.contains(QLatin1Char('?')))
                usable = false;
        if (!usable)
            continue;
        const QString candidate = base +
                                  (base.endsWith(PathSeparator()) ? QString() : PathSeparator()) +
                                  tail.join(PathSeparator());
        if (candidate != path)
            candidates << candidate;
    }
    return candidates;
}

std::vector<Relink> FindMovedFiles(const std::vector<Relink>& links, const QString& folder) {
    std::vector<Relink> found;
    for (const Relink& link : links) {
        // The program is ending: the answer would go nowhere.
        if (WorkersClosed())
            break;
        for (const QString& candidate : RelinkCandidates(link.path, folder))
            if (HasAttributes(candidate)) {
                found.push_back({link.key, link.path, candidate});
                break;
            }
    }
    return found;
}
