/*
 * Pairs a QTabBar with a list of Tab objects and paints the page frame beneath it. Tab number n in
 * tabs_ is bar tab n - 1, and syncTab() copies captions and tooltips across on that basis, so both
 * must be filled in the same order. settingSelection_ silences the bar's own signal while the code
 * changes it.
 */
#include "platform/runtime/TabStrip.h"

#include "platform/runtime/FileSystem.h"

#include <QPainter>
#include <QStyleOptionTabWidgetFrame>
#include <QTabBar>

namespace platform {

void Tab::SetCaption(const QString& caption) {
    caption_ = caption;
    owner_->syncTab(*this);
}

void Tab::SetToolTipText(const QString& text) {
    toolTip_ = text;
    owner_->syncTab(*this);
}

TabStrip::TabStrip(QWidget* parent) : QWidget(parent), bar_(new QTabBar(this)) {
    bar_->setDrawBase(false);
    bar_->setExpanding(false);
    bar_->setUsesScrollButtons(true);
    connect(bar_, &QTabBar::currentChanged, this, [this](int) {
        if (!settingSelection_)
            emit Click();
    });
    layoutBar();
}

TabStrip::~TabStrip() = default;

Tab& TabStrip::AddTab(const QString& key, const QString& caption, const QString& toolTip) {
    // An empty key is not checked, so several tabs may go without one.
    if (!key.isEmpty())
        for (const auto& t : tabs_)
            if (t->key_ == key)
                throw RuntimeError("Key is not unique in collection");
    // Held by pointer, so the returned reference stays valid when the vector grows.
    tabs_.push_back(std::unique_ptr<Tab>(new Tab(this, TabsCount() + 1, key, caption)));
    Tab& tab = *tabs_.back();
    tab.toolTip_ = toolTip;
    // The bar selects its first tab inside addTab() and signals it; the flag keeps that from
    // becoming a Click.
    settingSelection_ = true;
    bar_->addTab(caption);
    settingSelection_ = false;
    syncTab(tab);
    layoutBar();
    return tab;
}

Tab& TabStrip::Tabs(int index) const {
    if (index < 1 || index > TabsCount())
        throw RuntimeError("Index out of bounds");
    return *tabs_[std::size_t(index - 1)];
}

Tab& TabStrip::Tabs(const QString& key) const {
    for (const auto& t : tabs_)
        if (t->key_ == key)
            return *t;
    throw RuntimeError("Element not found");
}

Tab* TabStrip::SelectedItem() const {
    const int i = bar_->currentIndex();
    return i < 0 || i >= TabsCount() ? nullptr : tabs_[std::size_t(i)].get();
}

void TabStrip::SetSelectedItem(Tab* tab) {
    if (!tab || tab->owner_ != this)
        throw RuntimeError("Invalid property value");
    // The bar signals only a real change of tab. Muting it and raising Click by hand gives exactly
    // one Click in either case.
    settingSelection_ = true;
    bar_->setCurrentIndex(tab->index_ - 1);
    settingSelection_ = false;
    emit Click();
}

void TabStrip::syncTab(const Tab& tab) {
    const int i = tab.index_ - 1;
    bar_->setTabText(i, tab.caption_);
    bar_->setTabToolTip(i, tab.toolTip_);
}

void TabStrip::layoutBar() {
    const int h = bar_->sizeHint().height();
    // Leaves 2 pixels free on both sides: a strip 100 wide gets a bar of 96.
    bar_->setGeometry(2, 0, qMax(0, width() - 4), h);
    update();
}

void TabStrip::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    layoutBar();
}

void TabStrip::paintEvent(QPaintEvent*) {
    // The page frame below the tabs; the selected tab opens into it.
    QPainter p(this);
    QStyleOptionTabWidgetFrame frame;
    frame.initFrom(this);
    const int barHeight = bar_->geometry().bottom() + 1;
    // The frame starts on the bar's last pixel row so that the two join. For a bar 24 high in a
    // strip of 200, it begins at 23 and is 177 high.
    frame.rect = QRect(0, barHeight - 1, width(), height() - barHeight + 1);
    frame.shape = QTabBar::RoundedNorth;
    frame.tabBarSize = bar_->sizeHint();
    frame.tabBarRect = bar_->geometry();
    // tabRect() is in the bar's coordinates; the frame is drawn in the strip's.
    frame.selectedTabRect = bar_->tabRect(bar_->currentIndex()).translated(bar_->pos());
    frame.lineWidth = style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, this);
    style()->drawPrimitive(QStyle::PE_FrameTabWidget, &frame, &p, this);
}

} // namespace platform
