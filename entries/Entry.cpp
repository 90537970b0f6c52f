// Placeholder: filled in as the feature lands.
#include "entries/Entry.h"
QString KindText(qint16) { return {}; }
