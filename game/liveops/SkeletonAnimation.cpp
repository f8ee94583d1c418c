/*
 * Plays skeleton animations for a scripted component, while the native objects behind it live in
 * one table shared by all components. The component holds only an integer key, and its playback
 * and bone methods look up the state or the pose by that key, so a missing state shows as false,
 * null or zero. Initialization reads skeleton data or reuses it by its text, then builds a state
 * and a pose on it. Calls that change the state end in Dispatch, which passes the collected
 * notifications to the component's handlers and sends event keys to the game's event bus.
 */
#include "game/liveops/SkeletonAnimation.h"

#include <map>
#include <memory>
#include <string>
#include <unordered_map>

#include "engine/scripting/api/core/Application.h"
#include "engine/scripting/api/core/Logging.h"
#include "engine/scripting/api/input/Time.h"
#include "game/core/EventManager.h"
#include "game/core/Events.h"
#include "game/core/GameConstants.h"
#include "platform/runtime/ClassBuilder.h"
#include "platform/skeletal/Skeletal.h"

namespace TE = TorvoEngine;

namespace skeletal_states
{
// Native states by key, and the skeleton data read once per text.
struct Table
{
    // The table owns the states, so erasing an entry destroys the object. A pointer from Find must
    // not be used after a call that can erase it, such as a notification handler.
    std::unordered_map<int32_t, std::unique_ptr<skeletal::AnimationState>> states;
    // Each state's pose (its bones and the overrides of bone controllers), under the same key.
    std::unordered_map<int32_t, std::unique_ptr<skeletal::SkeletonPose>> poses;
    // Keyed by the whole skeleton text. Erasing a state leaves its data here, so a later component
    // with the same text shares the same object; InitializeWithText relies on this when it
    // compares data pointers.
    std::map<std::string, std::shared_ptr<const skeletal::SkeletonData>> data;
    // Goes up by one per state and is not reused: the first state gets 1, the next 2, even if the
    // first is gone. A stale key thus finds nothing instead of another component's state.
    int32_t nextKey = 1;
};
// Built at the first call. Nothing here locks the table, so its users must stay on one thread.
Table& States()
{
    static Table table;
    return table;
}
// Gives a borrowed pointer, or null for key 0 and for erased keys, so callers test the result and
// not the key.
skeletal::AnimationState* Find(int32_t key)
{
    auto it = States().states.find(key);
    return it == States().states.end() ? nullptr : it->second.get();
}
skeletal::SkeletonPose* FindPose(int32_t key)
{
    auto it = States().poses.find(key);
    return it == States().poses.end() ? nullptr : it->second.get();
}
// Drops the state and the pose together, so that neither map keeps an entry the other has lost. An
// unknown key does nothing.
void Erase(int32_t key)
{
    States().states.erase(key);
    States().poses.erase(key);
}
} // namespace skeletal_states

using skeletal_states::Find;
using skeletal_states::FindPose;

void SkeletonAnimation::Ctor()
{
    MonoBehaviour::Ctor();
    m_autoUpdate = true;
    timeScale = 1.0f;
}

void SkeletonAnimation::Initialize(bool overwrite)
{
    // Assets are compared by pointer. A state started directly from text, with both asset fields
    // null, passes this test too and is kept.
    if (!overwrite && m_stateKey != 0 && m_loadedAsset == skeletonDataAsset)
        return;
    // Set before the text is read, so it names the last asset tried even if reading fails. The key
    // is 0 then, which makes the next Initialize (false) try again.
    m_loadedAsset = skeletonDataAsset;
    if (!TE::Object::op_Implicit(skeletonDataAsset))
    {
        if (m_stateKey != 0)
            skeletal_states::Erase(m_stateKey);
        m_stateKey = 0;
        return;
    }
    InitializeWithText(skeletonDataAsset->get_text());
}

