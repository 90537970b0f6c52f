/*
 * Gives the file dialog's size, type and date columns their text in the program's locale.
 * LocaleFileModel stands between Qt's file system model and the dialog's views: it words the cells
 * of the files Qt lists and leaves everything else to EveryNameModel, which also writes the rows
 * it adds.
 */
#include "platform/desktop/DialogLocale.h"

#include "platform/desktop/DialogNames.h"

#include <QFileDialog>
#include <QFileSystemModel>
#include <QLocale>

namespace platform {
namespace {

// The file system model's columns: name, size, type, date modified.
enum Column { SizeColumn = 1, TypeColumn = 2, DateColumn = 3 };

class LocaleFileModel final : public EveryNameModel {
public:
    using EveryNameModel::EveryNameModel;

    QVariant data(const QModelIndex& index, int role) const override {
        const auto* files = qobject_cast<const QFileSystemModel*>(sourceModel());
        // Only displayed text is replaced. An added row has to go to the base class: mapToSource
        // gives an invalid index for it, so the file system model could not be asked.
        if (role != Qt::DisplayRole || !files || !index.isValid() || addedName(index))
            return EveryNameModel::data(index, role);
        const QModelIndex source = mapToSource(index);
        const QLocale locale;
        switch (index.column()) {
        case SizeColumn:
            return files->isDir(source) ? QString() : locale.formattedDataSize(files->size(source));
        case TypeColumn:
            // Qt's Japanese translation lacks the folder's type name.
            return files->isDir(source) ? QStringLiteral("フォルダ") : files->type(source);
        case DateColumn:
            return locale.toString(files->lastModified(source), QLocale::ShortFormat);
        default:
            return EveryNameModel::data(index, role);
        }
    }
};

} // namespace

void UseProgramLocale(QFileDialog& dialog) {
    ListEveryName(dialog, new LocaleFileModel(&dialog));
}

} // namespace platform
