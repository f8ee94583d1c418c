#pragma once
// The shadow map of one shadowed light: its resolution, its memory budget and a directional light's
// split of the shadow range into cascades.
#include <cstdint>

#include "engine/camera/ActiveLights.h"
#include "engine/camera/CullingTypes.h"
#include "engine/camera/Light.h"
#include "engine/core/math/AABB.h"
#include "engine/core/math/Matrix4x4.h"
#include "engine/core/math/Plane.h"
#include "engine/core/math/Vector3.h"

constexpr int32_t kMaxShadowCascades = 4;
// Below this much video memory the map size limits drop by half.
constexpr int32_t kShadowMapHighMemoryMB = 480;

// The light's own shadow resolution level, or the quality level's when the light's is -1.
int32_t GetShadowResolutionLevel(const SharedLightData& light);

// What decides a shadow map's size.
struct ShadowMapSizeInput
{
    LightType type = kLightDirectional;
    // 3 - the resolution level.
    int32_t resolutionShift = 0;
    // The light's custom resolution; 0 or less when unset.
    int32_t customResolution = 0;
    // Viewport size in pixels.
    float viewportWidth = 0.0f, viewportHeight = 0.0f;
    // The light's on-screen rectangle as fractions of the viewport.
    float rectWidth = 1.0f, rectHeight = 1.0f;
    int32_t videoMemoryMB = 0;
    int32_t maxRenderTextureSize = 4096;
    int32_t maxCubeMapSize = 4096;
};

// The smallest power of two not below x (1 for x <= 1).
int32_t NextShadowPowerOfTwo(int32_t x);
// The square map size for a light.
int32_t CalculateShadowMapSize(const ShadowMapSizeInput& input);

// Kilobytes the shadow map may take: 30 percent of what the device reports as free. A budget of zero
// or less warns once per run, since every map is then refused.
int32_t CalculateShadowMapBudgetKB(int32_t videoMemoryMB, int64_t allocatedBytes);
// Estimated kilobytes of a depth shadow map (a cubemap when cube is set).
int64_t EstimateShadowMapKB(int32_t width, int32_t height, bool cube);
// Halves width and height while the estimated size reaches the budget; stops after a halving when the
// height before it was below 10 or the width before it 9 or less.
void ApplyShadowMapBudget(int32_t budgetKB, bool cube, int32_t& width, int32_t& height);

// A directional light's split of its shadow range.
struct ShadowCascadeSplits
{
    int32_t count = 1;
    float normalized[kMaxShadowCascades + 1] = {};
    float distances[kMaxShadowCascades + 1] = {};
};

struct ShadowCascadeInput
{
    LightType type = kLightDirectional;
    bool orthographic = false;
    // The current tier's cascaded shadow maps switch.
    bool useCascadedShadowMaps = true;
    // The quality level's cascade count and splits.
    int32_t cascades = 1;
    float cascade2Split = 1.0f / 3.0f;
    float cascade4Split[3] = {1.0f / 15.0f, 3.0f / 15.0f, 7.0f / 15.0f};
    float nearClip = 0.3f;
    float shadowDistance = 40.0f;
};

// Cascade count, normalized splits and split distances; every entry past the last cascade holds
// 1.01 x the entry before it.
ShadowCascadeSplits CalculateShadowCascadeSplits(const ShadowCascadeInput& input);

// The near plane of a spot or point light's shadow projection: 1 percent of the range, at most 0.1,
// and not nearer than the light's own shadow near plane.
float GetLocalShadowNearPlane(float range, float lightNearPlane);
// Takes clip space -1..1 to texture space 0..1 on all three axes.
Matrix4x4f GetClipToTextureMatrix();

struct SpotShadowMatrices
{
    Matrix4x4f view, projection, worldToShadow;
};
// View along the light's forward axis, a perspective of the spot cone out to the range.
SpotShadowMatrices CalculateSpotShadowMatrices(const SharedLightValues& light);

struct PointShadowFaces
{
    Matrix4x4f view[6], projection[6];
    Vector3f direction[6];
};
// The six cube faces around the light's position, each a 90 degree perspective out to 1.01 x range.
PointShadowFaces CalculatePointShadowFaces(const SharedLightValues& light);

// Cascade tiles in the map: 2 x 2 for four cascades, 2 x 1 for two, else 1 x 1.
void GetShadowCascadeGrid(int32_t count, int32_t& columns, int32_t& rows);
// Moves each valid cascade's world-to-shadow matrix into its tile (cascade r x columns + c at column c,
// row r) and zeroes invalid ones; a slot of no valid cascade then copies the lowest valid cascade's
// (slot 3's when none is valid), so a receiver past a failed cascade still samples a real tile.
void TileShadowCascadeMatrices(const bool valid[kMaxShadowCascades], int32_t count,
                               Matrix4x4f worldToShadow[kMaxShadowCascades]);

