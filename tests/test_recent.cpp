// Recent shelves: which files the File menu offers, in which order, what their file
// holds for them, and what choosing one does.

#include "entries/EntryChecks.h"
#include "entries/EntryFile.h"
#include "mainwindow/RecentShelves.h"
#include "mainwindow/frm_Main.h"
#include "platform/runtime/ListView.h"
#include "platform/runtime/MenuArray.h"
#include "platform/runtime/Services.h"
#include "startup/Globals.h"
#include "support/ScriptedServices.h"
#include "support/WindowFixture.h"

#include <QAction>
#include <QMenu>
#include <gtest/gtest.h>

using namespace platform;

namespace {

class RecentTest : public WindowFixture {
protected:
    RecentTest() : WindowFixture({.load = false}) {}
    void SetUp() override {
        WindowFixture::SetUp();
        defaults = tmp.read(QStringLiteral("Tanabx.ini"));
        load();
    }
    void TearDown() override {
        // No look-up may outlive the list it answers.
        EXPECT_TRUE(WaitForEntryChecks(items()));
        WindowFixture::TearDown();
    }
    // A one-entry list named `name`.
    QString list(const QString& name) {
        const QString memo = tmp.write(QStringLiteral("memo.txt"), "memo");
        return tmp.write(name, "memo,2," + memo.toUtf8() + "\r\n");
    }
    void open(const QString& path) {
        svc.fileAnswers = {path};
        main->OpenData();
    }
    // The File menu's items after its own seven, as shown.
    QStringList recentItems() {
        emit main->mnu_100x->Menu()->aboutToShow();
        QStringList shown;
        const QList<QAction*> all = main->mnu_100x->Menu()->actions();
        for (qsizetype i = 7; i < all.size(); ++i)
            shown << (all[i]->isSeparator() ? QStringLiteral("-") : all[i]->text());
        return shown;
    }

    QByteArray defaults;
};

TEST_F(RecentTest, OpenedAndSavedFilesComeFirstUpToEight) {
    EXPECT_EQ(recentItems(), QStringList());
    const QString a = list(QStringLiteral("a.tbx"));
    open(a);
    // In a file of their own: the settings file keeps its one section as it was.
    EXPECT_EQ(tmp.read(QStringLiteral("Tanabx.recent")),
              "[Recent]\r\nFile1=" + a.toUtf8() + "\r\n");
    EXPECT_EQ(tmp.read(QStringLiteral("Tanabx.ini")), defaults);
    EXPECT_EQ(recentItems(), (QStringList{"-", "&1 " + a}));

    // Saved under a new name: that one is first now.
    const QString b = tmp.file(QStringLiteral("b & c.tbx"));
    svc.fileAnswers = {b};
    main->RenData();
    EXPECT_EQ(RecentShelves(), (QStringList{b, a}));
    EXPECT_EQ(recentItems(),
              (QStringList{"-", "&1 " + tmp.file(QStringLiteral("b && c.tbx")), "&2 " + a}));

    QStringList opened{b, a};
    for (int i = 1; i <= 8; ++i) {
        const QString next = list(QStringLiteral("%1.tbx").arg(i));
        open(next);
        opened.prepend(next);
    }
    EXPECT_EQ(RecentShelves(), opened.mid(0, 8));
    // Opening one again moves it to the front without a second mention.
    open(opened[5]);
    const QStringList now = RecentShelves();
    EXPECT_EQ(now.size(), 8);
    EXPECT_EQ(now.first(), opened[5]);
    EXPECT_EQ(now.count(opened[5]), 1);
    EXPECT_EQ(recentItems().size(), 9);
    EXPECT_EQ(recentItems().at(8).left(3), QStringLiteral("&8 "));
}

TEST_F(RecentTest, TheFileOpenedAtStartIsNotWritten) {
    const QString a = list(QStringLiteral("a.tbx"));
    main.reset();
    DataPath = a;
    main = std::make_unique<frm_Main>();
    main->Form_Load();
    EXPECT_EQ(items().Count(), 1);
    EXPECT_EQ(tmp.read(QStringLiteral("Tanabx.ini")), defaults);
    // Nothing changed, so the refresh writes nothing, but it reads the file again.
    main->Menu_Action3000(ViewMenu::Refresh);
    EXPECT_EQ(RecentShelves(), QStringList{a});
}

// Only a file that is there joins the list: one opened from an entry after it has gone
// is not remembered, whether the entry's look-up has noticed yet or not.
TEST_F(RecentTest, AnEntryFileThatHasGoneIsNotRemembered) {
    const QString gone = list(QStringLiteral("gone.tbx"));
    QByteArray bytes;
    ASSERT_TRUE(FormatEntryFile({{"gone", 9, gone}}, bytes));
    open(tmp.write(QStringLiteral("shelf.tbx"), bytes));
    const QStringList before = RecentShelves();
    ASSERT_TRUE(WaitForEntryChecks(items()));
    QFile::remove(gone);
    select(1);
    main->lvView_DblClick();
    EXPECT_EQ(DataPath, gone);
    EXPECT_EQ(RecentShelves(), before);
}

TEST_F(RecentTest, ChoosingOneAsksAboutChangesAndDropsAFileThatIsGone) {
    const QString a = list(QStringLiteral("a.tbx"));
    const QString b = list(QStringLiteral("b.tbx"));
    open(a);
    open(b);
    ASSERT_EQ(RecentShelves(), (QStringList{b, a}));

    // A changed list: the question first; No opens the file without saving.
    main->lvView_OLEDragDrop(DataObject({a}));
    ASSERT_EQ(items().Count(), 2);
    svc.clear();
    svc.messageAnswers = {IDNO};
    access().RecentCommand(2).trigger();
    ASSERT_EQ(svc.messages().size(), 1u);
    EXPECT_EQ(svc.messages()[0].text,
              QStringLiteral("データが保存されていません。\r\n\r\n保存しますか？"));
    EXPECT_EQ(DataPath, a);
    EXPECT_EQ(items().Count(), 1);
    EXPECT_EQ(RecentShelves(), (QStringList{a, b}));

    // Gone since: reported like a failed open, taken off, the list kept.
    QFile::remove(b);
    main->SaveData(); // the list loaded from a, unchanged again
    ASSERT_FALSE(main->DataChanged);
    svc.clear();
    access().RecentCommand(2).trigger();
    ASSERT_EQ(svc.messages().size(), 1u);
    EXPECT_EQ(svc.messages()[0].text, QStringLiteral("ファイルが見つかりませんでした。"));
    EXPECT_EQ(svc.messages()[0].style, MB_ICONWARNING);
    EXPECT_EQ(DataPath, a);
    EXPECT_EQ(RecentShelves(), QStringList{a});
    EXPECT_EQ(recentItems(), (QStringList{"-", "&1 " + a}));
}

} // namespace
