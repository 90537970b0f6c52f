#include "mainwindow/ListReading.h"

#include "mainwindow/frm_Main.h"
#include "platform/runtime/FileSystem.h"
#include "platform/runtime/ListView.h"
#include "platform/runtime/StatusBar.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QTimer>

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
    const bool read = reading_;
    door().GiveUp();
    if (read)
        giveUpRead();
}

void ListReading::giveUpRead() {
    if (!reading_)
        return;
    reading_ = false;
    watchKeys();
    if (givenUp_)
        givenUp_();
}

void ListReading::watchKeys() {
    if (reading_ || fill_)
        qApp->installEventFilter(this);
    else
        qApp->removeEventFilter(this);
}

bool ListReading::eventFilter(QObject* watched, QEvent* event) {
    // Select all in the list while it fills means every entry: the rest goes in first,
    // and the view then selects the whole list.
    if (fill_ && event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(event)->matches(QKeySequence::SelectAll)) {
        auto* widget = qobject_cast<QWidget*>(watched);
        if (widget && window_.lvView &&
            (widget == window_.lvView || window_.lvView->isAncestorOf(widget)))
            Complete();
        return false;
    }
    // While the start's read runs the window is used as ever, and Esc in it gives the read
    // up (in a dialog Esc is the dialog's).
    if (reading_ && event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape &&
        static_cast<QKeyEvent*>(event)->modifiers() == Qt::NoModifier) {
        auto* widget = qobject_cast<QWidget*>(watched);
        if (widget && widget->window() == &window_ && !QApplication::activeModalWidget()) {
            Cancel();
            return true;
        }
    }
    return false;
}

void ListReading::Fill(std::unique_ptr<EntryListFill> fill, std::function<void()> done) {
    // A fill under way is dropped: `fill` has emptied the list it was filling.
    if (slices_)
        slices_->stop();
    fill_ = std::move(fill);
    filled_ = std::move(done);
    if (!slices_) {
        slices_ = new QTimer(this);
        slices_->setInterval(0);
        connect(slices_, &QTimer::timeout, this, &ListReading::fillSlice);
    }
    // The first slice at once: a short list is whole when this returns.
    if (fill_->More(SliceRows)) {
        slices_->start();
        watchKeys();
    } else {
        endFill();
    }
}

void ListReading::fillSlice() {
    if (!fill_)
        return;
    // Whole slices until the time is up: input waits no longer than a slice.
    QElapsedTimer took;
    took.start();
    bool more = true;
    do
        more = fill_->More(SliceRows);
    while (more && took.elapsed() < SliceMs);
    if (!more)
        endFill();
}

void ListReading::endFill() {
    slices_->stop();
    std::unique_ptr<EntryListFill> fill = std::move(fill_);
    std::function<void()> done = std::move(filled_);
    watchKeys();
    fill->Finish();
    if (done)
        done();
}

void ListReading::Complete() {
    if (reading_ && !door().Hold())
        giveUpRead();
    if (fill_)
        endFill();
}
