/*
 * Interns tag strings as dense IDs and translates light-mode names and render-queue texts through
 * constant tables. The registry is a heap object behind one mutex; the public registry functions
 * take the lock and, except for clean-up, create the registry with its built-ins when it is
 * absent. Functions ending in Locked expect the caller to hold that mutex already. The light-mode
 * and queue lookups read constant tables and need no lock.
 */
#include "engine/shaders/ShaderTags.h"

#include <cerrno>
#include <cstdlib>
#include <mutex>
#include <vector>

namespace Tintwork
{
namespace
{
struct LightModeEntry
{
    const char* name;
    int32_t renderPath;
};
// Indexed by LightMode, so the rows must keep the enum's order. The number is the render-path
// slot, and 6 equals kNoRenderPath: DEFERRED, row 10, gives slot 4, while META, row 11, has none.
constexpr LightModeEntry kLightModes[kLightModeCount] = {
    {"ALWAYS", 6},     {"VERTEX", 0},      {"VERTEXLM", 1},      {"VERTEXLMRGBM", 1}, {"FORWARDBASE", 2},
    {"FORWARDADD", 2}, {"PREPASSBASE", 3}, {"PREPASSFINAL", 3},  {"SHADOWCASTER", 6}, {"SHADOWCOLLECTOR", 6},
    {"DEFERRED", 4},   {"META", 6},        {"MOTIONVECTORS", 5},
};

// The order must match BuiltinShaderTag, because an ID is the position at which a string was
// added: QUEUE is the eighth string and gets 7, which is kTagQueue. A string repeated here, even
// in other letter case, would get no new ID and shift those after it.
constexpr const char* kBuiltinTagStrings[kBuiltinShaderTagCount] = {
    "LIGHTMODE",       "SHADOWCASTER",  "SHADOWCOLLECTOR", "Vertex",         "VertexLM",
    "VertexLMRGBM",    "true",          "QUEUE",           "REQUIREOPTIONS", "FORCENOSHADOWCASTING",
    "IGNOREPROJECTOR", "SHADOWSUPPORT", "PASSFLAGS",
};

char UpperAscii(char c)
{
    return (c >= 'a' && c <= 'z') ? (char)(c - 'a' + 'A') : c;
}

struct NoCaseLess
{
    using is_transparent = void;
    // Strings that differ only in ASCII case are equivalent here, so "Queue" finds the entry
    // "QUEUE". When one string is a prefix of the other, the shorter sorts first. The
    // is_transparent alias lets find take a string_view without building a std::string.
    bool operator()(std::string_view a, std::string_view b) const
    {
        const size_t n = a.size() < b.size() ? a.size() : b.size();
        for (size_t i = 0; i < n; ++i)
        {
            const unsigned char x = (unsigned char)UpperAscii(a[i]), y = (unsigned char)UpperAscii(b[i]);
            if (x != y)
                return x < y;
        }
        return a.size() < b.size();
    }
};

// The two members mirror each other: names[id] is the spelling under which ids first stored that
// ID. Entries are only appended, so an ID holds until the registry is destroyed.
struct TagRegistry
{
    std::map<std::string, int32_t, NoCaseLess> ids;
    std::vector<std::string> names;
};

std::mutex& TagMutex()
{
    static std::mutex mutex;
    return mutex;
}
TagRegistry* g_Tags = nullptr;

int32_t AddTagLocked(std::string_view name)
{
    if (g_Tags == nullptr)
        g_Tags = new TagRegistry();
    auto it = g_Tags->ids.find(name);
    if (it != g_Tags->ids.end())
        return it->second;
    const int32_t id = (int32_t)g_Tags->names.size();
    g_Tags->ids.emplace(std::string(name), id);
    g_Tags->names.emplace_back(name);
    return id;
}

void EnsureBuiltinsLocked()
{
    if (g_Tags != nullptr)
        return;
    // The registry must exist before the loop, and the null test above must come first:
    // AddTagLocked makes an empty registry itself, which would then pass for a filled one.
    g_Tags = new TagRegistry();
    for (const char* s : kBuiltinTagStrings)
        AddTagLocked(s);
}

struct QueueName
{
    const char* name;
    int32_t queue;
};
constexpr QueueName kQueueNames[] = {
    {"BACKGROUND", 1000}, {"GEOMETRY", 2000}, {"ALPHATEST", 2450}, {"TRANSPARENT", 3000}, {"OVERLAY", 4000},
};
} // namespace

std::string ToUpperAscii(std::string_view text)
{
    std::string out(text);
    for (char& c : out)
        c = UpperAscii(c);
    return out;
}

bool EqualsNoCase(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
    {
        if (UpperAscii(a[i]) != UpperAscii(b[i]))
            return false;
    }
    return true;
}

const char* GetLightModeName(int32_t lightMode)
{
    return lightMode >= 0 && lightMode < kLightModeCount ? kLightModes[lightMode].name : "";
}

int32_t GetLightModeRenderPath(int32_t lightMode)
{
    return lightMode >= 0 && lightMode < kLightModeCount ? kLightModes[lightMode].renderPath : kNoRenderPath;
}

int32_t FindLightMode(std::string_view name)
{
    for (int32_t i = 0; i < kLightModeCount; ++i)
    {
        if (EqualsNoCase(name, kLightModes[i].name))
            return i;
    }
    return -1;
}

void RegisterBuiltinShaderTags()
{
    std::lock_guard<std::mutex> lock(TagMutex());
    EnsureBuiltinsLocked();
}

void CleanupShaderTags()
{
    std::lock_guard<std::mutex> lock(TagMutex());
    delete g_Tags;
    g_Tags = nullptr;
}

// Looking up an unknown name registers it, so this never reports a miss; the first new name after
// the built-ins gets 13.
int32_t GetShaderTagID(std::string_view name)
{
    std::lock_guard<std::mutex> lock(TagMutex());
    EnsureBuiltinsLocked();
    return AddTagLocked(name);
}

const char* GetShaderTagName(int32_t id)
{
    std::lock_guard<std::mutex> lock(TagMutex());
    EnsureBuiltinsLocked();
    if (id < 0 || (size_t)id >= g_Tags->names.size())
        return "<unknown tag>";
    return g_Tags->names[(size_t)id].c_str();
}

int32_t GetShaderTagCount()
{
    std::lock_guard<std::mutex> lock(TagMutex());
    EnsureBuiltinsLocked();
    return (int32_t)g_Tags->names.size();
}

bool ParseRenderQueue(std::string_view value, int32_t& outQueue)
{
    const std::string upper = ToUpperAscii(value);
    for (const QueueName& q : kQueueNames)
    {
        const std::string_view name(q.name);
        // No queue name is a prefix of another, so at most one row gets past this test.
        if (upper.size() < name.size() || upper.compare(0, name.size(), name) != 0)
            continue;
        if (upper.size() == name.size())
        {
            outQueue = q.queue;
            return true;
        }
        // The offset is read in 64 bits (strtoll saturates instead of overflowing) and the sum wraps to
        // 32 bits on purpose, so no text gives undefined arithmetic.
        const char* rest = upper.c_str() + name.size();
        char* end = nullptr;
        errno = 0;
        const long long offset = std::strtoll(rest, &end, 10);
        // A known name followed by something other than a number is rejected. "Transparent+1"
        // leaves "+1" and yields 3000 + 1 = 3001, "Geometry-10" yields 1990, and text after the
        // digits is ignored.
        if (end == rest)
            continue;
        const uint64_t sum = (uint64_t)(int64_t)q.queue + (uint64_t)(int64_t)offset;
        outQueue = (int32_t)(uint32_t)sum;
        return true;
    }
    return false;
}
} // namespace Tintwork
