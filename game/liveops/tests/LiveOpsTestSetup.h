// Set-up shared by the live events' tests: a fresh progress store in a folder of its own, and the live
// events' class-wide state forgotten (singletons, loaded tables, installed draws and hooks).
#pragma once

#include <filesystem>
#include <system_error>

#include "game/audio/NotificationScheduler.h"
#include "game/core/EventManager.h"
#include "game/core/tests/ProgressTestSetup.h"
#include "game/level/GameReadyState.h"
#include "game/liveops/DailyChallenge.h"
#include "game/liveops/RewardBox.h"
#include "game/liveops/SessionTimerManager.h"
#include "game/services/OnlineServicesManager.h"
#include "game/ui/GameConfiguration.h"
#include "game/ui/RemoteConfigValue.h"

namespace gametest
{
inline void ForgetLiveOpsState()
{
    DailyChallenge::s_floatRange = nullptr;
    DailyChallenge::s_intRange = nullptr;
    NotificationScheduler::s_post = nullptr;
    NotificationScheduler::s_scheduled = nullptr;
    Singleton<DailyChallenge>::s_instance = nullptr;
    Singleton<SessionTimerManager>::s_instance = nullptr;
    Singleton<NotificationScheduler>::s_instance = nullptr;
    Singleton<GameReadyState>::s_instance = nullptr;
    SessionTimerManager::s_receiver = nullptr;
    GameConfiguration::s_sections = nullptr;
    GameConfiguration::s_isReady = false;
    RewardBox::s_range = nullptr;
    RewardBox::s_loaded = false;
    RewardBox::s_remoteValue = nullptr;
    RewardBox::s_tables = nullptr;
    RemoteConfigValue::s_values = nullptr;
    OnlineServicesManager::s_networkTime = nullptr;
    EventManager::ListenerHolder<PlayerProfileChangedEvent>::m_handler = nullptr;
    // Listeners of objects a test made and never destroyed (the session's screen commands, the daily
    // challenge's level starts) would answer in the next test.
    EventManager::ListenerHolder<UICommandEvent>::m_handler = nullptr;
    EventManager::ListenerHolder<LevelIndexEvent>::m_handler = nullptr;
    EventManager::ListenerHolder<RewardBoxOpenedEvent>::m_handler = nullptr;
}

// A progress store of its own for one test: opened in the set-up, closed and removed in the tear-down.
struct LiveOpsProgress
{
    std::filesystem::path dir;
    GameProgress* progress = nullptr;

    void Open(const char* buildConfig = R"({"appVersion":"1.4.0","buildLabel":"b17"})")
    {
        dir = FreshProgressFolder();
        InstallBuildConfig(buildConfig);
        progress = Create<GameProgress>();
        progress->Awake();
        ForgetLiveOpsState();
    }
    void Close()
    {
        ForgetLiveOpsState();
        progress->OnDestroy();
        Singleton<BuildConfig>::s_instance = nullptr;
        ResetEngine();
        std::error_code ignored;
        std::filesystem::remove_all(dir, ignored);
    }
};
} // namespace gametest
