// Set-up for tests that read the live events' server clock: a live session timer manager synchronised
// at a given server time, with a zero clock offset so that its seconds are the server's own.
#pragma once

#include "game/core/GameProgress.h"
#include "game/core/tests/GameTestNative.h"
#include "game/liveops/SessionTimerManager.h"

namespace gametest
{
inline SessionTimerManager* SyncServerClock(int32_t serverSeconds)
{
    SessionTimerManager* manager = SessionTimerManager::s_receiver;
    if (TorvoEngine::Object::RtIsNull(manager))
    {
        manager = Create<SessionTimerManager>();
        manager->Awake();
    }
    GameProgress::SetInt(RT_STR(SessionTimerManager::kClockOffsetKey), 0, GameProgress::kLocal);
    manager->m_sessionStart = SessionTimerManager::s_clock - 1.0;
    manager->OnServerTime(serverSeconds);
    return manager;
}

// Forgets the manager, so the server clock reads 0 again.
inline void ClearServerClock()
{
    SessionTimerManager::s_receiver = nullptr;
    Singleton<SessionTimerManager>::s_instance = nullptr;
}
} // namespace gametest
