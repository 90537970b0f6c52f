/*
 * Drives the options dialog with simulated clicks and keys, then compares the settings file byte
 * for byte or by the lines it must contain. A test first writes the file through settings(),
 * because open() loads the dialog from it, and afterwards reads the result with ini(). The
 * scripted services stand in for message boxes and the file chooser, so refusals are counted and
 * checked without anything waiting for a user. Storing failures use a settings path that cannot be
 * written, and one test goes through the main window's menu to check placement.
 */
#include "mainwindow/frm_Main.h"
#include "options/frm_Options.h"
#include "platform/runtime/AppInfo.h"
#include "platform/runtime/Services.h"
#include "platform/runtime/StatusBar.h"
#include "platform/runtime/TabStrip.h"
#include "platform/runtime/Window.h"
#include "startup/Globals.h"
#include "support/FullDisk.h"
#include "support/ScriptedServices.h"
#include "support/WindowFixture.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTabBar>
#include <QTest>
#include <QTimer>
#include <cstdlib>
#include <gtest/gtest.h>

namespace {

// Expected both when a path is refused on applying and when the file button is given a missing
// file.
const QString NotFound = QStringLiteral("ファイルが見つかりませんでした。");

// Each test writes the settings file it needs; the main window is loaded only where the
// dialog is opened from its menu.
class OptionsTest : public WindowFixture {
protected:
    OptionsTest() : WindowFixture({.settingsFile = false, .load = false}) {}
    void SetUp() override {
        WindowFixture::SetUp();
        // Message titles are compared with this global, so it needs a value of its own here.
        AppTitle = QStringLiteral("タナボックス");
        MainRect = {0, 0, 800, 600};
    }

    // A settings file with the given lines under [Option].
    void settings(const QByteArray& lines) {
        // Replaces the whole file, so a second call within a test starts again from just these
        // lines.
        tmp.write(QStringLiteral("Tanabx.ini"), "[Option]\r\n" + lines);
    }
    QByteArray ini() const { return tmp.read(QStringLiteral("Tanabx.ini")); }
    // The content is irrelevant: what matters is that the returned path passes the dialog's
    // existence test.
    QString existing(const QString& name) const { return tmp.write(name, "x\r\n"); }

