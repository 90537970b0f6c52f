/*
 * Turns text into numbers and booleans and back, without regard to the locale. The reading
 * functions first pass the text through one strict filter, which yields plain ASCII for
 * std::from_chars or nothing, so text with anything left over is refused rather than read in part.
 * Integers and booleans go through a double, while singles are parsed directly as float. A refused
 * text gives an empty optional, so the caller can tell it from a real zero.
 */
#include "platform/runtime/Convert.h"

#include <cfloat>
#include <charconv>
#include <cmath>
#include <limits>
#include <string>

namespace platform {
namespace {

bool isBlank(QChar c) {
    return c == QLatin1Char(' ') || c == QLatin1Char('\t');
}

// ASCII digits only, so that narrowing an accepted character to char loses nothing; digits of
// other scripts are refused.
bool isDigit(QChar c) {
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

// A decimal number: optional sign, digits with an optional fraction (or a fraction
// alone), an optional exponent. Returns the ASCII form without a leading "+", or the
// empty string when the text is not such a number. No "inf", "nan" or hexadecimal.
std::string decimalText(const QString& text) {
    const QStringView s = TrimBlanks(text);
    qsizetype i = 0;
    std::string out;
    if (i < s.size() && (s[i] == QLatin1Char('+') || s[i] == QLatin1Char('-'))) {
        // The plus sign is dropped because std::from_chars accepts only a minus in front of the
        // number.
        if (s[i] == QLatin1Char('-'))
            out += '-';
        ++i;
    }
    qsizetype digits = 0;
    while (i < s.size() && isDigit(s[i])) {
        out += char(s[i].unicode());
        ++i;
        ++digits;
    }
    if (i < s.size() && s[i] == QLatin1Char('.')) {
        out += '.';
        ++i;
        while (i < s.size() && isDigit(s[i])) {
            out += char(s[i].unicode());
            ++i;
            ++digits;
        }
    }
    // Digits on both sides of the point count together: "5." and ".5" pass, "." and "-" do not.
    if (digits == 0)
        return {};
    if (i < s.size() && (s[i] == QLatin1Char('e') || s[i] == QLatin1Char('E'))) {
        out += 'e';
        ++i;
        if (i < s.size() && (s[i] == QLatin1Char('+') || s[i] == QLatin1Char('-'))) {
            out += char(s[i].unicode());
            ++i;
        }
        qsizetype expDigits = 0;
        while (i < s.size() && isDigit(s[i])) {
            out += char(s[i].unicode());
            ++i;
            ++expDigits;
        }
        if (expDigits == 0)
            return {};
    }
    // Anything left over refuses the whole text, as in "12abc" or "1 2".
    return i == s.size() ? out : std::string();
}

std::optional<double> parseDouble(const QString& text) {
    const std::string s = decimalText(text);
    if (s.empty())
        return std::nullopt;
    double value = 0;
    const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), value);
    if (end != s.data() + s.size())
        return std::nullopt;
    if (ec == std::errc::result_out_of_range) {
        // Either far too large (no value of any type) or so small it is zero.
        const auto e = s.find('e');
        // The sign of the exponent tells the two apart: "1e400" is refused, "-1e-400" becomes
        // -0.0. Reading one past the 'e' is within the string, since decimalText demands exponent
        // digits.
        if (e == std::string::npos || s[e + 1] != '-')
            return std::nullopt;
        return s[0] == '-' ? -0.0 : 0.0;
    }
    if (ec != std::errc() || !std::isfinite(value))
        return std::nullopt;
    return value;
}

template <typename T> std::optional<T> roundedInteger(const QString& text) {
    const std::optional<double> value = parseDouble(text);
    if (!value)
        return std::nullopt;
    // The default rounding mode rounds halves to the even neighbour.
    const double r = std::nearbyint(*value);
    // The range is checked after rounding: for qint16, "32767.5" rounds to 32768 and is refused,
    // while "-32768.5" rounds to -32768 and passes.
    if (r < double(std::numeric_limits<T>::min()) || r > double(std::numeric_limits<T>::max()))
        return std::nullopt;
    return T(r);
}

} // namespace

// The result is a view into the caller's characters, so it must not outlive them.
QStringView TrimBlanks(QStringView s) {
    qsizetype b = 0;
    qsizetype e = s.size();
    while (b < e && isBlank(s[b]))
        ++b;
    while (e > b && isBlank(s[e - 1]))
        --e;
    return s.mid(b, e - b);
}

// With prefix "Item" and `most` 50, "Item12" gives 12, while "Item", "Item07", "Item1x" and
// "Item51" all give 0; 0 therefore means no match.
qint64 NumberAfter(QStringView text, QStringView prefix, qint64 most) {
    if (text.size() <= prefix.size() || !text.startsWith(prefix) ||
        text[prefix.size()] == QLatin1Char('0'))
        return 0;
    qint64 number = 0;
    for (const QChar c : text.sliced(prefix.size())) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return 0;
        number = number * 10 + (c.unicode() - u'0');
        // Checked after each digit, so a long run of digits stops early instead of overflowing, as
        // long as `most` * 10 + 9 fits in a qint64.
        if (number > most)
            return 0;
    }
    return number;
}

std::optional<bool> CBool(const QString& text) {
    const QStringView s = TrimBlanks(text);
    if (s.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0)
        return true;
    if (s.compare(QLatin1String("False"), Qt::CaseInsensitive) == 0)
        return false;
    const std::optional<double> value = parseDouble(text);
    if (!value)
        return std::nullopt;
    // Compared unrounded, so "0.4" is true although CInt makes it 0.
    return *value != 0.0;
}

std::optional<qint16> CInt(const QString& text) {
    return roundedInteger<qint16>(text);
}

std::optional<qint32> CLng(const QString& text) {
    return roundedInteger<qint32>(text);
}

std::optional<float> CSng(const QString& text) {
    const std::string s = decimalText(text);
    if (s.empty())
        return std::nullopt;
    float value = 0;
    // Parsed straight to float, since going through a double could round twice.
    const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), value);
    if (end != s.data() + s.size())
        return std::nullopt;
    if (ec == std::errc::result_out_of_range) {
        // Tell an underflow (reads as zero) from an overflow by its size as a double.
        const std::optional<double> wide = parseDouble(text);
        if (!wide || std::fabs(*wide) > double(FLT_MAX))
            return std::nullopt;
        return float(*wide);
    }
    if (ec != std::errc() || !std::isfinite(value))
        return std::nullopt;
    return value;
}

QString StrInt(qint64 value) {
    return QString::number(value);
}

QString StrSng(float value) {
    // The bound lies below 2^63, about 9.22e18, so the cast to qint64 cannot overflow.
    if (std::isfinite(value) && value == std::trunc(value) && std::fabs(value) < 9.0e18f) {
        // Whole numbers as plain digits: "1725", never "1.725e+03".
        if (value == 0.0f)
            return QStringLiteral("0");
        return QString::number(qint64(value));
    }
    char buffer[64];
    // Without a precision, to_chars writes the shortest text that reads back as the same float:
    // 0.1f gives "0.1".
    const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
    if (ec != std::errc())
        return QString::number(double(value), 'g', 9);
    return QString::fromLatin1(buffer, end - buffer);
}

QString StrBool(bool value) {
    return value ? QStringLiteral("True") : QStringLiteral("False");
}

} // namespace platform
