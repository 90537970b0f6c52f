// The desktop implementation of Services, on Qt widgets and the freedesktop opener.

#include "platform/runtime/Services.h"

#include "platform/desktop/DialogLocale.h"
#include "platform/desktop/DialogNames.h"
#include "platform/desktop/DialogPlaces.h"
#include "platform/desktop/FileManager.h"
#include "platform/runtime/DesktopOpen.h"
#include "platform/runtime/Door.h"
#include "platform/runtime/HelpWindow.h"
#include "platform/runtime/MessageBox.h"
#include "platform/runtime/Window.h"

#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>

#include <algorithm>
#include <chrono>
#include <random>

namespace platform {
namespace {

// The pattern of a filter text such as "登録データ(*.tbx)", or of a wildcard file name.
bool isWildcard(const QString& s) {
    return s.contains(QLatin1Char('*')) || s.contains(QLatin1Char('?'));
}

// "*.*" means every file to the caller; on this host it would leave out the names
// without a dot (most programs among them).
QString hostPattern(QString filter) {
    static const QRegularExpression everyFile(QStringLiteral("\\*\\.\\*(?=[ ;)]|$)"));
    return filter.replace(everyFile, QStringLiteral("*"));
}

// A file dialog whose file-name field takes a wildcard pattern as the common dialogs do:
// typed and confirmed, it filters the listing instead of naming a file.
class FileDialog final : public QFileDialog {
public:
    using QFileDialog::QFileDialog;

    void accept() override {
        // A name that is not UTF-8 is listed, but the program cannot keep it: the dialog
        // says so and stays open.
        if (RefuseChosenName(*this))
            return;
        const QLineEdit* field = findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        const QString typed = field ? field->text().trimmed() : QString();
        if (fileMode() == Directory || !isWildcard(typed) || typed.contains(QLatin1Char('/'))) {
            QFileDialog::accept();
            return;
        }
        const QString pattern = hostPattern(typed);
        QStringList filters = nameFilters();
        auto same = std::find_if(filters.cbegin(), filters.cend(), [&](const QString& f) {
            return nameFilterPatterns(f) == QStringList{pattern};
        });
        if (same == filters.cend()) {
            filters << pattern;
            setNameFilters(filters);
            selectNameFilter(pattern);
        } else {
            selectNameFilter(*same);
        }
        if (EveryNameModel* names = EveryNameModelOf(*this))
            names->refresh();
    }

private:
    // The patterns of a filter such as "登録データ(*.tbx)", or of a bare "*.tbx".
    static QStringList nameFilterPatterns(const QString& filter) {
        const qsizetype open = filter.lastIndexOf(QLatin1Char('('));
        const qsizetype close = filter.lastIndexOf(QLatin1Char(')'));
        const QString patterns =
            open >= 0 && close > open ? filter.mid(open + 1, close - open - 1) : filter;
        return patterns.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    }
};

// The desktop's places in the side bar, wide enough for their names.
void setPlaces(QFileDialog& dlg) {
    dlg.setSidebarUrls(DesktopPlaces());
    if (auto* side = dlg.findChild<QListView*>(QStringLiteral("sidebar")))
        side->setMinimumWidth(side->sizeHintForColumn(0) + 2 * side->frameWidth() + 4);
}

void prepareFileDialog(QFileDialog& dlg, const OpenFileName& ofn) {
    dlg.setOption(QFileDialog::DontUseNativeDialog);
    UseProgramLocale(dlg);
    dlg.setWindowTitle(ofn.lpstrTitle);
    setPlaces(dlg);
    QStringList filters;
    if (!ofn.lpstrFilter.isEmpty())
        filters << hostPattern(ofn.lpstrFilter);
    if (isWildcard(ofn.lpstrFile) && !ofn.lpstrFilter.contains(ofn.lpstrFile))
        filters << hostPattern(ofn.lpstrFile);
    if (!filters.isEmpty())
        dlg.setNameFilters(filters);
    if (!ofn.lpstrInitialDir.isEmpty())
        dlg.setDirectory(ofn.lpstrInitialDir);
    // The initial file name goes into the field as given, a pattern such as "*.tbx" too.
    if (!ofn.lpstrFile.isEmpty())
        dlg.selectFile(ofn.lpstrFile);
}

bool runFileDialog(QFileDialog& dlg, OpenFileName& ofn) {
    QString path;
    for (;;) {
        if (dlg.exec() != QDialog::Accepted || dlg.selectedFiles().isEmpty())
            return false;
        path = dlg.selectedFiles().constFirst();
        // A name to save under may be new, but only in a folder that exists.
        const QFileInfo chosen(path);
        if (!(ofn.Flags & OFN_PATHMUSTEXIST) || chosen.absoluteDir().exists())
            break;
        QMessageBox::warning(&dlg, ofn.lpstrTitle,
                             QStringLiteral("%1\r\nフォルダが見つかりません。").arg(chosen.absolutePath()));
    }
    if (path.size() >= ofn.nMaxFile)
        return false; // does not fit the caller's buffer: the dialog fails
    ofn.lpstrFile = path;
    return true;
}

class DesktopServices final : public Services {
public:
    int MessageBox(const QString& prompt, int style, const QString& title) override {
        return ShowMessageBox(prompt, style, title, OwnerWindow());
    }

