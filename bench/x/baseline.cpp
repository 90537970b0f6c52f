// The baselines of the benchmarks timed through X: plain Qt views on the strings of an
// entry file, doing what the program's list does the plain way.
//
//   tanabx_x_baseline tree FILE     a QTreeView of three columns (title, kind, path); a
//                                   click on a column's header sorts by it with
//                                   std::stable_sort and the program's collator (again:
//                                   the other way round), then the view is drawn again
//   tanabx_x_baseline filter FILE   a QLineEdit above a QListView of the titles on a
//                                   QSortFilterProxyModel; every key filters the titles
//                                   and paths by the text (case-insensitive)
//
// FILE is an entry file in UTF-8 ("title,kind,path" lines, nothing quoted). The window is
// 800 × 600 at the top left, as the program's is without a window manager.

#include <QAbstractTableModel>
#include <QApplication>
#include <QCollator>
#include <QFile>
#include <QHeaderView>
#include <QLineEdit>
#include <QListView>
#include <QSortFilterProxyModel>
#include <QTreeView>
#include <QVBoxLayout>

#include <algorithm>
#include <cstdio>
#include <numeric>
#include <vector>

namespace {

QString kindText(int kind) {
    switch (kind) {
    case 0:
        return QStringLiteral("リンク切れ");
    case 1:
        return QStringLiteral("フォルダ");
    case 9:
        return QStringLiteral("TBXファイル");
    default:
        return QStringLiteral("ファイル");
    }
}

// The strings of the file, one row of three per entry, shown in `order`.
class Entries : public QAbstractTableModel {
public:
    explicit Entries(const QString& path) {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly)) {
            std::fprintf(stderr, "cannot read %s\n", qPrintable(path));
            std::exit(2);
        }
        const QString kinds[] = {kindText(0), kindText(1), kindText(2), kindText(9)};
        const QByteArray bytes = file.readAll();
        for (qsizetype at = 0; at < bytes.size();) {
            qsizetype end = bytes.indexOf('\n', at);
            if (end < 0)
                end = bytes.size();
            const QByteArrayView line(bytes.constData() + at,
                                      end - at - (end > at && bytes[end - 1] == '\r'));
            at = end + 1;
            const qsizetype first = line.indexOf(',');
            const qsizetype second = first < 0 ? -1 : line.indexOf(',', first + 1);
            if (second < 0)
                continue;
            const int kind = line.sliced(first + 1, second - first - 1).toInt();
            texts[0].push_back(QString::fromUtf8(line.first(first)));
            texts[1].push_back(kinds[kind == 0 ? 0 : kind == 1 ? 1 : kind == 9 ? 3 : 2]);
            texts[2].push_back(QString::fromUtf8(line.sliced(second + 1)));
        }
        order.resize(texts[0].size());
        std::iota(order.begin(), order.end(), 0);
        collator.setCaseSensitivity(Qt::CaseInsensitive);
        collator.setNumericMode(false);
    }
    int rowCount(const QModelIndex& parent = {}) const override {
        return parent.isValid() ? 0 : int(order.size());
    }
    int columnCount(const QModelIndex& parent = {}) const override {
        return parent.isValid() ? 0 : 3;
    }
    QVariant data(const QModelIndex& index, int role) const override {
        if (role != Qt::DisplayRole || !index.isValid())
            return {};
        return texts[index.column()][order[size_t(index.row())]];
    }
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override {
        static const char* names[] = {"タイトル", "ファイルの種類", "パス"};
        if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 || section > 2)
            return {};
        return QString::fromUtf8(names[section]);
    }
    // A header click: the rows in the collator's order of the column, stable.
    void sortBy(int column, bool descending) {
        beginResetModel();
        const std::vector<QString>& keys = texts[column];
        std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
            const int c = collator.compare(keys[a], keys[b]);
            return descending ? c > 0 : c < 0;
        });
        endResetModel();
    }

private:
    std::vector<QString> texts[3];
    std::vector<size_t> order;
    QCollator collator{QLocale(QLocale::Japanese, QLocale::Japan)};
};

} // namespace

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    if (argc != 3 || (qstrcmp(argv[1], "tree") != 0 && qstrcmp(argv[1], "filter") != 0)) {
        std::fprintf(stderr, "usage: %s tree|filter FILE\n", argv[0]);
        return 2;
    }
    Entries entries(QString::fromLocal8Bit(argv[2]));
    if (qstrcmp(argv[1], "tree") == 0) {
        QTreeView view;
        view.setRootIsDecorated(false);
        view.setUniformRowHeights(true);
        view.setModel(&entries);
        view.header()->setSortIndicatorShown(true);
        view.header()->setSectionsClickable(true);
        int sorted = -1;
        bool descending = false;
        QObject::connect(view.header(), &QHeaderView::sectionClicked, &view, [&](int column) {
            descending = column == sorted && !descending;
            sorted = column;
            entries.sortBy(column, descending);
            view.header()->setSortIndicator(column,
                                            descending ? Qt::DescendingOrder : Qt::AscendingOrder);
        });
        view.setColumnWidth(0, 250);
        view.setColumnWidth(1, 150);
        view.setGeometry(0, 0, 800, 600);
        view.show();
        return app.exec();
    }
    QSortFilterProxyModel proxy;
    proxy.setSourceModel(&entries);
    proxy.setFilterKeyColumn(-1);
    proxy.setFilterCaseSensitivity(Qt::CaseInsensitive);
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* filter = new QLineEdit;
    auto* list = new QListView;
    list->setUniformItemSizes(true);
    list->setModel(&proxy);
    layout->addWidget(filter);
    layout->addWidget(list);
    QObject::connect(filter, &QLineEdit::textChanged, &proxy,
                     &QSortFilterProxyModel::setFilterFixedString);
    window.setGeometry(0, 0, 800, 600);
    window.show();
    filter->setFocus();
    return app.exec();
}
