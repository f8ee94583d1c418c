// The game's audio singleton, as far as the level holds it: the level keeps a reference to it.
#pragma once

#include "game/core/Singleton.h"
#include "platform/runtime/List.h"

namespace TorvoEngine
{
struct AudioClip;
}

struct AudioManager : Singleton<AudioManager>
{
    // At most this many sources play at once.
    static constexpr int32_t kMaxLiveSources = 20;

    // The one-shot sounds asked for, in order (no source plays them yet).
    rt::List<TorvoEngine::AudioClip*>* m_played;
    void Play(TorvoEngine::AudioClip* clip);

    static void RegisterClass(rt::Image* image);
};
