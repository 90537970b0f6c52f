// Looking up a loaded list's paths off the interface thread: the list shows at once, a
// look-up that hangs holds up nothing else, and answers land on the right items whatever
// happened to the list meanwhile.

#include "entries/EntryChecks.h"
#include "entries/EntryFile.h"
#include "entries/EntryList.h"
#include "mainwindow/frm_Main.h"
#include "platform/runtime/FileIcons.h"
#include "platform/runtime/FileSystem.h"
#include "platform/runtime/ListImages.h"
#include "platform/runtime/ListItems.h"
#include "platform/runtime/ListView.h"
#include "platform/runtime/PathProbe.h"
#include "platform/runtime/StatusBar.h"
#include "startup/Globals.h"
#include "support/ImageLists.h"
#include "support/ScriptedServices.h"
#include "support/TempDir.h"
#include "support/WindowFixture.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QImage>
#include <QImageReader>
#include <QMimeDatabase>
#include <QSet>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <gtest/gtest.h>
#include <malloc.h>
#include <mutex>
#include <thread>

using namespace platform;

namespace {

// Look-ups of held paths wait until the test releases them; the others run as usual.
class HeldChecks {
public:
    HeldChecks() {
        PathChecker::SetCheck([this](const QString& path) { return check(path); });
    }
    ~HeldChecks() {
        std::unique_lock lock(mutex_);
        held_.clear();
        changed_.notify_all();
        changed_.wait(lock, [this] { return active_ == 0; });
        lock.unlock();
        PathChecker::SetCheck(nullptr);
    }
    void hold(const QString& path) {
        std::lock_guard lock(mutex_);
        held_.insert(path);
    }
    void release(const QString& path) {
        std::lock_guard lock(mutex_);
        held_.remove(path);
        changed_.notify_all();
    }
    // Whether a look-up of `path` is waiting for its release right now.
    bool waiting(const QString& path) {
        std::lock_guard lock(mutex_);
        return waiting_.contains(path);
    }
    // Releases `path` once its look-up waits, and returns when the look-up has answered.
    void answer(const QString& path) {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [&] { return waiting_.contains(path); });
        held_.remove(path);
        changed_.notify_all();
        changed_.wait(lock, [&] { return done_.contains(path); });
    }

private:
    PathFacts check(const QString& path) {
        std::unique_lock lock(mutex_);
        ++active_;
        waiting_.insert(path);
        changed_.notify_all();
        changed_.wait(lock, [&] { return !held_.contains(path); });
        waiting_.remove(path);
        lock.unlock();
        PathFacts facts = ProbePath(path);
        lock.lock();
        done_.insert(path);
        --active_;
        changed_.notify_all();
        return facts;
    }

    std::mutex mutex_;
    std::condition_variable changed_;
    QSet<QString> held_;
    QSet<QString> waiting_;
    QSet<QString> done_;
    int active_ = 0;
};

// Runs the event loop until `done` holds, checked whenever `sender` emits `signal` (and
// at the end of the time allowed, which only a fault uses up).
template <class Sender, class Signal, class Pred>
bool waitFor(Sender* sender, Signal signal, Pred done, int timeoutMs = 10000) {
    if (done())
        return true;
    QEventLoop loop;
    QObject::connect(sender, signal, &loop, [&] {
        if (done())
            loop.quit();
    });
    QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
    loop.exec();
    return done();
}

QString writePicture(const TempDir& dir, const QString& name, QColor colour) {
    QImage image(24, 24, QImage::Format_ARGB32);
    image.fill(colour);
    const QString path = dir.file(name);
    EXPECT_TRUE(image.save(path, "PNG"));
    return path;
}

// The first picture an entry's own file adds, after the presets.
constexpr int FirstFileImage = PresetCount + 1;

QColor centreOf(const ListImages& images, int index) {
    return images.Pixmap(index).toImage().pixelColor(images.ImageSize().width() / 2,
                                                     images.ImageSize().height() / 2);
}

