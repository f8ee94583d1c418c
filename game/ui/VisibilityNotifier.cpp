#include "game/ui/VisibilityNotifier.h"

#include "game/core/GameConstants.h"
#include "platform/runtime/ClassBuilder.h"

void VisibilityNotifier::RegisterClass(rt::Image* image)
{
    using V = VisibilityNotifier;
    constexpr uint32_t H = rt::FieldAttr::Private | rt::FieldAttr::NotSerialized;
    rt::RegisterDelegate<VisibilityEvent>(image, game::kGameNamespace, "VisibilityEvent");
    rt::ClassBuilder<V, TorvoEngine::MonoBehaviour>(image, game::kGameNamespace, "VisibilityNotifier",
                                                    rt::TypeAttr::Public | rt::TypeAttr::Serializable)
        .field("VisibilityChanged", &V::VisibilityChanged, H)
        .field("EnabledChanged", &V::EnabledChanged, H)
        .constructor<&V::Ctor>()
        .method<&V::OnBecameVisible>("OnBecameVisible")
        .method<&V::OnBecameInvisible>("OnBecameInvisible")
        .method<&V::OnEnable>("OnEnable")
        .method<&V::OnDisable>("OnDisable");
}
