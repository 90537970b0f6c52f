// Loading the entry list from a file, and appending single entries.

#include "entries/EntryChecks.h"
#include "entries/EntryFile.h"
#include "entries/EntryList.h"
#include "platform/runtime/FileSystem.h"
#include "platform/runtime/ListImages.h"
#include "platform/runtime/ListItems.h"
#include "platform/runtime/Screen.h"
#include "startup/Globals.h"
#include "support/ImageLists.h"
#include "support/ScriptedServices.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

using namespace platform;

namespace {

// Runs the loader and the single-entry append against real files in a temporary folder, on a list
// and two icon lists that the fixture owns. A test writes entries to list.tbx, loads that file,
// waits for the path checks to finish, and then compares items, images, status texts and message
// boxes. State ties the list, both icon lists and the last item number together, so both
// operations change the very objects the tests inspect. The two icon lists have to grow and shrink
// together, because an item uses one index for its large and its small picture.
class EntryList : public ::testing::Test, protected PresetImageLists {
protected:
    void SetUp() override {
        // Status texts are passed on to the sink while this option is on, so it has to be set for
        // the tests that compare the status list.
        HiddenOption = true;
        SetStatusMessageSink([this](const QString& text) { status << text; });
    }
    void TearDown() override {
        HiddenOption = false;
        // The sink's lambda captures this fixture, so it must be taken out before the fixture is
        // destroyed, or a later status text would write to a dead object.
        SetStatusMessageSink(nullptr);
    }

    QString writeList(const std::vector<Entry>& entries) {
        QByteArray bytes;
        // EXPECT is used because a gtest ASSERT returns without a value and so cannot stand in a
        // function that returns QString.
        EXPECT_TRUE(FormatEntryFile(entries, bytes));
        return dir.write("list.tbx", bytes);
    }

    void load(const QString& path) {
        LoadEntryList(state, path);
        // Tags, kind texts and images are compared right after load(), so the outstanding path
        // checks have to finish first. A failed ASSERT here leaves this helper but not the calling
        // test.
        ASSERT_TRUE(WaitForEntryChecks(items));
    }

    void expectImagesInStep() { ExpectImagesInStep(icon32, icon16); }

    TempDir dir;
    ListItems items;
    qint32 lastItemNo = -1;
    // State is declared after items and lastItemNo because members are built in declaration order
    // and it is tied to both. The icon lists belong to a base class and exist earlier still.
    EntryListState state{items, icon32, icon16, lastItemNo};
    QStringList status;
    ScriptedServices services;
};

} // namespace

TEST_F(EntryList, PresetsArePictures) {
    ASSERT_EQ(icon32.Count(), 5);
    for (int i = 1; i <= 5; ++i) {
        EXPECT_EQ(icon32.Pixmap(i).size(), QSize(32, 32)) << i;
        EXPECT_EQ(icon16.Pixmap(i).size(), QSize(16, 16)) << i;
    }
    EXPECT_EQ(icon32.IndexOfKey("TBX"), 5);
    EXPECT_EQ(icon16.IndexOfKey("TBX"), 5);
}

