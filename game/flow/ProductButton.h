// A store screen's button for one product of the purchase manager: one of four looks (0 price shown,
// 1 loading, 2 unavailable, 3 owned), the price text from the store's product list, and the purchase
// when pressed, with a busy overlay and the game's input off until the purchase ends.
#pragma once

#include "engine/scripting/api/core/Behaviour.h"
#include "game/services/PurchaseManager.h"
#include "platform/runtime/lib/Collections.h"

// Matches a product record by its id (ordinal text equality).
struct ProductIdMatch : rt::Object
{
    rt::String* m_id;

    bool Matches(ProductRecord* record);
    // The first record of the list with the id, or null.
    static ProductRecord* FindFirst(ProductList* products, rt::String* id);
};

// A product's report record: a name, a second text, text parameters and a number.
struct ParameterRecord : rt::Object
{
    rt::String* m_name;
    rt::String* m_text;
    rt::Dictionary<rt::String*, rt::String*>* m_parameters;
    int32_t m_number;

    // "name (second) #number: parameters", the parameters "[key=value, ...]" in the map's order or
    // "none" without a map.
    rt::String* ToString();
};

struct ProductButton : TorvoEngine::MonoBehaviour
{
    TorvoEngine::GameObject* m_loadingObject;
    TorvoEngine::GameObject* m_unavailableObject;
    TorvoEngine::GameObject* m_ownedObject;
    TorvoEngine::GameObject* m_priceObject;
    TorvoEngine::GameObject* m_busyOverlay;
    int32_t m_productIndex;
    bool m_subscribed;

    void Ctor() { MonoBehaviour::Ctor(); }
    // Subscribes to the product list once, shows the loading look and asks for the list.
    void Awake();
    // Owned: state 3; else the price from the list, or a refresh without a list.
    void OnEnable();
    void OnDestroy();
    void SetState(int32_t state, rt::String* text);
    // The price text of this button's product in the manager's list, or null.
    rt::String* GetPrice();
    void OnProductsReceived(ProductList* products);
    void OnPurchaseClick();
    void LockInput();
    void UnlockInput();
    void OnPurchaseEnded(int32_t product);

    static void RegisterClass(rt::Image* image);
};
