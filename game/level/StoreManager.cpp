#include "game/level/StoreManager.h"

#include "game/core/GameConstants.h"
#include "platform/runtime/ClassBuilder.h"

void StoreManager::Ctor()
{
    Singleton::Ctor();
    m_productIds = rt::NewObject<rt::Dictionary<int32_t, rt::String*>>();
    m_amounts = rt::NewObject<rt::Dictionary<int32_t, int32_t>>();
    m_products = rt::NewObject<rt::List<StoreProduct*>>();
}

rt::String* StoreManager::GetProductId(int32_t product)
{
    rt::String* id = nullptr;
    return m_productIds->TryGetValue(product, &id) && id != nullptr ? id : rt::StringNew("");
}

int32_t StoreManager::GetProductAmount(int32_t product)
{
    int32_t amount = 0;
    return m_amounts->TryGetValue(product, &amount) ? amount : 0;
}

void StoreProduct::RegisterClass(rt::Image* image)
{
    using S = StoreProduct;
    constexpr uint32_t F = rt::FieldAttr::Public;
    rt::ClassBuilder<S>(image, game::kGameNamespace, "StoreProduct", rt::TypeAttr::Public | rt::TypeAttr::Serializable)
        .field("m_identifier", &S::m_identifier, F)
        .field("m_price", &S::m_price, F)
        .field("m_localPrice", &S::m_localPrice, F);
}

void StoreManager::RegisterClass(rt::Image* image)
{
    using S = StoreManager;
    constexpr uint32_t F = rt::FieldAttr::Public;
    StoreProduct::RegisterClass(image);
    rt::ClassOf<Singleton<StoreManager>>();
    rt::ClassBuilder<S, Singleton<StoreManager>>(image, game::kGameNamespace, "StoreManager", rt::TypeAttr::Public)
        .field("m_ready", &S::m_ready, F)
        .field("m_productIds", &S::m_productIds, F)
        .field("m_amounts", &S::m_amounts, F)
        .field("m_products", &S::m_products, F)
        .constructor<&S::Ctor>()
        .method<&S::get_IsReady>("get_IsReady")
        .method<&S::GetProductId>("GetProductId")
        .method<&S::GetProductAmount>("GetProductAmount")
        .method<&S::get_Products>("get_Products");
}
