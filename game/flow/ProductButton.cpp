/*
 * Keeps a shop button's look in step with the shop and runs its purchase. The price path goes from
 * the shop's product list through GetPrice to SetState, either at once in Start or later when
 * OnProductsReceived answers a request. The purchase path starts in OnPurchaseClick, which turns
 * input off and calls the shop, and ends in OnPurchaseEnded, which turns it on again for success
 * and failure alike. The shop's events are static, so two flags record which subscriptions
 * OnDestroy has to take back.
 */
#include "game/flow/ProductButton.h"

#include <string>

#include "engine/scripting/api/core/GameObject.h"
#include "engine/scripting/api/rendering/Renderer.h"
#include "engine/scripting/api/text/Text.h"
#include "game/core/GameConstants.h"
#include "game/flow/ScreenConstants.h"
#include "game/level/shop/ShopManager.h"
#include "game/services/InputLockRegistry.h"
#include "platform/runtime/ClassBuilder.h"

namespace TE = TorvoEngine;

namespace product_button
{
bool IsNullOrEmpty(rt::String* text)
{
    return text == nullptr || rt::StringToUtf8(text).empty();
}
// An unassigned look is simply skipped, so a button need not have every object.
void SetActive(TE::GameObject* object, bool on)
{
    if (TE::Object::op_Implicit(object))
        object->SetActive(on);
}
} // namespace product_button
using product_button::IsNullOrEmpty;

bool ProductIdMatch::Matches(ProductRecord* record)
{
    return record != nullptr && rt::StringToUtf8(record->m_id) == rt::StringToUtf8(m_id);
}

// Scans in list order, so of two records with the same id the earlier one wins; null entries are
// passed over.
ProductRecord* ProductIdMatch::FindFirst(ProductList* products, rt::String* id)
{
    if (products == nullptr)
        return nullptr;
    auto* match = rt::NewObject<ProductIdMatch>();
    match->m_id = id;
    for (int32_t i = 0; i < products->get_Count(); ++i)
        if (match->Matches(products->get_Item(i)))
            return products->get_Item(i);
    return nullptr;
}

// Null texts print as empty: name "a", no second text, number 3 and no map give "a () #3: none".
// An empty map still prints its brackets, which tells it apart from a missing one.
rt::String* ParameterRecord::ToString()
{
    auto text = [](rt::String* s) { return s != nullptr ? rt::StringToUtf8(s) : std::string(); };
    std::string parameters = game::kParameterNone;
    if (m_parameters != nullptr)
    {
        parameters = game::kParameterOpen;
        bool first = true;
        for (auto entry : *m_parameters)
        {
            if (!first)
                parameters += game::kParameterSeparator;
            first = false;
            parameters += text(entry.Key) + "=" + text(entry.Value);
        }
        parameters += game::kParameterClose;
    }
    return rt::StringNew(
        (text(m_name) + " (" + text(m_text) + ") #" + std::to_string(m_number) + ": " + parameters).c_str());
}

// Ownership is tested before the list because an owned product needs no price. A null list means
// nothing has been received yet, so it is requested; a list without a usable price for this kind
// means unavailable.
void ProductButton::Start()
{
    // No purchase of this button runs yet.
    product_button::SetActive(m_busyObject, false);
    if (ShopManager::IsInstantiated())
    {
        ShopManager* shop = ShopManager::get_Instance();
        if (ShopManager::IsOneTimeOwned(m_productKind))
            SetState(3, nullptr);
        else if (shop->GetProducts() == nullptr)
            RequestPriceWhenReady();
        else if (rt::String* price = GetPrice(); !IsNullOrEmpty(price))
            SetState(0, price);
        else
            SetState(2, nullptr);
    }
    else
        SetState(2, nullptr);
    // Subscribed even when no shop exists yet, since the events belong to the class and not to an
    // instance. Success and failure share one handler, which asks the shop about ownership instead
    // of being told the outcome.
    if (!m_listening)
    {
        ShopManager::add_PurchaseSucceeded(rt::NewDelegate<ShopKindEvent, &ProductButton::OnPurchaseEnded>(this));
        ShopManager::add_PurchaseFailed(rt::NewDelegate<ShopKindEvent, &ProductButton::OnPurchaseEnded>(this));
        m_listening = true;
    }
}

