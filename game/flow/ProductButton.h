// A shop button that sells one product kind (ShopManager's kinds): one of four looks (0 price shown,
// 1 loading, 2 unavailable, 3 owned), the price text from the shop's product list, and the purchase
// through the shop when pressed, with a busy object shown and the game's input off until the purchase
// ends. An owned one-time product shows the owned look and stops reacting to presses.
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
    TorvoEngine::GameObject* m_priceLabel; // a renderer and a text mesh
    TorvoEngine::GameObject* m_busyObject;
    int32_t m_productKind;
    bool m_subscribed; // listens to the shop's ProductsReceived
    bool m_listening;  // listens to the shop's purchase results

    void Ctor() { MonoBehaviour::Ctor(); }
    // The busy object hidden; owned: state 3; without a product list yet: the list asked for; else the
    // price from the list or unavailable; no shop: unavailable. Then the purchase results are listened to.
    void Start();
    void OnDestroy();
    // State 3 hides the other looks, shows the owned one and destroys the object's press component; the
    // others show exactly their own look (the owned one hidden). A price text, when given, goes to the
    // price label.
    void SetState(int32_t state, rt::String* price);
    // With a shop: listens to its product lists (once), shows loading and asks for the list unless it
    // is loading already.
    void RequestPriceWhenReady();
    // The price text of this button's kind in the shop's list, or null.
    rt::String* GetPrice();
    void OnProductsReceived(ProductList* products, rt::String* error);
    // Buys the kind through the shop; without a price yet the list is asked for instead.
    void OnPurchaseClick();
    void LockInput();
    void UnlockInput();
    void OnPurchaseEnded(int32_t kind);

    static void RegisterClass(rt::Image* image);
};
