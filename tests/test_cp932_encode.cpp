// The code page 932 encoder against the one it replaced: iconv converting the whole text,
// the five single bytes iconv lacks, and a round trip through the decoder to refuse what
// iconv maps onto other characters. The same bytes and the same refusals, for every
// character of the BMP alone, after a kanji (where the text is no longer ASCII), and in
// random texts.

#include "platform/desktop/Cp932.h"
#include "support/IconvCp932.h"

#include <gtest/gtest.h>

#include <QRandomGenerator>
#include <algorithm>

using namespace platform;

namespace {

// The encoder as it was: what the table must give.
class IconvEncoder {
public:
    IconvEncoder() : cd_(iconv_open("CP932", "UTF-8")) {}
    ~IconvEncoder() { iconv_close(cd_); }
    IconvEncoder(const IconvEncoder&) = delete;
    IconvEncoder& operator=(const IconvEncoder&) = delete;

    bool ToAnsi(const QString& text, QByteArray& out) {
        if (std::all_of(text.begin(), text.end(), [](QChar c) { return c.unicode() < 0x80; })) {
            out = text.toLatin1();
            return true;
        }
        if (!IconvConvert(cd_, text.toUtf8(), out, AppendMissingSingle))
            return false;
        return FromAnsi(out) == text;
    }

private:
    iconv_t cd_;
};

QString hex(const QString& text) {
    QString s;
    for (QChar c : text)
        s += QStringLiteral("U+%1 ").arg(c.unicode(), 4, 16, QLatin1Char('0'));
    return s;
}

} // namespace

TEST(Cp932Encode, EveryCharacterOfTheBmpAsIconvGaveIt) {
    IconvEncoder iconv;
    int mapped = 0;
    int differ = 0;
    for (char32_t c = 0; c < 0x10000; ++c) {
        const QChar ch{char16_t(c)};
        // Alone (an ASCII character takes the short way), after a kanji, and between two.
        for (const QString& text : {QString(ch), QStringLiteral("漢") + ch,
                                    QStringLiteral("漢") + ch + QStringLiteral("字")}) {
            QByteArray expected;
            QByteArray got = "left over";
            const bool expectedOk = iconv.ToAnsi(text, expected);
            const bool ok = ToAnsi(text, got);
            if (ok != expectedOk || (ok && got != expected)) {
                if (++differ <= 10)
                    ADD_FAILURE() << hex(text).toStdString() << ": iconv " << expectedOk << " "
                                  << expected.toHex().constData() << ", table " << ok << " "
                                  << got.toHex().constData();
            }
            if (text.size() == 1 && ok)
                ++mapped;
        }
    }
    EXPECT_EQ(differ, 0);
    // The code page's characters: ASCII, the half-width katakana, JIS X 0208, the NEC and
    // IBM extensions and the user-defined area.
    EXPECT_GT(mapped, 9000);
}

TEST(Cp932Encode, RandomTextsAsIconvGaveThem) {
    IconvEncoder iconv;
    QRandomGenerator random(20261221);
    // Mostly characters the code page has, some it has not, surrogates and pairs included.
    const auto pick = [&random]() -> char16_t {
        switch (random.bounded(6)) {
        case 0:
            return char16_t(random.bounded(0x80));
        case 1:
            return char16_t(0x3040 + random.bounded(0x100)); // kana
        case 2:
            return char16_t(0x4E00 + random.bounded(0x5200)); // kanji
        case 3:
            return char16_t(0xFF00 + random.bounded(0x100)); // full and half width
        case 4:
            return char16_t(0xD800 + random.bounded(0x800)); // surrogates
        default:
            return char16_t(random.bounded(0x10000));
        }
    };
    int refused = 0;
    for (int n = 0; n < 20000; ++n) {
        QString text;
        const int length = int(random.bounded(1, 12));
        for (int i = 0; i < length; ++i)
            text += QChar(pick());
        QByteArray expected;
        QByteArray got;
        const bool expectedOk = iconv.ToAnsi(text, expected);
        ASSERT_EQ(ToAnsi(text, got), expectedOk) << hex(text).toStdString();
        if (expectedOk)
            ASSERT_EQ(got, expected) << hex(text).toStdString();
        else
            ++refused;
    }
    // Both kinds were tried.
    EXPECT_GT(refused, 1000);
    EXPECT_LT(refused, 19000);
}

TEST(Cp932Encode, AppendingKeepsWhatWasThereAndLeavesItOnARefusal) {
    QByteArray out = "abc,";
    EXPECT_TRUE(AppendAnsi(QStringLiteral("書類"), out));
    EXPECT_EQ(out, QByteArray("abc,\x8F\x91\x97\xDE"));
    EXPECT_TRUE(AppendAnsi(QStringLiteral("x"), out));
    EXPECT_FALSE(AppendAnsi(QStringLiteral("書😀"), out));
    EXPECT_FALSE(AppendAnsi(QStringLiteral("\u00A5"), out)); // iconv would give a backslash
    EXPECT_EQ(out, QByteArray("abc,\x8F\x91\x97\xDE"
                              "x"));
}
