#pragma once
// Code page 932 through iconv, as the program converted it before it had tables of its
// own: what the tables are held against.

#include <QByteArray>
#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <iconv.h>
#include <string>

// The five single bytes iconv lacks and the characters they stand for.
struct IconvMissingSingle {
    char byte;
    const char* utf8;
};
inline constexpr IconvMissingSingle IconvMissingSingles[] = {{'\x80', "\xC2\x80"},
                                                             {'\xA0', "\xEF\xA3\xB0"},
                                                             {'\xFD', "\xEF\xA3\xB1"},
                                                             {'\xFE', "\xEF\xA3\xB2"},
                                                             {'\xFF', "\xEF\xA3\xB3"}};

// Converts all of `in` through `cd`; on an invalid or cut-short sequence onInvalid(out,
// at, left) appends what stands for the input at `at` (`left` bytes remain) and returns
// how many bytes it took, 0 to fail.
template <typename OnInvalid>
bool IconvConvert(iconv_t cd, const QByteArray& in, QByteArray& out, OnInvalid onInvalid) {
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    out.clear();
    char* src = const_cast<char*>(in.constData());
    size_t left = size_t(in.size());
    while (left > 0) {
        char buffer[256];
        char* dst = buffer;
        size_t room = sizeof buffer;
        const size_t r = iconv(cd, &src, &left, &dst, &room);
        out.append(buffer, dst - buffer);
        if (r != size_t(-1))
            break;
        if (errno == E2BIG)
            continue;
        const size_t took = onInvalid(out, src, left);
        if (took == 0)
            return false;
        src += took;
        left -= took;
    }
    return true;
}

// For IconvConvert from UTF-8: one of the missing singles' characters at `at` appended as
// its byte; 0 for any other character.
inline size_t AppendMissingSingle(QByteArray& out, const char* at, size_t left) {
    for (const auto& s : IconvMissingSingles) {
        const size_t n = std::char_traits<char>::length(s.utf8);
        if (left >= n && std::equal(s.utf8, s.utf8 + n, at)) {
            out.append(s.byte);
            return n;
        }
    }
    return 0;
}
