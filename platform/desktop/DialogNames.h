#pragma once
// Qt's file dialog lists a folder through QFileSystemModel, which leaves out every name
// that is not valid UTF-8: such a file or folder is not there for the user at all. This
// model stands between the dialog and its file system model and adds those names, read
// from the folder's own bytes, after Qt's rows. Such a name is shown with U+FFFD (�) for
// each byte that is no UTF-8 character, as the desktop's file managers show it; its tool
// tip gives the bytes as \xNN escapes.
//
// The program keeps its paths as text (in the entry file and the settings, both in code
// page 932), and such a name cannot become text and come back as the same bytes: the
// dialog lists it but refuses it with NameRefusedText when it is chosen.

#include <QByteArray>
#include <QDateTime>
#include <QIdentityProxyModel>
#include <QString>

#include <cstdint>
#include <memory>
#include <vector>

class QFileDialog;
class QFileSystemModel;

namespace platform {

// `bytes` as text: valid UTF-8 as it is, and U+FFFD for each byte that is not.
QString ShownName(const QByteArray& bytes);
// `bytes` with every byte that is no part of a UTF-8 character written as \xNN.
QString EscapedName(const QByteArray& bytes);
// Whether the bytes are no valid UTF-8 name (Qt's listing leaves such a name out).
bool IsUndecodableName(const QByteArray& bytes);

class EveryNameModel : public QIdentityProxyModel {
public:
    explicit EveryNameModel(QObject* parent = nullptr);
    ~EveryNameModel() override;

    void setSourceModel(QAbstractItemModel* source) override;

    // One name of the folder that Qt's listing leaves out.
    struct Name {
        QByteArray bytes;
        QString shown;
        bool folder = false;
        qint64 size = 0;
        QDateTime modified;
    };

    // The added name at `index` of this model, or none for one of Qt's rows.
    const Name* addedName(const QModelIndex& index) const;
    // The added name in the folder shown whose shown text is `shown`, or none.
    const Name* addedName(const QString& shown) const;
    // The folder shown, as its bytes.
    QByteArray folderBytes() const { return folder_; }
    // Lists the folder again for the dialog's current filters (a filter chosen, hidden
    // files shown). Reading the folder runs on a worker: it may sit on a slow mount.
    void refresh();
    // Rows added only once the folder has been read: whether that has happened.
    bool listed() const { return listed_; }

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QModelIndex index(int row, int column,
                      const QModelIndex& parent = QModelIndex()) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    QModelIndex sibling(int row, int column, const QModelIndex& idx) const override;
    QModelIndex mapToSource(const QModelIndex& proxyIndex) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool hasChildren(const QModelIndex& parent = QModelIndex()) const override;
    bool canFetchMore(const QModelIndex& parent) const override;

private:
    QFileSystemModel* files() const;
    QModelIndex folderIndex() const;
    bool isAdded(const QModelIndex& index) const;
    void folderChanged(const QString& path);
    void take(std::uint64_t generation, std::vector<Name> names);
    void setNames(std::vector<Name> names);
    bool passes(const Name& name) const;

    QByteArray folder_;
    std::vector<Name> all_;   // every undecodable name of the folder
    std::vector<Name> shown_; // those that pass the dialog's filters, in name order
    std::uint64_t generation_ = 0;
    bool listed_ = false;
};

// The message for a chosen name the program cannot keep: which one, and why.
QString NameRefusedText(const QByteArray& folder, const EveryNameModel::Name& name);

// Puts the model between `dialog` (set to Qt's own dialog) and its file system model, and
// keeps the dialog's file-name field and its OK button in step with an added name chosen.
// `model` is the proxy to use (it may be a subclass that formats Qt's rows).
void ListEveryName(QFileDialog& dialog, EveryNameModel* model);
// The model that ListEveryName put on `dialog`, or none.
EveryNameModel* EveryNameModelOf(const QFileDialog& dialog);
// When the dialog's file-name field names an added name: says why it cannot be chosen,
// over the dialog, and returns true (the dialog stays open). False for any other name.
bool RefuseChosenName(QFileDialog& dialog);

} // namespace platform
