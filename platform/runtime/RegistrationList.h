#pragma once
// A text listing of every registered script class and its members, in registration order: one line per
// class (image, full name, flags, parent, attributes) and one per field (name, flags, type, offset,
// attributes) and method (name, flags, return and parameter types, parameter names). Two runs that
// register the same classes the same way give the same text, so a change to how registrations are
// written can be checked against the listing of the program before it.
#include <string>

namespace rt
{
std::string DescribeRegisteredClasses();
} // namespace rt
