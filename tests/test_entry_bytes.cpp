// Entries go back to their file with the bytes they came with: bytes code page 932 cannot
// decode, characters it has two codes for, a byte-order mark, blanks at the ends of a
// field, fields across lines.

#include "entries/EntryChecks.h"
#include "entries/EntryFile.h"
#include "entries/EntryList.h"
#include "platform/desktop/Cp932.h"
#include "platform/runtime/ListImages.h"
#include "platform/runtime/ListItems.h"
#include "support/ImageLists.h"
#include "support/ScriptedServices.h"
#include "support/TempDir.h"

#include <future>
#include <gtest/gtest.h>

using namespace platform;

namespace {

// Passes `problem` on to the writer and turns a refusal into the text "(refused)", so an expected
// refusal and expected bytes can sit in the same field of a case and be compared in one check.
QByteArray format(const std::vector<Entry>& entries, EntryStoreProblem* problem = nullptr) {
    QByteArray out;
    if (!FormatEntryFile(entries, out, problem))
        return "(refused)";
    return out;
}

} // namespace

// Each case is checked in both directions. Bytes with no character of their own get private code
// points, such as 0xA0 as U+F8F0 and 0xFF as U+F8F3, so they are not lost in the text. In the case
// with 0x80 between two double-byte characters, that byte must neither take the next 0x83 as its
// trail nor upset the pairing after it.
TEST(Cp932, SingleBytesDecodeAndEncodeBack) {
    struct Case {
        QByteArray bytes;
        QString text;
    } cases[] = {
        {"\x80", QStringLiteral("\u0080")},
        {"\xA0", QStringLiteral("\uF8F0")},
        {"\xFD", QStringLiteral("\uF8F1")},
        {"\xFE", QStringLiteral("\uF8F2")},
        {"\xFF", QStringLiteral("\uF8F3")},
        {"Caf\xFF", QStringLiteral("Caf\uF8F3")},
        {"\x83\x81\x80\x83\x82", QStringLiteral("メ\u0080モ")},
        {"\xF0\x40", QStringLiteral("\uE000")}, // user-defined area
    };
    for (const Case& c : cases) {
        EXPECT_EQ(FromAnsi(c.bytes), c.text) << c.bytes.toHex().constData();
        // Starts out false, so a ToAnsi that leaves the flag alone fails the check below.
        bool ok = false;
        EXPECT_EQ(ToAnsi(c.text, &ok), c.bytes) << c.bytes.toHex().constData();
        EXPECT_TRUE(ok) << c.bytes.toHex().constData();
    }
}

// Only the byte that cannot be read is replaced; what follows is read afresh. 0x85 0x40 gives
// U+FFFD and then "@", and the blank after a lone 0x81 stays a blank.
TEST(Cp932, BytesThatFormNoCharacterShowAsReplacementCharacters) {
    struct Case {
        QByteArray bytes;
        QString text;
    } cases[] = {
        {"Caf\x85\x40", QStringLiteral("Caf\uFFFD@")}, // a code no character has
        {"a\x81", QStringLiteral("a\uFFFD")},          // lead byte cut short
        {"\x81 b", QStringLiteral("\uFFFD b")},        // lead byte without its trail
        {"\xEF\xBB\xBF", QStringLiteral("\uFFFDｻｿ")},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(FromAnsi(c.bytes), c.text) << c.bytes.toHex().constData();
        // U+FFFD has no code in the code page, so such text cannot be turned back into bytes. That
        // is why entries have to carry the original bytes beside their text.
        EXPECT_FALSE(CanEncodeAnsi(c.text)) << c.bytes.toHex().constData();
    }
}

