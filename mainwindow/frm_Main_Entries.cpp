// The main window's entry list: loading, writing and appending hand the window's own
// controls to the entry-list functions; a drop appends the names it carries.

#include "mainwindow/frm_Main.h"

#include "common/VBM_Message.h"
#include "entries/Drop.h"
#include "entries/EntryChecks.h"
#include "entries/EntryFile.h"
#include "entries/EntryList.h"
#include "entries/EntryLook.h"
#include "entries/EntryUndo.h"
#include "mainwindow/ListReading.h"
#include "platform/runtime/FileIcons.h"
#include "platform/runtime/FileSystem.h"
#include "platform/runtime/ListImages.h"
#include "platform/runtime/ListItems.h"
#include "platform/runtime/ListView.h"
#include "platform/runtime/PathProbe.h"
#include "platform/runtime/RuntimeError.h"
#include "platform/runtime/StatusBar.h"
#include "startup/Globals.h"

#include <QAbstractItemView>
#include <QEvent>
#include <QTimer>
#include <QUndoStack>
#include <exception>
#include <memory>
#include <utility>

using namespace platform;

// What a worker found of the entry file to show.
struct frm_Main::ListFile {
    bool found = true; // false: at start, a file that is not there
    EntryListRead read;
    bool present = false; // the path names a file or folder once read
};

namespace {

// Runs PrepareFileIcons once the window it watches has been drawn for the first time: the
// start's file is read meanwhile, so the first answers do not wait for the icon theme, and
// the first drawing does not wait for it either.
class PrepareIconsAfterDrawing : public QObject {
public:
    explicit PrepareIconsAfterDrawing(QWidget* window) : QObject(window) {
        window->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::UpdateRequest) {
            watched->removeEventFilter(this);
            // After the drawing this request starts.
            QTimer::singleShot(0, watched, [] { PrepareFileIcons(); });
            deleteLater();
        }
        return false;
    }
};

} // namespace

void frm_Main::LoadData() {
    loadData(nullptr);
}

void frm_Main::loadData(const StartLoad* start) {
    EntryChecks& checks = EntryChecks::Of(lvView->ListItems());
    if (StatusBar1 && !checks.property("toStatusBar").toBool()) {
        // The status bar names the folder whose look-up hangs, whatever the hidden option.
        checks.setProperty("toStatusBar", true);
        connect(&checks, &EntryChecks::Stalled, StatusBar1,
                [bar = StatusBar1](const QString& folder) {
                    static QString shown;
                    if (!folder.isEmpty()) {
                        shown = QStringLiteral("フォルダ %1 が応答しません。").arg(folder);
                        bar->SetPanelText(1, shown);
                    } else if (!shown.isEmpty() && bar->PanelText(1) == shown) {
                        bar->SetPanelText(1, QString());
                    }
                });
    }
    // The file may sit on a mount that stalls: it is read on a worker, and the user may
    // stop waiting for it.
    ListReading& reading = ListReading::Of(*this);
    if (!DataPath.isEmpty()) {
        const QString path = DataPath;
        // At start a file that is not there opens nothing, without a word.
        std::function<bool(const QString&)> found = start ? start->FileFound : nullptr;
        // The entries' paths are looked up as they are read. The reader holds the feed
        // only: the look-ups themselves belong to the window, which lets go of them with
        // a read given up.
        auto ahead = std::make_shared<EntryLookAhead>();
        std::function<ListFile()> read = [path, found, feed = ahead->ReaderFeed()] {
            ListFile answer;
            answer.found = !found || found(path);
            if (answer.found) {
                answer.read = ReadEntryList(path, feed.get());
                answer.present = HasAttributes(path);
            }
            return answer;
        };
        reading.Starting = start != nullptr;
        if (start) {
            // The window is used at once, its list empty until the file has been read;
            // a command that acts on the list waits for it (ListReading::Complete).
            const bool remember = rememberLoads_;
            // Held by the window while the read runs; the answer, which passes through
            // the reader's thread, only names it.
            startAhead_ = ahead;
            reading.StartRead<ListFile>(
                path, std::move(read),
                [this, remember, named = std::weak_ptr(ahead)](ListFile file) {
                    std::shared_ptr<EntryLookAhead> mine = named.lock();
                    startAhead_.reset();
                    showList(std::move(file), remember, std::move(mine));
                },
                [this] {
                    DataPath = ListReading::Of(*this).ShownPath;
                    startAhead_.reset();
                });
            reading.Starting = false;
            new PrepareIconsAfterDrawing(this);
            return;
        }
        ListFile file;
        const bool answered = reading.Await<ListFile>(path, std::move(read), file);
        reading.Starting = false;
        if (!answered) {
            // The list shown stays, and with it the file it belongs to.
            DataPath = reading.ShownPath;
            return;
        }
        showList(std::move(file), rememberLoads_, std::move(ahead));
        return;
    }
    showList(ListFile{}, rememberLoads_);
}

