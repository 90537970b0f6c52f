// The door: every command that waits for a path goes through it, shows after a moment
// that it waits and for what, lets Esc give up and changes nothing then; and a file-system
// call made on the interface thread while it handles an event ends the program.

#include "entries/EntryFile.h"
#include "mainwindow/ListReading.h"
#include "options/frm_Options.h"
#include "platform/runtime/Door.h"
#include "platform/runtime/FileSystem.h"
#include "platform/runtime/Screen.h"
#include "startup/VBM_Profile.h"
#include "support/Latch.h"
#include "support/WindowFixture.h"

#include <QAction>
#include <QHeaderView>
#include <QInputMethodEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QProcess>
#include <QPushButton>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <atomic>

using namespace platform;

namespace {

class DoorTest : public WindowFixture {
protected:
    void SetUp() override {
        latch.install();
        WindowFixture::SetUp();
        AppTitle = QStringLiteral("タナボックス");
        MainRect = {0, 0, 800, 600};
    }
    void TearDown() override {
        WindowFixture::TearDown();
        latch.uninstall();
    }

    // When the door of `window` shows that it waits: notes the sign and the pointer, and
    // presses Esc in the window.
    void escWhenShown(QWidget& window) {
        shown = false;
        QObject::connect(&Door::Of(window), &Door::SignShown, &window, [this, &window] {
            shown = true;
            pointer = MousePointer();
            if (auto* line = window.findChild<QLabel*>(QStringLiteral("lbl_Waiting")))
                lineText = line->text();
            sign = status();
            QTest::keyClick(window.focusWidget() ? window.focusWidget() : &window, Qt::Key_Escape);
        });
    }
    void stopWatching(QWidget& window) {
        QObject::disconnect(&Door::Of(window), &Door::SignShown, nullptr, nullptr);
    }
    void letGo(const QString& path) {
        latch.release(path);
        ASSERT_TRUE(spinUntil([&] { return !latch.waiting(path); }));
        QCoreApplication::processEvents();
    }

