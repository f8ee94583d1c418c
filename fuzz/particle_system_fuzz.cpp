// Reads arbitrary bytes as a particle system's settings and modules. The first byte picks the reader:
// streamed, byte-swapped streamed, or by the current record's type tree (plain or swapped); the rest is
// the record. Whatever the read leaves, the clamps must make ten simulation steps of a system playing
// those settings safe (emission, spawning with start values and shapes, the step, collision against two
// planes, triggers, sub-emitter requests and their dispatch, kills and bounds): no reads outside the store, no
// unbounded counts.
#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "engine/meshes/RendererClasses.h"
#include "engine/objects/Behaviour.h"
#include "engine/objects/DestroyObject.h"
#include "engine/objects/transform/Transform.h"
#include "engine/particles/ParticleClasses.h"
#include "engine/particles/ParticleSystemRecord.h"
#include "engine/serialize/SafeBinaryReader.h"
#include "engine/serialize/TypeTreeWriter.h"
#include "fuzz/EngineObjects.h"
#include "fuzz/QuietLog.h"
#include "fuzz/ReadByMode.h"

namespace
{
constexpr size_t kMaxInput = 256 * 1024;
// Enough particles for the steps to exercise kills and growth without long runs.
constexpr size_t kMaxParticles = 2000;
TypeTree* g_tree = nullptr;

template <class Reader> void Read(ParticleSystemRecord& record, Reader& reader)
{
    if constexpr (std::is_same_v<Reader, SafeBinaryReader>)
        reader.Transfer(record, "Base");
    else
        record.Transfer(reader);
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz::StartEngineObjects({RegisterTransformClassCallbacks, RegisterBehaviourClassCallbacks,
                              RegisterMeshesClassCallbacks, RegisterParticlesClassCallbacks});
    RegisterDefaultSafeBinaryConversions();
    fuzz::QuietEngineLog();
    ParticleSystemRecord record;
    g_tree = new TypeTree();
    GenerateTypeTree(record, "ParticleSystem", *g_tree);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1 || size > kMaxInput)
        return 0;
    dynamic_array<uint8_t> bytes;
    bytes.assign(data + 1, data + size);
    ParticleSystemRecord record;
    fuzz::ReadByMode(data[0], bytes, *g_tree, nullptr, [&](auto& reader) { Read(record, reader); });
    ParticleSystemModules& m = record.modules;
    m.initialModule.maxNumParticles =
        std::min(std::max(m.initialModule.maxNumParticles, int32_t(0)), int32_t(kMaxParticles));
    // A speed of thousands makes each step a long backlog of steps, slow but sound: the run stays short.
    m.settings.speed = std::min(m.settings.speed, 100.0f);

    // A system without a game object: its emitter is the identity, and it simulates while "playing".
    ParticleSystem* system = CreateObjectOfClass<ParticleSystem>();
    system->GetModules() = m;
    system->GetModules().ResetSeeds();
    system->GetRunState().isPlaying = true;
    // Collision with two planes of transforms of their own (when the input enables the module), and a
    // death and a collision child: the requests the steps write are dispatched to it in each finish.
    Transform* planes[2] = {CreateObjectOfClass<Transform>(), CreateObjectOfClass<Transform>()};
    planes[0]->SetPosition(Vector3f(0.0f, float(data[0] & 3) * 0.5f, 0.0f));
    planes[1]->SetRotation(Quaternionf(0.7071068f, 0.0f, 0.0f, 0.7071068f));
    CollisionModule& collision = system->GetModules().collisionModule;
    collision.planes[0] = planes[0];
    collision.planes[1] = planes[1];
    ParticleSystem* child = CreateObjectOfClass<ParticleSystem>();
    child->GetModules().emissionModule = m.emissionModule;
    SubModule& sub = system->GetModules().subModule;
    sub.subEmitterDeath = child;
    sub.subEmitterCollision1 = child;
    // The trigger references name the planes, which have no collider: the pass takes its no-collider path.
    TriggerModule& trigger = system->GetModules().triggerModule;
    trigger.collisionShapes[0] = planes[0];
    trigger.collisionShapes[1] = planes[1];
    system->SpawnParticles(int32_t(data[0] & 7), int32_t(data[0] & 7), 0.0f, 0.1f, 0.0f);
    for (int step = 0; step < 10; ++step)
        system->UpdateImmediate(step % 2 == 1, false, 0.1f);
    const Vector3f scale(1.0f, 1.0f, 1.0f);
    Vector3f lo(0.0f, 0.0f, 0.0f), hi(0.0f, 0.0f, 0.0f);
    m.shapeModule.GetBounds(lo, hi, scale, 0.0f, 1.0f);
    m.initialModule.startLifetime.GetValueRange();
    m.velocityModule.x.GetIntegratedRange();
    m.forceModule.y.GetDoubleIntegratedRange();
    DestroyObject(system);
    DestroyObject(child);
    for (Transform* plane : planes)
        DestroyObject(plane);
    return 0;
}
