/*
 * Checks the string table number by number, then runs a whole start and close of the main window.
 * The second test works on process-wide state, so it points the application at a temporary folder
 * first and puts the globals back at the end.
 */
#include "mainwindow/frm_Main.h"
#include "platform/runtime/AppInfo.h"
#include "platform/runtime/StringTable.h"
#include "startup/Globals.h"
#include "startup/Main.h"
#include "support/ScriptedServices.h"
#include "support/TempDir.h"

#include <QCoreApplication>
#include <QEvent>
#include <algorithm>
#include <gtest/gtest.h>

using namespace platform;

TEST(Smoke, StringTableHoldsEveryNumber) {
    const std::pair<int, int> ranges[] = {{1000, 1007}, {2000, 2013}, {3000, 3015},
                                          {4000, 4003}, {6000, 6010}, {8000, 8000}};
    for (const auto& [first, last] : ranges)
        for (int id = first; id <= last; ++id)
            EXPECT_FALSE(LoadResString(id).isEmpty()) << id;
    // No number outside the ranges holds a string.
    for (int id = 0; id <= 10001; ++id) {
        // Both ends belong to a range: 1007 is listed, while 1008 is not and must come back empty.
        const bool listed = std::any_of(std::begin(ranges), std::end(ranges), [id](const auto& r) {
            return id >= r.first && id <= r.second;
        });
        if (!listed) {
            EXPECT_TRUE(LoadResString(id).isEmpty()) << id;
        }
    }

    EXPECT_EQ(LoadResString(8000), QStringLiteral("タナボックス"));
    EXPECT_EQ(LoadResString(1005), QStringLiteral("名前を付けて保存(&R)"));
    EXPECT_EQ(LoadResString(6007), QStringLiteral("パスをクリップボードにコピー"));
    EXPECT_EQ(LoadResString(3015), QStringLiteral("最新の状態に更新(&R)"));
    EXPECT_EQ(LoadResString(1003), QStringLiteral("-"));
    EXPECT_EQ(LoadResString(2006), QStringLiteral("@"));
}

TEST(Smoke, MainShowsTheWindowUntilItCloses) {
    TempDir dir;
    ScriptedServices services;
    // Main gives IniPath a new value, so both globals are saved before it runs.
    const QString savedIni = IniPath;
    const QString savedData = DataPath;
    OverrideAppLocationForTesting(dir.path(), QStringLiteral("Tanabx"));

    Main();
    frm_Main* window = MainWindow();
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->isVisible());
    EXPECT_TRUE(window->testAttribute(Qt::WA_DeleteOnClose));
    EXPECT_EQ(IniPath, dir.file(QStringLiteral("Tanabx.ini")));

    EXPECT_TRUE(window->close());
    // WA_DeleteOnClose deletes through a posted event and no event loop runs here, so the event is
    // sent by hand; without it the window would still exist at the next check.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(MainWindow(), nullptr);

    OverrideAppLocationForTesting({}, {});
    IniPath = savedIni;
    DataPath = savedData;
}
