#include "platform/desktop/Cp932.h"

#include <algorithm>
#include <vector>

namespace platform {

namespace {

// For every UTF-16 code unit, its code: a single byte as its value, two bytes as lead *
// 256 + trail, NoCode for none (a surrogate included: no code stands for a character
// beyond the BMP). Made at build time from iconv, each code kept only where decoding it
// gives the character back, so that looking the characters up gives exactly what
// converting the text with iconv and checking the round trip did.
constexpr quint16 NoCode = 0xFFFF;
constexpr quint16 Codes[0x10000] = {
#include "Cp932Table.inc"
};

} // namespace

bool AppendAnsi(QStringView text, QByteArray& out) {
    const qsizetype start = out.size();
    out.resize(start + text.size() * 2);
    char* p = out.data() + start;
    const char16_t* s = text.utf16();
    const char16_t* end = s + text.size();
    if (std::all_of(s, end, [](char16_t c) { return c < 0x80; })) {
        // As iconv's table has it too; an ASCII text is taken as it is.
        p = std::copy(s, end, p);
    } else {
        for (; s < end; ++s) {
            const quint16 code = Codes[*s];
            if (code == NoCode) {
                out.resize(start);
                return false;
            }
            if (code > 0xFF)
                *p++ = char(code >> 8);
            *p++ = char(code & 0xFF);
        }
    }
    out.resize(p - out.constData());
    return true;
}

bool ToAnsi(const QString& text, QByteArray& out) {
    out.clear();
    return AppendAnsi(text, out);
}

QByteArray ToAnsi(const QString& text, bool* ok) {
    QByteArray out;
    const bool good = ToAnsi(text, out);
    if (ok)
        *ok = good;
    return out;
}

namespace {

bool isAscii(const char* data, qsizetype size) {
    return std::all_of(data, data + size,
                       [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

// The decoding tables, made at build time from iconv: for each byte alone the character
// it decodes to (U+FFFD where it forms none), then for each lead byte from 0x80 and each
// trail byte the character the two form together (0 where they form none). iconv reads
// two bytes together where they form a character, else one byte alone; so do these.
// The single bytes 0x80, 0xA0, 0xFD, 0xFE and 0xFF, which iconv does not decode, stand
// for U+0080 and U+F8F0..U+F8F3 as the code page's own converter has them.
constexpr char16_t Decoded[0x100 + 0x80 * 0x100] = {
#include "Cp932Decode.inc"
};

// Decodes; `formless` is set when some byte formed no character.
QString decode(const char* data, qsizetype size, bool& formless) {
    formless = false;
    if (isAscii(data, size))
        return QString::fromLatin1(data, size);
    // Never more characters than bytes; decoded first where they are counted, so that the
    // text holds no more room than its characters take (a list keeps millions of them).
    constexpr qsizetype Room = 512;
    char16_t room[Room];
    std::vector<char16_t> larger;
    if (size > Room)
        larger.resize(size_t(size));
    char16_t* const begin = size > Room ? larger.data() : room;
    char16_t* out = begin;
    const auto* p = reinterpret_cast<const unsigned char*>(data);
    const auto* const end = p + size;
    while (p < end) {
        const unsigned b = *p;
        if (b >= 0x80 && end - p >= 2) {
            if (const char16_t c = Decoded[0x100 + ((b - 0x80) << 8 | p[1])]) {
                *out++ = c;
                p += 2;
                continue;
            }
        }
        const char16_t c = Decoded[b];
        // Shown as the replacement character, one for each byte that forms no character.
        formless |= c == u'\uFFFD';
        *out++ = c;
        ++p;
    }
    return QString(reinterpret_cast<const QChar*>(begin), out - begin);
}

// Lead bytes of the rows that hold second codes of characters that have several: the NEC
// special characters (0x87), the NEC-selected (0xED, 0xEE) and the IBM extensions
// (0xFA-0xFC). ToAnsi writes each other code as it was read.
bool mayHoldSecondCodes(const char* data, qsizetype size) {
    return std::any_of(data, data + size, [](char c) {
        const auto b = static_cast<unsigned char>(c);
        return b == 0x87 || b == 0xED || b == 0xEE || b >= 0xFA;
    });
}

} // namespace

QString FromAnsi(const char* data, qsizetype size) {
    bool formless = false;
    return decode(data, size, formless);
}

QString FromAnsi(const QByteArray& bytes) {
    return FromAnsi(bytes.constData(), bytes.size());
}

QString FromAnsi(const QByteArray& bytes, bool& exact) {
    return FromAnsi(bytes.constData(), bytes.size(), exact);
}

QString FromAnsi(const char* data, qsizetype size, bool& exact) {
    bool formless = false;
    QString text = decode(data, size, formless);
    exact = !formless;
    if (exact && mayHoldSecondCodes(data, size)) {
        QByteArray again;
        exact = ToAnsi(text, again) && QByteArrayView(again) == QByteArrayView(data, size);
    }
    return text;
}

bool CanEncodeAnsi(const QString& text) {
    QByteArray out;
    return ToAnsi(text, out);
}

} // namespace platform
