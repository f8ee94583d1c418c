#pragma once
// Light setup: which lights a camera considers, the main directional light, the visibility job over
// spot and point lights, their screen rectangles and bounds, and the six groups of ActiveLights.
#include "engine/camera/ActiveLights.h"
#include "engine/core/math/Plane.h"
#include "engine/core/threads/JobQueue.h"

struct LightCullLists
{
    dynamic_array<SharedLightData*> directional{kMemTempJobAlloc};
    // Spot and point lights; the index here is a light's local index.
    dynamic_array<SharedLightData*> local{kMemTempJobAlloc};
};

// The visibility job's results, owned by the caller; the job data is freed by the combine step.
struct LocalLightCullResult
{
    dynamic_array<int32_t> visible = dynamic_array<int32_t>(kMemTempJobAlloc);
    dynamic_array<int32_t> nearby = dynamic_array<int32_t>(kMemTempJobAlloc);
    dynamic_array<float> fades = dynamic_array<float>(kMemTempJobAlloc);
    // Per light and eye: x, y, width, height and the visible flag.
    struct Rect
    {
        float rect[4];
        bool visible;
    };
    dynamic_array<Rect> rects{kMemTempJobAlloc};
    int32_t visibleCount = 0;
    int32_t nearCount = 0;
    int32_t eyeCount = 1;
};

bool IsLightConsidered(const SharedLightData& light, uint32_t cameraCullingMask);
LightBakeMode GetEffectiveBakeMode(const SharedLightData& light);
float GetLightLuminance(const SharedLightData& light);

// Over an explicit array of lights (in list order); GatherLightsForCamera walks the LightManager.
void GatherLights(SharedLightData* const* lights, int32_t count, uint32_t cameraCullingMask,
                  LightCullLists& lists, ActiveLights& active);
void GatherLightsForCamera(uint32_t cameraCullingMask, LightCullLists& lists, ActiveLights& active);

int32_t FindMainLightIndex(SharedLightData* const* lights, int32_t count);
void SetupDirectionalActiveLights(const LightCullLists& lists, ActiveLights& active);

// Starts after dependency; result must stay alive until the fence is done.
void ScheduleLocalLightCulling(JobFence& fence, const JobFence& dependency, const Plane* planes,
                               int32_t planeCount, const LightCullLists& lists, const ActiveLights& active,
                               const ShadowCullData& view, LocalLightCullResult& result);
// Rectangles of one spot or point light; rects holds one record per eye.
void CalculateLightScreenRects(const SharedLightData& light, const ShadowCullData& view,
                               LocalLightCullResult::Rect* rects);
void SetupLocalActiveLights(const LightCullLists& lists, LocalLightCullResult& result,
                            const ShadowCullData& view, ActiveLights& active);

// The whole light step of one camera cull: gathering, directional records, the visibility job and
// the local records.
void SetupActiveLights(const Plane* planes, int32_t planeCount, const ShadowCullData& view,
                       const JobFence& sceneCullingFence, ActiveLights& active);

// The brightest directional light of the LightManager, whether enabled or not, or null.
Light* FindMainLight();
