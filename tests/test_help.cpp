// The help window on the help file the build makes: its contents and index lead to pages
// that exist, its full-text search finds a word typed into it and marks it on the page,
// and a file that is no help file is refused. Driven with real key events and clicks.

#include "platform/runtime/HelpWindow.h"
#include "support/AppFont.h"
#include "support/TempDir.h"

#include <QApplication>
#include <QDesktopServices>
#include <QFile>
#include <QImage>
#include <QLineEdit>
#include <QListWidget>
#include <QProcess>
#include <QRegularExpression>
#include <QResource>
#include <QScreen>
#include <QTabWidget>
#include <QTest>
#include <QTextBrowser>
#include <QTextDocument>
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
    QTreeWidgetItem* keys =
        help.Contents()->findItems(QStringLiteral("キー操作"), Qt::MatchExactly).value(0);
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

// A help file whose pages name what is not theirs: the device that never ends, other
// local files, an address of any scheme. Only its own page and picture load; a link out
// reaches the desktop for the web and mail only.
class HostileHelp : public QObject {
    Q_OBJECT
public slots:
    void opened(const QUrl& url) { urls << url; }

public:
    QList<QUrl> urls;
};

TEST(HelpFile, LoadsNothingButItsOwnPagesAndOpensOnlyWebAndMailLinks) {
    TempDir tmp;
    QImage picture(8, 8, QImage::Format_RGB32);
    picture.fill(Qt::red);
    tmp.mkdir(QStringLiteral("help"));
    ASSERT_TRUE(picture.save(tmp.file(QStringLiteral("help/own.png"))));
    const QString secret = tmp.write(QStringLiteral("secret.txt"), "SECRET-LOCAL-TEXT");
    // A picture outside the help file, of a colour nothing else on the page has.
    QImage outside(8, 8, QImage::Format_RGB32);
    outside.fill(QColor(0, 240, 0));
    const QString outsidePath = tmp.file(QStringLiteral("outside.png"));
    ASSERT_TRUE(outside.save(outsidePath));
    tmp.write(QStringLiteral("help/contents.txt"), "Home\thome.html\n");
    const QStringList links = {QStringLiteral("file:///dev/zero"),
                               QUrl::fromLocalFile(secret).toString(),
                               secret,
                               QStringLiteral("../secret.txt"),
                               QStringLiteral("x-foo:bar"),
                               QStringLiteral("https://example.org/"),
                               QStringLiteral("mailto:someone@example.org")};
    QString html = QStringLiteral("<html><head><title>Hostile</title>"
                                  "<link rel=\"stylesheet\" href=\"file:///dev/zero\"></head><body>"
                                  "<p>start</p><img src=\"own.png\"><img src=\"file:///dev/zero\">"
                                  "<img src=\"/dev/zero\"><img src=\"../../../../../../dev/zero\">"
                                  "<img src=\"%1\"><img src=\"%2\">")
                       .arg(outsidePath, QUrl::fromLocalFile(outsidePath).toString());
    for (int i = 0; i < links.size(); ++i)
        html += QStringLiteral("<p><a href=\"%1\">link%2</a></p>").arg(links[i]).arg(i);
    html += QStringLiteral("</body></html>");
    tmp.write(QStringLiteral("help/home.html"), html.toUtf8());
    tmp.write(QStringLiteral("hostile.qrc"),
              "<RCC><qresource prefix=\"/\"><file>help/contents.txt</file>"
              "<file>help/home.html</file><file>help/own.png</file></qresource></RCC>");
    QProcess rcc;
    rcc.setWorkingDirectory(tmp.path());
    rcc.start(QStringLiteral(TANABX_RCC),
              {QStringLiteral("--binary"), QStringLiteral("--output"),
               QStringLiteral("hostile.hlp"), QStringLiteral("hostile.qrc")});
    ASSERT_TRUE(rcc.waitForFinished(60000) && rcc.exitCode() == 0)
        << rcc.readAllStandardError().toStdString();

    HostileHelp desktop;
    for (const char* scheme : {"http", "https", "mailto", "x-foo", "file"})
        QDesktopServices::setUrlHandler(QString::fromLatin1(scheme), &desktop, "opened");
    {
        HelpWindow help;
        QString error;
        ASSERT_TRUE(help.Load(tmp.file(QStringLiteral("hostile.hlp")), &error))
            << error.toStdString();
        help.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&help));
        QTextBrowser* browser = help.Browser();
        const QUrl home = browser->source();
        QTextDocument* doc = browser->document();
        EXPECT_TRUE(
            doc->resource(QTextDocument::ImageResource, QUrl(QStringLiteral("own.png"))).isValid());
        // A picture from outside is not read: at most a sign stands in its place.
        for (const QString& name : {QStringLiteral("file:///dev/zero"), QStringLiteral("/dev/zero"),
                                    QStringLiteral("../../../../../../dev/zero"), outsidePath}) {
            const QVariant got = doc->resource(QTextDocument::ImageResource, QUrl(name));
            EXPECT_TRUE(!got.isValid() || (got.typeId() == QMetaType::QImage &&
                                           got.value<QImage>().size() != outside.size()))
                << name.toStdString();
        }
        // Nor drawn: the text layout loads a picture by its name itself when the document
        // gives it none.
        const QImage drawn =
            browser->viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
        bool green = false;
        for (int y = 0; y < drawn.height() && !green; ++y)
            for (int x = 0; x < drawn.width() && !green; ++x)
                green = drawn.pixelColor(x, y) == QColor(0, 240, 0);
        EXPECT_FALSE(green) << "the picture outside the help file is drawn";

        // Each link clicked as a user would.
        for (int i = 0; i < links.size(); ++i) {
            SCOPED_TRACE(links[i].toStdString());
            const QTextCursor at = doc->find(QStringLiteral("link%1").arg(i));
            ASSERT_FALSE(at.isNull());
            QTextCursor middle(doc);
            middle.setPosition(at.selectionStart() + 2);
            browser->ensureCursorVisible();
            browser->setTextCursor(middle);
            browser->ensureCursorVisible();
            const QPoint point = browser->cursorRect(middle).center();
            QTest::mouseClick(browser->viewport(), Qt::LeftButton, {}, point);
            QCoreApplication::processEvents();
            EXPECT_EQ(browser->source(), home);
            EXPECT_FALSE(browser->toPlainText().contains(QStringLiteral("SECRET-LOCAL-TEXT")));
        }
    }
    for (const char* scheme : {"http", "https", "mailto", "x-foo", "file"})
        QDesktopServices::unsetUrlHandler(QString::fromLatin1(scheme));
    EXPECT_EQ(desktop.urls, (QList<QUrl>{QUrl(QStringLiteral("https://example.org/")),
                                         QUrl(QStringLiteral("mailto:someone@example.org"))}));
}

