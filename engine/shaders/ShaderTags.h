#pragma once
// Shader tags: one process-wide registry that turns tag names and tag values into small dense IDs
// (names compare without regard to ASCII letter case), the light modes a pass's LIGHTMODE tag names and
// the render queues a QUEUE tag names.
#include <cstdint>
#include <map>
#include <string>
#include <string_view>

namespace Tintwork
{
// The built-in strings, registered first, so their IDs are fixed.
enum BuiltinShaderTag : int32_t
{
    kTagLightMode = 0,
    kTagValueShadowCaster = 1,
    kTagValueShadowCollector = 2,
    kTagValueVertex = 3,
    kTagValueVertexLM = 4,
    kTagValueVertexLMRGBM = 5,
    kTagValueTrue = 6,
    kTagQueue = 7,
    kTagRequireOptions = 8,
    kTagForceNoShadowCasting = 9,
    kTagIgnoreProjector = 10,
    kTagShadowSupport = 11,
    kTagPassFlags = 12,
    kBuiltinShaderTagCount = 13
};

// A tag map: tag-name ID to tag-value ID.
using ShaderTagMap = std::map<int32_t, int32_t>;

// Light modes of a pass (the index into the light-mode table).
enum LightMode : int32_t
{
    kLightModeAlways = 0,
    kLightModeVertex = 1,
    kLightModeVertexLM = 2,
    kLightModeVertexLMRGBM = 3,
    kLightModeForwardBase = 4,
    kLightModeForwardAdd = 5,
    kLightModePrepassBase = 6,
    kLightModePrepassFinal = 7,
    kLightModeShadowCaster = 8,
    kLightModeShadowCollector = 9,
    kLightModeDeferred = 10,
    kLightModeMeta = 11,
    kLightModeMotionVectors = 12,
    kLightModeCount = 13
};
// Light modes whose render-path slot counts for a sub-shader's render-path mask.
constexpr uint32_t kContributingLightModes = 0x14FE;
constexpr int32_t kRenderPathCount = 6;
constexpr int32_t kNoRenderPath = 6;

const char* GetLightModeName(int32_t lightMode);
int32_t GetLightModeRenderPath(int32_t lightMode);
// The light-mode index of a name (case-blind), or -1.
int32_t FindLightMode(std::string_view name);

// Registry. RegisterBuiltinShaderTags creates it (with the 13 built-ins); CleanupShaderTags destroys it.
void RegisterBuiltinShaderTags();
void CleanupShaderTags();
int32_t GetShaderTagID(std::string_view name);
// The string of an ID, "<unknown tag>" when no entry has it.
const char* GetShaderTagName(int32_t id);
int32_t GetShaderTagCount();

// "Transparent+1" and the like: true with the queue, false (out unchanged) otherwise.
bool ParseRenderQueue(std::string_view value, int32_t& outQueue);

// Helpers over ASCII case.
std::string ToUpperAscii(std::string_view text);
bool EqualsNoCase(std::string_view a, std::string_view b);
} // namespace Tintwork
