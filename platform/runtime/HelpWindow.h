#pragma once
// The help window: the pages of a help file with their contents, a keyword index and a
// full-text search beside them.
//
// A help file is a compiled resource bundle holding, under help/:
//   contents.txt  one topic a line: two blanks of indent per level, the title, a tab, the
//                 page (with an optional #anchor); the first topic is the home page
//   index.txt     one keyword a line: the keyword, a tab, the page#anchor it points at
//   *.html        the pages, with their pictures and style sheets beside them
//
// The file is read once, whole, and only up to MaxHelpFileBytes. The window shows what
// the file holds and nothing else: a page or a picture named by any other address
// (file:, another scheme, a path outside help/) loads nothing, and a link out of the help
// goes to the desktop only for http, https and mailto; any other link does nothing.

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QWidget>

class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QTabWidget;
class QTextBrowser;
class QTreeWidget;
class QTreeWidgetItem;

namespace platform {

// The largest help file that is read at all.
inline constexpr qint64 MaxHelpFileBytes = 16LL * 1024 * 1024;

// Reads the help file `helpFile` whole, when it is a plain file of at most
// MaxHelpFileBytes; false with the reason in `error` otherwise. Safe on any thread.
bool ReadHelpFile(const QString& helpFile, QByteArray& bytes, QString* error = nullptr);

class HelpWindow : public QWidget {
    Q_OBJECT
public:
    // Tab indexes of the side pane.
    enum Tab { ContentsTab = 0, IndexTab = 1, SearchTab = 2 };

    explicit HelpWindow(QWidget* parent = nullptr);
    ~HelpWindow() override;

    // Reads the help file (ReadHelpFile); false (and an empty window) when it cannot be
    // read or is no help file, with the reason in `error`.
    bool Load(const QString& helpFile, QString* error = nullptr);
    // The same for the bytes of `helpFile`, read beforehand (on a worker).
    bool Load(const QString& helpFile, const QByteArray& bytes, QString* error = nullptr);
    // What the page shown may load: `name` (resolved against the page) when it is one
    // of the help file's own, else nothing.
    QVariant HelpResource(int type, const QUrl& name) const;
    // Shows the page `target` ("page.html" or "page.html#anchor").
    void ShowTopic(const QString& target);
    // Runs a full-text search and lists the pages that hold every word of `words`.
    void Search(const QString& words);

    // Parts, for tests that drive the window with real input.
    QTabWidget* Tabs() const { return tabs_; }
    QTreeWidget* Contents() const { return contents_; }
    QLineEdit* IndexField() const { return indexField_; }
    QListWidget* IndexList() const { return indexList_; }
    QLineEdit* SearchField() const { return searchField_; }
    QListWidget* SearchResults() const { return searchResults_; }
    QTextBrowser* Browser() const { return browser_; }

    // Every page the contents and the index point at, as written in the help file.
    QStringList Targets() const;

private:
    struct Page {
        QString path;  // resource path of the page
        QString title; // its <title>
        QString text;  // its plain text, for the search
    };
    void clear();
    void readContents(const QString& text);
    void readIndex(const QString& text);
    void readPages();
    void filterIndex(const QString& typed);
    void openIndexItem(QListWidgetItem* item);
    void openSearchResult(QListWidgetItem* item);
    void markWords(const QStringList& words);
    void followInContents(const QUrl& url);
    void followLink(const QUrl& url);
    QUrl ownUrl(const QUrl& name) const;
    QUrl urlOf(const QString& target) const;

    QString root_;       // resource root the help file is registered under
    QString registered_; // the file registered there
    QByteArray data_;    // its bytes, registered from memory
    QList<Page> pages_;
    QStringList targets_;
    QString home_;
    QStringList lastWords_;

    QTabWidget* tabs_ = nullptr;
    QTreeWidget* contents_ = nullptr;
    QLineEdit* indexField_ = nullptr;
    QListWidget* indexList_ = nullptr;
    QLineEdit* searchField_ = nullptr;
    QListWidget* searchResults_ = nullptr;
    QTextBrowser* browser_ = nullptr;
};

// Sizes `help` to fit the available area of the owner's screen and puts it beside the
// owner's window (right, else left), or over it where neither side has room.
void PlaceHelpWindow(QWidget* help, const QWidget* owner);
// Opens the program's one help window on `helpFile` (created on first use, raised
// afterwards) at its contents. False when the file cannot be read as a help file, with
// the reason in `error`. `bytes` are the file's, read beforehand (ReadHelpFile, on a
// worker).
bool ShowHelpWindow(QWidget* owner, const QString& helpFile, const QByteArray& bytes,
                    QString* error = nullptr);

} // namespace platform