TEST(HelpFile, AFileTooLargeOrNotAFileIsRefusedWithAReason) {
    TempDir tmp;
    HelpWindow help;
    QFile large(tmp.file(QStringLiteral("large.hlp")));
    ASSERT_TRUE(large.open(QIODevice::WriteOnly) && large.resize(MaxHelpFileBytes + 1));
    large.close();
    for (const QString& path : {large.fileName(), QStringLiteral("/dev/zero")}) {
        QString error;
        EXPECT_FALSE(help.Load(path, &error)) << path.toStdString();
        EXPECT_FALSE(error.isEmpty());
    }
    EXPECT_TRUE(help.Load(HelpFile));
}

} // namespace

// At a large font the window wants more room than the screen has: it is kept within the
// screen's available area, beside the main window where there is room, else over it.
TEST(HelpPlacement, StaysOnTheScreenBesideOrOverTheMainWindow) {
    const QRect room = QGuiApplication::primaryScreen()->availableGeometry();
    const QRect owners[] = {QRect(room.left(), room.top(), 200, 150),
                            QRect(room.right() - 250, room.bottom() - 200, 200, 150)};
    for (const QRect& at : owners) {
        const AppFont large(20);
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
    QWidget owner;
    owner.setGeometry(room.left(), room.top(), 150, 100);
    owner.show();
    HelpWindow help;
    help.resize(300, 200);
    PlaceHelpWindow(&help, &owner);
    EXPECT_GE(help.x(), owner.frameGeometry().right());
    EXPECT_TRUE(room.contains(help.geometry()));
}

#include "test_help.moc"