void ProductButton::OnDestroy()
{
    if (m_subscribed)
    {
        ShopManager::remove_ProductsReceived(
            rt::NewDelegate<ShopProductsEvent, &ProductButton::OnProductsReceived>(this));
        m_subscribed = false;
    }
    if (m_listening)
    {
        ShopManager::remove_PurchaseSucceeded(
            rt::NewDelegate<ShopKindEvent, &ProductButton::OnPurchaseEnded>(this));
        ShopManager::remove_PurchaseFailed(rt::NewDelegate<ShopKindEvent, &ProductButton::OnPurchaseEnded>(this));
        m_listening = false;
    }
}

// Applies one look in full, so callers need not know the previous state. State 3 is one-way for
// input: the press component is destroyed and no other state adds it back.
void ProductButton::SetState(int32_t state, rt::String* price)
{
    TE::TextMesh* text = nullptr;
    TE::Renderer* renderer = nullptr;
    if (TE::Object::op_Implicit(m_priceLabel))
    {
        text = m_priceLabel->GetComponent<TE::TextMesh>();
        renderer = m_priceLabel->GetComponent<TE::Renderer>();
    }
    if (state == 3)
    {
        product_button::SetActive(m_loadingObject, false);
        product_button::SetActive(m_unavailableObject, false);
        // The label is hidden through its renderer and its object stays active, unlike the other
        // looks, which are switched as whole objects.
        if (TE::Object::op_Implicit(renderer))
            renderer->set_enabled(false);
        product_button::SetActive(m_ownedObject, true);
        // The component is looked up by name and may be gone already, as when state 3 is applied a
        // second time; the test below covers that.
        TE::Component* press = get_gameObject()->GetComponent(rt::StringNew(game::kPressComponentName));
        if (TE::Object::op_Implicit(press))
            TE::Object::Destroy(press);
    }
    else
    {
        product_button::SetActive(m_loadingObject, state == 1);
        product_button::SetActive(m_unavailableObject, state == 2);
        product_button::SetActive(m_ownedObject, false);
        if (TE::Object::op_Implicit(renderer))
            renderer->set_enabled(state == 0);
    }
    // A null price leaves the old text in place; states 1 to 3 pass null and hide the label
    // anyway.
    if (price != nullptr && TE::Object::op_Implicit(text))
        text->set_text(price);
}

void ProductButton::RequestPriceWhenReady()
{
    if (!ShopManager::IsInstantiated())
        return;
    // Subscribing comes before the request so that an answer raised inside RequestProducts is not
    // missed. The flag keeps repeated clicks from adding the handler again.
    if (!m_subscribed)
    {
        ShopManager::add_ProductsReceived(
            rt::NewDelegate<ShopProductsEvent, &ProductButton::OnProductsReceived>(this));
        m_subscribed = true;
    }
    // Loading is shown before the request; set afterwards, it would overwrite the look chosen by
    // an answer that arrived during the call.
    SetState(1, nullptr);
    ShopManager* shop = ShopManager::get_Instance();
    // With a load already running, this button just waits for that load's event.
    if (shop->GetState() != 2)
        shop->RequestProducts();
}

// Goes from kind to product id to record to price, and returns null when any step finds nothing.
// The price of a found record may itself be empty, so callers test the result with IsNullOrEmpty.
rt::String* ProductButton::GetPrice()
{
    if (!ShopManager::IsInstantiated())
        return nullptr;
    ShopManager* shop = ShopManager::get_Instance();
    rt::String* id = shop->GetProductId(m_productKind);
    if (IsNullOrEmpty(id))
        return nullptr;
    ProductRecord* record = ProductIdMatch::FindFirst(shop->GetProducts(), id);
    return record != nullptr ? record->m_price : nullptr;
}

// Both arguments are ignored and the price is read again through GetPrice, so a failed load and a
// list lacking this product both end as unavailable. The subscription stays until OnDestroy, so
// later lists refresh the look too.
void ProductButton::OnProductsReceived(ProductList*, rt::String*)
{
    // The shop's list is the one received (or none when the load could not run).
    if (ShopManager::IsOneTimeOwned(m_productKind))
    {
        SetState(3, nullptr);
        return;
    }
    rt::String* price = GetPrice();
    if (IsNullOrEmpty(price))
        SetState(2, nullptr);
    else
        SetState(0, price);
}

