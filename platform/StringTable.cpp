// Placeholder: filled in as the feature lands.
#include "platform/StringTable.h"
namespace platform {
QString LoadResString(int id) { return QString::number(id); }
}
