#pragma once
// A lower floor reaching up, once from the root and once by a relative path: the
// layering check must name both.
#include "high/High.h"
#include "../high/High.h"
