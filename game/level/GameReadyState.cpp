#include "game/level/GameReadyState.h"

#include "game/core/GameConstants.h"

void GameReadyState::RegisterClass(rt::Image* image)
{
    using G = GameReadyState;
    rt::ClassOf<Singleton<G>>();
    rt::ClassBuilder<G, Singleton<G>>(image, game::kGameNamespace, "GameReadyState", rt::TypeAttr::Public)
        .field("m_isReady", &G::m_isReady, rt::FieldAttr::Private | rt::FieldAttr::NotSerialized)
        .constructor<&G::Ctor>()
        .method<&G::Awake>("Awake")
        .method<&G::Start>("Start")
        .method<&G::get_IsReady>("get_IsReady")
        .method<&G::IsGameReady>("IsGameReady", rt::MethodAttr::Public | rt::MethodAttr::Static);
}
