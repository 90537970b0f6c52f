#include "mainwindow/frm_Main.h"
#include "options/frm_Options.h"
#include "platform/AppInfo.h"
#include "platform/Services.h"
#include "platform/StatusBar.h"
#include "platform/TabStrip.h"
#include "platform/Window.h"
#include "startup/Globals.h"
#include "support/FullDisk.h"
#include "support/ScriptedServices.h"
#include "support/TempDir.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTabBar>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

const QString NotFound = QStringLiteral("ファイルが見つかりませんでした。");

class OptionsTest : public ::testing::Test {
protected:
    void SetUp() override {
        AppTitle = QStringLiteral("タナボックス");
        IniPath = dir.file(QStringLiteral("Tanabx.ini"));
        MainRect = {0, 0, 800, 600};
        HiddenOption = false;
    }
    void TearDown() override { HiddenOption = false; }

    // A settings file with the given lines under [Option].
    void settings(const QByteArray& lines) {
        dir.write(QStringLiteral("Tanabx.ini"), "[Option]\r\n" + lines);
    }
    QByteArray ini() const { return dir.read(QStringLiteral("Tanabx.ini")); }
    QString existing(const QString& name) const { return dir.write(name, "x\r\n"); }

    // A freshly loaded dialog, on screen.
    std::unique_ptr<frm_Options> open() {
        auto dlg = std::make_unique<frm_Options>();
        dlg->Form_Load();
        dlg->show();
        return dlg;
    }
    static bool autoOpenShown(const frm_Options& d) {
        const bool label = d.lbl_AutoOpen->isVisible();
        EXPECT_EQ(d.txt_AutoOpen->isVisible(), label);
        EXPECT_EQ(d.cmd_AutoOpen->isVisible(), label);
        return label;
    }
    static void click(QWidget* w) {
        QTest::mouseClick(w, Qt::LeftButton, {}, QPoint(4, w->height() / 2));
    }

    TempDir dir;
    ScriptedServices services;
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
    EXPECT_TRUE(services.messages().empty());
    // Keys the file lacked are appended in the order they were written.
    EXPECT_EQ(ini(), QByteArray("[Option]\r\nSaveWinLocate=0\r\nAutoOpen=0\r\nTop=0\r\nLeft=0\r\n"
                                "FilePath=\r\n"));
    settings("");
    dlg = open();
    click(dlg->Cmd_OK);
    EXPECT_EQ(ini(), QByteArray("[Option]\r\nSaveWinLocate=0\r\nTop=0\r\nLeft=0\r\nAutoOpen=0\r\n"
                                "FilePath=\r\n"));
}

TEST_F(OptionsTest, StoredValuesTheBoxesCannotTakeReadAsUnchecked) {
    const struct {
        const char* stored;
        qint16 value;
    } cases[] = {{"0", 0},  {"1", 1},    {"2", 2},   {"1.4", 1}, {"3", 0},
                 {"-1", 0}, {"True", 0}, {"abc", 0}, {"", 0},    {"99999", 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored);
        settings(QByteArray("SaveWinLocate=") + c.stored + "\r\nAutoOpen=" + c.stored + "\r\n");
        auto dlg = open();
        EXPECT_EQ(dlg->ckb_Option[0]->Value(), c.value);
        EXPECT_EQ(dlg->ckb_Option[1]->Value(), c.value);
        // A greyed box counts as not unchecked.
        EXPECT_EQ(autoOpenShown(*dlg), c.value != 0);
    }
}

TEST_F(OptionsTest, AutoOpenBoxShowsAndHidesItsControlsAndKeepsTheText) {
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
    click(dlg->ckb_Option[1]);
    click(dlg->cmdApply);
    EXPECT_TRUE(ini().contains("AutoOpen=1\r\nFilePath=" + file.toUtf8() + "\r\n"))
        << ini().constData();
}

