#pragma once
// The About box: title, version, rights notice and a small animated logo. A sequence of
// double-clicks on the logo and on a hidden mark, then a Yes, unlocks the hidden option
// when the box closes.

#include <QDialog>
#include <QIcon>
#include <QLabel>

class QKeyEvent;
class QPushButton;
class QTimer;

// A label that reports the mouse as the form's handlers want it: the press, the release
// and the double-click (which comes instead of the second press), with the platform's
// button number (1 left, 2 right, 4 middle) and modifier mask, the point in twips.
class AboutLabel : public QLabel {
    Q_OBJECT
public:
    using QLabel::QLabel;

signals:
    void MouseDown(qint16 Button, qint16 Shift, float X, float Y);
    void MouseUp(qint16 Button, qint16 Shift, float X, float Y);
    void DblClick();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
};

class frm_About : public QDialog {
    Q_OBJECT
public:
    // Size of the box in twips.
    static constexpr double FormWidth = 4635;
    static constexpr double FormHeight = 1170;
    // The two frames of the logo.
    static constexpr int LogoOpen = 10000;
    static constexpr int LogoClosed = 10001;

    explicit frm_About(QWidget* parent = nullptr);
    ~frm_About() override;

    // Controls.
    AboutLabel* picLogo = nullptr;
    QLabel* lbl_AppTitle = nullptr;
    QLabel* lbl_Ver = nullptr;
    QLabel* lbl_Reserved = nullptr;
    AboutLabel* lbl_IOption = nullptr; // the mark
    QPushButton* cmd_Ok = nullptr;
    QTimer* Timer1 = nullptr;

    // True while the logo shows icon 10001, false while it shows icon 10000.
    bool LogoPhase = true;
    // 0 locked; 1 unlocked during this showing; 2 already on when the box opened.
    qint16 IOptionState = 0;

    void Form_Load();
    void Form_Unload();
    void Timer1_Timer();
    void picLogo_MouseDown(qint16 Button, qint16 Shift, float X, float Y);
    void picLogo_MouseUp(qint16 Button, qint16 Shift, float X, float Y);
    void picLogo_DblClick();
    void lbl_IOption_DblClick();
    void Cmd_OK_Click();

    // The icon resource the logo shows now (10000 or 10001).
    int LogoIcon() const { return logoIcon_; }
    // An icon resource by number, with its 32 x 32 and 16 x 16 images; null when unknown.
    static QIcon LoadResIcon(int id);

public slots:
    // Every way of closing the box unloads it once.
    void done(int result) override;

private:
    void showLogo(int id);
    void setMark(const QString& caption, const QString& toolTip, bool visible);

    int logoIcon_ = 0;
    bool unloaded_ = false;

protected:
    // The box has a default button and no cancel button: Esc does nothing here.
    void keyPressEvent(QKeyEvent* event) override;
};
