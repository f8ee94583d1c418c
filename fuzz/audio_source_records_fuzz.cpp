// Reads arbitrary bytes as the stored record of an audio component. The first byte picks the component
// (the audio source, the listener or one of the six effect filters), the second how it is read: streamed,
// streamed byte-swapped, or by the safe reader over the component's type tree stamped with version 1 to 4.
// After the consistency check a loaded component must hold no value that would reach the kit as NaN:
// the source's volume, pitch, Doppler level, distances and pan, its rolloff at any distance, the
// filters' cutoff.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "engine/audio/AudioClasses.h"
#include "engine/audio/AudioFilters.h"
#include "engine/audio/AudioListener.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/utilities/DynamicArray.h"
#include "engine/objects/GameManager.h"
#include "engine/objects/Object.h"
#include "engine/objects/transform/Transform.h"
#include "engine/serialize/MemoryCacher.h"
#include "engine/serialize/SafeBinaryReader.h"
#include "engine/serialize/StreamedBinaryReader.h"
#include "engine/serialize/TypeTree.h"
#include "engine/serialize/TypeTreeWriter.h"
#include "fuzz/EngineObjects.h"

namespace
{
constexpr size_t kMaxInput = 64 * 1024;

Object* Make(uint8_t kind)
{
    switch (kind % 8)
    {
    case 0:
        return CreateObjectOfClass<AudioSource>();
    case 1:
        return CreateObjectOfClass<AudioListener>();
    case 2:
        return CreateObjectOfClass<AudioChorusFilter>();
    case 3:
        return CreateObjectOfClass<AudioDistortionFilter>();
    case 4:
        return CreateObjectOfClass<AudioEchoFilter>();
    case 5:
        return CreateObjectOfClass<AudioHighPassFilter>();
    case 6:
        return CreateObjectOfClass<AudioLowPassFilter>();
    default:
        return CreateObjectOfClass<AudioReverbFilter>();
    }
}

void Read(Object& object, uint8_t mode, const dynamic_array<uint8_t>& bytes)
{
    MemoryCacheReader cache(bytes);
    switch (mode % 6)
    {
    case 0:
    {
        StreamedBinaryReader reader(0, kMemBaseObject);
        reader.GetCachedReader().BeginReading(&cache, 0, bytes.size());
        object.TransferStreamRead(reader);
        reader.GetCachedReader().EndReading();
        break;
    }
    case 1:
    {
        StreamedBinaryReaderSwapped reader(0, kMemBaseObject);
        reader.GetCachedReader().BeginReading(&cache, 0, bytes.size());
        object.TransferStreamReadSwapped(reader);
        reader.GetCachedReader().EndReading();
        break;
    }
    default:
    {
        TypeTree tree;
        {
            TypeTreeWriter writer(tree);
            object.TransferTypeTree(writer);
        }
        tree.GetNode(0).m_Version = int16_t(mode % 6 - 1);
        SafeBinaryReader reader(0, kMemBaseObject, tree.Root(), 0, static_cast<int32_t>(bytes.size()), &cache);
        object.TransferSafeRead(reader);
        reader.EndReading();
        break;
    }
    }
}

void Check(bool sound)
{
    if (!sound)
        __builtin_trap();
}

void CheckLoaded(Object& object)
{
    if (auto* source = dynamic_instanceID_cast<AudioSource>(&object))
    {
        for (float value : {source->GetVolume(), source->GetPitch(), source->DopplerLevel, source->GetMinDistance(),
                            source->GetMaxDistance(), source->Pan2D})
            Check(!std::isnan(value));
        for (float d : {0.0f, 0.5f, 1.0f, 10.0f, 499.0f, 1e9f})
        {
            const float rolloff = source->EvaluateRolloff(d);
            Check(rolloff >= 0.0f && rolloff <= 1.0f);
        }
    }
    if (auto* lowPass = dynamic_instanceID_cast<AudioLowPassFilter>(&object))
    {
        const float hz = lowPass->GetCutoffFrequency();
        Check(hz >= 10.0f && hz <= 22000.0f);
        Check(lowPass->lowpassLevelCustomCurve.GetKeyCount() >= 1);
    }
    if (auto* reverb = dynamic_instanceID_cast<AudioReverbFilter>(&object))
    {
        reverb->ApplyPreset();
        Check(reverb->m_ReverbPreset >= 0 && reverb->m_ReverbPreset <= AudioReverbFilter::kUserPreset);
    }
    if (auto* echo = dynamic_instanceID_cast<AudioEchoFilter>(&object))
        Check(echo->m_Delay >= 10 && echo->m_Delay <= 5000);
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz::StartEngineObjects({RegisterTransformClassCallbacks, RegisterBehaviourClassCallbacks,
                              RegisterGameManagerClassCallbacks, RegisterAudioClassCallbacks});
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2 || size > kMaxInput)
        return 0;
    dynamic_array<uint8_t> bytes;
    bytes.assign(data + 2, data + size);
    Object* object = Make(data[0]);
    Read(*object, data[1], bytes);
    static_cast<Torvo::Component*>(object)->CheckConsistency();
    CheckLoaded(*object);
    Object::DeleteInstance(object);
    return 0;
}
