#include "game/level/LevelObjects.h"

#include "game/core/GameConstants.h"
#include "game/level/CakeRaceGameMode.h"
#include "platform/runtime/ClassBuilder.h"

void ResettableObject::RegisterClass(rt::Image* image)
{
    rt::ClassBuilder<ResettableObject, GameBehaviour>(image, game::kGameNamespace, "ResettableObject",
                                                      rt::TypeAttr::Public);
}

void ConstructionSpot::RegisterClass(rt::Image* image)
{
    rt::ClassBuilder<ConstructionSpot, GameBehaviour>(image, game::kGameNamespace, "ConstructionSpot",
                                                      rt::TypeAttr::Public);
}

void LevelObjective::RegisterClass(rt::Image* image)
{
    constexpr uint32_t V = rt::MethodAttr::Public | rt::MethodAttr::Virtual;
    rt::ClassBuilder<LevelObjective, GameBehaviour>(image, game::kGameNamespace, "LevelObjective",
                                                    rt::TypeAttr::Public)
        .field("m_index", &LevelObjective::m_index, rt::FieldAttr::Public)
        .field("m_time", &LevelObjective::m_time, rt::FieldAttr::Public)
        .method<&LevelObjective::GetKindBody>("GetKind", V)
        .method<&LevelObjective::IsDoneBody>("IsDone", V);
}

void CakeRaceGameMode::RegisterClass(rt::Image* image)
{
    rt::ClassBuilder<CakeRaceGameMode, LevelGameMode>(image, game::kGameNamespace, "CakeRaceGameMode",
                                                      rt::TypeAttr::Public)
        .constructor<&CakeRaceGameMode::Ctor>();
}
