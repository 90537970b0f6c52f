#pragma once
// The system's ANSI code page: code page 932 on every host, so files read and write
// byte for byte as on the systems the program is made for.

#include <QByteArray>
#include <QString>
#include <QStringView>

namespace platform {

// Text to code page 932. Returns false (and leaves `out` unspecified) when the text
// holds a character the code page cannot represent exactly: a character that would be
// replaced, or silently mapped onto other bytes (such as U+00A5 onto the backslash).
bool ToAnsi(const QString& text, QByteArray& out);
// Appends `text` in code page 932 to `out`, as ToAnsi gives it. Returns false, leaving
// `out` as it was, when ToAnsi would.
bool AppendAnsi(QStringView text, QByteArray& out);
// Convenience form: the encoded bytes, with `ok` set as above.
QByteArray ToAnsi(const QString& text, bool* ok = nullptr);
// Code page 932 to text. Bytes that form no character become U+FFFD, one for each byte;
// the single bytes 0x80, 0xA0, 0xFD, 0xFE and 0xFF become U+0080 and U+F8F0..U+F8F3,
// which ToAnsi turns back into those bytes.
QString FromAnsi(const QByteArray& bytes);
QString FromAnsi(const char* data, qsizetype size);
// Code page 932 to text, as above; `exact` tells whether ToAnsi gives these very bytes
// back for the text. It does not where bytes form no character, or where a character
// the code page has several codes for is written with another one than ToAnsi's.
QString FromAnsi(const QByteArray& bytes, bool& exact);
QString FromAnsi(const char* data, qsizetype size, bool& exact);
// Whether the text survives a round trip through code page 932 unchanged.
bool CanEncodeAnsi(const QString& text);

} // namespace platform
