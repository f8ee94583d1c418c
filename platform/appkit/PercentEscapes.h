#pragma once
// The percent escapes the platform decodes: user defaults items and file URLs.
#include <string>

namespace ak
{

// Decodes the "%XX" escapes of two hex digits; any other "%" stays as it is.
std::string PercentUnescape(const std::string& text);

} // namespace ak
