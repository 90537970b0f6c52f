#include "options/frm_Options.h"

#include "common/VBM_Message.h"
#include "common/cls_Dialog.h"
#include "entries/EntryFile.h"
#include "platform/desktop/Cp932.h"
#include "platform/desktop/Fonts.h"
#include "platform/runtime/AppInfo.h"
#include "platform/runtime/Convert.h"
#include "platform/runtime/Door.h"
#include "platform/runtime/FileSystem.h"
#include "platform/runtime/Keyboard.h"
#include "platform/runtime/Screen.h"
#include "platform/runtime/TabStrip.h"
#include "startup/Globals.h"
#include "startup/Settings.h"
#include "startup/VBM_Profile.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabBar>

using namespace platform;

namespace {

const QString CannotStore = QStringLiteral("このファイル名は設定ファイルに保存できません。");
const QString NotStored = QStringLiteral("設定を保存できませんでした。");

// A settings value as a check-box value; anything the box cannot take reads as unchecked,
// the key's default.
qint16 checkValue(const QString& text) {
    const std::optional<qint16> v = CInt(text);
    return v && *v >= 0 && *v <= 2 ? *v : 0;
}

} // namespace

qint16 OptionCheckBox::Value() const {
    switch (checkState()) {
    case Qt::Checked:
        return 1;
    case Qt::PartiallyChecked:
        return 2;
    default:
        return 0;
    }
}

void OptionCheckBox::SetValue(qint16 value) {
    setCheckState(value == 1 ? Qt::Checked : value == 2 ? Qt::PartiallyChecked : Qt::Unchecked);
}

void OptionCheckBox::nextCheckState() {
    // A click toggles between checked and unchecked; a greyed box becomes checked.
    setCheckState(checkState() == Qt::Checked ? Qt::Unchecked : Qt::Checked);
}

frm_Options::frm_Options(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint) {
    setWindowTitle(QStringLiteral("ｵﾌﾟｼｮﾝ"));
    setFont(FormFont());
    setFixedSize(TwipsToPixelsRounded(FormWidth), TwipsToPixelsRounded(FormHeight));

    tbsOptions = new TabStrip(this);
    tbsOptions->setGeometry(TwipsRect(105, 120, 4935, 2565));
    tbsOptions->AddTab(QStringLiteral("Group1"), QStringLiteral("オプション"),
                       QStringLiteral("ｵﾌﾟｼｮﾝの設定"));

    QWidget* page = new QWidget(this);
    page->setObjectName(QStringLiteral("picOptions0"));
    page->setGeometry(TwipsRect(210, 480, 4725, 2100));
    picOptions.push_back(page);

    ckb_Option[0] = new OptionCheckBox(QStringLiteral("終了時の設定を記憶する"), page);
    ckb_Option[0]->setGeometry(TwipsRect(120, 240, 4215, 255));
    ckb_Option[1] = new OptionCheckBox(QStringLiteral("起動時に自動で開く"), page);
    ckb_Option[1]->setGeometry(TwipsRect(120, 600, 2535, 255));
    lbl_AutoOpen = new QLabel(QStringLiteral("ファイル名"), page);
    lbl_AutoOpen->setGeometry(TwipsRect(360, 900, 1335, 180));
    txt_AutoOpen = new QLineEdit(page);
    txt_AutoOpen->setGeometry(TwipsRect(360, 1140, 3795, 270));
    cmd_AutoOpen = new QPushButton(QStringLiteral("..."), page);
    cmd_AutoOpen->setGeometry(TwipsRect(4260, 1140, 315, 315));
    // The field is named by its label, the button by what it does, for a screen reader.
    lbl_AutoOpen->setBuddy(txt_AutoOpen);
    cmd_AutoOpen->setAccessibleName(QStringLiteral("参照"));
    cmd_AutoOpen->setToolTip(QStringLiteral("参照"));
    ShowAutoOpen(false);

    Cmd_OK = new QPushButton(QStringLiteral("OK"), this);
    Cmd_OK->setGeometry(TwipsRect(1560, 2820, 1095, 375));
    cmdCancel = new QPushButton(QStringLiteral("ｷｬﾝｾﾙ"), this);
    cmdCancel->setGeometry(TwipsRect(2760, 2820, 1095, 375));
    cmdApply = new QPushButton(QStringLiteral("更新"), this);
    cmdApply->setGeometry(TwipsRect(3960, 2820, 1095, 375));
    // No default button: Enter alone presses nothing (a focused button takes it below).
    for (QPushButton* b : {cmd_AutoOpen, Cmd_OK, cmdCancel, cmdApply}) {
        b->setAutoDefault(false);
        b->setDefault(false);
    }
    page->raise();

    setTabOrder(ckb_Option[0], ckb_Option[1]);
    setTabOrder(ckb_Option[1], txt_AutoOpen);
    setTabOrder(txt_AutoOpen, cmd_AutoOpen);
    setTabOrder(cmd_AutoOpen, Cmd_OK);
    setTabOrder(Cmd_OK, cmdCancel);
    setTabOrder(cmdCancel, cmdApply);
    setTabOrder(cmdApply, tbsOptions->Bar());

    connect(tbsOptions, &TabStrip::Click, this, &frm_Options::tbsOptions_Click);
    for (qint16 i = 0; i < 2; ++i)
        connect(ckb_Option[std::size_t(i)], &QCheckBox::stateChanged, this,
                [this, i](int) { ckb_Option_Click(i); });
    connect(cmd_AutoOpen, &QPushButton::clicked, this, &frm_Options::cmd_AutoOpen_Click);
    connect(Cmd_OK, &QPushButton::clicked, this, &frm_Options::Cmd_OK_Click);
    connect(cmdCancel, &QPushButton::clicked, this, &frm_Options::cmdCancel_Click);
    connect(cmdApply, &QPushButton::clicked, this, &frm_Options::cmdApply_Click);

    // Key preview: every key meant for the form or one of its controls passes here first.
    qApp->installEventFilter(this);
}

