// The entry list's costs, each against the least that the same work can cost, measured in
// the same run:
//
//   load      loading a list until every path has been looked up and every entry shows its
//             picture, against reading the file, splitting it into fields and stat()ing
//             each path. Lists: a realistic mix (files of many types, names without a
//             suffix, small pictures, launchers, folders, entry files, missing paths), and
//             20,000 entries each of names without a suffix, small PNG pictures and .txt
//             files.
//   shown     loading until the list shows (the look-ups still running), same baseline.
//   photos    50 photos of 3000 x 2000 (PNG of about 24 MB each): until the list shows,
//             until a shown view has drawn it, and both again until every icon is in,
//             and the peak memory of loading them; no baseline.
//   memory    the peak memory (VmHWM) of a process that loads 20,000 small PNG pictures
//             until every icon is in, against one that loads 20,000 .txt files.
//   entries   the peak memory of a process that holds 100,000 generated entries in a shown
//             details view, loaded and again after sorting by the title and by the path,
//             against a plain QTreeView on a table model holding the same three texts a row.
//   save      writing the list, against writing the same bytes with a plain QFile.
//   views     switching among the four views with 100,000 entries, against a plain
//             QListView with uniform item sizes switching between its two modes.
//   sort      one column sort of 100,000 entries, against std::stable_sort of the same
//             texts with the same collator.
//
// After the runs a table gives each case's median, its baseline's and the ratio.

#include "entries/EntryChecks.h"
#include "entries/EntryFile.h"
#include "entries/EntryFilter.h"
#include "entries/EntryList.h"
#include "entries/EntryRow.h"
#include "entries/FileCommands.h"
#include "entries/Presets.h"
#include "platform/runtime/ListImages.h"
#include "platform/runtime/ListItems.h"
#include "platform/runtime/ListView.h"

#include <QApplication>
#include <QBuffer>
#include <QCollator>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QListView>
#include <QPainter>
#include <QRadialGradient>
#include <QItemSelectionModel>
#include <QSortFilterProxyModel>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeView>
#include <benchmark/benchmark.h>

#include <QProcess>
#include <QRandomGenerator>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QTemporaryDir& workDir() {
    static QTemporaryDir dir;
    return dir;
}

void writeFile(const QString& path, const QByteArray& bytes, bool executable = false) {
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
        std::abort();
    f.close();
    if (executable)
        f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

// An icon-like picture: a shaded disc with soft edges on a transparent ground, so that
// its file is about as large as a real icon's.
const QByteArray& smallPng() {
    static const QByteArray bytes = [] {
        QImage image(16, 16, QImage::Format_ARGB32);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        QRadialGradient shade(QPointF(5, 5), 12);
        shade.setColorAt(0, QColor(250, 220, 120));
        shade.setColorAt(1, QColor(40, 120, 200));
        painter.setBrush(shade);
        painter.setPen(QPen(QColor(20, 40, 90, 200), 1));
        painter.drawEllipse(QRectF(1.5, 1.5, 13, 13));
        painter.end();
        QByteArray b;
        QBuffer buffer(&b);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "PNG");
        return b;
    }();
    return bytes;
}

// A photo-sized PNG whose pixels are noise, so that it compresses as little as a photo.
const QByteArray& photoPng() {
    static const QByteArray bytes = [] {
        QImage image(3000, 2000, QImage::Format_ARGB32);
        QRandomGenerator random(2026);
        for (int y = 0; y < image.height(); ++y)
            random.fillRange(reinterpret_cast<quint32*>(image.scanLine(y)), image.width());
        QByteArray b;
        QBuffer buffer(&b);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "PNG", 100);
        return b;
    }();
    return bytes;
}

enum class Mix { Mixed, NoSuffix, Png, Txt, Photos };

const char* mixName(Mix m) {
    switch (m) {
    case Mix::Mixed:
        return "mixed";
    case Mix::NoSuffix:
        return "no-suffix";
    case Mix::Png:
        return "png";
    case Mix::Photos:
        return "photos";
    default:
        return "txt";
    }
}

struct Dataset {
    QString listPath;
    QString outPath;
    QByteArray bytes;
};

