// Reads arbitrary bytes as a particle system's settings and modules. The first byte picks the reader:
// streamed, byte-swapped streamed, or by the current record's type tree (plain or swapped); the rest is
// the record. Whatever the read leaves, the clamps must make ten steps of emission, start values, shape
// placement and the per-step update safe: no reads outside the store, no unbounded counts.
#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "engine/particles/ParticleStore.h"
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
    fuzz::StartEngineObjects({});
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
    m.ResetSeeds();

    ParticleStore store;
    if (m.initialModule.size3D)
        store.Enable3DSize();
    if (m.initialModule.rotation3D)
        store.Enable3DRotation();
    store.EnableAxisOfRotation();
    Matrix4x4f emitter;
    emitter.SetIdentity();
    const Vector3f gravity = m.initialModule.GetGravity(m.settings, emitter, nullptr);
    const Vector3f scale(1.0f, 1.0f, 1.0f);
    const float velocity[3] = {1.0f, 0.0f, 0.0f};
    const float dt = 0.1f;
    const float length = m.settings.lengthInSec;
    EmissionAccumulator accumulator;
    for (int step = 0; step < 10; ++step)
    {
        const float t0 = std::fmod(step * dt, length);
        const float t1 = std::fmod((step + 1) * dt, length);
        const EmissionResult emitted =
            m.emissionModule.ComputeEmission(accumulator, t0, t1, dt, velocity, length);
        const size_t cap =
            std::min<size_t>(size_t(std::max(m.initialModule.maxNumParticles, 0)), kMaxParticles);
        const size_t first = store.array_size();
        const size_t room = cap > first ? cap - first : 0;
        const size_t n = std::min(size_t(std::max(emitted.count, 0)), room);
        store.Resize(first + n);
        m.initialModule.Start(m.settings, store, emitter, first, t1);
        if (m.shapeModule.enabled)
            m.shapeModule.Start(scale, store, emitter, first, true);
        size_t count = store.array_size();
        m.initialModule.Update(store, 0, count, gravity, m.rotationModule.enabled, dt);
        for (size_t i = 0; i < count;)
        {
            store.agePercent[i] += 100.0f * dt * store.invStartLifetime[i];
            if (store.agePercent[i] > 100.0f)
                store.KillParticle(i, count);
            else
                ++i;
        }
        store.Resize(count);
    }
    Vector3f lo(0.0f, 0.0f, 0.0f), hi(0.0f, 0.0f, 0.0f);
    m.shapeModule.GetBounds(lo, hi, scale, 0.0f, 1.0f);
    m.initialModule.startLifetime.GetValueRange();
    m.velocityModule.x.GetIntegratedRange();
    m.forceModule.y.GetDoubleIntegratedRange();
    return 0;
}
