// The file dialogs list names that are not UTF-8, which Qt's own listing leaves out, and
// refuse them with the name and the reason when chosen: the program keeps its paths as
// text. The real dialogs, driven with key presses and clicks on a real folder whose names
// are made from bytes.

#include "platform/desktop/DialogNames.h"
#include "platform/runtime/Services.h"
#include "support/TempDir.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLineEdit>
#include <QListView>
#include <QMessageBox>
#include <QTest>
#include <QTimer>
#include <QTreeView>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <functional>
#include <sys/stat.h>
#include <unistd.h>

using namespace platform;

namespace {

TEST(DialogNames, ShownWithReplacementCharactersAndEscapedByte) {
    struct Case {
        QByteArray bytes;
        bool undecodable;
        QString shown, escaped;
    };
    const Case cases[] = {
        {"plain.tbx", false, QStringLiteral("plain.tbx"), QStringLiteral("plain.tbx")},
        {"\xe3\x83\xa1\xe3\x83\xa2.tbx", false, QStringLiteral("メモ.tbx"),
         QStringLiteral("メモ.tbx")},
        // Code page 932 bytes of メモ, as an old disk holds them.
        {"\x83\x81\x83\x82.tbx", true, QStringLiteral("\uFFFD\uFFFD\uFFFD\uFFFD.tbx"),
         QStringLiteral("\\x83\\x81\\x83\\x82.tbx")},
        {"caf\xe9", true, QStringLiteral("caf\uFFFD"), QStringLiteral("caf\\xE9")},
        // An overlong slash and a lone surrogate are no UTF-8 either.
        {"a\xc0\xafz", true, QStringLiteral("a\uFFFD\uFFFDz"), QStringLiteral("a\\xC0\\xAFz")},
        {"\xed\xa0\x80", true, QStringLiteral("\uFFFD\uFFFD\uFFFD"),
         QStringLiteral("\\xED\\xA0\\x80")},
        // A cut character at the end.
        {"x\xe3\x83", true, QStringLiteral("x\uFFFD\uFFFD"), QStringLiteral("x\\xE3\\x83")},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(IsUndecodableName(c.bytes), c.undecodable) << c.bytes.toStdString();
        EXPECT_EQ(ShownName(c.bytes), c.shown) << c.bytes.toStdString();
        EXPECT_EQ(EscapedName(c.bytes), c.escaped) << c.bytes.toStdString();
    }
}

// A folder with files named by bytes: plain.tbx, CP932 bytes of メモ.tbx, caf\xE9.txt, and
// a folder named caf\xE9.
class DialogNamesTest : public ::testing::Test {
protected:
    void SetUp() override {
        folder = QFile::encodeName(dir.path());
        plain = dir.write(QStringLiteral("plain.tbx"), "x");
        for (const QByteArray& name :
             {QByteArray("\x83\x81\x83\x82.tbx"), QByteArray("caf\xe9.txt")}) {
            const int fd = ::open((folder + '/' + name).constData(), O_CREAT | O_WRONLY, 0644);
            ASSERT_GE(fd, 0);
            ASSERT_EQ(::write(fd, "12345", 5), 5);
            ::close(fd);
        }
        ASSERT_EQ(::mkdir((folder + "/caf\xe9").constData(), 0755), 0);
    }
    // Qt cannot remove what it cannot name.
    void TearDown() override {
        ::unlink((folder + "/\x83\x81\x83\x82.tbx").constData());
        ::unlink((folder + "/caf\xe9.txt").constData());
        ::rmdir((folder + "/caf\xe9").constData());
    }

