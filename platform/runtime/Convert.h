#pragma once
// The form runtime's conversions between text and values, as the settings file uses them.

#include <QString>
#include <optional>

namespace platform {

// `text` without the blanks (spaces and tabs) around it, as the conversions and the
// profile files skip them.
QStringView TrimBlanks(QStringView text);

// "True"/"False" in any case, or a number (0 is false, anything else true).
std::optional<bool> CBool(const QString& text);
// A decimal number (optional sign, optional fraction, blanks around allowed) within the
// type's range, rounded to the nearest whole number, halves to the even neighbour.
std::optional<qint16> CInt(const QString& text);
std::optional<qint32> CLng(const QString& text);
// A decimal number within single precision's range.
std::optional<float> CSng(const QString& text);

// Plain decimal digits, "-" before a negative number.
QString StrInt(qint64 value);
// The shortest decimal text that reads back as the same single-precision value; whole
// numbers without a decimal point ("1725").
QString StrSng(float value);
// "True" or "False".
QString StrBool(bool value);

// The number of a key made of `prefix` and a number from 1 to `most` in plain digits
// without leading zeros ("KEY@12" for "KEY@"); 0 for any other text.
qint64 NumberAfter(QStringView text, QStringView prefix, qint64 most);

} // namespace platform