frm_Options::~frm_Options() = default;

void frm_Options::Form_Load() {
    const TwipsPoint at = CentreOn(MainRect, FormWidth, FormHeight);
    move(TwipsToPixelsRounded(at.left), TwipsToPixelsRounded(at.top));

    ckb_Option[0]->SetValue(
        checkValue(GetIniValue(IniPath, IniSection, QStringLiteral("SaveWinLocate"))));
    ckb_Option[1]->SetValue(
        checkValue(GetIniValue(IniPath, IniSection, QStringLiteral("AutoOpen"))));
    txt_AutoOpen->setText(GetIniValue(IniPath, IniSection, QStringLiteral("FilePath")));
    ShowAutoOpen(ckb_Option[1]->Value() != 0);
}

void frm_Options::ShowAutoOpen(bool visible) {
    lbl_AutoOpen->setVisible(visible);
    txt_AutoOpen->setVisible(visible);
    cmd_AutoOpen->setVisible(visible);
}

void frm_Options::Form_KeyDown(int& KeyCode, int Shift) {
    if (Shift != vbCtrlMask || KeyCode != vbKeyTab)
        return;
    const Tab* selected = tbsOptions->SelectedItem();
    const int next =
        !selected || selected->Index() == tbsOptions->TabsCount() ? 1 : selected->Index() + 1;
    tbsOptions->SetSelectedItem(&tbsOptions->Tabs(next));
    KeyCode = 0;
}

void frm_Options::tbsOptions_Click() {
    const Tab* selected = tbsOptions->SelectedItem();
    const int current = selected ? selected->Index() - 1 : -1;
    for (int i = 0; i < tbsOptions->TabsCount() && i < int(picOptions.size()); ++i) {
        QWidget* page = picOptions[std::size_t(i)];
        if (i == current) {
            page->move(TwipsToPixelsRounded(210), page->y());
            page->setEnabled(true);
        } else {
            page->move(TwipsToPixelsRounded(-20000), page->y());
            page->setEnabled(false);
        }
    }
}

void frm_Options::ckb_Option_Click(qint16 Index) {
    if (Index == 1)
        ShowAutoOpen(ckb_Option[1]->Value() != 0);
}