// Works in a fixed order: save the old pose, erase the old entries, get the data, build the state
// and the pose, store the key last. An unreadable text returns midway, with the old state already
// gone and the key at 0.
void SkeletonAnimation::InitializeWithText(rt::String* skeletonText)
{
    // Bone controllers' overrides outlive a new state of the same skeleton (a skin switch starts one).
    std::unique_ptr<skeletal::SkeletonPose> previous;
    // The pose is moved out before Erase, which would otherwise destroy it together with the
    // overrides to carry over. With key 0 nothing is found and previous stays null.
    if (auto it = skeletal_states::States().poses.find(m_stateKey); it != skeletal_states::States().poses.end())
        previous = std::move(it->second);
    if (m_stateKey != 0)
        skeletal_states::Erase(m_stateKey);
    m_stateKey = 0;
    const std::string text = rt::StringToUtf8(skeletonText);
    auto& table = skeletal_states::States();
    std::shared_ptr<const skeletal::SkeletonData> data;
    // A known text skips the reading. Failed reads are not stored, so a bad text is read and
    // logged again at each attempt.
    if (auto it = table.data.find(text); it != table.data.end())
        data = it->second;
    else
    {
        std::string error;
        data = skeletal::ReadSkeletonData(text, error);
        if (!data)
        {
            TE::Debug::LogError(rt::StringNew(("SkeletonAnimation: " + error).c_str()), this);
            return;
        }
        table.data.emplace(text, data);
    }
    const int32_t key = table.nextKey++;
    table.states.emplace(key, std::make_unique<skeletal::AnimationState>(data));
    // A skin name the data lacks gives a warning only: the pose is still stored and the animations
    // still play.
    auto pose = std::make_unique<skeletal::SkeletonPose>(data);
    // An empty name is the default skin; a skeleton without skins shows none whatever is asked.
    if (rt::StringLength(initialSkinName) > 0 && !data->skins.empty() &&
        !pose->SetSkin(rt::StringToUtf8(initialSkinName)))
        TE::Debug::LogWarning(rt::StringNew(("SkeletonAnimation: no skin " + rt::StringToUtf8(initialSkinName) +
                                             " in " + data->name)
                                                .c_str()),
                              this);
    // Equal pointers mean the same skeleton text, since the data comes from the table. Bone
    // indices then match in both poses, and each overridden bone's local transform is copied over.
    // With other data the old overrides are dropped.
    if (previous != nullptr && previous->Data() == data.get())
        for (int32_t bone = 0; bone < static_cast<int32_t>(data->bones.size()); ++bone)
            if (previous->HasBoneOverride(bone))
                pose->SetBoneOverride(data->bones[static_cast<size_t>(bone)].name, previous->Local(bone));
    table.poses.emplace(key, std::move(pose));
    m_stateKey = key;
}

bool SkeletonAnimation::get_valid() { return Find(m_stateKey) != nullptr; }

// The table would keep the state after the component is gone, so it is erased here. The zeroed key
// also ends a Dispatch that is still running, at its next round.
void SkeletonAnimation::OnDestroy()
{
    if (m_stateKey != 0)
        skeletal_states::Erase(m_stateKey);
    m_stateKey = 0;
}

int32_t SkeletonAnimation::LiveStateCount() { return static_cast<int32_t>(skeletal_states::States().states.size()); }

// Delivers notifications in rounds until none are left. The limit of 64 stops handlers that
// trigger each other without end; what remains then waits for the next Dispatch.
void SkeletonAnimation::Dispatch()
{
    // Handlers may change the state again; each round takes what has collected so far.
    for (int32_t round = 0; round < 64; ++round)
    {
        // Looked up again in each round, because a handler may have started a new state or
        // destroyed the component.
        skeletal::AnimationState* state = Find(m_stateKey);
        if (state == nullptr || !state->HasNotifications())
            return;
        for (const skeletal::Notification& n : state->TakeNotifications())
        {
            rt::Frame frame;
            rt::String* animation = rt::StringNew(n.animation.c_str());
            switch (n.type)
            {
            case skeletal::NotificationType::Start:
                if (m_start != nullptr)
                    m_start->Invoke(n.track, animation);
                break;
            case skeletal::NotificationType::End:
                if (m_end != nullptr)
                    m_end->Invoke(n.track, animation);
                break;
            case skeletal::NotificationType::Complete:
                if (m_complete != nullptr)
                    m_complete->Invoke(n.track, animation);
                break;
            case skeletal::NotificationType::Event:
            {
                rt::String* name = rt::StringNew(n.eventName.c_str());
                if (m_event != nullptr)
                    m_event->Invoke(n.track, animation, name);
                // The bus hears every skeleton's event keys too (the title plays a sound on one).
                auto* event = rt::NewObject<SkeletonAnimationEvent>();
                event->m_track = n.track;
                event->m_animation = animation;
                event->m_name = name;
                // Sent after the component's own handlers, and also when it has none.
                EventManager::Send<SkeletonAnimationEvent>(event);
                break;
            }
            }
        }
    }
}

bool SkeletonAnimation::SetAnimation(int32_t track, rt::String* name, bool loop)
{
    skeletal::AnimationState* state = Find(m_stateKey);
    if (state == nullptr || name == nullptr)
        return false;
    // The result is reduced to a bool before Dispatch, since a handler may replace the state and
    // the entry with it. A handler that calls SetAnimation enters Dispatch again, so its
    // notifications arrive before the rest of the outer batch.
    const bool set = state->SetAnimation(track, rt::StringToUtf8(name), loop) != nullptr;
    Dispatch();
    return set;
}