TEST_F(OptionsTest, MissingAutoOpenFileRefusesEveryApply) {
    const QByteArray stored = "SaveWinLocate=0\r\nAutoOpen=1\r\nFilePath=" +
                              dir.file(QStringLiteral("gone.tbx")).toUtf8() + "\r\n";
    settings(stored);
    auto dlg = open();
    EXPECT_TRUE(autoOpenShown(*dlg));
    click(dlg->ckb_Option[0]);
    click(dlg->cmdApply);
    // Hidden, the text is still tested.
    click(dlg->ckb_Option[1]);
    ASSERT_FALSE(autoOpenShown(*dlg));
    click(dlg->cmdApply);
    ASSERT_EQ(services.messages().size(), 2u);
    for (const ServiceCall& m : services.messages()) {
        EXPECT_EQ(m.text, NotFound);
        EXPECT_EQ(m.style, platform::MB_ICONWARNING);
        EXPECT_EQ(m.title, AppTitle);
    }
    EXPECT_EQ(ini(), "[Option]\r\n" + stored);
    // "OK" closes all the same, writing nothing.
    click(dlg->Cmd_OK);
    EXPECT_FALSE(dlg->isVisible());
    EXPECT_EQ(services.messages().size(), 3u);
    EXPECT_EQ(ini(), "[Option]\r\n" + stored);

    // An existing file, or an empty text, passes.
    for (const QString& text : {existing(QStringLiteral("here.tbx")), QString()}) {
        dlg = open();
        dlg->txt_AutoOpen->setText(text);
        click(dlg->cmdApply);
        EXPECT_TRUE(ini().contains("FilePath=" + text.toUtf8() + "\r\n")) << ini().constData();
    }
    EXPECT_EQ(services.messages().size(), 3u);
}

TEST_F(OptionsTest, AutoOpenFileTheSettingsFileCannotHoldIsRefused) {
    settings("SaveWinLocate=0\r\nAutoOpen=1\r\nFilePath=\r\n");
    const QString accented = existing(QStringLiteral("caf\u00e9.tbx"));
    auto dlg = open();
    dlg->txt_AutoOpen->setText(accented);
    click(dlg->ckb_Option[0]);
    click(dlg->cmdApply);
    ASSERT_EQ(services.messages().size(), 1u);
    EXPECT_TRUE(services.messages()[0].text.startsWith(accented + QStringLiteral("\r\n")));
    EXPECT_EQ(ini(), "[Option]\r\nSaveWinLocate=0\r\nAutoOpen=1\r\nFilePath=\r\n");
    // Not auto-opening, the path is not stored at all: nothing to refuse.
    click(dlg->ckb_Option[1]);
    click(dlg->cmdApply);
    EXPECT_EQ(services.messages().size(), 1u);
    EXPECT_TRUE(ini().contains("SaveWinLocate=1\r\n"));
}

TEST_F(OptionsTest, EscapeAppliesLikeOk) {
    for (bool fromTextBox : {false, true}) {
        SCOPED_TRACE(fromTextBox);
        settings("SaveWinLocate=0\r\nAutoOpen=1\r\nFilePath=\r\n");
        auto dlg = open();
        click(dlg->ckb_Option[0]);
        QTest::keyClick(fromTextBox ? static_cast<QWidget*>(dlg->txt_AutoOpen) : dlg.get(),
                        Qt::Key_Escape);
        EXPECT_FALSE(dlg->isVisible());
        EXPECT_TRUE(ini().contains("SaveWinLocate=1\r\n")) << ini().constData();
    }
}

TEST_F(OptionsTest, CancelKeepsWhatAnEarlierApplyWrote) {
    settings("SaveWinLocate=0\r\n");
    auto dlg = open();
    click(dlg->ckb_Option[0]);
    click(dlg->cmdApply);
    ASSERT_TRUE(ini().contains("SaveWinLocate=1\r\n"));
    click(dlg->ckb_Option[0]);
    click(dlg->cmdCancel);
    EXPECT_FALSE(dlg->isVisible());
    EXPECT_TRUE(ini().contains("SaveWinLocate=1\r\n")) << ini().constData();
}

TEST_F(OptionsTest, CtrlTabSelectsTheNextTabAndShowsItsPage) {
    settings("");
    auto dlg = open();
    QWidget* page = dlg->picOptions.at(0);
    EXPECT_EQ(page->pos(), QPoint(14, 32));
    EXPECT_EQ(dlg->tbsOptions->TabsCount(), 1);
    EXPECT_EQ(dlg->tbsOptions->Tabs(1).Key(), QStringLiteral("Group1"));
    EXPECT_EQ(dlg->tbsOptions->Bar()->tabToolTip(0), QStringLiteral("ｵﾌﾟｼｮﾝの設定"));
    // Put the page out of the way, as an earlier switch would have.
    page->move(-1333, page->y());
    page->setEnabled(false);
    QSignalSpy clicks(dlg->tbsOptions, &platform::TabStrip::Click);

    QTest::keyClick(dlg->txt_AutoOpen, Qt::Key_Tab, Qt::ControlModifier | Qt::ShiftModifier);
    QTest::keyClick(dlg->txt_AutoOpen, Qt::Key_Tab, Qt::AltModifier);
    EXPECT_EQ(clicks.count(), 0);
    EXPECT_FALSE(page->isEnabled());

    QTest::keyClick(dlg->ckb_Option[0], Qt::Key_Tab, Qt::ControlModifier);
    EXPECT_EQ(clicks.count(), 1);
    EXPECT_EQ(dlg->tbsOptions->SelectedItem(), &dlg->tbsOptions->Tabs(1));
    EXPECT_EQ(page->pos(), QPoint(14, 32));
    EXPECT_TRUE(page->isEnabled());
    EXPECT_TRUE(dlg->isVisible());
}

