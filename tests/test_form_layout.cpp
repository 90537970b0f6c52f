// The forms at the default font, at a large application font and (run again by CTest
// with QT_SCALE_FACTOR=2) at twice the scale: every control inside its form, no two
// overlapping, every caption whole inside its control.

#include "about/frm_About.h"
#include "mainwindow/frm_Editor.h"
#include "options/frm_Options.h"
#include "platform/runtime/Screen.h"
#include "startup/Globals.h"
#include "support/AppFont.h"
#include "support/ScriptedServices.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <functional>
#include <gtest/gtest.h>

using namespace platform;

namespace {

QString captionOf(const QWidget* w) {
    QString text;
    if (const auto* l = qobject_cast<const QLabel*>(w))
        text = l->text();
    else if (const auto* b = qobject_cast<const QAbstractButton*>(w))
        text = b->text();
    // "&" marks an access key and takes no room.
    return text.replace(QStringLiteral("&&"), QStringLiteral("\x01")).remove(QLatin1Char('&'));
}

// The room a control's caption has, in the control's own coordinates.
QRect captionRoom(const QWidget* w) {
    if (const auto* c = qobject_cast<const QCheckBox*>(w)) {
        QStyleOptionButton opt;
        opt.initFrom(c);
        opt.text = c->text();
        return c->style()->subElementRect(QStyle::SE_CheckBoxContents, &opt, c);
    }
    if (const auto* b = qobject_cast<const QPushButton*>(w)) {
        QStyleOptionButton opt;
        opt.initFrom(b);
        opt.text = b->text();
        return b->style()->subElementRect(QStyle::SE_PushButtonContents, &opt, b);
    }
    return w->contentsRect();
}

// What is wrong with the layout of `form`, one line a fault.
QStringList layoutFaults(QWidget* form) {
    QStringList faults;
    const auto name = [](const QWidget* w) {
        const QString caption = captionOf(w);
        return QStringLiteral("%1 \"%2\"").arg(QString::fromLatin1(w->metaObject()->className()),
                                              caption.isEmpty() ? w->objectName() : caption);
    };
    std::function<void(QWidget*)> check = [&](QWidget* parent) {
        QList<QWidget*> shown;
        for (QWidget* w : parent->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
            if (w->isVisibleTo(form) && !w->isWindow())
                shown << w;
        for (QWidget* w : shown) {
            if (!parent->rect().contains(w->geometry()))
                faults << QStringLiteral("%1 sticks out of its parent").arg(name(w));
            const QString caption = captionOf(w);
            if (!caption.isEmpty()) {
                const QFontMetrics fm(w->font());
                const QRect room = captionRoom(w);
                // The glyphs themselves; the line box may be a little taller than a label
                // drawn as tight as the form draws it.
                const QRect ink = fm.tightBoundingRect(caption);
                if (fm.horizontalAdvance(caption) > room.width() ||
                    ink.height() > room.height())
                    faults << QStringLiteral("%1 needs %2x%3, has %4x%5")
                                  .arg(name(w))
                                  .arg(fm.horizontalAdvance(caption))
                                  .arg(fm.height())
                                  .arg(room.width())
                                  .arg(room.height());
            }
            check(w);
        }
        // Siblings never overlap, except a control that lies wholly on another (a page on
        // its tab strip, the two lines of a sunken separator).
        for (int i = 0; i < shown.size(); ++i)
            for (int j = i + 1; j < shown.size(); ++j) {
                const QRect a = shown[i]->geometry(), b = shown[j]->geometry();
                if (a.intersects(b) && !a.contains(b) && !b.contains(a))
                    faults << QStringLiteral("%1 overlaps %2").arg(name(shown[i]), name(shown[j]));
            }
    };
    check(form);
    return faults;
}

// Saves a picture of the form when TANABX_FORM_SHOTS names a folder.
void keepShot(QWidget* form, const QString& name) {
    const QString dir = qEnvironmentVariable("TANABX_FORM_SHOTS");
    if (!dir.isEmpty())
        form->grab().save(QDir(dir).filePath(name + QStringLiteral(".png")));
}

class FormLayout : public ::testing::TestWithParam<double> {
protected:
    void SetUp() override {
        MainRect = RECT{100, 100, 700, 500};
        HiddenOption = false;
        // The texts Main gives the About box.
        AppTitle = QStringLiteral("タナボックス");
        AppVersion = QStringLiteral("Version 1.00");
    }
    QString shotName(const char* form) const {
        return QStringLiteral("%1-%2pt-x%3")
            .arg(QLatin1String(form))
            .arg(GetParam())
            .arg(qEnvironmentVariable("QT_SCALE_FACTOR", QStringLiteral("1")));
    }
    ScriptedServices svc;
};

TEST_P(FormLayout, EditorControlsFitAndKeepApart) {
    AppFont font(GetParam());
    EditBuffer = EditBufferData{};
    EditBuffer.Title = QStringLiteral("メモ");
    EditBuffer.Path = QStringLiteral("/home/user/メモ.txt");
    frm_Editor dlg;
    dlg.Form_Load();
    dlg.show();
    const QStringList faults = layoutFaults(&dlg);
    EXPECT_TRUE(faults.isEmpty()) << faults.join(QLatin1Char('\n')).toStdString();
    keepShot(&dlg, shotName("editor"));
}

TEST_P(FormLayout, OptionsControlsFitAndKeepApart) {
    AppFont font(GetParam());
    frm_Options dlg;
    dlg.Form_Load();
    // The auto-open controls show when their box is checked.
    dlg.ckb_Option[1]->setCheckState(Qt::Checked);
    dlg.ckb_Option_Click(1);
    dlg.show();
    const QStringList faults = layoutFaults(&dlg);
    EXPECT_TRUE(faults.isEmpty()) << faults.join(QLatin1Char('\n')).toStdString();
    keepShot(&dlg, shotName("options"));
}

TEST_P(FormLayout, AboutControlsFitAndKeepApart) {
    AppFont font(GetParam());
    frm_About box;
    box.Form_Load();
    box.show();
    const QStringList faults = layoutFaults(&box);
    EXPECT_TRUE(faults.isEmpty()) << faults.join(QLatin1Char('\n')).toStdString();
    keepShot(&box, shotName("about"));
}

INSTANTIATE_TEST_SUITE_P(Fonts, FormLayout, ::testing::Values(9.0, 14.0, 20.0));

TEST(TwipsPerPixel, FollowsTheLogicalDpiAndTheApplicationFont) {
    struct Case {
        double dpi, points, twips;
    };
    const Case cases[] = {{96, 9, 15},  {120, 9, 12}, {96, 18, 7.5}, {144, 12, 7.5},
                          {96, 8, 15},  {72, 9, 15}};
    for (const Case& c : cases)
        EXPECT_DOUBLE_EQ(TwipsPerPixelFor(c.dpi, c.points), c.twips) << c.dpi << " dpi, " << c.points << " pt";
    {
        AppFont font(18);
        EXPECT_DOUBLE_EQ(TwipsPerPixel(), 7.5);
    }
    EXPECT_DOUBLE_EQ(TwipsPerPixel(), 15);
}

} // namespace
