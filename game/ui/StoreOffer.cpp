#include "game/ui/StoreOffer.h"

#include "game/core/GameConstants.h"
#include "platform/runtime/ClassBuilder.h"

void StoreOffer::RegisterClass(rt::Image* image)
{
    using S = StoreOffer;
    constexpr uint32_t F = rt::FieldAttr::Public;
    rt::ClassBuilder<S, TorvoEngine::MonoBehaviour>(image, game::kGameNamespace, "StoreOffer",
                                                    rt::TypeAttr::Public | rt::TypeAttr::Serializable)
        .field("m_product", &S::m_product, F)
        .field("m_secondProduct", &S::m_secondProduct, F)
        .field("m_useSecond", &S::m_useSecond, F)
        .field("m_refreshes", &S::m_refreshes, F)
        .method<&S::Refresh>("Refresh")
        .method<&S::get_Product>("get_Product");
}
