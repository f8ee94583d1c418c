/*
 * Describes the tracked item to the script runtime: a public, serializable component based on
 * MonoBehaviour, with its two fields and its accessors and Collect registered under the names they
 * have in the struct.
 */
#include "game/ui/TrackedItem.h"

#include "game/core/GameConstants.h"
#include "platform/runtime/ClassBuilder.h"

void TrackedItem::RegisterClass(rt::Image* image)
{
    using S = TrackedItem;
    rt::ClassBuilder<S, TorvoEngine::MonoBehaviour>(image, game::kGameNamespace, "TrackedItem",
                                                    rt::TypeAttr::Public | rt::TypeAttr::Serializable)
        .TORVO_RT_FIELD(S, m_kind, rt::FieldAttr::Public)
        .TORVO_RT_FIELD(S, m_collected, rt::FieldAttr::Public)
        .TORVO_RT_METHOD(S, get_Kind)
        .TORVO_RT_METHOD(S, get_IsCollected)
        .TORVO_RT_METHOD(S, Collect);
}
