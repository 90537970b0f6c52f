#pragma once
// The desktop's own widget style, with the extension buttons of menu bars and toolbars
// drawn here: the style would load them from picture files, and guessing those files'
// format makes Qt load every image plugin, which costs more than the rest of the start.
// Icons of the icon theme wait until they are needed: choosing the theme draws some.

#include <QProxyStyle>

namespace platform {

class DesktopStyle : public QProxyStyle {
public:
    DesktopStyle();
    QIcon standardIcon(StandardPixmap standardIcon, const QStyleOption* option = nullptr,
                       const QWidget* widget = nullptr) const override;

private:
    QIcon horizontal_;
    QIcon vertical_;
};

} // namespace platform
