// Placeholder: filled in as the feature lands.
#include "entries/EntryFile.h"
QString FieldStoreProblem(const QString&) { return {}; }
