// Saving an entry file while it is still being encoded: the bytes are those of the whole
// list formatted at once, the first entry that cannot be stored stops the save, and a
// write that fails part-way leaves the old file, on a real full file system too.

#include "entries/EntryFile.h"
#include "platform/desktop/Cp932.h"
#include "platform/desktop/SafeFile.h"
#include "support/FullDisk.h"
#include "support/TempDir.h"

#include <QDir>
#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>

namespace {

// A list of n entries over several chunks: titles in three scripts, a few fields that need
// quotes, and entries that keep the bytes they were read with.
std::vector<Entry> longList(int n) {
    std::vector<Entry> entries;
    for (int i = 0; i < n; ++i) {
        Entry e;
        e.title = i % 3 == 0   ? QStringLiteral("書類 %1").arg(i)
                  : i % 3 == 1 ? QStringLiteral("Report, %1").arg(i)
                               : QStringLiteral(" ぷろじぇくと-%1").arg(i);
        e.kind = qint16(i % 4);
        e.path = QStringLiteral("/home/user/%1/file%2.txt").arg(i % 97).arg(i);
        if (i % 1000 == 7) {
            // Bytes code page 932 cannot decode: kept as read while the text is the same.
            e.pathBytes = "/raw/\x81\x20" + QByteArray::number(i);
            e.path = platform::FromAnsi(e.pathBytes);
        }
        entries.push_back(e);
    }
    return entries;
}

EntryAt from(const std::vector<Entry>& entries) {
    return [&entries](size_t i, Entry&) -> const Entry& { return entries[i]; };
}

QByteArray leadOf(const std::vector<Entry>& entries) {
    for (const Entry& e : entries)
        if (!e.lead.isEmpty())
            return e.lead;
    return {};
}

bool save(const QString& path, const std::vector<Entry>& entries, QString* error = nullptr,
          EntryStoreProblem* problem = nullptr) {
    EntryFileSave save(path);
    const bool formatted = save.Format(entries.size(), from(entries), leadOf(entries), problem);
    const bool finished = save.Finish(error);
    EXPECT_TRUE(formatted || !finished);
    return formatted && finished;
}

struct FileCase {
    const char* name;
    std::vector<Entry> entries;
    QByteArray begins; // what the file begins with
};

} // namespace

TEST(EntryFileSave, WritesTheBytesOfTheWholeListAndRecordsThem) {
    std::vector<Entry> withLead = longList(9500);
    withLead[3000].lead = QByteArrayLiteral("\xEF\xBB\xBF"); // sorted away from the front
    std::vector<Entry> likeMark = longList(4100);
    // A first title whose bytes begin like a UTF-8 byte-order mark.
    likeMark[0].titleBytes = QByteArrayLiteral("\xEF\xBB\xBFx");
    likeMark[0].title = platform::FromAnsi(likeMark[0].titleBytes);
    const FileCase cases[] = {
        {"empty", {}, ""},
        {"one entry", longList(1), "\x8F\x91\x97\xDE 0,0,/home/user/0/file0.txt\r\n"},
        {"one chunk to the last entry", longList(2000), "\x8F\x91"},
        {"many chunks", longList(9500), "\x8F\x91"},
        {"a lead further down", withLead, "\xEF\xBB\xBF\x8F\x91"},
        {"a title like a mark", likeMark, " \xEF\xBB\xBFx,0,"},
    };
    for (const FileCase& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const QString path = dir.write("list.tbx", "old,2,/old\r\n");
        QByteArray expected;
        ASSERT_TRUE(FormatEntryFile(c.entries, expected));
        EXPECT_TRUE(expected.startsWith(c.begins)) << expected.left(40).toHex().constData();
        ASSERT_TRUE(save(path, c.entries));
        EXPECT_EQ(dir.read("list.tbx"), expected);
        EXPECT_EQ(ParseEntryFile(expected).size(), c.entries.size());
        const platform::FileStamp stamp = LastSeenEntryFile(path).stamp;
        EXPECT_EQ(stamp.hash, platform::StampOf(expected).hash);
        EXPECT_EQ(stamp.size, expected.size());
        EXPECT_EQ(stamp.identity, platform::IdentityOf(path));
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden),
                  QStringList{QStringLiteral("list.tbx")});
    }
}

TEST(EntryFileSave, TheFirstEntryThatCannotBeStoredStopsIt) {
    TempDir dir;
    const QString path = dir.write("list.tbx", "old,2,/old\r\n");
    std::vector<Entry> entries = longList(9000);
    entries[7000].title = QStringLiteral("絵文字 😀");
    entries[4500].path = QStringLiteral("/home/café\u00A5.txt");
    QString error;
    EntryStoreProblem problem;
    EXPECT_FALSE(save(path, entries, &error, &problem));
    EXPECT_EQ(problem.index, 4500);
    EXPECT_TRUE(problem.inPath);
    EXPECT_EQ(problem.reason, QStringLiteral("Shift_JIS で表せない文字を含んでいます。"));
    EXPECT_EQ(dir.read("list.tbx"), QByteArray("old,2,/old\r\n"));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden),
              QStringList{QStringLiteral("list.tbx")});
}

TEST(EntryFileSave, AWriteFailingPartWayLeavesTheOldFile) {
    TempDir dir;
    const QString path = dir.write("list.tbx", "old,2,/old\r\n");
    std::atomic<int> writes{0};
    platform::SetSafeFileFault([&writes](platform::SafeFileStep step, const QString&) {
        return step == platform::SafeFileStep::Write && ++writes == 3 ? EIO : 0;
    });
    QString error;
    EXPECT_FALSE(save(path, longList(9000), &error));
    platform::SetSafeFileFault({});
    EXPECT_GE(writes.load(), 3);
    EXPECT_EQ(error, platform::SystemErrorText(EIO));
    EXPECT_EQ(dir.read("list.tbx"), QByteArray("old,2,/old\r\n"));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden),
              QStringList{QStringLiteral("list.tbx")});
}

// A list larger than the room left: the file system refuses a later piece.
TEST(EntryFileSave, AFullFileSystemLeavesTheOldFile) {
    FullDisk disk;
    if (!disk.available())
        GTEST_SKIP() << disk.reason().toStdString();
    const QString path = disk.file(QStringLiteral("list.tbx"));
    disk.put(QStringLiteral("list.tbx"), "old,2,/old\r\n");
    QString error;
    EXPECT_FALSE(save(path, longList(6000), &error));
    EXPECT_EQ(error, QStringLiteral("No space left on device"));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("old,2,/old\r\n"));
}
