// What an entry dragged out of the list carries: its file as a URI and as plain text, and
// nothing at all for a link whose file is gone.

#include "entries/Entry.h"
#include "mainwindow/frm_Main.h"
#include "platform/runtime/ListView.h"
#include "startup/Globals.h"
#include "support/ScriptedServices.h"
#include "support/WindowFixture.h"

#include <QFile>
#include <QMimeData>
#include <QUrl>
#include <gtest/gtest.h>
#include <memory>

using namespace platform;

class DragOut : public WindowFixture {};

TEST_F(DragOut, AnEntryCarriesItsFileAndABrokenLinkNothing) {
    const QString memo = tmp.write(QStringLiteral("メモ 1.txt"), "memo");
    const QString docs = tmp.mkdir(QStringLiteral("資料"));
    const QString gone = tmp.write(QStringLiteral("gone.txt"), "x");
    access().AddEntry(QStringLiteral("メモ"), KindFile, memo);
    access().AddEntry(QStringLiteral("資料"), KindFolder, docs);
    access().AddEntry(QStringLiteral("消えた"), KindFile, gone);
    access().AddEntry(QStringLiteral("リンク切れ"), KindFile, memo);
    items().Item(4)->SetTag(KindBroken);
    QFile::remove(gone); // gone since it was added

    const struct {
        int item;
        QString file; // empty: cannot be dragged
    } cases[] = {{1, memo}, {2, docs}, {3, QString()}, {4, QString()}};
    for (const auto& c : cases) {
        std::unique_ptr<QMimeData> data(main->lvView->DragData(*items().Item(c.item)));
        if (c.file.isEmpty()) {
            EXPECT_EQ(data, nullptr) << c.item;
            continue;
        }
        ASSERT_NE(data, nullptr) << c.item;
        EXPECT_EQ(data->urls(), QList<QUrl>{QUrl::fromLocalFile(c.file)});
        EXPECT_EQ(data->text(), c.file);
        EXPECT_TRUE(data->data(QStringLiteral("text/uri-list")).startsWith("file:///"));
    }
}
