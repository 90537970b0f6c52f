/*
 * Exercises reading and writing of section/key settings files, both through calls that take a path
 * and through the byte-level functions ProfileWithValue, ProfileWithoutSection and ProfileValue.
 * Most tests put known bytes into a temporary folder, make one or more calls and compare the
 * resulting file byte for byte, so a change to an unrelated line shows up as well. Refused or
 * failed writes are held to the same standard: the call returns false and the old content is still
 * there. The later tests cover special files, the size limit, a full disk, injected save errors
 * and concurrent writers. The fault hook outlives the call it is set for, so it has to be cleared
 * again within the test.
 */
#include "platform/desktop/Cp932.h"
#include "platform/desktop/SafeFile.h"
#include "platform/runtime/Profile.h"
#include "support/FullDisk.h"
#include "support/TempDir.h"

#include <QDateTime>
#include <QFileInfo>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <thread>
#include <vector>

using namespace platform;

namespace {

QString get(const QString& file, const QString& section, const QString& key) {
    return GetPrivateProfileStringA(section, key, QStringLiteral("<none>"), file);
}

// Gives the text as code page 932 bytes, the form in which the file stores it, for comparison with
// raw file content.
QByteArray sjis(const QString& s) {
    return ToAnsi(s);
}

} // namespace

// One body covers the reading rules. A lookup of "top" in "Option" must match "[ option ]" despite
// case and inner blanks, skip the comment line, trim "  TOP  =  12  " to 12 and stop there, so
// "top=second" is not reached.
TEST(Profile, ReadsNamesWithoutCaseTrimmedQuotedFirstMatchAnyLineEnd) {
    TempDir dir;
    const QByteArray body = "stray=before any section\n"
                            "[Other]\n"
                            "Top=other\n"
                            "[ option ]\n"
                            "; Top=comment\n"
                            "  TOP  =  12  \n"
                            "top=second\n"
                            "Path=\"  spaced  \"\n"
                            "Single='x'\n"
                            "Mixed=\"x'\n"
                            "Lone=\"\n"
                            "Empty=\n"
                            "NoEquals\n"
                            "[Option]\n"
                            "Later=in the second Option section\n";
    // The body is written with "\n" and converted here, so the same expectations have to hold for
    // CRLF, LF and a bare CR.
    for (const QByteArray& eol : {QByteArray("\r\n"), QByteArray("\n"), QByteArray("\r")}) {
        SCOPED_TRACE(eol.toHex().toStdString());
        QByteArray bytes = body;
        bytes.replace("\n", eol);
        const QString f = dir.write(QStringLiteral("a.ini"), bytes);
        EXPECT_EQ(get(f, "Option", "top"), "12");
        EXPECT_EQ(get(f, "OPTION", " Top "), "12");
        EXPECT_EQ(get(f, "Other", "Top"), "other");
        // A matching pair of quotes is removed after the trimming, so blanks inside it survive.
        EXPECT_EQ(get(f, "Option", "Path"), "  spaced  ");
        EXPECT_EQ(get(f, "Option", "Single"), "x");
        // The two ends must be the same quote character. Here they differ, so both stay part of
        // the value.
        EXPECT_EQ(get(f, "Option", "Mixed"), "\"x'");
        // A single character cannot be both the opening and the closing quote, so a lone quote is
        // kept as the value.
        EXPECT_EQ(get(f, "Option", "Lone"), "\"");
        EXPECT_EQ(get(f, "Option", "Empty"), "");
        EXPECT_EQ(get(f, "Option", "NoEquals"), "<none>");
        // A key above the first header belongs to no section and must not leak into a later one.
        EXPECT_EQ(get(f, "Option", "stray"), "<none>");
        EXPECT_EQ(get(f, "Option", "Later"), "<none>"); // only the first section counts
        EXPECT_EQ(get(f, "Missing", "Top"), "<none>");
    }
    // A missing file and a folder in place of the file both read as the default.
    EXPECT_EQ(get(dir.file("missing.ini"), "Option", "Top"), "<none>");
    EXPECT_EQ(get(dir.path(), "Option", "Top"), "<none>");
}