bool SkeletonAnimation::AddAnimation(int32_t track, rt::String* name, bool loop, float delay)
{
    skeletal::AnimationState* state = Find(m_stateKey);
    if (state == nullptr || name == nullptr)
        return false;
    const bool added = state->AddAnimation(track, rt::StringToUtf8(name), loop, delay) != nullptr;
    Dispatch();
    return added;
}

void SkeletonAnimation::ClearTracks()
{
    if (skeletal::AnimationState* state = Find(m_stateKey))
    {
        state->ClearTracks();
        Dispatch();
    }
}

// Takes dt as given: timeScale is applied in Update only, so a screen that steps the state itself
// must scale its own time.
void SkeletonAnimation::UpdateState(float dt)
{
    if (skeletal::AnimationState* state = Find(m_stateKey))
    {
        state->Update(dt);
        Dispatch();
    }
}

void SkeletonAnimation::Update()
{
    // With a frame of 0.02 s and a timeScale of 0.5 the state advances 0.01 s; at 0 it stands
    // still.
    if (m_autoUpdate)
        UpdateState(TE::Time::get_deltaTime() * timeScale);
}

bool SkeletonAnimation::HasAnimation(rt::String* name)
{
    skeletal::AnimationState* state = Find(m_stateKey);
    return state != nullptr && name != nullptr && state->Data()->FindAnimation(rt::StringToUtf8(name)) != nullptr;
}

rt::String* SkeletonAnimation::GetCurrentAnimation(int32_t track)
{
    skeletal::AnimationState* state = Find(m_stateKey);
    const skeletal::TrackEntry* entry = state != nullptr ? state->GetCurrent(track) : nullptr;
    return entry != nullptr ? rt::StringNew(entry->animation->name.c_str()) : nullptr;
}

// Zero stands both for a track without an entry and for an entry at its very start;
// GetCurrentAnimation tells them apart.
float SkeletonAnimation::GetTrackTime(int32_t track)
{
    skeletal::AnimationState* state = Find(m_stateKey);
    const skeletal::TrackEntry* entry = state != nullptr ? state->GetCurrent(track) : nullptr;
    return entry != nullptr ? entry->trackTime : 0.0f;
}

// Reads the skeleton's data, so the animation need not be playing. An unknown name gives 0.
float SkeletonAnimation::GetAnimationDuration(rt::String* name)
{
    skeletal::AnimationState* state = Find(m_stateKey);
    const skeletal::AnimationData* animation =
        state != nullptr && name != nullptr ? state->Data()->FindAnimation(rt::StringToUtf8(name)) : nullptr;
    return animation != nullptr ? animation->duration : 0.0f;
}

void SkeletonAnimation::FireEvent(int32_t track, rt::String* eventName)
{
    if (skeletal::AnimationState* state = Find(m_stateKey))
    {
        state->FireEvent(track, rt::StringToUtf8(eventName));
        Dispatch();
    }
}

rt::String* SkeletonAnimation::GetSkin()
{
    skeletal::SkeletonPose* pose = FindPose(m_stateKey);
    return pose != nullptr && !pose->Skin().empty() ? rt::StringNew(pose->Skin().c_str()) : nullptr;
}

bool SkeletonAnimation::HasBone(rt::String* bone)
{
    skeletal::SkeletonPose* pose = FindPose(m_stateKey);
    return pose != nullptr && bone != nullptr && pose->Data()->FindBone(rt::StringToUtf8(bone)) >= 0;
}

bool SkeletonAnimation::SetBoneOverride(rt::String* bone, float x, float y, float rotation)
{
    skeletal::SkeletonPose* pose = FindPose(m_stateKey);
    return pose != nullptr && bone != nullptr && pose->SetBoneOverride(rt::StringToUtf8(bone), {x, y, rotation});
}

bool SkeletonAnimation::ClearBoneOverride(rt::String* bone)
{
    skeletal::SkeletonPose* pose = FindPose(m_stateKey);
    return pose != nullptr && bone != nullptr && pose->ClearBoneOverride(rt::StringToUtf8(bone));
}

bool SkeletonAnimation::HasBoneOverride(rt::String* bone)
{
    skeletal::SkeletonPose* pose = FindPose(m_stateKey);
    return pose != nullptr && bone != nullptr && pose->HasBoneOverride(pose->Data()->FindBone(rt::StringToUtf8(bone)));
}

