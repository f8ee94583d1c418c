/*
 * Hands out bit positions for keyword names from one process-wide table and turns keyword sets
 * into text and back. The table starts with the built-in names and grows as lookups meet new ones;
 * a position is the table's size at the moment of registration, so positions run from 0 without
 * gaps. Every access to the table takes one mutex that is not recursive, so a function holding it
 * must not call another that locks. Parsing therefore locks once per name, while GetNames holds
 * the lock over its whole scan.
 */
#include "engine/shaders/ShaderKeywords.h"

#include <algorithm>
#include <map>
#include <set>
#include <mutex>
#include <string>
#include <vector>

#include "engine/core/utilities/Format.h"
#include "engine/core/utilities/Logging.h"

namespace
{
// Programs are read on the loading thread as well as the main thread.
std::mutex& KeywordMutex()
{
    static std::mutex mutex;
    return mutex;
}

// The built-in keywords, registered when the registry is made, so their positions are the same in every
// run. The light and shadow keywords come first: the shadow mask 0xE0 of the first word depends on
// SHADOWS_DEPTH, SHADOWS_SCREEN and SHADOWS_CUBE being 5, 6 and 7.
constexpr const char* kBuiltinKeywords[] = {"SPOT",
                                            "DIRECTIONAL",
                                            "DIRECTIONAL_COOKIE",
                                            "POINT",
                                            "POINT_COOKIE",
                                            "SHADOWS_DEPTH",
                                            "SHADOWS_SCREEN",
                                            "SHADOWS_CUBE",
                                            "SHADOWS_SOFT",
                                            "SHADOWS_SPLIT_SPHERES",
                                            "SHADOWS_SINGLE_CASCADE",
                                            "LIGHTMAP_OFF",
                                            "LIGHTMAP_ON",
                                            "DIRLIGHTMAP_COMBINED",
                                            "DIRLIGHTMAP_SEPARATE",
                                            "DYNAMICLIGHTMAP_OFF",
                                            "DYNAMICLIGHTMAP_ON",
                                            "FOG_LINEAR",
                                            "FOG_EXP",
                                            "FOG_EXP2",
                                            "_EMISSION",
                                            "VERTEXLIGHT_ON",
                                            "SOFTPARTICLES_ON",
                                            "TORVO_HDR_ON",
                                            "LOD_FADE_PERCENTAGE",
                                            "LOD_FADE_CROSSFADE",
                                            "INSTANCING_ON",
                                            "TORVO_SINGLE_PASS_STEREO",
                                            "ETC1_EXTERNAL_ALPHA"};
static_assert(sizeof(kBuiltinKeywords) / sizeof(kBuiltinKeywords[0]) == kBuiltinShaderKeywordCount);

using KeywordTable = std::map<std::string, int32_t, std::less<>>;

KeywordTable BuiltinKeywordTable()
{
    KeywordTable initial;
    // size() is read before the entry goes in, so SPOT gets 0 and SHADOWS_DEPTH, the sixth name,
    // gets 5. A name repeated in the list would not be inserted again, and the names after it
    // would move down by one.
    for (const char* name : kBuiltinKeywords)
        initial.emplace(name, (int32_t)initial.size());
    return initial;
}

KeywordTable& KeywordMap()
{
    static KeywordTable map = BuiltinKeywordTable();
    return map;
}
} // namespace

namespace ShaderKeywords
{
int32_t GetKeywordIndex(std::string_view name)
{
    std::lock_guard<std::mutex> lock(KeywordMutex());
    auto& map = KeywordMap();
    auto it = map.find(name);
    if (it != map.end())
        return it->second;
    // The check comes after the lookup, so names already registered still resolve when the table
    // is full. The last position given out is 127, the highest bit a set holds.
    if ((int32_t)map.size() >= kMaxShaderKeywords)
    {
        // Answered -1 (the caller skips it) rather than the last registered position, which would
        // silently switch that keyword on. Each distinct message is reported once.
        std::string message = Format("Maximum number (%i) of shader keywords exceeded, keyword %.*s will be "
                                     "ignored.\nYou will have to delete some shaders or make them use less "
                                     "keywords.\nKeywords used in project now:",
                                     kMaxShaderKeywords, (int)name.size(), name.data());
        for (const auto& [registered, index] : map) // byte order of the names
            message += " " + registered;
        // The mutex held here guards this set too. The text contains the refused name, so asking
        // again for the same one stays silent while a different one is reported.
        static std::set<std::string> s_Reported;
        if (s_Reported.insert(message).second)
            TORVO_ERROR(message.c_str());
        return -1;
    }
    const int32_t index = (int32_t)map.size();
    map.emplace(std::string(name), index);
    return index;
}

int32_t FindKeywordIndex(std::string_view name)
{
    std::lock_guard<std::mutex> lock(KeywordMutex());
    auto& map = KeywordMap();
    auto it = map.find(name);
    return it != map.end() ? it->second : -1;
}

int32_t GetKeywordCount()
{
    std::lock_guard<std::mutex> lock(KeywordMutex());
    return (int32_t)KeywordMap().size();
}

void ResetToBuiltins()
{
    std::lock_guard<std::mutex> lock(KeywordMutex());
    // The next new name gets position 29 again, whichever name held it before.
    KeywordMap() = BuiltinKeywordTable();
}
} // namespace ShaderKeywords

namespace ShaderKeywords
{
std::string GetKeywordName(int32_t index)
{
    std::lock_guard<std::mutex> lock(KeywordMutex());
    // Scans the entries because the table is keyed by name; positions are unique, so the first
    // match is the only one.
    for (const auto& [name, i] : KeywordMap())
        if (i == index)
            return name;
    return std::string();
}

std::string ToString(const ShaderKeywordSet& set)
{
    std::string text;
    set.ToString(text);
    return text;
}

ShaderKeywordSet ParseKeywordSet(std::string_view text)
{
    ShaderKeywordSet set;
    size_t pos = 0;
    while (pos < text.size())
    {
        // With no space left, find answers npos and min turns that into the text's length, so the
        // last name needs no trailing space. For "SPOT  POINT" with two spaces the names span 0 to
        // 4 and 6 to 11; in between, end equals pos at 5 and nothing is added.
        const size_t end = std::min(text.find(' ', pos), text.size());
        if (end > pos)
        {
            const int32_t k = GetKeywordIndex(text.substr(pos, end - pos));
            if (k >= 0)
                set.Enable(k);
        }
        pos = end + 1;
    }
    return set;
}
} // namespace ShaderKeywords

void ShaderKeywordSet::GetNames(std::vector<std::string>& names) const
{
    names.clear();
    {
        std::lock_guard<std::mutex> lock(KeywordMutex());
        // Bits without a registered name, such as those set before a reset, add nothing to the
        // list.
        for (const auto& [name, i] : KeywordMap())
            if (i >= 0 && i < kMaxShaderKeywords && IsEnabled(i))
                names.push_back(name);
    }
    // The map's order is byte order already; sorting keeps the promise if the container changes.
    std::sort(names.begin(), names.end());
}

void ShaderKeywordSet::ToString(std::string& text) const
{
    std::vector<std::string> names;
    GetNames(names);
    text.clear();
    for (const std::string& n : names)
    {
        if (!text.empty())
            text += ' ';
        text += n;
    }
}
