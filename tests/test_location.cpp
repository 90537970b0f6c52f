// ファイルの場所を開く: the file manager is asked to show the entry in its folder, a broken
// link's folder opens on its own, and a folder that is gone is reported.

#include "entries/Entry.h"
#include "mainwindow/ListReading.h"
#include "mainwindow/frm_Main.h"
#include "platform/runtime/ListView.h"
#include "platform/runtime/Services.h"
#include "startup/Globals.h"
#include "support/Latch.h"
#include "support/ScriptedServices.h"
#include "support/WindowFixture.h"

#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QMap>
#include <QMouseEvent>
#include <QTest>
#include <gtest/gtest.h>

using namespace platform;

namespace {

class LocationTest : public WindowFixture {
protected:
    // Adds an entry and selects it; a path that does not exist makes a broken link.
    void addSelected(const QString& path) {
        const QString file = tmp.write(QStringLiteral("stand-in.txt"), "x");
        access().AddEntry(QStringLiteral("項目"), KindFile, file);
        ListItem* item = items().Item(items().Count());
        item->SetSubItems(2, path);
        if (path != file)
            item->SetTag(KindBroken);
        main->lvView->SetSelectedItem(item);
    }
};

TEST_F(LocationTest, ShowsTheFileOrTheFolderOrSaysItIsGone) {
    const QString docs = tmp.mkdir(QStringLiteral("資料 1"));
    const QString file = tmp.write(QStringLiteral("資料 1/メモ.txt"), "x");
    struct Case {
        QString path;
        QString call; // ShowItem, ShellExecute or MessageBox
        QString what; // its path, parameters or prompt
    };
    const QString gone = tmp.file(QStringLiteral("消えた"));
    const Case cases[] = {
        {file, QStringLiteral("ShowItem"), file},
        {docs, QStringLiteral("ShowItem"), docs}, // a folder entry: shown in its parent
        {docs + QStringLiteral("/無い.txt"), QStringLiteral("ShellExecute"),
         QStringLiteral("/n,/e,") + docs},
        {gone + QStringLiteral("/無い.txt"), QStringLiteral("MessageBox"),
         gone + QStringLiteral("\r\nこのフォルダは存在していません。")},
    };
    for (const Case& c : cases) {
        addSelected(c.path);
        svc.clear();
        access().LocationCommand().trigger();
        ASSERT_EQ(svc.calls.size(), 1u) << c.path.toStdString();
        const ServiceCall& call = svc.calls.front();
        EXPECT_EQ(call.what, c.call);
        if (c.call == QLatin1String("ShellExecute")) {
            EXPECT_EQ(call.args, (QStringList{"open", ExplorerProgram, c.what, QString()}));
        } else {
            EXPECT_EQ(call.text, c.what);
        }
        if (c.call == QLatin1String("MessageBox")) {
            EXPECT_EQ(call.style, MB_ICONWARNING);
        }
    }
    EXPECT_FALSE(main->DataChanged);

    main->lvView->SetSelectedItem(nullptr);
    svc.clear();
    access().LocationCommand().trigger();
    EXPECT_TRUE(svc.calls.empty());
}

// A path on a mount that does not answer: the window waits, answering, and Esc gives up
// without a word; once it answers, the file is shown.
TEST_F(LocationTest, APathThatDoesNotAnswerIsWaitedForAndEscGivesUp) {
    Latch latch;
    latch.install();
    const struct Uninstall {
        Latch& latch;
        ~Uninstall() { latch.uninstall(); }
    } uninstall{latch};
    const QString file = tmp.write(QStringLiteral("メモ.txt"), "x");
    addSelected(file);
    latch.hold(file);
    bool busyShown = false;
    QObject::connect(&ListReading::Of(*main), &ListReading::BusyShown, main.get(), [&] {
        busyShown = true;
        QTest::keyClick(main->lvView, Qt::Key_Escape);
    });
    svc.clear();
    access().LocationCommand().trigger();
    EXPECT_TRUE(busyShown);
    EXPECT_TRUE(svc.calls.empty());

    QObject::disconnect(&ListReading::Of(*main), &ListReading::BusyShown, nullptr, nullptr);
    latch.release(file);
    ASSERT_TRUE(spinUntil([&] { return !latch.waiting(file); }));
    access().LocationCommand().trigger();
    ASSERT_EQ(svc.calls.size(), 1u);
    EXPECT_EQ(svc.calls.front().what, QStringLiteral("ShowItem"));
}

// The command lives in the Edit menu only, with a key of its own: the popup keeps its
// seven items.
TEST_F(LocationTest, ItsKeyShowsTheEntryAndClashesWithNoOtherKey) {
    const QString file = tmp.write(QStringLiteral("memo.txt"), "x");
    access().AddEntry(QStringLiteral("メモ"), KindFile, file);
    select(1);
    main->show();
    QApplication::setActiveWindow(main.get());
    QCoreApplication::processEvents();
    for (QWidget* focus : {static_cast<QWidget*>(main->lvView->CurrentView()),
                           static_cast<QWidget*>(&access().FilterField())}) {
        svc.clear();
        focus->setFocus();
        QTest::keyClick(focus, Qt::Key_E, Qt::ControlModifier | Qt::ShiftModifier);
        ASSERT_TRUE(spinUntil([&] { return !svc.callsOf(QStringLiteral("ShowItem")).empty(); }))
            << focus->objectName().toStdString();
        EXPECT_EQ(svc.callsOf(QStringLiteral("ShowItem")).front().text, file);
    }
    EXPECT_EQ(access().LocationCommand().shortcut(), QKeySequence(QStringLiteral("Ctrl+Shift+E")));
    // Every key of the window's commands names one command.
    QMap<QKeySequence, QString> owners;
    for (const QAction* a : main->findChildren<QAction*>())
        for (const QKeySequence& k : a->shortcuts()) {
            if (k.isEmpty() || a->shortcutContext() == Qt::WidgetShortcut)
                continue;
            EXPECT_FALSE(owners.contains(k))
                << k.toString().toStdString() << ": " << owners.value(k).toStdString() << " and "
                << a->text().toStdString();
            owners.insert(k, a->text());
        }
    EXPECT_TRUE(owners.contains(QKeySequence(QStringLiteral("Ctrl+Shift+E"))));
}

} // namespace
