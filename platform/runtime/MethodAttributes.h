// The custom attributes of a method, as reflection reads them (the class's and a field's are in
// Runtime.h).
#pragma once

#include <vector>

#include "platform/runtime/Runtime.h"

namespace rt
{
// Custom attribute objects of the method whose class derives from attributeClass (null: all), in
// declaration order; with inherit, then those of the methods it overrides up the parent chain (the same
// name and parameter count on a parent, virtual there), nearest parent first.
void MethodGetAttributes(Method* method, Class* attributeClass, std::vector<Object*>& out, bool inherit);
} // namespace rt
