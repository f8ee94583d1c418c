#pragma once
// The entry of the shadow pipeline during a camera's cull: the camera's shadow culling record, the
// shadow range, the planes that bound the casters of one light, and the per-renderer caster test.
#include <cstdint>

#include "engine/camera/ActiveLights.h"
#include "engine/camera/Light.h"
#include "engine/core/math/AABB.h"
#include "engine/core/math/Plane.h"

class Camera;
struct CullingParameters;
struct SceneNode;

constexpr int32_t kMaxShadowCasterCullingPlanes = 10;

// Where the shadow culling sphere sits along the view: the fraction of the shadow distance between
// the camera and the sphere's centre.
float GetShadowSphereOffsetFraction(bool orthographic, float fieldOfView);
// False, with the outputs untouched, when the quality level projects shadows without a sphere.
bool GetShadowCullingSphere(const ShadowCullData& view, Vector3f& center, float& radius);

// Fills the record from the camera; replacement shader and tag come from the culling request.
void PrepareShadowCullData(Camera& camera, const CullingParameters& parameters, const Shader* replacementShader,
                           int32_t replacementTag, ShadowCullData& out);

// Whether a world box can take a shadow: inside the culling sphere, or short of the shadow-distance
// plane when there is no sphere.
bool IsInShadowRange(const ShadowCullData& view, const AABB& bounds);

// Up to ten planes bounding the region from which a light's casters can throw a shadow into the
// frustum. `skip` marks frustum planes that are never kept (null: none); the edges of the frustum run
// from the near fraction to the far fraction of its corner rays.
int32_t CalculateShadowCasterCullingPlanes(bool orthographic, const Plane frustum[6], const Matrix4x4f& clipToWorld,
                                           const Vector3f& cameraPosition, LightType lightType,
                                           const Vector3f& lightDirectionOrPosition, const bool* skip,
                                           Plane* outPlanes, float nearFraction, float farFraction);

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
