// Set-up shared by the progress tests: a fresh persistent folder, the progress statics cleared, the
// neighbours the upgrade reaches reset, and a build configuration with a version text.
#pragma once

#include <stdlib.h>

#include <filesystem>
#include <string>

#include "game/audio/StatIncrementQueue.h"
#include "game/core/GameProgress.h"
#include "game/core/tests/GameTestNative.h"
#include "game/flow/AssetBundleManager.h"
#include "game/flow/BuildConfig.h"
#include "game/services/OnlineServicesManager.h"
#include "game/ui/UserSettings.h"

namespace gametest
{
inline std::filesystem::path FreshProgressFolder()
{
    ResetEngine();
    char pattern[] = "/tmp/game-progress-XXXXXX";
    std::filesystem::path dir = mkdtemp(pattern);
    Engine().persistentDataPath = dir.string();
    GameProgress::s_instance = nullptr;
    GameProgress::s_store = nullptr;
    GameProgress::s_profileName = nullptr;
    GameProgress::s_autoSaveEnabled = GameProgress::s_isReady = false;
    GameProgress::s_failedAutoSaves = 0;
    GameProgress::s_secondBalanceChanged = nullptr;
    GameProgress::s_levelSource = nullptr;
    GameProgress::s_episodeObjectNames = nullptr;
    UserSettings::s_store = nullptr;
    StatIncrementQueue::s_pending = nullptr;
    GameAssetBundleManager::s_resetRequested = false;
    Singleton<BuildConfig>::s_instance = nullptr;
    OnlineServicesManager::s_cloudStorage = nullptr;
    OnlineServicesManager::s_pendingReads = nullptr;
    OnlineServicesManager::s_sessionStarting = nullptr;
    LogLines().clear();
    return dir;
}

// A live build configuration read from `json` (it becomes the remembered instance).
inline BuildConfig* InstallBuildConfig(const char* json = R"({"appVersion":"1.4.0","buildLabel":"b17"})")
{
    auto* config = Create<BuildConfig>();
    config->ApplyConfigText(rt::StringNew(json));
    Singleton<BuildConfig>::s_instance = config;
    return config;
}
} // namespace gametest
