/*
 * Edits one entry's title and path in a modal dialog and hands the outcome back through the global
 * EditBuffer, which the caller fills first. Form_Load copies the buffer into the boxes. OK and the
 * browse buttons both send a path through lookAt, which probes it by way of the editor's Door and
 * then runs a follow-up step: okLookedAt checks and stores the fields, while the step in
 * takeBrowsed fills the boxes. The Door's sign callback switches the busy display on and off.
 */
#include "mainwindow/frm_Editor.h"

#include "common/VBM_Message.h"
#include "common/cls_Dialog.h"
#include "entries/Entry.h"
#include "entries/EntryFile.h"
#include "entries/EntryList.h"
#include "platform/desktop/Fonts.h"
#include "platform/desktop/ResourcePicture.h"
#include "platform/runtime/AppInfo.h"
#include "platform/runtime/Door.h"
#include "platform/runtime/FileSystem.h"
#include "platform/runtime/PathProbe.h"
#include "platform/runtime/Screen.h"
#include "platform/runtime/Services.h"
#include "startup/Globals.h"

#include <QFrame>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

#include <tuple>

using namespace platform;

// After a cancelled edit Title, Path and Kind still hold what the caller put in; Form_Load has
// reset only Result and Facts.
EditBufferData EditBuffer;

// With "/" as the separator, "/data/a.txt" gives "/data", while "/a.txt", whose only separator is
// at position 0, gives the empty text just as "a.txt" does.
QString ParentPath(const QString& text) {
    const QString sep = PathSeparator();
    const qsizetype last = text.lastIndexOf(sep);
    return last < 0 ? QString() : text.left(last);
}

namespace {

// The frame draws no border, so the line is its filled background: the geometry sets the thickness
// and the Window colour the shade. `parent` owns it.
QFrame* makeLine(QWidget* parent, const QRect& geometry, const QColor& colour) {
    auto* line = new QFrame(parent);
    line->setFrameShape(QFrame::NoFrame);
    line->setAutoFillBackground(true);
    QPalette pal = line->palette();
    pal.setColor(QPalette::Window, colour);
    line->setPalette(pal);
    line->setGeometry(geometry);
    return line;
}

} // namespace

frm_Editor::frm_Editor(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::MSWindowsFixedSizeDialogHint |
                          Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowCloseButtonHint) {
    setObjectName(QStringLiteral("frm_Editor"));
    setWindowTitle(QStringLiteral("登録エディタ"));
    setFont(FormFont());
    setWindowIcon(LoadResourceIcon({QStringLiteral(":/editor/editor16.xpm"),
                                    QStringLiteral(":/editor/editor32.xpm")}));
    setFixedSize(TwipsToPixelsRounded(WidthTwips), TwipsToPixelsRounded(HeightTwips));
    setSizeGripEnabled(false);

    auto label = [this](const QString& text, const QRect& geometry) {
        auto* l = new QLabel(text, this);
        l->setGeometry(geometry);
        return l;
    };
    labels_[0] = label(QStringLiteral("タイトル"), TwipsRect(120, 240, 675, 195));
    labels_[0]->setObjectName(QStringLiteral("lbl_Title0"));

    txt_Name = new QLineEdit(this);
    txt_Name->setObjectName(QStringLiteral("txt_Name"));
    txt_Name->setGeometry(TwipsRect(900, 180, 3555, 270));
    // A screen reader names each field by the label beside it.
    labels_[0]->setBuddy(txt_Name);

    labels_[2] = label(QStringLiteral("パス"), TwipsRect(120, 600, 675, 195));
    labels_[2]->setObjectName(QStringLiteral("lbl_Title2"));

    txt_Path = new QLineEdit(this);
    txt_Path->setObjectName(QStringLiteral("txt_Path"));
    txt_Path->setGeometry(TwipsRect(900, 540, 3555, 270));
    labels_[2]->setBuddy(txt_Path);

    auto button = [this](const QString& name, const QString& caption, const QRect& geometry) {
        auto* b = new QPushButton(caption, this);
        b->setObjectName(name);
        b->setGeometry(geometry);
        return b;
    };
    cmd_ShowFolder = button(QStringLiteral("cmd_ShowFolder"), QStringLiteral("フォルダ..."),
                            TwipsRect(4560, 540, 1155, 315));
    cmd_ShowFile = button(QStringLiteral("cmd_ShowFile"), QStringLiteral("ファイル..."),
                          TwipsRect(4560, 900, 1155, 315));

    // A sunken separator: a line of width 2 in the default (text) colour with a white one
    // over its lower half.
    const int lineLeft = TwipsToPixelsRounded(60);
    // Both ends are rounded on their own and the last pixel is counted in: at 15 twips to the
    // pixel, 60 gives 4 and 5800 gives 387, so the width is 384.
    const int lineWidth = TwipsToPixelsRounded(5800) - lineLeft + 1;
    const int lineTop = TwipsToPixelsRounded(1320);
    lines_[0] = makeLine(this, QRect(lineLeft, lineTop, lineWidth, 2),
                         palette().color(QPalette::WindowText));
    lines_[1] = makeLine(this, QRect(lineLeft, lineTop + 1, lineWidth, 1), Qt::white);
    lines_[0]->setObjectName(QStringLiteral("Line1_0"));
    lines_[1]->setObjectName(QStringLiteral("Line1_1"));

    cmd_OK =
        button(QStringLiteral("cmd_OK"), QStringLiteral("OK"), TwipsRect(3300, 1440, 1155, 315));
    cmd_Cancel = button(QStringLiteral("cmd_Cancel"), QStringLiteral("ｷｬﾝｾﾙ"),
                        TwipsRect(4560, 1440, 1155, 315));
    cmd_OK->setDefault(true);

    // Tab order as the controls stand on the form.
    setTabOrder(txt_Name, txt_Path);
    setTabOrder(txt_Path, cmd_ShowFolder);
    setTabOrder(cmd_ShowFolder, cmd_ShowFile);
    setTabOrder(cmd_ShowFile, cmd_OK);
    setTabOrder(cmd_OK, cmd_Cancel);

    // Where the OK button's row is free: what the editor waits for.
    lbl_Busy = new QLabel(this);
    lbl_Busy->setObjectName(QStringLiteral("lbl_Busy"));
    lbl_Busy->setGeometry(TwipsRect(120, 1440, 3120, 315));
    lbl_Busy->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);

    // One Door serves OK and browsing alike, so Checking covers both. An empty sign text ends the
    // busy display.
    check_ = &Door::Of(*this);
    check_->SetSign([this](const QString& text) {
        if (text.isEmpty())
            endBusy();
        else
            showBusy(text);
    });

    connect(cmd_OK, &QPushButton::clicked, this, &frm_Editor::Cmd_OK_Click);
    connect(cmd_Cancel, &QPushButton::clicked, this, &frm_Editor::cmd_Cancel_Click);
    connect(cmd_ShowFile, &QPushButton::clicked, this, &frm_Editor::cmd_ShowFile_Click);
    connect(cmd_ShowFolder, &QPushButton::clicked, this, &frm_Editor::cmd_ShowFolder_Click);
}

