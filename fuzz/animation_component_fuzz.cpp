// Reads arbitrary bytes as the stored record of a legacy animation component (class 111). The first byte
// picks the reader: streamed, byte-swapped streamed, or by the component's type tree (plain or swapped);
// the second byte stamps the tree's version (1 to 3) and picks which clips of a fixed set join the read
// ones; the rest is the record. The read fields then drive a component on a small hierarchy: its states
// are built from the read clip references and the fixed clips (legacy and not, looping and once), played,
// cross-faded, queued, ticked and sampled. The read object itself is never attached.
#include <cstddef>
#include <cstdint>

#include "engine/animation/DirectorPlayer.h"
#include "engine/animation/clips/AnimationClip.h"
#include "engine/animation/legacy/Animation.h"
#include "engine/objects/AddComponent.h"
#include "engine/objects/Behaviour.h"
#include "engine/objects/DestroyObject.h"
#include "engine/objects/transform/Transform.h"
#include "engine/serialize/SafeBinaryReader.h"
#include "engine/serialize/TypeTreeWriter.h"
#include "fuzz/EngineObjects.h"
#include "fuzz/QuietLog.h"
#include "fuzz/ReadByMode.h"

namespace
{
constexpr size_t kMaxInput = 64 * 1024;
constexpr int kFixedClipCount = 4;
TypeTree* g_tree = nullptr;
GameObject* g_root = nullptr;
AnimationClip* g_clips[kFixedClipCount] = {};

AnimationClip* MakeClip(const char* name, bool legacy, int32_t wrapMode, float length)
{
    AnimationClip* clip = CreateObjectOfClass<AnimationClip>();
    clip->SetName(name);
    clip->SetLegacy(legacy);
    clip->SetWrapMode(wrapMode);
    Vector3Curve position;
    position.path = "Arm";
    position.curve.AddKey(KeyframeTpl<Vector3f>(0.0f, Vector3f(0, 0, 0)));
    position.curve.AddKey(KeyframeTpl<Vector3f>(length, Vector3f(2, 0, 0)));
    clip->GetPositionCurves().push_back(position);
    FloatCurve active;
    active.path = "Arm";
    active.attribute = "m_IsActive";
    active.classID = 1;
    active.curve.AddKey(0.0f, 1.0f);
    clip->GetFloatCurves().push_back(active);
    AnimationEvent event;
    event.time = length * 0.5f;
    event.functionName = "OnStep";
    clip->AddEvent(event);
    clip->NotifyChanged();
    return clip;
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz::StartEngineObjects(
        {RegisterTransformClassCallbacks, RegisterBehaviourClassCallbacks, RegisterAnimationClassCallbacks});
    RegisterDefaultSafeBinaryConversions();
    fuzz::QuietEngineLog();
    g_clips[0] = MakeClip("Walk", true, kClipWrapLoop, 1.0f);
    g_clips[1] = MakeClip("Run", true, kClipWrapPingPong, 0.5f);
    g_clips[2] = MakeClip("Once", true, kClipWrapOnce, 0.0f);
    g_clips[3] = MakeClip("Old", false, kClipWrapLoop, 1.0f);
    const char* const transformOnly[] = {"Transform", nullptr};
    g_root = CreateGameObject("Root", transformOnly);
    GameObject* arm = CreateGameObject("Arm", transformOnly);
    arm->QueryComponent<Transform>()->SetParent(g_root->QueryComponent<Transform>());
    Animation* animation = CreateObjectOfClass<Animation>();
    g_tree = new TypeTree();
    TypeTreeWriter writer(*g_tree, kNoTransferInstructionFlags);
    animation->TransferTypeTree(writer);
    DestroyObject(animation);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2 || size > kMaxInput)
        return 0;
    const uint8_t mode = data[0];
    const uint8_t choice = data[1];
    g_tree->GetNode(0).m_Version = int16_t(1 + choice % 3);
    dynamic_array<uint8_t> bytes;
    bytes.assign(data + 2, data + size);
    Animation* read = CreateObjectOfClass<Animation>();
    fuzz::ReadByMode(mode, bytes, *g_tree, nullptr, [&](auto& reader) { fuzz::ReadObject(*read, reader); });
    // The read game object link is outside data: the read object stays detached.
    read->SetGameObjectInternal(nullptr);

    auto* animation = static_cast<Animation*>(AddComponent(*g_root, Animation::kClassID));
    animation->SetWrapMode(read->GetWrapMode());
    animation->SetCullingType(read->GetCullingType());
    animation->SetAnimatePhysics(read->GetAnimatePhysics());
    animation->SetPlayAutomatically(read->GetPlayAutomatically());
    animation->SetClip(read->GetClip());
    for (const PPtr<AnimationClip>& clip : read->GetClips())
        animation->GetClips().push_back(clip);
    for (int i = 0; i < kFixedClipCount; ++i)
        if ((choice >> (2 + i)) & 1)
            animation->GetClips().push_back(PPtr<AnimationClip>(g_clips[i]));
    DestroyObject(read);

    const size_t count = animation->GetStateCount();
    for (size_t i = 0; i < count; ++i)
        animation->GetStateAtIndex(i)->GetName();
    animation->PlayDefaultAnimation(Animation::kStopSameLayer);
    animation->Play("Walk", Animation::kQueue);
    animation->CrossFade("Run", 0.25f, Animation::kStopAll);
    double time = 0.0;
    for (int step = 0; step < 6; ++step)
    {
        time += 0.2;
        animation->Tick(time);
    }
    animation->Sample();
    animation->Rewind();
    animation->Stop();
    DestroyObject(animation);
    return 0;
}
