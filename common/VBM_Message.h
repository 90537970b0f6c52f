#pragma once
// Every message the program shows goes through these five, titled AppTitle.

#include <QString>

void MsgError(const QString& prompt);
void MsgWarning(const QString& prompt);
void MsgInfo(const QString& prompt);
// Yes (6) or No (7); No is the default button.
qint16 MsgAsk(const QString& prompt);
qint16 MsgConfirm(const QString& prompt);

// The warning about a file the user named that is not there.
inline const QString FileNotFoundText = QStringLiteral("ファイルが見つかりませんでした。");