// One entry of the list: its file or folder made on disk.
Entry makeEntry(Mix mix, int i, const QString& folder) {
    static const char* const suffixes[] = {".txt", ".pdf", ".html", ".cpp", ".odt",
                                           ".tar.gz", ".mp3", ".json", ".sh", ".csv"};
    const QString title = QStringLiteral("エントリ %1").arg(i);
    const QString base = folder + QStringLiteral("/f%1").arg(i);
    int slot = 0;
    switch (mix) {
    case Mix::NoSuffix:
        slot = 8 + i % 2;
        break;
    case Mix::Png:
        slot = 10;
        break;
    case Mix::Txt:
        slot = 0;
        break;
    case Mix::Mixed:
        slot = i % 20;
        break;
    case Mix::Photos: {
        const QString path = base + QStringLiteral(".png");
        writeFile(path, photoPng());
        return {title, KindFile, path};
    }
    }
    if (slot < 8) {
        const QString path = base + QLatin1String(suffixes[mix == Mix::Txt ? 0 : (i / 20 + slot) % 10]);
        writeFile(path, "x");
        return {title, KindFile, path};
    }
    if (slot == 8) { // a program
        const QString path = folder + QStringLiteral("/prog%1").arg(i);
        writeFile(path, "x", true);
        return {title, KindFile, path};
    }
    if (slot == 9) { // a document without a suffix
        const QString path = folder + QStringLiteral("/README%1").arg(i);
        writeFile(path, "x");
        return {title, KindFile, path};
    }
    if (slot <= 11) {
        const QString path = base + QStringLiteral(".png");
        writeFile(path, smallPng());
        return {title, KindFile, path};
    }
    if (slot == 12) {
        const QString path = base + QStringLiteral(".desktop");
        writeFile(path, "[Desktop Entry]\nType=Application\nName=x\nExec=true\nIcon=text-editor\n");
        return {title, KindFile, path};
    }
    if (slot <= 15) {
        const QString path = base + QStringLiteral("-folder");
        QDir().mkpath(path);
        return {title, KindFolder, path};
    }
    if (slot <= 17)
        return {title, KindFile, base + QStringLiteral("-missing.txt")};
    if (slot == 18) {
        const QString path = base + QStringLiteral(".tbx");
        writeFile(path, "");
        return {title, KindDataFile, path};
    }
    const QString path = base + QStringLiteral(".txt");
    writeFile(path, "x");
    return {title, KindFile, path};
}

const Dataset& dataset(Mix mix, int n) {
    static std::map<std::pair<int, int>, Dataset> made;
    const auto key = std::make_pair(int(mix), n);
    if (const auto found = made.find(key); found != made.end())
        return found->second;
    const QString root = workDir().filePath(QStringLiteral("%1-%2").arg(mixName(mix)).arg(n));
    std::vector<Entry> entries;
    entries.reserve(size_t(n));
    for (int i = 0; i < n; ++i) {
        const QString folder = root + QStringLiteral("/d%1").arg(i / 100);
        if (i % 100 == 0)
            QDir().mkpath(folder);
        entries.push_back(makeEntry(mix, i, folder));
    }
    Dataset d;
    d.listPath = root + QStringLiteral("/list.tbx");
    d.outPath = root + QStringLiteral("/written.tbx");
    if (!FormatEntryFile(entries, d.bytes))
        std::abort();
    writeFile(d.listPath, d.bytes);
    return made.emplace(key, std::move(d)).first->second;
}

struct ListState {
    platform::ListItems items;
    platform::ListImages icon32{QSize(32, 32)};
    platform::ListImages icon16{QSize(16, 16)};
    qint32 lastItemNo = 0;
    EntryListState state{items, icon32, icon16, lastItemNo};
    ListState() {
        LoadPresetImages(icon32);
        LoadPresetImages(icon16);
    }
};

void Baseline(benchmark::State& state, Mix mix) {
    const Dataset& d = dataset(mix, int(state.range(0)));
    for (auto _ : state) {
        QFile f(d.listPath);
        f.open(QIODevice::ReadOnly);
        const QByteArray bytes = f.readAll();
        int present = 0;
        for (const QByteArray& line : bytes.split('\n')) {
            const QList<QByteArray> fields = line.split(',');
            if (fields.size() < 3)
                continue;
            struct stat st {};
            if (::stat(fields[2].trimmed().constData(), &st) == 0)
                ++present;
        }
        benchmark::DoNotOptimize(present);
    }
}

void Load(benchmark::State& state, Mix mix, bool untilAnswered) {
    const Dataset& d = dataset(mix, int(state.range(0)));
    ListState list;
    for (auto _ : state) {
        LoadEntryList(list.state, d.listPath);
        if (untilAnswered && !WaitForEntryChecks(list.items, 600000))
            state.SkipWithError("the look-ups did not answer");
    }
    WaitForEntryChecks(list.items, 600000);
    if (list.items.Count() != state.range(0))
        state.SkipWithError("the list did not load whole");
}

// Loading into a shown list view (large icons) until it has been drawn once, and, with
// `untilAnswered`, drawn again with every picture in.
void WindowLoad(benchmark::State& state, Mix mix, bool untilAnswered) {
    const Dataset& d = dataset(mix, int(state.range(0)));
    ListState list;
    platform::ListView view;
    view.resize(800, 600);
    view.SetView(0);
    view.show();
    EntryListState s{view.ListItems(), list.icon32, list.icon16, list.lastItemNo, &view};
    QApplication::processEvents();
    for (auto _ : state) {
        LoadEntryList(s, d.listPath);
        view.repaint();
        if (untilAnswered) {
            if (!WaitForEntryChecks(view.ListItems(), 600000))
                state.SkipWithError("the look-ups did not answer");
            view.repaint();
        }
    }
    WaitForEntryChecks(view.ListItems(), 600000);
}

