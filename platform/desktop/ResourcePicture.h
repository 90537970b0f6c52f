#pragma once
// Pictures compiled into the program. They are read with the format their file name
// gives, so that no image plugin has to be loaded to guess it: probing every plugin
// costs more than the rest of the window's start.

#include <QIcon>
#include <QPixmap>
#include <QString>
#include <initializer_list>

namespace platform {

QPixmap LoadResourcePixmap(const QString& path);
// One icon from pictures of several sizes; pictures that cannot be read are left out.
QIcon LoadResourceIcon(std::initializer_list<QString> paths);

} // namespace platform
