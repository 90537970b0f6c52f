// Placeholder: filled in as the feature lands.
#include "platform/ListView.h"
#include "platform/FileSystem.h"
namespace platform {
QString DataObject::Files(int j) const {
    if (j < 1 || j > FilesCount())
        throw RuntimeError("Invalid file index");
    return files_[j - 1];
}
ListView::ListView(QWidget* parent) : QWidget(parent), items_(new platform::ListItems(this)) {}
ListView::~ListView() = default;
void ListView::SetIcons(ListImages* i) { items_->SetIcons(i); }
void ListView::SetSmallIcons(ListImages* i) { items_->SetSmallIcons(i); }
ListImages* ListView::Icons() const { return items_->Icons(); }
ListImages* ListView::SmallIcons() const { return items_->SmallIcons(); }
void ListView::SetView(int v) { view_ = v; }
ListItem* ListView::SelectedItem() const { return nullptr; }
void ListView::SetSelectedItem(ListItem*) {}
ListItem* ListView::HitTest(float, float) const { return nullptr; }
void ListView::SetDropHighlight(ListItem* i) { dropHighlight_ = i; }
void ListView::SetSortKey(int k) { sortKey_ = k; }
void ListView::SetSortOrder(int o) { sortOrder_ = o; }
void ListView::SetSorted(bool s) { sorted_ = s; }
int ListView::ColumnHeadersCount() const { return int(headers_.size()); }
void ListView::AddColumnHeader(const QString& t) { headers_ << t; }
double ListView::ColumnWidth(int) const { return 0; }
void ListView::SetColumnWidth(int, double) {}
QAbstractItemView* ListView::CurrentView() const { return nullptr; }
bool ListView::eventFilter(QObject* w, QEvent* e) { return QWidget::eventFilter(w, e); }
}