    static QListView* listOf(QFileDialog* dlg) {
        return dlg->findChild<QListView*>(QStringLiteral("listView"));
    }
    // The names the dialog's list shows, once the added ones are there.
    static QStringList shown(QFileDialog* dlg) {
        QListView* list = listOf(dlg);
        QStringList names;
        const QModelIndex root = list->rootIndex();
        for (int row = 0; row < list->model()->rowCount(root); ++row)
            names << list->model()->index(row, 0, root).data().toString();
        names.sort();
        return names;
    }
    static QModelIndex rowNamed(QFileDialog* dlg, const QString& name) {
        QListView* list = listOf(dlg);
        const QModelIndex root = list->rootIndex();
        for (int row = 0; row < list->model()->rowCount(root); ++row)
            if (list->model()->index(row, 0, root).data().toString() == name)
                return list->model()->index(row, 0, root);
        return {};
    }
    static QAbstractButton* okOf(QFileDialog* dlg) {
        auto* box = dlg->findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"));
        for (QAbstractButton* b : box->buttons())
            if (box->buttonRole(b) == QDialogButtonBox::AcceptRole)
                return b;
        return nullptr;
    }
    // Runs `step` once the dialog is up and its folder listed with the added names.
    static void whenListed(const std::function<void(QFileDialog*)>& step) {
        QTimer::singleShot(0, [step] {
            auto* dlg = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            ASSERT_TRUE(dlg);
            EveryNameModel* model = EveryNameModelOf(*dlg);
            ASSERT_TRUE(model);
            QTRY_VERIFY_WITH_TIMEOUT(model->listed(), 20000);
            step(dlg);
        });
    }
    // Does `act`, which opens a message box over the dialog: returns the box's text and
    // closes it.
    static QString messageOf(const std::function<void()>& act) {
        QString text;
        QTimer::singleShot(0, [&text] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box)
                return;
            text = box->text();
            box->accept();
        });
        act();
        return text;
    }

    TempDir dir;
    QByteArray folder;
    QString plain;
    const QString memo = QStringLiteral("\uFFFD\uFFFD\uFFFD\uFFFD.tbx");
    const QString cafe = QStringLiteral("caf\uFFFD");
};

TEST_F(DialogNamesTest, OpenListsTheNameAndRefusesItByClickKeyAndDoubleClickThenTakesAnother) {
    OpenFileName ofn;
    ofn.lpstrFilter = QStringLiteral("登録データ(*.tbx)");
    ofn.lpstrFile = QStringLiteral("*.tbx");
    ofn.lpstrInitialDir = dir.path();
    ofn.lpstrTitle = QStringLiteral("登録データを開く");
    ofn.Flags = OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST;

    QStringList listed;
    QString fieldAfterClick, byKey, byDoubleClick, tip;
    QStringList listedAfterSort;
    bool okEnabled = false, openAfterRefusals = false;
    whenListed([&](QFileDialog* dlg) {
        QTRY_VERIFY_WITH_TIMEOUT(rowNamed(dlg, QStringLiteral("plain.tbx")).isValid(), 20000);
        listed = shown(dlg);
        QListView* list = listOf(dlg);
        const QModelIndex row = rowNamed(dlg, memo);
        if (!row.isValid())
            return dlg->reject();
        tip = row.data(Qt::ToolTipRole).toString();
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(row).center());
        auto* field = dlg->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        fieldAfterClick = field->text();
        okEnabled = okOf(dlg)->isEnabled();
        field->setFocus();
        byKey = messageOf([&] { QTest::keyClick(field, Qt::Key_Return); });
        byDoubleClick = messageOf([&] {
            QTest::mouseDClick(list->viewport(), Qt::LeftButton, {},
                               list->visualRect(row).center());
        });
        openAfterRefusals = dlg->isVisible();
        // Sorted by a column with the name selected, the list keeps it.
        dlg->findChild<QTreeView*>(QStringLiteral("treeView"))
            ->sortByColumn(1, Qt::DescendingOrder);
        QApplication::processEvents();
        listedAfterSort = shown(dlg);
        // Another file is still taken as usual.
        field->setFocus();
        field->selectAll();
        QTest::keyClicks(field, QStringLiteral("plain.tbx"));
        QTest::keyClick(field, Qt::Key_Return);
    });
    ASSERT_TRUE(services().GetOpenFileName(ofn));
    EXPECT_EQ(ofn.lpstrFile, plain);
    // The name Qt leaves out is there; the filter still hides the .txt file.
    EXPECT_EQ(listed, (QStringList{cafe, QStringLiteral("plain.tbx"), memo}));
    EXPECT_EQ(listedAfterSort, listed);
    EXPECT_EQ(tip, QStringLiteral("UTF-8 ではない名前: \\x83\\x81\\x83\\x82.tbx"));
    EXPECT_EQ(fieldAfterClick, memo);
    EXPECT_TRUE(okEnabled);
    EXPECT_TRUE(openAfterRefusals);
    for (const QString& said : {byKey, byDoubleClick}) {
        EXPECT_TRUE(said.startsWith(ShownName(folder + "/\x83\x81\x83\x82.tbx") +
                                    QStringLiteral("\n(") + dir.path() +
                                    QStringLiteral("/\\x83\\x81\\x83\\x82.tbx)")))
            << said.toStdString();
        EXPECT_TRUE(said.contains(QStringLiteral("ファイル名が UTF-8 ではありません")))
            << said.toStdString();
    }
}

