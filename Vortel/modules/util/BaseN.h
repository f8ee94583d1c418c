#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace util
{

// Block codec from bytes to printable symbols: N input bytes encode to M symbols.
// Two instances exist: BaseN<1, 2> (upper-case hexadecimal) and BaseN<3, 4>
// (URL-safe Base64 with '=' padding).
template <unsigned N, unsigned M> class BaseN
{
public:
    static std::string encode(const void* data, size_t length);
    static std::string encode(const std::string& data) { return encode(data.data(), data.size()); }

    // Skips space, CR and LF; '=' ends a block; throws lang::Exception on any other
    // character outside the alphabet.
    static std::string decode(const std::string& text);

    static const char* const sm_alphabet;
    static const unsigned sm_encodedBlockSize;  // bits per symbol
    static const int32_t* const sm_decodeTable; // 256 entries, -1 outside the alphabet

private:
    // Gathers one block from [cursor, end); returns the number of bits gathered.
    static unsigned decodeBlock(const char*& cursor, const char* end, uint32_t& value);
};

template <> const char* const BaseN<1, 2>::sm_alphabet;
template <> const unsigned BaseN<1, 2>::sm_encodedBlockSize;
template <> const int32_t* const BaseN<1, 2>::sm_decodeTable;
template <> const char* const BaseN<3, 4>::sm_alphabet;
template <> const unsigned BaseN<3, 4>::sm_encodedBlockSize;
template <> const int32_t* const BaseN<3, 4>::sm_decodeTable;

using Base16 = BaseN<1, 2>;
using Base64Url = BaseN<3, 4>;

extern template class BaseN<1, 2>;
extern template class BaseN<3, 4>;

} // namespace util
