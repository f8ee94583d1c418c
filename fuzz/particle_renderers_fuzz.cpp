// Reads arbitrary bytes as a particle system renderer's stored record (class 199), or, when bits 5 and 6 of
// the first byte say so, a legacy ellipsoid emitter's (15, with the fields of its base 88) or a legacy
// animator's (12), or, with both bits set, a legacy particle renderer's (26). The first byte's low bits pick the reader: streamed, byte-swapped streamed, or by the
// component's type tree (plain or swapped); the rest is the record. A legacy emitter read so then places a
// few particles and the animator animates them: the particle list and the damping must stay in range. A legacy
// renderer read so is checked and its rect table built; the quads of a few particles in its render mode with
// its tiles, cycles and scales must stay inside their buffer. After the consistency check the sizes must be ordered and the normal direction in [0, 1],
// and the billboard vertices of a few particles written with the read settings (any render mode, alignment,
// pivot and scales) must stay inside their buffer.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/meshes/RendererClasses.h"
#include "engine/objects/Behaviour.h"
#include "engine/objects/DestroyObject.h"
#include "engine/objects/transform/Transform.h"
#include "engine/particles/ParticleClasses.h"
#include "engine/particles/rendering/ParticleGeometry.h"
#include "engine/serialize/SafeBinaryReader.h"
#include "engine/serialize/TypeTreeWriter.h"
#include "fuzz/EngineObjects.h"
#include "fuzz/QuietLog.h"
#include "fuzz/ReadByMode.h"

namespace
{
constexpr size_t kMaxInput = 64 * 1024;
constexpr size_t kParticles = 5;
TypeTree* g_tree = nullptr;
TypeTree* g_emitterTree = nullptr;
TypeTree* g_animatorTree = nullptr;
TypeTree* g_legacyRendererTree = nullptr;

template <class T> TypeTree* MakeTree()
{
    T* object = CreateObjectOfClass<T>();
    TypeTree* tree = new TypeTree();
    TypeTreeWriter writer(*tree, kNoTransferInstructionFlags);
    object->TransferTypeTree(writer);
    DestroyObject(object);
    return tree;
}

// A legacy emitter and animator read from the bytes: new particles placed with the read settings, then one
// animation step; the damping is in [0, 1] and the list within its cap.
int FuzzLegacy(uint8_t mode, const dynamic_array<uint8_t>& bytes, bool emitter)
{
    EllipsoidParticleEmitter* e = CreateObjectOfClass<EllipsoidParticleEmitter>();
    ParticleAnimator* a = CreateObjectOfClass<ParticleAnimator>();
    if (emitter)
        fuzz::ReadByMode(mode, bytes, *g_emitterTree, nullptr, [&](auto& reader) { fuzz::ReadObject(*e, reader); });
    else
        fuzz::ReadByMode(mode, bytes, *g_animatorTree, nullptr, [&](auto& reader) { fuzz::ReadObject(*a, reader); });
    const float damping = a->GetSettings().damping;
    if (!(damping >= 0.0f && damping <= 1.0f))
        __builtin_trap();
    float remainder = 0.0f;
    const LegacyEmissionStep step = ComputeLegacyEmission(e->GetSettings(), 0, e->GetSettings().maxEmission,
                                                          0.016f, remainder);
    if (step.emit < 0 || step.emit > kLegacyParticleLimit + 1)
        __builtin_trap();
    LegacyParticleArray list(kMemParticles);
    list.resize_initialized(kParticles);
    e->PlaceNewParticles(list, 0, Vector3f(1, 0, 0), Matrix3x3f(Matrix4x4f(Matrix4x4f::kIdentity)), 0.016f);
    LegacyParticleEmitterInfo info;
    info.ResetBounds();
    AnimateLegacyParticles(list, info, a->GetSettings(), Vector3f(0, 1, 0), 0.016f,
                           ParticleAnimator::GetForceRandom());
    if (list.size() > kParticles)
        __builtin_trap();
    DestroyObject(a);
    DestroyObject(e);
    return 0;
}

// A legacy renderer read from the bytes: after the check its sizes and tiles are in range, and every mode's
// quads of a few particles (through the rect table the load builds) fill exactly their buffer.
int FuzzLegacyRenderer(uint8_t mode, const dynamic_array<uint8_t>& bytes)
{
    ParticleRenderer* r = CreateObjectOfClass<ParticleRenderer>();
    fuzz::ReadByMode(mode, bytes, *g_legacyRendererTree, nullptr, [&](auto& reader) { fuzz::ReadObject(*r, reader); });
    r->CheckConsistency();
    r->RebuildUVRects();
    if (!(r->maxParticleSize >= 0.0f) || r->uvAnimation.xTile < 1 || r->uvAnimation.yTile < 1 ||
        !(r->uvAnimation.cycles >= 0.0f) || int64_t(r->GetUVRects().size()) > kLegacyMaxUVRects)
        __builtin_trap();
    LegacyParticle particles[kParticles];
    for (size_t i = 0; i < kParticles; ++i)
    {
        particles[i].position = Vector3f(float(i) - 2.0f, 0.5f * float(i), 3.0f + float(i));
        particles[i].velocity = Vector3f(float(i), 1.0f, 0.0f);
        particles[i].size = 0.5f + float(i);
        particles[i].rotation = 0.7f * float(i);
        particles[i].energy = 0.3f * float(i);
        particles[i].startEnergy = 1.0f;
        particles[i].color = 0xFF336699u;
    }
    LegacyParticleRenderNodeData node;
    node.worldToCamera.SetTR(Vector3f(0, 0, -10), Quaternionf(0, 0, 0, 1));
    node.sizeFactorA = -r->maxParticleSize;
    node.cameraVelocity = Vector3f(1, 0, 0);
    node.cameraVelocityScale = r->cameraVelocityScale;
    node.velocityScale = r->velocityScale;
    node.lengthScale = r->lengthScale;
    node.renderMode = r->renderMode;
    node.rectCount = int32_t(r->GetUVRects().size());
    node.rects = node.rectCount > 0 ? r->GetUVRects().data() : nullptr;
    node.totalFrames = LegacyTotalFrames(node.rectCount, r->uvAnimation.cycles);
    node.worldSpace = (mode & 4) != 0;
    node.particles = particles;
    node.particleCount = int32_t(kParticles);
    std::vector<LegacyParticleVertex> vertices(kParticles * 4);
    GenerateLegacyParticleGeometry(vertices.data(), node);
    DestroyObject(r);
    return 0;
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz::StartEngineObjects({RegisterTransformClassCallbacks, RegisterBehaviourClassCallbacks,
                              RegisterMeshesClassCallbacks, RegisterParticlesClassCallbacks});
    RegisterDefaultSafeBinaryConversions();
    fuzz::QuietEngineLog();
    g_tree = MakeTree<ParticleSystemRenderer>();
    g_emitterTree = MakeTree<EllipsoidParticleEmitter>();
    g_animatorTree = MakeTree<ParticleAnimator>();
    g_legacyRendererTree = MakeTree<ParticleRenderer>();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1 || size > kMaxInput)
        return 0;
    dynamic_array<uint8_t> bytes;
    bytes.assign(data + 1, data + size);
    const uint8_t legacy = (data[0] >> 5) & 3;
    if (legacy == 1 || legacy == 2)
        return FuzzLegacy(data[0], bytes, legacy == 1);
    if (legacy == 3)
        return FuzzLegacyRenderer(data[0], bytes);
    ParticleSystemRenderer* renderer = CreateObjectOfClass<ParticleSystemRenderer>();
    fuzz::ReadByMode(data[0], bytes, *g_tree, nullptr, [&](auto& reader) { fuzz::ReadObject(*renderer, reader); });
    renderer->CheckConsistency();
    const ParticleRendererSettings settings = renderer->GetSettings();
    if (!(settings.minParticleSize >= 0.0f) || !(settings.maxParticleSize >= settings.minParticleSize) ||
        !(settings.normalDirection >= 0.0f && settings.normalDirection <= 1.0f))
        __builtin_trap();

