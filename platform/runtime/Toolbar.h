#pragma once
// The toolbar control: buttons told apart by Key, with pictures from an image list, and
// one button group whose pressed button (Value 1) shows a choice.

#include <QString>
#include <QToolBar>
#include <memory>
#include <vector>

class QAction;
class QActionGroup;

namespace platform {

class ListImages;

inline constexpr int tbrDefault = 0;     // a plain button
inline constexpr int tbrButtonGroup = 2; // one of a group: pressing it releases the others
inline constexpr int tbrSeparator = 3;

class Toolbar;

class ToolButton {
public:
    QString Key() const { return key_; }
    int Style() const { return style_; }
    QString ToolTipText() const { return toolTip_; }
    int Image() const { return image_; }
    // 1 pressed, 0 released. Pressing a group button releases the other buttons of its group.
    int Value() const;
    void SetValue(int value);
    QAction* Action() const { return action_; }

private:
    friend class Toolbar;
    ToolButton(QString key, int style, QString toolTip, int image, QAction* action)
        : key_(std::move(key)), style_(style), toolTip_(std::move(toolTip)), image_(image),
          action_(action) {}
    QString key_;
    int style_;
    QString toolTip_;
    int image_;
    QAction* action_;
};

class Toolbar : public QToolBar {
    Q_OBJECT
public:
    explicit Toolbar(QWidget* parent = nullptr);
    ~Toolbar() override;

    // Appends a button; `image` is the 1-based picture in ImageList(), 0 for none.
    ToolButton& AddButton(const QString& key, int style, const QString& toolTip = {},
                          int image = 0);
    // Button `position`, 1-based. Throws RuntimeError when out of range.
    ToolButton& Buttons(int position);
    int ButtonCount() const { return int(buttons_.size()); }
    // The button with `key`, or nullptr.
    ToolButton* Find(const QString& key);

    void SetImageList(ListImages* images);
    ListImages* ImageList() const { return images_; }

signals:
    void ButtonClick(const QString& key);

protected:
    void changeEvent(QEvent* event) override;

private:
    void refreshPictures();
    void refreshPicture(ToolButton& button);

    std::vector<std::unique_ptr<ToolButton>> buttons_;
    QActionGroup* group_;
    ListImages* images_ = nullptr;
    QMetaObject::Connection imagesConn_, imagesAddedConn_;
};

} // namespace platform