namespace
{
// The z of the result is the bone's rotation in degrees, not a depth, so it must not be passed on
// as part of a position.
TE::Vector3 BoneVector(const skeletal::BoneTransform& t)
{
    return TE::Vector3{t.x, t.y, t.rotation};
}
} // namespace

TE::Vector3 SkeletonAnimation::GetBoneWorld(rt::String* bone)
{
    skeletal::SkeletonPose* pose = FindPose(m_stateKey);
    if (pose == nullptr || bone == nullptr)
        return TE::Vector3{};
    return BoneVector(pose->World(pose->Data()->FindBone(rt::StringToUtf8(bone))));
}

TE::Vector3 SkeletonAnimation::GetBoneParentWorld(rt::String* bone)
{
    skeletal::SkeletonPose* pose = FindPose(m_stateKey);
    if (pose == nullptr || bone == nullptr)
        return TE::Vector3{};
    const int32_t index = pose->Data()->FindBone(rt::StringToUtf8(bone));
    // This check must come before the array access, where a negative index cast to size_t would
    // point far outside the bones.
    if (index < 0)
        return TE::Vector3{};
    return BoneVector(pose->World(pose->Data()->bones[static_cast<size_t>(index)].parent));
}

// The delegate types are registered ahead of the class whose handler fields use them.
// LiveStateCount and Dispatch are not in the method list and stay native.
void SkeletonAnimation::RegisterClass(rt::Image* image)
{
    rt::RegisterDelegate<SkeletonTrackHandler>(image, game::kGameNamespace, "SkeletonTrackHandler");
    rt::RegisterDelegate<SkeletonEventHandler>(image, game::kGameNamespace, "SkeletonEventHandler");
    using S = SkeletonAnimation;
    constexpr uint32_t Pub = rt::FieldAttr::Public;
    constexpr uint32_t Priv = rt::FieldAttr::Private;
    rt::ClassBuilder<S, TE::MonoBehaviour>(image, game::kGameNamespace, "SkeletonAnimation", rt::TypeAttr::Public)
        .TORVO_RT_FIELD(S, skeletonDataAsset, Pub)
        .TORVO_RT_FIELD(S, m_stateKey, Priv)
        .TORVO_RT_FIELD(S, m_loadedAsset, Priv)
        .TORVO_RT_FIELD(S, m_start, Priv)
        .TORVO_RT_FIELD(S, m_end, Priv)
        .TORVO_RT_FIELD(S, m_complete, Priv)
        .TORVO_RT_FIELD(S, m_event, Priv)
        .TORVO_RT_FIELD(S, m_autoUpdate, Pub)
        .TORVO_RT_FIELD(S, timeScale, Pub)
        .TORVO_RT_FIELD(S, initialSkinName, Pub)
        .constructor<&S::Ctor>()
        .TORVO_RT_METHOD(S, Awake)
        .TORVO_RT_METHOD(S, Update)
        .TORVO_RT_METHOD(S, OnDestroy)
        .TORVO_RT_METHOD(S, Initialize)
        .TORVO_RT_METHOD(S, InitializeWithText)
        .TORVO_RT_METHOD(S, get_valid)
        .TORVO_RT_METHOD(S, SetAnimation)
        .TORVO_RT_METHOD(S, AddAnimation)
        .TORVO_RT_METHOD(S, ClearTracks)
        .TORVO_RT_METHOD(S, UpdateState)
        .TORVO_RT_METHOD(S, HasAnimation)
        .TORVO_RT_METHOD(S, GetCurrentAnimation)
        .TORVO_RT_METHOD(S, GetTrackTime)
        .TORVO_RT_METHOD(S, GetAnimationDuration)
        .TORVO_RT_METHOD(S, FireEvent)
        .TORVO_RT_METHOD(S, GetSkin)
        .TORVO_RT_METHOD(S, HasBone)
        .TORVO_RT_METHOD(S, SetBoneOverride)
        .TORVO_RT_METHOD(S, ClearBoneOverride)
        .TORVO_RT_METHOD(S, HasBoneOverride)
        .TORVO_RT_METHOD(S, GetBoneWorld)
        .TORVO_RT_METHOD(S, GetBoneParentWorld)
        .TORVO_RT_METHOD(S, add_Start)
        .TORVO_RT_METHOD(S, remove_Start)
        .TORVO_RT_METHOD(S, add_End)
        .TORVO_RT_METHOD(S, remove_End)
        .TORVO_RT_METHOD(S, add_Complete)
        .TORVO_RT_METHOD(S, remove_Complete)
        .TORVO_RT_METHOD(S, add_Event)
        .TORVO_RT_METHOD(S, remove_Event);
}
