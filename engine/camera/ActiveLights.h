#pragma once
// The lights of one camera's cull, in six groups, and the view values light setup reads from the
// camera's shadow culling record.
#include <cstdint>

#include "engine/camera/Light.h"
#include "engine/core/math/Matrix4x4.h"
#include "engine/core/math/Plane.h"
#include "engine/core/math/Vector4.h"
#include "engine/core/utilities/DynamicArray.h"

class Shader;
struct CullingParameters;

// The view as light setup and shadow culling see it.
struct ShadowCullData
{
    bool stereo = false;
    // World-to-clip of the camera, or of each eye in stereo.
    Matrix4x4f worldToClip[2] = {Matrix4x4f(Matrix4x4f::kIdentity), Matrix4x4f(Matrix4x4f::kIdentity)};
    Vector3f cameraPosition = Vector3f(0, 0, 0);
    Vector3f viewDir = Vector3f(0, 0, 1);
    // The near distance of the projection, and the camera's clip distances.
    float projectionNear = 0.3f;
    float nearClip = 0.3f;
    float farClip = 1000.0f;
    float shadowDistance = 0.0f;
    bool hasShadowCullingSphere = false;
    // Centre and radius; without a sphere the origin and 1e15.
    Vector4f shadowCullingSphere = Vector4f(0, 0, 0, 1e15f);
    float shadowCullingRadiusSqr = 1e30f;
    uint32_t cullingMask = 0xFFFFFFFFu;

    Matrix4x4f cameraToWorld = Matrix4x4f(Matrix4x4f::kIdentity);
    // The camera's world-to-clip, or the plain perspective rebuilt from its clip values when its own
    // projection is oblique or custom.
    Matrix4x4f shadowWorldToClip = Matrix4x4f(Matrix4x4f::kIdentity);
    Matrix4x4f shadowClipToWorld = Matrix4x4f(Matrix4x4f::kIdentity);
    Matrix4x4f projection = Matrix4x4f(Matrix4x4f::kIdentity);
    Matrix4x4f shadowProjection = Matrix4x4f(Matrix4x4f::kIdentity);
    bool orthographic = false;
    float orthographicSize = 5.0f;
    float viewWidth = 0.0f;
    float viewHeight = 0.0f;
    int32_t viewHeightPixels = 0;
    float fieldOfView = 60.0f;
    float aspect = 1.0f;
    float projectionFar = 1000.0f;
    float shadowDistanceFraction = 0.0f;
    float m_CameraPlaneDistance = 0.0f;
    // Left, right, bottom, top, near, far with inward normals; the far plane at the shadow distance
    // here and at the far clip in the full set.
    Plane m_ShadowPlanes[6] = {};
    Plane m_FullPlanes[6] = {};
    float layerCullDistances[32] = {};
    bool layerCullSpherical = false;
    const Shader* replacementShader = nullptr;
    int32_t replacementTag = -1;
    const CullingParameters* cullingParameters = nullptr;
};

struct ActiveLight
{
    SharedLightData* m_Light = nullptr;
    int32_t m_ShadowedLightIndex = -1;
    bool m_CastsShadows = false;
    bool m_LightsView = false;
    LightBakeMode m_EffectiveBakeMode = kLightBakeRealtime;
    uint32_t m_CullingMask = 0;
    bool m_IntersectsNearPlane = false;
    bool m_IntersectsFarPlane = false;
    float m_Bounds[6] = {0, 0, 0, 0, 0, 0};
    float m_ScreenRects[2][4] = {{0, 0, 0, 0}, {0, 0, 0, 0}};
    bool m_HasTwoRects = false;
    bool m_HasCookie = false;
    TextureBindInfo m_CookieInfo;
    int32_t m_RenderMode = 0;
    LightType m_Type = kLightPoint;
    int32_t m_LightIndex = -1;
    Vector3f m_Position = Vector3f(0, 0, 0);
    float m_Range = 0.0f;
    float m_Luminance = 0.0f;
    bool m_IsOffscreen = false;
    float m_Fade = 1.0f;
};

enum ActiveLightGroup : int32_t
{
    kGroupDirectional = 0,
    kGroupOnscreenSpot = 1,
    kGroupOnscreenPoint = 2,
    kGroupOffscreenSpot = 3,
    kGroupOffscreenPoint = 4,
};

// Each record holds one reference on its light; copies take their own.
class ActiveLights
{
public:
    ActiveLights() = default;
    ~ActiveLights();
    ActiveLights(const ActiveLights& other);
    ActiveLights& operator=(const ActiveLights& other);

    // Releases every record and clears counts and flags.
    void Clear();
    // Takes over the reference the record holds.
    void Append(const ActiveLight& light);
    int32_t GetTotalCount() const { return static_cast<int32_t>(lights.size()); }
    // The start of a group in the array.
    int32_t GetGroupStart(ActiveLightGroup group) const;
    int64_t GetGroupCount(ActiveLightGroup group) const;

    dynamic_array<ActiveLight> lights{kMemDefault};
    bool m_HasMainLight = false;
    int64_t m_DirectionalCount = 0;
    int64_t m_OnscreenSpotCount = 0;
    int64_t m_OnscreenPointCount = 0;
    int64_t m_OffscreenSpotCount = 0;
    int64_t m_OffscreenPointCount = 0;
    bool m_HasShadowedDirectional = false;
    dynamic_array<Vector4f> m_LocalLightSpheres{kMemDefault};
};