// The cheap answer to "do these bytes come back from their text?" against the full round
// trip, for every single byte and every pair of bytes a double-byte character can have.
TEST(Cp932, ExactDecodingIsToldForEveryCode) {
    std::vector<QByteArray> codes;
    // The counters are int because an unsigned 8-bit one would wrap at 0xFF and never end the
    // loop.
    for (int b = 0x80; b <= 0xFF; ++b)
        codes.push_back(QByteArray(1, char(b)));
    // The ranges are wider than the valid double-byte codes on purpose: a first byte such as 0xB1
    // is a katakana by itself, so its pairs are read as two characters and test that path too.
    for (int lead = 0x81; lead <= 0xFC; ++lead)
        for (int trail = 0x40; trail <= 0xFC; ++trail)
            codes.push_back(QByteArray{char(lead), char(trail)});
    // Counts the codes that do not come back. If there were none, the comparison in the loop would
    // hold even for a decoder that calls everything exact.
    int inexact = 0;
    for (const QByteArray& code : codes) {
        bool exact = false;
        const QString text = FromAnsi(code, exact);
        QByteArray again;
        // A code can fail in two ways: its text has no encoding at all, as with U+FFFD, or it
        // encodes to a different code for the same character, as 0xFA54 does.
        const bool roundTrip = ToAnsi(text, again) && again == code;
        EXPECT_EQ(exact, roundTrip) << code.toHex().constData();
        inexact += exact ? 0 : 1;
    }
    EXPECT_GT(inexact, 0);
    // Starts out true here, so FromAnsi has to clear it for the check to pass.
    bool exact = true;
    FromAnsi(QByteArray("\xFA\x54"), exact); // ¬, written 0x81CA
    EXPECT_FALSE(exact);
}

// Every list that reads writes back to the bytes it was read from, as long as they are in
// the writer's own form.
TEST(EntryBytes, UntouchedEntriesWriteBackByteForByte) {
    // The second file puts a lead byte right before a comma and another right before a line end;
    // if either took the next byte as its trail, fields or lines would run together. The quoted
    // fields hold a blank at an end, a comma or a line break, and a bare line feed inside one must
    // not grow into CR LF.
    const QByteArray files[] = {
        "Caf\x85\x40,2,/p/\x85\x40.txt\r\n",
        "\x81,2,/p\x82\r\nplain,1,/plain\r\n",
        "\xEF\xBB\xBFtitle,2,/x\r\nb,2,/y\r\n",
        " \xEF\xBB\xBFnot a mark,2,/x\r\n",
        "\xEE\xF9,2,/a\r\n\xFA\x54,2,/b\r\n\x81\xCA,2,/c\r\n", // one character, three codes
        "\x80\xA0\xFD\xFE\xFF,2,/x\r\n",
        "\" a \",2,\" /report.txt \"\r\n",
        "\"a\r\nb\",2,\"/x\ny\"\r\n",
        "\"\x85\x40,x\",2,/x\r\n",
        "\"\x85\x40 \",2,/x\r\n",
    };
    for (const QByteArray& bytes : files) {
        const std::vector<Entry> entries = ParseEntryFile(bytes);
        EXPECT_FALSE(entries.empty()) << bytes.toHex().constData();
        EXPECT_EQ(format(entries), bytes) << bytes.toHex().constData();
    }
}

// The byte fields stay empty when encoding the text gives the same bytes. The path "/\xFA\x54"
// decodes without loss of meaning but would be written as 0x81CA, so its bytes are kept as well.
// The mark goes into `lead`, not into the title.
TEST(EntryBytes, BytesAreKeptOnlyWhereTheTextWouldNotGiveThemBack) {
    const std::vector<Entry> entries =
        ParseEntryFile("\xEF\xBB\xBF\x83\x81\x83\x82,2,/x\r\nCaf\x85\x40,2,/\xFA\x54\r\n");
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].title, QStringLiteral("メモ"));
    EXPECT_TRUE(entries[0].titleBytes.isEmpty());
    EXPECT_EQ(entries[0].lead, QByteArray("\xEF\xBB\xBF"));
    EXPECT_EQ(entries[1].title, QStringLiteral("Caf\uFFFD@"));
    EXPECT_EQ(entries[1].titleBytes, QByteArray("Caf\x85\x40"));
    EXPECT_EQ(entries[1].pathBytes, QByteArray("/\xFA\x54"));
    EXPECT_TRUE(entries[1].lead.isEmpty());

    // Built from the text and kind alone, so the kept bytes can only come from the packed form.
    Entry unpacked{entries[1].title, 2, entries[1].path};
    UnpackEntryBytes(PackEntryBytes(entries[1]), unpacked);
    EXPECT_EQ(unpacked, entries[1]);
    EXPECT_TRUE(PackEntryBytes(Entry{QStringLiteral("a"), 2, QStringLiteral("/a")}).isEmpty());
}

