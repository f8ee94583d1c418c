// Reads arbitrary bytes as the stored form of a light (native and byte-swapped), runs the load-time
// check, fills the light's shared record and gathers it as a camera would. Out-of-range types are
// reported ("Unsupported light type"), NaN and negative values are made safe: a NaN in the shared
// record's colour, range or spot values is a fault. The same bytes are read as a projector, whose
// load-time check must leave a frustum without NaNs in its matrices.
#include <cmath>
#include <cstddef>
#include <cstdint>

#include "engine/camera/Light.h"
#include "engine/camera/LightSetup.h"
#include "engine/camera/Projector.h"
#include "engine/core/utilities/DynamicArray.h"
#include "engine/objects/Object.h"
#include "engine/serialize/MemoryCacher.h"
#include "engine/serialize/StreamedBinaryReader.h"
#include "fuzz/EngineObjects.h"

namespace
{
constexpr size_t kMaxInput = 64 * 1024;

void RegisterLightClasses()
{
    RegisterBehaviourClassCallbacks();
    RegisterLightClassCallbacks();
    RegisterProjectorClassCallbacks();
}

template <bool kSwap> void ReadProjector(const dynamic_array<uint8_t>& bytes)
{
    Projector* projector = CreateObjectOfClass<Projector>();
    {
        MemoryCacheReader cache(bytes);
        StreamedBinaryReaderT<kSwap> reader(0, kMemBaseObject);
        reader.GetCachedReader().BeginReading(&cache, 0, bytes.size());
        if constexpr (kSwap)
            projector->TransferStreamReadSwapped(reader);
        else
            projector->TransferStreamRead(reader);
        reader.GetCachedReader().EndReading();
    }
    projector->CheckConsistency();
    ProjectorMatrices matrices;
    CalculateProjectorMatrices(*projector, matrices);
    for (const Matrix4x4f* m : {&matrices.projector, &matrices.distance, &matrices.clip, &matrices.culling})
        for (float v : m->m_Data)
            if (std::isnan(v))
                __builtin_trap();
    Object::DeleteInstance(projector);
}

template <bool kSwap> void ReadAndGather(const dynamic_array<uint8_t>& bytes)
{
    Light* light = CreateObjectOfClass<Light>();
    {
        MemoryCacheReader cache(bytes);
        StreamedBinaryReaderT<kSwap> reader(0, kMemBaseObject);
        reader.GetCachedReader().BeginReading(&cache, 0, bytes.size());
        if constexpr (kSwap)
            light->TransferStreamReadSwapped(reader);
        else
            light->TransferStreamRead(reader);
        reader.GetCachedReader().EndReading();
    }
    light->CheckConsistency();
    SharedLightData& data = light->GetSharedLightData();
    for (float v : {data.m_FinalColor.r, data.m_FinalColor.g, data.m_FinalColor.b, data.m_Range,
                    data.m_Intensity, data.m_SpotAngle, data.m_SpotCotangent, data.m_SpotSphereScale})
        if (std::isnan(v))
            __builtin_trap();
    SharedLightData* lights[1] = {&data};
    ActiveLights active;
    LightCullLists lists;
    GatherLights(lights, 1, 0xFFFFFFFFu, lists, active);
    SetupDirectionalActiveLights(lists, active);
    Object::DeleteInstance(light);
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz::StartEngineObjects({RegisterLightClasses});
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > kMaxInput)
        return 0;
    dynamic_array<uint8_t> bytes;
    bytes.assign(data, data + size);
    ReadAndGather<false>(bytes);
    ReadAndGather<true>(bytes);
    ReadProjector<false>(bytes);
    ReadProjector<true>(bytes);
    return 0;
}