TEST_F(DialogNamesTest, SaveAndFolderDialogsRefuseTheNameAsWell) {
    // Save as: the list shows the name under every filter, choosing it to overwrite is refused.
    OpenFileName ofn;
    ofn.lpstrFilter = QStringLiteral("すべてのファイル(*.*)");
    ofn.lpstrFile = QStringLiteral("*.*");
    ofn.lpstrInitialDir = dir.path();
    ofn.lpstrTitle = QStringLiteral("名前を付けて保存");
    ofn.Flags = OFN_PATHMUSTEXIST | OFN_OVERWRITEPROMPT;
    QStringList listed;
    QString refused;
    whenListed([&](QFileDialog* dlg) {
        QTRY_VERIFY_WITH_TIMEOUT(rowNamed(dlg, QStringLiteral("plain.tbx")).isValid(), 20000);
        listed = shown(dlg);
        QListView* list = listOf(dlg);
        const QModelIndex row = rowNamed(dlg, QStringLiteral("caf\uFFFD.txt"));
        if (!row.isValid())
            return dlg->reject();
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(row).center());
        refused = messageOf([&] { okOf(dlg)->click(); });
        dlg->reject();
    });
    EXPECT_FALSE(services().GetSaveFileName(ofn));
    EXPECT_EQ(listed, (QStringList{cafe, QStringLiteral("caf\uFFFD.txt"),
                                   QStringLiteral("plain.tbx"), memo}));
    EXPECT_TRUE(refused.contains(QStringLiteral("caf\\xE9.txt"))) << refused.toStdString();

    // The folder dialog lists only folders, this one too, and refuses it.
    QString folderRefused;
    QStringList folders;
    QTimer::singleShot(0, [&] {
        auto* dlg = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        ASSERT_TRUE(dlg);
        dlg->setDirectory(dir.path());
        EveryNameModel* model = EveryNameModelOf(*dlg);
        ASSERT_TRUE(model);
        QTRY_VERIFY_WITH_TIMEOUT(model->listed() && rowNamed(dlg, cafe).isValid(), 20000);
        folders = shown(dlg);
        QListView* list = listOf(dlg);
        const QModelIndex row = rowNamed(dlg, cafe);
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(row).center());
        folderRefused = messageOf([&] { QTest::keyClick(list, Qt::Key_Return); });
        dlg->reject();
    });
    BrowseInfo bi;
    bi.lpszTitle = QStringLiteral("フォルダを選択して下さい...");
    EXPECT_EQ(services().BrowseForFolder(bi), QString());
    EXPECT_EQ(folders, QStringList{cafe});
    EXPECT_TRUE(folderRefused.contains(QStringLiteral("フォルダ名が UTF-8 ではありません")))
        << folderRefused.toStdString();
}

} // namespace
