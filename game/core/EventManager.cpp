/*
 * Registers the event bus and the event types with the runtime's class system.
 * RegisterEventClasses stores two generic definitions, which the templates in EventManager read
 * through the accessors when a handler or coroutine class is built for an event type. It then
 * expands the event list once, registering one class per entry.
 */
#include "game/core/EventManager.h"

#include "game/core/GameConstants.h"
#include "platform/runtime/ClassBuilder.h"

namespace game
{
namespace
{
// Both stay null until RegisterEventClasses runs, so it has to come before the first handler or
// delayed send is instantiated.
rt::Class* s_eventHandlerDefinition = nullptr;
rt::Class* s_sendNextFrameDefinition = nullptr;
} // namespace

rt::Class* EventHandlerDefinition()
{
    return s_eventHandlerDefinition;
}
rt::Class* SendNextFrameCoroutineDefinition()
{
    return s_sendNextFrameDefinition;
}

void RegisterEventClasses(rt::Image* image)
{
    constexpr uint32_t PS = rt::TypeAttr::Public | rt::TypeAttr::Sealed;
    rt::ClassBuilder<EventManager>(image, kGameNamespace, "EventManager",
                                   rt::TypeAttr::Public | rt::TypeAttr::Abstract | rt::TypeAttr::Sealed)
        .Commit();
    s_eventHandlerDefinition =
        rt::detail::RegisterGenericDefinition(image, kGameNamespace, "EventHandler`1", 1, PS,
                                              &rt::detail::g_classSlot<rt::MulticastDelegate>, nullptr);
    s_sendNextFrameDefinition =
        rt::detail::RegisterGenericDefinition(image, kGameNamespace, "SendNextFrameCoroutine`1", 1, PS,
                                              &rt::detail::g_classSlot<rt::Object>, nullptr);

// Usable only inside GAME_EVENT, whose block declares the b and E it refers to.
#define GAME_FIELD(type, name) b.TORVO_RT_FIELD(E, name);
#define GAME_EVENT(name, kind, fields)                                                                       \
    {                                                                                                        \
        using E = name;                                                                                      \
        rt::ClassBuilder<E> b(image, kGameNamespace, #name, PS);                                             \
        fields b.Commit();                                                                                   \
    }
#include "game/core/Events.def"
#undef GAME_EVENT
#undef GAME_FIELD
}
} // namespace game
