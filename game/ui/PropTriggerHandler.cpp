#include "game/ui/PropTriggerHandler.h"

#include "game/core/GameConstants.h"
#include "game/level/PropController.h"
#include "platform/runtime/ClassBuilder.h"

void PropTriggerHandler::RegisterClass(rt::Image* image)
{
    using C = PropTriggerHandler;
    rt::ClassBuilder<C, TorvoEngine::MonoBehaviour>(image, game::kGameNamespace, "PropTriggerHandler",
                                                    rt::TypeAttr::Public | rt::TypeAttr::Serializable)
        .field("m_owner", &C::m_owner, rt::FieldAttr::Private)
        .constructor<&C::Ctor>()
        .method<&C::set_Owner>("set_Owner")
        .method<&C::get_Owner>("get_Owner");
}
