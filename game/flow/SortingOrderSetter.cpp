/*
 * Copies two stored values onto the object's renderer once, in Start; changing the fields later
 * has no effect on the renderer.
 */
#include "game/flow/SortingOrderSetter.h"

#include "engine/scripting/api/rendering/Renderer.h"
#include "game/core/GameConstants.h"
#include "platform/runtime/ClassBuilder.h"

void SortingOrderSetter::Ctor()
{
    // Starting values for a component whose fields are not set otherwise.
    m_sortingLayerName = rt::StringNew("");
    m_sortingOrder = 0;
    MonoBehaviour::Ctor();
}

void SortingOrderSetter::Start()
{
    TorvoEngine::Deref(GetComponent<TorvoEngine::Renderer>())->set_sortingLayerName(m_sortingLayerName);
    TorvoEngine::Deref(GetComponent<TorvoEngine::Renderer>())->set_sortingOrder(m_sortingOrder);
}

void SortingOrderSetter::RegisterClass(rt::Image* image)
{
    using S = SortingOrderSetter;
    // Private but without NotSerialized, in contrast to run-time state such as RewardedOfferProp's
    // m_renderers: these two fields are the component's settings.
    constexpr uint32_t P = rt::FieldAttr::Private;
    rt::ClassBuilder<S, TorvoEngine::MonoBehaviour>(image, game::kGameNamespace, "SortingOrderSetter",
                                                    rt::TypeAttr::Public | rt::TypeAttr::Serializable)
        .TORVO_RT_FIELD(S, m_sortingLayerName, P)
        .TORVO_RT_FIELD(S, m_sortingOrder, P)
        .constructor<&S::Ctor>()
        .TORVO_RT_METHOD(S, Start);
}