// The peak resident memory of this process so far, in kB, or -1.
long peakKb() {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toLong();
    return -1;
}

constexpr char PeakOption[] = "--peak-memory-of=";

// In a process of its own (this program started again with PeakOption): loads the list
// until every look-up has answered and prints the peak memory in kB.
int reportPeak(const QString& listPath) {
    ListState list;
    LoadEntryList(list.state, listPath);
    if (!WaitForEntryChecks(list.items, 600000) || list.items.Count() == 0)
        return 1;
    std::printf("%ld\n", peakKb());
    return 0;
}

void PeakMemory(benchmark::State& state, Mix mix) {
    const Dataset& d = dataset(mix, int(state.range(0)));
    double mb = 0;
    for (auto _ : state) {
        QProcess child;
        child.start(QCoreApplication::applicationFilePath(),
                    {QLatin1String(PeakOption) + d.listPath});
        if (!child.waitForFinished(600000) || child.exitCode() != 0) {
            state.SkipWithError("the measuring process failed");
            return;
        }
        mb = child.readAllStandardOutput().trimmed().toDouble() / 1024.0;
    }
    state.counters["peak_MB"] = mb;
}

void PlainWrite(benchmark::State& state) {
    const Dataset& d = dataset(Mix::Mixed, int(state.range(0)));
    for (auto _ : state) {
        QFile f(d.outPath);
        f.open(QIODevice::WriteOnly | QIODevice::Truncate);
        f.write(d.bytes);
        f.close();
    }
}

void WriteData(benchmark::State& state) {
    const Dataset& d = dataset(Mix::Mixed, int(state.range(0)));
    ListState list;
    LoadEntryList(list.state, d.listPath);
    WaitForEntryChecks(list.items, 600000);
    for (auto _ : state)
        if (!WriteEntryList(list.items, d.outPath))
            state.SkipWithError("writing failed");
}

// The title and the path of the i-th of n generated entries: titles of mixed scripts and
// lengths.
QString generatedTitle(int i, int n) {
    return (i % 3 == 0   ? QStringLiteral("書類 %1")
            : i % 3 == 1 ? QStringLiteral("Report %1 final")
                         : QStringLiteral("ぷろじぇくと-%1"))
        .arg((i * 7919) % n);
}
QString generatedPath(int i) {
    return QStringLiteral("/home/user/%1/file%2.txt").arg(i % 97).arg(i);
}

// A list of n entries without touching the disk.
void fillList(platform::ListItems& items, int n) {
    items.BeginBulk();
    for (int i = 0; i < n; ++i) {
        platform::ListItem* item =
            items.Add(QStringLiteral("KEY@%1").arg(i + 1), generatedTitle(i, n));
        item->SetSubItems(1, QStringLiteral("ファイル"));
        SetRowPath(*item, generatedPath(i));
        item->SetIcon(2);
        item->SetSmallIcon(2);
    }
    items.EndBulk();
}

struct ShownList {
    platform::ListImages icon32{QSize(32, 32)};
    platform::ListImages icon16{QSize(16, 16)};
    platform::ListView view;
    explicit ShownList(int n) {
        LoadPresetImages(icon32);
        LoadPresetImages(icon16);
        view.SetIcons(&icon32);
        view.SetSmallIcons(&icon16);
        for (const char* header : {"タイトル", "ファイルの種類", "パス"})
            view.AddColumnHeader(QString::fromUtf8(header));
        fillList(view.ListItems(), n);
        view.resize(800, 600);
        view.show();
        QApplication::processEvents();
    }
};

void ViewSwitch(benchmark::State& state) {
    ShownList list(int(state.range(0)));
    int v = 0;
    for (auto _ : state) {
        v = (v + 1) % 4;
        list.view.SetView(v);
        QApplication::processEvents();
    }
}

// The plain model the entries' memory is measured against: the same three texts a row
// (the kind text shared, as the list shares it), nothing else.
class PlainTable : public QAbstractTableModel {
public:
    explicit PlainTable(int n) {
        rows_.reserve(size_t(n));
        for (int i = 0; i < n; ++i)
            rows_.push_back({generatedTitle(i, n), QStringLiteral("ファイル"), generatedPath(i)});
    }
    int rowCount(const QModelIndex& parent = {}) const override {
        return parent.isValid() ? 0 : int(rows_.size());
    }
    int columnCount(const QModelIndex& parent = {}) const override {
        return parent.isValid() ? 0 : 3;
    }
    QVariant data(const QModelIndex& index, int role) const override {
        if (role != Qt::DisplayRole || !index.isValid())
            return {};
        return rows_[size_t(index.row())][size_t(index.column())];
    }

private:
    std::vector<std::array<QString, 3>> rows_;
};