frm_Editor::~frm_Editor() = default;

// The editor lives on the stack and is gone on return, so EditBuffer alone carries the outcome;
// the result of exec is not needed.
void frm_Editor::ShowModal(QWidget* owner) {
    frm_Editor editor(owner);
    editor.Form_Load();
    editor.exec();
}

// Index 1 gives null as well as an index out of range: the constructor leaves that slot unfilled.
QLabel* frm_Editor::lbl_Title(int index) const {
    return index >= 0 && index < int(labels_.size()) ? labels_[size_t(index)] : nullptr;
}

QFrame* frm_Editor::Line1(int index) const {
    return index >= 0 && index < int(lines_.size()) ? lines_[size_t(index)] : nullptr;
}

void frm_Editor::Form_Load() {
    const TwipsPoint at = CentreOn(MainRect, WidthTwips, HeightTwips);
    move(TwipsToPixelsRounded(at.left), TwipsToPixelsRounded(at.top));
    // Set before the dialog runs, so that every way of closing it other than a completed OK reads
    // as cancelled.
    EditBuffer.Result = IDNO;
    EditBuffer.Facts = {};
    txt_Name->setText(EditBuffer.Title);
    txt_Path->setText(EditBuffer.Path);
}

void frm_Editor::Cmd_OK_Click() {
    if (Checking())
        return; // the last OK still waits for its answer
    // Trimming serves only the test for blanks; the path is probed and stored exactly as typed.
    const QString path = txt_Path->text();
    if (path.trimmed().isEmpty())
        return;
    lookAt(path, [this, path](const PathFacts& facts) { okLookedAt(path, facts); });
}

