#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace util
{

// SHA-1 of a whole buffer held in memory.
std::array<uint8_t, 20> sha1(const void* data, size_t length);

// The digest as 40 upper-case hexadecimal digits.
std::string sha1Hex(const std::string& data);
std::string sha1Hex(const std::vector<uint8_t>& data);

} // namespace util
