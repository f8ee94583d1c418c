// The shop's purchases: coin-priced kinds paid from the balance and delivered at once, store kinds handed
// to the purchase manager when the store is ready, the watchdog that gives a store purchase up when the
// store never answers, and the shop's answers to the purchase manager's results, error texts and reward
// codes.
#include <string>

#include "engine/scripting/api/audio/Audio.h"
#include "engine/scripting/api/core/Logging.h"
#include "engine/scripting/api/core/Transform.h"
#include "engine/scripting/api/rendering/Camera.h"
#include "game/audio/AudioManager.h"
#include "game/core/GameBehaviour.h"
#include "game/core/GameProgress.h"
#include "game/flow/ItemCatalog.h"
#include "game/level/TaggedObjectLookup.h"
#include "game/level/shop/ShopGoods.h"
#include "game/level/shop/ShopKinds.h"
#include "game/level/shop/ShopManager.h"
#include "game/liveops/RewardPopup.h"
#include "game/services/PurchaseManager.h"
#include "game/ui/DialogWindow.h"
#include "game/ui/GameData.h"

namespace TE = TorvoEngine;

namespace shoppurchases
{
rt::String* PurchaseText(const char* text)
{
    return rt::StringNew(text);
}
} // namespace shoppurchases

using namespace shoppurchases;

int32_t ShopManager::GetCoinPrice(int32_t kind)
{
    ItemCatalog* catalogue = ItemCatalog::get_Instance();
    if (TE::Object::RtIsNull(catalogue))
        return 0;
    return catalogue->GetEntryValue(CatalogueEntryName(kind));
}

bool ShopManager::IsReady()
{
    return m_purchaseManager != nullptr && m_purchaseManager->get_IsReady() && m_state == 1;
}

void ShopManager::Buy(int32_t kind)
{
    m_pendingKind = kind;
    if (shop::IsStoreKind(kind))
    {
        if (!IsReady())
        {
            RaisePurchaseFailed(kind);
            ShowMessage(PurchaseText(kNotAvailableText));
            return;
        }
        m_state = 3;
        ++m_purchaseSerial;
        m_purchaseManager->Buy(GetProductId(kind));
        ReportPurchaseStarted(kind);
        // The store's answer may never come: the watchdog gives the purchase up.
        StartCoroutine(PurchaseTimeout());
        return;
    }
    const int32_t price = GetCoinPrice(kind);
    if (price <= 0)
        return;
    if (!GameProgress::TrySpendBalance(price))
    {
        OnPurchaseFailed();
        return;
    }
    if (Deliver(kind))
        OnProductDelivered(GetProductId(kind));
    else
        OnPurchaseFailed();
    if (GameData* data = rt::As<GameData>(GameBehaviour::get_GameData()); data != nullptr)
        data->PlayPurchaseSound();
    ReportCoinSpend(kind, price);
}

void ShopManager::OnProductDelivered(rt::String* identifier)
{
    m_state = 1;
    const int32_t kind = GetKind(identifier);
    if (kind != 0)
        RaisePurchaseSucceeded(kind);
    else
        RaisePurchaseFailed(0);
    // The goods are in: the shop panel closes (its closing callback runs) if it is up.
    if (IsShopPanelOpen())
        CloseShopPanel();
}

void ShopManager::OnReadyChanged(bool ready)
{
    m_state = 1;
    if (ready)
        RequestProducts();
    if (m_purchaseManager == nullptr || m_purchaseManager->IsWalletFetching() ||
        GameProgress::GetBool(PurchaseText(kRestoredKey), false, 1, nullptr))
        return;
    Restore();
}

bool ShopManager::DeliverProduct(rt::String* identifier)
{
    return Deliver(GetKind(identifier));
}

void ShopManager::OnPurchaseFailed()
{
    if (m_state == 3)
    {
        m_state = 1;
        ShowMessage(PurchaseText(kPurchaseFailedText));
    }
    RaisePurchaseFailed(m_pendingKind);
}

void ShopManager::AbandonPurchase()
{
    m_state = 1;
    RaisePurchaseFailed(m_pendingKind);
}

rt::Iterator ShopManager::PurchaseTimeout()
{
    // The watchdog of this purchase only: once it ended and another began, this one ends quietly (else an
    // earlier purchase's watchdog would give the next one up before its time).
    const int32_t serial = m_purchaseSerial;
    float remaining = kWatchdogSeconds;
    while (m_state == 3 && m_purchaseSerial == serial)
    {
        co_yield rt::NewObject<TE::WaitForSeconds>(kWatchdogStep);
        remaining -= kWatchdogStep;
        if (remaining <= 0.0f && m_state == 3 && m_purchaseSerial == serial)
        {
            m_state = 1;
            RaisePurchaseFailed(m_pendingKind);
            ShowMessage(PurchaseText(kTimedOutText));
            co_return;
        }
    }
}

