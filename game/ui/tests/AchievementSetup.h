// The achievements of a test as the player sets them up: the manager and the inert backend on the
// services' game object, each woken as the engine wakes them (the backend installs itself as the
// manager's backend), and an achievement table without a file that tests fill with definitions.
#pragma once

#include "engine/scripting/api/core/InternalCalls.h"
#include "game/core/tests/GameTestNative.h"
#include "game/level/KeyedDataTable.h"
#include "game/ui/InertAchievementBackend.h"

namespace gametest
{
struct AchievementSetup
{
    AchievementManager* manager = nullptr;
    InertAchievementBackend* backend = nullptr;
    KeyedDataTable* table = nullptr;

    // Defines the key with the unlock count (the same in debug and release builds).
    void Define(const char* key, double limit) const
    {
        auto* d = rt::NewObject<AchievementDefinition>();
        d->m_key = rt::StringNew(key);
        d->m_iconName = rt::StringNew(key);
        d->m_threshold = limit;
        d->m_debugThreshold = limit;
        table->m_definitions->Add(d);
        table->m_indexBuilt = false;
    }
    // What the backend was told: the last percent of the key (0 when none) and the number of reports.
    double Progress(const char* key) const { return backend->GetProgress(rt::StringNew(key)); }
    int32_t Reports(const char* key) const { return backend->GetReportCount(rt::StringNew(key)); }
};

// Forgets the three instances (the engine's objects go with the next ResetEngine).
inline void RemoveAchievements()
{
    Singleton<AchievementManager>::s_instance = nullptr;
    Singleton<InertAchievementBackend>::s_instance = nullptr;
    Singleton<KeyedDataTable>::s_instance = nullptr;
    AchievementManager::s_missingBackendLogged = false;
}

inline AchievementSetup InstallAchievements()
{
    // The table asks the engine for the build type: a release build unless the test said otherwise.
    using Debug = TorvoEngine::icall::Traits<TorvoEngine::icall::Id::Debug_get_isDebugBuild>;
    if (rt::LookupInternalCall(Debug::kName) == nullptr)
    {
        TorvoEngine::icall::Register<TorvoEngine::icall::Id::Debug_get_isDebugBuild>([]() -> bool
                                                                                     { return false; });
        TorvoEngine::icall::g_slots[static_cast<int>(TorvoEngine::icall::Id::Debug_get_isDebugBuild)].store(
            nullptr);
    }
    RemoveAchievements();
    AchievementSetup setup;
    setup.manager = Create<AchievementManager>();
    setup.backend = static_cast<InertAchievementBackend*>(
        AddSibling(setup.manager, rt::ClassOf<InertAchievementBackend>()));
    setup.manager->Awake();
    setup.backend->Awake();
    setup.table = Create<KeyedDataTable>();
    Singleton<KeyedDataTable>::s_instance = setup.table;
    return setup;
}
} // namespace gametest