void ProductButton::OnPurchaseClick()
{
    if (!ShopManager::IsInstantiated() || ShopManager::IsOneTimeOwned(m_productKind))
        return;
    // A click without a price acts as a retry of the product list; input stays on because no
    // purchase begins.
    if (IsNullOrEmpty(GetPrice()))
    {
        RequestPriceWhenReady();
        return;
    }
    // Input is locked before Buy: if the purchase ended inside that call, locking afterwards would
    // leave the input off with no event left to restore it.
    LockInput();
    ShopManager::get_Instance()->Buy(m_productKind);
}

// Must be balanced by UnlockInput, which OnPurchaseEnded calls once the shop reports a result for
// this kind.
void ProductButton::LockInput()
{
    product_button::SetActive(m_busyObject, true);
    TE::Deref(Singleton<InputLockRegistry>::get_Instance())->set_InputEnabled(0);
}

void ProductButton::UnlockInput()
{
    product_button::SetActive(m_busyObject, false);
    TE::Deref(Singleton<InputLockRegistry>::get_Instance())->set_InputEnabled(1);
}

void ProductButton::OnPurchaseEnded(int32_t kind)
{
    // The event reaches the buttons of all kinds, so results for other products are dropped here.
    if (kind != m_productKind)
        return;
    UnlockInput();
    // A failed purchase, or a product that is not owned one-time, keeps the price look and can be
    // pressed again.
    if (ShopManager::IsOneTimeOwned(m_productKind))
        SetState(3, nullptr);
}

void ProductButton::RegisterClass(rt::Image* image)
{
    const char* ns = game::kGameNamespace;
    constexpr uint32_t P = rt::FieldAttr::Private;
    rt::ClassBuilder<ProductIdMatch>(image, ns, "ProductIdMatch", rt::TypeAttr::Public)
        .TORVO_RT_FIELD(ProductIdMatch, m_id, rt::FieldAttr::Public)
        .TORVO_RT_METHOD(ProductIdMatch, Matches);
    {
        using R = ParameterRecord;
        rt::ClassBuilder<R>(image, ns, "ParameterRecord", rt::TypeAttr::Public)
            .TORVO_RT_FIELD(R, m_name, rt::FieldAttr::Public)
            .TORVO_RT_FIELD(R, m_text, rt::FieldAttr::Public)
            .TORVO_RT_FIELD(R, m_parameters, rt::FieldAttr::Public)
            .TORVO_RT_FIELD(R, m_number, rt::FieldAttr::Public)
            .TORVO_RT_METHOD(R, ToString);
    }
    using B = ProductButton;
    rt::ClassBuilder<B, TE::MonoBehaviour>(image, ns, "ProductButton",
                                           rt::TypeAttr::Public | rt::TypeAttr::Serializable)
        .TORVO_RT_FIELD(B, m_loadingObject, rt::FieldAttr::Public)
        .TORVO_RT_FIELD(B, m_unavailableObject, rt::FieldAttr::Public)
        .TORVO_RT_FIELD(B, m_ownedObject, rt::FieldAttr::Public)
        .TORVO_RT_FIELD(B, m_priceLabel, rt::FieldAttr::Public)
        .TORVO_RT_FIELD(B, m_busyObject, rt::FieldAttr::Public)
        .TORVO_RT_FIELD(B, m_productKind, rt::FieldAttr::Public)
        .TORVO_RT_FIELD(B, m_subscribed, P)
        .TORVO_RT_FIELD(B, m_listening, P | rt::FieldAttr::NotSerialized)
        .constructor<&B::Ctor>()
        .TORVO_RT_METHOD(B, Start)
        .TORVO_RT_METHOD(B, OnDestroy)
        .TORVO_RT_METHOD(B, SetState)
        .TORVO_RT_METHOD(B, RequestPriceWhenReady)
        .TORVO_RT_METHOD(B, GetPrice)
        .TORVO_RT_METHOD(B, OnProductsReceived)
        .TORVO_RT_METHOD(B, OnPurchaseClick)
        .TORVO_RT_METHOD(B, LockInput)
        .TORVO_RT_METHOD(B, UnlockInput)
        .TORVO_RT_METHOD(B, OnPurchaseEnded);
}
