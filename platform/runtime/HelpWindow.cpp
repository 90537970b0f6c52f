/*
 * Shows a help file, a Qt binary resource held in memory, in a window with contents, keyword and
 * search tabs beside a text browser. Load registers the bytes under a fresh resource root, then
 * fills the contents tree, the keyword list and the searchable page texts in that order, since the
 * later steps use the targets gathered before. The tabs lead to ShowTopic, links to followLink,
 * and the browser's sourceChanged brings the contents tree along. What the pages load goes through
 * HelpResource, which serves just what lies under the window's own root. The free functions read
 * the file, place the window and keep one shared instance.
 */
#include "platform/runtime/HelpWindow.h"
#include "platform/runtime/Door.h"

#include "platform/desktop/DialogFocus.h"
#include "platform/runtime/ListAccessible.h"

#include <QAction>
#include <QApplication>
#include <QCollator>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QResource>
#include <QScreen>
#include <QSplitter>
#include <QTabBar>
#include <QTabWidget>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTextDocument>
#include <QToolBar>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <QVBoxLayout>

#include <algorithm>

namespace platform {
namespace {

constexpr int TargetRole = Qt::UserRole;

// Each window registers its file under a root of its own, so that two never meet.
QString newRoot() {
    // The count goes up with each load, not just each window, so a URL from an earlier load does
    // not point into the file loaded after it.
    static int count = 0;
    return QStringLiteral("/tanabx-help-%1").arg(++count);
}

// A missing file and an empty one both give an empty text, and the callers treat the two alike.
QString readText(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

QString titleOf(const QString& html) {
    static const QRegularExpression title(QStringLiteral("<title>([^<]*)</title>"),
                                          QRegularExpression::CaseInsensitiveOption);
    return title.match(html).captured(1).trimmed();
}

// "  title\tpage" gives the level (blanks / 2), the title and the page.
struct Line {
    int level = 0;
    QString title;
    QString target;
};

// "  Printing\tprint.html#setup" gives level 1, "Printing" and "print.html#setup"; a single
// leading blank still counts as level 0. A line without a tab, or with nothing on either side of
// it, gives no value and is skipped by the callers. The count of blanks stops at the tab at the
// latest, so the length passed to mid cannot be negative.
std::optional<Line> splitLine(const QString& raw) {
    const QString line = QString(raw).remove(QLatin1Char('\r'));
    const qsizetype tab = line.indexOf(QLatin1Char('\t'));
    if (tab <= 0 || line.trimmed().isEmpty())
        return std::nullopt;
    qsizetype blanks = 0;
    while (blanks < line.size() && line.at(blanks) == QLatin1Char(' '))
        ++blanks;
    Line out;
    out.level = int(blanks / 2);
    out.title = line.mid(blanks, tab - blanks).trimmed();
    out.target = line.mid(tab + 1).trimmed();
    if (out.title.isEmpty() || out.target.isEmpty())
        return std::nullopt;
    return out;
}

// A page's document and the browser ask the window for everything they load, and never
// fall back on reading files themselves.
class HelpDocument final : public QTextDocument {
public:
    HelpDocument(const HelpWindow* window, QObject* parent)
        : QTextDocument(parent), window_(window) {}

protected:
    QVariant loadResource(int type, const QUrl& name) override {
        // readPages builds its documents without a window, as it wants their plain text alone; a
        // resource they ask for then comes back empty.
        return window_ ? window_->HelpResource(type, name) : QVariant();
    }

private:
    const HelpWindow* window_;
};

class HelpBrowser final : public QTextBrowser {
public:
    HelpBrowser(const HelpWindow* window, QWidget* parent) : QTextBrowser(parent), window_(window) {
        // Both the browser and its document can be asked for a resource, so each of them is given
        // an override that leads to the window.
        setDocument(new HelpDocument(window, this));
    }
    QVariant loadResource(int type, const QUrl& name) override {
        return window_->HelpResource(type, name);
    }

private:
    const HelpWindow* window_;
};

} // namespace

HelpWindow::HelpWindow(QWidget* parent) : QWidget(parent, Qt::Window) {
    // The help never keeps the program running once its main window has closed.
    setAttribute(Qt::WA_QuitOnClose, false);
    setObjectName(QStringLiteral("HelpWindow"));

    browser_ = new HelpBrowser(this, this);
    // With this off, the browser reports a click through anchorClicked and does not navigate by
    // itself, which leaves the choice of what to open to followLink.
    browser_->setOpenLinks(false);
    browser_->setOpenExternalLinks(false);
    connect(browser_, &QTextBrowser::anchorClicked, this, &HelpWindow::followLink);

    auto* bar = new QToolBar(this);
    bar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    QAction* back = bar->addAction(style()->standardIcon(QStyle::SP_ArrowBack),
                                   QStringLiteral("戻る"), browser_, &QTextBrowser::backward);
    QAction* forward = bar->addAction(style()->standardIcon(QStyle::SP_ArrowForward),
                                      QStringLiteral("進む"), browser_, &QTextBrowser::forward);
    QAction* home = bar->addAction(style()->standardIcon(QStyle::SP_DirHomeIcon),
                                   QStringLiteral("目次"), this, [this] {
                                       tabs_->setCurrentIndex(ContentsTab);
                                       if (!home_.isEmpty())
                                           ShowTopic(home_);
                                   });
    back->setShortcut(QKeySequence::Back);
    forward->setShortcut(QKeySequence::Forward);
    // The history is empty at first; the two signals connected below switch the buttons from then
    // on.
    back->setEnabled(false);
    forward->setEnabled(false);
    connect(browser_, &QTextBrowser::backwardAvailable, back, &QAction::setEnabled);
    connect(browser_, &QTextBrowser::forwardAvailable, forward, &QAction::setEnabled);
    // This signal comes for links, topics and the back and forward buttons alike, so the contents
    // tree needs no call of its own from each of them.
    connect(browser_, &QTextBrowser::sourceChanged, this, &HelpWindow::followInContents);
    Q_UNUSED(home);

    // Contents.
    contents_ = new QTreeWidget(this);
    contents_->setHeaderHidden(true);
    contents_->setRootIsDecorated(true);
    connect(contents_, &QTreeWidget::itemActivated, this,
            [this](QTreeWidgetItem* item) { ShowTopic(item->data(0, TargetRole).toString()); });
    connect(contents_, &QTreeWidget::itemClicked, this,
            [this](QTreeWidgetItem* item) { ShowTopic(item->data(0, TargetRole).toString()); });

    // Index: the keywords that hold what is typed; Enter opens the first of them.
    auto* indexPage = new QWidget(this);
    indexField_ = new QLineEdit(indexPage);
    indexField_->setPlaceholderText(QStringLiteral("キーワードを入力"));
    indexList_ = new QListWidget(indexPage);
    auto* indexLayout = new QVBoxLayout(indexPage);
    auto* indexLabel = new QLabel(QStringLiteral("探すキーワード(&W):"), indexPage);
    indexLabel->setBuddy(indexField_);
    indexLayout->addWidget(indexLabel);
    indexLayout->addWidget(indexField_);
    indexLayout->addWidget(indexList_);
    connect(indexField_, &QLineEdit::textChanged, this, &HelpWindow::filterIndex);
    connect(indexField_, &QLineEdit::returnPressed, this, [this] {
        // filterIndex makes the first match current. When nothing matches there is no current
        // item, and item(0) is then hidden or null, both of which openIndexItem ignores.
        openIndexItem(indexList_->currentItem() ? indexList_->currentItem() : indexList_->item(0));
    });
    connect(indexList_, &QListWidget::itemActivated, this, &HelpWindow::openIndexItem);
    connect(indexList_, &QListWidget::itemClicked, this, &HelpWindow::openIndexItem);

    // Full-text search.
    auto* searchPage = new QWidget(this);
    searchField_ = new QLineEdit(searchPage);
    searchField_->setPlaceholderText(QStringLiteral("探す語句を入力"));
    auto* searchButton = new QPushButton(QStringLiteral("検索(&S)"), searchPage);
    searchResults_ = new QListWidget(searchPage);
    auto* searchRow = new QHBoxLayout;
    searchRow->addWidget(searchField_, 1);
    searchRow->addWidget(searchButton);
    auto* searchLayout = new QVBoxLayout(searchPage);
    auto* searchLabel = new QLabel(QStringLiteral("探す語句(&W):"), searchPage);
    searchLabel->setBuddy(searchField_);
    searchLayout->addWidget(searchLabel);
    searchLayout->addLayout(searchRow);
    searchLayout->addWidget(searchResults_);
    auto search = [this] { Search(searchField_->text()); };
    connect(searchField_, &QLineEdit::returnPressed, this, search);
    connect(searchButton, &QPushButton::clicked, this, search);
    connect(searchResults_, &QListWidget::itemActivated, this, &HelpWindow::openSearchResult);
    connect(searchResults_, &QListWidget::itemClicked, this, &HelpWindow::openSearchResult);

    tabs_ = new QTabWidget(this);
    tabs_->addTab(contents_, QStringLiteral("目次(&C)"));
    tabs_->addTab(indexPage, QStringLiteral("キーワード(&I)"));
    tabs_->addTab(searchPage, QStringLiteral("検索(&F)"));
    // Choosing the keyword or search tab puts the cursor into its field, so that typing can begin
    // at once.
    connect(tabs_, &QTabWidget::currentChanged, this, [this](int tab) {
        if (tab == IndexTab)
            indexField_->setFocus();
        else if (tab == SearchTab)
            searchField_->setFocus();
    });

    auto* split = new QSplitter(this);
    split->addWidget(tabs_);
    split->addWidget(browser_);
    // Index 1 is the browser: it takes the extra width when the window grows, while the pane keeps
    // its own.
    split->setStretchFactor(1, 1);
    split->setChildrenCollapsible(false);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(bar);
    layout->addWidget(split, 1);

    // Room for a page and the pane beside it, in the window's own font: the pane shows
    // all three tabs and the longer topics whole.
    const int em = fontMetrics().horizontalAdvance(QStringLiteral("あ"));
    // The wider of the two needs wins. With an em of 14 and a tab bar of 280, the pane gets
    // max(294, 266) = 294 pixels.
    const int pane = std::max(tabs_->tabBar()->sizeHint().width() + em, em * 19);
    tabs_->setMinimumWidth(pane);
    split->setSizes({pane, em * 42});
    // One em more than the two split sizes together, which leaves room for the splitter's handle.
    resize(pane + em * 43, em * 42);
}

HelpWindow::~HelpWindow() {
    // The resource registration points into data_, so it has to be taken back before the members
    // are destroyed. The child widgets that clear() uses still exist here; QWidget's destructor
    // deletes them later.
    clear();
}

// Brings the window back to the state before a load. A non-empty registered_ is the sign that a
// resource is registered. Unregistering needs the same data pointer and root as registering did,
// so it comes before data_ is emptied, and data_ must not be modified between the two.
void HelpWindow::clear() {
    browser_->clear();
    browser_->clearHistory();
    contents_->clear();
    indexList_->clear();
    searchResults_->clear();
    pages_.clear();
    targets_.clear();
    home_.clear();
    if (!registered_.isEmpty())
        QResource::unregisterResource(reinterpret_cast<const uchar*>(data_.constData()), root_);
    registered_.clear();
    data_.clear();
}

// Reads the whole file into `bytes`, or leaves `bytes` empty, puts the reason into `error` if one
// is given, and returns false. It uses no widget, so a worker can run it and hand the bytes to the
// window afterwards.
bool ReadHelpFile(const QString& helpFile, QByteArray& bytes, QString* error) {
    bytes.clear();
    auto refuse = [error](const QString& why) {
        if (error)
            *error = why;
        return false;
    };
    // Read once, whole: a pipe or a device would never end, and a file changed later
    // cannot change the pages shown.
    const QFileInfo info(helpFile);
    if (!info.isFile())
        return refuse(info.exists() ? QStringLiteral("通常のファイルではありません。")
                                    : QStringLiteral("ファイルが見つかりません。"));
    // A first check on the reported size, which can tell the user how large the file is. The
    // division drops the remainder, so 70.9 MB is shown as 70.
    if (info.size() > MaxHelpFileBytes)
        return refuse(
            QStringLiteral("ファイルが大きすぎます（%1 MB）。ヘルプファイルは %2 MB までです。")
                .arg(info.size() / (1024 * 1024))
                .arg(MaxHelpFileBytes / (1024 * 1024)));
    QFile file(helpFile);
    if (!file.open(QIODevice::ReadOnly))
        return refuse(file.errorString());
    // One byte more than allowed is asked for: a file that has grown since the size check then
    // shows up as too large, while one of exactly the limit still passes.
    QByteArray data = file.read(MaxHelpFileBytes + 1);
    if (file.error() != QFileDevice::NoError)
        return refuse(file.errorString());
    if (data.size() > MaxHelpFileBytes)
        return refuse(QStringLiteral("ファイルが大きすぎます。ヘルプファイルは %1 MB までです。")
                          .arg(MaxHelpFileBytes / (1024 * 1024)));
    bytes = std::move(data);
    return true;
}

bool HelpWindow::Load(const QString& helpFile, QString* error) {
    OffInterfaceThread("HelpWindow::Load");
    QByteArray bytes;
    if (!ReadHelpFile(helpFile, bytes, error)) {
        // A failed read empties the window as well, so that the pages of the file before do not
        // stay under the new name.
        clear();
        return false;
    }
    return Load(helpFile, bytes, error);
}

// Replaces what the window holds with the help file in `bytes`; `helpFile` serves as its name and
// is not opened. The old content goes first, so after a refusal the window is empty, not back at
// the former file.
bool HelpWindow::Load(const QString& helpFile, const QByteArray& bytes, QString* error) {
    clear();
    auto refuse = [error](const QString& why) {
        if (error)
            *error = why;
        return false;
    };
    if (bytes.size() > MaxHelpFileBytes)
        return refuse(QStringLiteral("ファイルが大きすぎます。ヘルプファイルは %1 MB までです。")
                          .arg(MaxHelpFileBytes / (1024 * 1024)));
    root_ = newRoot();
    // Qt does not copy a registered resource but reads from this memory, so the member has to hold
    // the bytes for as long as the registration lasts.
    data_ = bytes;
    if (data_.isEmpty() ||
        !QResource::registerResource(reinterpret_cast<const uchar*>(data_.constData()), root_)) {
        // registered_ is still empty at this point, so there is nothing to unregister and dropping
        // the bytes is enough.
        data_.clear();
        return refuse(QStringLiteral("ヘルプファイルではありません。"));
    }
    // From here on clear() takes the registration back, which the refusal below relies on.
    registered_ = helpFile;
    const QString contents = readText(QStringLiteral(":%1/help/contents.txt").arg(root_));
    if (contents.isEmpty()) {
        clear();
        return refuse(QStringLiteral("ヘルプファイルではありません（目次がありません）。"));
    }
    // The order matters: the contents and the index fill targets_, from which readPages learns
    // which pages exist, and the contents also set home_ for the first topic shown.
    readContents(contents);
    readIndex(readText(QStringLiteral(":%1/help/index.txt").arg(root_)));
    readPages();
    if (!home_.isEmpty())
        ShowTopic(home_);
    return true;
}

void HelpWindow::readContents(const QString& text) {
    QList<QTreeWidgetItem*> parents;
    const QStringList lines = text.split(QLatin1Char('\n'));
    for (const QString& raw : lines) {
        const auto line = splitLine(raw);
        if (!line)
            continue;
        // `parents` holds the chain of items above the current line. A line cannot go deeper than
        // one below the line before it: levels 0, 3 are taken as 0, 1. Going back up cuts the
        // chain, so in 0, 1, 2, 1 the last line becomes a second child of the first.
        const int level = std::min(line->level, int(parents.size()));
        parents.resize(level);
        auto* item = parents.isEmpty() ? new QTreeWidgetItem(contents_)
                                       : new QTreeWidgetItem(parents.constLast());
        item->setText(0, line->title);
        item->setData(0, TargetRole, line->target);
        parents << item;
        targets_ << line->target;
        // The first usable line of the contents names the page shown after loading and by the home
        // button.
        if (home_.isEmpty())
            home_ = line->target;
    }
    contents_->expandToDepth(0);
}

void HelpWindow::readIndex(const QString& text) {
    struct Keyword {
        QString word, target;
    };
    std::vector<Keyword> words;
    for (const QString& raw : text.split(QLatin1Char('\n')))
        if (const auto line = splitLine(raw))
            words.push_back({line->title, line->target});
    QCollator collator(QLocale(QLocale::Japanese, QLocale::Japan));
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    // The sort is stable, so entries that compare equal, such as one keyword leading to several
    // pages, keep the order of the file.
    std::stable_sort(words.begin(), words.end(), [&](const Keyword& a, const Keyword& b) {
        return collator.compare(a.word, b.word) < 0;
    });
    for (const Keyword& k : words) {
        auto* item = new QListWidgetItem(k.word, indexList_);
        item->setData(TargetRole, k.target);
        targets_ << k.target;
    }
}

// Prepares the texts for the search. A page is read once however many targets point into it:
// "a.html#x" and "a.html#y" both come down to "a.html", which gives one search result. A target
// whose page is missing or empty is left out without failing the load.
void HelpWindow::readPages() {
    QStringList names;
    for (const QString& target : std::as_const(targets_)) {
        const QString name = target.section(QLatin1Char('#'), 0, 0);
        if (!names.contains(name))
            names << name;
    }
    for (const QString& name : std::as_const(names)) {
        const QString path = QStringLiteral(":%1/help/%2").arg(root_, name);
        const QString html = readText(path);
        if (html.isEmpty())
            continue;
        HelpDocument doc(nullptr, nullptr);
        doc.setHtml(html);
        // The text is kept without its markup, so a search for a word such as "table" does not hit
        // tags.
        pages_.push_back({path, titleOf(html), doc.toPlainText()});
    }
}

// Under the root "/tanabx-help-1", "print.html#setup" becomes
// "qrc:/tanabx-help-1/help/print.html#setup". The anchor is set as the fragment, since "#" is not
// part of the resource's path.
QUrl HelpWindow::urlOf(const QString& target) const {
    QUrl url(QStringLiteral("qrc:%1/help/%2").arg(root_, target.section(QLatin1Char('#'), 0, 0)));
    const QString anchor = target.section(QLatin1Char('#'), 1);
    if (!anchor.isEmpty())
        url.setFragment(anchor);
    return url;
}

void HelpWindow::ShowTopic(const QString& target) {
    if (target.isEmpty() || registered_.isEmpty())
        return;
    browser_->setSource(urlOf(target));
    const QString title = browser_->documentTitle();
    // The first page that has a title names the window; later pages, and later loads too, leave
    // the name as it is.
    if (!title.isEmpty() && windowTitle().isEmpty())
        setWindowTitle(title);
}

// The contents mark the topic of the page shown, however it was reached.
void HelpWindow::followInContents(const QUrl& url) {
    QString target = url.fileName();
    if (!url.fragment().isEmpty())
        target += QLatin1Char('#') + url.fragment();
    QTreeWidgetItemIterator it(contents_);
    QTreeWidgetItem* page = nullptr;
    for (; *it; ++it) {
        const QString t = (*it)->data(0, TargetRole).toString();
        if (t == target) {
            page = *it;
            break;
        }
        if (!page && t == url.fileName())
            page = *it;
    }
    if (page && page != contents_->currentItem()) {
        // The tree's signals are held back, so that moving the mark from here does not pass for a
        // choice of the user's.
        const QSignalBlocker quiet(contents_);
        contents_->setCurrentItem(page);
        contents_->scrollToItem(page);
    }
}

// Returns the full, cleaned address of something inside this window's help, or an empty URL for
// everything else. Callers take the empty URL as "not ours", so both page loads and links depend
// on this one check.
QUrl HelpWindow::ownUrl(const QUrl& name) const {
    if (registered_.isEmpty())
        return {};
    QUrl url = name;
    // A page refers to its pictures and neighbours by relative names, which count from the page
    // shown.
    if (url.isRelative())
        url = browser_->source().resolved(url);
    if (url.scheme() != QLatin1String("qrc"))
        return {};
    // The path is cleaned before it is compared, since ".." could lead out of the root:
    // "/tanabx-help-1/help/../../x" becomes "/x" and is refused. The closing slash in the prefix
    // keeps a folder such as "help2" from matching.
    const QString path = QDir::cleanPath(url.path());
    if (!path.startsWith(root_ + QStringLiteral("/help/")))
        return {};
    url.setPath(path);
    return url;
}

QVariant HelpWindow::HelpResource(int type, const QUrl& name) const {
    // A picture the help file does not hold gets a sign in its place: given nothing, the
    // text layout would load the picture by its name from the disk itself.
    const auto nothing = [type, this]() -> QVariant {
        if (type != QTextDocument::ImageResource)
            return {};
        QImage sign = style()->standardIcon(QStyle::SP_FileIcon).pixmap(16, 16).toImage();
        // A style may have no such icon; a transparent image still counts as an answer, which a
        // null one would not.
        if (sign.isNull()) {
            sign = QImage(16, 16, QImage::Format_ARGB32);
            sign.fill(Qt::transparent);
        }
        return sign;
    };
    const QUrl url = ownUrl(name);
    if (url.isEmpty())
        return nothing();
    // The ":" prefix makes QFile read from the registered resources instead of the disk.
    QFile f(QLatin1Char(':') + url.path());
    if (!f.open(QIODevice::ReadOnly))
        return nothing();
    const QByteArray bytes = f.readAll();
    // Pages and style sheets are handed over as decoded UTF-8 text; other types, pictures among
    // them, go as raw bytes for Qt to decode.
    if (type == QTextDocument::HtmlResource || type == QTextDocument::StyleSheetResource)
        return QString::fromUtf8(bytes);
    return bytes;
}

// A page of the help opens in the window; the web and mail go to the desktop; any other
// address does nothing.
void HelpWindow::followLink(const QUrl& link) {
    const QUrl own = ownUrl(link);
    if (!own.isEmpty()) {
        browser_->setSource(own);
        return;
    }
    const QString scheme = link.scheme().toLower();
    if (scheme == QLatin1String("http") || scheme == QLatin1String("https") ||
        scheme == QLatin1String("mailto"))
        QDesktopServices::openUrl(link);
}

QStringList HelpWindow::Targets() const {
    return targets_;
}

// Hides the keywords that do not contain the typed text and makes the first one left current,
// which is what Enter opens. An empty field shows them all; with no match the current item is
// cleared.
void HelpWindow::filterIndex(const QString& typed) {
    const QString t = typed.trimmed();
    QListWidgetItem* first = nullptr;
    for (int i = 0; i < indexList_->count(); ++i) {
        QListWidgetItem* item = indexList_->item(i);
        const bool shown = t.isEmpty() || item->text().contains(t, Qt::CaseInsensitive);
        item->setHidden(!shown);
        if (shown && !first)
            first = item;
    }
    indexList_->setCurrentItem(first);
}

void HelpWindow::openIndexItem(QListWidgetItem* item) {
    if (item && !item->isHidden())
        ShowTopic(item->data(TargetRole).toString());
}

// Lists the pages that contain all the words, in any order and whatever their case: "print  page"
// asks for "print" and for "page". The words are kept in lastWords_ so that the page opened from
// the results can mark them. Blanks alone just empty the list.
void HelpWindow::Search(const QString& words) {
    searchResults_->clear();
    lastWords_ = words.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
    if (lastWords_.isEmpty())
        return;
    for (const Page& page : std::as_const(pages_)) {
        const bool all = std::all_of(lastWords_.cbegin(), lastWords_.cend(), [&](const QString& w) {
            return page.text.contains(w, Qt::CaseInsensitive);
        });
        if (!all)
            continue;
        auto* item = new QListWidgetItem(page.title, searchResults_);
        // The last part of the path, "print.html" from ":/tanabx-help-1/help/print.html", is a
        // target that ShowTopic takes.
        item->setData(TargetRole, page.path.section(QLatin1Char('/'), -1));
    }
    if (searchResults_->count() == 0) {
        auto* none = new QListWidgetItem(QStringLiteral("見つかりませんでした。"), searchResults_);
        // Without flags the line cannot be selected, and openSearchResult passes over it because
        // it is not enabled.
        none->setFlags(Qt::NoItemFlags);
    } else {
        searchResults_->setCurrentRow(0);
    }
}

void HelpWindow::openSearchResult(QListWidgetItem* item) {
    if (!item || !(item->flags() & Qt::ItemIsEnabled))
        return;
    // The page has to be shown first, because the marks are cursors into the document the browser
    // holds at that moment.
    ShowTopic(item->data(TargetRole).toString());
    markWords(lastWords_);
}

// Every place of the words on the page is marked, and the first is selected and shown.
void HelpWindow::markWords(const QStringList& words) {
    QList<QTextEdit::ExtraSelection> marks;
    QTextCursor first;
    for (const QString& w : words) {
        QTextCursor at(browser_->document());
        // Each search goes on from the end of the match before, and a null cursor ends it.
        // QTextDocument's find ignores case by default, as Search does.
        while (!(at = browser_->document()->find(w, at)).isNull()) {
            QTextEdit::ExtraSelection mark;
            mark.cursor = at;
            mark.format.setBackground(QColor(255, 236, 128));
            mark.format.setForeground(Qt::black);
            marks << mark;
            // The words are searched one after the other, so the earliest place may belong to a
            // later word; the positions are compared across all of them.
            if (first.isNull() || at.position() < first.position())
                first = at;
        }
    }
    // This replaces the marks set before, so an empty list takes them away.
    browser_->setExtraSelections(marks);
    if (!first.isNull()) {
        browser_->setTextCursor(first);
        browser_->ensureCursorVisible();
    }
}

// Sizes and places the help on the owner's screen: to the right of the owner if it fits there,
// else to its left, else over it, and in the middle of the screen when there is no valid owner
// frame.
void PlaceHelpWindow(QWidget* help, const QWidget* owner) {
    const QWidget* near = owner ? owner->window() : nullptr;
    QScreen* screen = near && near->screen() ? near->screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QRect room = screen->availableGeometry();
    // The frame the window manager adds, from the owner's when it has one.
    const QRect ownerFrame = near ? near->frameGeometry() : QRect();
    // An owner that is not visible has no frame to measure yet, so 8 by 32 pixels are assumed.
    const QSize frame =
        near && near->isVisible() ? ownerFrame.size() - near->geometry().size() : QSize(8, 32);
    const QSize wanted = help->size();
    const QSize size(std::min(wanted.width(), room.width() - frame.width()),
                     std::min(wanted.height(), room.height() - frame.height()));
    // The limit of the screen is applied after the minimum size, so it prevails where the two
    // conflict.
    help->resize(size.expandedTo(help->minimumSize()).boundedTo(room.size() - frame));
    const QSize outer = help->size() + frame;
    QPoint at;
    // QRect's right() is the last pixel inside, hence the + 1. On a room from 0 to 1919 with an
    // owner ending at 1000, a help 900 wide fits (1900 <= 1920) and starts at 1001.
    if (ownerFrame.isValid() && ownerFrame.right() + outer.width() <= room.right() + 1)
        at = QPoint(ownerFrame.right() + 1, ownerFrame.top()); // beside, to the right
    else if (ownerFrame.isValid() && ownerFrame.left() - outer.width() >= room.left())
        at = QPoint(ownerFrame.left() - outer.width(), ownerFrame.top()); // to the left
    else if (ownerFrame.isValid())
        at = ownerFrame.topLeft(); // over the main window
    else
        at = room.topLeft() +
             QPoint((room.width() - outer.width()) / 2, (room.height() - outer.height()) / 2);
    // std::clamp needs its lower bound not to exceed the upper one. The inner max sees to that
    // when the window is wider than the room, and the window then starts at the left edge.
    at.setX(
        std::clamp(at.x(), room.left(), std::max(room.left(), room.right() + 1 - outer.width())));
    at.setY(
        std::clamp(at.y(), room.top(), std::max(room.top(), room.bottom() + 1 - outer.height())));
    help->move(at);
}

// Shows the one help window, making it on the first call. It returns false with the reason in
// `error` when the bytes cannot be loaded, and in that case neither shows nor raises the window.
bool ShowHelpWindow(QWidget* owner, const QString& helpFile, const QByteArray& bytes,
                    QString* error) {
    static QPointer<HelpWindow> window;
    static QString shown;
    if (!window) {
        window = new HelpWindow;
        // The window has no parent that would delete it, so the end of the program does. The
        // QPointer then turns null by itself.
        QObject::connect(qApp, &QCoreApplication::aboutToQuit, window, &QObject::deleteLater);
        // A window of its own to a screen reader, closed by Esc or Ctrl+W.
        MarkAccessibleWindow(window);
        auto* close = new QAction(window);
        close->setShortcuts({QKeySequence(Qt::Key_Escape), QKeySequence(Qt::CTRL | Qt::Key_W)});
        close->setShortcutContext(Qt::WindowShortcut);
        window->addAction(close);
        QObject::connect(close, &QAction::triggered, window, &QWidget::close);
    }
    // The same file is not loaded again, so its page and history stay and `bytes` goes unused. The
    // check on the targets covers a window made anew while `shown` still holds the old name.
    if (shown != helpFile || window->Targets().isEmpty()) {
        if (!window->Load(helpFile, bytes, error)) {
            // The failed load has emptied the window, so the name is forgotten and the next call
            // loads whichever file it is given.
            shown.clear();
            return false;
        }
        shown = helpFile;
    }
    window->Tabs()->setCurrentIndex(HelpWindow::ContentsTab);
    // A window already open stays where the user has put it.
    if (!window->isVisible())
        PlaceHelpWindow(window, owner);
    ReturnFocusOnClose(window, owner ? owner->window() : nullptr);
    window->show();
    // A minimized window has to be restored before raising it can bring it into view; the other
    // state flags, such as maximized, are kept.
    window->setWindowState(window->windowState() & ~Qt::WindowMinimized);
    window->raise();
    window->activateWindow();
    return true;
}

} // namespace platform