    // A freshly loaded dialog, on screen.
    std::unique_ptr<frm_Options> open() {
        auto dlg = std::make_unique<frm_Options>();
        dlg->Form_Load();
        // Shown without a modal loop, so the test carries on at once. It has to be on screen,
        // because isVisible() of a child is false while its window is hidden.
        dlg->show();
        return dlg;
    }
    // The label, text box and button must appear and vanish together. A mismatch is recorded as a
    // failure, but the test goes on with the label's state as the answer.
    static bool autoOpenShown(const frm_Options& d) {
        const bool label = d.lbl_AutoOpen->isVisible();
        EXPECT_EQ(d.txt_AutoOpen->isVisible(), label);
        EXPECT_EQ(d.cmd_AutoOpen->isVisible(), label);
        return label;
    }
    static void click(QWidget* w) {
        // Aims near the left edge, where a check box has its indicator. The default target, the
        // centre, can fall beyond the caption of a wide check box and do nothing.
        QTest::mouseClick(w, Qt::LeftButton, {}, QPoint(4, w->height() / 2));
    }
};

TEST_F(OptionsTest, DefaultsOkWritesTheFiveKeysInOrder) {
    settings("SaveWinLocate=0\r\nAutoOpen=0\r\n");
    auto dlg = open();
    EXPECT_EQ(dlg->windowTitle(), QStringLiteral("ｵﾌﾟｼｮﾝ"));
    EXPECT_EQ(dlg->ckb_Option[0]->Value(), 0);
    EXPECT_EQ(dlg->ckb_Option[1]->Value(), 0);
    EXPECT_FALSE(autoOpenShown(*dlg));
    EXPECT_FALSE(dlg->Cmd_OK->isDefault() || dlg->cmdCancel->isDefault() ||
                 dlg->cmdApply->isDefault());

    click(dlg->Cmd_OK);
    EXPECT_FALSE(dlg->isVisible());
    EXPECT_TRUE(svc.messages().empty());
    // Keys the file lacked are appended in the order they were written.
    EXPECT_EQ(ini(), QByteArray("[Option]\r\nSaveWinLocate=0\r\nAutoOpen=0\r\nTop=0\r\nLeft=0\r\n"
                                "FilePath=\r\n"));
    // With the section empty every key is appended, so this second result shows the true writing
    // order. In the first, SaveWinLocate and AutoOpen kept their places and only Top, Left and
    // FilePath were added.
    settings("");
    dlg = open();
    click(dlg->Cmd_OK);
    EXPECT_EQ(ini(), QByteArray("[Option]\r\nSaveWinLocate=0\r\nTop=0\r\nLeft=0\r\nAutoOpen=0\r\n"
                                "FilePath=\r\n"));
}

// One raw text as it stands after the equals sign, and the state both boxes must show for it: 0
// unchecked, 1 checked, 2 greyed. The name becomes part of the test's name, so it must be unique
// and made of letters, digits or underscores.
struct StoredCase {
    const char* name;
    const char* stored;
    qint16 value;
};

class StoredValueTest : public OptionsTest, public ::testing::WithParamInterface<StoredCase> {};

TEST_P(StoredValueTest, SetsBothBoxes) {
    const StoredCase& c = GetParam();
    // Both keys get the same text, so one case covers both boxes. For example 1.4 reads as 1 and
    // shows the path controls, while 3 lies past the greyed state, reads as 0 and hides them.
    settings(QByteArray("SaveWinLocate=") + c.stored + "\r\nAutoOpen=" + c.stored + "\r\n");
    auto dlg = open();
    EXPECT_EQ(dlg->ckb_Option[0]->Value(), c.value);
    EXPECT_EQ(dlg->ckb_Option[1]->Value(), c.value);
    // A greyed box counts as not unchecked.
    EXPECT_EQ(autoOpenShown(*dlg), c.value != 0);
}

// Values the boxes cannot take read as unchecked.
INSTANTIATE_TEST_SUITE_P(
    Values, StoredValueTest,
    ::testing::Values(StoredCase{.name = "Unchecked", .stored = "0", .value = 0},
                      StoredCase{.name = "Checked", .stored = "1", .value = 1},
                      StoredCase{.name = "Greyed", .stored = "2", .value = 2},
                      StoredCase{.name = "RoundedFraction", .stored = "1.4", .value = 1},
                      StoredCase{.name = "PastGreyed", .stored = "3", .value = 0},
                      StoredCase{.name = "Negative", .stored = "-1", .value = 0},
                      StoredCase{.name = "Word", .stored = "True", .value = 0},
                      StoredCase{.name = "Letters", .stored = "abc", .value = 0},
                      StoredCase{.name = "Empty", .stored = "", .value = 0},
                      StoredCase{.name = "Huge", .stored = "99999", .value = 0}),
    [](const ::testing::TestParamInfo<StoredCase>& info) { return std::string(info.param.name); });

TEST_F(OptionsTest, AutoOpenBoxShowsAndHidesItsControlsAndKeepsTheText) {
    // The file has to exist, or the later applies would be refused instead of storing the path.
    const QString file = existing(QStringLiteral("list.tbx"));
    settings("AutoOpen=0\r\nFilePath=" + file.toUtf8() + "\r\n");
    auto dlg = open();
    EXPECT_FALSE(autoOpenShown(*dlg));
    click(dlg->ckb_Option[1]);
    EXPECT_EQ(dlg->ckb_Option[1]->Value(), 1);
    EXPECT_TRUE(autoOpenShown(*dlg));
    EXPECT_EQ(dlg->txt_AutoOpen->text(), file);
    click(dlg->ckb_Option[1]);
    EXPECT_FALSE(autoOpenShown(*dlg));
    EXPECT_EQ(dlg->txt_AutoOpen->text(), file);

    // Unchecked, the path in the box is not stored.
    click(dlg->cmdApply);
    EXPECT_TRUE(dlg->isVisible());
    EXPECT_TRUE(ini().contains("AutoOpen=0\r\nFilePath=\r\n")) << ini().constData();
    // Checking the box again stores the path without retyping it: the apply before blanked only
    // the stored key, not the text box.
    click(dlg->ckb_Option[1]);
    click(dlg->cmdApply);
    EXPECT_TRUE(ini().contains("AutoOpen=1\r\nFilePath=" + file.toUtf8() + "\r\n"))
        << ini().constData();
}

TEST_F(OptionsTest, MissingAutoOpenFileRefusesEveryApply) {
    // The path lies in the test's own folder but is never created there.
    const QByteArray stored = "SaveWinLocate=0\r\nAutoOpen=1\r\nFilePath=" +
                              tmp.file(QStringLiteral("gone.tbx")).toUtf8() + "\r\n";
    settings(stored);
    auto dlg = open();
    EXPECT_TRUE(autoOpenShown(*dlg));
    // Changes an unrelated setting, so that a partial write would show up as SaveWinLocate=1 in
    // the comparisons below.
    click(dlg->ckb_Option[0]);
    click(dlg->cmdApply);
    // Hidden, the text is still tested.
    click(dlg->ckb_Option[1]);
    // Stops here if the controls are still shown, since the next apply is meant to test the hidden
    // case.
    ASSERT_FALSE(autoOpenShown(*dlg));
    click(dlg->cmdApply);
    ASSERT_EQ(svc.messages().size(), 2u);
    for (const ServiceCall& m : svc.messages()) {
        EXPECT_EQ(m.text, NotFound);
        EXPECT_EQ(m.style, platform::MB_ICONWARNING);
        EXPECT_EQ(m.title, AppTitle);
    }
    EXPECT_EQ(ini(), "[Option]\r\n" + stored);
    // "OK" closes all the same, writing nothing.
    click(dlg->Cmd_OK);
    EXPECT_FALSE(dlg->isVisible());
    EXPECT_EQ(svc.messages().size(), 3u);
    EXPECT_EQ(ini(), "[Option]\r\n" + stored);

    // An existing file, or an empty text, passes.
    for (const QString& text : {existing(QStringLiteral("here.tbx")), QString()}) {
        // Each round loads a new dialog from the file as the last round left it. The first starts
        // from the missing path and the second from here.tbx, and both replace the text before
        // applying.
        dlg = open();
        dlg->txt_AutoOpen->setText(text);
        click(dlg->cmdApply);
        EXPECT_TRUE(ini().contains("FilePath=" + text.toUtf8() + "\r\n")) << ini().constData();
    }
    // Still the three refusals from before, so neither round raised a message.
    EXPECT_EQ(svc.messages().size(), 3u);
}

TEST_F(OptionsTest, AutoOpenFileTheSettingsFileCannotHoldIsRefused) {
    settings("SaveWinLocate=0\r\nAutoOpen=1\r\nFilePath=\r\n");
    // The file exists, so the refusal cannot come from the existence test. It comes from the é,
    // which Japanese code page 932 has no character for.
    const QString accented = existing(QStringLiteral("caf\u00e9.tbx"));
    auto dlg = open();
    dlg->txt_AutoOpen->setText(accented);
    click(dlg->ckb_Option[0]);
    click(dlg->cmdApply);
    ASSERT_EQ(svc.messages().size(), 1u);
    // The message opens with the offending path on a line of its own, unlike the one for a missing
    // file.
    EXPECT_TRUE(svc.messages()[0].text.startsWith(accented + QStringLiteral("\r\n")));
    EXPECT_EQ(ini(), "[Option]\r\nSaveWinLocate=0\r\nAutoOpen=1\r\nFilePath=\r\n");
    // Not auto-opening, the path is not stored at all: nothing to refuse.
    click(dlg->ckb_Option[1]);
    click(dlg->cmdApply);
    EXPECT_EQ(svc.messages().size(), 1u);
    // The change to the first box was held back by the refusal and is stored now, although the
    // unstorable path is still in the text box.
    EXPECT_TRUE(ini().contains("SaveWinLocate=1\r\n"));
}

// The parameter says where the key is pressed: true for the text box, false for the dialog itself.
class EscapeTest : public OptionsTest, public ::testing::WithParamInterface<bool> {};

TEST_P(EscapeTest, AppliesLikeOk) {
    const bool fromTextBox = GetParam();
    settings("SaveWinLocate=0\r\nAutoOpen=1\r\nFilePath=\r\n");
    auto dlg = open();
    click(dlg->ckb_Option[0]);
    // A stock Qt dialog rejects on Escape, whereas here the changed box must reach the file. A key
    // pressed in the text box arrives there first, so that route is tried too. The cast gives both
    // branches one pointer type.
    QTest::keyClick(fromTextBox ? static_cast<QWidget*>(dlg->txt_AutoOpen) : dlg.get(),
                    Qt::Key_Escape);
    EXPECT_FALSE(dlg->isVisible());
    EXPECT_TRUE(ini().contains("SaveWinLocate=1\r\n")) << ini().constData();
}

INSTANTIATE_TEST_SUITE_P(From, EscapeTest, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return std::string(info.param ? "TheTextBox" : "TheDialog");
                         });

