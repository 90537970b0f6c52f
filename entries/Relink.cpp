#include "entries/Relink.h"

#include "platform/runtime/FileSystem.h"

#include <QRegularExpression>

using namespace platform;

QStringList RelinkCandidates(const QString& path, const QString& folder) {
    static const QRegularExpression separators(QStringLiteral("[/\\\\]"));
    const QStringList parts = path.split(separators, Qt::SkipEmptyParts);
    QStringList candidates;
    if (folder.isEmpty() || parts.isEmpty())
        return candidates;
    QString base = folder;
    while (base.size() > 1 && base.endsWith(PathSeparator()))
        base.chop(1);
    // A drive ("C:") is no folder to look in.
    const qsizetype first = parts.constFirst().endsWith(QLatin1Char(':')) ? 1 : 0;
    for (qsizetype from = first; from < parts.size(); ++from) {
        const QStringList tail = parts.mid(from);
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
    for (const Relink& link : links)
        for (const QString& candidate : RelinkCandidates(link.path, folder))
            if (HasAttributes(candidate)) {
                found.push_back({link.key, link.path, candidate});
                break;
            }
    return found;
}
