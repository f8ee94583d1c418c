// The in-app purchase singleton, as far as the level's HUD uses it: whether it exists, and the
// listeners of its first notification (kept; nothing raises it yet).
#pragma once

#include "game/core/Singleton.h"
#include "platform/runtime/List.h"

struct PurchaseManager : Singleton<PurchaseManager>
{
    rt::List<TorvoEngine::MonoBehaviour*>* m_firstEventListeners;

    void Ctor();
    void AddFirstEventListener(TorvoEngine::MonoBehaviour* listener);
    void RemoveFirstEventListener(TorvoEngine::MonoBehaviour* listener);
    int32_t get_FirstEventListenerCount() { return m_firstEventListeners->get_Count(); }

    static void RegisterClass(rt::Image* image);
};
