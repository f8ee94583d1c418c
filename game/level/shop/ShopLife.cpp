// The shop's life: it wakes only when the build sells anything (build option 7), then becomes the
// persistent instance with its catalogue; on start and after every scene load it makes its three objects
// (busy overlay, message dialog, shop panel) anew under itself, inactive.
#include "engine/scripting/api/core/GameObject.h"
#include "engine/scripting/api/core/SceneManagement.h"
#include "engine/scripting/api/core/Transform.h"
#include "engine/scripting/api/events/EngineEvents.h"
#include "game/flow/BuildConfig.h"
#include "game/level/shop/ShopManager.h"
#include "game/services/PurchaseManager.h"

namespace TE = TorvoEngine;
namespace SM = TorvoEngine::SceneManagement;

namespace shoplife
{
using ShopSceneLoadedAction = TE::EngineActionOf<SM::Scene, SM::LoadSceneMode>;

// A new inactive copy of the prefab under the parent (the old copy destroyed first); null without a prefab.
TE::GameObject* Renew(TE::GameObject* existing, TE::GameObject* prefab, TE::Transform* parent)
{
    if (TE::Object::op_Implicit(existing))
        TE::Object::Destroy(existing);
    if (!TE::Object::op_Implicit(prefab))
        return nullptr;
    auto* copy = rt::As<TE::GameObject>(TE::Object::Instantiate(prefab));
    if (copy == nullptr)
        return nullptr;
    copy->get_transform()->SetParent(parent, false);
    copy->SetActive(false);
    return copy;
}
} // namespace shoplife

using namespace shoplife;

void ShopManager::Awake()
{
    if (!BuildConfig::IsInstantiated() || !BuildConfig::get_Instance()->get_Option07())
        return; // a build that sells nothing keeps the shop inert
    m_awake = true;
    SetAsPersistentInstance();
    BuildCatalogue();
    BindPurchaseManager();
    m_state = 0;
    m_purchaseManager->StartService();
    SM::SceneManager::add_sceneLoaded(
        rt::NewDelegate<ShopSceneLoadedAction, &ShopManager::OnSceneLoaded>(this));
}

void ShopManager::Start()
{
    if (m_awake)
        CreateShopObjects();
}

void ShopManager::OnSceneLoaded(SM::Scene, SM::LoadSceneMode)
{
    CreateShopObjects();
}

void ShopManager::BindPurchaseManager()
{
    PurchaseManager* manager = get_gameObject()->AddComponent<PurchaseManager>();
    m_purchaseManager = manager;
    manager->add_ReadyChanged(rt::NewDelegate<PurchaseFlagEvent, &ShopManager::OnReadyChanged>(this));
    manager->add_VoucherProductGranted(
        rt::NewDelegate<PurchaseTextEvent, &ShopManager::OnProductDelivered>(this));
    manager->add_WalletFailed(rt::NewDelegate<PurchaseTextEvent, &ShopManager::OnProductsFailed>(this));
    manager->add_RestoreFinished(rt::NewDelegate<PurchaseNotice, &ShopManager::OnRestoreFinished>(this));
    manager->add_ProductsLoaded(rt::NewDelegate<ProductListEvent, &ShopManager::OnProductsLoaded>(this));
    manager->add_VoucherFilter(rt::NewDelegate<VoucherFilterEvent, &ShopManager::DeliverProduct>(this));
    manager->add_ErrorReported(rt::NewDelegate<PurchaseTextEvent, &ShopManager::OnShopMessageA>(this));
    manager->add_PurchaseStateChanged(
        rt::NewDelegate<PurchaseEvent, &ShopManager::OnPurchaseStateChanged>(this));
    manager->add_CodeResult(rt::NewDelegate<PurchaseFlagEvent, &ShopManager::OnCodeResult>(this));
}

void ShopManager::OnDestroy()
{
    if (m_awake && !TE::Object::RtIsNull(m_purchaseManager))
        m_purchaseManager->OnDestroy();
    if (m_awake)
        SM::SceneManager::remove_sceneLoaded(
            rt::NewDelegate<ShopSceneLoadedAction, &ShopManager::OnSceneLoaded>(this));
}

void ShopManager::CreateShopObjects()
{
    TE::Transform* own = get_transform();
    m_overlay = Renew(m_overlay, m_overlayPrefab, own);
    m_messageDialog = Renew(m_messageDialog, m_messageDialogPrefab, own);
    m_shopPanel = Renew(m_shopPanel, m_shopPanelPrefab, own);
    m_shopPanelScreen = nullptr;
    if (m_shopPanel != nullptr)
        m_shopPanel->get_transform()->set_localPosition(TE::Vector3{0.0f, 0.0f, 0.0f});
    GetShopPanelScreen();
}
