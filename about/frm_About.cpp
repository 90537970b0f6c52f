/*
 * Draws a fixed-size dialog whose logo flips between two frames on a timer, and runs the click
 * sequence that unlocks an option. The constructor builds and wires the controls, while Form_Load
 * fills in the texts, picks the starting state and starts the timer, so it must run before the box
 * is of use. LogoPhase decides what a double-click on the logo or the mark does, and IOptionState
 * carries the outcome to Form_Unload, which done() calls to publish it in HiddenOption.
 */
#include "about/frm_About.h"

#include "common/VBM_Message.h"
#include "platform/desktop/Fonts.h"
#include "platform/desktop/ResourcePicture.h"
#include "platform/runtime/Keyboard.h"
#include "platform/runtime/Screen.h"
#include "platform/runtime/Services.h"
#include "startup/Globals.h"

#include <QCursor>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPixmap>
#include <QPushButton>
#include <QTimer>

using namespace platform;

namespace {

const QString RightsNotice = QStringLiteral("Copyright (C) 2026 Tanabx");
const QString Question = QStringLiteral("？");
const QString Wondering = QStringLiteral("んっ！？");
// The Japanese Gothic face the box is drawn for; an installed Japanese Gothic stands in.
const QString GothicFace = QStringLiteral("ＭＳ Ｐゴシック");

// Substitutions go in before the font is made, so that the face can resolve to an installed one.
// The size is multiplied by FontScale().
QFont gothic(double points, bool bold = false) {
    InstallFontSubstitutions();
    QFont f(GothicFace);
    f.setStyleHint(QFont::SansSerif);
    f.setPointSizeF(points * FontScale());
    f.setBold(bold);
    return f;
}

qint16 buttonNumber(Qt::MouseButton b) {
    switch (b) {
    case Qt::LeftButton:
        return 1;
    case Qt::RightButton:
        return 2;
    case Qt::MiddleButton:
        return 4;
    default:
        return 0;
    }
}

} // namespace

// The base handler is not called: it could ignore the event, and the label needs the press
// accepted to receive the matching release.
void AboutLabel::mousePressEvent(QMouseEvent* event) {
    emit MouseDown(buttonNumber(event->button()), qint16(ShiftMask(event->modifiers())),
                   float(PixelsToTwips(event->position().x())),
                   float(PixelsToTwips(event->position().y())));
}

void AboutLabel::mouseReleaseEvent(QMouseEvent* event) {
    emit MouseUp(buttonNumber(event->button()), qint16(ShiftMask(event->modifiers())),
                 float(PixelsToTwips(event->position().x())),
                 float(PixelsToTwips(event->position().y())));
}

// QWidget's own handler would call mousePressEvent and so emit an extra MouseDown. The release
// that ends the double-click still emits MouseUp.
void AboutLabel::mouseDoubleClickEvent(QMouseEvent*) {
    emit DblClick();
}

frm_About::frm_About(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::CustomizeWindowHint |
                          Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowCloseButtonHint) {
    // At 15 twips to a pixel, 4635 x 1170 twips gives 309 x 78 pixels.
    setFixedSize(TwipsToPixelsRounded(FormWidth), TwipsToPixelsRounded(FormHeight));
    setFont(gothic(9));
    // The title and version are black as designed: under a dark desktop palette the box
    // keeps a light form of its own behind them, so that they stay readable.
    if (palette().color(QPalette::Window).lightness() < 128) {
        // Qt derives the other roles from this one colour; the tooltip pair is set by hand.
        QPalette light(QColor(0xF0, 0xF0, 0xF0));
        light.setColor(QPalette::ToolTipBase, QColor(0xFF, 0xFF, 0xDC));
        light.setColor(QPalette::ToolTipText, Qt::black);
        setPalette(light);
        setAutoFillBackground(true);
    }

    picLogo = new AboutLabel(this);
    picLogo->setGeometry(TwipsRect(180, 120, 480, 480));
    picLogo->setCursor(QCursor(platform::LoadResourcePixmap(QStringLiteral(":/about/pointer.xpm")), 11, 11));

    auto label = [this](double top) {
        auto* l = new QLabel(this);
        l->setGeometry(TwipsRect(720, top, 2655, 195));
        l->setAlignment(Qt::AlignCenter);
        return l;
    };
    lbl_AppTitle = label(120);
    lbl_AppTitle->setFont(gothic(9.75));
    lbl_Ver = label(360);
    lbl_Reserved = label(600);
    for (QLabel* l : {lbl_AppTitle, lbl_Ver}) {
        QPalette p = l->palette();
        p.setColor(QPalette::WindowText, Qt::black);
        l->setPalette(p);
    }

    lbl_IOption = new AboutLabel(this);
    lbl_IOption->setGeometry(TwipsRect(4260, 120, 255, 225));
    lbl_IOption->setFont(gothic(11.25, true));
    QPalette white = lbl_IOption->palette();
    white.setColor(QPalette::WindowText, Qt::white);
    lbl_IOption->setPalette(white);
    // Hidden explicitly, so showing the dialog does not reveal the mark along with the other
    // children.
    lbl_IOption->setVisible(false);

    cmd_Ok = new QPushButton(QStringLiteral("OK"), this);
    cmd_Ok->setGeometry(TwipsRect(3420, 720, 1155, 315));
    cmd_Ok->setDefault(true);

    Timer1 = new QTimer(this);
    Timer1->setInterval(2000);

    connect(Timer1, &QTimer::timeout, this, &frm_About::Timer1_Timer);
    connect(picLogo, &AboutLabel::MouseDown, this, &frm_About::picLogo_MouseDown);
    connect(picLogo, &AboutLabel::MouseUp, this, &frm_About::picLogo_MouseUp);
    connect(picLogo, &AboutLabel::DblClick, this, &frm_About::picLogo_DblClick);
    connect(lbl_IOption, &AboutLabel::DblClick, this, &frm_About::lbl_IOption_DblClick);
    connect(cmd_Ok, &QPushButton::clicked, this, &frm_About::Cmd_OK_Click);
}

