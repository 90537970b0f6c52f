// Arranging and handling several entries: moves in the list's model and their undo,
// commands on a selection of many, the relinking of a shelf that travelled, and the
// second look when the window is activated again after a while.

#include "entries/Entry.h"
#include "entries/EntryChecks.h"
#include "entries/EntryUndo.h"
#include "entries/Relink.h"
#include "mainwindow/frm_Main.h"
#include "platform/runtime/ListView.h"
#include "platform/runtime/Services.h"
#include "startup/Globals.h"
#include "support/ScriptedServices.h"
#include "support/WindowFixture.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QFile>
#include <QItemSelectionModel>
#include <QTest>
#include <QUndoStack>
#include <gtest/gtest.h>
#include <memory>

using namespace platform;

namespace {

// The list's titles in order, as one text: "ABCD".
QString order(const ListItems& items) {
    QString s;
    // Items are numbered from 1, so the loop runs up to and including Count().
    for (int i = 1; i <= items.Count(); ++i)
        s += items.Item(i)->Text();
    return s;
}

// Each letter gives one entry: "AB" makes the keys KA and KB with the texts A and B. Keep the
// letters distinct, so that each key names one entry.
void fill(ListItems& items, const QString& titles) {
    for (QChar c : titles)
        items.Add(QStringLiteral("K") + c, QString(c));
}

} // namespace

// Each case starts from a fresh ABCDE, so none depends on the one before it.
TEST(MoveItems, MovesTheGivenItemsTogetherBeforeAPlace) {
    const struct {
        // Both the indexes and `before` count from 1 and mean places in the order before the move.
        // With {1} and 3, A goes in front of C, which gives BACDE, although A itself ends up at
        // place 2. A `before` of 6, one past the five entries, means the end.
        QList<int> indexes;
        int before;
        const char* expected; // "" when the order stays
    } cases[] = {
        {{1}, 3, "BACDE"},    // down, between two entries
        {{4}, 2, "ADBCE"},    // up
        {{1, 2}, 6, "CDEAB"}, // a block to the end
        {{2, 4}, 1, "BDACE"}, // two apart, to the start, in their own order
        {{4, 2}, 6, "ACEBD"}, // the order given does not matter
        {{2, 3}, 3, ""},      // before one of them: where they are
        {{2, 3}, 4, ""},      // just after them: where they are
        {{5}, 6, ""},         // the last to the end
        {{1, 3}, 3, "BACDE"}, // before a moved one: before the next that stays
    };
    for (const auto& c : cases) {
        ListItems items;
        fill(items, QStringLiteral("ABCDE"));
        const bool changed = items.MoveItems(c.indexes, c.before);
        // The empty text does double duty: it stands for the starting order here, and below it
        // says that MoveItems must return false.
        const QString expected =
            *c.expected ? QString::fromLatin1(c.expected) : QStringLiteral("ABCDE");
        EXPECT_EQ(order(items), expected) << c.before;
        EXPECT_EQ(changed, *c.expected != 0) << c.before;
        // A move must also renumber the items, so that Index() agrees with the place at which
        // Item() finds each of them.
        for (int i = 1; i <= items.Count(); ++i)
            EXPECT_EQ(items.Item(i)->Index(), i);
    }
    ListItems items;
    fill(items, QStringLiteral("AB"));
    // With two entries there is no item 3, and place 4 lies beyond the end, which is place 3. Both
    // are refused with an exception rather than clipped to the nearest valid value.
    EXPECT_THROW(items.MoveItems({3}, 1), std::exception);
    EXPECT_THROW(items.MoveItems({1}, 4), std::exception);
}

