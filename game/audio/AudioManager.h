// The game's audio singleton, as far as the level and its parts use it: the level keeps a reference to
// it, looping sounds are tracked instances of a sound prefab under the object that plays them, and
// one-shot sounds are recorded in order.
#pragma once

#include "game/core/Singleton.h"
#include "platform/runtime/List.h"

namespace TorvoEngine
{
struct AudioClip;
}

struct AudioManager : Singleton<AudioManager>
{
    // The tracked sound instances and the pitch each was given, index by index.
    rt::List<TorvoEngine::GameObject*>* m_trackedInstances;
    rt::List<float>* m_trackedPitches;
    // The one-shot sounds asked for, in order (no source plays them yet).
    rt::List<TorvoEngine::AudioClip*>* m_played;

    // At most this many sources play at once.
    static constexpr int32_t kMaxLiveSources = 20;

    void Ctor();
    // A looping instance of the prefab under the parent (pitch 1); null without a prefab or when
    // the live sources are at their limit.
    TorvoEngine::GameObject* PlayTracked(TorvoEngine::GameObject* prefab, TorvoEngine::Transform* parent);
    // Destroys a tracked instance of the prefab; nothing for an instance it does not track.
    void StopTracked(TorvoEngine::GameObject* prefab, TorvoEngine::GameObject* instance);
    void SetTrackedPitch(TorvoEngine::GameObject* instance, float pitch);
    // The pitch of a tracked instance; 0 for one it does not track.
    float GetTrackedPitch(TorvoEngine::GameObject* instance);
    // The tracked instances still alive (destroyed ones are forgotten first).
    int32_t get_LiveSourceCount();
    // Records a one-shot sound.
    void Play(TorvoEngine::AudioClip* clip);

    static void RegisterClass(rt::Image* image);
};