frm_About::~frm_About() = default;

// Id 10000 gives :/about/10000-32.xpm and :/about/10000-16.xpm.
QIcon frm_About::LoadResIcon(int id) {
    return platform::LoadResourceIcon({QStringLiteral(":/about/%1-32.xpm").arg(id),
                                       QStringLiteral(":/about/%1-16.xpm").arg(id)});
}

void frm_About::showLogo(int id) {
    logoIcon_ = id;
    // The picture box sizes itself to its picture.
    picLogo->setPixmap(LoadResIcon(id).pixmap(QSize(32, 32)));
    picLogo->adjustSize();
}

// A visible mark with an empty caption shows nothing but still receives double-clicks; a hidden
// one receives none.
void frm_About::setMark(const QString& caption, const QString& toolTip, bool visible) {
    lbl_IOption->setText(caption);
    lbl_IOption->setToolTip(toolTip);
    lbl_IOption->setVisible(visible);
}

void frm_About::Form_Load() {
    const TwipsPoint at = CentreOn(MainRect, FormWidth, FormHeight);
    move(TwipsToPixelsRounded(at.left), TwipsToPixelsRounded(at.top));

    setWindowTitle(AppTitle + QStringLiteral("のﾊﾞｰｼﾞｮﾝ情報"));
    lbl_AppTitle->setText(AppTitle);
    lbl_Ver->setText(AppVersion);
    lbl_Reserved->setText(RightsNotice);

    // Must agree with the LogoClosed frame shown below, since the handlers test the phase and not
    // the icon.
    LogoPhase = true;
    if (HiddenOption) {
        IOptionState = 2;
        setMark(QString(), QString(), true);
    } else {
        IOptionState = 0;
        lbl_IOption->setText(Question);
        lbl_IOption->setVisible(false);
    }
    showLogo(LogoClosed);

    Timer1->start();
    raise();
    activateWindow();
}

// HiddenOption is only ever raised here, so closing a locked box leaves it as it was.
void frm_About::Form_Unload() {
    Timer1->stop();
    if (IOptionState == 1 || IOptionState == 2)
        HiddenOption = true;
}

// Unloading comes before QDialog::done, so HiddenOption is up to date when the dialog reports its
// result. The flag is never cleared: one object serves one showing.
void frm_About::done(int result) {
    if (!unloaded_) {
        unloaded_ = true;
        Form_Unload();
    }
    QDialog::done(result);
}

// The phase flips first and the frame follows it. A caller that wants the open frame therefore
// sets LogoPhase to true and calls this: true becomes false, and icon 10000 shows.
void frm_About::Timer1_Timer() {
    LogoPhase = !LogoPhase;
    showLogo(LogoPhase ? LogoClosed : LogoOpen);
}

// Holding the left button freezes the current frame.
void frm_About::picLogo_MouseDown(qint16 Button, qint16, float, float) {
    if (Button == 1)
        Timer1->stop();
}

// A restart counts the full 2000 ms again, so the frame seen at the first press normally still
// holds when the double-click arrives. The second release finds the timer running and leaves it
// alone.
void frm_About::picLogo_MouseUp(qint16 Button, qint16, float, float) {
    // Enabling a running timer leaves its count as it is.
    if (Button == 1 && !Timer1->isActive())
        Timer1->start();
}

// While locked, a double-click on the open frame (10000) brings up the question mark and one on
// the closed frame (10001) hides it. After an unlock in this showing, state 1, nothing happens.
void frm_About::picLogo_DblClick() {
    switch (IOptionState) {
    case 2:
        setMark(QStringLiteral("！"), QStringLiteral("オプションは解除されています。"), true);
        break;
    case 0:
        if (LogoPhase)
            setMark(QString(), QString(), false);
        else
            setMark(Question, Wondering, true);
        break;
    default:
        break;
    }
}

// The mark answers only on the closed frame, although it is brought up on the open one, so the
// user has to let the logo flip in between.
void frm_About::lbl_IOption_DblClick() {
    if (IOptionState == 2 || !LogoPhase)
        return;
    if (MsgAsk(QStringLiteral("隠しオプションを解除しますか？")) == IDNO) {
        MsgInfo(QStringLiteral("じゃぁイイです...."));
        // The animation stays stopped on the open frame, where the mark does not respond, until a
        // left-button release on the logo restarts it.
        Timer1->stop();
        LogoPhase = true;
        Timer1_Timer();
        setMark(Question, Wondering, true);
    } else {
        // The logo stops on icon 10000; the timer keeps its state.
        LogoPhase = true;
        Timer1_Timer();
        setMark(QString(), QString(), true);
        // Takes effect outside the box only when Form_Unload reads it.
        IOptionState = 1;
    }
}

// QDialog would reject the dialog on a plain Esc. Other keys, such as Enter for the default
// button, still reach it.
void frm_About::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

void frm_About::Cmd_OK_Click() {
    done(QDialog::Accepted);
}
