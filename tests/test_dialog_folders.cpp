// Where the file dialogs start and what their side bar offers: the program's folder while
// it can hold the user's files, else beside the current entry file or in the documents
// folder; the desktop's places, bookmarks included. The start folder is read from what the
// commands handed to the dialogs; the side bar and the file-name field from the real dialog.

#include "common/cls_Dialog.h"
#include "mainwindow/frm_Main.h"
#include "platform/desktop/DialogPlaces.h"
#include "platform/runtime/AppInfo.h"
#include "platform/runtime/Services.h"
#include "startup/Globals.h"
#include "startup/Settings.h"
#include "support/ScriptedServices.h"
#include "support/TempDir.h"

#include <QFileDialog>
#include <QLineEdit>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

using namespace platform;

namespace {

// Points the desktop's folders (home, configuration, user folders) into a scratch folder
// for the lifetime of the object.
class ScratchDesktop {
public:
    ScratchDesktop() {
        for (const char* name : {"HOME", "XDG_CONFIG_HOME"})
            saved_.push_back({name, qgetenv(name)});
        qputenv("HOME", home.path().toUtf8());
        qputenv("XDG_CONFIG_HOME", home.file(QStringLiteral(".config")).toUtf8());
        home.mkdir(QStringLiteral(".config/gtk-3.0"));
    }
    ~ScratchDesktop() {
        for (const auto& [name, value] : saved_)
            qputenv(name, value);
    }
    // Writes the user-folder settings: documents, desktop and downloads under these names.
    void userDirs(const QString& documents, const QString& desktop = {},
                  const QString& downloads = {}) {
        QByteArray text;
        auto line = [&](const char* key, const QString& name) {
            if (!name.isEmpty())
                text += QByteArray(key) + "=\"$HOME/" + name.toUtf8() + "\"\n";
        };
        line("XDG_DOCUMENTS_DIR", documents);
        line("XDG_DESKTOP_DIR", desktop);
        line("XDG_DOWNLOAD_DIR", downloads);
        home.write(QStringLiteral(".config/user-dirs.dirs"), text);
    }
    TempDir home;

private:
    std::vector<std::pair<const char*, QByteArray>> saved_;
};

class DialogFolderTest : public ::testing::Test {
protected:
    void SetUp() override {
        desktop.userDirs(QStringLiteral("書類"));
        documents = desktop.home.mkdir(QStringLiteral("書類"));
        program = desktop.home.mkdir(QStringLiteral("program"));
        shelves = desktop.home.mkdir(QStringLiteral("棚"));
        OverrideAppLocationForTesting(program, QStringLiteral("Tanabx"));
        DataPath.clear();
    }
    void TearDown() override {
        OverrideAppLocationForTesting({}, {});
        DataPath.clear();
    }
    // The folder the open dialog was asked to start in.
    QString openStart() {
        svc.clear();
        cls_Dialog().ShowOpenFile(nullptr, QStringLiteral("登録データ(*.tbx)"), AppPath(),
                                  QStringLiteral("*.tbx"), QStringLiteral("登録データを開く"));
        return svc.callsOf(QStringLiteral("GetOpenFileName")).at(0).args.value(1);
    }

