#pragma once
// Shader keywords: every distinct keyword name gets one of 128 bit positions for the whole run, so a
// set of keywords is a 128-bit mask.
#include <cstdint>
#include <string>
#include <string_view>

constexpr int32_t kMaxShaderKeywords = 128;

struct ShaderKeywordSet
{
    uint64_t bits[2] = {0, 0};

    void Enable(int32_t keyword) { bits[keyword >> 6] |= (uint64_t)1 << (keyword & 63); }
    void Disable(int32_t keyword) { bits[keyword >> 6] &= ~((uint64_t)1 << (keyword & 63)); }
    int32_t Count() const { return __builtin_popcountll(bits[0]) + __builtin_popcountll(bits[1]); }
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
// The name registered at `index`, empty when none is.
std::string GetKeywordName(int32_t index);
// The names of the set's keywords in byte order, separated by single spaces.
std::string ToString(const ShaderKeywordSet& set);
// The set of the space-separated names (registering new ones); names that get no position are skipped.
ShaderKeywordSet ParseKeywordSet(std::string_view text);
} // namespace ShaderKeywords