// The edits change the text or kind and leave the byte fields behind, now out of date. The writer
// must therefore use kept bytes only while they still belong to the text, field by field: a new
// path does not cost the title its bytes.
TEST(EntryBytes, EditedFieldsAreWrittenFromTheirText) {
    const QByteArray file = "\xEF\xBB\xBF"
                            "Caf\x85\x40,2,/p\x85\x40\r\n"
                            "ok,2,/ok\r\n";
    struct Case {
        const char* what;
        void (*edit)(std::vector<Entry>&);
        QByteArray bytes; // "(refused)" when the save must be refused
        // Counts entries from 0. The -1 is also checked after a save that succeeds, so it relies
        // on a fresh EntryStoreProblem holding -1 that the writer leaves in place.
        qsizetype refusedIndex = -1;
        bool refusedInPath = false;
    } cases[] = {
        {"path edited, title kept",
         [](std::vector<Entry>& e) { e[0].path = QStringLiteral("/new"); },
         "\xEF\xBB\xBF"
         "Caf\x85\x40,2,/new\r\nok,2,/ok\r\n"},
        {"title edited into text the code page holds",
         [](std::vector<Entry>& e) { e[0].title = QStringLiteral("カフェ"); },
         "\xEF\xBB\xBF\x83\x4A\x83\x74\x83\x46,2,/p\x85\x40\r\nok,2,/ok\r\n"},
        {"title edited, still holding an undecodable byte",
         [](std::vector<Entry>& e) { e[0].title += QLatin1Char('!'); }, "(refused)", 0, false},
        {"another entry edited into text the code page cannot hold",
         [](std::vector<Entry>& e) { e[1].path = QStringLiteral("/café"); }, "(refused)", 1, true},
        {"entries swapped: the mark stays at the start",
         [](std::vector<Entry>& e) { std::swap(e[0], e[1]); },
         "\xEF\xBB\xBFok,2,/ok\r\nCaf\x85\x40,2,/p\x85\x40\r\n"},
        {"kind changed", [](std::vector<Entry>& e) { e[0].kind = 0; },
         "\xEF\xBB\xBF"
         "Caf\x85\x40,0,/p\x85\x40\r\nok,2,/ok\r\n"},
    };
    for (const Case& c : cases) {
        // Parsed anew for each case, since the edit changes the entries.
        std::vector<Entry> entries = ParseEntryFile(file);
        ASSERT_EQ(entries.size(), 2u);
        c.edit(entries);
        EntryStoreProblem problem;
        EXPECT_EQ(format(entries, &problem), c.bytes) << c.what;
        EXPECT_EQ(problem.index, c.refusedIndex) << c.what;
        if (c.refusedIndex >= 0) {
            EXPECT_EQ(problem.inPath, c.refusedInPath) << c.what;
            EXPECT_FALSE(problem.reason.isEmpty()) << c.what;
        }
    }
}

namespace {

class EntryListBytes : public ::testing::Test, protected PresetImageLists {
protected:
    TempDir dir;
    ListItems items;
    qint32 lastItemNo = 0;
    // Declared after the items and the counter it is built from, because members are initialised
    // in that order; the image lists come from the base class and exist before both.
    EntryListState state{items, icon32, icon16, lastItemNo};
    ScriptedServices services;
};

} // namespace