void frm_Main::showList(ListFile file, bool remember, std::shared_ptr<EntryLookAhead> ahead) {
    if (!file.found)
        DataPath.clear();
    ListReading& reading = ListReading::Of(*this);
    EntryListState state = entryList();
    reading.ShownPath = DataPath;
    // A long list goes in a slice at a time, between input events.
    const bool present = file.present;
    reading.Fill(std::make_unique<EntryListFill>(state, DataPath, std::move(file.read),
                                                 std::move(ahead)),
                 [this, present, remember] {
                     const bool now = rememberLoads_;
                     rememberLoads_ = remember;
                     ListLoaded(present);
                     rememberLoads_ = now;
                 });
}

bool frm_Main::WriteData() {
    ListReading::Of(*this).Complete(); // the whole list, not the part filled yet
    // The file is written on a thread of its own from the moment the first entries are
    // encoded: it may sit on a mount that does not answer. A save given up goes on there
    // unheard and ends as every save does: the file replaced whole, or left as it was. The
    // list stays marked as changed.
    const auto save = std::make_shared<EntryFileSave>(DataPath);
    if (!FormatEntryList(lvView->ListItems(), DataPath, *save))
        return false;
    struct Written {
        bool ok = false;
        QString error;
    };
    const QString path = DataPath;
    Written written;
    if (!ListReading::Of(*this).Await<Written>(
            path,
            [save] {
                Written w;
                w.ok = save->Finish(&w.error);
                return w;
            },
            written, ListReading::SavingText(path)))
        return false;
    if (!written.ok) {
        ReportEntryFileNotSaved(path, written.error);
        return false;
    }
    ListReading::Of(*this).ShownPath = DataPath;
    return true;
}

void frm_Main::AppendEntry(const QString& title, qint16 kind, const QString& path,
                           const PathFacts* facts) {
    ListReading::Of(*this).Complete(); // the whole list, not the part filled yet
    EntryListState state = entryList();
    AppendEntryTo(state, title, kind, path, facts);
}

QString frm_Main::LastItemKey() const {
    const ListItems& items = lvView->ListItems();
    const ListItem* last = items.Item(items.Count());
    return last ? last->Key() : QString();
}

void frm_Main::showAdded(const QString& key) {
    ListItem* item = lvView->ListItems().Find(key);
    if (!item || lvView->RowHidden(*item))
        return;
    lvView->SetSelectedItem(item);
    lvView->CurrentView()->scrollTo(lvView->ListItems().IndexOf(item));
}

EntryListState frm_Main::entryList() {
    return {lvView->ListItems(), *img_Icon32, *img_Icon16, LastItemNo, lvView};
}

void frm_Main::lvView_OLEDragDrop(const DataObject& Data) {
    // Every name of one drop is one step to undo.
    QStringList added;
    // Dragged text or pictures carry no names: nothing to add, nothing to say.
    QStringList names;
    if (Data.HasFiles())
        for (int j = 1; j <= Data.FilesCount(); ++j)
            names << Data.Files(j);
    // The names are looked up on a worker (a file of a mount that does not answer keeps
    // the window answering); the first one that cannot be looked up ends the look.
    struct Looked {
        qint16 kind = 0;
        PathFacts facts;
    };
    std::vector<Looked> looked;
    if (!names.isEmpty() && !ListReading::Of(*this).Await<std::vector<Looked>>(
                                names.front(),
                                [names] {
                                    std::vector<Looked> out;
                                    try {
                                        for (const QString& name : names) {
                                            Looked one;
                                            one.kind = KindFromPath(name);
                                            one.facts = ProbePath(name);
                                            out.push_back(one);
                                        }
                                    } catch (const std::exception&) {
                                    }
                                    return out;
                                },
                                looked, ListReading::CheckingText(names.front())))
        return; // given up: nothing added
    try {
        for (qsizetype j = 0; j < names.size(); ++j) {
            // A name that is not UTF-8 is not found by the text it arrives as: say why.
            if (size_t(j) >= looked.size()) {
                CheckDroppedName(names[j]);
                throw RuntimeError("Path not found");
            }
            const Looked& one = looked[size_t(j)];
            const Entry e = DroppedEntry(names[j], one.kind);
            AppendEntry(e.title, e.kind, e.path, &one.facts);
            added << LastItemKey();
        }
    } catch (const DropRefused& refused) {
        // The same text, and which name and why.
        MsgError(EntryFailedText + QStringLiteral("\r\n\r\n") + DropRefusedText(refused));
    } catch (const std::exception&) {
        // One message for the whole drop; the entries added before the failure stay.
        MsgError(EntryFailedText);
    }
    if (!added.isEmpty()) {
        UndoStack->push(new AddEntriesCommand(lvView->ListItems(), added));
        showAdded(added.constLast());
    }
    DataChanged = true;
}