class EntryChecksTest : public ::testing::Test, protected PresetImageLists {
protected:
    void SetUp() override {
        view.SetIcons(&icon32);
        view.SetSmallIcons(&icon16);
    }

    void load(const std::vector<Entry>& entries) {
        QByteArray bytes;
        ASSERT_TRUE(FormatEntryFile(entries, bytes));
        LoadEntryList(state, dir.write("list.tbx", bytes));
    }
    ListItem* byTitle(const QString& title) {
        for (int i = 1; i <= items().Count(); ++i)
            if (items().Item(i)->Text() == title)
                return items().Item(i);
        return nullptr;
    }
    ListItems& items() { return view.ListItems(); }

    TempDir dir;
    ScriptedServices services;
    HeldChecks held;
    ListView view;
    qint32 lastItemNo = 0;
    EntryListState state{view.ListItems(), icon32, icon16, lastItemNo, &view};
};

TEST_F(EntryChecksTest, AHangingLookUpHoldsUpNothingElse) {
    const QString text = dir.write("a.txt", "x");
    const QString hanging = dir.write("hanging.pdf", "x");
    const QString folder = dir.mkdir("folder");
    const QString missing = dir.file("missing.txt");
    held.hold(hanging);

    // Loading returns with every entry shown as read, though one look-up cannot answer.
    load({{"text", 2, text}, {"hanging", 2, hanging}, {"folder", 1, folder}, {"gone", 2, missing}});
    ASSERT_EQ(items().Count(), 4);
    EXPECT_EQ(lastItemNo, 4);
    for (int i = 1; i <= 4; ++i)
        EXPECT_TRUE(items().Item(i)->Pending()) << i;
    EXPECT_EQ(items().Item(4)->Tag(), KindFile); // as read, until its look-up answers
    EXPECT_FALSE(items().data(items().index(0, 0), Qt::ToolTipRole).toString().isEmpty());
    // Pending entries are drawn greyed.
    const QImage drawn = qvariant_cast<QIcon>(items().data(items().index(2, 0), Qt::DecorationRole))
                             .pixmap(16)
                             .toImage();
    EXPECT_NE(drawn.convertToFormat(QImage::Format_ARGB32),
              icon16.Pixmap(PresetFolder).toImage().convertToFormat(QImage::Format_ARGB32));

    ASSERT_TRUE(waitFor(&items(), &QAbstractItemModel::dataChanged, [&] {
        return !byTitle("text")->Pending() && !byTitle("folder")->Pending() &&
               !byTitle("gone")->Pending();
    }));
    EXPECT_TRUE(held.waiting(hanging));
    ListItem* stuck = byTitle("hanging");
    EXPECT_TRUE(stuck->Pending());
    EXPECT_EQ(stuck->Tag(), KindFile);
    EXPECT_EQ(stuck->Icon(), PresetText);
    EXPECT_EQ(byTitle("text")->Icon(), FirstFileImage);
    EXPECT_EQ(byTitle("folder")->Tag(), KindFolder);
    EXPECT_EQ(byTitle("gone")->Tag(), KindBroken);
    EXPECT_EQ(byTitle("gone")->SubItems(1), QStringLiteral("リンク切れ"));
    EXPECT_EQ(EntryChecks::Of(items()).Outstanding(), 1);

    // Saved meanwhile, the unanswered entry keeps the kind it was read with.
    ASSERT_TRUE(WriteEntryList(items(), dir.file("saved.tbx")));
    std::vector<Entry> saved;
    ASSERT_TRUE(ReadEntryFile(dir.file("saved.tbx"), saved));
    ASSERT_EQ(saved.size(), 4u);
    EXPECT_EQ(saved[1].kind, KindFile);
    EXPECT_EQ(saved[3].kind, KindBroken);

    held.release(hanging);
    ASSERT_TRUE(WaitForEntryChecks(items()));
    EXPECT_FALSE(stuck->Pending());
    EXPECT_EQ(stuck->Icon(), FirstFileImage + 1);
    EXPECT_EQ(stuck->SubItems(1), QStringLiteral("ファイル"));
    ExpectImagesInStep(icon32, icon16);
}

