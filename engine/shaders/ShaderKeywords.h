#pragma once
// Shader keywords: every distinct keyword name gets one of 128 bit positions for the whole run, so a
// set of keywords is a 128-bit mask.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

constexpr int32_t kMaxShaderKeywords = 128;

struct ShaderKeywordSet
{
    uint64_t bits[2] = {0, 0};

    void Enable(int32_t keyword) { bits[keyword >> 6] |= (uint64_t)1 << (keyword & 63); }
    void Disable(int32_t keyword) { bits[keyword >> 6] &= ~((uint64_t)1 << (keyword & 63)); }
    int32_t Count() const { return __builtin_popcountll(bits[0]) + __builtin_popcountll(bits[1]); }
    bool IsEnabled(int32_t keyword) const { return (bits[keyword >> 6] >> (keyword & 63)) & 1u; }
    bool IsEmpty() const { return bits[0] == 0 && bits[1] == 0; }
    // The registered names of the set's keywords, sorted by bytes (a prefix sorts first).
    void GetNames(std::vector<std::string>& names) const;
    // GetNames joined with single spaces: the form a material saves.
    void ToString(std::string& text) const;
    bool operator==(const ShaderKeywordSet&) const = default;
};

// The keywords every run starts with, at these positions.
constexpr int32_t kBuiltinShaderKeywordCount = 29;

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
// Forgets every keyword registered after the built-ins (at shut-down: sets and indices made before then
// name nothing afterwards).
void ResetToBuiltins();
// The set of the space-separated names (registering new ones); names that get no position are skipped.
ShaderKeywordSet ParseKeywordSet(std::string_view text);
} // namespace ShaderKeywords

// The registry's entry points under the names the material and parser code use.
inline int32_t GetShaderKeywordIndex(std::string_view name)
{
    return ShaderKeywords::GetKeywordIndex(name);
}
inline std::string GetShaderKeywordName(int32_t index)
{
    return ShaderKeywords::GetKeywordName(index);
}
inline void ParseShaderKeywordSet(std::string_view text, ShaderKeywordSet& set)
{
    set = ShaderKeywords::ParseKeywordSet(text);
}
