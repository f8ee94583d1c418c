/*
 * Describes to the scripting runtime the delegate type that carries a true-or-false change and the
 * component that raises it from four engine messages; the raising itself is inline in the header.
 */
#include "game/ui/VisibilityNotifier.h"

#include "game/core/GameConstants.h"
#include "platform/runtime/ClassBuilder.h"

void VisibilityNotifier::RegisterClass(rt::Image* image)
{
    using V = VisibilityNotifier;
    // Private and not serialized: subscribers have to be added at run time.
    constexpr uint32_t H = rt::FieldAttr::Private | rt::FieldAttr::NotSerialized;
    rt::RegisterDelegate<VisibilityEvent>(image, game::kGameNamespace, "VisibilityEvent");
    rt::ClassBuilder<V, TorvoEngine::MonoBehaviour>(image, game::kGameNamespace, "VisibilityNotifier",
                                                    rt::TypeAttr::Public | rt::TypeAttr::Serializable)
        .TORVO_RT_FIELD(V, VisibilityChanged, H)
        .TORVO_RT_FIELD(V, EnabledChanged, H)
        .constructor<&V::Ctor>()
        .TORVO_RT_METHOD(V, OnBecameVisible)
        .TORVO_RT_METHOD(V, OnBecameInvisible)
        .TORVO_RT_METHOD(V, OnEnable)
        .TORVO_RT_METHOD(V, OnDisable);
}