TEST_F(EntryListBytes, ListWithUndecodableBytesSavesAfterAnEdit) {
    const QString doc = dir.write(QStringLiteral("doc.txt"), "x");
    const QByteArray docBytes = QFile::encodeName(doc);
    // The kinds already agree with what the look-ups will find: 2 for the file that exists, 0 for
    // the two missing paths. Otherwise the answers would change the kinds and the saved bytes
    // would differ for that reason alone.
    const QByteArray original = "\xEF\xBB\xBF"
                                "Caf\xFF\x85\x40,0,/gone/\x81\r\n"
                                "doc,2," +
                                docBytes +
                                "\r\n"
                                "\x83\x81\x83\x82\x81,0,/gone/\x80\r\n";
    // Loaded from the entries read, and as the window does it: read into items on a
    // worker, then put in a slice at a time.
    for (const bool intoItems : {false, true}) {
        SCOPED_TRACE(intoItems ? "read into items" : "read as entries");
        // Each round expects exactly one message at its end, so those of the round before must go.
        // The list file is written again for the same reason: the first round leaves it edited.
        services.clear();
        const QString path = dir.write(QStringLiteral("list.tbx"), original);
        if (intoItems) {
            // Only the reading happens on the worker; get() waits for it, and the items are then
            // put in on this thread.
            EntryListRead read =
                std::async(std::launch::async, [path] { return ReadEntryList(path); }).get();
            EntryListFill fill(state, path, std::move(read));
            // One entry at a time, until More returns false; Finish comes only after that.
            while (fill.More(1)) {
            }
            fill.Finish();
        } else {
            LoadEntryList(state, path);
        }
        ASSERT_TRUE(WaitForEntryChecks(items));
        ASSERT_EQ(items.Count(), 3);
        EXPECT_EQ(items.Item(1)->Text(), QStringLiteral("Caf\uF8F3\uFFFD@"));
        EXPECT_EQ(items.Item(3)->SubItems(2), QStringLiteral("/gone/\u0080"));

        // Unchanged, the list writes back the very bytes.
        ASSERT_TRUE(WriteEntryList(items, path));
        EXPECT_EQ(dir.read(QStringLiteral("list.tbx")), original);

        // An unrelated edit touches only its own line.
        items.Item(2)->SetText(QStringLiteral("文書"));
        ASSERT_TRUE(WriteEntryList(items, path));
        const QByteArray edited = "\xEF\xBB\xBF"
                                  "Caf\xFF\x85\x40,0,/gone/\x81\r\n"
                                  "\x95\xB6\x8F\x91,2," +
                                  docBytes + "\r\n\x83\x81\x83\x82\x81,0,/gone/\x80\r\n";
        EXPECT_EQ(dir.read(QStringLiteral("list.tbx")), edited);
        EXPECT_TRUE(services.messages().empty());

        // Edited into text that cannot be stored: refused, the file left as it was.
        const QByteArray before = dir.read(QStringLiteral("list.tbx"));
        // The third title ends in a lone 0x81, shown as U+FFFD. With "!" added, the kept bytes no
        // longer fit the text, and the text itself cannot be encoded.
        items.Item(3)->SetText(items.Item(3)->Text() + QStringLiteral("!"));
        EXPECT_FALSE(WriteEntryList(items, path));
        EXPECT_EQ(dir.read(QStringLiteral("list.tbx")), before);
        ASSERT_EQ(services.messages().size(), 1u);
        // The message counts entries from 1, as the items do, unlike the index in
        // EntryStoreProblem.
        EXPECT_TRUE(services.messages()[0].text.contains(QStringLiteral("3 番目")));
    }
}

TEST_F(EntryListBytes, NamesWithBlanksAtTheirEndsComeBackExactly) {
    // The second file has the same name without the blank. A path that lost its blank would still
    // find a file and keep its kind, so only comparing the path itself shows the loss. The folder
    // has no such twin and would turn into a broken link.
    const QString blankEnd = dir.write(QStringLiteral("report.txt "), "with the blank");
    dir.write(QStringLiteral("report.txt"), "another file");
    const QString blankFront = dir.mkdir(QStringLiteral(" old"));
    ListItems made;
    for (const auto& [title, kind, path] : {std::tuple{QStringLiteral("report.txt "), 2, blankEnd},
                                            std::tuple{QStringLiteral("  題  "), 1, blankFront}}) {
        ListItem* item = made.Add(QStringLiteral("KEY@%1").arg(made.Count() + 1), title);
        item->SetTag(qint16(kind));
        item->SetSubItems(2, path);
    }
    const QString list = dir.file(QStringLiteral("list.tbx"));
    ASSERT_TRUE(WriteEntryList(made, list));

    LoadEntryList(state, list);
    // Until the look-ups answer, the items show the kinds read from the file, and comparing tags
    // would prove nothing.
    ASSERT_TRUE(WaitForEntryChecks(items));
    ASSERT_EQ(items.Count(), 2);
    for (int i = 1; i <= 2; ++i) {
        EXPECT_EQ(items.Item(i)->Text(), made.Item(i)->Text());
        EXPECT_EQ(items.Item(i)->SubItems(2), made.Item(i)->SubItems(2));
        // Still naming the same existing file or folder, not a broken link.
        EXPECT_EQ(items.Item(i)->Tag(), made.Item(i)->Tag());
    }
}
