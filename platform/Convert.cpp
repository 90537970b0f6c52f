// Placeholder: filled in as the feature lands.
#include "platform/Convert.h"
namespace platform {
std::optional<bool> CBool(const QString&) { return std::nullopt; }
std::optional<qint16> CInt(const QString&) { return std::nullopt; }
std::optional<qint32> CLng(const QString&) { return std::nullopt; }
std::optional<float> CSng(const QString&) { return std::nullopt; }
QString StrInt(qint64 v) { return QString::number(v); }
// QString::number keeps six significant digits by default and turns to exponent form for large
// values, so 1234567 comes out as "1.23457e+06" and 0.1f as "0.1".
QString StrSng(float v) { return QString::number(v); }
QString StrBool(bool v) { return v ? QStringLiteral("True") : QStringLiteral("False"); }
}