    Latch latch;
    bool shown = false;
    int pointer = vbDefault;
    QString sign;
    QString lineText;
};

TEST_F(DoorTest, OptionsOkOnAStalledFileWaitsAndEscStoresNothing) {
    const QString stalled = tmp.write(QStringLiteral("auto.tbx"), "");
    latch.hold(stalled);
    const QByteArray before = tmp.read(QStringLiteral("Tanabx.ini"));
    frm_Options dlg;
    dlg.Form_Load();
    dlg.show();
    dlg.ckb_Option[1]->SetValue(1);
    dlg.txt_AutoOpen->setText(stalled);
    escWhenShown(dlg);
    dlg.Cmd_OK_Click();
    EXPECT_TRUE(shown);
    EXPECT_EQ(pointer, vbHourglass);
    EXPECT_TRUE(lineText.contains(QStringLiteral("Esc"))) << lineText.toStdString();
    EXPECT_EQ(MousePointer(), vbDefault);
    EXPECT_TRUE(dlg.isVisible()); // given up: the dialog stays
    EXPECT_EQ(tmp.read(QStringLiteral("Tanabx.ini")), before);
    EXPECT_TRUE(svc.messages().empty());

    // Once the file answers, OK stores it.
    stopWatching(dlg);
    letGo(stalled);
    dlg.Cmd_OK_Click();
    EXPECT_FALSE(dlg.isVisible());
    EXPECT_EQ(GetIniValue(IniPath, QStringLiteral("Option"), QStringLiteral("FilePath")), stalled);
}

TEST_F(DoorTest, ADropOfAStalledFileWaitsAndEscAddsNothing) {
    const QString stalled = tmp.write(QStringLiteral("memo.txt"), "x");
    latch.hold(stalled);
    escWhenShown(*main);
    main->lvView_OLEDragDrop(DataObject({stalled}));
    EXPECT_TRUE(shown);
    EXPECT_EQ(sign, ListReading::CheckingText(stalled));
    EXPECT_EQ(items().Count(), 0);
    EXPECT_FALSE(main->DataChanged);
    stopWatching(*main);
    letGo(stalled);
    main->lvView_OLEDragDrop(DataObject({stalled}));
    ASSERT_EQ(items().Count(), 1);
    EXPECT_EQ(items().Item(1)->SubItems(2), stalled);
}

TEST_F(DoorTest, ASaveGivenUpKeepsTheListChangedAndTheFileWhole) {
    QByteArray old;
    ASSERT_TRUE(FormatEntryFile({{"old", 2, tmp.path()}}, old));
    DataPath = tmp.write(QStringLiteral("list.tbx"), old);
    main->LoadData();
    main->lvView_OLEDragDrop(DataObject({tmp.path()}));
    ASSERT_TRUE(main->DataChanged);
    latch.hold(DataPath);
    escWhenShown(*main);
    main->SaveData();
    EXPECT_TRUE(shown);
    EXPECT_EQ(sign, ListReading::SavingText(DataPath));
    EXPECT_TRUE(main->DataChanged);
    EXPECT_EQ(tmp.read(QStringLiteral("list.tbx")), old);
    // The write given up ends unheard, with the file whole: the old bytes or the new.
    stopWatching(*main);
    letGo(DataPath);
    EXPECT_EQ(tmp.read(QStringLiteral("list.tbx")), old);
    EXPECT_TRUE(main->DataChanged);
    main->SaveData();
    EXPECT_FALSE(main->DataChanged);
    EXPECT_NE(tmp.read(QStringLiteral("list.tbx")), old);
}

TEST_F(DoorTest, ANewEntryFileOnAStalledFolderWaitsAndEscKeepsTheList) {
    const QString shown0 = DataPath;
    const QString made = tmp.file(QStringLiteral("new.tbx"));
    latch.hold(made);
    svc.fileAnswers = {made};
    escWhenShown(*main);
    main->MakeData();
    EXPECT_TRUE(shown);
    EXPECT_EQ(sign, ListReading::CreatingText(made));
    EXPECT_EQ(DataPath, shown0);
    stopWatching(*main);
    letGo(made);
}

TEST_F(DoorTest, TheCheckOfADraggedOutEntryWaitsAndEscDragsNothing) {
    const QString stalled = tmp.write(QStringLiteral("memo.txt"), "x");
    access().AddEntry(QStringLiteral("メモ"), KindFile, stalled);
    latch.hold(stalled);
    escWhenShown(*main);
    std::unique_ptr<QMimeData> data(main->lvView->DragData(*items().Item(1)));
    EXPECT_TRUE(shown);
    EXPECT_EQ(data, nullptr);
    stopWatching(*main);
    letGo(stalled);
    data.reset(main->lvView->DragData(*items().Item(1)));
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(data->text(), stalled);
}

// The check, in a child process of the suite: a look-up made while the interface
// thread handles an event ends the program and names the call; the same look-up on a
// worker, or outside any event, passes.
TEST(InterfaceThreadCheck, ALookUpWhileHandlingAnEventEndsTheProgram) {
    QProcess child;
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--gtest_also_run_disabled_tests"),
                 QStringLiteral("--gtest_filter=InterfaceThreadChild.DISABLED_LooksUpInATimer")});
    ASSERT_TRUE(child.waitForFinished(60000));
    const QByteArray out = child.readAll();
    EXPECT_TRUE(child.exitStatus() == QProcess::CrashExit || child.exitCode() != 0)
        << out.toStdString();
    EXPECT_TRUE(out.contains("DirLookup called on the interface thread")) << out.toStdString();
    EXPECT_TRUE(out.contains("outside an event: passed")) << out.toStdString();
}

TEST(InterfaceThreadChild, DISABLED_LooksUpInATimer) {
    ASSERT_TRUE(InterfaceThreadChecksArmed());
    DirLookup(QDir::tempPath(), vbDirectory);
    BlockingCall call;
    bool onWorker = false;
    call.Run<bool>(
        QDir::tempPath(), [] { return !DirLookup(QDir::tempPath(), vbDirectory).isEmpty(); },
        [&](bool found) { onWorker = found; });
    ASSERT_TRUE(call.Wait());
    ASSERT_TRUE(onWorker);
    fprintf(stderr, "outside an event: passed\n");
    QTimer::singleShot(0, [] { DirLookup(QDir::tempPath(), vbDirectory); });
    QTest::qWait(1000);
    fprintf(stderr, "the look-up in the timer passed\n");
}

// Runs an Await in `window` whose work answers once `during` has run on the interface
// thread, as the user's input while the window waits; returns whether it was answered.
bool awaitDuring(QWidget& window, const std::function<void()>& during) {
    std::atomic<bool> answer{false};
    QTimer::singleShot(0, &window, [&] {
        during();
        answer = true;
    });
    int result = 0;
    return Door::Of(window).Await<int>(
        QStringLiteral("/held"), QStringLiteral("wait"),
        [&answer] {
            while (!answer)
                QThread::msleep(5);
            return 7;
        },
        result);
}

// Shows `window` and waits until it is the active window.
bool showActive(QWidget& window) {
    window.show();
    window.activateWindow();
    return QTest::qWaitForWindowActive(&window);
}

