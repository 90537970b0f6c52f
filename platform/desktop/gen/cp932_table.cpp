// Writes the tables by which the program converts between text and code page 932, made
// from the system's converter (iconv) at build time, so that the program looks codes up
// instead of opening a converter for each text, and still gives exactly what iconv gives.
//
//   tanabx_cp932_table Cp932Table.inc Cp932Decode.inc
//
// Cp932Table.inc, for ToAnsi: the initialiser of a 65,536-entry array of 16-bit codes,
// for every UTF-16 code unit the code iconv gives it (a single byte as its value, two
// bytes as lead * 256 + trail), kept only where decoding that code gives the character
// back; 0xFFFF where there is none.
//
// Cp932Decode.inc, for FromAnsi: first 256 entries, the character each byte alone
// decodes to (0xFFFD where it forms none), then 128 * 256 entries, for every lead byte
// from 0x80 and every trail byte, the character the two decode to together, 0 where they
// form none. Decoding takes two bytes together where they form a character, else one.

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iconv.h>
#include <string>

namespace {

// Single bytes that iconv does not decode but the code page's own converter does: 0x80
// as U+0080, and 0xA0, 0xFD, 0xFE, 0xFF as the private-use characters U+F8F0..U+F8F3.
// The program decodes them so, and encodes the characters back to them.
constexpr struct {
    unsigned char byte;
    const char* utf8;
} SingleBytes[] = {
    {0x80, "\xC2\x80"},     {0xA0, "\xEF\xA3\xB0"}, {0xFD, "\xEF\xA3\xB1"},
    {0xFE, "\xEF\xA3\xB2"}, {0xFF, "\xEF\xA3\xB3"},
};

std::string utf8Of(unsigned c) {
    std::string s;
    if (c < 0x80) {
        s += char(c);
    } else if (c < 0x800) {
        s += char(0xC0 | (c >> 6));
        s += char(0x80 | (c & 0x3F));
    } else {
        s += char(0xE0 | (c >> 12));
        s += char(0x80 | ((c >> 6) & 0x3F));
        s += char(0x80 | (c & 0x3F));
    }
    return s;
}

// Converts all of `in`; on an invalid sequence onInvalid(out, at, left) appends what
// stands for the input at `at` and returns how many bytes it took, or 0 to fail.
template <typename OnInvalid>
bool run(iconv_t cd, const std::string& in, std::string& out, OnInvalid onInvalid) {
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    out.clear();
    char* src = const_cast<char*>(in.data());
    size_t left = in.size();
    while (left > 0) {
        char buffer[64];
        char* dst = buffer;
        size_t room = sizeof buffer;
        const size_t r = iconv(cd, &src, &left, &dst, &room);
        out.append(buffer, size_t(dst - buffer));
        if (r != size_t(-1))
            break;
        if (errno == E2BIG)
            continue;
        const size_t n = onInvalid(out, src, left);
        if (n == 0 || n > left)
            return false;
        src += n;
        left -= n;
    }
    return true;
}

constexpr unsigned NoUnit = 0xFFFFFFFF;

// The one UTF-16 code unit `utf8` holds, or NoUnit where it holds none or more.
unsigned codeUnitOf(const std::string& utf8) {
    const auto b = [&](size_t i) { return unsigned(static_cast<unsigned char>(utf8[i])); };
    if (utf8.size() == 1 && b(0) < 0x80)
        return b(0);
    if (utf8.size() == 2 && (b(0) & 0xE0) == 0xC0)
        return (b(0) & 0x1F) << 6 | (b(1) & 0x3F);
    if (utf8.size() == 3 && (b(0) & 0xF0) == 0xE0)
        return (b(0) & 0x0F) << 12 | (b(1) & 0x3F) << 6 | (b(2) & 0x3F);
    return NoUnit;
}

// Written whole to a new name and renamed, so that a build cut short leaves no half
// table behind.
bool write(const char* path, const std::string& text) {
    const std::string temp = std::string(path) + ".new";
    FILE* out = std::fopen(temp.c_str(), "wb");
    if (!out || std::fwrite(text.data(), 1, text.size(), out) != text.size() ||
        std::fclose(out) != 0 || std::rename(temp.c_str(), path) != 0) {
        std::perror(path);
        return false;
    }
    return true;
}

} // namespace