constexpr char EntriesPeakOption[] = "--peak-memory-of-entries=";

// In a process of its own: holds `n` generated entries in a shown details view ("list"),
// sorted by the title and then by the path ("sorted"), or the same texts in a plain
// QTreeView ("plain"), and prints the peak memory in kB.
int reportEntriesPeak(const QString& what) {
    const QStringList parts = what.split(u':');
    const int n = parts.value(0).toInt();
    const QString mode = parts.value(1);
    if (n <= 0)
        return 1;
    if (mode == u"plain") {
        PlainTable model(n);
        QTreeView tree;
        tree.setRootIsDecorated(false);
        tree.setUniformRowHeights(true);
        tree.setModel(&model);
        tree.resize(800, 600);
        tree.show();
        QApplication::processEvents();
        tree.repaint();
        std::printf("%ld\n", peakKb());
        return 0;
    }
    if (mode != u"list" && mode != u"sorted")
        return 1;
    ShownList list(n);
    list.view.SetView(3);
    QApplication::processEvents();
    list.view.repaint();
    if (mode == u"sorted") {
        for (int column : {0, 2}) {
            list.view.SetSortKey(column);
            list.view.SetSorted(true);
            while (list.view.SortPending())
                QApplication::processEvents(QEventLoop::WaitForMoreEvents);
            list.view.repaint();
            QApplication::processEvents();
        }
    }
    std::printf("%ld\n", peakKb());
    return 0;
}

void EntriesPeak(benchmark::State& state, const char* mode) {
    double mb = 0;
    for (auto _ : state) {
        QProcess child;
        child.start(QCoreApplication::applicationFilePath(),
                    {QLatin1String(EntriesPeakOption) + QString::number(state.range(0)) + u':' +
                     QLatin1String(mode)});
        if (!child.waitForFinished(600000) || child.exitCode() != 0) {
            state.SkipWithError("the measuring process failed");
            return;
        }
        mb = child.readAllStandardOutput().trimmed().toDouble() / 1024.0;
    }
    state.counters["peak_MB"] = mb;
}

void PlainListViewSwitch(benchmark::State& state) {
    ShownList list(int(state.range(0)));
    list.view.hide();
    QListView plain;
    plain.setModel(&list.view.ListItems());
    plain.setUniformItemSizes(true);
    plain.resize(800, 600);
    plain.show();
    QApplication::processEvents();
    bool icons = false;
    for (auto _ : state) {
        icons = !icons;
        plain.setViewMode(icons ? QListView::IconMode : QListView::ListMode);
        plain.doItemsLayout();
        QApplication::processEvents();
    }
}

void SortList(benchmark::State& state) {
    ShownList list(int(state.range(0)));
    int order = 0;
    for (auto _ : state) {
        state.PauseTiming();
        order = 1 - order;
        state.ResumeTiming();
        list.view.SetSortKey(0);
        list.view.SetSortOrder(order);
        list.view.SetSorted(true);
        list.view.SetSorted(false);
        QApplication::processEvents();
    }
}

// The baseline of a sort: std::stable_sort of one column's texts with the list's collator,
// the other way round each time.
void StableSortColumn(benchmark::State& state, int column) {
    platform::ListItems items;
    fillList(items, int(state.range(0)));
    std::vector<QString> texts;
    for (int i = 1; i <= items.Count(); ++i)
        texts.push_back(column == 0 ? items.Item(i)->Text() : items.Item(i)->SubItems(column));
    QCollator collator{QLocale(QLocale::Japanese, QLocale::Japan)};
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    bool descending = false;
    for (auto _ : state) {
        state.PauseTiming();
        std::vector<QString> work = texts;
        descending = !descending;
        state.ResumeTiming();
        std::stable_sort(work.begin(), work.end(), [&](const QString& a, const QString& b) {
            const int c = collator.compare(a, b);
            return descending ? c > 0 : c < 0;
        });
        benchmark::DoNotOptimize(work.data());
    }
}

void StableSortCollator(benchmark::State& state) {
    StableSortColumn(state, 0);
}

// Saving after one delete in a list of n entries, as the save command does it: whether
// the file changed since it was read, then writing it. The list was read from the file.
void SaveAfterDelete(benchmark::State& state) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("list.tbx"));
    platform::ListItems items;
    fillList(items, int(state.range(0)) + 1000);
    WriteEntryList(items, path);
    std::vector<Entry> read;
    ReadEntryFile(path, read);
    for (auto _ : state) {
        state.PauseTiming();
        items.Remove(1);
        state.ResumeTiming();
        if (!MayOverwriteEntryFile(path) || !WriteEntryList(items, path))
            state.SkipWithError("saving failed");
    }
}

