#include "platform/desktop/Cp932.h"

#include <algorithm>
#include <cerrno>
#include <iconv.h>
#include <stdexcept>
#include <string>

namespace platform {
namespace {

// One converter per direction, opened once per thread: opening iconv costs far more
// than converting a short field.
class Converter {
public:
    Converter(const char* to, const char* from) : cd_(iconv_open(to, from)) {
        if (cd_ == reinterpret_cast<iconv_t>(-1))
            throw std::runtime_error("iconv cannot convert between UTF-8 and CP932");
    }
    ~Converter() { iconv_close(cd_); }
    Converter(const Converter&) = delete;
    Converter& operator=(const Converter&) = delete;

    // Converts all of `in`. On an invalid sequence, onInvalid(out, at, left) appends what
    // stands for the input at `at` and returns how many input bytes it took, or 0 to stop.
    // Returns false when onInvalid stopped it.
    template <typename OnInvalid>
    bool Run(const char* in, size_t inLeft, QByteArray& out, OnInvalid onInvalid) {
        iconv(cd_, nullptr, nullptr, nullptr, nullptr);
        out.resize(qsizetype(inLeft * 2 + 16));
        char* src = const_cast<char*>(in);
        size_t used = 0;
        bool complete = true;
        while (inLeft > 0) {
            char* dst = out.data() + used;
            size_t outLeft = size_t(out.size()) - used;
            size_t r = iconv(cd_, &src, &inLeft, &dst, &outLeft);
            used = size_t(dst - out.data());
            if (r != size_t(-1))
                break;
            if (errno == E2BIG) {
                out.resize(out.size() * 2);
            } else {
                // EILSEQ or EINVAL (a sequence cut short at the end)
                out.resize(qsizetype(used));
                const size_t n = std::min(onInvalid(out, src, inLeft), inLeft);
                if (n == 0) {
                    complete = false;
                    break;
                }
                used = size_t(out.size());
                out.resize(qsizetype(used + inLeft * 2 + 16));
                src += n;
                inLeft -= n;
            }
        }
        out.resize(qsizetype(used));
        return complete;
    }

private:
    iconv_t cd_;
};

Converter& encoder() {
    thread_local Converter c("CP932", "UTF-8");
    return c;
}
Converter& decoder() {
    thread_local Converter c("UTF-8", "CP932");
    return c;
}

// Single bytes that iconv does not decode but the code page's own converter does: 0x80
// as U+0080, and 0xA0, 0xFD, 0xFE, 0xFF as the private-use characters U+F8F0..U+F8F3.
constexpr struct {
    unsigned char byte;
    const char* utf8;
} SingleBytes[] = {
    {0x80, "\xC2\x80"},     {0xA0, "\xEF\xA3\xB0"}, {0xFD, "\xEF\xA3\xB1"},
    {0xFE, "\xEF\xA3\xB2"}, {0xFF, "\xEF\xA3\xB3"},
};

// Text to code page 932 as iconv and the single bytes give it, unchecked: what FromAnsi
// compares bytes with to tell whether they are the ones ToAnsi writes.
bool encode(const QString& text, QByteArray& out) {
    const QByteArray utf8 = text.toUtf8();
    return encoder().Run(utf8.constData(), size_t(utf8.size()), out,
                         [](QByteArray& o, const char* at, size_t left) {
                             for (const auto& s : SingleBytes) {
                                 const size_t n = std::char_traits<char>::length(s.utf8);
                                 if (left >= n && std::equal(s.utf8, s.utf8 + n, at)) {
                                     o.append(char(s.byte));
                                     return n;
                                 }
                             }
                             return size_t(0);
                         });
}

} // namespace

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

// Decodes; `formless` is set when some byte formed no character.
QString decode(const char* data, qsizetype size, bool& formless) {
    formless = false;
    if (isAscii(data, size))
        return QString::fromLatin1(data, size);
    QByteArray utf8;
    decoder().Run(data, size_t(size), utf8, [&formless](QByteArray& o, const char* at, size_t) {
        for (const auto& s : SingleBytes)
            if (static_cast<unsigned char>(*at) == s.byte) {
                o.append(s.utf8);
                return size_t(1);
            }
        // Shown as the replacement character, one for each byte that forms no character.
        formless = true;
        o.append("\xEF\xBF\xBD");
        return size_t(1);
    });
    return QString::fromUtf8(utf8);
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
    bool formless = false;
    QString text = decode(bytes.constData(), bytes.size(), formless);
    exact = !formless;
    if (exact && mayHoldSecondCodes(bytes.constData(), bytes.size())) {
        QByteArray again;
        exact = encode(text, again) && again == bytes;
    }
    return text;
}

bool CanEncodeAnsi(const QString& text) {
    QByteArray out;
    return ToAnsi(text, out);
}

} // namespace platform
