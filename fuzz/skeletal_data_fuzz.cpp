// Reads arbitrary bytes as skeleton data. A refusal comes with one line and no data; accepted data
// writes and reads back to the same text, every bone's world transform composes, and an animation
// state plays each animation (looping and queued) through its events without failing.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/skeletal/Skeletal.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > skeletal::kMaxDataBytes + 1)
        return 0;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    std::string error;
    std::shared_ptr<const skeletal::SkeletonData> skeleton = skeletal::ReadSkeletonData(text, error);
    if (!skeleton)
    {
        if (error.empty() || error.find('\n') != std::string::npos)
            std::abort();
        return 0;
    }
    const std::string written = skeletal::WriteSkeletonData(*skeleton);
    auto again = skeletal::ReadSkeletonData(written, error);
    if (!again || skeletal::WriteSkeletonData(*again) != written)
        std::abort();

    // Every bone composes through its parents (huge offsets may sum to infinities; no walk may fail).
    skeletal::SkeletonPose pose(skeleton);
    float sink = 0.0f;
    for (size_t i = 0; i < skeleton->bones.size(); ++i)
        sink += pose.World(static_cast<int32_t>(i)).rotation;
    (void)sink;
    if (!skeleton->bones.empty())
        pose.SetBoneOverride(skeleton->bones.back().name, {1.0f, -1.0f, 30.0f});

    skeletal::AnimationState state(skeleton);
    for (const skeletal::AnimationData& animation : skeleton->animations)
    {
        state.SetAnimation(0, animation.name, true);
        state.AddAnimation(1, animation.name, false, 0.25f);
        for (int step = 0; step < 8; ++step)
        {
            state.Update(0.3f);
            state.TakeNotifications();
        }
    }
    state.ClearTracks();
    state.TakeNotifications();
    return 0;
}