TEST_F(OptionsTest, CancelKeepsWhatAnEarlierApplyWrote) {
    settings("SaveWinLocate=0\r\n");
    auto dlg = open();
    click(dlg->ckb_Option[0]);
    click(dlg->cmdApply);
    ASSERT_TRUE(ini().contains("SaveWinLocate=1\r\n"));
    // Turns the box back to unchecked. Cancel must neither store this 0 nor take back the 1
    // already written.
    click(dlg->ckb_Option[0]);
    click(dlg->cmdCancel);
    EXPECT_FALSE(dlg->isVisible());
    EXPECT_TRUE(ini().contains("SaveWinLocate=1\r\n")) << ini().constData();
}

TEST_F(OptionsTest, CtrlTabSelectsTheNextTabAndShowsItsPage) {
    settings("");
    auto dlg = open();
    // There is a single page, so the next tab after it is the same one again. Pages and the bar's
    // tabs count from 0, but Tabs() counts from 1.
    QWidget* page = dlg->picOptions.at(0);
    const QPoint home = page->pos();
    EXPECT_TRUE(dlg->tbsOptions->geometry().contains(page->geometry()));
    EXPECT_EQ(dlg->tbsOptions->TabsCount(), 1);
    EXPECT_EQ(dlg->tbsOptions->Tabs(1).Key(), QStringLiteral("Group1"));
    EXPECT_EQ(dlg->tbsOptions->Bar()->tabToolTip(0), QStringLiteral("ｵﾌﾟｼｮﾝの設定"));
    // Put the page out of the way, as an earlier switch would have.
    page->move(-1333, page->y());
    page->setEnabled(false);
    // Attached after loading, so only clicks caused by the keys below are counted.
    QSignalSpy clicks(dlg->tbsOptions, &platform::TabStrip::Click);

    // Ctrl+Shift+Tab and Alt+Tab are not the shortcut: they must neither raise Click nor bring the
    // page back.
    QTest::keyClick(dlg->txt_AutoOpen, Qt::Key_Tab, Qt::ControlModifier | Qt::ShiftModifier);
    QTest::keyClick(dlg->txt_AutoOpen, Qt::Key_Tab, Qt::AltModifier);
    EXPECT_EQ(clicks.count(), 0);
    EXPECT_FALSE(page->isEnabled());

    QTest::keyClick(dlg->ckb_Option[0], Qt::Key_Tab, Qt::ControlModifier);
    // Click is raised even though the selection ends on the same tab, and the page is put back in
    // place and enabled.
    EXPECT_EQ(clicks.count(), 1);
    EXPECT_EQ(dlg->tbsOptions->SelectedItem(), &dlg->tbsOptions->Tabs(1));
    EXPECT_EQ(page->pos(), home);
    EXPECT_TRUE(page->isEnabled());
    EXPECT_TRUE(dlg->isVisible());
}

