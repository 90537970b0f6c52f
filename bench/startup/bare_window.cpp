// The yardsticks for start-up: Qt programs built with the same compiler, flags and Qt as
// the program.
//
//   tanabx_bare_window           an empty main window and nothing else
//   tanabx_bare_window --menu    the window with a menu bar of one item: the font set-up
//                                that any text on screen costs, which the empty one never does
//   tanabx_bare_window --full    a window of the program's make-up: a menu bar with about as
//                                many items, a toolbar of icon buttons, a details list view
//                                on a model and a status bar with panels

#include <QActionGroup>
#include <QApplication>
#include <QHeaderView>
#include <QLabel>
#include <QMainWindow>
#include <QMenuBar>
#include <QStandardItemModel>
#include <QStatusBar>
#include <QStyle>
#include <QToolBar>
#include <QTreeView>

#include <cstring>

namespace {

// Menus of the same sizes as the program's, "-" a separator.
void addMenus(QMainWindow& window) {
    const char* const menus[][16] = {
        {"ファイル(&F)", "新規作成(&N)", "開く(&O)...", "上書き保存(&S)", "名前を付けて保存(&A)...",
         "-", "終了(&X)", nullptr},
        {"編集(&E)", "登録(&I)...", "削除(&D)", "-", "プロパティ(&R)...", "-", "すべて選択(&A)",
         nullptr},
        {"表示(&V)", "ツール バー(&T)", "ステータス バー(&S)", "-", "大きいアイコン(&G)",
         "小さいアイコン(&M)", "一覧(&L)", "詳細(&D)", "-", "タイトル順(&1)", "種類順(&2)",
         "パス順(&3)", "-", "最新の状態に更新(&R)", "オプション(&O)...", nullptr},
        {"ヘルプ(&H)", "目次(&C)", "-", "バージョン情報(&A)...", nullptr},
    };
    for (const auto& items : menus) {
        QMenu* menu = window.menuBar()->addMenu(QString::fromUtf8(items[0]));
        for (int i = 1; items[i]; ++i) {
            if (std::strcmp(items[i], "-") == 0)
                menu->addSeparator();
            else
                menu->addAction(QString::fromUtf8(items[i]));
        }
    }
    // The list's popup menu, built but never put in the bar.
    auto* popup = new QMenu(&window);
    for (const char* text : {"開く(&O)", "フォルダを開く(&F)", "-", "登録(&I)...", "削除(&D)",
                             "-", "プロパティ(&R)...", "コピー(&C)", "貼り付け(&P)", "名前の変更(&M)"})
        std::strcmp(text, "-") == 0 ? popup->addSeparator()
                                    : popup->addAction(QString::fromUtf8(text));
}

void addToolbar(QMainWindow& window) {
    QToolBar* bar = window.addToolBar(QStringLiteral("toolbar"));
    bar->setIconSize(QSize(16, 16));
    QStyle* style = window.style();
    const QStyle::StandardPixmap icons[] = {
        QStyle::SP_FileIcon,          QStyle::SP_DialogOpenButton, QStyle::SP_DialogSaveButton,
        QStyle::SP_FileDialogNewFolder, QStyle::SP_TrashIcon,      QStyle::SP_FileDialogListView,
        QStyle::SP_FileDialogInfoView, QStyle::SP_FileDialogContentsView,
        QStyle::SP_FileDialogDetailedView};
    const char* const tips[] = {"新規作成します", "開きます", "現在の状態を保存します",
                                "フォルダ・ファイルを登録します", "選択されている登録データを削除します",
                                "大きいアイコン", "小さいアイコン", "一覧", "詳細"};
    auto* views = new QActionGroup(&window);
    for (int i = 0; i < 9; ++i) {
        if (i == 0 || i == 3 || i == 5)
            bar->addSeparator();
        QAction* action = bar->addAction(style->standardIcon(icons[i]), QString());
        action->setToolTip(QString::fromUtf8(tips[i]));
        if (i >= 5) {
            action->setCheckable(true);
            views->addAction(action);
        }
    }
    views->actions().last()->setChecked(true);
    bar->addSeparator();
}

void addList(QMainWindow& window) {
    auto* model = new QStandardItemModel(0, 3, &window);
    model->setHorizontalHeaderLabels(
        {QStringLiteral("タイトル"), QStringLiteral("ファイルの種類"), QStringLiteral("パス")});
    auto* view = new QTreeView(&window);
    view->setRootIsDecorated(false);
    view->setUniformRowHeights(true);
    view->setModel(model);
    view->header()->resizeSection(0, 120);
    view->header()->resizeSection(1, 100);
    window.setCentralWidget(view);
}

void addStatusBar(QMainWindow& window) {
    QStatusBar* bar = window.statusBar();
    for (const char* text : {"", "00:00", "NUM", "CAPS"}) {
        auto* label = new QLabel(QString::fromUtf8(text), bar);
        label->setFrameShape(QFrame::Panel);
        label->setFrameShadow(QFrame::Sunken);
        if (*text)
            bar->addPermanentWidget(label);
        else
            bar->addWidget(label, 1);
    }
}

} // namespace

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    QMainWindow window;
    window.setWindowTitle(QStringLiteral("bare"));
    const char* mode = argc > 1 ? argv[1] : "";
    if (std::strcmp(mode, "--menu") == 0) {
        window.menuBar()
            ->addMenu(QStringLiteral("ファイル(&F)"))
            ->addAction(QStringLiteral("開く"));
    } else if (std::strcmp(mode, "--full") == 0) {
        window.setWindowTitle(QStringLiteral("棚"));
        addMenus(window);
        addToolbar(window);
        addList(window);
        addStatusBar(window);
    }
    window.resize(427, 320);
    window.show();
    return app.exec();
}
