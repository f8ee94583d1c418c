#pragma once
// The JSON text of remote-notification payloads as the push service delivers them, read into platform
// values and written from them. Objects keep their key order; numbers without a fraction or exponent that
// fit 64 bits are integers, the others reals; null is None. Reading is tolerant of nothing: any fault, a
// nesting deeper than 64 or text after the value gives false.
#include <string>

#include "platform/appkit/Value.h"

namespace ak
{
bool ReadPayloadJson(const std::string& text, Value* out);
std::string WritePayloadJson(const Value& value);
} // namespace ak
