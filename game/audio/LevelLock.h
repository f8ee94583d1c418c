// A menu entry or button that unlocks with the player's level: its locked object shows while the
// player's level is below the required level, its unlocked object otherwise; while locked its texts show
// the required level. The configuration's level-lock section can override the required level under the
// component's key (read at every enable); every change is told to an optional listener.
#pragma once

#include "engine/scripting/api/core/Behaviour.h"
#include "game/audio/NotificationScheduler.h"
#include "game/core/Events.h"

struct LevelLock : TorvoEngine::MonoBehaviour
{
    static constexpr const char* kConfigSection = "level_locks";

    PermissionAnswerCallback* m_onLockChanged; // told true when unlocked, false when locked
    TorvoEngine::GameObject* m_lockedObject;
    TorvoEngine::GameObject* m_unlockedObject;
    rt::Array<TorvoEngine::GameObject*>* m_requiredLevelTexts;
    int32_t m_requiredLevel;
    rt::String* m_configKey;
    bool m_locked;

    void Ctor();
    bool get_IsLocked() { return m_locked; }
    int32_t get_RequiredLevel() { return m_requiredLevel; }
    rt::String* get_ConfigKey() { return m_configKey; }
    // The configured required level of the key; -1 when the configuration has none.
    static int32_t GetConfiguredLevel(rt::String* key);
    void ApplyLock(bool locked);
    void OnEnable();
    void OnDisable();
    void OnExperienceChanged(RankProgressEvent* event);

    static void RegisterClass(rt::Image* image);

private:
    // The player's level (1 before the experience system is there).
    static int32_t PlayerLevel();
};
