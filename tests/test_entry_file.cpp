// The entry file's bytes: writing, reading back, refusing what cannot be stored.

#include "entries/EntryFile.h"
#include "entries/EntryList.h"
#include "platform/runtime/ListItems.h"
#include "platform/runtime/Services.h"
#include "support/ScriptedServices.h"
#include "support/TempDir.h"

#include <QDir>
#include <gtest/gtest.h>

#include <cstdio>
#include <sys/stat.h>

namespace {

// A refusal is recorded as a failure but does not stop the test, so the caller still gets whatever
// was put in out and its own comparison fails beside it.
QByteArray format(const std::vector<Entry>& entries) {
    QByteArray out;
    EXPECT_TRUE(FormatEntryFile(entries, out));
    return out;
}

// Flattens a list into one string, so two lists compare in a single EXPECT_EQ and a mismatch
// prints both in full. An entry titled t of kind 2 with path /p becomes [t|2|/p]. Only title, kind
// and path take part; other fields of Entry are not compared.
std::string show(const std::vector<Entry>& entries) {
    std::string s;
    for (const Entry& e : entries)
        s += "[" + e.title.toStdString() + "|" + std::to_string(e.kind) + "|" +
             e.path.toStdString() + "]";
    return s;
}

// Builds a list item in the layout WriteEntryList reads: the title as the item's text, the kind in
// its tag and the path in sub-item 2. The key is numbered from the count before the add, so the
// first item gets KEY@1.
void addItem(platform::ListItems& items, const QString& title, qint16 kind, const QString& path) {
    platform::ListItem* item = items.Add(QStringLiteral("KEY@%1").arg(items.Count() + 1), title);
    item->SetTag(kind);
    item->SetSubItems(2, path);
}

} // namespace

