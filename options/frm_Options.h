#pragma once
// The options dialog: whether the main window's layout is remembered and which entry
// file opens at start. It reads its three settings when it loads and writes them on
// "更新" and "OK"; nothing of the running program changes at once.

#include "common/cls_Dialog.h"

#include <QCheckBox>
#include <QDialog>
#include <QString>
#include <array>
#include <memory>
#include <vector>

class QLabel;
class QLineEdit;
class QPushButton;

namespace platform {
class TabStrip;
}

// A check box with the platform's values: 0 unchecked, 1 checked, 2 greyed. The user's
// click never makes it greyed; a greyed box counts as not unchecked.
class OptionCheckBox : public QCheckBox {
    Q_OBJECT
public:
    using QCheckBox::QCheckBox;
    qint16 Value() const;
    // 0, 1 or 2; any other value leaves the box unchecked.
    void SetValue(qint16 value);

protected:
    void nextCheckState() override;
};

class frm_Options : public QDialog {
    Q_OBJECT
public:
    // Size of the dialog in twips.
    static constexpr double FormWidth = 5175;
    static constexpr double FormHeight = 3285;

    explicit frm_Options(QWidget* parent = nullptr);
    ~frm_Options() override;

    // Controls.
    platform::TabStrip* tbsOptions = nullptr;
    std::vector<QWidget*> picOptions; // one page per tab; only element 0 exists
    std::array<OptionCheckBox*, 2> ckb_Option{};
    QLabel* lbl_AutoOpen = nullptr;
    QLineEdit* txt_AutoOpen = nullptr;
    QPushButton* cmd_AutoOpen = nullptr;
    QPushButton* Cmd_OK = nullptr;
    QPushButton* cmdCancel = nullptr;
    QPushButton* cmdApply = nullptr;

    // Centres on MainRect and reads the settings afresh.
    void Form_Load();
    // Sees every key before the controls do; sets KeyCode to 0 when it used the key.
    void Form_KeyDown(int& KeyCode, int Shift);
    void tbsOptions_Click();
    void ckb_Option_Click(qint16 Index);
    void cmd_AutoOpen_Click();
    void cmdApply_Click();
    void Cmd_OK_Click();
    void cmdCancel_Click();

    // The dialog's own file dialog object; it lives as long as the dialog.
    cls_Dialog& Dialog() { return dialog_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    // A close from outside (the window manager) unloads without applying.
    void reject() override;

private:
    void Unload();
    void ShowAutoOpen(bool visible);
    // Whether `path` is a file, in `found`, asked on a worker; false when given up.
    bool fileFound(const QString& path, bool& found);

    cls_Dialog dialog_;
    bool givenUp_ = false; // the last apply was given up while it waited
};
