// The entry file opened at start is looked for and read on a worker while the window is
// used: one on a mount that does not answer keeps no window from coming, and one that has
// gone opens nothing, as it always did.

#include "entries/EntryChecks.h"
#include "entries/EntryFile.h"
#include "mainwindow/ListReading.h"
#include "mainwindow/frm_Main.h"
#include "platform/runtime/ListItems.h"
#include "platform/runtime/ListView.h"
#include "startup/Globals.h"
#include "startup/Main.h"
#include "support/StartFixture.h"

#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

using namespace platform;

namespace {

// The start, and the titles of the list it read.
class StartFileTest : public StartFixture {
protected:
    // The start's read and the filling of its list are over.
    static bool started() { return MainWindow() && !ListReading::Of(*MainWindow()).Loading(); }
    static QStringList titles() {
        QStringList out;
        const ListItems& items = MainWindow()->lvView->ListItems();
        for (int i = 1; i <= items.Count(); ++i)
            out << items.Item(i)->Text();
        return out;
    }
};

TEST_F(StartFileTest, TheWindowComesAndAnswersWhileTheStartFileDoesNotAnswer) {
    QByteArray bytes;
    ASSERT_TRUE(FormatEntryFile({{"mine", 2, tmp.path()}}, bytes));
    const QString list = tmp.write(QStringLiteral("list.tbx"), bytes);
    for (const bool giveUp : {false, true}) {
        SCOPED_TRACE(giveUp ? "Esc" : "answered");
        autoOpen(list);
        latch.hold(list);
        // Main returns at once: the window is there, its list empty, while the file waits.
        Main();
        ASSERT_TRUE(MainWindow());
        EXPECT_TRUE(MainWindow()->isVisible());
        ASSERT_TRUE(spinUntil([&] { return latch.waiting(list); }));
        EXPECT_TRUE(titles().isEmpty());
        if (giveUp)
            QTest::keyClick(MainWindow()->lvView, Qt::Key_Escape);
        else
            latch.release(list);
        ASSERT_TRUE(spinUntil(started));
        EXPECT_EQ(titles(), giveUp ? QStringList() : QStringList{QStringLiteral("mine")});
        EXPECT_EQ(DataPath, giveUp ? QString() : list);
        EXPECT_FALSE(MainWindow()->DataChanged);
        EXPECT_TRUE(svc.messages().empty());
        latch.release(list);
        delete MainWindow();
    }
}

TEST_F(StartFileTest, AStartFileThatIsNotThereOpensNothingWithoutAWord) {
    const QString gone = tmp.file(QStringLiteral("gone.tbx"));
    const QString folder = tmp.mkdir(QStringLiteral("folder.tbx"));
    const QString hidden = tmp.write(QStringLiteral(".hidden.tbx"), "");
    const struct {
        QString named; // on the command line, else the auto-open file
        QString path;
        QString opened;
    } cases[] = {{{}, gone, {}},
                 {{}, folder, {}},
                 {{}, hidden, hidden},
                 {gone, tmp.file(QStringLiteral("auto.tbx")), {}},
                 {folder, {}, {}}};
    tmp.write(QStringLiteral("auto.tbx"), "");
    for (const auto& c : cases) {
        SCOPED_TRACE((c.named + QStringLiteral(" | ") + c.path).toStdString());
        autoOpen(c.path);
        const QByteArray settings = tmp.read(QStringLiteral("Tanabx.ini"));
        svc.clear();
        Main(c.named);
        ASSERT_TRUE(spinUntil(started));
        EXPECT_EQ(DataPath, c.opened);
        EXPECT_TRUE(titles().isEmpty());
        EXPECT_TRUE(svc.messages().empty());
        EXPECT_FALSE(MainWindow()->DataChanged);
        EXPECT_EQ(tmp.read(QStringLiteral("Tanabx.ini")), settings);
        delete MainWindow();
    }
}

// The start's list, its look-ups begun while it was read, keeps them whatever comes
// after: another file opened and given up while they still run touches them in no way,
// even when its read goes on unheard and its entries are parsed.
TEST_F(StartFileTest, TheStartsLookUpsAreLeftAloneByAFileOpenedAndGivenUpLater) {
    QStringList startPaths, otherPaths;
    std::vector<Entry> startEntries, otherEntries;
    for (int i = 1; i <= 3; ++i) {
        startPaths << tmp.write(QStringLiteral("a%1.txt").arg(i), "x");
        startEntries.push_back({QStringLiteral("a%1").arg(i), 2, startPaths.back()});
        otherPaths << tmp.write(QStringLiteral("b%1.txt").arg(i), "x");
        otherEntries.push_back({QStringLiteral("b%1").arg(i), 2, otherPaths.back()});
    }
    QByteArray bytes;
    ASSERT_TRUE(FormatEntryFile(startEntries, bytes));
    const QString start = tmp.write(QStringLiteral("start.tbx"), bytes);
    ASSERT_TRUE(FormatEntryFile(otherEntries, bytes));
    const QString other = tmp.write(QStringLiteral("other.tbx"), bytes);
    autoOpen(start);
    latch.hold(start);
    for (const QString& path : startPaths)
        latch.hold(path); // the start's look-ups wait
    Main();
    ASSERT_TRUE(spinUntil([&] { return latch.waiting(start); }));

    latch.release(start);
    ASSERT_TRUE(spinUntil(started));
    EXPECT_TRUE(MainWindow()->lvView->ListItems().Item(1)->Pending());

    // Another file opened, its wait given up.
    latch.hold(other);
    QObject::connect(&ListReading::Of(*MainWindow()), &ListReading::BusyShown, MainWindow(),
                     [] { QTest::keyClick(MainWindow()->lvView, Qt::Key_Escape); });
    DataPath = other;
    MainWindow()->LoadData();
    QObject::disconnect(&ListReading::Of(*MainWindow()), &ListReading::BusyShown, nullptr,
                        nullptr);
    ASSERT_TRUE(spinUntil(started));
    EXPECT_EQ(DataPath, start);
    EXPECT_EQ(titles(), (QStringList{"a1", "a2", "a3"}));

    // The given-up read goes on, and its entries are parsed, while the start's look-ups
    // still wait.
    latch.release(other);
    ASSERT_TRUE(spinUntil([&] { return !latch.waiting(other); }));
    QTest::qWait(300);
    for (const QString& path : startPaths)
        latch.release(path);
    ASSERT_TRUE(WaitForEntryChecks(MainWindow()->lvView->ListItems()));
    const ListItems& items = MainWindow()->lvView->ListItems();
    for (int i = 1; i <= items.Count(); ++i) {
        EXPECT_FALSE(items.Item(i)->Pending()) << i;
        EXPECT_EQ(items.Item(i)->SubItems(1), QStringLiteral("ファイル")) << i;
    }
    EXPECT_EQ(titles(), (QStringList{"a1", "a2", "a3"}));
}

// Only the start treats a file that has gone so: opening one later still says so.
TEST_F(StartFileTest, AnEntryFileOpenedLaterThatIsNotThereIsStillReported) {
    autoOpen({});
    Main();
    ASSERT_TRUE(MainWindow());
    svc.clear();
    DataPath = tmp.file(QStringLiteral("gone.tbx"));
    MainWindow()->LoadData();
    EXPECT_FALSE(svc.messages().empty());
}

} // namespace
