// Feeds arbitrary bytes to the entry file reader. Whatever it makes of them must not
// crash, must be storable as it is, and must read back the same after writing, whole
// (no record of it dropped as cut short or holding NUL bytes).

#include "entries/EntryFile.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes =
        QByteArray::fromRawData(reinterpret_cast<const char*>(data), qsizetype(size));
    const std::vector<Entry> entries = ParseEntryFile(bytes);

    QByteArray written;
    if (!FormatEntryFile(entries, written))
        __builtin_trap();
    QString dropped;
    if (ParseEntryFile(written, &dropped) != entries || !dropped.isEmpty())
        __builtin_trap();
    return 0;
}
