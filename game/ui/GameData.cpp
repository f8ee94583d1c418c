#include "game/ui/GameData.h"

#include "game/core/GameConstants.h"

void GameData::Ctor()
{
    Singleton::Ctor();
}

void GameData::Awake()
{
    m_index = 0;
}

void GameData::RegisterClass(rt::Image* image)
{
    rt::ClassOf<Singleton<GameData>>();
    rt::ClassBuilder<GameData, Singleton<GameData>>(image, game::kGameNamespace, "GameData",
                                                    rt::TypeAttr::Public)
        .field("m_index", &GameData::m_index, rt::FieldAttr::Public)
        .constructor<&GameData::Ctor>()
        .method<&GameData::Awake>("Awake")
        .method<&GameData::get_Index>("get_Index")
        .method<&GameData::set_Index>("set_Index");
}
