/*
 * Holds one combined delegate and invokes it with the relay itself as the argument whenever Raise
 * is called.
 */
#include "game/vehicle/common/EventRelay.h"

#include "game/core/GameConstants.h"
#include "platform/runtime/ClassBuilder.h"

void EventRelay::Raise()
{
    if (m_callback != nullptr)
        m_callback->Invoke(this);
}

void EventRelay::add_Callback(Handler* handler)
{
    // DelegateCombine returns the joined delegate, so its result has to be stored back.
    m_callback = static_cast<Handler*>(rt::DelegateCombine(m_callback, handler));
}

void EventRelay::remove_Callback(Handler* handler)
{
    // Removing the last handler leaves null, which Raise tests for.
    m_callback = static_cast<Handler*>(rt::DelegateRemove(m_callback, handler));
}

void EventRelay::RegisterClass(rt::Image* image)
{
    using S = EventRelay;
    // The delegate type is registered before the class whose field and methods use it.
    rt::RegisterDelegate<Handler>(image, game::kGameNamespace, "EventRelayHandler");
    rt::ClassBuilder<S, TorvoEngine::MonoBehaviour>(image, game::kGameNamespace, "EventRelay",
                                                    rt::TypeAttr::Public | rt::TypeAttr::Serializable)
        .field("m_callback", &S::m_callback, rt::FieldAttr::Public)
        .method<&S::Raise>("Raise")
        .method<&S::add_Callback>("add_Callback")
        .method<&S::remove_Callback>("remove_Callback");
}
