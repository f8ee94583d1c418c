// Reads arbitrary bytes as skeleton data text. Data that reads writes back to text that reads to the same
// data; every event lies in [0, duration] of its animation and in time order; an animation state plays
// the first animations (set with a loop, one queued with a delay, updates of varied steps, a fired event,
// a clear) and every notification names one of the skeleton's animations. Inputs are capped at the
// format's own limit.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>

#include "platform/skeletal/Skeletal.h"

namespace
{
void check(bool condition)
{
    if (!condition)
        std::abort();
}

bool Same(const skeletal::SkeletonData& a, const skeletal::SkeletonData& b)
{
    if (a.name != b.name || a.bones != b.bones || a.animations.size() != b.animations.size())
        return false;
    for (size_t i = 0; i < a.animations.size(); ++i)
    {
        const skeletal::AnimationData& x = a.animations[i];
        const skeletal::AnimationData& y = b.animations[i];
        if (x.name != y.name || x.duration != y.duration || x.events.size() != y.events.size())
            return false;
        for (size_t k = 0; k < x.events.size(); ++k)
            if (x.events[k].name != y.events[k].name || x.events[k].time != y.events[k].time)
                return false;
    }
    return true;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > skeletal::kMaxDataBytes)
        return 0;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    std::string error;
    std::shared_ptr<const skeletal::SkeletonData> skeleton = skeletal::ReadSkeletonData(text, error);
    if (!skeleton)
    {
        check(!error.empty());
        return 0;
    }
    for (const skeletal::AnimationData& animation : skeleton->animations)
    {
        float last = 0.0f;
        for (const skeletal::EventData& event : animation.events)
        {
            check(event.time >= 0.0f && event.time <= animation.duration && event.time >= last);
            last = event.time;
        }
    }
    std::string again;
    std::unique_ptr<skeletal::SkeletonData> reread =
        skeletal::ReadSkeletonData(skeletal::WriteSkeletonData(*skeleton), again);
    check(reread != nullptr && Same(*skeleton, *reread));

    if (skeleton->animations.empty())
        return 0;
    skeletal::AnimationState state(skeleton);
    const std::string& first = skeleton->animations.front().name;
    const std::string& last = skeleton->animations.back().name;
    check(state.SetAnimation(0, first, true) != nullptr);
    check(state.AddAnimation(0, last, false, 0.25f) != nullptr);
    check(state.AddAnimation(1, last, false, -0.5f) != nullptr);
    const float steps[] = {0.0f, 0.016f, 0.5f, -1.0f, 3.0f, 0.1f};
    for (float dt : steps)
        state.Update(dt);
    if (!skeleton->animations.front().events.empty())
        state.FireEvent(0, skeleton->animations.front().events.front().name);
    state.ClearTrack(1);
    state.Update(0.2f);
    state.ClearTracks();
    for (const skeletal::Notification& n : state.TakeNotifications())
        check(skeleton->FindAnimation(n.animation) != nullptr);
    return 0;
}
