// The program's windows on a Wayland compositor: the main window is shown, the editor
// opens on top of it and adds an entry, and the list is saved. Runs when the suite is
// started on the wayland platform (tests/e2e/scenarios/wayland.sh does so under a
// headless Weston); on any other platform it is skipped.

#include "mainwindow/frm_Editor.h"
#include "mainwindow/frm_Main.h"
#include "platform/desktop/Cp932.h"
#include "platform/runtime/AppInfo.h"
#include "platform/runtime/ListView.h"
#include "startup/Globals.h"
#include "startup/Main.h"
#include "support/ScriptedServices.h"
#include "support/TempDir.h"

#include <QApplication>
#include <QGuiApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

using namespace platform;

TEST(WaylandSmoke, StartEditAddSave) {
    if (QGuiApplication::platformName() != QLatin1String("wayland"))
        GTEST_SKIP() << "not on a Wayland compositor (platform " << qPrintable(QGuiApplication::platformName()) << ")";
    TempDir dir;
    ScriptedServices svc;
    OverrideAppLocationForTesting(dir.path(), QStringLiteral("Tanabx"));
    const QString memo = dir.write(QStringLiteral("メモ.txt"), "notes");
    const QString list = dir.file(QStringLiteral("list.tbx"));

    Main();
    frm_Main* main = MainWindow();
    ASSERT_NE(main, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(main, 20000)) << "the compositor never showed the main window";

    // The editor, filled in and confirmed once the compositor has shown it. A headless
    // compositor has no seat, so the path goes into the field directly, not as keys.
    bool editorShown = false;
    QTimer poll;
    poll.setInterval(20);
    QObject::connect(&poll, &QTimer::timeout, &poll, [&] {
        auto* editor = qobject_cast<frm_Editor*>(QApplication::activeModalWidget());
        if (!editor || !editor->windowHandle() || !editor->windowHandle()->isExposed())
            return;
        poll.stop();
        editorShown = true;
        editor->txt_Path->setText(memo);
        QTest::mouseClick(editor->cmd_OK, Qt::LeftButton);
        ASSERT_TRUE(editor->WaitForCheck());
    });
    poll.start();
    svc.messageAnswers = {IDYES}; // "更新しますか？"
    main->Menu_Edit_New();
    poll.stop();
    ASSERT_TRUE(editorShown);
    ASSERT_EQ(main->lvView->ListItems().Count(), 1);

    svc.fileAnswers = {list};
    main->SaveData();
    EXPECT_FALSE(main->DataChanged);
    EXPECT_EQ(dir.read(QStringLiteral("list.tbx")), ToAnsi(memo + QStringLiteral(",2,") + memo) + "\r\n");

    main->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    OverrideAppLocationForTesting({}, {});
    DataPath.clear();
}
