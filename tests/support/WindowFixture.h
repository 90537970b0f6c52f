#pragma once
// A fresh main window for every test: its settings file in a folder of the test's own, no
// entry file, the outside world scripted, and the globals the window reads put back after.
// A parameterised suite adds ::testing::WithParamInterface<Case> to it.

#include "mainwindow/frm_Main.h"
#include "platform/runtime/ListItems.h"
#include "platform/runtime/ListView.h"
#include "platform/runtime/Services.h"
#include "platform/runtime/StatusBar.h"
#include "startup/Globals.h"
#include "startup/Settings.h"
#include "support/ImageLists.h"
#include "support/ScriptedServices.h"
#include "support/TempDir.h"
#include "support/WindowAccess.h"

#include <gtest/gtest.h>
#include <memory>

struct WindowSetup {
    bool settingsFile = true;  // the default settings file is written before loading
    bool hiddenOption = false; // on: status texts and the copy command are shown
    bool load = true;          // the window is made and loaded in SetUp
};

class WindowFixture : public ::testing::Test {
protected:
    explicit WindowFixture(WindowSetup setup = {}) : setup_(setup) {}

    void SetUp() override {
        IniPath = tmp.file(QStringLiteral("Tanabx.ini"));
        RecentPath = tmp.file(QStringLiteral("Tanabx.recent"));
        if (setup_.settingsFile)
            MakeIniFile();
        DataPath.clear();
        HiddenOption = setup_.hiddenOption;
        if (setup_.load)
            load();
    }
    void TearDown() override {
        main.reset();
        DataPath.clear();
        HiddenOption = false;
    }

    frm_Main& load() {
        main = std::make_unique<frm_Main>();
        main->Form_Load();
        return *main;
    }

    // What the window keeps private and the tests may reach.
    WindowAccess access() const { return WindowAccess(*main); }
    platform::ListItems& items() const { return main->lvView->ListItems(); }
    void select(int index) const { main->lvView->SetSelectedItem(items().Item(index)); }
    QString status() const { return main->StatusBar1->PanelText(1); }
    // The user changes the list and leaves its entries as they were: drops a file on it
    // and deletes that entry again (answering the question Yes). The list is marked as
    // changed, two undo steps are made; the selection and the status text are the ones
    // before, and the calls the two commands made are not kept.
    void changeAndChangeBack() {
        const size_t calls = svc.calls.size();
        const QString said = status();
        platform::ListItem* selected = main->lvView->SelectedItem();
        const QString file = tmp.write(QStringLiteral("dropped-%1.txt").arg(++dropped_), "x");
        main->lvView_OLEDragDrop(platform::DataObject({file}));
        ASSERT_EQ(items().Item(items().Count())->Text(), file);
        select(items().Count());
        svc.messageAnswers.push_front(platform::IDYES);
        main->Menu_Edit_Delete();
        ASSERT_TRUE(main->DataChanged);
        svc.calls.resize(calls);
        main->lvView->SetSelectedItem(selected);
        main->StatusBar1->SetPanelText(1, said);
    }
    void expectImagesInStep() const { ExpectImagesInStep(*main->img_Icon32, *main->img_Icon16); }

    TempDir tmp;
    ScriptedServices svc;
    std::unique_ptr<frm_Main> main;

private:
    WindowSetup setup_;
    int dropped_ = 0;
};
