// Placeholder: filled in as the feature lands.
#include "platform/Desktop.h"
namespace platform {
void InitDesktop() {}
}
