#pragma once
// The tab strip control: a row of tabs over a framed page area. The pages themselves
// are separate widgets that the form places over the strip and moves in and out of
// sight when the selection changes (its Click event).

#include <QString>
#include <QWidget>
#include <memory>
#include <vector>

class QTabBar;

namespace platform {

class TabStrip;

// One tab: caption, key and tooltip, indexed from 1 in its strip.
class Tab {
public:
    QString Caption() const { return caption_; }
    void SetCaption(const QString& caption);
    QString Key() const { return key_; }
    QString ToolTipText() const { return toolTip_; }
    void SetToolTipText(const QString& text);
    int Index() const { return index_; }

private:
    friend class TabStrip;
    Tab(TabStrip* owner, int index, const QString& key, const QString& caption)
        : owner_(owner), index_(index), key_(key), caption_(caption) {}
    TabStrip* owner_;
    int index_;
    QString key_;
    QString caption_;
    QString toolTip_;
};

class TabStrip : public QWidget {
    Q_OBJECT
public:
    explicit TabStrip(QWidget* parent = nullptr);
    ~TabStrip() override;

    // Appends a tab. Throws RuntimeError when the key is already taken. The first tab
    // added becomes the selected one (without a Click).
    Tab& AddTab(const QString& key, const QString& caption, const QString& toolTip = {});
    int TabsCount() const { return int(tabs_.size()); }
    // The tab at `index` (1-based) or under `key`. Throws RuntimeError when none is.
    Tab& Tabs(int index) const;
    Tab& Tabs(const QString& key) const;

    // The selected tab, or nullptr while the strip has none.
    Tab* SelectedItem() const;
    // Selects `tab` and raises Click, also when it was selected already.
    void SetSelectedItem(Tab* tab);

    // The row of tabs, for tests that click it.
    QTabBar* Bar() const { return bar_; }

signals:
    // A tab was selected, by the user or through SetSelectedItem.
    void Click();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    friend class Tab;
    void syncTab(const Tab& tab);
    void layoutBar();

    QTabBar* bar_;
    std::vector<std::unique_ptr<Tab>> tabs_;
    bool settingSelection_ = false;
};

} // namespace platform