TEST_F(OptionsTest, FileButtonTakesOnlyAFileThatExists) {
    // A bare name that is not created here. The single message counted at the end shows that
    // loading does not complain about it.
    settings("AutoOpen=1\r\nFilePath=keep.tbx\r\n");
    const QString file = existing(QStringLiteral("chosen.tbx"));
    // One answer for each press: a missing file, an empty answer as from a cancelled chooser, and
    // a real file. Only the first may raise a message, and only the last must end up in the text
    // box.
    svc.fileAnswers = {tmp.file(QStringLiteral("missing.tbx")), QString(), file};
    auto dlg = open();
    for (int i = 0; i < 3; ++i)
        click(dlg->cmd_AutoOpen);
    const auto opens = svc.callsOf(QStringLiteral("GetOpenFileName"));
    ASSERT_EQ(opens.size(), 3u);
    EXPECT_EQ(opens[0].text, QStringLiteral("新しいファイルを作成"));
    EXPECT_EQ(opens[0].args.value(1), platform::AppPath());
    ASSERT_EQ(svc.messages().size(), 1u);
    EXPECT_EQ(svc.messages()[0].text, NotFound);
    EXPECT_EQ(dlg->txt_AutoOpen->text(), file);
}

TEST_F(OptionsTest, MenuOpensItCentredOnTheMainWindowAndClearsTheStatus) {
    settings("SaveWinLocate=0\r\nAutoOpen=0\r\n");
    frm_Main& main = load();
    main.show();
    // Moved away from the corner, so a dialog placed without regard to the main window would miss
    // its centre.
    main.move(40, 30);
    HiddenOption = true;
    // Gives the panel something to lose, or the check for an empty text would prove nothing.
    main.StatusBar1->SetPanelText(1, QStringLiteral("前から"));
    QPoint at;
    // The menu command does not return while the modal dialog is open, so this is queued
    // beforehand and runs inside the dialog's event loop. It notes the position and presses OK,
    // which lets the command return.
    QTimer::singleShot(0, &main, [&] {
        if (auto* dlg = qobject_cast<frm_Options*>(QApplication::activeModalWidget())) {
            at = dlg->pos();
            dlg->Cmd_OK->click();
        }
    });
    main.Menu_View_Option();
    // Centred on the main window's frame, to the rounding of a pixel.
    const platform::RECT r = platform::GetWindowRect(&main);
    // Halving drops a fraction on either side: edges at 40 and 841 give 440 rather than 440.5.
    // Hence the tolerance of one pixel below.
    const QPoint centre = at + QPoint(platform::TwipsToPixelsRounded(frm_Options::FormWidth) / 2,
                                      platform::TwipsToPixelsRounded(frm_Options::FormHeight) / 2);
    EXPECT_LE(std::abs(centre.x() - (r.left + r.right) / 2), 1) << centre.x();
    EXPECT_LE(std::abs(centre.y() - (r.top + r.bottom) / 2), 1) << centre.y();
    EXPECT_EQ(main.StatusBar1->PanelText(1), QString());
    // The settings written above had no such key, so finding it proves that the queued OK really
    // ran.
    EXPECT_TRUE(ini().contains("FilePath="));
}

