#pragma once
// The entry of the shadow pipeline during a camera's cull: the camera's shadow culling record, the
// shadow range, the planes that bound the casters of one light, and the per-renderer caster test.
#include <cstdint>

#include "engine/camera/ActiveLights.h"
#include "engine/camera/CullingTypes.h"
#include "engine/camera/Light.h"
#include "engine/core/math/AABB.h"
#include "engine/core/math/Plane.h"

class Camera;
class CameraCullingData;
struct CullingParameters;
struct SceneNode;
struct ShadowedLight;

constexpr int32_t kMaxShadowCasterCullingPlanes = kMaxCullingPlanes;

// Where the shadow culling sphere sits along the view: the fraction of the shadow distance between
// the camera and the sphere's centre.
float GetShadowSphereOffsetFraction(bool orthographic, float fieldOfView);
// False, with the outputs untouched, when the quality level projects shadows without a sphere.
bool GetShadowCullingSphere(const ShadowCullData& view, Vector3f& center, float& radius);

// Fills the record from the camera; replacement shader and tag come from the culling request.
void PrepareShadowCullData(Camera& camera, const CullingParameters& parameters,
                           const Shader* replacementShader, int32_t replacementTag, ShadowCullData& out);

// Whether a world box can take a shadow: inside the culling sphere, or short of the shadow-distance
// plane when there is no sphere.
bool IsInShadowRange(const ShadowCullData& view, const AABB& bounds);

// Up to ten planes bounding the region from which a light's casters can throw a shadow into the
// frustum. `skip` marks frustum planes that are never kept (null: none); the frustum's edges run from
// nearFraction x the near distance to farFraction x the far distance along its corner rays (the
// parallel edges of an orthographic frustum).
int32_t CalculateShadowCasterCullingPlanes(bool orthographic, const Plane frustum[6],
                                           const Matrix4x4f& clipToWorld, const Vector3f& cameraPosition,
                                           LightType lightType, const Vector3f& lightDirectionOrPosition,
                                           const bool* skip, Plane* outPlanes, float nearFraction,
                                           float farFraction);

// The per-light values the caster test reads.
struct ShadowCasterFilter
{
    // The light's culling mask and the camera's.
    uint32_t cullingMask = 0xFFFFFFFFu;
    // Lightmapped renderers are left out for a baked Mixed light.
    bool skipBakedCasters = false;
    const ShadowCullData* view = nullptr;
};

// On for a Mixed light with a baked index, when the cull asks for it.
bool ShouldSkipBakedCasters(const SharedLightData& light, bool cullRequestsSkip);
bool IsShadowCaster(const ShadowCasterFilter& filter, const SceneNode& node, const AABB& bounds);

bool DeviceSupportsShadows();
bool AreShadowsEnabled(bool checkDistance);

// At least this many nodes go to one caster job.
constexpr int32_t kMinimumNodesPerShadowCasterJob = 4096;

// Fills the light's culling values from the camera's: its caster culling planes, the level-of-detail
// view and, for a directional light, the culling direction.
void SetupShadowCasterCulling(const ActiveLight& light, const ShadowCullData& view, CullingParameters& out,
                              ShadowedLight& shadowed);
// Caster jobs for shadowed lights 0 to count-1, on each light's fence.
void CullDirectionalShadowCasters(int32_t count, const CullingParameters& parameters,
                                  CameraCullingData& data);
// Caster jobs for shadowed lights first to end-1; bakedCasterSkip leaves out lightmapped renderers
// for baked Mixed lights.
void CullLocalShadowCasters(int32_t first, int32_t end, bool bakedCasterSkip, CameraCullingData& data);
// Gives shadowed-light records to the active lights that render a shadow map and starts their caster
// culling: the directional lights first, then (with shadows on in the quality level and a rendering
// path other than vertex-lit) the on-screen spot and point lights.
void CullShadowCasters(CameraCullingData& data, const CullingParameters& parameters);
// Waits for every caster job and frees the records and their lists.
void FreeShadowedLights(CameraCullingData& data);
