// The game's audio singleton, as far as the level and its parts use it: the level keeps a reference to
// it, looping sounds are tracked instances of a sound prefab under the object that plays them, named
// loop objects are found or created under a parent, one-shot sounds ride on a parent or are recorded in
// order, and every spawn is refused while the manager's object is inactive or 20 of its kind are alive.
// It owns the mute setting (read from the settings store when it wakes, toggled by the S key or
// ToggleMute, written through at once; the listener volume follows it and MuteChanged tells
// subscribers), throttles a clip to one start per 0.15 s of real time, and pauses and resumes its
// sounds with the game's pause.
#pragma once

#include "game/core/Events.h"
#include "game/core/Singleton.h"
#include "platform/runtime/Coroutine.h"
#include "platform/runtime/Delegate.h"
#include "platform/runtime/List.h"
#include "platform/runtime/lib/Collections.h"

namespace TorvoEngine
{
struct AudioClip;
struct AudioSource;
}

// The new mute flag.
struct MuteChangedHandler : rt::TypedDelegate<void(bool)>
{
};

// The looping sound of one prefab shared by all its emitters (vehicle motors and the like): every owner
// has a silent emitter under it whose volume says how loud it is, and one voice plays the loop under the
// dominant emitter (the best ratio of listener distance to volume), as loud as it plus a share of the
// others by their distance to it, at most the prefab's volume x 1.75 (and 1).
struct TrackedSound : rt::Object
{
    TorvoEngine::GameObject* m_prefab;
    rt::List<TorvoEngine::GameObject*>* m_emitters;
    TorvoEngine::GameObject* m_voice;

    void Ctor(TorvoEngine::GameObject* prefab);
    TorvoEngine::GameObject* AddInstance(TorvoEngine::Transform* parent);
    void RemoveInstance(TorvoEngine::GameObject* emitter);
    void Update();
    // The same with the listener found already (the manager's frame finds it once for every loop).
    void UpdateFor(TorvoEngine::GameObject* listener);
    static TorvoEngine::GameObject* FindListener();
    // An emitter's score (lower is more dominant; 10000 or more never is) and another emitter's share
    // of the voice's volume at its distance from the dominant one.
    static float Score(float distance, float volume) { return distance / (volume + 0.25f); }
    static float Share(float volume, float distance) { return volume * 0.7f * 4.0f / (distance + 4.0f); }
    static constexpr float kNoScore = 10000.0f;

    static void RegisterClass(rt::Image* image);
};

// Scripts and scenes know it as AudioManager; in C++ it is the game's, apart from the engine's global
// audio manager (engine/audio/AudioManager.h), which one program links with it.
struct GameAudioManager : Singleton<GameAudioManager>
{
    // The merged loops, one per prefab, in the order they were first asked for.
    rt::List<TrackedSound*>* m_trackedSounds;
    // The tracked emitters and the pitch each was given, index by index.
    rt::List<TorvoEngine::GameObject*>* m_trackedInstances;
    rt::List<float>* m_trackedPitches;
    // The one-shot sounds asked for, in order (the manager's own audio source plays each).
    rt::List<TorvoEngine::AudioClip*>* m_played;

    // Plain one-shots still counted (each until its reaping step), attached one-shots and the
    // started loop objects, in the order they started.
    rt::List<TorvoEngine::AudioClip*>* m_oneShotSources;
    rt::List<TorvoEngine::GameObject*>* m_positionedSources;
    rt::List<TorvoEngine::GameObject*>* m_loopSources;
    // Clones made by SpawnOneShot, a pool of their own beside the placed sounds.
    rt::List<TorvoEngine::GameObject*>* m_spawnedOneShots;
    // Long-lived sound objects (the music's), kept across scenes.
    rt::List<TorvoEngine::GameObject*>* m_persistentSources;
    // Plain one-shots are refused while muted.
    bool m_muted;
    // The volume given (SetSourceVolume) to a sound object without an audio source, by object.
    rt::Dictionary<TorvoEngine::GameObject*, float>* m_sourceVolumes;
    // Per clip the real time it last started through the throttle.
    rt::Dictionary<TorvoEngine::Object*, float>* m_clipStartTimes;
    // Mirrors the game's pause.
    bool m_paused;
    // The reaping cycle's frame, 0 to 10; the per-frame update does nothing while suspended.
    int32_t m_reapCounter;
    bool m_updatesSuspended;
    static inline MuteChangedHandler* s_muteChanged = nullptr;