void ShopManager::ShowMessage(rt::String* text)
{
    m_lastMessage = text;
    TE::Debug::Log(rt::StringNew(("ShopManager: " + rt::StringToUtf8(text)).c_str()));
    if (!TE::Object::op_Implicit(m_messageDialog))
        return;
    // In front of the HUD camera, along the world's forward axis.
    TE::Camera* hud = TaggedObjectLookup::FindHudCamera();
    TE::Vector3 at = TE::Object::op_Implicit(hud) ? hud->get_transform()->get_position() : TE::Vector3{};
    at.z += kMessageDistance;
    m_messageDialog->get_transform()->set_position(at);
    m_messageDialog->SetActive(true);
    DialogWindow* dialog = m_messageDialog->GetComponent<DialogWindow>();
    if (!TE::Object::op_Implicit(dialog))
        return;
    dialog->SetText(text);
    // One handler however many messages the dialog showed.
    DialogNotification* closed = rt::NewDelegate<DialogNotification, &ShopManager::OnMessageClosed>(this);
    dialog->remove_Closed(closed);
    dialog->add_Closed(closed);
    dialog->Open();
}

void ShopManager::OnMessageClosed()
{
    ++m_messagesClosed;
}

void ShopManager::RaisePurchaseSucceeded(int32_t kind)
{
    if (s_purchaseSucceeded != nullptr)
        s_purchaseSucceeded->Invoke(kind);
}

void ShopManager::RaisePurchaseFailed(int32_t kind)
{
    if (s_purchaseFailed != nullptr)
        s_purchaseFailed->Invoke(kind);
}

void ShopManager::RequestProducts()
{
    if (m_state == 2)
        return;
    if (IsReady())
    {
        m_products = nullptr;
        m_state = 2;
        // The service loaded its catalog (GetIdentifiersToLoad's products) when it started: the purchase
        // manager hands its list over again.
        m_purchaseManager->OnProductsReady(nullptr);
        return;
    }
    if (s_productsReceived != nullptr)
        s_productsReceived->Invoke(nullptr, PurchaseText(kNotAvailableText));
}

void ShopManager::OnProductsLoaded(rt::List<ProductRecord*>* list)
{
    m_state = 1;
    if (list != nullptr && list->get_Count() > 0)
    {
        if (m_products == nullptr)
            m_products = rt::NewObject<rt::List<ProductRecord*>>();
        if (m_products != list)
        {
            m_products->Clear();
            for (int32_t i = 0; i < list->get_Count(); ++i)
                m_products->Add(list->get_Item(i));
        }
        for (int32_t i = 0; i < m_products->get_Count(); ++i)
            ProcessProduct(m_products->get_Item(i));
        if (s_productsUpdated != nullptr)
            s_productsUpdated->Invoke();
    }
    if (s_productsReceived != nullptr)
        s_productsReceived->Invoke(m_products, nullptr);
}

void ShopManager::OnProductsFailed(rt::String* text)
{
    m_state = 1;
    if (s_productsReceived != nullptr)
        s_productsReceived->Invoke(nullptr, text);
}

void ShopManager::Restore()
{
    if (m_purchaseManager != nullptr && m_purchaseManager->CanFetchWallet())
    {
        m_purchaseManager->Restore();
        return;
    }
    if (s_restoreCompleted != nullptr)
        s_restoreCompleted->Invoke(false);
}

void ShopManager::OnRestoreFinished()
{
    GameProgress::SetBool(PurchaseText(kRestoredKey), true, 3);
    if (s_restoreCompleted != nullptr)
        s_restoreCompleted->Invoke(true);
}

void ShopManager::OnRestoreFailed()
{
    if (s_restoreCompleted != nullptr)
        s_restoreCompleted->Invoke(false);
}

void ShopManager::RefreshAfterResult(int32_t value)
{
    if (m_purchaseManager != nullptr)
        m_purchaseManager->RefreshWallet();
    if (value != 1)
        return;
    // Goods arrived: each reward kind the player holds (all but the last kind) is shown.
    TE::Camera* hud = TaggedObjectLookup::FindHudCamera();
    const TE::Vector3 at = TE::Object::op_Implicit(hud) ? hud->get_transform()->get_position() : TE::Vector3{};
    for (int32_t kind = 0; kind <= shop::kRewardKindCount - 2; ++kind)
    {
        const int32_t count = ShopGoods::GetRewardCount(kind);
        if (count < 1)
            continue;
        ShopGoods::SetNewRewardsFlag(true);
        RewardPopup::Show(kind, count, at, PurchaseText(kRewardArrivedCaption),
                          rt::StringNew(std::to_string(count).c_str()));
    }
}

void ShopManager::OnPurchaseStateChanged(int32_t state)
{
    RefreshAfterResult(state);
    if (state == 2)
        OnPurchaseFailed();
}

void ShopManager::OnShopMessageA(rt::String* text)
{
    ShowMessage(PurchaseText(kStoreErrorText));
    if (s_shopMessageA != nullptr)
        s_shopMessageA->Invoke(this, text);
}

void ShopManager::OnShopMessageB(rt::String* text)
{
    if (s_shopMessageB != nullptr)
        s_shopMessageB->Invoke(this, text);
}

