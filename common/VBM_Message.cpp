/*
 * Shows messages to the user: each public function picks the icon and buttons, and one shared
 * helper resets the pointer and opens the box.
 */
#include "common/VBM_Message.h"

#include "platform/runtime/Screen.h"
#include "platform/runtime/Services.h"
#include "startup/Globals.h"

using namespace platform;

namespace {
// The earlier pointer is not put back afterwards; a caller still busy must set it again.
int show(const QString& prompt, int style) {
    // A busy pointer never stays over a message.
    SetMousePointer(vbDefault);
    return services().MessageBox(prompt, style, AppTitle);
}
} // namespace

void MsgError(const QString& prompt) { show(prompt, MB_ICONERROR | MB_OK); }
void MsgWarning(const QString& prompt) { show(prompt, MB_ICONWARNING | MB_OK); }
void MsgInfo(const QString& prompt) { show(prompt, MB_ICONINFORMATION | MB_OK); }
qint16 MsgAsk(const QString& prompt) {
    // Any result but IDYES, even 0, becomes IDNO, so callers need test only one value.
    return show(prompt, MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2) == IDYES ? IDYES : IDNO;
}
qint16 MsgConfirm(const QString& prompt) {
    return show(prompt, MB_YESNO | MB_ICONWARNING | MB_DEFBUTTON2) == IDYES ? IDYES : IDNO;
}
