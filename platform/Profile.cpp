// Placeholder: filled in as the feature lands.
#include "platform/Profile.h"
namespace platform {
QString GetPrivateProfileStringA(const QString&, const QString&, const QString& d, const QString&) { return d; }
bool WritePrivateProfileStringA(const QString&, const QString&, const QString&, const QString&) { return false; }
}
