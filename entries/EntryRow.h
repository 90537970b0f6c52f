#pragma once
// A list item read as an entry. The window keeps its entries in its list view's items:
// the title is the item's Text, the kind its Tag, the path its second sub-item, and what
// the entry file's reader kept for the entry its stored bytes. These name those places,
// so that no caller reads a column by number.

#include "platform/runtime/ListItems.h"

#include <QByteArray>
#include <QString>

inline qint16 RowKind(const platform::ListItem& item) {
    return item.Tag();
}
inline QString RowPath(const platform::ListItem& item) {
    return item.SubItems(2);
}
inline void SetRowPath(platform::ListItem& item, const QString& path) {
    item.SetSubItems(2, path);
}
inline const QByteArray& RowStoredBytes(const platform::ListItem& item) {
    return item.StoredBytes();
}
