// The game's store singleton, as far as the store screens use it: the product-number-to-id table, the
// product list received from the platform store (null until received), its state (2 while the list is
// requested, 3 while a purchase runs) and its events: a purchase finished (first), a purchase failed
// (second) and the product list received (third). No platform store is linked: the list arrives when
// the store answers (`ReceiveProducts`) and purchases end through `FinishPurchase`. The level's HUD keeps
// its listeners of the first notification here (kept; nothing raises it to them yet).
#pragma once

#include "game/core/Singleton.h"
#include "platform/runtime/Delegate.h"
#include "platform/runtime/List.h"
#include "platform/runtime/lib/Collections.h"

// One product of the store's list: its client identifier, display name, localized price text (may be
// null or empty), unformatted price, the provider's data (text keys and values, may be null) and its
// product type (1: not consumable).
struct ProductRecord : rt::Object
{
    rt::String* m_id;
    rt::String* m_name;
    rt::String* m_price;
    double m_priceValue;
    rt::Dictionary<rt::String*, rt::String*>* m_providerData;
    int32_t m_productType;
};

using ProductList = rt::List<ProductRecord*>;

struct PurchaseEvent : rt::TypedDelegate<void(int32_t)>
{
};
struct ProductListEvent : rt::TypedDelegate<void(ProductList*)>
{
};

struct PurchaseManager : Singleton<PurchaseManager>
{
    // Product numbers owned through progress flags.
    static constexpr int32_t kFlaggedProducts[] = {1, 2, 23, 42};

    rt::List<rt::String*>* m_productIds; // by product number; empty text: no product
    ProductList* m_products;
    int32_t m_state;
    bool m_storeReady;
    int32_t m_listRequests;    // product-list requests sent to the platform store
    int32_t m_purchaseProduct; // the product being bought (-1: none)
    rt::List<TorvoEngine::MonoBehaviour*>* m_firstEventListeners;

    static inline PurchaseEvent* s_purchaseFinished = nullptr;
    static inline PurchaseEvent* s_purchaseFailed = nullptr;
    static inline ProductListEvent* s_productsReceived = nullptr;

    void Ctor();
    void Awake() { SetAsPersistentInstance(); }
    rt::String* GetProductId(int32_t product);
    ProductList* get_Products() { return m_products; }
    // Starts the platform purchase (state 3) when the store is ready.
    void Buy(int32_t product);
    // Asks the store for the product list (state 2) unless a request runs.
    void RefreshProducts();
    // The store's answers: the product list (state 0, then the third event) and the end of a purchase
    // (state 0, then the first or second event with the product number).
    void ReceiveProducts(ProductList* products);
    void FinishPurchase(bool succeeded);
    // Products 1, 2, 23 and 42: the owned flag in the local progress store; any other: false.
    static bool IsOwned(int32_t product);
    static void SetOwned(int32_t product);
    void AddFirstEventListener(TorvoEngine::MonoBehaviour* listener) { m_firstEventListeners->Add(listener); }
    void RemoveFirstEventListener(TorvoEngine::MonoBehaviour* listener) { m_firstEventListeners->Remove(listener); }
    int32_t get_FirstEventListenerCount() { return m_firstEventListeners->get_Count(); }

    static void add_PurchaseFinished(PurchaseEvent* h) { rt::EventAdd(s_purchaseFinished, h); }
    static void remove_PurchaseFinished(PurchaseEvent* h) { rt::EventRemove(s_purchaseFinished, h); }
    static void add_PurchaseFailed(PurchaseEvent* h) { rt::EventAdd(s_purchaseFailed, h); }
    static void remove_PurchaseFailed(PurchaseEvent* h) { rt::EventRemove(s_purchaseFailed, h); }
    static void add_ProductsReceived(ProductListEvent* h) { rt::EventAdd(s_productsReceived, h); }
    static void remove_ProductsReceived(ProductListEvent* h) { rt::EventRemove(s_productsReceived, h); }

    static void RegisterClass(rt::Image* image);
};
