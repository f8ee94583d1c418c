/*
 * Registers the three timer callback types with the runtime as public sealed delegate classes in
 * the game's namespace; one template gives them the same shape, a virtual Invoke bound to the C++
 * type, so they differ only in signature.
 */
#include "game/scenery/TimerCallbacks.h"

#include "game/core/GameConstants.h"
#include "platform/runtime/ClassBuilder.h"

namespace
{
template <class D> void RegisterCallback(rt::Image* image, const char* name)
{
    rt::ClassBuilder<D, rt::MulticastDelegate>(image, game::kGameNamespace, name,
                                               rt::TypeAttr::Public | rt::TypeAttr::Sealed)
        .delegateClass()
        .template TORVO_RT_METHOD(D, Invoke, rt::MethodAttr::Public | rt::MethodAttr::Virtual);
}
} // namespace

void RegisterTimerCallbackClasses(rt::Image* image)
{
    RegisterCallback<TimerCallback>(image, "TimerCallback");
    RegisterCallback<TimerSecondsCallback>(image, "TimerSecondsCallback");
    RegisterCallback<TimerExpiredCallback>(image, "TimerExpiredCallback");
}