// A menu bar over `layout` with a menu "ファイル(&F)" of one item; returns the menu.
QMenu* fileMenu(QWidget& window, QVBoxLayout& layout) {
    auto* bar = new QMenuBar(&window);
    QMenu* file = bar->addMenu(QStringLiteral("ファイル(&F)"));
    file->addAction(QStringLiteral("開く"));
    layout.setMenuBar(bar);
    return file;
}

void settle() {
    for (int i = 0; i < 30; ++i)
        QCoreApplication::processEvents();
}

void sendKey(QWidget* to, QEvent::Type type, int key, const QString& text, bool autoRepeat,
             quint64 timestamp = 0) {
    QKeyEvent event(type, key, Qt::NoModifier, text, autoRepeat);
    event.setTimestamp(timestamp);
    QCoreApplication::sendEvent(to, &event);
}

} // namespace

// Keys pressed while a command waits are held from it; once it has gone on with the
// answer they are posted, in their order, to what has the focus, shortcuts included. Esc
// gives up and drops what came before it.
TEST_F(DoorTest, KeysPressedDuringAWaitAreTakenAfterTheAnswerUnlessGivenUp) {
    for (const bool giveUp : {false, true}) {
        SCOPED_TRACE(giveUp ? "given up" : "answered");
        QWidget window;
        auto* edit = new QLineEdit(&window);
        int inserts = 0;
        auto* insert = new QAction(&window);
        insert->setShortcut(Qt::Key_Insert);
        window.addAction(insert);
        QObject::connect(insert, &QAction::triggered, &window, [&] { ++inserts; });
        ASSERT_TRUE(showActive(window));
        edit->setFocus();

        QString duringWait;
        const bool answered = awaitDuring(window, [&] {
            QTest::keyClicks(edit, QStringLiteral("ab"));
            QTest::keyClick(edit, Qt::Key_Insert);
            QTest::keyClicks(edit, QStringLiteral("c"));
            duringWait = edit->text() + QString::number(inserts);
            if (giveUp)
                QTest::keyClick(edit, Qt::Key_Escape);
        });
        // The command goes on with the answer before any key held reaches the window.
        const QString afterAnswer = edit->text();
        EXPECT_EQ(duringWait, QStringLiteral("0"));
        EXPECT_EQ(afterAnswer, QString());
        EXPECT_EQ(answered, !giveUp);
        if (!giveUp) {
            EXPECT_TRUE(spinUntil([&] { return edit->text() == QStringLiteral("abc"); }));
        }
        settle();
        EXPECT_EQ(edit->text(), giveUp ? QString() : QStringLiteral("abc"));
        EXPECT_EQ(inserts, giveUp ? 0 : 1);
    }
}

// What the keys may still lose: a key held down through the wait counts once (its
// repeats, which the user saw act on nothing, are dropped); a key pressed before the wait
// and released during it is released afterwards; a menu's key opens the menu afterwards;
// an input method's text arrives afterwards.
TEST_F(DoorTest, HeldKeysMenuKeysAndInputMethodTextDuringAWaitAreTakenOnceAfterIt) {
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    QMenu* file = fileMenu(window, *layout);
    auto* edit = new QLineEdit(&window);
    layout->addWidget(edit);
    int releasesOfB = 0;
    struct Releases : QObject {
        int* count;
        bool eventFilter(QObject*, QEvent* e) override {
            if (e->type() == QEvent::KeyRelease && static_cast<QKeyEvent*>(e)->key() == Qt::Key_B)
                ++*count;
            return false;
        }
    } releases;
    releases.count = &releasesOfB;
    edit->installEventFilter(&releases);
    ASSERT_TRUE(showActive(window));
    edit->setFocus();
    sendKey(edit, QEvent::KeyPress, Qt::Key_B, QStringLiteral("b"), false);

    QString duringWait;
    ASSERT_TRUE(awaitDuring(window, [&] {
        sendKey(edit, QEvent::KeyRelease, Qt::Key_B, QStringLiteral("b"), false);
        // The X server's repeats: a release and a press at one time, marked as repeats
        // by Qt, or not when it missed the pair.
        sendKey(edit, QEvent::KeyPress, Qt::Key_X, QStringLiteral("x"), false, 100);
        for (int i = 0; i < 6; ++i) {
            const bool marked = i % 2 == 0;
            sendKey(edit, QEvent::KeyRelease, Qt::Key_X, QStringLiteral("x"), marked, 700 + i);
            sendKey(edit, QEvent::KeyPress, Qt::Key_X, QStringLiteral("x"), marked, 700 + i);
        }
        sendKey(edit, QEvent::KeyRelease, Qt::Key_X, QStringLiteral("x"), false, 900);
        QInputMethodEvent composing(QStringLiteral("にほん"), {});
        QCoreApplication::sendEvent(edit, &composing);
        QInputMethodEvent committed;
        committed.setCommitString(QStringLiteral("日本"));
        QCoreApplication::sendEvent(edit, &committed);
        QTest::keyClick(edit, Qt::Key_F, Qt::AltModifier);
        duringWait = edit->text() + QString::number(releasesOfB) +
                     (file->isVisible() ? QStringLiteral("+menu") : QString());
    }));
    EXPECT_EQ(duringWait.toStdString(), "b0");
    EXPECT_TRUE(spinUntil([&] { return file->isVisible(); })) << "Alt+F opened no menu";
    EXPECT_EQ(edit->text(), QStringLiteral("bx日本"));
    EXPECT_EQ(releasesOfB, 1);
    file->close();
}

