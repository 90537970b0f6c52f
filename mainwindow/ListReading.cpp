#include "mainwindow/ListReading.h"

#include "mainwindow/frm_Main.h"
#include "platform/runtime/FileSystem.h"
#include "platform/runtime/StatusBar.h"

using namespace platform;

namespace {

// The name alone: the panel is narrow, and what to do must stay in sight.
QString nameOf(const QString& path) {
    return path.mid(path.lastIndexOf(PathSeparator()) + 1);
}

} // namespace

ListReading& ListReading::Of(frm_Main& window) {
    if (auto* found = window.findChild<ListReading*>(QString(), Qt::FindDirectChildrenOnly))
        return *found;
    return *new ListReading(window);
}

ListReading::ListReading(frm_Main& window) : QObject(&window), window_(window) {
    Door& d = door();
    d.SetSign([this](const QString& text) {
        if (!window_.StatusBar1)
            return;
        if (!text.isEmpty()) {
            shownText_ = text;
            window_.StatusBar1->SetPanelText(1, text);
        } else if (!shownText_.isEmpty()) {
            if (window_.StatusBar1->PanelText(1) == shownText_)
                window_.StatusBar1->SetPanelText(1, QString());
            shownText_.clear();
        }
    });
    connect(&d, &Door::SignShown, this, &ListReading::BusyShown);
}

Door& ListReading::door() const {
    Door& d = Door::Of(window_);
    d.ShowAtOnce = Starting;
    return d;
}

QString ListReading::BusyText(const QString& path) {
    return QStringLiteral("%1 を読み込み中… Esc で中止").arg(nameOf(path));
}

QString ListReading::SavingText(const QString& path) {
    return QStringLiteral("%1 を保存中… Esc で中止").arg(nameOf(path));
}

QString ListReading::CreatingText(const QString& path) {
    return QStringLiteral("%1 を作成中… Esc で中止").arg(nameOf(path));
}

QString ListReading::CheckingText(const QString& path) {
    return QStringLiteral("%1 を確認中… Esc で中止").arg(nameOf(path));
}

std::optional<bool> ListReading::FileFound(const QString& path) {
    bool found = false;
    if (!Await<bool>(
            path, [path] { return !DirLookup(path, AnyFileMask).isEmpty(); }, found))
        return std::nullopt;
    return found;
}

bool ListReading::Busy() const {
    return door().Busy();
}

void ListReading::Cancel() {
    door().GiveUp();
}
