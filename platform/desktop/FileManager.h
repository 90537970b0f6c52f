#pragma once
// The desktop's file manager, asked to show a file in its folder with the file selected:
// the freedesktop FileManager1 interface on the session bus when a file manager offers
// it, else the folder alone through `openFolder`.

#include <QString>
#include <QStringList>
#include <functional>

namespace platform {

// Returns false only when the folder could not be handed over at all; the file manager
// answers later, and when it refuses, `openFolder` runs then.
bool ShowItemInFileManager(const QString& path,
                           const std::function<bool(const QString& folder)>& openFolder);
// The same for several items of one folder (that of the first), all selected.
bool ShowItemsInFileManager(const QStringList& paths,
                            const std::function<bool(const QString& folder)>& openFolder);

} // namespace platform