// A list filled a slice at a time has its paths looked up while it fills: answers that
// come before their items are in wait for them, and every file still gets its picture in
// list order.
TEST_F(EntryChecksTest, AnswersThatComeBeforeTheirItemsWaitForThem) {
    std::vector<Entry> entries;
    QStringList paths;
    for (int i = 1; i <= 6; ++i) {
        paths << dir.write(QStringLiteral("f%1.txt").arg(i), "x");
        entries.push_back({QStringLiteral("file %1").arg(i), 2, paths.back()});
    }
    QByteArray bytes;
    ASSERT_TRUE(FormatEntryFile(entries, bytes));
    const QString list = dir.write("list.tbx", bytes);
    for (const QString& path : paths)
        held.hold(path);

    EntryListFill fill(state, list, TakeEntryFile(list));
    ASSERT_TRUE(fill.More(2));
    ASSERT_TRUE(fill.More(2)); // the look-ups start with the second slice
    ASSERT_EQ(items().Count(), 4);
    // The last two answer first, before their items are in; then the others.
    for (int i : {5, 6, 1, 2, 3, 4})
        held.answer(paths[i - 1]);
    ASSERT_TRUE(waitFor(&items(), &QAbstractItemModel::dataChanged,
                        [&] { return EntryChecks::Of(items()).Outstanding() == 2; }));
    QCoreApplication::processEvents();
    for (int i = 1; i <= 4; ++i)
        EXPECT_FALSE(items().Item(i)->Pending()) << i;

    EXPECT_FALSE(fill.More(100));
    fill.Finish();
    ASSERT_TRUE(WaitForEntryChecks(items()));
    for (int i = 1; i <= 6; ++i) {
        EXPECT_FALSE(items().Item(i)->Pending()) << i;
        EXPECT_EQ(items().Item(i)->Icon(), FirstFileImage + i - 1) << i;
        EXPECT_EQ(items().Item(i)->SubItems(1), QStringLiteral("ファイル")) << i;
    }
    ExpectImagesInStep(icon32, icon16);
}