int main(int argc, char* argv[]) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s encoding-table decoding-table\n", argv[0]);
        return 2;
    }
    const iconv_t encoder = iconv_open("CP932", "UTF-8");
    const iconv_t decoder = iconv_open("UTF-8", "CP932");
    if (encoder == reinterpret_cast<iconv_t>(-1) || decoder == reinterpret_cast<iconv_t>(-1)) {
        std::fprintf(stderr, "iconv cannot convert between UTF-8 and CP932\n");
        return 1;
    }
    auto encode = [&](const std::string& utf8, std::string& bytes) {
        return run(encoder, utf8, bytes, [](std::string& o, const char* at, size_t left) {
            for (const auto& s : SingleBytes) {
                const size_t n = std::strlen(s.utf8);
                if (left >= n && std::memcmp(s.utf8, at, n) == 0) {
                    o += char(s.byte);
                    return n;
                }
            }
            return size_t(0);
        });
    };
    // Sets `formless` when some byte formed no character.
    bool formless = false;
    auto decode = [&](const std::string& bytes, std::string& utf8) {
        formless = false;
        run(decoder, bytes, utf8, [&formless](std::string& o, const char* at, size_t) {
            for (const auto& s : SingleBytes)
                if (static_cast<unsigned char>(*at) == s.byte) {
                    o += s.utf8;
                    return size_t(1);
                }
            formless = true;
            o += "\xEF\xBF\xBD";
            return size_t(1);
        });
    };
    std::string bytes;
    std::string back;
    std::string table;
    int mapped = 0;
    for (unsigned c = 0; c < 0x10000; ++c) {
        unsigned code = 0xFFFF;
        // A surrogate is half of a character no code page 932 code stands for.
        if (c < 0xD800 || c > 0xDFFF) {
            const std::string utf8 = utf8Of(c);
            // Only an exact round trip counts: iconv maps a few characters onto others
            // without an error.
            if (encode(utf8, bytes) && !bytes.empty() && bytes.size() <= 2 &&
                (bytes.size() == 1 || bytes[0] != 0)) {
                decode(bytes, back);
                if (back == utf8) {
                    code = static_cast<unsigned char>(bytes[0]);
                    if (bytes.size() == 2)
                        code = code << 8 | static_cast<unsigned char>(bytes[1]);
                    ++mapped;
                }
            }
        }
        char entry[16];
        std::snprintf(entry, sizeof entry, "0x%04X,%s", code, c % 16 == 15 ? "\n" : "");
        table += entry;
    }
    // Far fewer would mean a converter that is not the code page's.
    if (mapped < 7000) {
        std::fprintf(stderr, "iconv's CP932 maps only %d characters\n", mapped);
        return 1;
    }

    // The decoding side: one character from each byte alone, and from each two bytes
    // that form one together.
    std::string decoding;
    int pairs = 0;
    int entries = 0;
    auto add = [&](unsigned c) {
        char entry[16];
        std::snprintf(entry, sizeof entry, "0x%04X,%s", c, ++entries % 16 == 0 ? "\n" : "");
        decoding += entry;
    };
    for (unsigned b = 0; b < 0x100; ++b) {
        decode(std::string(1, char(b)), back);
        const unsigned c = codeUnitOf(back);
        // A byte alone gives one character of the BMP, or one replacement character.
        if (c == NoUnit || (formless && c != 0xFFFD)) {
            std::fprintf(stderr, "byte 0x%02X decodes to no single character\n", b);
            return 1;
        }
        add(formless ? 0xFFFD : c);
    }
    for (unsigned lead = 0; lead < 0x100; ++lead) {
        for (unsigned trail = 0; trail < 0x100; ++trail) {
            decode(std::string{char(lead), char(trail)}, back);
            unsigned c = formless ? NoUnit : codeUnitOf(back);
            if (c == 0)
                c = NoUnit;
            if (lead < 0x80) {
                if (c != NoUnit) {
                    std::fprintf(stderr, "0x%02X%02X is one character\n", lead, trail);
                    return 1;
                }
                continue;
            }
            if (c != NoUnit)
                ++pairs;
            add(c == NoUnit ? 0 : c);
        }
    }
    iconv_close(encoder);
    iconv_close(decoder);
    if (pairs < 7000) {
        std::fprintf(stderr, "iconv's CP932 decodes only %d double-byte codes\n", pairs);
        return 1;
    }
    return write(argv[1], table) && write(argv[2], decoding) ? 0 : 1;
}