TEST_F(EntryList, LoadsEveryKindOfRecord) {
    const QString text = dir.write("notes.txt", "hello");
    const QString pdf = dir.write("paper.pdf", "%PDF");
    const QString folder = dir.mkdir("photos");
    const QString list = dir.write("other.TBX", "");
    const QString odd = dir.write("data.bin", "x");
    const QString back = dir.write("back.txt", "x");
    const QString backFolder = dir.mkdir("back-folder");
    const QString backList = dir.write("back.tbx", "");
    const QString hidden = dir.write(".hidden", "x");
    const QString missing = dir.file("gone.txt");
    const QString goneFolder = dir.file("gone-folder");

    // The stored kind is deliberately at odds with the disk in some records: Gone, Blank and Old
    // folder claim kind 2 or 1 without a usable path, while the three Back records are stored as 0
    // although their paths exist again.
    writeList({
        {"テキスト", 2, text},
        {"Folder", 1, folder},
        {"Gone", 2, missing},
        {"List", 9, list},
        {"Odd", 5, odd},
        {"Paper", 2, pdf},
        {"Blank", 2, "   "},
        {"Old folder", 1, goneFolder},
        {"Back", 0, back},
        {"Back folder", 0, backFolder},
        {"Back list", 0, backList},
        {"Hidden", 2, hidden},
    });
    // Images from an earlier load are dropped first.
    icon32.Add("KEY6", QIcon(icon32.Picture(1)));
    // If these extra images survived the load, the first file icon would land at 7 instead of the
    // 6 expected below.
    icon16.Add("KEY6", QIcon(icon16.Picture(1)));

    load(dir.file("list.tbx"));

    // Image numbers follow from the five presets: folders share 1, broken links 3 and TBX files 5,
    // while each other file gets its own picture in list order. So notes.txt takes 6, data.bin 7,
    // paper.pdf 8, back.txt 9 and .hidden 10. Kind 5 keeps its tag but is shown as a file.
    struct Row {
        const char* title;
        qint16 tag;
        const char* kindText;
        int image;
        QString path;
    } rows[] = {
        {"テキスト", 2, "ファイル", 6, text},
        {"Folder", 1, "フォルダ", 1, folder},
        {"Gone", 0, "リンク切れ", 3, missing},
        {"List", 9, "TBXファイル", 5, list},
        {"Odd", 5, "ファイル", 7, odd},
        {"Paper", 2, "ファイル", 8, pdf},
        {"Blank", 0, "リンク切れ", 3, "   "},
        {"Old folder", 0, "リンク切れ", 3, goneFolder},
        {"Back", 2, "ファイル", 9, back},
        {"Back folder", 1, "フォルダ", 1, backFolder},
        {"Back list", 9, "TBXファイル", 5, backList},
        {"Hidden", 2, "ファイル", 10, hidden},
    };
    // This has to stop the test on a mismatch, since the loop indexes rows by the item count.
    ASSERT_EQ(items.Count(), int(std::size(rows)));
    for (int i = 1; i <= items.Count(); ++i) {
        const Row& r = rows[i - 1];
        const ListItem* item = items.Item(i);
        SCOPED_TRACE(r.title);
        EXPECT_EQ(item->Key(), QStringLiteral("KEY@%1").arg(i));
        EXPECT_EQ(item->Text(), QString::fromUtf8(r.title));
        EXPECT_EQ(item->Tag(), r.tag);
        EXPECT_EQ(item->SubItems(1), QString::fromUtf8(r.kindText));
        EXPECT_EQ(item->Icon(), r.image);
        EXPECT_EQ(item->SmallIcon(), r.image);
        EXPECT_EQ(item->SubItems(2), r.path);
    }
    EXPECT_EQ(lastItemNo, 12);
    // Five presets plus five file icons make 10; the folders, broken links and TBX files added
    // none.
    EXPECT_EQ(icon16.Count(), 10);
    expectImagesInStep();
    for (int i = 6; i <= 10; ++i) {
        EXPECT_EQ(icon16.Key(i), QStringLiteral("KEY%1").arg(i));
        EXPECT_FALSE(icon32.Pixmap(i).isNull());
    }
    EXPECT_EQ(items.Icons(), &icon32);
    EXPECT_EQ(items.SmallIcons(), &icon16);
    EXPECT_EQ(status, QStringList{QStringLiteral("ロードされました。")});
    EXPECT_TRUE(services.messages().empty());
    EXPECT_EQ(MousePointer(), vbDefault);

    // Written back: broken links as 0, links that came back with their new kind.
    ASSERT_TRUE(WriteEntryList(items, dir.file("again.tbx")));
    std::vector<Entry> again;
    ASSERT_TRUE(ReadEntryFile(dir.file("again.tbx"), again));
    std::vector<qint16> kinds;
    for (const Entry& e : again)
        kinds.push_back(e.kind);
    // Positions 3, 7 and 8 went in as 2, 2 and 1 and come out as 0; positions 9 to 11 went in as 0
    // and come out as 2, 1 and 9.
    EXPECT_EQ(kinds, (std::vector<qint16>{2, 1, 0, 9, 5, 2, 0, 0, 2, 1, 9, 2}));
}

TEST_F(EntryList, EmptyDataPathAndEmptyFile) {
    icon32.Add("KEY6", QIcon(icon32.Picture(2)));
    icon16.Add("KEY6", QIcon(icon16.Picture(2)));
    items.Add("KEY@1", "stale");

    // With no path the load still empties the list, drops the sixth image and moves the number
    // from the fixture's -1 to 0, but it announces nothing.
    load(QString());
    EXPECT_EQ(items.Count(), 0);
    EXPECT_EQ(lastItemNo, 0);
    EXPECT_EQ(icon32.Count(), 5);
    EXPECT_EQ(icon16.Count(), 5);
    EXPECT_TRUE(status.isEmpty());

    load(dir.write("empty.tbx", ""));
    EXPECT_EQ(items.Count(), 0);
    EXPECT_EQ(lastItemNo, 0);
    // An empty file counts as a successful load, unlike an empty path. The single text comes from
    // this second load, as the first left the status list empty.
    EXPECT_EQ(status, QStringList{QStringLiteral("ロードされました。")});
    EXPECT_TRUE(services.messages().empty());
}

TEST_F(EntryList, UnreadableFileIsReported) {
    items.Add("KEY@1", "stale");
    const QString path = dir.file("missing.tbx");
    load(path);
    // The old entries are gone even though the file could not be read, so a failed load leaves an
    // empty list and not the previous one.
    EXPECT_EQ(items.Count(), 0);
    EXPECT_EQ(lastItemNo, 0);
    ASSERT_EQ(services.messages().size(), 1u);
    EXPECT_EQ(services.messages()[0].style, MB_ICONERROR | MB_OK);
    EXPECT_TRUE(services.messages()[0].text.contains(path));
    EXPECT_TRUE(status.isEmpty());
    EXPECT_EQ(MousePointer(), vbDefault);
}

