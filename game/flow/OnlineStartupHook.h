// The start-up scene's online hook: once the cloud copy of the progress store is ready it switches build
// options 2 and 11 off on the standard platform when option 11 is on and the stored flag says so (in
// memory only); and once the player has signed in to the online services it makes one inactive copy of
// its prefab, as soon as the advertising-overlay holder has its overlay or when the holder gets it.
#pragma once

#include "engine/scripting/api/core/Behaviour.h"
#include "platform/runtime/Coroutine.h"

namespace TorvoEngine
{
struct GameObject;
}

struct OnlineStartupHook : TorvoEngine::MonoBehaviour
{
    TorvoEngine::GameObject* m_prefab;

    void Ctor();
    void Start();
    void OnSignedIn();
    void SpawnPrefab();
    void OnOverlayReady(rt::Object* overlay);
    rt::Iterator ApplyStoredOptions();
    static void RegisterClass(rt::Image* image);
};
