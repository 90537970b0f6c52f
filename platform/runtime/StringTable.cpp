/*
 * Parses the string resource into a hash on the first LoadResString() call and answers from it
 * afterwards; if the resource cannot be opened, the table stays empty.
 */
#include "platform/runtime/StringTable.h"

#include <QFile>
#include <QHash>

namespace platform {
namespace {

// Lines of "number<TAB>text"; blank lines and lines starting with "#" are skipped.
QHash<int, QString> loadTable() {
    QHash<int, QString> table;
    QFile f(QStringLiteral(":/strings/strings.txt"));
    if (!f.open(QIODevice::ReadOnly))
        return table;
    const QString all = QString::fromUtf8(f.readAll());
    const QStringList lines = all.split(QLatin1Char('\n'));
    for (QString line : lines) {
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        if (line.isEmpty() || line.startsWith(QLatin1Char('#')))
            continue;
        const qsizetype tab = line.indexOf(QLatin1Char('\t'));
        bool ok = false;
        // A line without a number before its first tab is dropped. Later tabs belong to the text,
        // and a repeated number replaces the earlier entry.
        const int id = tab > 0 ? line.left(tab).toInt(&ok) : 0;
        if (ok)
            table.insert(id, line.mid(tab + 1));
    }
    return table;
}

} // namespace

QString LoadResString(int id) {
    static const QHash<int, QString> table = loadTable();
    return table.value(id);
}

} // namespace platform
