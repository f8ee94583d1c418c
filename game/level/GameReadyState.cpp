/*
 * Registers the readiness singleton with the runtime; its flag is not serialized, so readiness
 * comes from Start in each run, and the static IsGameReady answers false while no instance exists.
 */
#include "game/level/GameReadyState.h"

#include "game/core/GameConstants.h"

void GameReadyState::RegisterClass(rt::Image* image)
{
    using G = GameReadyState;
    rt::ClassOf<Singleton<G>>();
    rt::ClassBuilder<G, Singleton<G>>(image, game::kGameNamespace, "GameReadyState", rt::TypeAttr::Public)
        .TORVO_RT_FIELD(G, m_isReady, rt::FieldAttr::Private | rt::FieldAttr::NotSerialized)
        .constructor<&G::Ctor>()
        .TORVO_RT_METHOD(G, Awake)
        .TORVO_RT_METHOD(G, Start)
        .TORVO_RT_METHOD(G, get_IsReady)
        .TORVO_RT_METHOD(G, IsGameReady, rt::MethodAttr::Public | rt::MethodAttr::Static);
}
