// A list loaded from arbitrary bytes, edited at random through the list items (titles,
// paths, kinds, removals, additions, sorts), saved and read again. The save may refuse
// only an entry whose edited text the file cannot hold; every entry nobody touched reads
// back with the very bytes it was read with.
//
// Input: a file's bytes, a NUL byte, then the bytes that choose the edits.

#include "entries/EntryFile.h"
#include "entries/EntryList.h"
#include "entries/EntryRow.h"
#include "platform/desktop/Cp932.h"
#include "platform/runtime/ListItems.h"

#include <cstddef>
#include <cstdint>
#include <map>

namespace {

class Choices {
public:
    Choices(const uint8_t* data, size_t size) : p_(data), end_(data + size) {}
    bool Empty() const { return p_ >= end_; }
    unsigned Next() { return p_ < end_ ? *p_++ : 0; }

    // Text from a few characters that matter to the file format and the code page.
    QString Text() {
        static const char16_t pieces[] = {
            u'a', u' ',      u',',      u'"',      u'\r',     u'\n',     u'メ',     u'\\',
            u'é', u'\uFFFD', u'\u0080', u'\uF8F3', u'\u00A5', u'\uFFE2', u'\uE000', u'ｶ'};
        QString text;
        for (unsigned n = Next() % 8; n > 0; --n)
            text.append(QChar(pieces[Next() % std::size(pieces)]));
        return text;
    }

private:
    const uint8_t* p_;
    const uint8_t* end_;
};

// The bytes a field of an entry is written with when nobody changes it.
QByteArray storedForm(const QString& text, const QByteArray& kept) {
    return kept.isEmpty() ? platform::ToAnsi(text) : kept;
}

struct Original {
    Entry entry;
    bool titleEdited = false;
    bool pathEdited = false;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const auto* split = static_cast<const uint8_t*>(std::memchr(data, 0, size));
    const size_t fileSize = split ? size_t(split - data) : size;
    const QByteArray file =
        QByteArray::fromRawData(reinterpret_cast<const char*>(data), qsizetype(fileSize));
    Choices choose(split ? split + 1 : data + size, split ? size - fileSize - 1 : 0);

    // Loaded as the list loads it: one item per entry, the kept bytes beside it.
    platform::ListItems items;
    std::map<QString, Original> originals;
    int keys = 0;
    for (const Entry& e : ParseEntryFile(file)) {
        const QString key = QStringLiteral("KEY@%1").arg(++keys);
        platform::ListItem* item = items.Add(key, e.title);
        item->SetTag(e.kind);
        SetRowPath(*item, e.path);
        item->SetStoredBytes(PackEntryBytes(e));
        originals[key] = {e};
    }

    for (int steps = 0; steps < 16 && !choose.Empty(); ++steps) {
        const unsigned what = choose.Next() % 6;
        platform::ListItem* item =
            items.Count() ? items.Item(int(choose.Next() % unsigned(items.Count())) + 1) : nullptr;
        if (what == 0 && item) {
            item->SetText(choose.Text());
            originals[item->Key()].titleEdited = true;
        } else if (what == 1 && item) {
            SetRowPath(*item, choose.Text());
            originals[item->Key()].pathEdited = true;
        } else if (what == 2 && item) {
            item->SetTag(qint16(choose.Next() % 11));
        } else if (what == 3 && item) {
            originals.erase(item->Key());
            items.Remove(item->Key());
        } else if (what == 4) {
            const QString key = QStringLiteral("KEY@%1").arg(++keys);
            platform::ListItem* added = items.Add(key, choose.Text());
            added->SetTag(2);
            SetRowPath(*added, choose.Text());
            originals[key] = {Entry{}, true, true};
        } else if (what == 5) {
            items.Sort(int(choose.Next() % 3), choose.Next() & 1,
                       [](const QString& a, const QString& b) { return a.compare(b); });
        }
    }

    const std::vector<Entry> saved = EntriesOf(items);
    QByteArray written;
    EntryStoreProblem problem;
    if (!FormatEntryFile(saved, written, &problem)) {
        // Only an edited field the file cannot hold may stop the save.
        const platform::ListItem* item = items.Item(int(problem.index) + 1);
        const Original& o = originals.at(item->Key());
        const bool edited = problem.inPath ? o.pathEdited : o.titleEdited;
        const QString text = problem.inPath ? RowPath(*item) : item->Text();
        if (!edited || FieldStoreProblem(text).isEmpty())
            __builtin_trap();
        return 0;
    }

    QString dropped;
    const std::vector<Entry> reread = ParseEntryFile(written, &dropped);
    if (reread.size() != saved.size() || !dropped.isEmpty())
        __builtin_trap();
    bool leadKept = false;
    for (size_t i = 0; i < reread.size(); ++i) {
        const platform::ListItem* item = items.Item(int(i) + 1);
        const Original& o = originals.at(item->Key());
        const Entry& r = reread[i];
        if (r.title != item->Text() || r.path != RowPath(*item) || r.kind != RowKind(*item))
            __builtin_trap();
        if (!o.titleEdited &&
            storedForm(r.title, r.titleBytes) != storedForm(o.entry.title, o.entry.titleBytes))
            __builtin_trap();
        if (!o.pathEdited &&
            storedForm(r.path, r.pathBytes) != storedForm(o.entry.path, o.entry.pathBytes))
            __builtin_trap();
        leadKept = leadKept || !o.entry.lead.isEmpty();
    }
    if (leadKept != (!reread.empty() && !reread.front().lead.isEmpty()))
        __builtin_trap();
    return 0;
}
