// Writes the table by which ToAnsi encodes text to code page 932: for every UTF-16 code
// unit, the code the system's converter (iconv) gives it, kept only where decoding that
// code gives the character back; 0xFFFF where there is none. Run at build time, so that
// the program looks characters up instead of opening a converter for each text, and
// still writes exactly the bytes iconv gives.
//
//   tanabx_cp932_table Cp932Table.inc
//
// The output is the initialiser of a 65,536-entry array of 16-bit codes (a single byte
// as its value, two bytes as lead * 256 + trail).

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

} // namespace

int main(int argc, char* argv[]) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s output-file\n", argv[0]);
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
    auto decode = [&](const std::string& bytes, std::string& utf8) {
        run(decoder, bytes, utf8, [](std::string& o, const char* at, size_t) {
            for (const auto& s : SingleBytes)
                if (static_cast<unsigned char>(*at) == s.byte) {
                    o += s.utf8;
                    return size_t(1);
                }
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
    iconv_close(encoder);
    iconv_close(decoder);
    // Far fewer would mean a converter that is not the code page's.
    if (mapped < 7000) {
        std::fprintf(stderr, "iconv's CP932 maps only %d characters\n", mapped);
        return 1;
    }
    // Written whole to a new name and renamed, so that a build cut short leaves no
    // half table behind.
    const std::string temp = std::string(argv[1]) + ".new";
    FILE* out = std::fopen(temp.c_str(), "wb");
    if (!out || std::fwrite(table.data(), 1, table.size(), out) != table.size() ||
        std::fclose(out) != 0 || std::rename(temp.c_str(), argv[1]) != 0) {
        std::perror(argv[1]);
        return 1;
    }
    return 0;
}