TEST(MoveItems, UndoAndRedoPutTheItemsBackAndTheSelectionFollows) {
    ListItems items;
    fill(items, QStringLiteral("ABCDEF"));
    // The selection model sits directly on the items, which are themselves a Qt model, so no view
    // is needed to see whether a move carries the selection along.
    QItemSelectionModel selection(&items);
    // Model rows count from 0 and item indexes from 1: rows 1 and 4 are B and E, the same two that
    // MoveEntries is given below as 2 and 5.
    selection.select(items.index(1, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    selection.select(items.index(4, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    // MoveEntries makes the move at once and returns the step that can undo it. The step belongs
    // to the caller, here the unique_ptr.
    std::unique_ptr<QUndoCommand> step(MoveEntries(items, {2, 5}, 1));
    ASSERT_NE(step, nullptr);
    step->redo(); // as the undo stack's push does: the move is done already
    EXPECT_EQ(order(items), QStringLiteral("BEACDF"));
    EXPECT_EQ(selection.selectedRows().size(), 2);
    // B and E now stand in rows 0 and 1. Had the selection stayed with the row numbers, it would
    // be on E and D.
    EXPECT_TRUE(selection.isRowSelected(0, {}) && selection.isRowSelected(1, {}));
    step->undo();
    EXPECT_EQ(order(items), QStringLiteral("ABCDEF"));
    EXPECT_TRUE(selection.isRowSelected(1, {}) && selection.isRowSelected(4, {}));
    // Unlike the first redo, this one has to make the move again, because the undo has taken it
    // back.
    step->redo();
    EXPECT_EQ(order(items), QStringLiteral("BEACDF"));
    EXPECT_EQ(MoveEntries(items, {1, 2}, 1), nullptr); // no step for no change
}

TEST(TakeItems, ManyRunsComeBackInPlaceWithOneStep) {
    // Few runs are told run by run, many as one reset: both come back whole.
    for (const int count : {7, 400}) {
        ListItems items;
        for (int i = 1; i <= count; ++i)
            items.Add(QStringLiteral("K%1").arg(i), QString::number(i));
        QList<int> every2nd;
        // Taking every second entry leaves no two taken ones side by side, so each is a run of its
        // own: 4 runs for 7 entries, 200 for 400.
        for (int i = 1; i <= count; i += 2)
            every2nd << i;
        // TakeItems removes the entries and hands them over, so the list is already short when the
        // command is built around them.
        DeleteEntriesCommand step(items, items.TakeItems(every2nd));
        step.redo(); // the first redo does nothing: the change was done
        // The even numbers stay: 2, 4 and 6 of 7, or 200 of 400. The first one left is therefore
        // "2".
        EXPECT_EQ(items.Count(), count / 2);
        EXPECT_EQ(items.Item(1)->Text(), QStringLiteral("2"));
        step.undo();
        // The count is asserted because the loop below uses Item(i) for each place up to `count`.
        ASSERT_EQ(items.Count(), count);
        for (int i = 1; i <= count; ++i) {
            EXPECT_EQ(items.Item(i)->Text(), QString::number(i));
            // The lookup by key has to be restored as well as the order: Find must return the very
            // item that stands at that place.
            EXPECT_EQ(items.Find(QStringLiteral("K%1").arg(i)), items.Item(i));
        }
        step.redo();
        EXPECT_EQ(items.Count(), count / 2);
    }
}

// A candidate is the folder followed by what is left of the path once some leading parts are
// dropped. The first path has five parts, so it gives five candidates, from all five parts down to
// memo.txt alone. A slash at the end of the folder is not doubled, and an empty path or folder
// gives no candidates.
TEST(Relink, CandidatesAreTheTrailingPartsUnderTheFolderLongestFirst) {
    const struct {
        const char* path;
        const char* folder;
        QStringList expected;
    } cases[] = {
        {"/media/a/STICK/docs/memo.txt",
         "/media/b/STICK",
         {"/media/b/STICK/media/a/STICK/docs/memo.txt", "/media/b/STICK/a/STICK/docs/memo.txt",
          "/media/b/STICK/STICK/docs/memo.txt", "/media/b/STICK/docs/memo.txt",
          "/media/b/STICK/memo.txt"}},
        // A path written on another system: its drive is no folder.
        {"E:\\tools\\run.exe",
         "/home/b/stick/",
         {"/home/b/stick/tools/run.exe", "/home/b/stick/run.exe"}},
        // Parts that would leave the folder or match a pattern give nothing.
        {"/x/../y/a*.txt", "/s", {}},
        {"/x/../y/a.txt", "/s", {"/s/y/a.txt", "/s/a.txt"}},
        {"", "/s", {}},
        {"/a/b", "", {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(RelinkCandidates(QString::fromUtf8(c.path), QString::fromUtf8(c.folder)),
                  c.expected)
            << c.path;
}

TEST(Relink, FindsTheLongestTrailingPartThatExists) {
    TempDir tmp;
    tmp.mkdir(QStringLiteral("docs"));
    const QString here = tmp.write(QStringLiteral("docs/memo.txt"), "m");
    // Both docs/memo.txt and memo.txt now exist under the folder. The link to docs/memo.txt must
    // take the first, since the longer match is tried before the bare file name.
    tmp.write(QStringLiteral("memo.txt"), "an unrelated file of the same name");
    tmp.write(QStringLiteral("other.txt"), "o");
    // The last field is left empty here; FindMovedFiles fills it in the links it returns.
    const std::vector<Relink> links = {
        {QStringLiteral("K1"), QStringLiteral("/gone/STICK/docs/memo.txt"), {}},
        {QStringLiteral("K2"), QStringLiteral("/gone/STICK/nothing.txt"), {}},
        {QStringLiteral("K3"), QStringLiteral("C:\\old\\other.txt"), {}},
    };
    const std::vector<Relink> found = FindMovedFiles(links, tmp.path());
    // Links without a match are left out and the others keep their order, so K3 follows K1
    // directly and K2 is missing.
    ASSERT_EQ(found.size(), 2u);
    EXPECT_EQ(found[0].key, QStringLiteral("K1"));
    EXPECT_EQ(found[0].found, here);
    EXPECT_EQ(found[1].key, QStringLiteral("K3"));
    EXPECT_EQ(found[1].found, tmp.file(QStringLiteral("other.txt")));
}

// Commands on a list of four files, some selected.
class ManyEntries : public WindowFixture {
protected:
    ManyEntries() : WindowFixture({.hiddenOption = true}) {}
    void SetUp() override {
        WindowFixture::SetUp();
        tmp.mkdir(QStringLiteral("sub"));
        for (const char* name : {"a.txt", "b.txt", "sub/c.txt", "sub/d.txt"})
            paths << tmp.write(QString::fromLatin1(name), "x");
        // Entry A gets paths[0] and D gets paths[3]: the list's index is always one more than the
        // index into `paths`.
        for (int i = 0; i < 4; ++i)
            access().AddEntry(QString(QChar('A' + i)), KindFile, paths[i]);
    }
    // Replaces the selection with the given entries and makes `current` the current one; both
    // count from 1. The two are set separately, so a test can have a current entry that is not
    // selected.
    void selectRows(const QList<int>& indexes, int current) {
        QItemSelectionModel* sel = main->lvView->CurrentView()->selectionModel();
        sel->clearSelection();
        for (int i : indexes)
            sel->select(items().IndexOf(items().Item(i)),
                        QItemSelectionModel::Select | QItemSelectionModel::Rows);
        // NoUpdate moves the current entry without touching the selection made above.
        sel->setCurrentIndex(items().IndexOf(items().Item(current)), QItemSelectionModel::NoUpdate);
    }
    QStringList paths;
};

TEST_F(ManyEntries, DeleteAsksOnceAndOneUndoBringsAllBack) {
    selectRows({1, 3, 4}, 3);
    // The answer has to be queued before the command runs, because the command asks its question
    // while it is running.
    svc.messageAnswers = {IDYES};
    main->Menu_Edit_Delete();
    ASSERT_EQ(svc.messages().size(), 1u);
    EXPECT_EQ(svc.messages()[0].text, QStringLiteral("削除しますか？"));
    EXPECT_EQ(order(items()), QStringLiteral("B"));
    EXPECT_TRUE(main->DataChanged);
    // Three entries go in a single step, which is why one undo below restores A, C and D together.
    EXPECT_EQ(access().UndoSteps().count(), 1);
    access().UndoCommand().trigger();
    EXPECT_EQ(order(items()), QStringLiteral("ABCD"));
    access().RedoCommand().trigger();
    EXPECT_EQ(order(items()), QStringLiteral("B"));
}

TEST_F(ManyEntries, CopyPutsEveryPathOnALineAndLocationOpensEachFolderOnce) {
    // The entries are selected out of order on purpose: the clipboard must still list the paths in
    // the order of the list.
    selectRows({4, 1, 2, 3}, 2);
    main->Menu_Edit_CopyPath();
    EXPECT_EQ(svc.clipboard, paths.join(QLatin1Char('\n')));

    access().LocationCommand().trigger();
    const auto many = svc.callsOf(QStringLiteral("ShowItems"));
    // Four files in two folders make two calls, each with its folder's files joined by line
    // breaks: a.txt and b.txt, then c.txt and d.txt from sub.
    ASSERT_EQ(many.size(), 2u);
    EXPECT_EQ(many[0].text, paths[0] + QLatin1Char('\n') + paths[1]);
    EXPECT_EQ(many[1].text, paths[2] + QLatin1Char('\n') + paths[3]);
    EXPECT_TRUE(svc.callsOf(QStringLiteral("ShowItem")).empty());
}

TEST_F(ManyEntries, EditAndOpenTakeTheCurrentEntry) {
    selectRows({1, 2, 4}, 4);
    EXPECT_EQ(main->lvView->SelectedItem(), items().Item(4));
    EXPECT_EQ(main->lvView->SelectedItems().size(), 3);
    main->lvView_DblClick();
    const auto opened = svc.callsOf(QStringLiteral("ShellExecute"));
    // Three entries are selected, yet only the current one, D, is opened.
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0].args.value(1), paths[3]);
    // A current entry that is not selected gives way to the first selected one.
    selectRows({2, 3}, 1);
    EXPECT_EQ(main->lvView->SelectedItem(), items().Item(2));
}

TEST_F(ManyEntries, CtrlUpAndDownMoveTheSelectionOnePlaceAsOneStepEach) {
    main->show();
    QApplication::setActiveWindow(main.get());
    // Key presses go to the view only as expected once the window is active and the view has the
    // focus, so the test stops here if activation fails.
    ASSERT_TRUE(QTest::qWaitForWindowActive(main.get()));
    QAbstractItemView* view = main->lvView->CurrentView();
    view->setFocus();
    selectRows({2, 3}, 3);
    // B and C move up together past A, which turns ABCD into BCAD.
    QTest::keyClick(view, Qt::Key_Up, Qt::ControlModifier);
    EXPECT_EQ(order(items()), QStringLiteral("BCAD"));
    QTest::keyClick(view, Qt::Key_Up, Qt::ControlModifier); // at the top: nothing
    EXPECT_EQ(order(items()), QStringLiteral("BCAD"));
    // The first press gives ABCD again and the second ADBC, with B and C staying together.
    QTest::keyClick(view, Qt::Key_Down, Qt::ControlModifier);
    QTest::keyClick(view, Qt::Key_Down, Qt::ControlModifier);
    EXPECT_EQ(order(items()), QStringLiteral("ADBC"));
    // One move up and two down make three steps. The press at the top changed nothing and so left
    // no step behind.
    EXPECT_EQ(access().UndoSteps().count(), 3);
    EXPECT_EQ(main->lvView->SelectedItems().size(), 2);
    // C was the current entry before the moves and still is, now at place 4.
    EXPECT_EQ(main->lvView->SelectedItem(), items().Find(items().Item(4)->Key()));
    access().UndoCommand().trigger();
    access().UndoCommand().trigger();
    access().UndoCommand().trigger();
    EXPECT_EQ(order(items()), QStringLiteral("ABCD"));
    // With each step undone the list counts as unchanged again, not merely as back in its old
    // order.
    EXPECT_FALSE(main->DataChanged);
}

// A shelf whose links point where its folder used to be.
class TravelledShelf : public WindowFixture {
protected:
    // Loading is put off so that SetUp can first write the entry file and point DataPath at it;
    // each test then calls load() itself.
    TravelledShelf() : WindowFixture({.load = false}) {}
    void SetUp() override {
        WindowFixture::SetUp();
        tmp.mkdir(QStringLiteral("docs"));
        memo = tmp.write(QStringLiteral("docs/memo.txt"), "m");
        // Three kinds of link: the first has a trailing part, docs/memo.txt, that exists beside
        // the entry file, the second has none, and the third already points at a real file.
        list = "memo,2,/old-mount/STICK/docs/memo.txt\r\n"
               "lost,2,/old-mount/STICK/lost.txt\r\n"
               "here,2," +
               memo.toUtf8() + "\r\n";
        DataPath = tmp.write(QStringLiteral("list.tbx"), list);
    }
    // The question may come after load() has returned, so this keeps the event loop running until
    // a message is recorded, for ten seconds at most.
    bool asked() {
        return QTest::qWaitFor([this] { return !svc.messages().empty(); }, 10000);
    }
    QString memo;
    QByteArray list;
};

TEST_F(TravelledShelf, YesRelinksWhatWasFoundInOneStep) {
    svc.messageAnswers = {IDYES};
    load();
    ASSERT_TRUE(asked());
    // Only the first link counts: the second was not found anywhere, and the third needs no
    // relinking.
    EXPECT_TRUE(svc.messages()[0].text.contains(QStringLiteral("1 件")));
    EXPECT_EQ(items().Item(1)->SubItems(2), memo);
    EXPECT_EQ(items().Item(2)->SubItems(2), QStringLiteral("/old-mount/STICK/lost.txt"));
    // Tag() is read only after the entry checks have finished, since they are what settles an
    // entry's kind.
    ASSERT_TRUE(WaitForEntryChecks(items()));
    EXPECT_EQ(items().Item(1)->Tag(), KindFile);
    EXPECT_TRUE(main->DataChanged);
    EXPECT_EQ(access().UndoSteps().count(), 1);
    access().UndoCommand().trigger();
    EXPECT_EQ(items().Item(1)->SubItems(2), QStringLiteral("/old-mount/STICK/docs/memo.txt"));
    // Undo brings back the kind together with the path, so the entry shows as broken again without
    // another wait for the checks.
    EXPECT_EQ(items().Item(1)->Tag(), KindBroken);
    EXPECT_FALSE(main->DataChanged);
}

TEST_F(TravelledShelf, NoChangesNothing) {
    svc.messageAnswers = {IDNO};
    load();
    ASSERT_TRUE(asked());
    // Waiting for the checks first makes sure that they, too, leave the path and the change flag
    // alone.
    ASSERT_TRUE(WaitForEntryChecks(items()));
    EXPECT_EQ(items().Item(1)->SubItems(2), QStringLiteral("/old-mount/STICK/docs/memo.txt"));
    EXPECT_FALSE(main->DataChanged);
    EXPECT_EQ(access().UndoSteps().count(), 0);
}

// The window left and activated again.
class BackAtTheWindow : public WindowFixture {
protected:
    BackAtTheWindow() : WindowFixture({.load = false}) {}
    void SetUp() override {
        WindowFixture::SetUp();
        memo = tmp.write(QStringLiteral("memo.txt"), "m");
        DataPath = tmp.write(QStringLiteral("list.tbx"), "memo,2," + memo.toUtf8() + "\r\n");
        load();
        // The first round of checks must be over, so that a later change of Tag() can only come
        // from coming back to the window.
        ASSERT_TRUE(WaitForEntryChecks(items()));
        ASSERT_EQ(items().Item(1)->Tag(), KindFile);
    }
    // The events are sent straight to the window, so this works without real focus changes. The
    // short wait lets work started by the activation get going before the checks are waited for.
    void leaveAndComeBack() {
        QEvent away(QEvent::WindowDeactivate);
        QApplication::sendEvent(main.get(), &away);
        QEvent back(QEvent::WindowActivate);
        QApplication::sendEvent(main.get(), &back);
        QTest::qWait(50);
        EXPECT_TRUE(WaitForEntryChecks(items()));
    }
    QString memo;
};

TEST_F(BackAtTheWindow, AReturnAfterTheIntervalLooksAgainAndABriefOneDoesNot) {
    QFile::remove(memo);
    leaveAndComeBack(); // the minute has not passed
    // The file is already gone, so a kind that still says file proves that no new check was made.
    EXPECT_EQ(items().Item(1)->Tag(), KindFile);
    // With an interval of 0, the next return is late enough to look again.
    access().SetRecheckAfterMs(0);
    leaveAndComeBack();
    EXPECT_EQ(items().Item(1)->Tag(), KindBroken);
    // A kind found by a check is not an edit: it must not mark the list as changed.
    EXPECT_FALSE(main->DataChanged);
    tmp.write(QStringLiteral("memo.txt"), "back");
    leaveAndComeBack();
    EXPECT_EQ(items().Item(1)->Tag(), KindFile);
}

TEST_F(BackAtTheWindow, AChangedEntryFileIsReadAgainOrAskedAboutOnce) {
    access().SetRecheckAfterMs(0);
    // The file gains a second entry while the list has no changes of its own, so it is read again
    // without a question.
    tmp.write(QStringLiteral("list.tbx"),
              "memo,2," + memo.toUtf8() + "\r\nnew,2," + memo.toUtf8() + "\r\n");
    leaveAndComeBack();
    EXPECT_TRUE(QTest::qWaitFor([this] { return items().Count() == 2; }, 10000));
    EXPECT_TRUE(svc.messages().empty());

    // With changes of its own the list asks, and a No is not asked again for the same file.
    main->lvView_OLEDragDrop(DataObject({memo}));
    ASSERT_TRUE(main->DataChanged);
    tmp.write(QStringLiteral("list.tbx"), "other,2," + memo.toUtf8() + "\r\n");
    svc.messageAnswers = {IDNO};
    leaveAndComeBack();
    ASSERT_TRUE(QTest::qWaitFor([this] { return !svc.messages().empty(); }, 10000));
    EXPECT_TRUE(svc.messages()[0].text.contains(QStringLiteral("読み込み直しますか")));
    // After the No all three entries stay, although the file now holds only one.
    EXPECT_EQ(items().Count(), 3);
    leaveAndComeBack();
    // A second question would need time to appear, so the test waits a little before checking that
    // there is still only one.
    QTest::qWait(200);
    EXPECT_EQ(svc.messages().size(), 1u);
    EXPECT_TRUE(main->DataChanged);
}