    ScratchDesktop desktop;
    ScriptedServices svc;
    QString documents, program, shelves;
};

TEST_F(DialogFolderTest, ThePlainProgramFolderIsWhereTheDialogsStart) {
    DataPath = shelves + QStringLiteral("/list.tbx");
    EXPECT_EQ(openStart(), program);
    // A folder the caller chose itself is kept, whatever the program's folder is like.
    desktop.home.write(QStringLiteral("program/CMakeCache.txt"), "");
    svc.clear();
    cls_Dialog().ShowSaveFile(nullptr, QString(), documents + QStringLiteral("/x"), QString(),
                              QString());
    EXPECT_EQ(svc.callsOf(QStringLiteral("GetSaveFileName")).at(0).args.value(1),
              documents + QStringLiteral("/x"));
}

TEST_F(DialogFolderTest, ABuildTreeSendsTheDialogsBesideTheEntryFileOrToTheDocuments) {
    desktop.home.write(QStringLiteral("program/CMakeCache.txt"), "");
    EXPECT_EQ(openStart(), documents);
    DataPath = shelves + QStringLiteral("/list.tbx");
    EXPECT_EQ(openStart(), shelves);
    // An entry file whose folder has gone: the documents again.
    DataPath = desktop.home.file(QStringLiteral("gone/list.tbx"));
    EXPECT_EQ(openStart(), documents);
    // Without a documents folder, home.
    QDir(documents).removeRecursively();
    EXPECT_EQ(openStart(), desktop.home.path());

    // The commands of the main window go the same way.
    DataPath = shelves + QStringLiteral("/list.tbx");
    IniPath = desktop.home.file(QStringLiteral("Tanabx.ini"));
    MakeIniFile();
    frm_Main main;
    main.Form_Load();
    svc.clear();
    main.OpenData();
    main.MakeData();
    ASSERT_EQ(svc.calls.size(), 2u);
    for (const ServiceCall& c : svc.calls)
        EXPECT_EQ(c.args.value(1), shelves) << c.what.toStdString();
}

TEST_F(DialogFolderTest, ReadOnlyProgramFolderSendsTheDialogsToTheDocuments) {
    QFile::setPermissions(program, QFile::ReadOwner | QFile::ExeOwner);
    if (QFile(program + QStringLiteral("/probe")).open(QIODevice::WriteOnly)) {
        QFile::setPermissions(program, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        GTEST_SKIP() << "running with rights that ignore folder permissions";
    }
    EXPECT_FALSE(HoldsUserFiles(program));
    EXPECT_EQ(openStart(), documents);
    QFile::setPermissions(program, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    EXPECT_TRUE(HoldsUserFiles(program));
}

TEST(DesktopPlaces, HomeUserFoldersAndGtkBookmarksThatExistEachOnce) {
    ScratchDesktop desktop;
    desktop.userDirs(QStringLiteral("Documents"), QStringLiteral("Desktop"),
                     QStringLiteral("ダウンロード"));
    const QString docs = desktop.home.mkdir(QStringLiteral("Documents"));
    const QString downloads = desktop.home.mkdir(QStringLiteral("ダウンロード"));
    const QString work = desktop.home.mkdir(QStringLiteral("仕事 2"));
    // Desktop is missing; the bookmarks name a folder with a label, one without, a missing
    // folder, a remote place and a folder already listed.
    const QByteArray bookmarks = QUrl::fromLocalFile(work).toEncoded() + " 仕事\n" +
                                 QUrl::fromLocalFile(desktop.home.file("gone")).toEncoded() +
                                 "\n" + "sftp://example.org/home\n" +
                                 QUrl::fromLocalFile(docs).toEncoded() + "\n\n";
    desktop.home.write(QStringLiteral(".config/gtk-3.0/bookmarks"), bookmarks);

    const QList<QUrl> expected{QUrl(QStringLiteral("file:")),
                               QUrl::fromLocalFile(desktop.home.path()),
                               QUrl::fromLocalFile(docs), QUrl::fromLocalFile(downloads),
                               QUrl::fromLocalFile(work)};
    EXPECT_EQ(DesktopPlaces(), expected);
}

// The real dialog: the places in its side bar, "*.tbx" in its file-name field, and a pattern
// typed there filtering the list instead of naming a file.
TEST(FileDialog, ShowsThePatternInTheFileNameFieldAndTakesATypedPatternAsAFilter) {
    ScratchDesktop desktop;
    desktop.userDirs(QStringLiteral("Documents"));
    const QString folder = desktop.home.mkdir(QStringLiteral("Documents"));
    OpenFileName ofn;
    ofn.lpstrFilter = QStringLiteral("登録データ(*.tbx)");
    ofn.lpstrFile = QStringLiteral("*.tbx");
    ofn.lpstrInitialDir = folder;
    ofn.lpstrTitle = QStringLiteral("名前を付けて保存");
    ofn.Flags = OFN_PATHMUSTEXIST | OFN_OVERWRITEPROMPT;

    QString initialText, filterAfterPattern;
    QList<QUrl> sidebar;
    QString directory;
    bool stillOpenAfterPattern = false;
    QTimer::singleShot(0, [&] {
        auto* dlg = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (!dlg)
            return;
        auto* field = dlg->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        initialText = field->text();
        sidebar = dlg->sidebarUrls();
        directory = dlg->directory().absolutePath();
        field->setFocus();
        field->selectAll();
        QTest::keyClicks(field, QStringLiteral("*.txt"));
        QTest::keyClick(field, Qt::Key_Return);
        stillOpenAfterPattern = dlg->isVisible();
        filterAfterPattern = dlg->selectedNameFilter();
        field->selectAll();
        QTest::keyClicks(field, QStringLiteral("shelf"));
        QTest::keyClick(field, Qt::Key_Return);
    });
    ASSERT_TRUE(services().GetSaveFileName(ofn));
    EXPECT_EQ(initialText, QStringLiteral("*.tbx"));
    EXPECT_EQ(sidebar, DesktopPlaces());
    EXPECT_EQ(directory, folder);
    EXPECT_TRUE(stillOpenAfterPattern);
    EXPECT_EQ(filterAfterPattern, QStringLiteral("*.txt"));
    EXPECT_EQ(ofn.lpstrFile, folder + QStringLiteral("/shelf"));
}

} // namespace