    // At most this many sources play at once.
    static constexpr int32_t kMaxLiveSources = 20;
    // Name prefixes of attached one-shot clones and of loop objects (followed by the prefab's name).
    static constexpr const char* kOneShotPrefix = "OneShot_";
    static constexpr const char* kLoopPrefix = "Loop_";
    // Name prefix of a merged loop's voice (followed by the prefab's name).
    static constexpr const char* kVoicePrefix = "Voice_";
    // The object whose position is the listener's for the merged loops (the listener rides with it).
    static inline rt::String* s_listenerTag = nullptr;
    // A clip is accepted again only when strictly more than this long (real time) has passed since
    // its last accepted start.
    static constexpr float kRepeatGuard = 0.15f;
    // The settings-store key of the mute flag, and the key that toggles it (S).
    static constexpr const char* kMuteKey = "AudioMuted";
    static constexpr int32_t kMuteKeyCode = 115;
    // A sound clone without a clip plays nothing: it goes at the next step of its coroutine.
    static constexpr float kNoClipLifetime = 0.0f;

    void Ctor();
    // Becomes the persistent instance, reads the mute setting and follows the game's pause.
    void Awake();
    void OnDestroy();
    // The S key toggles the mute setting while the manager is enabled.
    void OnEnable();
    void OnDisable();
    void OnKeyPressed(int32_t key);
    void OnPauseChanged(PauseChangedEvent event);
    // A level has been set up: the plain and placed one-shots still sounding are muted and stopped (they
    // stay listed until reaped).
    void OnLevelLoaded(FlowModeChangedEvent event);
    // The reaping cycle of 11 frames: in its first frame the loop list, in its second the placed sounds,
    // in its third the plain one-shots each lose their first destroyed entry (at most one per list per
    // cycle, so the cost per frame stays flat however many sounds end at once); then every merged loop
    // follows its dominant emitter.
    // (Named apart from the engine's own audio manager's Update, a global class of the same name.)
    void ReapAndUpdate();
    void set_UpdatesSuspended(bool value) { m_updatesSuspended = value; }
    static constexpr int32_t kReapCycle = 11;
    // Flips the mute setting: listener volume 0 when muted and 1 when not, the loop and placed sounds
    // muted alike (new plain one-shots are refused while muted), the setting saved, then MuteChanged
    // with the new flag.
    void ToggleMute();
    void LoadSettings();
    void SaveSettings();
    static void add_MuteChanged(MuteChangedHandler* handler) { rt::EventAdd(s_muteChanged, handler); }
    static void remove_MuteChanged(MuteChangedHandler* handler) { rt::EventRemove(s_muteChanged, handler); }
    // The throttle: true (and the start noted) unless the clip started through it within the last
    // kRepeatGuard seconds of real time, the exact guard included. A source is keyed by its clip; a
    // sound object without a clip by the object itself.
    bool CanPlayClip(TorvoEngine::AudioClip* clip);
    bool CanPlaySource(TorvoEngine::GameObject* source);
    // The audio sources of the listed objects still alive: muted or not; paused (the playing ones) or
    // resumed (those not playing whose object is active and source enabled); stopped and muted.
    static void SetGroupMute(rt::List<TorvoEngine::GameObject*>* sources, bool mute);
    static void SetGroupPaused(rt::List<TorvoEngine::GameObject*>* sources, bool pause);
    static void StopGroup(rt::List<TorvoEngine::GameObject*>* sources, bool stop);
    bool get_IsPaused() { return m_paused; }
    // A bare clip at the origin through the engine's play-at-point, throttled; nothing while muted.
    void PlayClipAtOrigin(TorvoEngine::AudioClip* clip);
    // A clone of the sound object that survives scene loads, muted as the setting is, not started;
    // muted, paused and resumed with the loops. Destroying one stops it and removes it at once.
    TorvoEngine::GameObject* CreatePersistentSource(TorvoEngine::GameObject* source);
    void DestroyPersistentSource(TorvoEngine::GameObject* source);
    // A new emitter of the prefab's merged loop under the parent (its loop object, silent: stopped and
    // disabled; pitch 1 recorded); null without a prefab.
    TorvoEngine::GameObject* PlayTracked(TorvoEngine::GameObject* prefab, TorvoEngine::Transform* parent);
    // Takes an emitter out of the prefab's merged loop (its source stopped and no longer a loop) and
    // destroys it; nothing for an emitter it does not track.
    void StopTracked(TorvoEngine::GameObject* prefab, TorvoEngine::GameObject* instance);
    void RemoveTracked(TorvoEngine::GameObject* prefab, TorvoEngine::GameObject* instance)
    {
        StopTracked(prefab, instance);
    }
    // Starts a source object as a loop: under the parent at local zero when one is given, looping, active
    // (faded in when it has a fader), muted as the setting is, and listed as a loop.
    void PlayLoop(TorvoEngine::GameObject* source, TorvoEngine::Transform* parent);
    // Stops the object's source and drops it from the loops.
    void ReleaseSource(TorvoEngine::GameObject* source);
    void SetTrackedPitch(TorvoEngine::GameObject* instance, float pitch);
    // The pitch of a tracked instance; 0 for one it does not track.
    float GetTrackedPitch(TorvoEngine::GameObject* instance);
    // The tracked instances still alive (destroyed ones are forgotten first).
    int32_t get_LiveSourceCount();
    // A one-shot sound: played once by the manager's audio source (added on first need), recorded in
    // m_played and counted in m_oneShotSources for the clip's length;
    // refused (false) when the manager's object is not active in the hierarchy, when muted, or when
    // 20 plain one-shots are counted.
    bool Play(TorvoEngine::AudioClip* clip);
    // A one-shot clone of the prefab under the parent at local position zero, named kOneShotPrefix and
    // the prefab's name, muted while the game is; null when the manager's object is inactive or 20 placed
    // and attached sounds are alive (muting does not refuse it). The clone goes when its clip has played
    // (scaled game time), or with its parent.
    TorvoEngine::GameObject* SpawnOneShotAttached(TorvoEngine::GameObject* prefab,
                                                  TorvoEngine::Transform* parent);
    // The parent's direct child named kLoopPrefix and the prefab's name, or a new clone of the prefab
    // so named under the parent; either way placed at local position zero, started (active) and
    // listed as a loop. A missing prefab raises the null-reference error.
    TorvoEngine::GameObject* GetOrCreateSourceObject(TorvoEngine::GameObject* prefab,
                                                     TorvoEngine::Transform* parent);
    // Stops a listed, playing loop object (deactivates it) and forgets it; a missing, unlisted or
    // stopped one is left alone. A loop object with a VolumeFader fades out first (while the manager is
    // active) and stops when the fade has run; GetOrCreateSourceObject fades such a loop in.
    void StopLoop(TorvoEngine::GameObject* source);
    // A clone of the sound prefab moved to the world position, named kOneShotPrefix and the prefab's
    // name, under the manager and started (active), muted while the game is; it leaves the placed sounds
    // and is destroyed when its clip has played (scaled game time). Null without a prefab, when the
    // manager's object is inactive or when 20 placed and attached sounds are alive; muting does not
    // refuse it.
    TorvoEngine::GameObject* SpawnAudioSourceAt(TorvoEngine::GameObject* prefab,
                                                TorvoEngine::Vector3 position);
    // A clone of the sound prefab under the manager (the prefab's own position and rotation), named
    // kOneShotPrefix and the prefab's name and started; it leaves its pool and is destroyed when its
    // clip has played (a clone without a clip at once). Null without a prefab, while the manager's object is
    // inactive, while muted, or when 20 of these clones are alive (only live clones count: one destroyed
    // early frees its slot).
    TorvoEngine::GameObject* SpawnOneShot(TorvoEngine::GameObject* prefab);
    int32_t get_SpawnedOneShotCount();
    // One entry of the list at random through SpawnAudioSourceAt; null for a missing or empty list and
    // when the throttle refuses the list's first entry (whichever entry would then be picked).
    TorvoEngine::GameObject* SpawnRandomAt(rt::List<TorvoEngine::GameObject*>* prefabs,
                                           TorvoEngine::Vector3 position);
    // One entry of the list at random as an attached one-shot under the parent (SpawnOneShotAttached),
    // throttled as SpawnRandomAt.
    TorvoEngine::GameObject* SpawnRandomAttached(rt::List<TorvoEngine::GameObject*>* prefabs,
                                                 TorvoEngine::Transform* parent);
    // The names other screens call these by: an attached one-shot, a random one at a position or under
    // a parent, and the stop of a tracked loop given by its audio source.
    TorvoEngine::GameObject* PlayAttached(TorvoEngine::GameObject* prefab, TorvoEngine::Transform* parent)
    {
        return SpawnOneShotAttached(prefab, parent);
    }
    TorvoEngine::GameObject* PlayRandomAt(rt::List<TorvoEngine::GameObject*>* prefabs,
                                          TorvoEngine::Vector3 position)
    {
        return SpawnRandomAt(prefabs, position);
    }
    TorvoEngine::GameObject* PlayRandomUnder(rt::List<TorvoEngine::GameObject*>* prefabs,
                                             TorvoEngine::Transform* parent)
    {
        return SpawnRandomAttached(prefabs, parent);
    }
    TorvoEngine::GameObject* PlayRandomAttached(rt::List<TorvoEngine::GameObject*>* prefabs,
                                                TorvoEngine::Transform* parent)
    {
        return SpawnRandomAttached(prefabs, parent);
    }
    void StopTrackedSource(TorvoEngine::AudioSource* source);
    void SetSourceVolume(TorvoEngine::GameObject* source, float volume);
    // The volume last given to the source; 1 for one that was never given one.
    float GetSourceVolume(TorvoEngine::GameObject* source);
    bool get_IsMuted() { return m_muted; }
    // The counted plain one-shots and the placed and attached one-shots listed (a destroyed one stays
    // listed, and counts towards the limit, until the reaping cycle drops it).
    int32_t get_OneShotCount() { return m_oneShotSources->get_Count(); }
    int32_t get_PositionedCount();
    // The manager's two lists of sound objects: the tracked loops and the sounds placed in the world
    // (destroyed entries stay until the manager drops them; readers skip them).
    rt::List<TorvoEngine::GameObject*>* get_TrackedSources() { return m_trackedInstances; }
    rt::List<TorvoEngine::GameObject*>* get_SpawnedSources() { return m_positionedSources; }
    // The loop objects, the placed and attached sounds, and the counted plain one-shots' clips.
    rt::List<TorvoEngine::GameObject*>* get_LoopSources() { return m_loopSources; }
    rt::List<TorvoEngine::GameObject*>* get_PositionedSources() { return m_positionedSources; }
    rt::List<TorvoEngine::AudioClip*>* get_OneShotSources() { return m_oneShotSources; }

    static void RegisterClass(rt::Image* image);

private:
    bool Throttle(TorvoEngine::Object* key);
    // Waits the fade-out's seconds (game time), then stops the loop object.
    rt::Iterator StopAfter(TorvoEngine::GameObject* source, float seconds);
    // Waits the clip's length (scaled game time), then uncounts the one-shot.
    rt::Iterator ReapOneShot(TorvoEngine::AudioClip* clip, float seconds);
    // Mutes the placed or attached clone with the game, starts it, lists it and starts its release.
    void StartPlaced(TorvoEngine::GameObject* clone);
    // The length of the clip on the clone's audio source (kNoClipLifetime without one).
    static float ClipLength(TorvoEngine::GameObject* source);
    // Waits the placed sound's clip length, then takes it out of the placed sounds and destroys it.
    rt::Iterator ReleasePlaced(TorvoEngine::GameObject* source);
    rt::Iterator ReleaseOneShot(TorvoEngine::GameObject* source);
};
