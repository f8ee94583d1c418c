#pragma once
// The vertices of particle billboards: the per-job render parameters and snapshot, the billboard vertex,
// the generator of every billboard mode and the geometry job that sorts the store, runs the render-time
// module pass and writes one renderer's quads into its share of the frame's chunk.
#include "engine/core/math/Color.h"
#include "engine/core/math/Matrix4x4.h"
#include "engine/core/math/Vector3.h"
#include "engine/particles/ParticleStore.h"
#include "engine/particles/modules/ColorModule.h"
#include "engine/particles/modules/InitialModule.h"
#include "engine/particles/modules/SizeModule.h"
#include "engine/particles/modules/UVModule.h"
#include "engine/particles/modules/VelocityModules.h"
#include "engine/particles/rendering/ParticleSystemRenderer.h"

#include <cstdint>

class ParticleSystem;

// The render-time values of every particle, filled by the module pass (colour, size, sheet frame).
// Every array holds the count rounded up to a multiple of 4.
struct ParticleRenderSnapshot
{
    ColorRGBA32* colors = nullptr;
    float* sizeX = nullptr;
    // Separate arrays only with 3D sizes; otherwise both are sizeX.
    float* sizeY = nullptr;
    float* sizeZ = nullptr;
    // Only when the texture-sheet module is on.
    float* sheetFrame = nullptr;
    size_t count = 0;
    void* block = nullptr;

    // One block for all arrays, with the job-temporary label.
    void Allocate(size_t particleCount, bool sizes3D, bool sheet);
    void Free();
};

// The modules the render-time pass and the geometry read, copied into each job: the job may outlive the
// component (the threaded device runs it later).
struct ParticleRenderModules
{
    ColorModule color;
    ColorBySpeedModule colorBySpeed;
    InitialModule initial;
    RotationModule rotation;
    RotationBySpeedModule rotationBySpeed;
    SizeModule size;
    SizeBySpeedModule sizeBySpeed;
    UVModule uv;
};

// The render-time module pass: the store's colours and sizes into the snapshot, then the colour, colour
// by speed, size, size by speed and sheet modules that are enabled, in that order.
void RenderModulePass(ParticleRenderModules& modules, const ParticleStore& store, ParticleRenderSnapshot& snapshot);

struct ParticleRenderParams
{
    Matrix4x4f worldToView = Matrix4x4f(Matrix4x4f::kIdentity);
    Matrix4x4f viewToWorld = Matrix4x4f(Matrix4x4f::kIdentity);
    Matrix4x4f particleToWorld = Matrix4x4f(Matrix4x4f::kIdentity);
    Matrix4x4f particleToView = Matrix4x4f(Matrix4x4f::kIdentity);
    Matrix4x4f systemRotation = Matrix4x4f(Matrix4x4f::kIdentity);
    Vector3f cameraVelocity{0.0f, 0.0f, 0.0f};
    // Tiles X in bits 0-13, tiles Y in bits 14-27, the sheet's uv channel mask in bits 28-31.
    uint32_t sheetPacked = 0;
    float depthPlane[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    float minSizePerDepth = 0.0f;
    float maxSizePerDepth = 0.0f;
    float minSizeOrtho = 0.0f;
    float maxSizeOrtho = 0.0f;
    float sheetFrameCount = 1.0f;
    float sheetTileU = 1.0f;
    float sheetTileV = 1.0f;
    Vector3f axisRight{-1.0f, 0.0f, 0.0f};
    Vector3f axisUp{0.0f, 0.0f, 1.0f};
    float normalSpread = 0.0f;
    Vector3f normalFacing{0.0f, 0.0f, 0.0f};
    Vector3f systemScale{1.0f, 1.0f, 1.0f};
    // Every particle has the first one's rotation: the billboards turn by one matrix made once.
    bool uniformRotation = false;
    bool simulateLocal = false;
};

// One billboard corner (the static vertex format with channel mask 143).
struct ParticleBillboardVertex
{
    float position[3];
    float normal[3];
    ColorRGBA32 color;
    float uv[2];
    // Texture coordinate of the next sheet frame, the blend towards it and the particle's rotation.
    float tangent[4];
};
static_assert(sizeof(ParticleBillboardVertex) == kParticleVertexStride);

constexpr uint32_t kParticleVertexChannelMask = 143;

// The size-limit factors for a camera of this view width (Camera::GetFarPlaneWorldWidth).
void ComputeParticleSizeLimits(const ParticleRendererSettings& settings, bool orthographic, float viewWidth,
                               float farClip, ParticleRenderParams& params);

// The main-thread part of a job's parameters: matrices of the system, camera velocity, scale, tiles.
void FillRenderParams(const ParticleRendererSettings& settings, const ParticleSystem& system, Camera& camera,
                      const Matrix4x4f& worldToView, float viewWidth, ParticleRenderParams& params);

// Whether every particle is drawn with the first one's rotation: no module varies it (the start rotation
// is a constant, and neither rotation module is on) and every particle's rotation equals the first's.
bool ParticleRotationsUniform(const ParticleRenderModules& modules, const ParticleStore& store);

// The job's part: the derived matrices, the sheet constants, the billboard axes and the normal weights.
void CompleteRenderParams(const ParticleRendererSettings& settings, uint32_t uvChannelMask, bool hasSheetFrames,
                          ParticleRenderParams& params);

// Writes four vertices per particle in store order; a render mode outside the billboard modes writes
// nothing.
void GenerateBillboardVertices(const ParticleRenderParams& params, const ParticleRendererSettings& settings,
                               const ParticleStore& store, const ParticleRenderSnapshot& snapshot,
                               ParticleBillboardVertex* out);

// Writes the shared quad index list: quads x (0, 1, 2, 0, 2, 3) offset by 4 per quad.
void WriteSharedQuadIndices(uint16_t* out, uint32_t quads);

// The half-size scale of one corner after the size limits (0.5 when no limit applies).
float ClampedCornerScale(const ParticleRenderParams& params, const Vector3f& position, float sizeX, float sizeY);

// The frame index of a sheet value f (frame x frame count): truncated, never below 0.
inline uint32_t SheetFrameIndex(float f)
{
    if (!(f > 0.0f))
        return 0;
    return f >= 2147483647.0f ? 2147483647u : uint32_t(int32_t(f));
}
