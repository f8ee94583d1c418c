#include "game/flow/ProductButton.h"

#include <string>

#include "engine/scripting/api/core/GameObject.h"
#include "engine/scripting/api/rendering/Renderer.h"
#include "engine/scripting/api/text/Text.h"
#include "game/core/GameConstants.h"
#include "game/flow/ScreenConstants.h"
#include "game/services/InputLockRegistry.h"
#include "platform/runtime/ClassBuilder.h"

namespace TE = TorvoEngine;

namespace product_button
{
bool IsNullOrEmpty(rt::String* text)
{
    return text == nullptr || rt::StringToUtf8(text).empty();
}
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

void ProductButton::Awake()
{
    if (!m_subscribed)
    {
        PurchaseManager::add_ProductsReceived(
            rt::NewDelegate<ProductListEvent, &ProductButton::OnProductsReceived>(this));
        PurchaseManager::add_PurchaseFinished(
            rt::NewDelegate<PurchaseEvent, &ProductButton::OnPurchaseEnded>(this));
        PurchaseManager::add_PurchaseFailed(
            rt::NewDelegate<PurchaseEvent, &ProductButton::OnPurchaseEnded>(this));
        m_subscribed = true;
    }
    SetState(1, nullptr);
    if (PurchaseManager* manager = Singleton<PurchaseManager>::get_Instance(); !TE::Object::RtIsNull(manager))
        manager->RefreshProducts();
}

void ProductButton::OnEnable()
{
    if (PurchaseManager::IsOwned(m_productIndex))
    {
        SetState(3, nullptr);
        return;
    }
    PurchaseManager* manager = Singleton<PurchaseManager>::get_Instance();
    if (TE::Object::RtIsNull(manager) || manager->m_products == nullptr)
    {
        if (!TE::Object::RtIsNull(manager))
            manager->RefreshProducts();
        return;
    }
    OnProductsReceived(manager->m_products);
}

void ProductButton::OnDestroy()
{
    if (m_subscribed)
    {
        PurchaseManager::remove_ProductsReceived(
            rt::NewDelegate<ProductListEvent, &ProductButton::OnProductsReceived>(this));
        m_subscribed = false;
    }
    PurchaseManager::remove_PurchaseFinished(
        rt::NewDelegate<PurchaseEvent, &ProductButton::OnPurchaseEnded>(this));
    PurchaseManager::remove_PurchaseFailed(
        rt::NewDelegate<PurchaseEvent, &ProductButton::OnPurchaseEnded>(this));
}

void ProductButton::SetState(int32_t state, rt::String* text)
{
    if (state == 3)
    {
        product_button::SetActive(m_loadingObject, false);
        product_button::SetActive(m_unavailableObject, false);
        if (TE::Object::op_Implicit(m_priceObject))
            TE::Deref(m_priceObject->GetComponent<TE::Renderer>())->set_enabled(false);
        product_button::SetActive(m_ownedObject, true);
        TE::Component* press = get_gameObject()->GetComponent(rt::StringNew(game::kPressComponentName));
        if (TE::Object::op_Implicit(press))
            TE::Object::Destroy(press);
        return;
    }
    product_button::SetActive(m_loadingObject, state == 1);
    product_button::SetActive(m_unavailableObject, state == 2);
    if (TE::Object::op_Implicit(m_priceObject))
    {
        TE::Deref(m_priceObject->GetComponent<TE::Renderer>())->set_enabled(state == 0);
        if (text != nullptr)
            TE::Deref(m_priceObject->GetComponent<TE::TextMesh>())->set_text(text);
    }
}

rt::String* ProductButton::GetPrice()
{
    PurchaseManager* manager = Singleton<PurchaseManager>::get_Instance();
    if (TE::Object::RtIsNull(manager) || manager->m_products == nullptr)
        return nullptr;
    rt::String* id = manager->GetProductId(m_productIndex);
    if (IsNullOrEmpty(id))
        return nullptr;
    ProductRecord* record = ProductIdMatch::FindFirst(manager->m_products, id);
    return record != nullptr ? record->m_price : nullptr;
}

void ProductButton::OnProductsReceived(ProductList* products)
{
    if (products != nullptr && products->get_Count() > 0)
    {
        PurchaseManager* manager = Singleton<PurchaseManager>::get_Instance();
        rt::String* id = TE::Deref(manager)->GetProductId(m_productIndex);
        if (!IsNullOrEmpty(id))
        {
            ProductRecord* record = ProductIdMatch::FindFirst(manager->m_products, id);
            if (record != nullptr && !IsNullOrEmpty(record->m_price))
            {
                SetState(0, record->m_price);
                return;
            }
        }
    }
    SetState(2, nullptr);
}

void ProductButton::OnPurchaseClick()
{
    if (IsNullOrEmpty(GetPrice()))
    {
        Awake();
        return;
    }
    if (!Singleton<PurchaseManager>::IsInstantiated() || PurchaseManager::IsOwned(m_productIndex))
        return;
    LockInput();
    Singleton<PurchaseManager>::get_Instance()->BuyProduct(m_productIndex);
}

void ProductButton::LockInput()
{
    product_button::SetActive(m_busyOverlay, true);
    TE::Deref(Singleton<InputLockRegistry>::get_Instance())->set_InputEnabled(0);
}

void ProductButton::UnlockInput()
{
    product_button::SetActive(m_busyOverlay, false);
    TE::Deref(Singleton<InputLockRegistry>::get_Instance())->set_InputEnabled(1);
}

void ProductButton::OnPurchaseEnded(int32_t product)
{
    if (product != m_productIndex)
        return;
    UnlockInput();
    if (PurchaseManager::IsOwned(m_productIndex))
        SetState(3, nullptr);
}

void ProductButton::RegisterClass(rt::Image* image)
{
    const char* ns = game::kGameNamespace;
    constexpr uint32_t P = rt::FieldAttr::Private;
    rt::ClassBuilder<ProductIdMatch>(image, ns, "ProductIdMatch", rt::TypeAttr::Public)
        .field("m_id", &ProductIdMatch::m_id, rt::FieldAttr::Public)
        .method<&ProductIdMatch::Matches>("Matches");
    {
        using R = ParameterRecord;
        rt::ClassBuilder<R>(image, ns, "ParameterRecord", rt::TypeAttr::Public)
            .field("m_name", &R::m_name, rt::FieldAttr::Public)
            .field("m_text", &R::m_text, rt::FieldAttr::Public)
            .field("m_parameters", &R::m_parameters, rt::FieldAttr::Public)
            .field("m_number", &R::m_number, rt::FieldAttr::Public)
            .method<&R::ToString>("ToString");
    }
    using B = ProductButton;
    rt::ClassBuilder<B, TE::MonoBehaviour>(image, ns, "ProductButton",
                                           rt::TypeAttr::Public | rt::TypeAttr::Serializable)
        .field("m_loadingObject", &B::m_loadingObject, P)
        .field("m_unavailableObject", &B::m_unavailableObject, P)
        .field("m_ownedObject", &B::m_ownedObject, P)
        .field("m_priceObject", &B::m_priceObject, P)
        .field("m_busyOverlay", &B::m_busyOverlay, P)
        .field("m_productIndex", &B::m_productIndex, P)
        .field("m_subscribed", &B::m_subscribed, P)
        .constructor<&B::Ctor>()
        .method<&B::Awake>("Awake")
        .method<&B::OnEnable>("OnEnable")
        .method<&B::OnDestroy>("OnDestroy")
        .method<&B::SetState>("SetState")
        .method<&B::GetPrice>("GetPrice")
        .method<&B::OnProductsReceived>("OnProductsReceived")
        .method<&B::OnPurchaseClick>("OnPurchaseClick")
        .method<&B::LockInput>("LockInput")
        .method<&B::UnlockInput>("UnlockInput")
        .method<&B::OnPurchaseEnded>("OnPurchaseEnded");
}
