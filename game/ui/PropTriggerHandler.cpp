/*
 * Registers the handler as a serializable behaviour; its owner is a private field reached through
 * the set_Owner and get_Owner pair, which store and return the pointer without any check.
 */
#include "game/ui/PropTriggerHandler.h"

#include "game/core/GameConstants.h"
#include "game/level/PropController.h"
#include "platform/runtime/ClassBuilder.h"

void PropTriggerHandler::RegisterClass(rt::Image* image)
{
    using C = PropTriggerHandler;
    rt::ClassBuilder<C, TorvoEngine::MonoBehaviour>(image, game::kGameNamespace, "PropTriggerHandler",
                                                    rt::TypeAttr::Public | rt::TypeAttr::Serializable)
        .TORVO_RT_FIELD(C, m_owner, rt::FieldAttr::Private)
        .constructor<&C::Ctor>()
        .TORVO_RT_METHOD(C, set_Owner)
        .TORVO_RT_METHOD(C, get_Owner);
}
