// Reads arbitrary bytes as a muscle-clip blob, then samples its curves. The first byte picks the reader
// (streamed, byte-swapped streamed, or by the blob's type tree, plain or swapped); the rest is the blob.
// Sampling runs at five times, forward, the same time again and back, and single curves by index, all of
// which must stay inside the blob's arrays.
#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "engine/animation/clips/ClipMuscleConstant.h"
#include "engine/animation/kinemor/ClipSampling.h"
#include "engine/serialize/SafeBinaryReader.h"
#include "engine/serialize/TypeTreeWriter.h"
#include "fuzz/EngineObjects.h"
#include "fuzz/QuietLog.h"
#include "fuzz/ReadByMode.h"

namespace
{
constexpr size_t kMaxInput = 256 * 1024;
// The curve counts are the file's own and bound no array of it: sampling memory is made only for clips
// whose counts a playable could reasonably hold.
constexpr uint64_t kMaxSampledCurves = 1u << 16;
TypeTree* g_tree = nullptr;
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz::StartEngineObjects({});
    RegisterDefaultSafeBinaryConversions();
    fuzz::QuietEngineLog();
    ClipMuscleConstant muscle;
    g_tree = new TypeTree();
    GenerateTypeTree(muscle, "ClipMuscleConstant", *g_tree);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1 || size > kMaxInput)
        return 0;
    const uint8_t mode = data[0];
    dynamic_array<uint8_t> bytes;
    bytes.assign(data + 1, data + size);
    kinemor::memory::ChainedAllocator blob(4096);
    ClipMuscleConstant* muscle = new (blob.Allocate(sizeof(ClipMuscleConstant), 16)) ClipMuscleConstant();
    fuzz::ReadByMode(mode, bytes, *g_tree, static_cast<kinemor::memory::Allocator*>(&blob),
                     [&](auto& reader)
                     {
                         if constexpr (std::is_same_v<std::decay_t<decltype(reader)>, SafeBinaryReader>)
                             TransferRootSafeRead(*muscle, "ClipMuscleConstant", reader);
                         else
                             muscle->Transfer(reader);
                     });
    const kinemor::Clip* clip = muscle->m_Clip.Get();
    if (clip == nullptr || kinemor::ClipTotalCurveCount(*clip) > kMaxSampledCurves)
        return 0;
    kinemor::memory::KinemorAllocator heap(kMemAnimation);
    const uint32_t count = ClipCurveCount(*muscle);
    kinemor::ClipMemory* memory = kinemor::CreateClipMemory(*clip, count, heap);
    kinemor::ClipOutput* output = kinemor::CreateClipOutput(*clip, heap);
    if (memory != nullptr && output != nullptr)
    {
        const float start = muscle->m_StartTime;
        const float stop = muscle->m_StopTime;
        for (float time : {start, start + (stop - start) * 0.5f, stop, stop, start - 1.0f})
            kinemor::SampleClipCurves(*clip, time, *memory, *output);
        for (uint32_t i = 0; i < count && i < 64; ++i)
            kinemor::SampleClipCurve(*clip, stop - static_cast<float>(i), *memory, i);
        for (int slot = 0; slot < kMuscleValueCount; ++slot)
            muscle->CurveIndexOfValue(slot);
    }
    kinemor::DestroyClipMemory(memory, heap);
    kinemor::DestroyClipOutput(output, heap);
    return 0;
}