// The file mixes LF and CRLF and has no end on its last line, so any normalising of lines would
// show in the final comparison.
TEST(Profile, WritesInPlaceAtSectionEndAndNewSectionKeepingEveryOtherByte) {
    TempDir dir;
    const QString f = dir.write(QStringLiteral("a.ini"), "; settings\n"
                                                         "[Option]\n"
                                                         "Top = 1 ; not a comment\r\n"
                                                         "Left=2\r\n"
                                                         "\r\n"
                                                         "; next\r\n"
                                                         "[Other]\r\n"
                                                         "x=y");
    // What stands up to and including "=" is kept and the rest of the line is replaced: "Top = 1 ;
    // not a comment" becomes "Top =1725". The semicolon text was part of the value and goes with
    // it.
    EXPECT_TRUE(WritePrivateProfileStringA("option", "TOP", "1725", f));
    // A new key goes after the section's last key, here "Left=2", and not after the blank line and
    // comment that lead up to the next header.
    EXPECT_TRUE(WritePrivateProfileStringA("Option", "Width", "300", f));
    // "x=y" ends the file without a line end, so one has to be added first; otherwise the result
    // would be "x=yz=w".
    EXPECT_TRUE(WritePrivateProfileStringA("Other", "z", "w", f));
    EXPECT_TRUE(WritePrivateProfileStringA("New", "k", "v", f));
    EXPECT_EQ(dir.read("a.ini"), QByteArray("; settings\n"
                                            "[Option]\n"
                                            "Top =1725\r\n"
                                            "Left=2\r\n"
                                            "Width=300\r\n"
                                            "\r\n"
                                            "; next\r\n"
                                            "[Other]\r\n"
                                            "x=y\r\n"
                                            "z=w\r\n"
                                            "[New]\r\n"
                                            "k=v\r\n"));
}

