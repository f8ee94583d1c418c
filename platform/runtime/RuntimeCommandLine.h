#pragma once
// The command line the runtime was handed before it started (RuntimeSetCommandLine), one text per
// argument.
#include <string>
#include <vector>

namespace rt
{
std::vector<std::string> RuntimeGetCommandLine();
} // namespace rt