TEST_F(EntryList, AppendsEntriesAfterTheLoadedOnes) {
    const QString text = dir.write("a.txt", "x");
    writeList({{"one", 2, text}, {"two", 1, dir.mkdir("f")}});
    load(dir.file("list.tbx"));
    ASSERT_EQ(lastItemNo, 2);
    items.Remove(2); // numbers of deleted items are not handed out again

    struct Case {
        qint16 kind;
        QString path;
        int image;
        const char* kindText;
    } cases[] = {
        {KindFile, text, 7, "ファイル"},
        {KindFolder, dir.path(), 1, "フォルダ"},
        {KindDataFile, dir.file("list.tbx"), 5, "TBXファイル"},
        {KindFile, dir.write("b.pdf", "x"), 8, "ファイル"},
    };
    // Counts key numbers separately from positions. After the removal one item is left, so the
    // first append gets KEY@3 at index 2. It also gets image 7 although its path already has image
    // 6: pictures are not shared between entries. Folder and TBX entries use presets, which leaves
    // 8 for b.pdf.
    int n = 2;
    for (const Case& c : cases) {
        ListItem& item = AppendEntryTo(state, QStringLiteral("entry"), c.kind, c.path);
        ++n;
        EXPECT_EQ(item.Key(), QStringLiteral("KEY@%1").arg(n));
        EXPECT_EQ(item.Index(), items.Count());
        EXPECT_EQ(item.Tag(), c.kind);
        EXPECT_EQ(item.Icon(), c.image);
        EXPECT_EQ(item.SmallIcon(), c.image);
        EXPECT_EQ(item.SubItems(1), QString::fromUtf8(c.kindText));
        EXPECT_EQ(item.SubItems(2), c.path);
    }
    EXPECT_EQ(lastItemNo, 6);
    EXPECT_EQ(icon16.Count(), 8);
    EXPECT_EQ(icon16.Key(8), QStringLiteral("KEY8"));
    expectImagesInStep();
}

TEST_F(EntryList, FailedAppendChangesNothing) {
    const QString text = dir.write("a.txt", "x");
    lastItemNo = 0;
    items.Add("KEY@1", "taken"); // the next key is not free
    // Number 0 makes KEY@1 the next key, which is taken. After the exception the item count, the
    // last number and both image lists must be as before, with no picture left behind for an entry
    // that does not exist.
    EXPECT_THROW(AppendEntryTo(state, "new", KindFile, text), RuntimeError);
    EXPECT_THROW(AppendEntryTo(state, "new", 5, text), RuntimeError);
    EXPECT_EQ(items.Count(), 1);
    EXPECT_EQ(lastItemNo, 0);
    EXPECT_EQ(icon16.Count(), 5);
    expectImagesInStep();

    // Full image lists: the entry still comes, shown with the page of text.
    lastItemNo = 1;
    // Counting one list is enough because each pass adds to both. The last number was set to 1
    // beforehand, so the append below gets the free key KEY@2 and meets just the image limit.
    while (icon16.Count() < ListImages::MaxImages) {
        icon16.Add(QString(), icon16.Picture(2));
        icon32.Add(QString(), icon32.Picture(2));
    }
    ListItem& item = AppendEntryTo(state, "late", KindFile, text);
    EXPECT_EQ(item.Icon(), PresetText);
    EXPECT_EQ(item.SmallIcon(), PresetText);
    EXPECT_EQ(icon16.Count(), ListImages::MaxImages);
    EXPECT_EQ(icon32.Count(), ListImages::MaxImages);
}

TEST(EntryKinds, KindTextAndKindFromPath) {
    EXPECT_EQ(KindText(0), QStringLiteral("リンク切れ"));
    EXPECT_EQ(KindText(1), QStringLiteral("フォルダ"));
    EXPECT_EQ(KindText(2), QStringLiteral("ファイル"));
    EXPECT_EQ(KindText(9), QStringLiteral("TBXファイル"));
    // Kinds without a text of their own, negative ones included, read as a file.
    EXPECT_EQ(KindText(5), QStringLiteral("ファイル"));
    EXPECT_EQ(KindText(-1), QStringLiteral("ファイル"));

    TempDir dir;
    EXPECT_EQ(KindFromPath(dir.mkdir("plain")), KindFolder);
    EXPECT_EQ(KindFromPath(dir.mkdir(".hidden")), KindFile); // attributes 18, not exactly 16
    // The extension is matched without regard to case.
    EXPECT_EQ(KindFromPath(dir.write("x.Tbx", "")), KindDataFile);
    EXPECT_EQ(KindFromPath(dir.write("x.txt", "")), KindFile);
}