    bool GetOpenFileName(OpenFileName& ofn) override {
        FileDialog dlg(ofn.hwndOwner);
        dlg.setAcceptMode(QFileDialog::AcceptOpen);
        dlg.setFileMode((ofn.Flags & OFN_FILEMUSTEXIST) ? QFileDialog::ExistingFile
                                                        : QFileDialog::AnyFile);
        prepareFileDialog(dlg, ofn);
        return runFileDialog(dlg, ofn);
    }

    bool GetSaveFileName(OpenFileName& ofn) override {
        FileDialog dlg(ofn.hwndOwner);
        dlg.setAcceptMode(QFileDialog::AcceptSave);
        dlg.setFileMode(QFileDialog::AnyFile);
        if (!(ofn.Flags & OFN_OVERWRITEPROMPT))
            dlg.setOption(QFileDialog::DontConfirmOverwrite);
        prepareFileDialog(dlg, ofn);
        return runFileDialog(dlg, ofn);
    }

    QString BrowseForFolder(const BrowseInfo& bi) override {
        FileDialog dlg(bi.hwndOwner);
        dlg.setOption(QFileDialog::DontUseNativeDialog);
        UseProgramLocale(dlg);
        dlg.setFileMode(QFileDialog::Directory);
        dlg.setOption(QFileDialog::ShowDirsOnly);
        dlg.setWindowTitle(bi.lpszTitle);
        setPlaces(dlg);
        dlg.setLabelText(QFileDialog::LookIn, bi.lpszTitle);
        dlg.setDirectory(QDir::homePath());
        if (dlg.exec() != QDialog::Accepted || dlg.selectedFiles().isEmpty())
            return {};
        return dlg.selectedFiles().constFirst();
    }

    int ShellExecute(QWidget*, const QString& verb, const QString& file,
                     const QString& parameters, const QString& directory, int) override {
        Q_UNUSED(verb);
        QString target = file;
        if (file.compare(ExplorerProgram, Qt::CaseInsensitive) == 0) {
            target = parameters.startsWith(ExplorerSwitches)
                         ? parameters.mid(ExplorerSwitches.size())
                         : parameters;
        }
        // Failures are the opener's to report, as the platform's shell does.
        return DesktopOpen(target, directory) ? 42 : 2; // 2: file not found
    }

    bool ShowItem(QWidget* owner, const QString& path) override {
        return ShowItems(owner, QStringList{path});
    }

    bool ShowItems(QWidget* owner, const QStringList& paths) override {
        QPointer<QWidget> guard(owner);
        return ShowItemsInFileManager(paths, [this, guard](const QString& folder) {
            return ShellExecute(guard, QStringLiteral("open"), ExplorerProgram,
                                ExplorerSwitches + folder, QString(), SW_SHOWNORMAL) > 32;
        });
    }

    bool WinHelp(QWidget* owner, const QString& helpFile, std::uint32_t, std::uintptr_t) override {
        // Read on a worker: the file may sit on a mount that does not answer.
        struct Read {
            bool isFile = false;
            QByteArray bytes;
            QString error;
        };
        const auto read = [helpFile] {
            Read r;
            r.isFile = QFileInfo(helpFile).isFile();
            if (r.isFile)
                ReadHelpFile(helpFile, r.bytes, &r.error);
            return r;
        };
        Read help;
        if (!owner)
            help = read();
        else if (!Door::Of(*owner->window())
                      .Await<Read>(helpFile,
                                   QStringLiteral("%1 を読み込み中… Esc で中止")
                                       .arg(QFileInfo(helpFile).fileName()),
                                   read, help))
            return true; // given up: nothing to show, nothing to say
        if (!help.isFile) {
            QMessageBox::warning(owner, QStringLiteral("ヘルプ"),
                                 QStringLiteral("ヘルプファイル %1 が見つかりません。").arg(helpFile));
            return false;
        }
        // A file too large is refused unread; one that is no help file by the window.
        if (!help.error.isEmpty() || !ShowHelpWindow(owner, helpFile, help.bytes, &help.error)) {
            QMessageBox::warning(owner, QStringLiteral("ヘルプ"),
                                 QStringLiteral("ヘルプファイル %1 を読めませんでした。\n%2")
                                     .arg(helpFile, help.error));
            return false;
        }
        return true;
    }

    void PopupMenu(QMenu* menu, const QPoint& globalPos) override { menu->exec(globalPos); }

    void ClipboardClear() override { QGuiApplication::clipboard()->clear(); }
    void ClipboardSetText(const QString& text) override { QGuiApplication::clipboard()->setText(text); }

    void Randomize() override {
        engine_.seed(std::uint64_t(
            std::chrono::system_clock::now().time_since_epoch().count()));
    }
    double Rnd() override { return std::uniform_real_distribution<double>(0.0, 1.0)(engine_); }

private:
    std::mt19937_64 engine_{std::uint64_t(std::chrono::system_clock::now().time_since_epoch().count())};
};

Services* installed = nullptr;

} // namespace

Services& services() {
    static DesktopServices desktop;
    return installed ? *installed : desktop;
}

void setServices(Services* s) { installed = s; }

} // namespace platform