// The floor of that save: the same bytes written to a new file, synced and renamed over.
void SyncedWrite(benchmark::State& state) {
    QTemporaryDir dir;
    const QByteArray path = QFile::encodeName(dir.filePath(QStringLiteral("list.tbx")));
    const QByteArray temp = path + ".new";
    platform::ListItems items;
    fillList(items, int(state.range(0)));
    QByteArray bytes;
    FormatEntryFile(EntriesOf(items), bytes);
    for (auto _ : state) {
        FILE* f = std::fopen(temp.constData(), "wb");
        if (!f ||
            std::fwrite(bytes.constData(), 1, size_t(bytes.size()), f) != size_t(bytes.size()) ||
            std::fflush(f) != 0 || ::fsync(fileno(f)) != 0 || std::fclose(f) != 0 ||
            std::rename(temp.constData(), path.constData()) != 0)
            state.SkipWithError("writing failed");
    }
}

// A header click in the shown details view, until it is drawn again. With `cold` every
// click is the first on a list of its own (the keys are made then).
void SortColumn(benchmark::State& state, int column, bool cold) {
    std::unique_ptr<ShownList> list = std::make_unique<ShownList>(int(state.range(0)));
    int order = 0;
    for (auto _ : state) {
        state.PauseTiming();
        if (cold) {
            list.reset();
            list = std::make_unique<ShownList>(int(state.range(0)));
        }
        list->view.SetSorted(false);
        order = 1 - order;
        list->view.SetSortOrder(order);
        QApplication::processEvents();
        state.ResumeTiming();
        list->view.SetSortKey(column);
        list->view.SetSorted(true);
        while (list->view.SortPending()) // a long list is ordered on a worker
            QApplication::processEvents(QEventLoop::WaitForMoreEvents);
        list->view.repaint();
        QApplication::processEvents();
    }
}

// A header click on a long list: the longest the window goes without taking input (the
// longest gap between the ticks of a 1 ms timer) from the click to the repaint of the new
// order (the iteration's time), and the whole wait ("whole_ms").
void SortColumnHeld(benchmark::State& state, int column, int before) {
    ShownList list(int(state.range(0)));
    // Sorted by `before` first (not timed), whose keys the timed sort lets go of.
    auto sortFirst = [&] {
        if (before < 0)
            return;
        list.view.SetSortKey(before);
        list.view.SetSorted(true);
        list.view.SetSorted(false);
        while (list.view.SortPending())
            QApplication::processEvents(QEventLoop::WaitForMoreEvents);
        QApplication::processEvents();
    };
    QElapsedTimer sinceTick;
    qint64 longest = 0;
    QTimer ticks;
    ticks.setInterval(1);
    QObject::connect(&ticks, &QTimer::timeout, [&] {
        longest = std::max(longest, sinceTick.nsecsElapsed());
        sinceTick.restart();
    });
    ticks.start();
    int order = 0;
    double whole = 0;
    for (auto _ : state) {
        order = 1 - order;
        sortFirst();
        list.view.SetSortOrder(order);
        QElapsedTimer all;
        all.start();
        sinceTick.start();
        longest = 0;
        list.view.SetSortKey(column);
        list.view.SetSorted(true);
        list.view.SetSorted(false);
        while (list.view.SortPending())
            QApplication::processEvents(QEventLoop::WaitForMoreEvents);
        list.view.repaint();
        QApplication::processEvents();
        longest = std::max(longest, sinceTick.nsecsElapsed());
        whole += double(all.nsecsElapsed()) / 1e6;
        state.SetIterationTime(double(longest) / 1e9);
    }
    state.counters["whole_ms"] = benchmark::Counter(whole / double(state.iterations()));
}

// One key typed into the filter (from `before` to `after`) until the list is drawn again.
void FilterKey(benchmark::State& state, const char* before, const char* after) {
    ShownList list(int(state.range(0)));
    list.view.ListItems().SetFold(FoldForFilter);
    for (auto _ : state) {
        state.PauseTiming();
        list.view.SetTextFilter(FoldForFilter(QString::fromUtf8(before)));
        while (list.view.FilterPending())
            QApplication::processEvents();
        list.view.repaint();
        QApplication::processEvents();
        state.ResumeTiming();
        list.view.SetTextFilter(FoldForFilter(QString::fromUtf8(after)));
        while (list.view.FilterPending()) // a long list is filtered between events
            QApplication::processEvents();
        list.view.repaint();
        QApplication::processEvents();
    }
}

