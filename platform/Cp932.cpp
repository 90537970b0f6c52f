#include "platform/Cp932.h"

#include <cerrno>
#include <iconv.h>
#include <stdexcept>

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

    // Converts all of `in`; on an invalid sequence, calls onInvalid(out) and skips
    // `skip` input bytes. Returns false if any input was invalid.
    template <typename OnInvalid>
    bool Run(const char* in, size_t inLeft, QByteArray& out, size_t skip, OnInvalid onInvalid) {
        iconv(cd_, nullptr, nullptr, nullptr, nullptr);
        out.resize(qsizetype(inLeft * 2 + 16));
        char* src = const_cast<char*>(in);
        size_t used = 0;
        bool clean = true;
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
                clean = false;
                out.resize(qsizetype(used));
                onInvalid(out);
                used = size_t(out.size());
                out.resize(qsizetype(used + inLeft * 2 + 16));
                size_t n = std::min(skip, inLeft);
                src += n;
                inLeft -= n;
            }
        }
        out.resize(qsizetype(used));
        return clean;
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

bool isAscii(const QString& text) {
    for (QChar ch : text)
        if (ch.unicode() >= 0x80)
            return false;
    return true;
}

} // namespace

bool ToAnsi(const QString& text, QByteArray& out) {
    if (isAscii(text)) {
        out = text.toLatin1();
        return true;
    }
    const QByteArray utf8 = text.toUtf8();
    if (!encoder().Run(utf8.constData(), size_t(utf8.size()), out, 1,
                       [](QByteArray& o) { o.append('?'); }))
        return false;
    // glibc maps a few characters onto other ones without an error; only an exact
    // round trip proves the text is representable.
    return FromAnsi(out) == text;
}

QByteArray ToAnsi(const QString& text, bool* ok) {
    QByteArray out;
    const bool good = ToAnsi(text, out);
    if (ok)
        *ok = good;
    return out;
}

QString FromAnsi(const char* data, qsizetype size) {
    bool ascii = true;
    for (qsizetype i = 0; i < size; ++i)
        if (static_cast<unsigned char>(data[i]) >= 0x80) {
            ascii = false;
            break;
        }
    if (ascii)
        return QString::fromLatin1(data, size);
    QByteArray utf8;
    decoder().Run(data, size_t(size), utf8, 1, [](QByteArray& o) { o.append("\xEF\xBF\xBD"); });
    return QString::fromUtf8(utf8);
}

QString FromAnsi(const QByteArray& bytes) { return FromAnsi(bytes.constData(), bytes.size()); }

bool CanEncodeAnsi(const QString& text) {
    QByteArray out;
    return ToAnsi(text, out);
}

} // namespace platform
