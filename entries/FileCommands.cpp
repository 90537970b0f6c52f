/*
 * Settles the questions that come before an entry file is written, and shows the message when
 * creating one fails. CheckedSaveName picks the name; OverwriteQuestion holds the file on disk
 * against the record of its last reading or writing, and MayOverwrite puts the resulting text to
 * the user.
 */
#include "entries/FileCommands.h"

#include "common/VBM_Message.h"
#include "entries/EntryFile.h"
#include "platform/runtime/FileSystem.h"
#include "platform/runtime/Services.h"

#include <QFileInfo>

using namespace platform;

SaveName CheckedSaveName(QString name,
                         const std::function<std::optional<bool>(const QString&)>& exists) {
    if (name.trimmed().isEmpty())
        return {SaveName::Cancelled, {}};
    // "list" becomes "list.tbx" and "list.txt" becomes "list.txt.tbx"; "A.TBX" stays as typed and
    // skips the lookup.
    if (name.right(4).toUpper() != QLatin1String(".TBX")) {
        name += QStringLiteral(".tbx");
        const std::optional<bool> found =
            exists ? exists(name) : std::optional<bool>(!DirLookup(name, AnyFileMask).isEmpty());
        if (!found)
            return {SaveName::Cancelled, {}};
        if (*found && MsgConfirm(QStringLiteral(
                          "ファイルが既に存在しています。\r\n\r\n上書きしますか？")) == IDNO)
            return {SaveName::Declined, {}};
    }
    return {SaveName::Chosen, name};
}

bool CreateEmptyEntryFile(const QString& path) {
    QString error;
    if (SaveEntryFile(path, QByteArray(), &error))
        return true;
    ReportEntryFileNotCreated(path, error);
    return false;
}

void ReportEntryFileNotCreated(const QString& path, const QString& error) {
    // Both values go in through one arg call, so a "%2" inside the path is not replaced by the
    // error.
    MsgError(QStringLiteral("%1\r\n\r\nファイルを作成できませんでした。\r\n%2").arg(path, error));
}

QString OverwriteQuestion(const QString& path) {
    if (!QFileInfo::exists(path))
        return QString();
    const EntryFileRecord seen = LastSeenEntryFile(path);
    QString question;
    // Incomplete reading is tested first, so a file that has also changed since gets this one
    // question.
    if (!seen.complete)
        question = QStringLiteral("%1\r\n\r\nこのファイルは最後まで読み込めませんでした。\r\n"
                                  "上書きすると、読み込めなかったエントリは失われます。\r\n\r\n"
                                  "上書きしますか？");
    else if (ChangedSince(path, seen.stamp))
        question = QStringLiteral(
            "%1\r\n\r\nこのファイルは読み込んだ後にほかのプログラムで変更されています。\r\n"
            "上書きすると、その変更は失われます。\r\n\r\n上書きしますか？");
    else
        return QString();
    return question.arg(path);
}

bool MayOverwrite(const QString& question) {
    return question.isEmpty() || MsgConfirm(question) == IDYES;
}

bool MayOverwriteEntryFile(const QString& path) {
    return MayOverwrite(OverwriteQuestion(path));
}