// A settings file in a folder that has gone, or on a real full file system.
class UnstorableTest : public OptionsTest, public ::testing::WithParamInterface<bool> {};

// True runs on the full disk, false with a path in a folder that does not exist. Either way OK
// closes the dialog after one error message.
TEST_P(UnstorableTest, ApplySaysSoAndLeavesTheFile) {
    const bool onFullDisk = GetParam();
    FullDisk disk;
    const QByteArray stored = "[Option]\r\nSaveWinLocate=0\r\n";
    QString cause = QStringLiteral("No such file or directory");
    // Set before the dialog is opened. The folder is never created, so the file can be neither
    // read nor written.
    IniPath = tmp.file(QStringLiteral("gone/Tanabx.ini"));
    if (onFullDisk) {
        if (!disk.available())
            GTEST_SKIP() << disk.reason().toStdString();
        IniPath = disk.file(QStringLiteral("Tanabx.ini"));
        // The old settings go in before the disk is filled, as there would be no room for them
        // afterwards.
        disk.put(QStringLiteral("Tanabx.ini"), stored);
        disk.fill();
        cause = QStringLiteral("No space left on device");
    }
    auto dlg = open();
    click(dlg->ckb_Option[0]);
    click(dlg->Cmd_OK);
    EXPECT_FALSE(dlg->isVisible());
    ASSERT_EQ(svc.messages().size(), 1u);
    const ServiceCall m = svc.messages().front();
    EXPECT_EQ(m.style, platform::MB_ICONERROR);
    EXPECT_EQ(m.text, IniPath + QStringLiteral("\r\n\r\n設定を保存できませんでした。\r\n") + cause);
    if (onFullDisk) {
        // Read directly, because ini() looks in the temporary folder and not on this disk. A save
        // that emptied the file before failing would be caught here.
        QFile f(IniPath);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_EQ(f.readAll(), stored);
    }
}

INSTANTIATE_TEST_SUITE_P(Where, UnstorableTest, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return std::string(info.param ? "FullDisk" : "MissingFolder");
                         });

} // namespace
