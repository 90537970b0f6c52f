#pragma once
// Qt's file dialog writes sizes, dates and the folder type in the host's locale and
// partly in English, whatever locale the program has chosen; this puts them in the
// program's own (QLocale's default). The dialog also lists the names Qt's listing leaves
// out (see DialogNames.h).

class QFileDialog;

namespace platform {

// Call after the dialog is set to Qt's own (non-native) dialog.
void UseProgramLocale(QFileDialog& dialog);

} // namespace platform