TEST_F(OptionsTest, FileButtonTakesOnlyAFileThatExists) {
    settings("AutoOpen=1\r\nFilePath=keep.tbx\r\n");
    const QString file = existing(QStringLiteral("chosen.tbx"));
    services.fileAnswers = {dir.file(QStringLiteral("missing.tbx")), QString(), file};
    auto dlg = open();
    for (int i = 0; i < 3; ++i)
        click(dlg->cmd_AutoOpen);
    const auto opens = services.callsOf(QStringLiteral("GetOpenFileName"));
    ASSERT_EQ(opens.size(), 3u);
    EXPECT_EQ(opens[0].text, QStringLiteral("新しいファイルを作成"));
    EXPECT_EQ(opens[0].args.value(1), platform::AppPath());
    ASSERT_EQ(services.messages().size(), 1u);
    EXPECT_EQ(services.messages()[0].text, NotFound);
    EXPECT_EQ(dlg->txt_AutoOpen->text(), file);
}

TEST_F(OptionsTest, MenuOpensItCentredOnTheMainWindowAndClearsTheStatus) {
    settings("SaveWinLocate=0\r\nAutoOpen=0\r\n");
    frm_Main main;
    main.Form_Load();
    main.show();
    main.move(40, 30);
    HiddenOption = true;
    main.StatusBar1->SetPanelText(1, QStringLiteral("前から"));
    QPoint at;
    QTimer::singleShot(0, &main, [&] {
        if (auto* dlg = qobject_cast<frm_Options*>(QApplication::activeModalWidget())) {
            at = dlg->pos();
            dlg->Cmd_OK->click();
        }
    });
    main.Menu_View_Option();
    const platform::RECT r = platform::GetWindowRect(&main);
    const platform::TwipsPoint centre =
        platform::CentreOn(r, frm_Options::FormWidth, frm_Options::FormHeight);
    EXPECT_EQ(at, QPoint(platform::TwipsToPixelsRounded(centre.left),
                         platform::TwipsToPixelsRounded(centre.top)));
    EXPECT_EQ(main.StatusBar1->PanelText(1), QString());
    EXPECT_TRUE(ini().contains("FilePath="));
}

} // namespace

TEST_F(OptionsTest, ApplyThatCannotBeStoredSaysSo) {
    FullDisk disk;
    const QString missingFolder = dir.file(QStringLiteral("gone/Tanabx.ini"));
    const QString onFullDisk = disk.file(QStringLiteral("Tanabx.ini"));
    const QByteArray stored = "[Option]\r\nSaveWinLocate=0\r\n";
    struct Case {
        QString path;
        QString cause;
    };
    std::vector<Case> cases{{missingFolder, QStringLiteral("No such file or directory")}};
    if (disk.available()) {
        disk.put(QStringLiteral("Tanabx.ini"), stored);
        disk.fill();
        cases.push_back({onFullDisk, QStringLiteral("No space left on device")});
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        services.clear();
        IniPath = c.path;
        auto dlg = open();
        click(dlg->ckb_Option[0]);
        click(dlg->Cmd_OK);
        EXPECT_FALSE(dlg->isVisible());
        ASSERT_EQ(services.messages().size(), 1u);
        const ServiceCall m = services.messages().front();
        EXPECT_EQ(m.style, platform::MB_ICONERROR);
        EXPECT_EQ(m.text,
                  c.path + QStringLiteral("\r\n\r\n設定を保存できませんでした。\r\n") + c.cause);
    }
    if (disk.available()) {
        QFile f(onFullDisk);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_EQ(f.readAll(), stored);
    }
}
