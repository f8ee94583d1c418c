// One remote content file of the online services: downloaded by name through the asset-download
// service and deciphered with the game's data-file cipher under a key derived from a text; without an
// asset service, the copy the game ships (the text asset named after the file). The load starts at once
// when the online services are up, else when they come up.
#pragma once

#include "game/flow/AssetBundleRecords.h"
#include "platform/runtime/Delegate.h"

struct RemoteContentCallback : rt::TypedDelegate<void(rt::String*)>
{
};

struct RemoteContentLoader : rt::Object
{
    rt::String* m_name;
    rt::String* m_keyText;
    RemoteContentCallback* m_onSuccess;
    GameAction* m_onFailure;
    GameAction* m_waitingForServices;

    void Ctor(rt::String* name, rt::String* keyText);
    void Load(RemoteContentCallback* onSuccess, GameAction* onFailure);
    // Clears both callbacks (a pending answer then goes nowhere).
    void Reset();
    void Start();
    void Succeed(rt::String* text);
    void Fail();

    static void RegisterClass(rt::Image* image);
};
