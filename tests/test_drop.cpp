// Files and folders dropped on the list.

#include "entries/Entry.h"
#include "entries/Presets.h"
#include "mainwindow/frm_Main.h"
#include "platform/runtime/ListImages.h"
#include "platform/runtime/ListView.h"
#include "platform/runtime/Services.h"
#include "startup/Globals.h"
#include "support/ImageLists.h"
#include "support/ScriptedServices.h"
#include "support/TempDir.h"
#include "support/WindowFixture.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QDropEvent>
#include <QFile>
#include <QMimeData>
#include <QUrl>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

using namespace platform;

namespace {

// Feeds dropped files and folders to the main window and checks the entries, pictures and messages
// that come of it. The tests call the drop handler directly with a DataObject, except the last,
// which sends Qt drag events to the list's viewport. Each test starts with an emptied record of
// service calls, so what that record holds afterwards came from the drop. A refused name ends the
// drop with a message, while the entries added before it stay.
const QString Failed = QStringLiteral("すんばせん。できばせんでした...");

class DropTest : public WindowFixture {
protected:
    DropTest() : WindowFixture({.settingsFile = false}) {}
    void SetUp() override {
        WindowFixture::SetUp();
        // Cleared after the window is built, so calls made during its set-up can't upset the
        // checks that svc.calls is empty.
        svc.clear();
    }
};

TEST_F(DropTest, ThreeFilesBecomeThreeEntriesInOrder) {
    // With one entry already there, dropped file j must land at position j + 2 under key KEY@(j +
    // 2). A folder takes a shared preset picture, so the first dropped file still gets picture 6.
    access().AddEntry(QStringLiteral("already"), KindFolder, tmp.mkdir(QStringLiteral("d")));
    // Out of alphabetical order on purpose: a handler that sorted the names would fail the
    // comparison with files[j].
    const QStringList files = {tmp.write(QStringLiteral("c.txt"), "x"),
                               tmp.write(QStringLiteral("a.png"), "x"),
                               tmp.write(QStringLiteral("b"), "x")};
    main->lvView_OLEDragDrop(DataObject(files));
    ASSERT_EQ(items().Count(), 4);
    for (int j = 0; j < 3; ++j) {
        const ListItem* item = items().Item(j + 2);
        EXPECT_EQ(item->Key(), QStringLiteral("KEY@%1").arg(j + 2));
        EXPECT_EQ(item->Text(), files[j]);
        EXPECT_EQ(item->SubItems(2), files[j]);
        EXPECT_EQ(item->Tag(), KindFile);
        EXPECT_EQ(item->SubItems(1), QStringLiteral("ファイル"));
        EXPECT_EQ(item->Icon(), 6 + j);
        EXPECT_EQ(main->img_Icon16->Key(6 + j), QStringLiteral("KEY%1").arg(6 + j));
    }
    expectImagesInStep();
    EXPECT_EQ(main->LastItemNo, 4);
    EXPECT_TRUE(main->DataChanged);
    EXPECT_TRUE(svc.calls.empty());
}

TEST_F(DropTest, KindFollowsAttributesAndName) {
    struct Case {
        QString path;
        qint16 kind;
        int image; // 0: an image of its own
    };
    // A dot in front keeps a directory from counting as a folder, and then its name decides:
    // ".hidden" becomes a file and ".hidden.TBX" a data file, while "plain.tbx" stays a folder.
    // The case of the extension doesn't matter.
    const Case cases[] = {
        {tmp.mkdir(QStringLiteral("plain")), KindFolder, PresetFolder},
        {tmp.mkdir(QStringLiteral("plain.tbx")), KindFolder, PresetFolder},
        {tmp.mkdir(QStringLiteral(".hidden")), KindFile, 0},
        {tmp.mkdir(QStringLiteral(".hidden.TBX")), KindDataFile, PresetDataFile},
        {tmp.write(QStringLiteral("list.tBx"), "a,0,b\r\n"), KindDataFile, PresetDataFile},
    };
    for (const auto& c : cases) {
        // Counted before the drop, because a picture of its own is appended: with 5 pictures the
        // entry gets number 6 and the count becomes 6. A preset leaves the count as it was.
        const int images = main->img_Icon16->Count();
        main->lvView_OLEDragDrop(DataObject({c.path}));
        const ListItem* item = items().Item(items().Count());
        EXPECT_EQ(item->Text(), c.path);
        EXPECT_EQ(item->Tag(), c.kind) << c.path.toStdString();
        EXPECT_EQ(item->SubItems(1), KindText(c.kind));
        EXPECT_EQ(item->Icon(), c.image ? c.image : images + 1) << c.path.toStdString();
        EXPECT_EQ(main->img_Icon16->Count(), c.image ? images : images + 1);
    }
    // The dropped entry file is registered, not opened.
    EXPECT_EQ(DataPath, QString());
    EXPECT_EQ(items().Count(), int(std::size(cases)));
    expectImagesInStep();
    EXPECT_TRUE(svc.calls.empty());
}

TEST_F(DropTest, AFailureStopsTheDropAndKeepsWhatCameBefore) {
    // The third name is missing and two good ones follow it, so a count of 2 shows that the drop
    // ended there instead of skipping the bad name.
    const QStringList names = {
        tmp.write(QStringLiteral("1.txt"), "x"), tmp.write(QStringLiteral("2.txt"), "x"),
        tmp.file(QStringLiteral("gone.txt")), // no longer exists
        tmp.write(QStringLiteral("4.txt"), "x"), tmp.mkdir(QStringLiteral("5"))};
    main->lvView_OLEDragDrop(DataObject(names));
    ASSERT_EQ(items().Count(), 2);
    EXPECT_EQ(items().Item(2)->Text(), names[1]);
    const auto said = svc.messages();
    ASSERT_EQ(said.size(), 1u);
    EXPECT_EQ(said[0].text, Failed);
    EXPECT_EQ(said[0].style, MB_ICONERROR | MB_OK);
    EXPECT_TRUE(main->DataChanged);
    expectImagesInStep();
}

TEST_F(DropTest, NamesTheEntryFileCannotStoreFailTheDropAndSayWhichAndWhy) {
    const QString fine = tmp.write(QStringLiteral("fine.txt"), "x");
    // A name of bytes that are not UTF-8 arrives as the text the file system gives for it.
    const QByteArray rawName = QFile::encodeName(tmp.file(QString())) + "/\xff\xfe.txt";
    // The POSIX call takes the name as raw bytes, with no text encoding in between. Closing the
    // descriptor leaves an empty file behind.
    const int fd = ::open(rawName.constData(), O_CREAT | O_WRONLY, 0644);
    ASSERT_GE(fd, 0);
    ::close(fd);
    struct Case {
        QString path;
        QString why;
    };
    // The second and third names hold characters that need a surrogate pair in a QString; the
    // Hangul name doesn't, yet has no Shift_JIS form either.
    const Case cases[] = {
        {tmp.write(QStringLiteral("a,\"b\".txt"), "x"), QStringLiteral("カンマ")},
        {tmp.write(QStringLiteral("笑顔😀.txt"), "x"), QStringLiteral("Shift_JIS で表せない")},
        {tmp.write(QStringLiteral("𠮷野家.txt"), "x"), QStringLiteral("Shift_JIS で表せない")},
        {tmp.write(QStringLiteral("한글.txt"), "x"), QStringLiteral("Shift_JIS で表せない")},
        {QFile::decodeName(rawName), QStringLiteral("UTF-8 ではありません")},
    };
    for (const Case& c : cases) {
        svc.clear();
        items().Clear();
        // A good name stands on both sides of the bad one: the first is added, the last must not
        // be, which makes the count 1.
        main->lvView_OLEDragDrop(DataObject({fine, c.path, fine}));
        EXPECT_EQ(items().Count(), 1) << c.path.toStdString();
        ASSERT_EQ(svc.messages().size(), 1u);
        const QString said = svc.messages()[0].text;
        // The usual text first, then the name and the reason.
        EXPECT_TRUE(said.startsWith(Failed + QStringLiteral("\r\n"))) << said.toStdString();
        EXPECT_TRUE(said.contains(c.path)) << said.toStdString();
        EXPECT_TRUE(said.contains(c.why)) << said.toStdString();
    }
    expectImagesInStep();
}

TEST_F(DropTest, DataWithoutNamesAddsNothingSilently) {
    for (const DataObject& data : {DataObject({}, false), DataObject({}, true)}) {
        // Loaded anew in each round, since the drop sets DataChanged even when it adds nothing and
        // the second round would otherwise start with the flag set.
        load(); // a window whose list is unchanged
        ASSERT_FALSE(main->DataChanged);
        main->lvView_OLEDragDrop(data);
        EXPECT_EQ(items().Count(), 0);
        EXPECT_TRUE(main->DataChanged);
    }
    EXPECT_TRUE(svc.calls.empty());
}

TEST_F(DropTest, ARealDropOnTheListArrives) {
    const QString file = tmp.write(QStringLiteral("dragged.txt"), "x");
    // The events keep a pointer to this object, so it has to outlive both of them.
    QMimeData mime;
    mime.setUrls({QUrl::fromLocalFile(file)});
    // Item views receive drag events on their viewport, not on the outer widget.
    QWidget* target = main->lvView->CurrentView()->viewport();
    // The drop goes to the widget that accepted the drag on its way in.
    QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &enter);
    ASSERT_TRUE(enter.isAccepted());
    QDropEvent drop(QPointF(5, 5), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &drop);
    ASSERT_EQ(items().Count(), 1);
    EXPECT_EQ(items().Item(1)->SubItems(2), file);
    EXPECT_TRUE(main->DataChanged);
}

} // namespace
