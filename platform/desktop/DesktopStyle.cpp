#include "platform/desktop/DesktopStyle.h"

#include "platform/desktop/IconTheme.h"

#include <QIconEngine>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QPointer>
#include <QStyleOption>
#include <QWidget>

namespace platform {
namespace {

// A double chevron pointing right (or down), in the style's text colour.
QIcon chevrons(bool down, const QColor& color) {
    QIcon icon;
    for (int size : {16, 32}) {
        QPixmap pm(size, size);
        pm.fill(Qt::transparent);
        QPainter p(&pm);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(color, size / 10.0, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        const double s = size / 16.0;
        for (double offset : {4.0, 8.0}) {
            QPainterPath path;
            path.moveTo(offset * s, 4 * s);
            path.lineTo((offset + 3) * s, 8 * s);
            path.lineTo(offset * s, 12 * s);
            p.drawPath(down ? QTransform(0, 1, 1, 0, 0, 0).map(path) : path);
        }
        icon.addPixmap(pm);
    }
    return icon;
}

// The base style's icon, asked for when it is first drawn or measured: by then the icon
// theme is chosen, as it would have been had the icon been made at once.
class DeferredIcon final : public QIconEngine {
public:
    DeferredIcon(QStyle* base, QStyle::StandardPixmap which, const QStyleOption* option,
                 const QWidget* widget)
        : base_(base), which_(which), widget_(const_cast<QWidget*>(widget)) {
        if (option)
            option_ = *option;
    }

    QIconEngine* clone() const override { return new DeferredIcon(*this); }
    QString key() const override { return QStringLiteral("DeferredIcon"); }
    bool isNull() override { return false; }

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode,
               QIcon::State state) override {
        icon().paint(painter, rect, Qt::AlignCenter, mode, state);
    }
    QSize actualSize(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
        return icon().actualSize(size, mode, state);
    }
    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
        return icon().pixmap(size, mode, state);
    }
    QPixmap scaledPixmap(const QSize& size, QIcon::Mode mode, QIcon::State state,
                         qreal scale) override {
        return icon().pixmap(size, scale, mode, state);
    }
    QList<QSize> availableSizes(QIcon::Mode mode, QIcon::State state) override {
        return icon().availableSizes(mode, state);
    }

private:
    const QIcon& icon() {
        if (!made_) {
            made_ = true;
            EnsureIconTheme();
            if (base_)
                icon_ = base_->standardIcon(which_, &option_, widget_.data());
        }
        return icon_;
    }

    QPointer<QStyle> base_;
    QStyle::StandardPixmap which_;
    QStyleOption option_;
    QPointer<QWidget> widget_;
    bool made_ = false;
    QIcon icon_;
};

} // namespace

DesktopStyle::DesktopStyle() {
    const QColor text = standardPalette().color(QPalette::WindowText);
    horizontal_ = chevrons(false, text);
    vertical_ = chevrons(true, text);
}

QIcon DesktopStyle::standardIcon(StandardPixmap standardIcon, const QStyleOption* option,
                                 const QWidget* widget) const {
    switch (standardIcon) {
    case SP_ToolBarHorizontalExtensionButton:
        return horizontal_;
    case SP_ToolBarVerticalExtensionButton:
        return vertical_;
    case SP_LineEditClearButton:
        // The list's filter field asks for it as the window is made and draws it only
        // once something is typed.
        return QIcon(new DeferredIcon(baseStyle(), standardIcon, option, widget));
    default:
        // Message boxes, file dialogs and the help window draw icons of the theme, which
        // is chosen when they first ask: the choice costs the start some milliseconds.
        EnsureIconTheme();
        return QProxyStyle::standardIcon(standardIcon, option, widget);
    }
}

} // namespace platform
