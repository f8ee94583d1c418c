#include "game/level/PropController.h"

#include "game/core/GameConstants.h"
#include "platform/runtime/ClassBuilder.h"

void PropController::SetActiveState(bool on)
{
    m_active = on;
    if (on)
        ++m_activations;
}

void PropController::RegisterClass(rt::Image* image)
{
    using C = PropController;
    rt::ClassBuilder<C, GameBehaviour>(image, game::kGameNamespace, "PropController",
                                       rt::TypeAttr::Public | rt::TypeAttr::Serializable)
        .field("m_active", &C::m_active, rt::FieldAttr::Private)
        .field("m_activations", &C::m_activations, rt::FieldAttr::Private)
        .constructor<&C::Ctor>()
        .method<&C::SetActiveState>("SetActiveState")
        .method<&C::get_Active>("get_Active");
}
