// The store as the game's labels read it: whether its backend is ready, a product number's identifier
// and amount, and the product records with their two price texts. No backend is linked; the game or a
// test fills the tables.
#pragma once

#include "game/core/Singleton.h"
#include "platform/runtime/List.h"
#include "platform/runtime/lib/Collections.h"

struct StoreProduct : rt::Object
{
    rt::String* m_identifier;
    rt::String* m_price;
    rt::String* m_localPrice;

    static void RegisterClass(rt::Image* image);
};

struct StoreManager : Singleton<StoreManager>
{
    bool m_ready;
    rt::Dictionary<int32_t, rt::String*>* m_productIds;
    rt::Dictionary<int32_t, int32_t>* m_amounts;
    rt::List<StoreProduct*>* m_products;

    void Ctor();
    bool get_IsReady() { return m_ready; }
    // The identifier of the product number; empty for a number without a product.
    rt::String* GetProductId(int32_t product);
    // The amount the product grants; 0 for a number without a product.
    int32_t GetProductAmount(int32_t product);
    rt::List<StoreProduct*>* get_Products() { return m_products; }

    static void RegisterClass(rt::Image* image);
};