// Clicks while a command waits: those on controls (a button, a list's header, a field) are
// taken afterwards, in order with the keys, a click on a field giving it the focus for the
// keys typed after it; a click or double-click on a list's rows, whose rows are about to
// change, and a drag on a control are dropped. Esc drops all of it.
TEST_F(DoorTest, ClicksOnControlsDuringAWaitAreTakenAfterItClicksOnRowsAreNot) {
    for (const bool giveUp : {false, true}) {
        SCOPED_TRACE(giveUp ? "given up" : "answered");
        QWidget window;
        auto* layout = new QVBoxLayout(&window);
        QMenu* file = fileMenu(window, *layout);
        auto* bar = qobject_cast<QMenuBar*>(layout->menuBar());
        auto* button = new QPushButton(QStringLiteral("追加"), &window);
        auto* edit = new QLineEdit(&window);
        auto* list = new QTreeWidget(&window);
        list->setHeaderLabels({QStringLiteral("タイトル")});
        list->header()->setSectionsClickable(true);
        for (int i = 1; i <= 3; ++i)
            new QTreeWidgetItem(list, {QStringLiteral("メモ %1").arg(i)});
        for (QWidget* w : {static_cast<QWidget*>(button), static_cast<QWidget*>(edit),
                           static_cast<QWidget*>(list)})
            layout->addWidget(w);
        int clicks = 0, sections = 0, opened = 0;
        QObject::connect(button, &QPushButton::clicked, &window, [&] { ++clicks; });
        QObject::connect(list->header(), &QHeaderView::sectionClicked, &window,
                         [&] { ++sections; });
        QObject::connect(list, &QTreeWidget::itemDoubleClicked, &window, [&] { ++opened; });
        window.resize(320, 300);
        ASSERT_TRUE(showActive(window));
        list->setFocus();

        QString duringWait;
        const bool answered = awaitDuring(window, [&] {
            const QPoint row = list->visualItemRect(list->topLevelItem(1)).center();
            QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, row);
            QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, row);
            QTest::mouseClick(button, Qt::LeftButton);
            QTest::mousePress(button, Qt::LeftButton, {}, QPoint(3, 3));
            QTest::mouseMove(button, QPoint(60, 3));
            QTest::mouseRelease(button, Qt::LeftButton, {}, QPoint(60, 3));
            const QHeaderView* header = list->header();
            QTest::mouseClick(
                header->viewport(), Qt::LeftButton, {},
                QPoint(header->sectionViewportPosition(0) + 10, header->height() / 2));
            QTest::mouseClick(edit, Qt::LeftButton);
            QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("ab"));
            QTest::mouseClick(bar, Qt::LeftButton, {},
                              bar->actionGeometry(file->menuAction()).center());
            duringWait = QStringLiteral("%1 %2 %3 %4 %5")
                             .arg(clicks)
                             .arg(sections)
                             .arg(list->selectedItems().size())
                             .arg(edit->text())
                             .arg(QApplication::focusWidget() == list) +
                         (file->isVisible() ? QStringLiteral(" menu") : QString());
            if (giveUp)
                QTest::keyClick(list, Qt::Key_Escape);
        });
        EXPECT_EQ(answered, !giveUp);
        EXPECT_EQ(duringWait.toStdString(), "0 0 0  1");
        if (!giveUp) {
            EXPECT_TRUE(spinUntil([&] { return edit->text() == QStringLiteral("ab"); }));
        }
        settle();
        EXPECT_EQ(clicks, giveUp ? 0 : 1);
        EXPECT_EQ(sections, giveUp ? 0 : 1);
        EXPECT_EQ(opened, 0);
        EXPECT_TRUE(list->selectedItems().isEmpty());
        EXPECT_EQ(edit->text(), giveUp ? QString() : QStringLiteral("ab"));
        EXPECT_EQ(file->isVisible(), !giveUp) << "the menu bar's click";
        file->close();
        if (giveUp) {
            EXPECT_EQ(QApplication::focusWidget(), list);
        }
    }
}
