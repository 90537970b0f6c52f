#pragma once
// The application font at a size of the test's choosing, for the life of the object; the
// font before comes back when it goes.

#include <QApplication>
#include <QFont>

class AppFont {
public:
    explicit AppFont(double points) : old_(QApplication::font()) {
        QFont f = old_;
        f.setPointSizeF(points);
        QApplication::setFont(f);
    }
    ~AppFont() { QApplication::setFont(old_); }
    AppFont(const AppFont&) = delete;
    AppFont& operator=(const AppFont&) = delete;

private:
    QFont old_;
};