    ParticleStore store;
    store.Reserve(kParticles);
    store.Resize(kParticles);
    for (size_t i = 0; i < kParticles; ++i)
    {
        store.positionX[i] = float(i) - 2.0f;
        store.positionY[i] = 0.5f * float(i);
        store.positionZ[i] = -3.0f + float(i);
        store.velocityX[i] = float(i);
        store.velocityY[i] = store.velocityZ[i] = 0.0f;
        store.animatedVelocityX[i] = store.animatedVelocityY[i] = store.animatedVelocityZ[i] = 0.0f;
        store.rotationZ[i] = 0.7f * float(i);
        store.sizeX[i] = 0.5f + float(i);
        store.color[i] = ColorRGBA32(200, 100, 50, 255);
        store.randomSeed[i] = uint32_t(i);
        store.agePercent[i] = 20.0f * float(i);
        store.invStartLifetime[i] = 1.0f;
    }
    ParticleRenderParams params;
    ComputeParticleSizeLimits(settings, (data[0] & 4) != 0, 10.0f, 100.0f, params);
    params.sheetPacked = 4u | (2u << 14);
    CompleteRenderParams(settings, 0xFu, true, params);
    ParticleRenderModules modules;
    modules.uv.enabled = true;
    ParticleRenderSnapshot snapshot;
    snapshot.Allocate(kParticles, false, true);
    RenderModulePass(modules, store, snapshot);
    std::vector<ParticleBillboardVertex> vertices(kParticles * 4);
    GenerateBillboardVertices(params, settings, store, snapshot, vertices.data());
    snapshot.Free();
    DestroyObject(renderer);
    return 0;
}