// The first key typed into the filter of a list that was never filtered (the entries'
// texts are folded then), until the list is drawn again.
void FirstFilterKey(benchmark::State& state) {
    std::unique_ptr<ShownList> list;
    for (auto _ : state) {
        state.PauseTiming();
        list.reset();
        list = std::make_unique<ShownList>(int(state.range(0)));
        list->view.ListItems().SetFold(FoldForFilter);
        list->view.repaint();
        QApplication::processEvents();
        state.ResumeTiming();
        list->view.SetTextFilter(FoldForFilter(QStringLiteral("1")));
        while (list->view.FilterPending())
            QApplication::processEvents();
        list->view.repaint();
        QApplication::processEvents();
    }
}

// The first key with every other entry selected: the selection is carried through it.
void FilterKeyGapped(benchmark::State& state) {
    ShownList list(int(state.range(0)));
    list.view.ListItems().SetFold(FoldForFilter);
    QItemSelectionModel* sel = list.view.CurrentView()->selectionModel();
    for (auto _ : state) {
        state.PauseTiming();
        list.view.SetTextFilter(QString());
        const QAbstractItemModel* shown = list.view.CurrentView()->model();
        QItemSelection gapped;
        for (int row = 0; row < shown->rowCount(); row += 2)
            gapped.append(QItemSelectionRange(shown->index(row, 0), shown->index(row, 2)));
        sel->select(gapped, QItemSelectionModel::ClearAndSelect);
        list.view.repaint();
        QApplication::processEvents();
        state.ResumeTiming();
        list.view.SetTextFilter(FoldForFilter(QStringLiteral("1")));
        while (list.view.FilterPending())
            QApplication::processEvents();
        list.view.repaint();
        QApplication::processEvents();
    }
}

// The same key on a long list: the longest the window goes without taking input, from
// the key through the slices of the filter to the repaint of its result (the iteration's
// time), and the whole wait until the result shows ("whole_ms").
void FilterKeyHeld(benchmark::State& state, const char* before, const char* after) {
    ShownList list(int(state.range(0)));
    list.view.ListItems().SetFold(FoldForFilter);
    double whole = 0;
    for (auto _ : state) {
        list.view.SetTextFilter(FoldForFilter(QString::fromUtf8(before)));
        while (list.view.FilterPending())
            QApplication::processEvents();
        list.view.repaint();
        QApplication::processEvents();
        QElapsedTimer all, held;
        all.start();
        held.start();
        list.view.SetTextFilter(FoldForFilter(QString::fromUtf8(after)));
        qint64 longest = held.nsecsElapsed();
        while (list.view.FilterPending()) {
            held.restart();
            QApplication::processEvents();
            longest = std::max(longest, held.nsecsElapsed());
        }
        held.restart();
        list.view.repaint();
        QApplication::processEvents();
        longest = std::max(longest, held.nsecsElapsed());
        whole += double(all.nsecsElapsed()) / 1e6;
        state.SetIterationTime(double(longest) / 1e9);
    }
    state.counters["whole_ms"] = benchmark::Counter(whole / double(state.iterations()));
}

// The same key in a QSortFilterProxyModel on a QListView over the same items.
void ProxyFilterKey(benchmark::State& state, const char* before, const char* after) {
    ShownList list(int(state.range(0)));
    list.view.hide();
    QSortFilterProxyModel proxy;
    proxy.setSourceModel(&list.view.ListItems());
    proxy.setFilterCaseSensitivity(Qt::CaseInsensitive);
    QListView plain;
    plain.setModel(&proxy);
    plain.setUniformItemSizes(true);
    plain.resize(800, 600);
    plain.show();
    QApplication::processEvents();
    for (auto _ : state) {
        state.PauseTiming();
        proxy.setFilterFixedString(QString::fromUtf8(before));
        plain.repaint();
        QApplication::processEvents();
        state.ResumeTiming();
        proxy.setFilterFixedString(QString::fromUtf8(after));
        plain.repaint();
        QApplication::processEvents();
    }
}

struct Pair {
    std::string label;
    std::string ours;
    std::string baseline;
    bool memory = false; // peak memory in MB rather than time
};
std::vector<Pair>& pairs() {
    static std::vector<Pair> p;
    return p;
}

// Cases without a baseline.
struct Single {
    std::string label;
    std::string name;
    bool memory;
};
std::vector<Single>& singles() {
    static std::vector<Single> s;
    return s;
}