// Pins when a field gets quotes: blanks at either end, a comma or a line end inside it. A quote
// further inside does not call for them, so say "hi" is written bare. Fields are never trimmed,
// and an empty title or path leaves nothing between its separators.
TEST(EntryFileFormat, WritesLinesByteForByte) {
    struct Case {
        std::vector<Entry> entries;
        QByteArray bytes;
    } cases[] = {
        {{{QStringLiteral("メモ"), 2, QStringLiteral("C:\\memo.txt")}},
         QByteArray::fromHex("838183822C322C433A5C6D656D6F2E7478740D0A")},
        {{}, QByteArray()},
        {{{QStringLiteral("  t  "), 1, QStringLiteral(" /p q ")}}, "\"  t  \",1,\" /p q \"\r\n"},
        {{{QStringLiteral("report.txt "), 2, QStringLiteral("/d/report.txt ")}},
         "\"report.txt \",2,\"/d/report.txt \"\r\n"},
        {{{QStringLiteral("two\r\nlines"), 2, QStringLiteral("/p\n")}},
         "\"two\r\nlines\",2,\"/p\n\"\r\n"},
        {{{QStringLiteral("a,b"), 2, QStringLiteral("/x,y")}}, "\"a,b\",2,\"/x,y\"\r\n"},
        {{{QStringLiteral("say \"hi\""), -5, QStringLiteral("/p")}}, "say \"hi\",-5,/p\r\n"},
        {{{QStringLiteral("a"), 1, QStringLiteral("/a")}, {QString(), 0, QString()}},
         "a,1,/a\r\n,0,\r\n"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(format(c.entries), c.bytes) << show(c.entries);
}

// All entries go through one file, so a field that ended in the wrong place would also spoil the
// entries after it. The kinds include -32768 and 32767, the two ends of qint16.
TEST(EntryFileFormat, WhatIsWrittenReadsBack) {
    const std::vector<Entry> entries = {
        {QStringLiteral("メモ帳"), 2, QStringLiteral("/home/user/メモ.txt")},
        {QStringLiteral("a, b, c"), 1, QStringLiteral("/srv/one,two")},
        {QStringLiteral("12\" ruler"), 9, QStringLiteral("/data/list.TBX")},
        {QStringLiteral("tab\there"), -32768, QStringLiteral("\t/odd")},
        {QStringLiteral("  padded  "), 32767, QStringLiteral("  /padded/path  ")},
        {QString(), 0, QString()},
        {QStringLiteral("   "), 2, QStringLiteral(" ")},
        {QStringLiteral("ｶﾀｶﾅ ①"), 5, QStringLiteral("C:\\Program Files\\x.exe")},
        {QStringLiteral("line\r\nbreak, and comma"), 2, QStringLiteral("/a\rb\nc")},
        {QStringLiteral("end \""), 2, QStringLiteral("/p\"q")},
    };
    EXPECT_EQ(show(ParseEntryFile(format(entries))), show(entries));
}

// The format has no escape for a quote. A field that starts with one, even after blanks, would be
// read as quoted, and a field that needs quotes for a comma, blank or line end would stop at a
// quote inside it. The remaining refusals are characters that code page 932 cannot hold, and
// U+FFFD, which the reader puts in place of bytes it cannot decode.
TEST(EntryFileFormat, RefusesFieldsThatCannotReadBack) {
    const QString unstorable[] = {
        QStringLiteral("\"quoted"),
        QStringLiteral("   \"quoted after spaces"),
        QStringLiteral("comma, and \" quote"),
        QStringLiteral("café"),
        QStringLiteral("yen ¥"),
        QStringLiteral("smile 😀"),
        QStringLiteral("two\nlines \"quoted\""),
        QStringLiteral(" \"blank in front"),
        QStringLiteral("blank behind \" "),
        QStringLiteral("\uFFFD"),
    };
    for (const QString& field : unstorable)
        EXPECT_FALSE(FieldStoreProblem(field).isEmpty()) << field.toStdString();
    // ab"c passes because nothing in it calls for quotes, so the inner quote is read as plain
    // text. The last field holds a control character and a private-use one, which are accepted
    // although neither is printable.
    const QString storable[] = {QStringLiteral("a,b"),         QStringLiteral("ab\"c"),
                                QStringLiteral("メモ"),        QString(),
                                QStringLiteral("  x  "),       QStringLiteral("two\nlines"),
                                QStringLiteral("\u0080\uF8F3")};
    for (const QString& field : storable)
        EXPECT_TRUE(FieldStoreProblem(field).isEmpty()) << field.toStdString();

    QByteArray out;
    EntryStoreProblem problem;
    EXPECT_FALSE(FormatEntryFile({{QStringLiteral("ok"), 2, QStringLiteral("/ok")},
                                  {QStringLiteral("fine"), 2, QStringLiteral("/café")}},
                                 out, &problem));
    // The index counts from zero, so 1 is the second entry. Its title can be stored, which leaves
    // the path as the field to blame.
    EXPECT_EQ(problem.index, 1);
    EXPECT_TRUE(problem.inPath);
    EXPECT_FALSE(problem.reason.isEmpty());
}

// A quoted field keeps its blanks and line ends up to the next quote, and text between that quote
// and the comma is dropped. With no later quote it ends at its line instead: "abc then 2,/p on the
// next line gives title abc, kind 2, path /p. A line end separates fields just as a comma does, so
// a record may span lines.
TEST(EntryFileReader, ReadingRules) {
    const QString Cut = QStringLiteral("最後のエントリが途中で切れています。");
    const QString Nul = QStringLiteral("NUL 文字を含む行を読み飛ばしました。");
    struct Case {
        const char* what;
        QByteArray bytes;
        // A kind has to be a number as a whole and fit qint16, or it becomes 0: 2x and 40000 both
        // do. Fractions round to the nearest integer with halves going to the even one, so 2.6
        // gives 3, 1.5 gives 2 and 2.5 also gives 2.
        std::vector<Entry> entries;
        // A record counts as cut when the input ends before its path begins: b,2 is dropped, while
        // a,2, is kept with an empty path. A line holding a NUL is skipped whole and the lines
        // after it are still read. When both happen the two texts are joined, NUL first, with
        // nothing between them.
        QString dropped = {}; // why records were dropped; empty when every one was taken
    } cases[] = {
        {"quoted fields", "\"a,b\",2,\"/x,y\"\r\n", {{"a,b", 2, "/x,y"}}},
        {"spaces around fields", "  t  ,  2  ,  /p q  \r\n", {{"t", 2, "/p q"}}},
        {"quoted keeps spaces, drops what follows", "\" a \"x , 1,/p\r\n", {{" a ", 1, "/p"}}},
        {"quote inside a field", "ab\"c,2,/p\r\n", {{"ab\"c", 2, "/p"}}},
        {"unclosed quote ends at the line", "\"abc\r\n2,/p\r\n", {{"abc", 2, "/p"}}},
        {"quoted field across line ends",
         "\"a\r\nb\",2,/x\r\nc,2,/y\r\n",
         {{"a\r\nb", 2, "/x"}, {"c", 2, "/y"}}},
        {"quoted field runs to the next quote",
         "\"a,2,/x\r\nb\",2,/y\r\n",
         {{"a,2,/x\r\nb", 2, "/y"}}},
        {"kinds",
         "a,abc,/a\r\nb,2x,/b\r\nc,40000,/c\r\nd,-32768,/d\r\ne,+7,/e\r\nf,,/f\r\ng,\"9\",/g\r\n"
         "h,2.6,/h\r\ni,1.5,/i\r\nj,2.5,/j\r\n",
         {{"a", 0, "/a"},
          {"b", 0, "/b"},
          {"c", 0, "/c"},
          {"d", -32768, "/d"},
          {"e", 7, "/e"},
          {"f", 0, "/f"},
          {"g", 9, "/g"},
          {"h", 3, "/h"},
          {"i", 2, "/i"},
          {"j", 2, "/j"}}},
        {"LF line ends", "a,1,/a\nb,2,/b\n", {{"a", 1, "/a"}, {"b", 2, "/b"}}},
        {"no line end at the end", "a,1,/a\r\nb,2,/b", {{"a", 1, "/a"}, {"b", 2, "/b"}}},
        {"blank lines",
         "\r\n\r\na,1,/a\r\n\r\n  \r\nb,2,/b\r\n\r\n",
         {{"a", 1, "/a"}, {"b", 2, "/b"}}},
        {"record cut short after the kind", "a,1,/a\r\nb,2\r\n", {{"a", 1, "/a"}}, Cut},
        {"record cut short after the title", "a,1,/a\r\nb", {{"a", 1, "/a"}}, Cut},
        {"record cut short without a line end", "a,1,/a\r\nb,2", {{"a", 1, "/a"}}, Cut},
        {"NUL bytes in a record",
         QByteArrayLiteral("a,1,/a\r\nb\0,2,/b\r\nc,2,/c\0\0\r\nd,2,/d\r\n"),
         {{"a", 1, "/a"}, {"d", 2, "/d"}},
         Nul},
        {"room reserved and never written",
         QByteArrayLiteral("a,1,/a\r\n\0\0\0\0"),
         {{"a", 1, "/a"}},
         Nul},
        {"NUL line then a cut record",
         QByteArrayLiteral("\0\0\r\na,1,/a\r\nb,2\r\n"),
         {{"a", 1, "/a"}},
         Nul + Cut},
        {"empty path after a comma", "a,2,", {{"a", 2, ""}}},
        {"a record across lines", "a\r\n2\r\n/p\r\n", {{"a", 2, "/p"}}},
        {"empty file", "", {}},
        {"only line ends", "\r\n\n\r", {}},
        {"code page 932",
         QByteArray::fromHex("838183822C322C433A5C6D656D6F2E7478740D0A"),
         {{QStringLiteral("メモ"), 2, "C:\\memo.txt"}}},
        {"bytes that form no character", "\x81,2,/p\r\n", {{QStringLiteral("\uFFFD"), 2, "/p"}}},
    };
    for (const Case& c : cases) {
        // Filled beforehand so that a parse which drops nothing has to clear the text, not just
        // leave it alone.
        QString dropped = QStringLiteral("left over");
        EXPECT_EQ(show(ParseEntryFile(c.bytes, &dropped)), show(c.entries)) << c.what;
        EXPECT_EQ(dropped, c.dropped) << c.what;
    }
}

TEST(EntryFileReader, ReportsFilesThatCannotBeRead) {
    TempDir dir;
    const QString fifo = dir.file(QStringLiteral("pipe.tbx"));
    // Nothing opens the writing end, so an ordinary blocking open for reading would hang the test
    // here. Mode 0600 lets the owner read the pipe, so a refusal does not come from its
    // permissions.
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    // A pipe must be refused, not waited on.
    for (const QString& path :
         {dir.file(QStringLiteral("missing.tbx")), dir.mkdir("folder.tbx"), fifo}) {
        // The stale entry shows that a failed read empties the caller's list, so old entries
        // cannot pass for the content of the file that failed.
        std::vector<Entry> entries{{"left over", 2, "/x"}};
        QString error;
        EXPECT_FALSE(ReadEntryFile(path, entries, &error)) << path.toStdString();
        EXPECT_TRUE(entries.empty());
        EXPECT_FALSE(error.isEmpty());
    }
    std::vector<Entry> entries;
    EXPECT_TRUE(ReadEntryFile(dir.write("ok.tbx", "a,1,/a\r\n"), entries));
    EXPECT_EQ(entries.size(), 1u);
}

TEST(EntryFileWriter, RefusedEntryLeavesOldFileAndIsNamed) {
    TempDir dir;
    const QString path = dir.write("list.tbx", "old,2,/old\r\n");
    platform::ListItems items;
    addItem(items, QStringLiteral("first"), 2, QStringLiteral("/first"));
    // The katakana title can be stored; only the é in the path stops the save. The items around it
    // are fine, so the message has to pick out this one.
    addItem(items, QStringLiteral("カフェ"), 2, QStringLiteral("/home/café.txt"));
    addItem(items, QStringLiteral("third"), 1, QStringLiteral("/third"));
    // Not handed to WriteEntryList, yet it collects the message that call shows, so it has to
    // exist before the call.
    ScriptedServices services;
    EXPECT_FALSE(WriteEntryList(items, path));
    // One bad entry refuses the whole save: the first item is not written either, and the old
    // bytes stay as they were.
    EXPECT_EQ(dir.read("list.tbx"), QByteArray("old,2,/old\r\n"));
    // An assertion, because the next line indexes the first message and must not run on an empty
    // list.
    ASSERT_EQ(services.messages().size(), 1u);
    const ServiceCall msg = services.messages()[0];
    EXPECT_EQ(msg.style, platform::MB_ICONERROR | platform::MB_OK);
    // The message counts from one, unlike the index in EntryStoreProblem: the item at index 1 is
    // shown as 2.
    EXPECT_TRUE(msg.text.contains(QStringLiteral("2 番目"))) << msg.text.toStdString();
    EXPECT_TRUE(msg.text.contains(QStringLiteral("カフェ")));
    EXPECT_TRUE(msg.text.contains(QStringLiteral("/home/café.txt")));
    EXPECT_TRUE(msg.text.contains(path));
}

// A read and a save record the identity of the file that holds those bytes, so that the
// next save's check needs no second read of it.
TEST(EntryFileWriter, ReadAndSaveRecordTheFilesIdentity) {
    TempDir dir;
    const QString path = dir.write("list.tbx", "a,2,/a\r\n");
    std::vector<Entry> entries;
    ASSERT_TRUE(ReadEntryFile(path, entries));
    EXPECT_EQ(LastSeenEntryFile(path).stamp.identity, platform::IdentityOf(path));
    // Two identities that were both unknown could also compare equal, so the match above proves
    // little without this.
    EXPECT_TRUE(LastSeenEntryFile(path).stamp.identity.known);

    const QByteArray bytes = "b,2,/b\r\nc,2,/c\r\n";
    ASSERT_TRUE(SaveEntryFile(path, bytes));
    // Held as a copy, so the later checks compare the path with the state just after this save.
    const platform::FileStamp saved = LastSeenEntryFile(path).stamp;
    EXPECT_EQ(saved.identity, platform::IdentityOf(path));
    // Two lines of 8 bytes make 16. The replacement below is also 16 bytes long, so size alone
    // could not reveal the change.
    EXPECT_EQ(saved.identity.size, bytes.size());
    EXPECT_FALSE(platform::ChangedSince(path, saved));
    // Another program puts as many other bytes in its place, as editors save.
    dir.write("other.tbx", "x,2,/b\r\nc,2,/c\r\n");
    // The rename puts a different file under the same path, which ChangedSince has to notice
    // although the length matches.
    ASSERT_EQ(::rename(QFile::encodeName(dir.file(QStringLiteral("other.tbx"))).constData(),
                       QFile::encodeName(path).constData()),
              0);
    EXPECT_TRUE(platform::ChangedSince(path, saved));
}

TEST(EntryFileWriter, ReplacesTheFileOrReportsWhyNot) {
    TempDir dir;
    platform::ListItems items;
    ScriptedServices services;
    const QString path = dir.write("list.tbx", "old,2,/old\r\n");

    // Saving an empty list leaves an empty file in place of the old one; it neither deletes the
    // file nor keeps the old entries.
    EXPECT_TRUE(WriteEntryList(items, path));
    EXPECT_TRUE(QFileInfo::exists(path));
    EXPECT_EQ(dir.read("list.tbx"), QByteArray());

    addItem(items, QStringLiteral("メモ"), 2, QStringLiteral("C:\\memo.txt"));
    // Kind 0 is written like other kinds, so such an entry is not lost on saving.
    addItem(items, QStringLiteral("broken"), 0, QStringLiteral("/gone"));
    EXPECT_TRUE(WriteEntryList(items, path));
    EXPECT_EQ(dir.read("list.tbx"),
              QByteArray::fromHex("838183822C322C433A5C6D656D6F2E7478740D0A") +
                  "broken,0,/gone\r\n");
    // Nothing but the file itself is left in its folder.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden),
              QStringList{QStringLiteral("list.tbx")});
    // Both saves so far succeeded without a message, which also means the single message counted
    // below comes from the failing save alone.
    EXPECT_TRUE(services.messages().empty());

    // The parent folder does not exist, so the save fails on the file system while the entries
    // themselves can all be stored, as the save above showed.
    const QString unwritable = dir.file(QStringLiteral("no-such-folder/list.tbx"));
    EXPECT_FALSE(WriteEntryList(items, unwritable));
    ASSERT_EQ(services.messages().size(), 1u);
    EXPECT_TRUE(services.messages()[0].text.contains(unwritable));
    EXPECT_EQ(services.messages()[0].style, platform::MB_ICONERROR | platform::MB_OK);
}
