#include "platform/runtime/MessageBox.h"

#include "platform/runtime/Services.h"

#include <QCloseEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>

namespace platform {
namespace {

QMessageBox::Icon iconOf(int style) {
    switch (style & 0xF0) {
    case MB_ICONERROR:
        return QMessageBox::Critical;
    case MB_ICONQUESTION:
        return QMessageBox::Question;
    case MB_ICONWARNING:
        return QMessageBox::Warning;
    case MB_ICONINFORMATION:
        return QMessageBox::Information;
    default:
        return QMessageBox::NoIcon;
    }
}

} // namespace

StyledMessageBox::StyledMessageBox(const QString& prompt, int style, const QString& title,
                                   QWidget* parent)
    : QMessageBox(iconOf(style), title, prompt, QMessageBox::NoButton, parent) {
    // The text keeps its CR LF line breaks on show; a screen reader gets plain lines.
    QString spoken = prompt;
    spoken.replace(QLatin1String("\r\n"), QLatin1String("\n"))
        .replace(QLatin1Char('\r'), QLatin1Char('\n'));
    if (auto* label = findChild<QLabel*>(QStringLiteral("qt_msgbox_label")))
        label->setAccessibleName(spoken);
    setAccessibleDescription(spoken);
    // Before the flags: the box's modality setter puts back the default window flags.
    setWindowModality(Qt::ApplicationModal);
    if ((style & 0xF) == MB_YESNO) {
        // The button box orders buttons by role as the desktop does (No before Yes under
        // some); buttons of one role keep the order they were added in, so both take the
        // same role. No role of theirs is a cancel, so Qt picks no escape button either.
        yes_ = addButton(QStringLiteral("はい(&Y)"), QMessageBox::ActionRole);
        no_ = addButton(QStringLiteral("いいえ(&N)"), QMessageBox::ActionRole);
        setDefaultButton((style & MB_DEFBUTTON2) ? no_ : yes_);
        setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    } else {
        ok_ = addButton(QStringLiteral("OK"), QMessageBox::AcceptRole);
        setDefaultButton(ok_);
        setEscapeButton(ok_);
    }
}

int StyledMessageBox::answer() const {
    const QAbstractButton* pressed = clickedButton();
    if (!pressed)
        return 0;
    if (pressed == yes_)
        return IDYES;
    if (pressed == no_)
        return IDNO;
    return pressed == ok_ ? IDOK : 0;
}

void StyledMessageBox::keyPressEvent(QKeyEvent* event) {
    if (isYesNo() && event->key() == Qt::Key_Escape) {
        event->accept();
        return;
    }
    QMessageBox::keyPressEvent(event);
}

void StyledMessageBox::closeEvent(QCloseEvent* event) {
    if (isYesNo() && answer() == 0) {
        event->ignore();
        return;
    }
    QMessageBox::closeEvent(event);
}

int ShowMessageBox(const QString& prompt, int style, const QString& title, QWidget* parent) {
    StyledMessageBox box(prompt, style, title, parent);
    box.exec();
    if (const int pressed = box.answer())
        return pressed;
    // Only the program itself ends a box without a button (it is being torn down): a
    // question then counts as not agreed to.
    return box.isYesNo() ? IDNO : IDOK;
}

} // namespace platform
