#pragma once
// Containers the SDK's request code shares: (name, value) lists in insertion order and header lines,
// each a complete "Name: value" line, kept sorted and without duplicates.
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace hxn
{

using StringPair = std::pair<std::string, std::string>;
using StringPairs = std::vector<StringPair>;
using HeaderLines = std::set<std::string>;

} // namespace hxn
