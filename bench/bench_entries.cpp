// Loading and writing entry lists of 1,000 to 30,000 entries, against a baseline of the
// least any loader must do: read the file, split it into fields and look up each path.
//
// The lists point into a generated folder: 70 % existing files of mixed types, 20 %
// folders, 10 % missing paths. After the runs a table gives the cost per entry and the
// ratio to the baseline.

#include "entries/EntryFile.h"
#include "entries/EntryList.h"
#include "entries/Presets.h"
#include "platform/ListImages.h"
#include "platform/ListItems.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <memory>
#include <set>
#include <sys/stat.h>

namespace {

constexpr int Sizes[] = {1000, 10000, 30000};

struct Dataset {
    QString listPath;
    QString outPath;
    QByteArray bytes;
};

QTemporaryDir& workDir() {
    static QTemporaryDir dir;
    return dir;
}

// One generated folder and entry file per size, made on first use.
const Dataset& dataset(int n) {
    static std::map<int, Dataset> made;
    const auto found = made.find(n);
    if (found != made.end())
        return found->second;

    static const char* const suffixes[] = {".txt",    ".pdf", ".html", ".cpp", ".odt",
                                           ".tar.gz", ".mp3", ".json", ".sh",  ""};
    const QString root = workDir().filePath(QStringLiteral("set-%1").arg(n));
    QDir().mkpath(root);
    std::vector<Entry> entries;
    entries.reserve(size_t(n));
    for (int i = 0; i < n; ++i) {
        const QString folder = root + QStringLiteral("/d%1").arg(i / 100);
        QDir().mkpath(folder);
        const int slot = i % 10;
        const QString title = QStringLiteral("エントリ %1").arg(i);
        if (slot < 7) {
            const char* suffix = suffixes[(i / 10 + slot) % 10];
            const QString path = folder + QStringLiteral("/file%1").arg(i) + QLatin1String(suffix);
            QFile f(path);
            f.open(QIODevice::WriteOnly);
            f.write("x");
            f.close();
            if (*suffix == '\0' || qstrcmp(suffix, ".sh") == 0)
                f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
            entries.push_back({title, KindFile, path});
        } else if (slot < 9) {
            const QString path = folder + QStringLiteral("/folder%1").arg(i);
            QDir().mkpath(path);
            entries.push_back({title, KindFolder, path});
        } else {
            entries.push_back({title, KindFile, folder + QStringLiteral("/missing%1.txt").arg(i)});
        }
    }
    Dataset d;
    d.listPath = root + QStringLiteral("/list.tbx");
    d.outPath = root + QStringLiteral("/written.tbx");
    if (!FormatEntryFile(entries, d.bytes))
        std::abort();
    QFile f(d.listPath);
    if (!f.open(QIODevice::WriteOnly) || f.write(d.bytes) != d.bytes.size())
        std::abort();
    return made.emplace(n, std::move(d)).first->second;
}

void BM_Baseline(benchmark::State& state) {
    const Dataset& d = dataset(int(state.range(0)));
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
    state.counters["entries"] = double(state.range(0));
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

void BM_LoadData(benchmark::State& state) {
    const Dataset& d = dataset(int(state.range(0)));
    ListState list;
    for (auto _ : state)
        LoadEntryList(list.state, d.listPath);
    if (list.items.Count() != state.range(0))
        state.SkipWithError("the list did not load whole");
    state.counters["entries"] = double(state.range(0));
}

void BM_PlainWrite(benchmark::State& state) {
    const Dataset& d = dataset(int(state.range(0)));
    for (auto _ : state) {
        QFile f(d.outPath);
        f.open(QIODevice::WriteOnly | QIODevice::Truncate);
        f.write(d.bytes);
        f.close();
    }
    state.counters["entries"] = double(state.range(0));
}

void BM_WriteData(benchmark::State& state) {
    const Dataset& d = dataset(int(state.range(0)));
    ListState list;
    LoadEntryList(list.state, d.listPath);
    for (auto _ : state)
        if (!WriteEntryList(list.items, d.outPath))
            state.SkipWithError("writing failed");
    state.counters["entries"] = double(state.range(0));
}

void sizes(benchmark::internal::Benchmark* b) {
    for (int n : Sizes)
        b->Arg(n);
    b->Unit(benchmark::kMillisecond)->UseRealTime();
}

BENCHMARK(BM_Baseline)->Apply(sizes);
BENCHMARK(BM_LoadData)->Apply(sizes);
BENCHMARK(BM_PlainWrite)->Apply(sizes);
BENCHMARK(BM_WriteData)->Apply(sizes);

// The console output, then a table of cost per entry and ratios.
class TableReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            // With repetitions, the median stands for the size.
            const bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
            if (run.error_occurred || (!median && run.run_type != Run::RT_Iteration))
                continue;
            const std::string name = run.benchmark_name();
            const auto slash = name.find('/');
            const std::string base = name.substr(0, slash);
            const int n = std::atoi(name.c_str() + slash + 1);
            // Microseconds per entry.
            const double seconds =
                run.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(run.time_unit);
            if (median || !medians_.count(base + std::to_string(n)))
                perEntry_[base][n] = seconds * 1e6 / n;
            if (median)
                medians_.insert(base + std::to_string(n));
        }
    }
    void Finalize() override {
        ConsoleReporter::Finalize();
        std::printf("\n%8s | %12s %12s %7s | %12s %12s %7s\n", "entries", "baseline", "LoadData",
                    "ratio", "plain write", "WriteData", "ratio");
        std::printf("%8s | %12s %12s %7s | %12s %12s %7s\n", "", "us/entry", "us/entry", "",
                    "us/entry", "us/entry", "");
        for (int n : Sizes) {
            const double base = perEntry_["BM_Baseline"][n];
            const double load = perEntry_["BM_LoadData"][n];
            const double plain = perEntry_["BM_PlainWrite"][n];
            const double write = perEntry_["BM_WriteData"][n];
            std::printf("%8d | %12.3f %12.3f %7.2f | %12.3f %12.3f %7.2f\n", n, base, load,
                        base > 0 ? load / base : 0.0, plain, write,
                        plain > 0 ? write / plain : 0.0);
        }
    }

private:
    std::map<std::string, std::map<int, double>> perEntry_;
    std::set<std::string> medians_;
};

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    TableReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
