/*
 * Adds to Qt's file dialog the names that are not valid UTF-8, so that the user sees them and
 * learns why they cannot be chosen. When the dialog enters a folder, a worker reads it, and the
 * names come back to the interface thread as rows after Qt's own. all_ keeps the folder's whole
 * result, shown_ the part that passes the dialog's filters. ListEveryName ties the model to the
 * dialog's parts, and RefuseChosenName explains the refusal. Added rows do not exist in the file
 * system model, so they must be told apart before the base class is asked.
 */
#include "platform/desktop/DialogNames.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QCollator>
#include <QDialogButtonBox>
#include <QDir>
#include <QEvent>
#include <QFile>
#include <QFileDialog>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLineEdit>
#include <QLocale>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPointer>
#include <QRegularExpression>
#include <QThreadPool>

#include <algorithm>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {
namespace {

// The length of the UTF-8 character at `i` of `b`, or 0 when the bytes there form none.
int utf8Length(const QByteArray& b, qsizetype i) {
    const auto at = [&](qsizetype k) { return static_cast<unsigned char>(b[k]); };
    const unsigned char lead = at(i);
    if (lead < 0x80)
        return 1;
    int length = 0;
    unsigned min = 0, code = 0;
    if ((lead & 0xE0) == 0xC0)
        length = 2, min = 0x80, code = lead & 0x1F;
    else if ((lead & 0xF0) == 0xE0)
        length = 3, min = 0x800, code = lead & 0x0F;
    else if ((lead & 0xF8) == 0xF0)
        length = 4, min = 0x10000, code = lead & 0x07;
    else
        return 0;
    // A name that ends in the middle of a character has too few bytes left to read; its lead byte
    // then forms none.
    if (i + length > b.size())
        return 0;
    for (int k = 1; k < length; ++k) {
        if ((at(i + k) & 0xC0) != 0x80)
            return 0;
        code = (code << 6) | (at(i + k) & 0x3F);
    }
    // Overlong forms, surrogates and values past U+10FFFF are not valid UTF-8. E3 81 82 gives
    // 0x3042 and passes with length 3; C0 AF gives 0x2F, below the two-byte minimum of 0x80, and
    // is turned down.
    if (code < min || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
        return 0;
    return length;
}

// Where an added row points: no node of the file system model has this address.
char addedTag;
void* tag() {
    return &addedTag;
}

// Runs on a pool thread, so it works only on its argument and its own list, never on the model. A
// folder that cannot be opened gives an empty list.
std::vector<EveryNameModel::Name> readFolder(const QByteArray& folder) {
    std::vector<EveryNameModel::Name> names;
    DIR* dir = ::opendir(folder.constData());
    if (!dir)
        return names;
    const int fd = ::dirfd(dir);
    while (const dirent* entry = ::readdir(dir)) {
        const QByteArray bytes(entry->d_name);
        if (bytes == "." || bytes == ".." || !IsUndecodableName(bytes))
            continue;
        EveryNameModel::Name name;
        name.bytes = bytes;
        name.shown = ShownName(bytes);
        struct stat st {};
        // A link's target is asked first, so that a link to a folder counts as a folder; when the
        // target is missing, the link itself is described. If both fail, the name is still listed.
        if (::fstatat(fd, entry->d_name, &st, 0) == 0 ||
            ::fstatat(fd, entry->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0) {
            name.folder = S_ISDIR(st.st_mode);
            name.size = st.st_size;
            name.modified = QDateTime::fromSecsSinceEpoch(st.st_mtim.tv_sec);
        }
        names.push_back(std::move(name));
    }
    ::closedir(dir);
    QCollator collator;
    collator.setNumericMode(true);
    std::sort(names.begin(), names.end(), [&](const auto& a, const auto& b) {
        if (a.folder != b.folder)
            return a.folder;
        return collator.compare(a.shown, b.shown) < 0;
    });
    return names;
}

// Watches the dialog's views: a double-click or Enter on an added name refuses it instead
// of letting the dialog take it for a folder it cannot find.
class AddedNameKeys : public QObject {
public:
    AddedNameKeys(QFileDialog* dialog, EveryNameModel* model)
        : QObject(dialog), dialog_(dialog), model_(model) {}

protected:
    // A double-click reaches the viewport, whose parent is the view, while a key press reaches the
    // view itself; the filter therefore has to be installed on both. Events that do not meet an
    // added row go on to the dialog.
    bool eventFilter(QObject* watched, QEvent* event) override {
        QAbstractItemView* view = nullptr;
        QModelIndex at;
        if (event->type() == QEvent::MouseButtonDblClick) {
            view = qobject_cast<QAbstractItemView*>(watched->parent());
            if (view)
                at = view->indexAt(static_cast<QMouseEvent*>(event)->position().toPoint());
        } else if (event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent*>(event)->key();
            view = qobject_cast<QAbstractItemView*>(watched);
            if (view && (key == Qt::Key_Return || key == Qt::Key_Enter))
                at = view->currentIndex();
        }
        if (!view || !at.isValid() || !model_->addedName(at))
            return false;
        // RefuseChosenName finds the name through the field, so the field has to hold it first.
        if (auto* field = dialog_->findChild<QLineEdit*>(QStringLiteral("fileNameEdit")))
            field->setText(model_->addedName(at)->shown);
        RefuseChosenName(*dialog_);
        return true;
    }

private:
    QFileDialog* dialog_;
    EveryNameModel* model_;
};

// The dialog's accepting button (開く, 保存, 選択).
QAbstractButton* acceptButton(const QFileDialog& dialog) {
    const auto* box = dialog.findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"));
    if (!box)
        return nullptr;
    for (QAbstractButton* button : box->buttons())
        if (box->buttonRole(button) == QDialogButtonBox::AcceptRole)
            return button;
    return nullptr;
}

// The added name the field names, unless a file Qt lists has that very name.
const EveryNameModel::Name* namedInField(const QFileDialog& dialog) {
    const EveryNameModel* model = EveryNameModelOf(dialog);
    const auto* field = dialog.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    if (!model || !field)
        return nullptr;
    const QString typed = field->text();
    if (typed.isEmpty() || typed.contains(QLatin1Char('/')))
        return nullptr;
    const EveryNameModel::Name* name = model->addedName(typed);
    // A valid name may itself contain U+FFFD and look just like an added one. If such a file
    // exists, the dialog can handle it, and the text is taken to mean that file.
    if (!name ||
        QFileInfo::exists(QFile::decodeName(model->folderBytes()) + QLatin1Char('/') + typed))
        return nullptr;
    return name;
}

} // namespace

// Each byte that forms no character becomes one U+FFFD: 61 82 A0 62 is shown as a, two replacement
// characters and b. Different names can thus look the same, so the tooltip and the refusal add
// EscapedName's form.
QString ShownName(const QByteArray& bytes) {
    QString shown;
    for (qsizetype i = 0; i < bytes.size();) {
        const int length = utf8Length(bytes, i);
        if (length == 0) {
            shown += QChar::ReplacementCharacter;
            ++i;
        } else {
            shown += QString::fromUtf8(bytes.constData() + i, length);
            i += length;
        }
    }
    return shown;
}

// The same walk as ShownName, but such a byte is written as its hexadecimal value: 61 82 A0 62
// becomes a\x82\xA0b.
QString EscapedName(const QByteArray& bytes) {
    QString escaped;
    for (qsizetype i = 0; i < bytes.size();) {
        const int length = utf8Length(bytes, i);
        if (length == 0) {
            escaped +=
                QStringLiteral("\\x") + QString::number(static_cast<unsigned char>(bytes[i]), 16)
                                            .toUpper()
                                            .rightJustified(2, QLatin1Char('0'));
            ++i;
        } else {
            escaped += QString::fromUtf8(bytes.constData() + i, length);
            i += length;
        }
    }
    return escaped;
}

bool IsUndecodableName(const QByteArray& bytes) {
    for (qsizetype i = 0; i < bytes.size();) {
        const int length = utf8Length(bytes, i);
        if (length == 0)
            return true;
        i += length;
    }
    return false;
}

EveryNameModel::EveryNameModel(QObject* parent) : QIdentityProxyModel(parent) {}

EveryNameModel::~EveryNameModel() = default;

QFileSystemModel* EveryNameModel::files() const {
    return qobject_cast<QFileSystemModel*>(sourceModel());
}

void EveryNameModel::setSourceModel(QAbstractItemModel* source) {
    QIdentityProxyModel::setSourceModel(source);
    if (QFileSystemModel* model = files()) {
        connect(model, &QFileSystemModel::rootPathChanged, this,
                [this](const QString& path) { folderChanged(path); });
        // The signal tells only of later changes, so the folder the model already shows is read at
        // once.
        folderChanged(model->rootPath());
    }
}

// Looked up from the path each time, as a plain index kept across changes of the file system model
// could go stale.
QModelIndex EveryNameModel::folderIndex() const {
    QFileSystemModel* model = files();
    if (!model || folder_.isEmpty())
        return {};
    return mapFromSource(model->index(QFile::decodeName(folder_)));
}

// The base class's indexes carry the file system model's own node pointers, so the tag's address
// marks an added row whatever its row number.
bool EveryNameModel::isAdded(const QModelIndex& index) const {
    return index.isValid() && index.model() == this && index.internalPointer() == tag();
}

const EveryNameModel::Name* EveryNameModel::addedName(const QModelIndex& index) const {
    if (!isAdded(index))
        return nullptr;
    // Added rows follow Qt's own: with 12 of those, row 13 is shown_[1]. The range test covers an
    // index kept from before the list shrank.
    const qsizetype k = index.row() - QIdentityProxyModel::rowCount(folderIndex());
    return k >= 0 && k < qsizetype(shown_.size()) ? &shown_[std::size_t(k)] : nullptr;
}

const EveryNameModel::Name* EveryNameModel::addedName(const QString& shown) const {
    for (const Name& name : shown_)
        if (name.shown == shown)
            return &name;
    return nullptr;
}

void EveryNameModel::folderChanged(const QString& path) {
    // The old rows go while folder_ still names the old folder, because setNames announces their
    // removal under folderIndex().
    setNames({});
    all_.clear();
    listed_ = false;
    folder_ = path.isEmpty() ? QByteArray() : QFile::encodeName(QDir::cleanPath(path));
    // Counted up even for an empty path, so that a read still under way for the earlier folder is
    // dropped when it arrives.
    const std::uint64_t generation = ++generation_;
    if (folder_.isEmpty())
        return;
    // Read on a worker: the folder may sit on a mount that answers slowly or not at all.
    QPointer<EveryNameModel> self(this);
    // The worker gets a copy, as folder_ may change while it reads. It only carries self along:
    // the pointer is tested back on the application's thread, since the model may be gone by then.
    const QByteArray folder = folder_;
    QThreadPool::globalInstance()->start([self, folder, generation] {
        std::vector<Name> names = readFolder(folder);
        QMetaObject::invokeMethod(
            qApp,
            [self, generation, names = std::move(names)]() mutable {
                if (self)
                    self->take(generation, std::move(names));
            },
            Qt::QueuedConnection);
    });
}

void EveryNameModel::take(std::uint64_t generation, std::vector<Name> names) {
    if (generation != generation_)
        return; // the dialog has gone to another folder meanwhile
    all_ = std::move(names);
    listed_ = true;
    refresh();
}

// Applies the file system model's settings by hand, since added rows never pass through that
// model. Folders are exempt from the name patterns, and with nameFilterDisables the patterns hide
// nothing.
bool EveryNameModel::passes(const Name& name) const {
    const QFileSystemModel* model = files();
    if (!model)
        return false;
    const QDir::Filters filter = model->filter();
    if (name.bytes.startsWith('.') && !(filter & QDir::Hidden))
        return false;
    if (name.folder)
        return filter & (QDir::Dirs | QDir::AllDirs);
    if (!(filter & QDir::Files))
        return false;
    const QStringList patterns = model->nameFilters();
    if (patterns.isEmpty() || model->nameFilterDisables())
        return true;
    const auto sensitivity = filter & QDir::CaseSensitive
                                 ? QRegularExpression::NoPatternOption
                                 : QRegularExpression::CaseInsensitiveOption;
    // Patterns are matched against the shown text, where * covers replacement characters too: a
    // name with a stray byte before .TXT matches *.txt unless CaseSensitive is set.
    return std::any_of(patterns.cbegin(), patterns.cend(), [&](const QString& pattern) {
        const QRegularExpression re(QRegularExpression::wildcardToRegularExpression(pattern),
                                    sensitivity);
        return re.match(name.shown).hasMatch();
    });
}

void EveryNameModel::refresh() {
    std::vector<Name> passing;
    for (const Name& name : all_)
        if (passes(name))
            passing.push_back(name);
    setNames(std::move(passing));
}

// Replaces the added rows by a removal and an insertion. shown_ has to change between each begin
// and end call, because rowCount counts it. With 12 rows of Qt's and 3 added, rows 12 to 14 are
// removed.
void EveryNameModel::setNames(std::vector<Name> names) {
    const QModelIndex parent = folderIndex();
    const int first = QIdentityProxyModel::rowCount(parent);
    if (!shown_.empty()) {
        beginRemoveRows(parent, first, first + int(shown_.size()) - 1);
        shown_.clear();
        endRemoveRows();
    }
    if (!names.empty()) {
        beginInsertRows(parent, first, first + int(names.size()) - 1);
        shown_ = std::move(names);
        endInsertRows();
    }
}

int EveryNameModel::rowCount(const QModelIndex& parent) const {
    // An added row maps to the invalid source index, for which the base class would count the top
    // level's rows.
    if (isAdded(parent))
        return 0;
    const int own = QIdentityProxyModel::rowCount(parent);
    if (shown_.empty() || parent.column() > 0 || parent != folderIndex())
        return own;
    return own + int(shown_.size());
}

QModelIndex EveryNameModel::index(int row, int column, const QModelIndex& parent) const {
    if (isAdded(parent) || row < 0 || column < 0)
        return {};
    const int own = QIdentityProxyModel::rowCount(parent);
    if (row < own)
        return QIdentityProxyModel::index(row, column, parent);
    if (row - own >= int(shown_.size()) || column >= columnCount(parent) || parent != folderIndex())
        return {};
    return createIndex(row, column, tag());
}

QModelIndex EveryNameModel::parent(const QModelIndex& child) const {
    return isAdded(child) ? folderIndex() : QIdentityProxyModel::parent(child);
}

// The base class looks for siblings in the source model, where added rows do not exist; going
// through parent and index reaches both kinds.
QModelIndex EveryNameModel::sibling(int row, int column, const QModelIndex& idx) const {
    if (!idx.isValid())
        return {};
    return index(row, column, parent(idx));
}

// The base class would copy the tag into a source index, and the file system model would take it
// for one of its nodes.
QModelIndex EveryNameModel::mapToSource(const QModelIndex& proxyIndex) const {
    return isAdded(proxyIndex) ? QModelIndex() : QIdentityProxyModel::mapToSource(proxyIndex);
}

QVariant EveryNameModel::data(const QModelIndex& index, int role) const {
    const Name* name = addedName(index);
    // An added index without a name is out of date; it gives nothing rather than being passed to
    // the base class.
    if (!name)
        return isAdded(index) ? QVariant() : QIdentityProxyModel::data(index, role);
    const QLocale locale;
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
        switch (index.column()) {
        case 0:
            return name->shown;
        case 1:
            return name->folder ? QString() : locale.formattedDataSize(name->size);
        case 2:
            return name->folder ? QStringLiteral("フォルダ") : QStringLiteral("ファイル");
        case 3:
            return name->modified.isValid() ? locale.toString(name->modified, QLocale::ShortFormat)
                                            : QString();
        default:
            return {};
        }
    case Qt::ToolTipRole:
    case Qt::AccessibleDescriptionRole:
        return QStringLiteral("UTF-8 ではない名前: %1").arg(EscapedName(name->bytes));
    case Qt::DecorationRole:
        if (index.column() == 0 && files() && files()->iconProvider())
            return files()->iconProvider()->icon(name->folder ? QAbstractFileIconProvider::Folder
                                                              : QAbstractFileIconProvider::File);
        return {};
    case QFileSystemModel::FileNameRole:
        return name->shown;
    case Qt::TextAlignmentRole:
        return index.column() == 1 ? QVariant(Qt::AlignTrailing | Qt::AlignVCenter) : QVariant();
    default:
        return {};
    }
}

Qt::ItemFlags EveryNameModel::flags(const QModelIndex& index) const {
    // Selectable, so that the choice can be answered with a reason, but not editable, so the views
    // offer no renaming. Even a folder has no children here.
    if (isAdded(index))
        return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
    return QIdentityProxyModel::flags(index);
}

bool EveryNameModel::hasChildren(const QModelIndex& parent) const {
    if (isAdded(parent))
        return false;
    return QIdentityProxyModel::hasChildren(parent) || (!shown_.empty() && parent == folderIndex());
}

bool EveryNameModel::canFetchMore(const QModelIndex& parent) const {
    // For an added row the base class would answer for the top level instead.
    return !isAdded(parent) && QIdentityProxyModel::canFetchMore(parent);
}

QString NameRefusedText(const QByteArray& folder, const EveryNameModel::Name& name) {
    const QByteArray path = folder.endsWith('/') ? folder + name.bytes : folder + '/' + name.bytes;
    // All three texts go in with one arg call, so a name that itself contains %1 or %2 is not
    // filled in by a later one.
    return QStringLiteral("%1\n(%2)\n\n%3が UTF-8 ではありません。登録データと設定ファイルは"
                          "パスを文字で記録するため、この名前は記録できず、開くことも保存することも"
                          "登録することもできません。名前を変えてから選んでください。")
        .arg(ShownName(path), EscapedName(path),
             name.folder ? QStringLiteral("フォルダ名") : QStringLiteral("ファイル名"));
}

void ListEveryName(QFileDialog& dialog, EveryNameModel* model) {
    // This comes first: the dialog makes its file system model the source here and gives the views
    // new selection models, which the connections below need.
    dialog.setProxyModel(model);
    QPointer<QFileDialog> owner(&dialog);
    auto* field = dialog.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    // (Connected after the dialog's own handlers, so these have the last word.)
    const auto enableForAdded = [owner] {
        if (owner && namedInField(*owner))
            if (QAbstractButton* ok = acceptButton(*owner))
                ok->setEnabled(true);
    };
    if (field)
        QObject::connect(field, &QLineEdit::textChanged, &dialog, enableForAdded);
    auto* keys = new AddedNameKeys(&dialog, model);
    for (const char* name : {"listView", "treeView"}) {
        auto* view = dialog.findChild<QAbstractItemView*>(QLatin1String(name));
        if (!view)
            continue;
        view->installEventFilter(keys);
        view->viewport()->installEventFilter(keys);
        if (!view->selectionModel())
            continue;
        // The dialog puts a chosen file's name in the field; it does not know the added ones.
        // (Its OK button follows the current row too, after the selection.)
        const auto takeAdded = [owner, model, field, enableForAdded] {
            // Both views are connected but the selection is read from listView, so this may run
            // more than once for one click; the comparison below leaves a field that already holds
            // the name alone.
            if (!owner || !field || !owner->isVisible())
                return;
            auto* list = owner->findChild<QAbstractItemView*>(QStringLiteral("listView"));
            if (!list || !list->selectionModel())
                return;
            const QModelIndexList rows = list->selectionModel()->selectedRows();
            if (rows.size() == 1)
                if (const EveryNameModel::Name* name = model->addedName(rows[0]))
                    if (field->text() != name->shown)
                        field->setText(name->shown);
            enableForAdded();
        };
        QObject::connect(view->selectionModel(), &QItemSelectionModel::selectionChanged, &dialog,
                         takeAdded);
        QObject::connect(view->selectionModel(), &QItemSelectionModel::currentChanged, &dialog,
                         takeAdded);
    }
    // Another file type changes the patterns passes() reads; the rows are chosen anew from all_,
    // without a second read of the folder.
    QObject::connect(&dialog, &QFileDialog::filterSelected, model, [model] { model->refresh(); });
}

EveryNameModel* EveryNameModelOf(const QFileDialog& dialog) {
    return dynamic_cast<EveryNameModel*>(dialog.proxyModel());
}

// Returns false, showing nothing, when the field names no added name; true means the user has been
// told and the choice must not be accepted.
bool RefuseChosenName(QFileDialog& dialog) {
    const EveryNameModel::Name* name = namedInField(dialog);
    if (!name)
        return false;
    // A copy, since the message box runs an event loop in which a finished folder read or a new
    // filter may replace shown_ and leave the pointer dangling.
    const EveryNameModel::Name chosen = *name;
    QMessageBox::warning(&dialog, dialog.windowTitle(),
                         NameRefusedText(EveryNameModelOf(dialog)->folderBytes(), chosen));
    return true;
}

} // namespace platform
