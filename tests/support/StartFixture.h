#pragma once
// The program's own start, from a settings file in a folder of the test's own: the outside
// world scripted, paths held by a latch, the window the start made deleted and the globals
// the start sets put back after.

#include "mainwindow/frm_Main.h"
#include "platform/desktop/Cp932.h"
#include "platform/runtime/AppInfo.h"
#include "startup/Globals.h"
#include "startup/Main.h"
#include "support/Latch.h"
#include "support/ScriptedServices.h"
#include "support/TempDir.h"

#include <QStringList>
#include <gtest/gtest.h>

class StartFixture : public ::testing::Test {
protected:
    void SetUp() override {
        saved_ = {AppTitle, AppVersion, IniPath, DataPath};
        platform::OverrideAppLocationForTesting(tmp.path(), QStringLiteral("Tanabx"));
        latch.install();
    }
    void TearDown() override {
        delete MainWindow();
        latch.uninstall();
        platform::OverrideAppLocationForTesting({}, {});
        AppTitle = saved_[0];
        AppVersion = saved_[1];
        IniPath = saved_[2];
        DataPath = saved_[3];
    }
    // The settings file the start reads: open the entry file `path` at start.
    void autoOpen(const QString& path) const {
        tmp.write(QStringLiteral("Tanabx.ini"),
                  "[Option]\r\nFilePath=" + platform::ToAnsi(path) + "\r\nAutoOpen=1\r\n");
    }

    TempDir tmp;
    ScriptedServices svc;
    Latch latch;

private:
    QStringList saved_;
};