void registerAll() {
    auto ms = [](benchmark::internal::Benchmark* b) {
        b->Unit(benchmark::kMillisecond)->UseRealTime();
    };
    auto loadCase = [&](Mix mix, int n) {
        const std::string tag = std::string(mixName(mix)) + "/" + std::to_string(n);
        ms(benchmark::RegisterBenchmark(("baseline/" + tag).c_str(), Baseline, mix)->Arg(n));
        ms(benchmark::RegisterBenchmark(("load/" + tag).c_str(), Load, mix, true)->Arg(n));
        ms(benchmark::RegisterBenchmark(("shown/" + tag).c_str(), Load, mix, false)->Arg(n));
        pairs().push_back({"load " + tag, "load/" + tag, "baseline/" + tag});
        pairs().push_back({"shown " + tag, "shown/" + tag, "baseline/" + tag});
    };
    for (int n : {1000, 10000, 30000})
        loadCase(Mix::Mixed, n);
    loadCase(Mix::NoSuffix, 20000);
    loadCase(Mix::Png, 20000);
    loadCase(Mix::Txt, 20000);
    // The photos have no baseline: what counts is that the list shows at once.
    ms(benchmark::RegisterBenchmark("shown/photos/50", Load, Mix::Photos, false)->Arg(50));
    ms(benchmark::RegisterBenchmark("load/photos/50", Load, Mix::Photos, true)->Arg(50));
    ms(benchmark::RegisterBenchmark("window/photos/50", WindowLoad, Mix::Photos, false)->Arg(50));
    ms(benchmark::RegisterBenchmark("window-answered/photos/50", WindowLoad, Mix::Photos, true)
           ->Arg(50));
    singles().push_back({"photos/50, list shown", "shown/photos/50", false});
    singles().push_back({"photos/50, view drawn", "window/photos/50", false});
    singles().push_back({"photos/50, all answered", "load/photos/50", false});
    singles().push_back({"photos/50, view redrawn", "window-answered/photos/50", false});
    singles().push_back({"photos/50, peak memory", "memory/photos/50", true});
    for (Mix mix : {Mix::Png, Mix::Txt, Mix::Photos}) {
        const int n = mix == Mix::Photos ? 50 : 20000;
        const std::string tag = std::string(mixName(mix)) + "/" + std::to_string(n);
        ms(benchmark::RegisterBenchmark(("memory/" + tag).c_str(), PeakMemory, mix)
               ->Arg(n)
               ->Iterations(1));
    }
    pairs().push_back({"peak memory png/20000", "memory/png/20000", "memory/txt/20000", true});
    for (const char* mode : {"plain", "list", "sorted"})
        ms(benchmark::RegisterBenchmark((std::string("memory/entries-") + mode + "/100000").c_str(),
                                        EntriesPeak, mode)
               ->Arg(100000)
               ->Iterations(1));
    pairs().push_back(
        {"peak memory 100000", "memory/entries-list/100000", "memory/entries-plain/100000", true});
    pairs().push_back({"peak memory sorted 100000", "memory/entries-sorted/100000",
                       "memory/entries-plain/100000", true});
    for (int n : {1000, 30000}) {
        const std::string tag = std::to_string(n);
        ms(benchmark::RegisterBenchmark(("plain-write/" + tag).c_str(), PlainWrite)->Arg(n));
        ms(benchmark::RegisterBenchmark(("save/" + tag).c_str(), WriteData)->Arg(n));
        pairs().push_back({"save mixed/" + tag, "save/" + tag, "plain-write/" + tag});
    }
    ms(benchmark::RegisterBenchmark("plain-listview-switch/100000", PlainListViewSwitch)->Arg(100000));
    ms(benchmark::RegisterBenchmark("view-switch/100000", ViewSwitch)->Arg(100000));
    pairs().push_back({"view switch 100000", "view-switch/100000", "plain-listview-switch/100000"});
    ms(benchmark::RegisterBenchmark("stable-sort-collator/100000", StableSortCollator)->Arg(100000));
    ms(benchmark::RegisterBenchmark("sort/100000", SortList)->Arg(100000));
    pairs().push_back({"sort 100000", "sort/100000", "stable-sort-collator/100000"});
    constexpr int Many = 100000;
    ms(benchmark::RegisterBenchmark("synced-write/100000", SyncedWrite)->Arg(Many));
    ms(benchmark::RegisterBenchmark("save-after-delete/100000", SaveAfterDelete)->Arg(Many));
    pairs().push_back(
        {"save after a delete 100000", "save-after-delete/100000", "synced-write/100000"});
    const char* columns[] = {"title", "kind", "path"};
    for (int column = 0; column < 3; ++column) {
        const std::string tag = std::string(columns[column]) + "/100000";
        ms(benchmark::RegisterBenchmark(("stable-sort/" + tag).c_str(), StableSortColumn, column)
               ->Arg(Many));
        ms(benchmark::RegisterBenchmark(("click-sort/" + tag).c_str(), SortColumn, column, false)
               ->Arg(Many));
        ms(benchmark::RegisterBenchmark(("first-click-sort/" + tag).c_str(), SortColumn, column,
                                        true)
               ->Arg(Many)
               ->Iterations(3));
        pairs().push_back({"sort " + tag, "click-sort/" + tag, "stable-sort/" + tag});
        pairs().push_back({"first sort " + tag, "first-click-sort/" + tag, "stable-sort/" + tag});
        benchmark::RegisterBenchmark(
            ("sort-held/" + std::string(columns[column]) + "/1000000").c_str(), SortColumnHeld,
            column, -1)
            ->Arg(1000000)
            ->Unit(benchmark::kMillisecond)
            ->UseManualTime()
            ->Iterations(3);
    }
    // By the path right after the title, as the benchmark timed through X clicks them.
    benchmark::RegisterBenchmark("sort-held/path-after-title/1000000", SortColumnHeld, 2, 0)
        ->Arg(1000000)
        ->Unit(benchmark::kMillisecond)
        ->UseManualTime()
        ->Iterations(3);
    const std::pair<const char*, const char*> keys[] = {{"", "1"}, {"1", "12"}};
    for (const auto& [before, after] : keys) {
        const std::string tag = std::string(before) + "-" + after + "/100000";
        ms(benchmark::RegisterBenchmark(("proxy-filter/" + tag).c_str(), ProxyFilterKey, before,
                                        after)
               ->Arg(Many));
        ms(benchmark::RegisterBenchmark(("filter/" + tag).c_str(), FilterKey, before, after)
               ->Arg(Many));
        pairs().push_back({"filter " + tag, "filter/" + tag, "proxy-filter/" + tag});
        if (!*before) {
            ms(benchmark::RegisterBenchmark(("first-filter/" + tag).c_str(), FirstFilterKey)
                   ->Arg(Many));
            pairs().push_back(
                {"first filter " + tag, "first-filter/" + tag, "proxy-filter/" + tag});
            ms(benchmark::RegisterBenchmark(("filter-gapped/" + tag).c_str(), FilterKeyGapped)
                   ->Arg(Many));
            pairs().push_back(
                {"filter, every other selected " + tag, "filter-gapped/" + tag,
                 "proxy-filter/" + tag});
        }
        benchmark::RegisterBenchmark(
            ("filter-held/" + std::string(before) + "-" + after + "/1000000").c_str(),
            FilterKeyHeld, before, after)
            ->Arg(1000000)
            ->Unit(benchmark::kMillisecond)
            ->UseManualTime()
            ->Iterations(3);
    }
}

