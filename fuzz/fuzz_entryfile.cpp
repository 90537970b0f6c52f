// Feeds arbitrary bytes to the entry file reader. Whatever it makes of them must not
// crash, and every entry it gives that can be stored must read back the same after
// writing.

#include "entries/EntryFile.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes =
        QByteArray::fromRawData(reinterpret_cast<const char*>(data), qsizetype(size));
    const std::vector<Entry> entries = ParseEntryFile(bytes);

    std::vector<Entry> storable;
    for (const Entry& e : entries)
        if (FieldStoreProblem(e.title).isEmpty() && FieldStoreProblem(e.path).isEmpty())
            storable.push_back({TrimSpaces(e.title), e.kind, TrimSpaces(e.path)});

    QByteArray written;
    if (!FormatEntryFile(storable, written))
        __builtin_trap();
    if (ParseEntryFile(written) != storable)
        __builtin_trap();
    return 0;
}