void frm_Options::cmd_AutoOpen_Click() {
    const QString chosen = Dialog().ShowOpenFile(this, EntryFileFilter, AppPath(), EntryFilePattern,
                                                 QStringLiteral("新しいファイルを作成"));
    if (chosen.trimmed().isEmpty())
        return;
    bool found = false;
    if (!fileFound(chosen, found))
        return; // given up
    if (found)
        txt_AutoOpen->setText(chosen);
    else
        MsgWarning(FileNotFoundText);
}

bool frm_Options::fileFound(const QString& path, bool& found) {
    // The file may sit on a mount that does not answer: looked up on a worker, and Esc
    // gives up.
    return Door::Of(*this).Await<bool>(
        path, QStringLiteral("%1 を確認中… Esc で中止").arg(path),
        [path] { return !DirLookup(path, AnyFileMask).isEmpty(); }, found);
}

void frm_Options::cmdApply_Click() {
    // The text is tested even while the auto-open controls are hidden; an empty text
    // always passes.
    const QString path = txt_AutoOpen->text();
    givenUp_ = false;
    bool found = true;
    if (!path.isEmpty() && !fileFound(path, found)) {
        // Nothing is stored, and the dialog stays.
        givenUp_ = true;
        return;
    }
    if (!found) {
        MsgWarning(FileNotFoundText);
        return;
    }
    // The settings file is in code page 932: a path it cannot hold would silently not be
    // stored, so nothing is written and the user is told.
    if (ckb_Option[1]->Value() != 0 && !CanEncodeAnsi(path)) {
        MsgWarning(path + QStringLiteral("\r\n") + CannotStore);
        return;
    }
    const bool autoOpen = ckb_Option[1]->Value() != 0;
    const std::pair<QString, QString> values[] = {
        {QStringLiteral("SaveWinLocate"), StrInt(ckb_Option[0]->Value())},
        {QStringLiteral("Top"), QStringLiteral("0")},
        {QStringLiteral("Left"), QStringLiteral("0")},
        {QStringLiteral("AutoOpen"), StrInt(ckb_Option[1]->Value())},
        {QStringLiteral("FilePath"), autoOpen ? path : QString()},
    };
    // The first value that cannot be stored ends the apply, so that no later key is
    // stored without the ones before it, and the user is told.
    for (const auto& [key, value] : values) {
        QString error;
        if (!PutIniValue(IniPath, IniSection, key, value, &error)) {
            MsgError(QStringLiteral("%1\r\n\r\n%2\r\n%3").arg(IniPath, NotStored, error));
            return;
        }
    }
}

void frm_Options::Cmd_OK_Click() {
    cmdApply_Click();
    if (givenUp_)
        return;
    Unload();
}

void frm_Options::cmdCancel_Click() {
    Unload();
}

void frm_Options::Unload() {
    done(QDialog::Accepted);
}

void frm_Options::reject() {
    Unload();
}

bool frm_Options::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress && watched->isWidgetType()) {
        auto* w = static_cast<QWidget*>(watched);
        // A key ignored by a control travels on to its parents and passes here again;
        // Form_KeyDown acts only on keys it then swallows, so that is harmless.
        if (w == this || isAncestorOf(w)) {
            auto* key = static_cast<QKeyEvent*>(event);
            int code = KeyCode(*key);
            const int original = code;
            Form_KeyDown(code, ShiftMask(key->modifiers()));
            if (original != 0 && code == 0)
                return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void frm_Options::keyPressEvent(QKeyEvent* event) {
    const bool plain = !(event->modifiers() & ~Qt::KeypadModifier);
    if (event->key() == Qt::Key_Escape && plain) {
        // "OK" is the form's cancel button.
        Cmd_OK->click();
        return;
    }
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && plain) {
        if (auto* b = qobject_cast<QPushButton*>(focusWidget()); b && b->isEnabled()) {
            b->click();
            return;
        }
        event->ignore();
        return;
    }
    QDialog::keyPressEvent(event);
}
