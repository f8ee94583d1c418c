#include "game/ui/TrackedItem.h"

#include "game/core/GameConstants.h"
#include "platform/runtime/ClassBuilder.h"

void TrackedItem::RegisterClass(rt::Image* image)
{
    using S = TrackedItem;
    rt::ClassBuilder<S, TorvoEngine::MonoBehaviour>(image, game::kGameNamespace, "TrackedItem",
                                                    rt::TypeAttr::Public | rt::TypeAttr::Serializable)
        .field("m_kind", &S::m_kind, rt::FieldAttr::Public)
        .field("m_collected", &S::m_collected, rt::FieldAttr::Public)
        .method<&S::get_Kind>("get_Kind")
        .method<&S::get_IsCollected>("get_IsCollected")
        .method<&S::Collect>("Collect");
}