TEST_F(EntryChecksTest, LookUpsRunNoFurtherAheadOfTheFillThanTheirLead) {
    // A long list's answers would otherwise pile up, facts and all, while its items are
    // still going in.
    constexpr int inFirst = 20;
    constexpr int lead = int(EntryChecks::LeadJobs);
    constexpr int count = inFirst + 3 * lead;
    std::vector<Entry> entries;
    for (int i = 1; i <= count; ++i)
        entries.push_back(
            {QStringLiteral("e%1").arg(i), 2, dir.file(QStringLiteral("x%1").arg(i))});
    QByteArray bytes;
    ASSERT_TRUE(FormatEntryFile(entries, bytes));
    const QString list = dir.write("list.tbx", bytes);
    std::atomic<int> looked{0};
    PathChecker::SetCheck([&looked](const QString& path) {
        ++looked;
        return ProbePath(path);
    });

    EntryListFill fill(state, list, TakeEntryFile(list));
    ASSERT_TRUE(fill.More(inFirst / 2));
    ASSERT_TRUE(fill.More(inFirst / 2)); // the look-ups start with the second slice
    QElapsedTimer waited;
    waited.start();
    while (looked.load() < lead && waited.elapsed() < 20000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    // Given time to run further if they could.
    while (waited.elapsed() < 300)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    EXPECT_GE(looked.load(), lead);
    EXPECT_LE(looked.load(), inFirst + lead);

    EXPECT_FALSE(fill.More(count));
    // Every item is in now, but the answers are not taken while the interface thread is
    // busy: the look-ups stop again until they are.
    const int before = looked.load();
    fill.Finish();
    waited.restart();
    while (looked.load() < before + lead / 4 && waited.elapsed() < 20000)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_LE(looked.load(), inFirst + 2 * lead);
    ASSERT_TRUE(WaitForEntryChecks(items()));
    EXPECT_EQ(looked.load(), count);
    for (int i : {1, inFirst + lead, count})
        EXPECT_EQ(items().Item(i)->SubItems(1), QStringLiteral("リンク切れ")) << i;
    PathChecker::SetCheck(nullptr);
}

TEST_F(EntryChecksTest, LookUpsBegunWhileTheFileIsReadAreTakenOverNotMadeAgain) {
    // More entries than are looked up ahead: the rest are looked up as the list fills.
    constexpr int lead = int(EntryChecks::LeadJobs);
    constexpr int count = lead + 700;
    std::vector<Entry> entries;
    const QString file = dir.write("here.txt", "x");
    for (int i = 1; i <= count; ++i)
        entries.push_back({QStringLiteral("e%1").arg(i), 2,
                           i % 3 == 0 ? file : dir.file(QStringLiteral("gone%1").arg(i))});
    QByteArray bytes;
    ASSERT_TRUE(FormatEntryFile(entries, bytes));
    const QString list = dir.write("list.tbx", bytes);
    std::mutex mutex;
    QHash<QString, int> looked;
    std::atomic<int> total{0};
    PathChecker::SetCheck([&](const QString& path) {
        {
            std::lock_guard lock(mutex);
            ++looked[path];
        }
        ++total;
        return ProbePath(path);
    });

    // The file read on a thread of its own, as the window reads it.
    auto ahead = std::make_shared<EntryLookAhead>();
    EntryListRead read;
    std::thread reader([&read, &list, feed = ahead->ReaderFeed()] {
        read = ReadEntryList(list, feed.get());
    });
    reader.join();
    QElapsedTimer waited;
    waited.start();
    while (total.load() < lead && waited.elapsed() < 20000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    // Up to the lead, before any item exists.
    EXPECT_EQ(total.load(), lead);

    EntryListFill fill(state, list, std::move(read), ahead);
    ahead.reset();
    while (fill.More(1000))
        QCoreApplication::processEvents();
    fill.Finish();
    ASSERT_TRUE(WaitForEntryChecks(items()));
    PathChecker::SetCheck(nullptr);

    // Each entry once: the file a third of them share, once for each of them.
    EXPECT_EQ(total.load(), count);
    EXPECT_EQ(looked.value(file), count / 3);
    int twice = 0;
    for (auto it = looked.cbegin(); it != looked.cend(); ++it)
        twice += it.key() != file && it.value() > 1 ? 1 : 0;
    EXPECT_EQ(twice, 0);
    for (int i : {1, 3, lead - 1, lead, lead + 1, count}) {
        const ListItem* item = items().Item(i);
        EXPECT_FALSE(item->Pending()) << i;
        EXPECT_EQ(item->SubItems(1),
                  i % 3 == 0 ? QStringLiteral("ファイル") : QStringLiteral("リンク切れ"))
            << i;
    }
    ExpectImagesInStep(icon32, icon16);
}

// Every look-up answered is told once for each load (the search for moved files follows
// it), also when a turn of the event loop that gives answers comes after the last one.
TEST_F(EntryChecksTest, EveryLookUpAnsweredIsToldOncePerLoad) {
    QSignalSpy told(&EntryChecks::Of(items()), &EntryChecks::AllAnswered);
    for (const int count : {0, 3}) {
        SCOPED_TRACE(count);
        told.clear();
        std::vector<Entry> entries;
        for (int i = 1; i <= count; ++i)
            entries.push_back({QStringLiteral("e%1").arg(i), 2, dir.file(QStringLiteral("x%1").arg(i))});
        QByteArray bytes;
        ASSERT_TRUE(FormatEntryFile(entries, bytes));
        const QString list = dir.write("list.tbx", bytes);
        auto ahead = std::make_shared<EntryLookAhead>();
        EntryListRead read = ReadEntryList(list, ahead->ReaderFeed().get());
        EntryListFill fill(state, list, std::move(read), ahead);
        while (fill.More(1000))
            QCoreApplication::processEvents();
        fill.Finish();
        ASSERT_TRUE(WaitForEntryChecks(items()));
        QTest::qWait(100); // the turns still queued
        EXPECT_EQ(told.count(), 1);
    }
}

TEST_F(EntryChecksTest, LookUpsAheadOfAReadGivenUpAreNotMade) {
    std::atomic<int> looked{0};
    PathChecker::SetCheck([&looked](const QString& path) {
        ++looked;
        return ProbePath(path);
    });
    auto ahead = std::make_shared<EntryLookAhead>();
    const std::shared_ptr<EntryLookAhead::Feed> feed = ahead->ReaderFeed();
    ahead.reset(); // the window let go of them: the reader goes on unheard
    std::thread reader([&] {
        for (int i = 0; i < 3000; ++i)
            feed->Add(dir.file(QStringLiteral("x%1").arg(i)));
        feed->Finish();
    });
    reader.join();
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_EQ(looked.load(), 0);
    EXPECT_EQ(feed->Handed(), 0u);
    PathChecker::SetCheck(nullptr);
}

TEST_F(EntryChecksTest, AnswersOutOfOrderLandOnTheirItemsAfterASortAndADelete) {
    const QString red = writePicture(dir, "red.png", Qt::red);
    const QString green = writePicture(dir, "green.png", Qt::green);
    const QString blue = writePicture(dir, "blue.png", Qt::blue);
    const QString folder = dir.mkdir("folder");
    const QString missing = dir.file("missing");
    for (const QString& p : {red, green, blue, folder, missing})
        held.hold(p);

    load({{"a red", 2, red},
          {"b green", 2, green},
          {"c folder", 1, folder},
          {"d blue", 2, blue},
          {"e missing", 1, missing}});
    view.SetSelectedItem(byTitle("c folder"));
    view.SetSortKey(0);
    view.SetSortOrder(1); // descending: e, d, c, b, a
    view.SetSorted(true);
    view.SetSorted(false);
    items().Remove(byTitle("b green")->Key());
    ASSERT_EQ(items().Item(1)->Text(), QStringLiteral("e missing"));

    // The last entry of the file answers first, the first one last.
    for (const QString& p : {missing, blue, green, folder, red})
        held.answer(p);
    ASSERT_TRUE(WaitForEntryChecks(items()));

    ListItem* r = byTitle("a red");
    ListItem* b = byTitle("d blue");
    EXPECT_EQ(byTitle("e missing")->Tag(), KindBroken);
    EXPECT_EQ(byTitle("c folder")->Tag(), KindFolder);
    EXPECT_EQ(byTitle("c folder")->Icon(), PresetFolder);
    EXPECT_EQ(view.SelectedItem(), byTitle("c folder"));
    EXPECT_EQ(icon16.Count(), PresetCount + 2); // the deleted entry's answer added no picture
    ExpectImagesInStep(icon32, icon16);
    EXPECT_EQ(centreOf(icon32, r->Icon()), QColor(Qt::red));
    EXPECT_EQ(centreOf(icon16, r->SmallIcon()), QColor(Qt::red));
    EXPECT_EQ(centreOf(icon32, b->Icon()), QColor(Qt::blue));
    for (int i = 1; i <= items().Count(); ++i)
        EXPECT_FALSE(items().Item(i)->Pending()) << i;
}

TEST_F(EntryChecksTest, AnswersToAnEarlierLoadOrAnEditedEntryAreDropped) {
    const QString first = dir.write("first.txt", "x");
    const QString other = dir.write("other.txt", "x");
    held.hold(first);
    load({{"one", 2, first}});

    // Loaded again: the old look-up's answer has no item to go to.
    load({{"one", 2, other}, {"two", 1, dir.path()}});
    held.release(first);
    ASSERT_TRUE(WaitForEntryChecks(items()));
    EXPECT_EQ(items().Count(), 2);
    EXPECT_EQ(icon16.Count(), PresetCount + 1);
    EXPECT_EQ(items().Item(1)->Icon(), FirstFileImage);

    // An entry given its look while its look-up runs keeps that look.
    held.hold(other);
    load({{"one", 2, other}});
    SetEntryLook(*items().Item(1), KindFolder, 0, icon32, icon16);
    held.release(other);
    ASSERT_TRUE(WaitForEntryChecks(items()));
    EXPECT_EQ(items().Item(1)->Tag(), KindFolder);
    EXPECT_EQ(icon16.Count(), PresetCount);
}

TEST_F(EntryChecksTest, LookUpsStillToAnswerHoldLittlePerEntry) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "the sanitizers' allocator keeps no arena figures";
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
    GTEST_SKIP() << "the sanitizers' allocator keeps no arena figures";
#endif
#endif
    // Every entry of a long list is waiting for its look-up, none of its items in the
    // list yet; what waits with each is room for its pictures in both image lists and,
    // for the few whose look-ups are handed to the workers, a slot and the worker's copy
    // of the path's handle: not a job, a slot or an answer's worth of facts for each.
    const QString path = dir.write("held.txt", "x");
    held.hold(path);
    constexpr int count = 100000;
    EntryChecks& checks = EntryChecks::Of(items());
    // In use on this thread, the large blocks included.
    const auto inUse = [] {
        const struct mallinfo2 m = mallinfo2();
        return double(m.uordblks + m.hblkhd);
    };
    const double before = inUse();
    checks.StartList(
        icon32, icon16, count,
        [&path](size_t i) {
            return std::optional(EntryChecks::Job{QString(), path, 2, false, qint32(i + 1)});
        },
        0);
    const double perEntry = (inUse() - before) / count;
    RecordProperty("bytes_per_waiting_entry", QString::number(perEntry).toStdString());
    EXPECT_LT(perEntry, 60.0);
    checks.Forget();
    held.release(path);
}

TEST_F(EntryChecksTest, HugeInputCostsWhatItShows) {
    // A file far too large to be a shelf (sparse: it takes no room) is refused at once.
    const QString huge = dir.file("huge.tbx");
    {
        QFile f(huge);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        ASSERT_TRUE(f.resize(4LL * MaxEntryFileBytes));
    }
    LoadEntryList(state, huge);
    EXPECT_EQ(items().Count(), 0);
    ASSERT_EQ(services.messages().size(), 1u);
    EXPECT_TRUE(services.messages()[0].text.contains(huge));
    EXPECT_FALSE(LastSeenEntryFile(huge).complete); // a save asks before replacing it

    // A title of megabytes stays whole in its entry; the views get what a cell can show.
    const QString title(1 << 20, QChar(0x3042));
    load({{title, 1, dir.path()}});
    ASSERT_TRUE(WaitForEntryChecks(items()));
    EXPECT_EQ(items().Item(1)->Text(), title);
    const QString shown = items().data(items().index(0, 0), Qt::DisplayRole).toString();
    EXPECT_EQ(shown.size(), ListItems::DisplayLimit);
    EXPECT_TRUE(title.startsWith(shown));
}

TEST(PathProbe, OneLookUpGivesExistenceKindAndPicture) {
    TempDir dir;
    QImage wide(200, 100, QImage::Format_RGB32);
    wide.fill(Qt::darkCyan);
    ASSERT_TRUE(wide.save(dir.file("wide.png"), "PNG"));
    dir.write("run.desktop", "[Desktop Entry]\nName=x\nIcon=text-x-generic\n");
    dir.mkdir(".hidden");

    const PathFacts picture = ProbePath(dir.file("wide.png"));
    EXPECT_TRUE(picture.present);
    EXPECT_TRUE(picture.regular);
    EXPECT_EQ(picture.attributes, 0);
    EXPECT_EQ(picture.picture.size(), QSize(MaxPictureSide, MaxPictureSide / 2));

    EXPECT_EQ(ProbePath(dir.file("run.desktop")).launcherIcon, QStringLiteral("text-x-generic"));
    EXPECT_EQ(ProbePath(dir.file(".hidden")).attributes, vbDirectory | vbHidden);
    EXPECT_EQ(ProbePath(dir.path()).attributes, vbDirectory);
    EXPECT_FALSE(ProbePath(dir.file("none")).present);
    EXPECT_FALSE(ProbePath(QStringLiteral("  ")).present);
    // A wildcard searches the folder, as the lookup does.
    EXPECT_TRUE(ProbePath(dir.file("*.png")).present);
    EXPECT_FALSE(ProbePath(dir.file("*.jpg")).present);

    // Both image lists take the one decoded picture: the pictures share their data.
    PresetImageLists lists;
    const int index = AppendFileImage(lists.icon32, lists.icon16, dir.file("wide.png"), picture);
    ASSERT_EQ(index, FirstFileImage);
    EXPECT_EQ(lists.icon32.Picture(index).cacheKey(), lists.icon16.Picture(index).cacheKey());
}

// A PNG whose header claims a picture far too large to be an icon.
QByteArray hugePngHeader() {
    auto crc = [](const QByteArray& data) {
        quint32 c = 0xFFFFFFFFu;
        for (char ch : data) {
            c ^= quint8(ch);
            for (int k = 0; k < 8; ++k)
                c = (c >> 1) ^ (0xEDB88320u & (0u - (c & 1u)));
        }
        return c ^ 0xFFFFFFFFu;
    };
    auto be32 = [](quint32 v) {
        QByteArray b(4, '\0');
        for (int i = 0; i < 4; ++i)
            b[i] = char(v >> (24 - 8 * i));
        return b;
    };
    const QByteArray ihdr =
        QByteArray("IHDR") + be32(30000) + be32(30000) + QByteArray("\x08\x06\x00\x00\x00", 5);
    const QByteArray idat("IDAT");
    return QByteArray("\x89PNG\r\n\x1a\n", 8) + be32(13) + ihdr + be32(crc(ihdr)) + be32(0) + idat +
           be32(crc(idat));
}

TEST(PathProbe, APictureTooLargeForAnIconGetsTheIconOfItsType) {
    TempDir dir;
    const QString path = dir.write("huge.png", hugePngHeader());
    const PathFacts facts = ProbePath(path);
    EXPECT_TRUE(facts.present);
    EXPECT_EQ(QImageReader(path).size(), QSize(30000, 30000));
    EXPECT_TRUE(facts.picture.isNull());
    HICON own;
    {
        KnownPath known(path, facts);
        own = ExtractIconA(0, path, 0);
    }
    EXPECT_EQ(own, 0u);
    PresetImageLists lists;
    EXPECT_EQ(AppendFileImage(lists.icon32, lists.icon16, path, facts),
              FirstFileImage); // the picture type's icon
}

class MainWindowChecks : public WindowFixture {
protected:
    MainWindowChecks() : WindowFixture({.load = false}) {}

    HeldChecks held;
};

TEST_F(MainWindowChecks, TheStatusBarNamesAFolderThatDoesNotAnswerAndClosingDoesNotWait) {
    const QString slow = tmp.mkdir(QStringLiteral("slow"));
    const QString path = slow + QStringLiteral("/report.txt");
    held.hold(path);
    QByteArray bytes;
    ASSERT_TRUE(FormatEntryFile({{"report", 2, path}, {"here", 1, tmp.path()}}, bytes));
    DataPath = tmp.write(QStringLiteral("list.tbx"), bytes);

    main = std::make_unique<frm_Main>();
    main->LoadData();
    ASSERT_EQ(items().Count(), 2);
    StatusBar* bar = main->StatusBar1;
    ASSERT_TRUE(waitFor(
        &EntryChecks::Of(items()), &EntryChecks::Stalled,
        [&] { return bar->PanelText(1).contains(slow); }, EntryChecks::StallMs * 3));
    EXPECT_TRUE(items().Item(1)->Pending());

    // The window goes while its look-up still hangs; the answer, when it comes, has
    // nowhere to go.
    main.reset();
    held.release(path);
}

} // namespace