// The console output, then a table of each case against its baseline.
class TableReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            // With repetitions, the median stands for the case.
            const bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
            if (run.error_occurred || (!median && run.run_type != Run::RT_Iteration))
                continue;
            std::string name = run.run_name.function_name;
            const double msTime =
                run.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(run.time_unit) * 1e3;
            if (median || !medianSeen_[name]) {
                ms_[name] = msTime;
                if (const auto peak = run.counters.find("peak_MB"); peak != run.counters.end())
                    mb_[name] = peak->second.value;
            }
            if (median)
                medianSeen_[name] = true;
        }
    }
    void Finalize() override {
        ConsoleReporter::Finalize();
        std::printf("\n%-26s %14s %14s %8s\n", "case", "ms", "baseline ms", "ratio");
        for (const Pair& p : pairs()) {
            if (p.memory || !ms_.count(p.ours) || !ms_.count(p.baseline))
                continue;
            const double a = ms_[p.ours], b = ms_[p.baseline];
            std::printf("%-26s %14.3f %14.3f %8.2f\n", p.label.c_str(), a, b, b > 0 ? a / b : 0.0);
        }
        std::printf("\n%-26s %14s %14s %8s\n", "case", "peak MB", "baseline MB", "ratio");
        for (const Pair& p : pairs()) {
            if (!p.memory || !mb_.count(p.ours) || !mb_.count(p.baseline))
                continue;
            const double a = mb_[p.ours], b = mb_[p.baseline];
            std::printf("%-26s %14.1f %14.1f %8.2f\n", p.label.c_str(), a, b, b > 0 ? a / b : 0.0);
        }
        std::printf("\n%-26s %14s\n", "case", "ms or MB");
        for (const Single& c : singles()) {
            const auto& values = c.memory ? mb_ : ms_;
            if (const auto found = values.find(c.name); found != values.end())
                std::printf("%-26s %14.1f\n", c.label.c_str(), found->second);
        }
    }

private:
    std::map<std::string, double> ms_;
    std::map<std::string, double> mb_;
    std::map<std::string, bool> medianSeen_;
};

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (argc == 2 && std::strncmp(argv[1], PeakOption, sizeof PeakOption - 1) == 0)
        return reportPeak(QString::fromLocal8Bit(argv[1] + sizeof PeakOption - 1));
    if (argc == 2 && std::strncmp(argv[1], EntriesPeakOption, sizeof EntriesPeakOption - 1) == 0)
        return reportEntriesPeak(QString::fromLocal8Bit(argv[1] + sizeof EntriesPeakOption - 1));
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    registerAll();
    TableReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
