/*
 * Answers questions about paths through stat and access, turning what they say into the attribute
 * bits of the header. DirLookup takes one of two ways: a plain last component is looked up
 * directly, while an empty or wildcard one walks the folder until an entry fits both pattern and
 * mask. GetAttr and HasAttributes share one helper and differ only in how they report a missing
 * path. These three may stall on a slow mount, so each calls OffInterfaceThread before it touches
 * the disk.
 */
#include "platform/runtime/FileSystem.h"
#include "platform/runtime/Door.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QRegularExpression>

#include <sys/stat.h>
#include <unistd.h>

namespace platform {
namespace {

// Attributes from a stat of the (followed) path; -1 when it does not exist.
// The read-only bit costs a second system call; the lookup's masks never ask for it.
int attributesOf(const QByteArray& native, const QString& name, bool withReadOnly = true) {
    struct stat st {};
    // A C string ends at its first NUL, so a name holding one would make stat look at a shorter,
    // different path.
    if (native.isEmpty() || native.contains('\0') || ::stat(native.constData(), &st) != 0)
        return -1;
    int attr = 0;
    if (S_ISDIR(st.st_mode))
        attr |= vbDirectory;
    else if (withReadOnly && ::access(native.constData(), W_OK) != 0)
        attr |= vbReadOnly;
    if (name.startsWith(QLatin1Char('.')) && name != QLatin1String(".") &&
        name != QLatin1String(".."))
        attr |= vbHidden;
    return attr;
}

bool matchesMask(int attr, int mask) {
    // The mask lists what is allowed, not what is required. A hidden folder has 2 + 16 = 18: mask
    // 38 leaves 16 over, so it is refused; mask 54 leaves 0, so it matches.
    const int special = attr & (vbHidden | vbSystem | vbDirectory);
    return (special & ~mask) == 0;
}

bool hasWildcard(const QString& s) {
    return s.contains(QLatin1Char('*')) || s.contains(QLatin1Char('?'));
}

// Only "*" and "?" are wildcards, as in the platform's lookup; "[" and every other
// character stand for themselves.
QString wildcardPattern(const QString& pattern) {
    QString re;
    QString literal;
    for (QChar c : pattern) {
        if (c != QLatin1Char('*') && c != QLatin1Char('?')) {
            literal += c;
            continue;
        }
        // The literal run is escaped as a whole before the wildcard is added: "a[1]*" becomes an
        // escaped "a[1]" followed by ".*".
        re += QRegularExpression::escape(literal);
        literal.clear();
        re += c == QLatin1Char('*') ? QStringLiteral(".*") : QStringLiteral(".");
    }
    re += QRegularExpression::escape(literal);
    return QRegularExpression::anchoredPattern(re);
}

} // namespace

QString PathSeparator() {
    return QString(QDir::separator());
}

bool IsLookupPattern(const QString& path) {
    const QString last = path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
    return last.isEmpty() || hasWildcard(last);
}

QString DirLookup(const QString& path, int mask) {
    OffInterfaceThread("DirLookup");
    if (path.contains(QChar(0)))
        return {};
    const qsizetype cut = path.lastIndexOf(QLatin1Char('/'));
    const QString folder =
        cut < 0 ? QStringLiteral(".") : (cut == 0 ? QStringLiteral("/") : path.left(cut));
    QString pattern = cut < 0 ? path : path.mid(cut + 1);
    if (pattern.isEmpty())
        pattern = QStringLiteral("*");

    if (!hasWildcard(pattern)) {
        // A single name needs no folder walk; the answer is the name as the caller wrote it.
        const int attr = attributesOf(QFile::encodeName(path), pattern, false);
        return attr >= 0 && matchesMask(attr, mask) ? pattern : QString();
    }

    const QRegularExpression anchored(wildcardPattern(pattern),
                                      QRegularExpression::DotMatchesEverythingOption);
    // The iterator does not sort, so with several matches the one returned depends on the order
    // the file system lists them.
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    while (it.hasNext()) {
        it.next();
        const QString name = it.fileName();
        if (!anchored.match(name).hasMatch())
            continue;
        // A link whose target is gone gives -1 here and is passed over.
        const int attr = attributesOf(QFile::encodeName(it.filePath()), name, false);
        if (attr >= 0 && matchesMask(attr, mask))
            return name;
    }
    return {};
}

namespace {

// The attribute bits of `path`, or -1 when it does not exist.
int attributesOrNone(const QString& path) {
    const qsizetype cut = path.lastIndexOf(QLatin1Char('/'));
    const QString name = cut < 0 ? path : path.mid(cut + 1);
    return path.contains(QChar(0)) ? -1 : attributesOf(QFile::encodeName(path), name);
}

} // namespace

int GetAttr(const QString& path) {
    OffInterfaceThread("GetAttr");
    const int attr = attributesOrNone(path);
    if (attr < 0)
        throw RuntimeError("File not found: " + path.toStdString());
    return attr;
}

bool HasAttributes(const QString& path) {
    OffInterfaceThread("HasAttributes");
    return attributesOrNone(path) >= 0;
}

} // namespace platform
