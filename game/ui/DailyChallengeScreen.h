// The daily-challenge screen that holds the slot cards, as the cards use it: its ready flag and the
// callbacks told when it becomes ready; and the shared popup a card opens.
#pragma once

#include "engine/scripting/api/core/Behaviour.h"
#include "game/flow/AssetBundleRecords.h"

struct DailyChallengeScreen : TorvoEngine::MonoBehaviour
{
    bool m_isReady;
    GameAction* m_readyCallbacks;

    void Ctor() { MonoBehaviour::Ctor(); }
    bool get_IsReady() { return m_isReady; }
    void AddReadyCallback(GameAction* callback) { rt::EventAdd(m_readyCallbacks, callback); }
    // Marks the screen ready and tells the callbacks once.
    void SetReady();

    static void RegisterClass(rt::Image* image);
};

struct ChallengeSlotPopup : TorvoEngine::MonoBehaviour
{
    bool m_isOpen;

    void Ctor() { MonoBehaviour::Ctor(); }
    void Open();
    void Close();

    static void RegisterClass(rt::Image* image);
};
