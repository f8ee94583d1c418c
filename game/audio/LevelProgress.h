// The level-progress singleton as the live events read it: the player's current level number (set by
// the level flow when a level starts; 0 before any).
#pragma once

#include "game/core/GameConstants.h"
#include "game/core/Singleton.h"
#include "platform/runtime/ClassBuilder.h"

struct LevelProgress : Singleton<LevelProgress>
{
    int32_t m_currentLevel;

    void Ctor() { Singleton<LevelProgress>::Ctor(); }
    void Awake() { SetAsPersistentInstance(); }
    int32_t get_CurrentLevel() { return m_currentLevel; }
    void set_CurrentLevel(int32_t level) { m_currentLevel = level; }
    // The instance's current level, 0 without an instance.
    static int32_t CurrentLevelNumber()
    {
        LevelProgress* progress = Singleton<LevelProgress>::get_Instance();
        return TorvoEngine::Object::RtIsNull(progress) ? 0 : progress->m_currentLevel;
    }

    static void RegisterClass(rt::Image* image)
    {
        rt::ClassOf<Singleton<LevelProgress>>();
        rt::ClassBuilder<LevelProgress, Singleton<LevelProgress>>(image, game::kGameNamespace, "LevelProgress",
                                                                  rt::TypeAttr::Public)
            .TORVO_RT_FIELD(LevelProgress, m_currentLevel, rt::FieldAttr::Public)
            .constructor<&LevelProgress::Ctor>()
            .TORVO_RT_METHOD(LevelProgress, Awake)
            .TORVO_RT_METHOD(LevelProgress, get_CurrentLevel)
            .TORVO_RT_METHOD(LevelProgress, set_CurrentLevel)
            .TORVO_RT_METHOD(LevelProgress, CurrentLevelNumber,
                                                        rt::MethodAttr::Public | rt::MethodAttr::Static);
    }
};
