#pragma once
// ParticleRenderer (class 26): draws the particles of the legacy emitter on its game object. The scene culls
// it by bounds derived from the emitter's particles; for each camera that sees it a render node takes a
// snapshot of the particles and of the camera, and the node's draw writes four vertices per particle into
// the device's dynamic vertex buffer and draws them as quads (LegacyParticleGeometry.h).
#include "engine/core/utilities/DynamicArray.h"
#include "engine/meshes/Renderer.h"
#include "engine/particles/legacy/LegacyParticleGeometry.h"

#include <cstdint>

class ParticleEmitter;
class RenderNodeQueue;
struct ShaderChannelsRecord;

// Most UV rects a renderer builds; a larger grid draws the whole texture.
constexpr int64_t kLegacyMaxUVRects = 1 << 20;

// The texture tiles the particles step through over their life.
struct LegacyUVAnimation
{
    int32_t xTile = 1;
    int32_t yTile = 1;
    float cycles = 1.0f;

    static const char* GetTypeString() { return "UVAnimation"; }
    static constexpr bool MightContainPPtr() { return false; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer);
};

class ParticleRenderer : public Renderer
{
    TORVO_DECLARE_CLASS(ParticleRenderer, Renderer, 26)
    TORVO_DECLARE_OBJECT_SERIALIZE()

public:
    ParticleRenderer(MemoryLabel label, CreationRegistration mode);
    ~ParticleRenderer() override;

    void AfterLoad(int32_t awakeMode) override;
    // The largest size not above 0 becomes 0, tiles below 2 become 1, cycles not above 0 become 0.
    void CheckConsistency() override;
    void Reset() override;
    void SetDefaults();
    // Renderable exactly while the emitter holds particles; without an emitter it leaves the update list.
    void UpdateSceneRegistration() override;
    // No emitter or no particles: no node (-1).
    int32_t AddAsRenderNode(RenderNode* nodes, const RenderNodeArguments& arguments) override;

    // The emitter's update ends here: the renderer is queued for a scene-registration and bounds refresh.
    void MarkBoundsDirty();
    // The rect table from the tiles (tiles below 1 stored back as 1).
    void RebuildUVRects();
    // Grows the box by the tails behind the moving particles (the `Stretch` mode's quads).
    void AddTailsToBounds(const ParticleEmitter& emitter, Vector3f& boundsMin, Vector3f& boundsMax) const;

    // The first component of the game object derived from ParticleEmitter.
    ParticleEmitter* GetEmitter() const;

    float cameraVelocityScale = 0.0f;
    int32_t renderMode = LegacyParticleRenderMode::Billboard;
    float lengthScale = 2.0f;
    float velocityScale = 0.0f;
    float maxParticleSize = 0.25f;
    LegacyUVAnimation uvAnimation;

    const dynamic_array<LegacyUVRect>& GetUVRects() const { return m_UVRects; }

protected:
    void UpdateTransformInfo() override;

private:
    dynamic_array<LegacyUVRect> m_UVRects;
};

// Total frames of the UV animation: rect count × cycles truncated, 0 for no frames, saturating at the top.
int32_t LegacyTotalFrames(int32_t rectCount, float cycles);

// The node's draw: four vertices per particle in one chunk of the dynamic vertex buffer, drawn as quads.
void DrawLegacyParticles(const RenderNodeQueue& queue, uint32_t nodeIndex,
                         const ShaderChannelsRecord& channels, int32_t subMeshIndex);
// The node's clean-up: frees the particle copy.
void ReleaseLegacyParticleNodeData(RenderNodeQueue& queue, uint32_t nodeIndex);

// Registers class 26.
void RegisterLegacyParticleRendererClass();
