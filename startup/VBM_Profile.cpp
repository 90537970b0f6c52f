// Placeholder: filled in as the feature lands.
#include "startup/VBM_Profile.h"
void PutIniValue(const QString&, const QString&, const QString&, const QString&) {}
