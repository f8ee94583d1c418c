#pragma once
// The conversions live in the engine core; this header keeps the file-system include path working.
#include "engine/core/utilities/UnicodeConversion.h"
