// The skeleton component of the game's animated screens (reward boxes, the loot wheel, box slots): the
// skeleton data comes from a text asset in the skeletal runtime's format (`skeletonDataAsset`); the
// component owns one animation state on it. Set an animation on a track (loop), queue one with a delay,
// clear the tracks, update by a time step (each frame by the frame's delta time while enabled), and add
// or remove handlers of the start, end, complete and event notifications (the event handler gets the
// event's name; every handler gets the entry's animation name). Changing `skeletonDataAsset` takes effect
// at the next Initialize (true), which drops the old state.
#pragma once

#include "engine/scripting/api/core/Behaviour.h"
#include "engine/scripting/api/math/Vector3.h"
#include "platform/runtime/Delegate.h"

namespace TorvoEngine
{
struct TextAsset;
}

// (track, animation name)
struct SkeletonTrackHandler : rt::TypedDelegate<void(int32_t, rt::String*)>
{
};
// (track, animation name, event name)
struct SkeletonEventHandler : rt::TypedDelegate<void(int32_t, rt::String*, rt::String*)>
{
};

struct SkeletonAnimation : TorvoEngine::MonoBehaviour
{
    TorvoEngine::TextAsset* skeletonDataAsset;
    // The animation state's key in the native table (0: none), and the asset it was made from.
    int32_t m_stateKey;
    TorvoEngine::TextAsset* m_loadedAsset;
    SkeletonTrackHandler* m_start;
    SkeletonTrackHandler* m_end;
    SkeletonTrackHandler* m_complete;
    SkeletonEventHandler* m_event;
    // Whether the component updates its state each frame (screens that step it themselves clear it).
    bool m_autoUpdate;
    // The factor of the frame's time step in the per-frame update (1: real speed).
    float timeScale;
    // The skin the figure shows (a name of the skeleton's data; null: the default skin).
    rt::String* initialSkinName;

    void Ctor();
    void Awake() { Initialize(false); }
    void Update();
    void OnDestroy();

    // Reads the asset into a new state; with overwrite false only when no state exists or the asset
    // changed. A missing or unreadable asset leaves no state and logs one line.
    void Initialize(bool overwrite);
    // A new state over skeleton data given as text (the asset's text; tests and tools give it directly).
    void InitializeWithText(rt::String* skeletonText);
    bool get_valid();
    // Both give false when there is no state or no animation of the name.
    bool SetAnimation(int32_t track, rt::String* name, bool loop);
    bool AddAnimation(int32_t track, rt::String* name, bool loop, float delay);
    void ClearTracks();
    void UpdateState(float dt);
    bool HasAnimation(rt::String* name);
    // The animation on the track, null when none plays.
    rt::String* GetCurrentAnimation(int32_t track);
    float GetTrackTime(int32_t track);
    float GetAnimationDuration(rt::String* name);
    // The test hook: the event notification of the track's current entry, as if its animation reached it.
    void FireEvent(int32_t track, rt::String* eventName);

    // The pose's bones (the skeleton's own space: offsets in its units, rotations in degrees). An override
    // holds the bone at a local transform (relative to its parent bone) until cleared; false for an unknown
    // bone or without a state.
    bool HasBone(rt::String* bone);
    // The skin the pose shows: `initialSkinName` when the data has it (else the data's first skin, with a
    // warning when the data has skins and the name is not empty), null when the data has no skins or
    // there is no state.
    rt::String* GetSkin();
    bool SetBoneOverride(rt::String* bone, float x, float y, float rotation);
    bool ClearBoneOverride(rt::String* bone);
    bool HasBoneOverride(rt::String* bone);
    // A bone's world transform in the skeleton's space as (x, y, rotation); its parent's (the skeleton's
    // origin, (0, 0, 0), for a root). Zeros for an unknown bone.
    TorvoEngine::Vector3 GetBoneWorld(rt::String* bone);
    TorvoEngine::Vector3 GetBoneParentWorld(rt::String* bone);

    void add_Start(SkeletonTrackHandler* h) { m_start = rt::Combine(m_start, h); }
    void remove_Start(SkeletonTrackHandler* h) { m_start = rt::Remove(m_start, h); }
    void add_End(SkeletonTrackHandler* h) { m_end = rt::Combine(m_end, h); }
    void remove_End(SkeletonTrackHandler* h) { m_end = rt::Remove(m_end, h); }
    void add_Complete(SkeletonTrackHandler* h) { m_complete = rt::Combine(m_complete, h); }
    void remove_Complete(SkeletonTrackHandler* h) { m_complete = rt::Remove(m_complete, h); }
    void add_Event(SkeletonEventHandler* h) { m_event = rt::Combine(m_event, h); }
    void remove_Event(SkeletonEventHandler* h) { m_event = rt::Remove(m_event, h); }

    // The live native states (tests check that destroyed components free theirs).
    static int32_t LiveStateCount();
    static void RegisterClass(rt::Image* image);

private:
    void Dispatch();
};
