/*
 * Creates the store's empty tables and answers lookups by product number. A number that is not in
 * a table yields a fallback value instead of an error, so callers need no check of their own.
 */
#include "game/level/StoreManager.h"

#include "game/core/GameConstants.h"
#include "platform/runtime/ClassBuilder.h"

void StoreManager::Ctor()
{
    Singleton::Ctor();
    // Created empty up front, so lookups made before anything is filled in find a table and take
    // their fallback.
    m_productIds = rt::NewObject<rt::Dictionary<int32_t, rt::String*>>();
    m_amounts = rt::NewObject<rt::Dictionary<int32_t, int32_t>>();
    m_products = rt::NewObject<rt::List<StoreProduct*>>();
}

rt::String* StoreManager::GetProductId(int32_t product)
{
    rt::String* id = nullptr;
    // An entry whose stored identifier is null is treated like a missing number, so the caller
    // gets a string object either way.
    return m_productIds->TryGetValue(product, &id) && id != nullptr ? id : rt::StringNew("");
}

int32_t StoreManager::GetProductAmount(int32_t product)
{
    int32_t amount = 0;
    // A stored 0 and a missing number give the same answer; callers cannot tell them apart.
    return m_amounts->TryGetValue(product, &amount) ? amount : 0;
}

void StoreProduct::RegisterClass(rt::Image* image)
{
    using S = StoreProduct;
    constexpr uint32_t F = rt::FieldAttr::Public;
    rt::ClassBuilder<S>(image, game::kGameNamespace, "StoreProduct", rt::TypeAttr::Public | rt::TypeAttr::Serializable)
        .TORVO_RT_FIELD(S, m_identifier, F)
        .TORVO_RT_FIELD(S, m_price, F)
        .TORVO_RT_FIELD(S, m_localPrice, F);
}

void StoreManager::RegisterClass(rt::Image* image)
{
    using S = StoreManager;
    constexpr uint32_t F = rt::FieldAttr::Public;
    // The store's registration covers the product record too, so StoreProduct needs no separate
    // call.
    StoreProduct::RegisterClass(image);
    rt::ClassOf<Singleton<StoreManager>>();
    rt::ClassBuilder<S, Singleton<StoreManager>>(image, game::kGameNamespace, "StoreManager", rt::TypeAttr::Public)
        .TORVO_RT_FIELD(S, m_ready, F)
        .TORVO_RT_FIELD(S, m_productIds, F)
        .TORVO_RT_FIELD(S, m_amounts, F)
        .TORVO_RT_FIELD(S, m_products, F)
        .constructor<&S::Ctor>()
        .TORVO_RT_METHOD(S, get_IsReady)
        .TORVO_RT_METHOD(S, GetProductId)
        .TORVO_RT_METHOD(S, GetProductAmount)
        .TORVO_RT_METHOD(S, get_Products);
}
