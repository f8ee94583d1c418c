#pragma once
// The SDK's LZMA string codec in the .lzma layout: 5 property bytes, the 64-bit little-endian length,
// then the end-marked stream.
#include <cstdint>
#include <string>

namespace hxn
{

std::string compressLzma(const std::string& input);
// Raises lang::Exception for an input shorter than the 13-byte header, a stated length above the cap
// and a stream that does not decode to its end mark.
std::string decompressLzma(const std::string& compressed);

// The largest stated length decompressLzma accepts (default 256 MiB).
void setLzmaLengthCap(uint64_t bytes);
uint64_t getLzmaLengthCap();

} // namespace hxn
