#pragma once
// Shader keywords: every distinct keyword name gets one of 128 bit positions for the whole run, so a
// set of keywords is a 128-bit mask.
#include <cstdint>
#include <string_view>

constexpr int32_t kMaxShaderKeywords = 128;

struct ShaderKeywordSet
{
    uint64_t bits[2] = {0, 0};

    void Enable(int32_t keyword) { bits[keyword >> 6] |= (uint64_t)1 << (keyword & 63); }
    bool IsEnabled(int32_t keyword) const { return (bits[keyword >> 6] >> (keyword & 63)) & 1u; }
    bool IsEmpty() const { return bits[0] == 0 && bits[1] == 0; }
    bool operator==(const ShaderKeywordSet&) const = default;
};

namespace ShaderKeywords
{
// The bit position of `name`, registering it when new; -1 (with an error) when all 128 are taken.
int32_t GetKeywordIndex(std::string_view name);
// The position of an already registered name, else -1.
int32_t FindKeywordIndex(std::string_view name);
int32_t GetKeywordCount();
} // namespace ShaderKeywords