// Each early return before the attribute check leaves the editor open with the boxes as they are,
// and EditBuffer is not touched until all checks have passed. A path that was not found ends the
// step without a message.
void frm_Editor::okLookedAt(const QString& path, const PathFacts& facts) {
    if (!facts.present)
        return;
    QString title = txt_Name->text();
    // Blanks typed around a title are stray; a title the entry came with keeps its own,
    // which the entry file gives back exactly.
    if (title != EditBuffer.Title)
        title = TrimSpaces(title);
    // Runs after the trimming, so a title of blanks counts as none: with the path "/data/a.txt" it
    // becomes "/data/a.txt". This replaces even a blank title the entry came with, which then
    // counts as changed in the check below.
    if (title.trimmed().isEmpty())
        title = path;
    // An entry the entry file could not give back is refused here, while the user
    // can still mend it. What the entry came with is kept with the bytes it was read
    // with, whatever they are.
    for (const auto& [field, before, name] :
         {std::tuple{path, EditBuffer.Path, QStringLiteral("パス")},
          std::tuple{title, EditBuffer.Title, QStringLiteral("タイトル")}}) {
        if (field == before)
            continue;
        const QString problem = FieldStoreProblem(field);
        if (!problem.isEmpty()) {
            MsgWarning(name + QStringLiteral("を登録できません。\r\n") + problem);
            return;
        }
    }
    if (MsgConfirm(QStringLiteral("更新しますか？")) == IDNO)
        return;
    // Found through a wildcard only: the path itself has no attributes to read, and the
    // editor closes as cancelled, silently.
    if (facts.attributes < 0) {
        cmd_Cancel_Click();
        return;
    }
    EditBuffer.Path = path;
    EditBuffer.Title = title;
    EditBuffer.Kind = KindFromFacts(path, KindBroken, facts);
    EditBuffer.Facts = facts;
    // Must be set before accept, since the caller reads the buffer once the dialog has closed.
    EditBuffer.Result = IDYES;
    accept();
}

void frm_Editor::cmd_Cancel_Click() {
    if (Checking()) {
        // Waiting for a path that does not answer: back to editing.
        check_->GiveUp();
        return;
    }
    // The base class is named on purpose: the overridden reject calls this method, so a plain
    // reject() here would recurse without end.
    QDialog::reject();
}

// QDialog sends Esc and the close box here. While a check runs the dialog stays visible, and
// QDialog then ignores the close event.
void frm_Editor::reject() {
    cmd_Cancel_Click();
}

bool frm_Editor::Checking() const {
    return check_->Busy();
}

bool frm_Editor::WaitForCheck(int timeoutMs) {
    return check_->WaitForAnswer(timeoutMs);
}

void frm_Editor::lookAt(const QString& path, std::function<void(const PathFacts&)> then) {
    // The worker gets its own copy of the path and touches no widget, as widgets belong to the
    // interface thread.
    check_->Start<PathFacts>(
        path, QStringLiteral("確認しています… Esc で中止"), [path] { return ProbePath(path); },
        std::move(then));
    // The boxes hold what is being looked at until the answer comes.
    txt_Name->setReadOnly(true);
    txt_Path->setReadOnly(true);
}

// Runs only once the wait has lasted a moment; until then OK is still enabled, which is why
// Cmd_OK_Click asks Checking itself. Cancel stays enabled as the way out.
void frm_Editor::showBusy(const QString& text) {
    cmd_OK->setEnabled(false);
    cmd_ShowFile->setEnabled(false);
    cmd_ShowFolder->setEnabled(false);
    lbl_Busy->setText(lbl_Busy->fontMetrics().elidedText(text, Qt::ElideRight, lbl_Busy->width()));
    lbl_Busy->setToolTip(check_->Path());
}

// Undoes both showBusy and the read-only state set by lookAt; this is the one place that makes the
// boxes writable again.
void frm_Editor::endBusy() {
    lbl_Busy->clear();
    lbl_Busy->setToolTip(QString());
    cmd_OK->setEnabled(true);
    cmd_ShowFile->setEnabled(true);
    cmd_ShowFolder->setEnabled(true);
    txt_Name->setReadOnly(false);
    txt_Path->setReadOnly(false);
}

void frm_Editor::cmd_ShowFile_Click() {
    // A typed path without a separator gives an empty start folder, not AppPath, which stands in
    // only for a blank box.
    const QString start =
        txt_Path->text().trimmed().isEmpty() ? AppPath() : ParentPath(txt_Path->text());
    takeBrowsed(Dialog().ShowOpenFile(this, QStringLiteral("すべてのファイル(*.*)"), start,
                                      QStringLiteral("*.*"), QStringLiteral("ファイルを選択")));
}

void frm_Editor::cmd_ShowFolder_Click() {
    takeBrowsed(Dialog().ShowOpenFolder(this, QStringLiteral("フォルダを選択して下さい...")));
}

void frm_Editor::takeBrowsed(const QString& chosen) {
    if (chosen.trimmed().isEmpty())
        return;
    // The boxes change only after the choice has been found. Choosing "/data/a.txt" fills a blank
    // title with that same path, while a title such as "Notes" stays.
    lookAt(chosen, [this, chosen](const PathFacts& facts) {
        if (!facts.present)
            return;
        txt_Path->setText(chosen);
        if (txt_Name->text().trimmed().isEmpty())
            txt_Name->setText(txt_Path->text());
    });
}
