// The help window on the help file the build makes: its contents and index lead to pages
// that exist, its full-text search finds a word typed into it and marks it on the page,
// and a file that is no help file is refused. Driven with real key events and clicks.

#include "platform/HelpWindow.h"
#include "support/TempDir.h"

#include <QApplication>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QRegularExpression>
#include <QResource>
#include <QScreen>
#include <QTabWidget>
#include <QTest>
#include <QTextBrowser>
#include <QTreeWidget>
#include <gtest/gtest.h>

using namespace platform;

namespace {

const QString HelpFile = QStringLiteral(TANABX_HELP_FILE);

// Types text of any script as real key events, one character each.
void typeText(QWidget* w, const QString& text) {
    for (const QChar c : text)
        QTest::sendKeyEvent(QTest::Click, w, Qt::Key_unknown, QString(c), Qt::NoModifier);
}

class HelpTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(QFile::exists(HelpFile)) << HelpFile.toStdString();
        ASSERT_TRUE(help.Load(HelpFile));
        help.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&help));
    }
    QString page() const { return help.Browser()->toPlainText(); }

    HelpWindow help;
};

TEST_F(HelpTest, OpensAtItsHomePageWithTheContents) {
    EXPECT_EQ(help.windowTitle(), QStringLiteral("タナボックス ヘルプ"));
    EXPECT_TRUE(page().contains(QStringLiteral("エントリ")));
    ASSERT_GT(help.Contents()->topLevelItemCount(), 5);
    // A click on a topic shows its page.
    QTreeWidgetItem* keys = help.Contents()->findItems(QStringLiteral("キー操作"), Qt::MatchExactly).value(0);
    ASSERT_NE(keys, nullptr);
    help.Contents()->scrollToItem(keys);
    const QRect r = help.Contents()->visualItemRect(keys);
    QTest::mouseClick(help.Contents()->viewport(), Qt::LeftButton, {}, r.center());
    EXPECT_TRUE(page().contains(QStringLiteral("Shift+F10"))) << page().left(200).toStdString();
}

TEST_F(HelpTest, SearchFindsTheWordTypedAndMarksItOnThePage) {
    help.Tabs()->setCurrentIndex(HelpWindow::SearchTab);
    typeText(help.SearchField(), QStringLiteral("エントリ"));
    QTest::keyClick(help.SearchField(), Qt::Key_Return);
    QListWidget* results = help.SearchResults();
    ASSERT_GT(results->count(), 3);
    ASSERT_TRUE(results->item(0)->flags() & Qt::ItemIsEnabled);

    // Opening a result from the keyboard shows that page with the word selected.
    results->setFocus();
    results->setCurrentRow(1);
    const QString title = results->item(1)->text();
    QTest::keyClick(results, Qt::Key_Return);
    EXPECT_EQ(help.Browser()->documentTitle(), title);
    EXPECT_EQ(help.Browser()->textCursor().selectedText(), QStringLiteral("エントリ"));
    EXPECT_FALSE(help.Browser()->extraSelections().isEmpty());

    // Every word must be on a page; a word of no page says so.
    help.SearchField()->clear();
    typeText(help.SearchField(), QStringLiteral("エントリ 並べ替え"));
    QTest::keyClick(help.SearchField(), Qt::Key_Return);
    const int both = results->count();
    EXPECT_GE(both, 1);
    EXPECT_LT(both, 5);
    help.SearchField()->clear();
    typeText(help.SearchField(), QStringLiteral("存在しない語句ですよ"));
    QTest::keyClick(help.SearchField(), Qt::Key_Return);
    ASSERT_EQ(results->count(), 1);
    EXPECT_FALSE(results->item(0)->flags() & Qt::ItemIsEnabled);
}

