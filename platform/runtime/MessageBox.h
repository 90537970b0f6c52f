#pragma once
// The desktop's message box for a style value: the style's icon, OK or はい(&Y) and
// いいえ(&N) in that order on every desktop, and the style's default button. A Yes/No box
// has no cancel: Escape and the window manager's close do nothing, and the box asks for
// no close button, so it can only be left through Yes or No (Y, N, Alt+Y, Alt+N, Enter
// for the default button, or a click).

#include <QMessageBox>

namespace platform {

// Application-modal.
class StyledMessageBox : public QMessageBox {
public:
    StyledMessageBox(const QString& prompt, int style, const QString& title, QWidget* parent);

    bool isYesNo() const { return yes_ != nullptr; }
    QPushButton* yesButton() const { return yes_; }
    QPushButton* noButton() const { return no_; }
    QPushButton* okButton() const { return ok_; }
    // IDOK, IDYES or IDNO for the button pressed so far; 0 before any.
    int answer() const;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    QPushButton* yes_ = nullptr;
    QPushButton* no_ = nullptr;
    QPushButton* ok_ = nullptr;
};

// Shows the box over `parent` and returns the pressed button's code.
int ShowMessageBox(const QString& prompt, int style, const QString& title, QWidget* parent);

} // namespace platform
