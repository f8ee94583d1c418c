#pragma once
// The quads of the legacy particle renderer: the UV rect table of a texture split into tiles, and the four
// vertices per particle of each render mode, written from a snapshot of the particles and the camera (the
// draw reads nothing of the emitter or the renderer).
#include "engine/core/math/Matrix4x4.h"
#include "engine/core/math/Quaternion.h"
#include "engine/core/math/Vector3.h"
#include "engine/particles/legacy/LegacyParticles.h"

#include <cstdint>

// The render modes ("m_StretchParticles").
namespace LegacyParticleRenderMode
{
enum : int32_t
{
    Billboard = 0,
    ForwardStretch = 1,
    SortedBillboard = 2,
    Stretch = 3,
    HorizontalBillboard = 4,
    VerticalBillboard = 5,
};
} // namespace LegacyParticleRenderMode

struct LegacyUVRect
{
    float u = 0, v = 0, width = 0, height = 0;
};

// The tiles x × y as rects, rect 0 the top-left tile, along a row left to right, the rows top down. Tile
// counts below 1 are stored back as 1; a single tile gives no table (count 0).
void BuildLegacyUVRects(int32_t& tilesX, int32_t& tilesY, dynamic_array<LegacyUVRect>& rects);

// One vertex: world position, normal, colour (red first), uv; 36 bytes.
struct LegacyParticleVertex
{
    float position[3];
    float normal[3];
    uint32_t color;
    float uv[2];
};
static_assert(sizeof(LegacyParticleVertex) == 36, "the legacy particle vertex layout");
// The vertex channels of the layout: position, normal, colour, uv.
constexpr uint32_t kLegacyParticleChannelMask = 15;

// What a render node keeps for its draw.
struct LegacyParticleRenderNodeData
{
    Matrix4x4f particleToWorld{Matrix4x4f::kIdentity}; // M0: world rotation and translation, no scale
    Matrix4x4f worldToCamera{Matrix4x4f::kIdentity};   // V
    Vector3f cameraVelocity{0, 0, 0};
    Quaternionf cameraRotation{0, 0, 0, 1};
    float sizeFactorA = 0.0f; // the largest size at camera depth z is A × z + B
    float sizeFactorB = 0.0f;
    float cameraVelocityScale = 0.0f;
    float velocityScale = 0.0f;
    float lengthScale = 2.0f;
    int32_t renderMode = LegacyParticleRenderMode::Billboard;
    int32_t totalFrames = 0;
    bool worldSpace = true;
    const LegacyParticle* particles = nullptr;
    int32_t particleCount = 0;
    const LegacyUVRect* rects = nullptr;
    int32_t rectCount = 0;
};

// Writes 4 × particle count vertices. Render modes outside 0 to 5 write zero-area quads (their space is
// reserved, nothing shows).
void GenerateLegacyParticleGeometry(LegacyParticleVertex* out, const LegacyParticleRenderNodeData& node);