// The cases cover a section at the end with its trailing blank line, one behind a byte order mark,
// two copies spelled differently, and near misses: a key named Recent and a section named
// Recently, which both stay.
TEST(Profile, DeletingASectionTakesEveryCopyOfItAndKeepsEveryOtherByte) {
    struct Case {
        QByteArray before, after;
    } cases[] = {
        {"[Option]\r\nA=1\r\n[Recent]\r\nFile1=x\r\n\r\n", "[Option]\r\nA=1\r\n"},
        {"\xEF\xBB\xBF[ recent ]\nF=1\n; c\n[Option]\nA=1", "\xEF\xBB\xBF[Option]\nA=1"},
        {"[Recent]\r\nF=1\r\n[Option]\r\nA=1\r\n[RECENT]\r\nF=2", "[Option]\r\nA=1\r\n"},
        {"[Option]\r\nRecent=1\r\n[Recently]\r\n", "[Option]\r\nRecent=1\r\n[Recently]\r\n"},
        {"", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ProfileWithoutSection(c.before, "Recent"), c.after) << c.before.constData();

    TempDir dir;
    const QString f = dir.write(QStringLiteral("a.ini"), cases[0].before);
    EXPECT_TRUE(DeletePrivateProfileSection("Recent", f));
    EXPECT_EQ(dir.read("a.ini"), cases[0].after);
    // Nothing to delete counts as success, and the call must not create the file on the way.
    EXPECT_TRUE(DeletePrivateProfileSection("Recent", dir.file("missing.ini")));
    EXPECT_FALSE(QFileInfo::exists(dir.file("missing.ini")));
    EXPECT_FALSE(DeletePrivateProfileSection("Recent", dir.path()));
}

TEST(Profile, CreatesFileAndEmptySectionGetsKeyAfterHeader) {
    TempDir dir;
    const QString f = dir.file("new.ini");
    EXPECT_TRUE(WritePrivateProfileStringA("Option", "A", "1", f));
    EXPECT_EQ(dir.read("new.ini"), QByteArray("[Option]\r\nA=1\r\n"));

    // The key goes directly below the header, before the blank line. The new line ends in CRLF
    // although the rest of this file uses LF; existing line ends are left alone.
    const QString g = dir.write(QStringLiteral("b.ini"), "[Option]\n\n[Other]\n");
    EXPECT_TRUE(WritePrivateProfileStringA("Option", "A", "1", g));
    EXPECT_EQ(dir.read("b.ini"), QByteArray("[Option]\nA=1\r\n\n[Other]\n"));
}

TEST(Profile, ValuesReadBackExactly) {
    TempDir dir;
    const QString f = dir.file("a.ini");
    // The path is 308 characters long, so a reader or writer with a fixed 260 character buffer
    // would cut it.
    const QString longPath = "/" + QString(300, QLatin1Char('p')) + "/メモ.tbx";
    // Reading trims blanks and strips one pair of quotes, so " lead", "trail " and "\"quoted\""
    // survive only if the writer protects them. ソ and 表 have a second byte equal to a backslash in
    // code page 932.
    const QStringList values{
        "", " lead", "trail ", "\"quoted\"", "'", "a=b;c", "メモ", "C:\\ソフト\\表.tbx", longPath};
    // Every round writes to the same key, so each value also has to replace the previous one
    // completely, for example the short ones after "\"quoted\"".
    for (const QString& v : values) {
        ASSERT_TRUE(WritePrivateProfileStringA("Option", "Value", v, f)) << v.toStdString();
        EXPECT_EQ(get(f, "Option", "Value"), v);
    }
    // A section name whose double-byte character ends in the byte of "]".
    ASSERT_TRUE(sjis(QStringLiteral("ゾ")).endsWith(']'));
    ASSERT_TRUE(WritePrivateProfileStringA("ゾーン", "キー", "値", f));
    EXPECT_EQ(get(f, "ゾーン", "キー"), "値");
    EXPECT_TRUE(dir.read("a.ini").endsWith(sjis("[ゾーン]\r\nキー=値\r\n")));
}

// The file holds "5" in quotes, which reads as 5. Writing 5 again is therefore no change: the
// quotes stay, and the file is not rewritten.
TEST(Profile, StoredValueAgainLeavesFileUntouched) {
    TempDir dir;
    const QString f = dir.write(QStringLiteral("a.ini"), "[Option]\nTop=\"5\"\n");
    // A time far in the past makes any rewrite visible, even one that produces identical bytes.
    const QDateTime old(QDate(2001, 2, 3), QTime(4, 5, 6));
    {
        // setFileTime needs an open file. The block closes it again before the write under test.
        QFile file(f);
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        ASSERT_TRUE(file.setFileTime(old, QFileDevice::FileModificationTime));
    }
    EXPECT_TRUE(WritePrivateProfileStringA("OPTION", "top", "5", f));
    EXPECT_EQ(dir.read("a.ini"), QByteArray("[Option]\nTop=\"5\"\n"));
    EXPECT_EQ(QFileInfo(f).lastModified(), old);
}

TEST(Profile, RefusedWritesLeaveFileAsItWas) {
    TempDir dir;
    const QByteArray before = "[Option]\r\nTop=1\r\n";
    const QString f = dir.write(QStringLiteral("a.ini"), before);
    // The refused names would read back as something else: "A=B" with value 1 would be key A with
    // value "B=1", "[X]" would look like a header and ";c" like a comment.
    const struct {
        const char* section;
        const char* key;
        const char* value;
    } refused[] = {
        {"Option", "Top", "caf\u00e9"},       // code page 932 cannot hold it
        {"Option", "Top", "\u00a5100"},       // would silently turn into a backslash
        {"Option", "Top", "1\r\nAutoOpen=1"}, // would add a key
        {"Option", "Top", "1\nx"},
        {"Option", "A=B", "1"},
        {"Option", "[X]", "1"},
        {"Option", ";c", "1"},
        {"Option", " ", "1"},
        {"Op]tion", "Top", "1"},
        {"", "Top", "1"},
    };
    for (const auto& r : refused) {
        EXPECT_FALSE(WritePrivateProfileStringA(
            QString::fromUtf8(r.section), QString::fromUtf8(r.key), QString::fromUtf8(r.value), f))
            << r.section << "/" << r.key << "/" << r.value;
        EXPECT_EQ(dir.read("a.ini"), before);
    }

    // A folder that does not exist, a folder in place of the file, no file name.
    EXPECT_FALSE(WritePrivateProfileStringA("Option", "Top", "2", dir.file("no/such/a.ini")));
    // The missing parent folders must not be created by a write that fails.
    EXPECT_FALSE(QFileInfo::exists(dir.file("no")));
    EXPECT_FALSE(WritePrivateProfileStringA("Option", "Top", "2", dir.mkdir("folder.ini")));
    EXPECT_FALSE(WritePrivateProfileStringA("Option", "Top", "2", QString()));
}

TEST(Profile, ReadOnlyFileIsNotReplaced) {
    TempDir dir;
    const QByteArray before = "[Option]\r\nTop=1\r\n";
    const QString f = dir.write(QStringLiteral("ro.ini"), before);
    // Replacing a file by a rename needs rights on the folder, not on the file, so the missing
    // write permission has to be respected explicitly.
    QFile::setPermissions(f, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther);
    // A process running as root may write regardless of the mode bits, and the expectation below
    // would then fail for no fault of the code.
    if (QFileInfo(f).isWritable())
        GTEST_SKIP() << "running with rights that ignore file permissions";
    EXPECT_FALSE(WritePrivateProfileStringA("Option", "Top", "2", f));
    EXPECT_EQ(dir.read("ro.ini"), before);
}

TEST(Profile, CoreFunctionsAgreeOnAwkwardBytes) {
    // Invalid code page 932 bytes, a NUL and a last line without its end survive a write
    // elsewhere in the file.
    const QByteArray content =
        QByteArray("[Option]\r\nA=") + QByteArray("\x81\x00\xff", 3) + QByteArray("\r\nB=2");
    // The bytes after "A=" were given with their length, since the NUL would otherwise end the
    // literal early.
    const std::optional<QByteArray> out = ProfileWithValue(
        content, QStringLiteral("Option"), QStringLiteral("C"), QStringLiteral("3"));
    ASSERT_TRUE(out.has_value());
    EXPECT_EQ(*out, content + QByteArray("\r\nC=3\r\n"));
    // B follows the line with the invalid bytes, so finding it shows that they did not swallow the
    // line end.
    EXPECT_EQ(ProfileValue(*out, QStringLiteral("option"), QStringLiteral("b")),
              QStringLiteral("2"));
    EXPECT_EQ(ProfileValue(*out, QStringLiteral("option"), QStringLiteral("c")),
              QStringLiteral("3"));
    EXPECT_FALSE(ProfileValue(*out, QStringLiteral("option"), QStringLiteral("d")).has_value());
}

TEST(Profile, RefusesWhatIsNotAPlainFileOrTooLarge) {
    TempDir dir;
    const QByteArray settings = "[Option]\r\nTop=1\r\n";
    // Opening a FIFO for reading normally waits for a writer. With none here, a plain blocking
    // open would hang the test.
    const QString fifo = dir.file(QStringLiteral("fifo.ini"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    // /dev/zero has no end, so reading it to the end would not finish. Being a link, it also
    // checks that the target decides.
    const QString zero = dir.file(QStringLiteral("zero.ini"));
    ASSERT_TRUE(QFile::link(QStringLiteral("/dev/zero"), zero));
    // The valid settings come first, so a reader that just cut the file at the limit would find
    // Top. The size is 17 bytes over.
    const QString huge =
        dir.write(QStringLiteral("huge.ini"), settings + QByteArray(MaxProfileSize, ';'));
    const QString folder = dir.mkdir(QStringLiteral("folder.ini"));
    for (const QString& f : {fifo, zero, huge, folder}) {
        SCOPED_TRACE(f.toStdString());
        // Starts non-empty to prove that a refusal clears the buffer and leaves no stale content
        // with the caller.
        QByteArray content = "left over";
        EXPECT_EQ(ReadProfileFile(f, content), ProfileRead::Refused);
        EXPECT_TRUE(content.isEmpty());
        EXPECT_EQ(get(f, "Option", "Top"), "<none>");
        QString error;
        EXPECT_FALSE(WritePrivateProfileStringA("Option", "Top", "2", f, &error));
        EXPECT_EQ(error,
                  QStringLiteral("通常のファイルでないか、設定ファイルとしては大きすぎます。"));
    }
    // Each is left as it was.
    struct stat st {};
    // lstat looks at the name itself, so a regular file put in place of the FIFO would be noticed.
    ASSERT_EQ(::lstat(QFile::encodeName(fifo).constData(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
    EXPECT_EQ(QFileInfo(zero).symLinkTarget(), QStringLiteral("/dev/zero"));
    EXPECT_EQ(QFileInfo(huge).size(), settings.size() + MaxProfileSize);
    EXPECT_TRUE(dir.read(QStringLiteral("huge.ini")).startsWith(settings));

    // Up to the limit a file is a settings file.
    const QByteArray padding = "\r\n;" + QByteArray(MaxProfileSize - settings.size() - 3, ';');
    // The padding is 3 bytes plus MaxProfileSize - 17 - 3, which with the 17 bytes of settings
    // comes to exactly the limit. Replacing 1 by 2 keeps that size, so the file can still be read
    // afterwards.
    const QString full = dir.write(QStringLiteral("full.ini"), settings + padding);
    ASSERT_EQ(QFileInfo(full).size(), MaxProfileSize);
    EXPECT_EQ(get(full, "Option", "Top"), "1");
    EXPECT_TRUE(WritePrivateProfileStringA("Option", "Top", "2", full));
    EXPECT_EQ(get(full, "Option", "Top"), "2");
}

TEST(Profile, ByteOrderMarkEmptyKeyNameAndDefaultBlanks) {
    TempDir dir;
    const QByteArray bom = "\xEF\xBB\xBF";
    const QString f =
        dir.write(QStringLiteral("bom.ini"), bom + "[Option]\r\nTop=1\r\n=nameless\r\n");
    // If the mark were taken as part of the first line, the "[Option]" header would go
    // unrecognised.
    EXPECT_EQ(get(f, "Option", "Top"), "1");
    // The line "=nameless" has an empty key. It can be read, with blanks in the request trimmed
    // away, while a write to a blank key is refused.
    EXPECT_EQ(get(f, "Option", ""), "nameless");
    EXPECT_EQ(get(f, "Option", "  "), "nameless");
    ASSERT_TRUE(WritePrivateProfileStringA("Option", "Top", "2", f));
    ASSERT_TRUE(WritePrivateProfileStringA("Option", "Left", "3", f));
    EXPECT_EQ(dir.read(QStringLiteral("bom.ini")),
              bom + "[Option]\r\nTop=2\r\n=nameless\r\nLeft=3\r\n");

    // Only trailing blanks of the default go.
    EXPECT_EQ(GetPrivateProfileStringA("Option", "Missing", "  a b \t ", f), "  a b");
    EXPECT_EQ(GetPrivateProfileStringA("Option", "Missing", " ", f), "");
    EXPECT_EQ(GetPrivateProfileStringA("Option", "Top", " ", dir.file("none.ini")), "");
}

// Shared by the two tests below, which both expect exactly these bytes after a failed save.
const QByteArray SmallSettings = "[Option]\r\nTop=1\r\nFilePath=\r\n";

TEST(Profile, FullDiskLeavesTheOldFileByteForByte) {
    FullDisk disk;
    if (!disk.available())
        GTEST_SKIP() << disk.reason().toStdString();
    const QString f = disk.file(QStringLiteral("Tanabx.ini"));
    // The old file has to be in place before the disk is filled, as there is no room for it later.
    disk.put(QStringLiteral("Tanabx.ini"), SmallSettings);
    disk.fill();
    QString error;
    // The value takes the content from 28 bytes to over 8000, so the save needs space that the
    // disk no longer has.
    EXPECT_FALSE(WritePrivateProfileStringA("Option", "FilePath",
                                            "/" + QString(8000, QLatin1Char('p')), f, &error));
    EXPECT_EQ(error, QStringLiteral("No space left on device"));
    QFile file(f);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), SmallSettings);
}

TEST(Profile, FailingSaveStepLeavesTheOldFileByteForByte) {
    TempDir dir;
    const QString f = dir.write(QStringLiteral("Tanabx.ini"), SmallSettings);
    // Walks through the steps of a save up to the final rename. A failure at any of them must
    // leave the old file under its name.
    for (SafeFileStep step : {SafeFileStep::Create, SafeFileStep::Write, SafeFileStep::Sync,
                              SafeFileStep::Close, SafeFileStep::Rename}) {
        SCOPED_TRACE(int(step));
        // The hook returns an errno value to make a step fail, or 0 to let it go ahead.
        SetSafeFileFault([step](SafeFileStep s, const QString&) { return s == step ? EIO : 0; });
        QString error;
        EXPECT_FALSE(WritePrivateProfileStringA("Option", "Top", "2", f, &error));
        // Cleared before the checks, so that the fault does not carry over into the next round or
        // a later test.
        SetSafeFileFault({});
        EXPECT_EQ(error, SystemErrorText(EIO));
        EXPECT_EQ(dir.read(QStringLiteral("Tanabx.ini")), SmallSettings);
    }
}

// Setting one key rewrites the whole file. Unless reading and replacing happen as one unit, a
// writer puts back content that lacks a key another thread has just added, and some of the 160
// keys vanish.
TEST(Profile, ConcurrentWritersOfOtherKeysLoseNothing) {
    TempDir dir;
    const QString f = dir.write(QStringLiteral("Tanabx.ini"), "[Option]\r\n");
    constexpr int writers = 4;
    constexpr int keysEach = 40;
    std::vector<std::thread> threads;
    // w and f are captured by value, since the loop changes w while the threads already run.
    for (int w = 0; w < writers; ++w)
        threads.emplace_back([w, f] {
            for (int k = 0; k < keysEach; ++k)
                WritePrivateProfileStringA("Option", QStringLiteral("K%1_%2").arg(w).arg(k),
                                           QString::number(k), f);
        });
    // The threads do not check their own results; the values are read back only after every writer
    // has finished.
    for (std::thread& t : threads)
        t.join();
    for (int w = 0; w < writers; ++w)
        for (int k = 0; k < keysEach; ++k)
            EXPECT_EQ(get(f, "Option", QStringLiteral("K%1_%2").arg(w).arg(k)), QString::number(k))
                << w << "/" << k;
}