// What the device offers a shadow map.
struct ShadowMapDeviceInput
{
    bool openGLES = false;
    bool renderToCubemap = true;
    bool nativeShadowMap = true;
    // Bit n: the device renders to render-texture format n.
    uint32_t renderTextureFormatMask = 0xFFFFFFFFu;
};

// The render-texture format of the map, or -1 when the device has none for it. A point light renders
// a cubemap of distances, other lights a depth map (compared in hardware where the device can).
int32_t ChooseShadowMapFormat(const ShadowMapDeviceInput& device, LightType type);

struct ShadowMapLayout
{
    int32_t width = 0, height = 0, format = -1;
    bool cube = false;
};

// The map's size and format for a square size, the cascade count and the memory budget; false when
// the map is refused (no format, or below 5 pixels after the budget).
bool CalculateShadowMapLayout(const ShadowMapDeviceInput& device, LightType type, int32_t size,
                              int32_t cascades, int32_t budgetKB, ShadowMapLayout& out);

// One render node drawn into the shadow map.
struct ShadowCaster
{
    const AABB* worldBounds = nullptr;
    float lodFade = 1.0f;
    int32_t nodeIndex = 0;
    // Bit i: drawn into cascade i (for a point light, into the current face).
    uint32_t sliceMask = 1;
    int32_t firstDrawEntry = 0, endDrawEntry = 0;
};

// The part of a cascade the caster masks read.
struct ShadowCascadeCull
{
    bool valid = false;
    // The camera slice the cascade covers.
    float nearDistance = 0.0f, farDistance = 0.0f;
    Vector3f sphereCenter = Vector3f(0, 0, 0);
    float sphereRadius = -1e9f;
    Plane casterPlanes[kMaxCullingPlanes] = {};
    int32_t casterPlaneCount = 0;
};

// Sets each caster's mask to the cascades it may shadow: with stable fit, those whose disc (the
// culling sphere seen along the light) its box can reach; with more than one cascade, those whose
// caster culling planes it is inside. Fills the cascades' caster planes.
void CalculateCascadeCasterMasks(ShadowCaster* casters, int32_t casterCount, ShadowCascadeCull* cascades,
                                 int32_t count, const Vector3f& lightX, const Vector3f& lightY,
                                 const Vector3f& lightDirection, const ShadowCullData& view,
                                 int32_t shadowProjection);

// A directional light's cascade: its camera slice, light frame and matrices.
struct ShadowCascade
{
    bool valid = false;
    Matrix4x4f lightToWorld = Matrix4x4f(Matrix4x4f::kIdentity);
    Matrix4x4f view = Matrix4x4f(Matrix4x4f::kIdentity);
    Matrix4x4f projection = Matrix4x4f(Matrix4x4f::kIdentity);
    Matrix4x4f viewProjection = Matrix4x4f(Matrix4x4f::kIdentity);
    Matrix4x4f worldToShadow = Matrix4x4f(Matrix4x4f::kIdentity);
    ShadowCascadeCull cull;
    float texelSizeX = 0.0f, texelSizeY = 0.0f;
    float orthoNear = 0.0f, orthoFar = 0.0f;
};

// Shadow projections of the quality settings.
enum ShadowProjection : int32_t
{
    kShadowProjectionCloseFit = 0,
    kShadowProjectionStableFit = 1,
};

struct DirectionalCascadeInput
{
    const ShadowCullData* view = nullptr;
    int32_t shadowProjection = kShadowProjectionStableFit;
    // Normalized splits bounding the slice.
    float splitNear = 0.0f, splitFar = 1.0f;
    // The casters' world box; an empty one leaves the cascade invalid.
    MinMaxAABB casterBounds;
    // Close fit: the receivers' world box the slice is clipped against.
    MinMaxAABB receiverBounds;
    // The light's axes; z is the light direction.
    Vector3f lightX = Vector3f(1, 0, 0), lightY = Vector3f(0, 1, 0), lightZ = Vector3f(0, 0, 1);
    int32_t tileWidth = 1, tileHeight = 1;
    int32_t cascadeCount = 1;
    float nearPlaneOffset = 0.0f;
};

// A directional light's cascade. Stable fit: the light looks at the bounding sphere of the camera
// slice, snapped to whole texels so the map does not swim as the camera moves. Close fit: the light
// frames only the part of the slice inside the receivers' box, with the points where rays from it
// towards the light leave the box (the casters between them and the light); no such part leaves the
// cascade invalid.
ShadowCascade CalculateDirectionalCascade(const DirectionalCascadeInput& input);

// The points of the slice's faces inside the box, each with the point where a ray from it towards
// the light (against the light direction) leaves the box. Answers how many points it wrote (at most
// kMaxCloseFitPoints).
constexpr int32_t kMaxCloseFitPoints = 256;
int32_t CalculateCloseFitPoints(const Vector3f slice[8], const MinMaxAABB& receivers,
                                const Vector3f& lightDirection, Vector3f* out);
