// The toolbar's view pictures stay visible on light and dark palettes.

#include "mainwindow/frm_Main.h"
#include "platform/runtime/Toolbar.h"
#include "startup/Globals.h"
#include "support/ScriptedServices.h"
#include "support/WindowFixture.h"

#include <QAction>
#include <QImage>
#include <QPalette>
#include <QPixmap>
#include <gtest/gtest.h>

using namespace platform;

namespace {

// Pixels of the picture that stand out from the button colour.
int visiblePixels(const QIcon& icon, const QColor& button) {
    // The loops below go by the image's own size, since a pixmap can come back smaller than asked
    // for, or larger on a high-density screen.
    const QImage image = icon.pixmap(16).toImage().convertToFormat(QImage::Format_ARGB32);
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = QColor::fromRgba(image.pixel(x, y));
            // A pixel counts when it is more than half opaque and over 96 of 255 away in
            // lightness. Black on the dark button 0x2A is only 42 away and does not count; 0xF0 is
            // 198 away and does.
            if (c.alpha() > 128 && std::abs(c.lightness() - button.lightness()) > 96)
                ++n;
        }
    return n;
}

// setColor without a group sets the active, inactive and disabled colours alike.
QPalette paletteOf(const QColor& button, const QColor& text) {
    QPalette p;
    for (auto role : {QPalette::Window, QPalette::Button, QPalette::Base})
        p.setColor(role, button);
    for (auto role : {QPalette::WindowText, QPalette::ButtonText, QPalette::Text})
        p.setColor(role, text);
    return p;
}

class ToolbarPalette : public WindowFixture {
protected:
    ToolbarPalette() : WindowFixture({.settingsFile = false}) {}
};

TEST_F(ToolbarPalette, ViewPicturesStandOutOnLightAndDarkPalettes) {
    const struct {
        const char* name;
        QPalette palette;
    } cases[] = {{"light", paletteOf(QColor(0xEF, 0xEF, 0xEF), Qt::black)},
                 {"dark", paletteOf(QColor(0x2A, 0x2A, 0x2A), QColor(0xF0, 0xF0, 0xF0))},
                 {"black", paletteOf(Qt::black, Qt::white)}};
    for (const auto& c : cases) {
        main->setPalette(c.palette);
        const QColor button = main->Toolbar1->palette().color(QPalette::Button);
        // Makes sure the toolbar took over the window's palette; otherwise the pictures would be
        // measured against the wrong colour.
        ASSERT_EQ(button, c.palette.color(QPalette::Button)) << c.name;
        for (const char* key : {"ViewIcon", "ViewSmallIcon", "ViewList", "ViewReport"}) {
            ToolButton* b = main->Toolbar1->Find(QString::fromLatin1(key));
            ASSERT_NE(b, nullptr) << key;
            // At 16 by 16 pixels this asks for a sixteenth of the picture, enough to tell a drawn
            // shape from a stray dot.
            EXPECT_GE(visiblePixels(b->Action()->icon(), button), 16) << c.name << " " << key;
        }
    }
}

} // namespace
