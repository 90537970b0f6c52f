#pragma once
// Profile (INI) files: re-read on every read, rewritten whole and atomically on every
// write, in code page 932. Values are never cut to a buffer length.

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>
#include <utility>

namespace platform {

// Profiles larger than this are not settings files; they are neither read nor replaced.
inline constexpr qsizetype MaxProfileSize = 1 << 20;

enum class ProfileRead { Read, Missing, Refused };
// Reads the whole of `file` into `content`. Missing: there is no such file. Refused:
// it is not a plain file (a FIFO, a device, a folder), is larger than MaxProfileSize,
// or cannot be read; `content` is then empty and `why` says which. Never blocks on what
// is not a plain file.
ProfileRead ReadProfileFile(const QString& file, QByteArray& content, QString* why = nullptr);

// The value of `key` in `section` of `file`, or `defaultValue` without its trailing
// blanks when the section or the key is missing or the file is missing or refused.
QString GetPrivateProfileStringA(const QString& section, const QString& key,
                                 const QString& defaultValue, const QString& file);
// Writes one value, creating the file, section and key as needed, atomically and under
// a lock beside the file (so concurrent writers of other keys lose nothing). Returns
// false when the file could not be written or was refused; it is then left as it was,
// and `error` says why.
bool WritePrivateProfileStringA(const QString& section, const QString& key, const QString& value,
                                const QString& file, QString* error = nullptr);

// Takes every section named `section` out of `file` (its header and its lines up to the
// next section), atomically and under the same lock as the writes. True when the file
// holds no such section afterwards (a missing file holds none); false, with the reason in
// `error`, when it could not be rewritten or was refused, and it is then left as it was.
bool DeletePrivateProfileSection(const QString& section, const QString& file,
                                 QString* error = nullptr);

// The values of `keys` in `section`, read from one reading of `file`; the empty text
// for each one missing (or every one, when the file is missing or refused).
QStringList GetProfileValues(const QString& section, const QStringList& keys, const QString& file);
// Writes several values of one section in one rewrite of the file, as
// WritePrivateProfileStringA writes one; nothing is written when one cannot be stored.
bool WriteProfileValues(const QString& section, const QList<std::pair<QString, QString>>& values,
                        const QString& file, QString* error = nullptr);

// The file-free core of the functions above, over a profile's bytes (code page 932;
// CR LF, LF or CR line ends; a UTF-8 BOM in front is skipped and kept). Section and key
// names are compared trimmed and without regard to case; the first matching section
// and key win; a line "=value" is a key with an empty name.

// The value of `key` in `section` (trimmed, one pair of matching quotes removed), or
// nullopt when the section or the key is missing.
std::optional<QString> ProfileValue(const QByteArray& content, const QString& section,
                                    const QString& key);
// `content` with `key` in `section` set to `value`: replaced in place, or added at the
// end of its section, or in a new section at the end; every other byte is kept, and
// `content` comes back unchanged when the value is already stored. Nullopt when the
// texts cannot be stored: a character code page 932 cannot hold, an empty name, a line
// break, or a name that would read back as something else ("=" in a key, "]" in a
// section).
// `content` without the sections named `section`; every other byte is kept.
QByteArray ProfileWithoutSection(const QByteArray& content, const QString& section);
std::optional<QByteArray> ProfileWithValue(const QByteArray& content, const QString& section,
                                           const QString& key, const QString& value);

} // namespace platform
