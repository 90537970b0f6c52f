// The code page 932 decoder against the one it replaced: iconv converting the whole
// bytes, the five single bytes iconv lacks, one replacement character for each byte that
// forms no character, and for `exact` the text encoded back by iconv. The same text and
// the same verdict for every one- and two-byte sequence, alone and between other bytes,
// and for random bytes.

#include "platform/desktop/Cp932.h"
#include "support/IconvCp932.h"

#include <gtest/gtest.h>

#include <QRandomGenerator>

using namespace platform;

namespace {

// The decoder as it was: what the tables must give.
class IconvDecoder {
public:
    IconvDecoder() : from_(iconv_open("UTF-8", "CP932")), to_(iconv_open("CP932", "UTF-8")) {}
    ~IconvDecoder() {
        iconv_close(from_);
        iconv_close(to_);
    }
    IconvDecoder(const IconvDecoder&) = delete;
    IconvDecoder& operator=(const IconvDecoder&) = delete;

    QString FromAnsi(const QByteArray& bytes, bool& exact) {
        bool formless = false;
        QByteArray utf8;
        IconvConvert(from_, bytes, utf8, [&formless](QByteArray& out, const char* at, size_t) {
            for (const auto& s : IconvMissingSingles)
                if (*at == s.byte) {
                    out.append(s.utf8);
                    return size_t(1);
                }
            formless = true;
            out.append("\xEF\xBF\xBD");
            return size_t(1);
        });
        const QString text = QString::fromUtf8(utf8);
        QByteArray again;
        exact = !formless && IconvConvert(to_, text.toUtf8(), again, AppendMissingSingle) &&
                again == bytes;
        return text;
    }

private:
    iconv_t from_;
    iconv_t to_;
};

// Compares the two on `bytes`; reports the first few differences.
void expectSame(IconvDecoder& iconv, const QByteArray& bytes, int& differ) {
    bool expectedExact = false;
    bool exact = !expectedExact;
    const QString expected = iconv.FromAnsi(bytes, expectedExact);
    const QString got = FromAnsi(bytes, exact);
    if (got != expected || exact != expectedExact || FromAnsi(bytes) != expected) {
        if (++differ <= 10)
            ADD_FAILURE() << bytes.toHex(' ').constData() << ": iconv "
                          << expected.toUtf8().toHex(' ').constData() << " " << expectedExact
                          << ", tables " << got.toUtf8().toHex(' ').constData() << " " << exact;
    }
}

} // namespace

TEST(Cp932Decode, EveryOneAndTwoByteSequenceAsIconvGaveIt) {
    IconvDecoder iconv;
    int differ = 0;
    int exact = 0;
    // A lead byte cut short at the end, a trail byte alone, a kanji before and after:
    // each sequence alone, after a kanji (no longer ASCII) and before an ASCII letter and
    // a lead byte (where a trail could be taken for the wrong pair).
    for (int first = 0; first < 0x100; ++first) {
        const QByteArray one(1, char(first));
        for (const QByteArray& bytes : {one, "\x8A\xBF" + one, one + "A", one + "\x81"})
            expectSame(iconv, bytes, differ);
        for (int second = 0; second < 0x100; ++second) {
            const QByteArray two = one + char(second);
            for (const QByteArray& bytes : {two, "\x8A\xBF" + two, two + "\x82", two + "\x82\xA0"})
                expectSame(iconv, bytes, differ);
            bool ok = false;
            FromAnsi(two, ok);
            exact += ok;
        }
    }
    EXPECT_EQ(differ, 0);
    // Both verdicts were met: the code page's double-byte codes and the rest.
    EXPECT_GT(exact, 7000);
    EXPECT_LT(exact, 0x10000 - 7000);
}

TEST(Cp932Decode, RandomBytesAsIconvGaveThem) {
    IconvDecoder iconv;
    QRandomGenerator random(20261221);
    int differ = 0;
    for (int n = 0; n < 20000; ++n) {
        QByteArray bytes;
        const int length = int(random.bounded(1, 16));
        for (int i = 0; i < length; ++i) {
            // Mostly lead bytes and kana, where pairs and cut-short pairs meet.
            const int kind = int(random.bounded(4));
            bytes += char(kind == 0   ? random.bounded(0x80)
                          : kind == 1 ? 0x81 + random.bounded(0x1F)
                                      : random.bounded(0x100));
        }
        expectSame(iconv, bytes, differ);
    }
    EXPECT_EQ(differ, 0);
}