TEST(PathProbe, TypesByNameAgreeWithTheTypeDatabase) {
    const QMimeDatabase db;
    const QStringList names = {
        "README", "Makefile", "makefile", "GNUmakefile", "core", "prog1234", ".bashrc", "ChangeLog",
        "COPYING", "Dockerfile", "INSTALL", "notes.txt", "a.tar.gz", "photo.JPG", "x.cpp",
        "CMakeLists.txt", "run.sh", "Doc.ODT", "README1234", "ReadMe-first", "draft~", "old%",
        "file,v", "123", "B.TAR.GZ", "x.c", "y.tar.xz", "z.gz", "a.b.c.pdf",
        // suffixes beyond ASCII, whose case folding is not one code unit for one
        QString::fromUtf8("写真.ＰＮＧ"), QString::fromUtf8("ΑΡΧΕΙΟ.ΤΧΤ"), QString::fromUtf8("x.İ"),
        QString::fromUtf8("y.\U00010400")};
    QStringList expected;
    for (const QString& name : names)
        expected << db.mimeTypeForFile(QStringLiteral("/some/where/") + name,
                                       QMimeDatabase::MatchExtension)
                        .name();
    for (qsizetype i = 0; i < names.size(); ++i)
        EXPECT_EQ(MimeTypeNameOf(QStringLiteral("/some/where/") + names[i]), expected[i])
            << names[i].toStdString();
    // Several threads at once, each asking in its own order, as the workers do.
    std::vector<std::thread> threads;
    std::atomic<int> wrong{0};
    for (int t = 0; t < 8; ++t)
        threads.emplace_back([&, t] {
            for (int round = 0; round < 50; ++round)
                for (qsizetype k = 0; k < names.size(); ++k) {
                    const qsizetype i = (k * (t + 1) + round) % names.size();
                    if (MimeTypeNameOf(QStringLiteral("/d/") + names[i]) != expected[i])
                        ++wrong;
                }
        });
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(wrong.load(), 0);
}

TEST(PathProbe, PictureNamesByTheirLastSuffixInAnyCase) {
    const struct {
        const char* path;
        bool picture;
    } cases[] = {
        {"/p/a.png", true},       {"/p/a.PNG", true},
        {"/p/a.Png", true},       {"/p/a.txt.png", true},
        {"/p/a.png.txt", false},  {"/p/.png", false},
        {"/p/x.png/file", false}, {"/p/x.png/", false},
        {"/p/png", false},        {"/p/a.", false},
        {"/p/a.pn", false},       {"/p/a.pngx", false},
        {"/p/a.ＰＮＧ", false},   {"", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(IsPictureName(QString::fromUtf8(c.path)), c.picture) << c.path;
    // Every format the readers know counts, in either case.
    for (const QByteArray& format : QImageReader::supportedImageFormats()) {
        const QString suffix = QString::fromLatin1(format);
        EXPECT_TRUE(IsPictureName(QStringLiteral("/p/a.") + suffix.toUpper())) << format.data();
        EXPECT_TRUE(IsPictureName(QStringLiteral("/p/a.") + suffix.toLower())) << format.data();
    }
}