TEST_F(HelpTest, IndexNarrowsToTheTypedKeywordAndOpensIt) {
    help.Tabs()->setCurrentIndex(HelpWindow::IndexTab);
    const int all = help.IndexList()->count();
    typeText(help.IndexField(), QStringLiteral("名前を付けて"));
    int shown = 0;
    for (int i = 0; i < all; ++i)
        shown += help.IndexList()->item(i)->isHidden() ? 0 : 1;
    EXPECT_EQ(shown, 1);
    QTest::keyClick(help.IndexField(), Qt::Key_Return);
    EXPECT_EQ(help.Browser()->source().fileName(), QStringLiteral("files.html"));
    EXPECT_EQ(help.Browser()->source().fragment(), QStringLiteral("saveas"));
    // The contents follow to that topic.
    ASSERT_NE(help.Contents()->currentItem(), nullptr);
    EXPECT_EQ(help.Contents()->currentItem()->text(0), QStringLiteral("名前を付けて保存"));
}

// Every topic of the contents and every keyword leads to a page of the file, and to an
// anchor that page holds.
TEST(HelpFile, EveryTopicAndKeywordLeadsToAPlaceThatExists) {
    HelpWindow help;
    ASSERT_TRUE(help.Load(HelpFile));
    ASSERT_TRUE(QResource::registerResource(HelpFile, QStringLiteral("/help-check")));
    const QStringList targets = help.Targets();
    ASSERT_GT(targets.size(), 50);
    for (const QString& target : targets) {
        QFile page(QStringLiteral(":/help-check/help/") + target.section(QLatin1Char('#'), 0, 0));
        ASSERT_TRUE(page.open(QIODevice::ReadOnly)) << target.toStdString();
        const QString html = QString::fromUtf8(page.readAll());
        const QString anchor = target.section(QLatin1Char('#'), 1);
        if (!anchor.isEmpty()) {
            EXPECT_TRUE(html.contains(QStringLiteral("name=\"%1\"").arg(anchor)))
                << target.toStdString();
        }
        // Links between pages lead to pages of the file too.
        static const QRegularExpression link(QStringLiteral("href=\"([^\"#]+)"));
        for (auto m = link.globalMatch(html); m.hasNext();) {
            const QString to = m.next().captured(1);
            EXPECT_TRUE(QFile::exists(QStringLiteral(":/help-check/help/") + to))
                << target.toStdString() << " -> " << to.toStdString();
        }
    }
    QResource::unregisterResource(HelpFile, QStringLiteral("/help-check"));
}

TEST(HelpFile, AFileThatIsNoHelpFileIsRefused) {
    TempDir tmp;
    HelpWindow help;
    EXPECT_FALSE(help.Load(tmp.write(QStringLiteral("Tanabx.hlp"), "not a help file")));
    EXPECT_FALSE(help.Load(tmp.file(QStringLiteral("missing.hlp"))));
    EXPECT_TRUE(help.Targets().isEmpty());
    // A real one loads in the same window afterwards.
    EXPECT_TRUE(help.Load(HelpFile));
}

} // namespace

// At a large font the window wants more room than the screen has: it is kept within the
// screen's available area, beside the main window where there is room, else over it.
TEST(HelpPlacement, StaysOnTheScreenBesideOrOverTheMainWindow) {
    const QFont old = QApplication::font();
    QFont large = old;
    large.setPointSizeF(20);
    QApplication::setFont(large);
    const QRect room = QGuiApplication::primaryScreen()->availableGeometry();
    const QRect owners[] = {QRect(room.left(), room.top(), 200, 150),
                            QRect(room.right() - 250, room.bottom() - 200, 200, 150)};
    for (const QRect& at : owners) {
        QWidget owner;
        owner.setGeometry(at);
        owner.show();
        HelpWindow help;
        ASSERT_GT(help.width(), room.width()) << "the window fits at 20 pt: nothing to test";
        PlaceHelpWindow(&help, &owner);
        help.show();
        QApplication::processEvents();
        EXPECT_TRUE(room.contains(help.frameGeometry()))
            << help.frameGeometry().x() << "," << help.frameGeometry().y() << " "
            << help.frameGeometry().width() << "x" << help.frameGeometry().height();
    }
    // Room to the right of a small window at the left edge, at the default font.
    QApplication::setFont(old);
    QWidget owner;
    owner.setGeometry(room.left(), room.top(), 150, 100);
    owner.show();
    HelpWindow help;
    help.resize(300, 200);
    PlaceHelpWindow(&help, &owner);
    EXPECT_GE(help.x(), owner.frameGeometry().right());
    EXPECT_TRUE(room.contains(help.geometry()));
}
