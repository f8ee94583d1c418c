// Reads arbitrary bytes as an animation clip. The first byte picks the reader: streamed, byte-swapped
// streamed, or by the current clip's type tree (plain or swapped); the rest is the clip. What a read
// leaves must answer the clip's questions without reading outside its arrays.
#include <cstddef>
#include <cstdint>

#include "engine/animation/DirectorPlayer.h"
#include "engine/animation/clips/AnimationClip.h"
#include "engine/animation/clips/ClipMuscleConstant.h"
#include "engine/objects/DestroyObject.h"
#include "engine/serialize/SafeBinaryReader.h"
#include "engine/serialize/TypeTreeWriter.h"
#include "fuzz/EngineObjects.h"
#include "fuzz/QuietLog.h"
#include "fuzz/ReadByMode.h"

namespace
{
constexpr size_t kMaxInput = 1024 * 1024;
TypeTree* g_tree = nullptr;
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz::StartEngineObjects({RegisterAnimationClassCallbacks});
    RegisterDefaultSafeBinaryConversions();
    fuzz::QuietEngineLog();
    AnimationClip* clip = CreateObjectOfClass<AnimationClip>();
    g_tree = new TypeTree();
    TypeTreeWriter writer(*g_tree, kNoTransferInstructionFlags);
    clip->TransferTypeTree(writer);
    DestroyObject(clip);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1 || size > kMaxInput)
        return 0;
    const uint8_t mode = data[0];
    dynamic_array<uint8_t> bytes;
    bytes.assign(data + 1, data + size);
    AnimationClip* clip = CreateObjectOfClass<AnimationClip>();
    fuzz::ReadByMode(mode, bytes, *g_tree, nullptr, [&](auto& reader) { fuzz::ReadObject(*clip, reader); });
    clip->AfterLoad(0);
    clip->GetRange();
    clip->GetLength();
    clip->IsHumanMotion();
    clip->IsLooping();
    clip->GetApparentSpeed();
    if (const ClipMuscleConstant* muscle = clip->GetMuscleClip())
    {
        ClipCurveCount(*muscle);
        for (int slot = 0; slot < kMuscleValueCount; ++slot)
            muscle->CurveIndexOfValue(slot);
    }
    DestroyObject(clip);
    return 0;
}
