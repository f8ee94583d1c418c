// A start-up component that asks the game backend for seven values of a player by key: the keys are a
// fixed pattern formatted with 0 to 6 (built when it wakes), and a send hands them with the player's id
// to the backend client's user-data read, which needs a logged-in client. The answer (the keys that
// exist, with their values) or the error's code reaches the caller's callbacks.
#pragma once

#include "engine/scripting/api/core/Behaviour.h"
#include "game/services/GameBackendSession.h"
#include "platform/runtime/List.h"

struct KeyListRequest : TorvoEngine::MonoBehaviour
{
    static constexpr const char* kKeyPattern = "reward_slot_{0}";
    static constexpr int32_t kKeyCount = 7;
    // The error code told when no client is logged in.
    static constexpr int32_t kNotLoggedIn = 1;

    rt::List<rt::String*>* m_keys;

    void Ctor();
    void Awake() { BuildKeys(); }
    void BuildKeys();
    // False (the error callback told) without a logged-in client; true once the read was handed over.
    bool Send(rt::String* playerId, TitleDataAnswer* onSuccess, TitleDataError* onError);

    static void RegisterClass(rt::Image* image);
};

// Asks the level's prop director, when there is one, for a rebuild of the batched prop meshes a frame
// after it starts.
struct PropRebuildRequest : TorvoEngine::MonoBehaviour
{
    void Ctor() { MonoBehaviour::Ctor(); }
    void Start();
    static void RegisterClass(rt::Image* image);
};
