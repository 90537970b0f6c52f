/*
 * Holds the run-wide values and passes status text to one replaceable sink.
 */
#include "startup/Globals.h"

QString AppTitle;
QString AppVersion;
QString IniPath;
QString RecentPath;
QString DataPath;
bool HiddenOption = false;
platform::RECT MainRect;

namespace {
std::function<void(const QString&)>& sink() {
    static std::function<void(const QString&)> s;
    return s;
}
} // namespace

void StatusMessage(const QString& text) {
    // Calling an empty std::function throws, so text is dropped until a sink is set.
    if (HiddenOption && sink())
        sink()(text);
}

void SetStatusMessageSink(std::function<void(const QString&)> s) { sink() = std::move(s); }
