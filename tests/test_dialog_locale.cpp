// The file dialog's sizes, types and dates in Japanese, under an English environment
// (the suite runs with LC_ALL=C.UTF-8).

#include "platform/desktop/DialogLocale.h"
#include "support/TempDir.h"

#include <QAbstractProxyModel>
#include <QDateTime>
#include <QFile>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QLocale>
#include <QTest>
#include <gtest/gtest.h>

using namespace platform;

// Reads the cells of a QFileDialog over a temporary folder holding one file of known size and time
// and one subfolder, with Japanese set as the default locale. Cells come through the proxy model,
// as a view would get them. The default locale is process-wide, so the earlier one is put back at
// the end.
TEST(DialogLocale, TheFileDialogSpeaksTheProgramsLocale) {
    const QLocale saved;
    QLocale::setDefault(QLocale(QLocale::Japanese, QLocale::Japan));
    TempDir dir;
    const QString file = dir.write(QStringLiteral("memo.txt"), "twelve bytes");
    const QString folder = dir.mkdir(QStringLiteral("資料"));
    {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        ASSERT_TRUE(f.setFileTime(QDateTime(QDate(2024, 5, 20), QTime(7, 5)),
                                  QFileDevice::FileModificationTime));
    }

    QFileDialog dialog;
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    UseProgramLocale(dialog);
    dialog.setDirectory(dir.path());
    QAbstractProxyModel* proxy = dialog.proxyModel();
    // A QFileDialog has no proxy until one is set, so this shows that UseProgramLocale installed
    // one.
    ASSERT_NE(proxy, nullptr);
    auto* files = qobject_cast<QFileSystemModel*>(proxy->sourceModel());
    ASSERT_NE(files, nullptr);
    auto cell = [&](const QString& path, int column) {
        return proxy->mapFromSource(files->index(path, column)).data().toString();
    };
    // QFileSystemModel reads the folder in the background, so the size is polled for.
    QTRY_COMPARE_WITH_TIMEOUT(cell(file, 1), QStringLiteral("12 バイト"), 20000);
    EXPECT_EQ(cell(file, 3), QStringLiteral("2024/05/20 7:05"));
    EXPECT_EQ(cell(folder, 2), QStringLiteral("フォルダ"));
    EXPECT_EQ(cell(folder, 1), QString());
    EXPECT_EQ(cell(file, 0), QStringLiteral("memo.txt"));
    QLocale::setDefault(saved);
}
