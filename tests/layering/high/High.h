#pragma once
// A higher floor may include a lower one.
#include "low/Low.h"
