#pragma once
// The status bar control: four panels. 1 text (stretching), 2 the time of day (hours and
// minutes, kept current), 3 "NUM" and 4 "CAPS", drawn normally while that lock is on and
// greyed while it is off or the host cannot tell.

#include <QStatusBar>
#include <QString>
#include <optional>

class QLabel;
class QTimer;

namespace platform {

class StatusBar : public QStatusBar {
    Q_OBJECT
public:
    static constexpr int PanelCount = 4;

    explicit StatusBar(QWidget* parent = nullptr);
    ~StatusBar() override;

    // Panels 1 to 4; other indexes read as "" and ignore writes.
    QString PanelText(int index) const;
    void SetPanelText(int index, const QString& text);
    // Whether the panel is drawn normally (true) or greyed.
    bool PanelEnabled(int index) const;

    // Reads the clock and the lock keys again.
    void Refresh();

    // The lock keys' state from the window system: nullopt where it cannot be read.
    static std::optional<bool> NumLockOn();
    static std::optional<bool> CapsLockOn();

signals:
    void PanelClick(int index);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QLabel* panels_[PanelCount] = {};
    QTimer* tick_ = nullptr;
    // The panel a left press went down on (0-based), -1 when none.
    int pressedPanel_ = -1;
};

} // namespace platform
