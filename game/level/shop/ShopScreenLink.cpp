// The shop's side of its screen: opening the screen at a page, the owned one-off products, and redeem
// codes checked and redeemed through the purchase manager.
#include "engine/scripting/api/core/GameObject.h"
#include "engine/scripting/api/core/Transform.h"
#include "engine/scripting/api/rendering/Camera.h"
#include "game/core/GameBehaviour.h"
#include "game/flow/AssetBundleRecords.h"
#include "game/level/TaggedObjectLookup.h"
#include "game/level/shop/ShopManager.h"
#include "game/services/PurchaseManager.h"
#include "game/ui/shop/ItemListScreen.h"

namespace TE = TorvoEngine;

void ShopManager::ForwardToPanel(GameAction* onClosed, rt::String* page)
{
    // The shop's own panel (made from its prefab) when it carries the screen, else the scene's screen.
    ItemListScreen* screen = GetShopPanelScreen();
    if (!TE::Object::op_Implicit(screen))
        screen = rt::As<ItemListScreen>(s_screen);
    if (!TE::Object::op_Implicit(screen))
    {
        if (onClosed != nullptr)
            onClosed->Invoke();
        return;
    }
    screen->Open(onClosed, page);
}

ItemListScreen* ShopManager::GetShopPanelScreen()
{
    auto* screen = rt::As<ItemListScreen>(m_shopPanelScreen);
    if (!TE::Object::op_Implicit(screen) && TE::Object::op_Implicit(m_shopPanel))
        m_shopPanelScreen = screen = m_shopPanel->GetComponent<ItemListScreen>();
    return TE::Object::op_Implicit(screen) ? screen : nullptr;
}

bool ShopManager::IsShopPanelOpen()
{
    return TE::Object::op_Implicit(m_shopPanel) && m_shopPanel->get_activeInHierarchy();
}

void ShopManager::CloseShopPanel()
{
    if (ItemListScreen* screen = GetShopPanelScreen())
        screen->Close();
}

bool ShopManager::HasShopScreen()
{
    return GetShopPanelScreen() != nullptr || TE::Object::op_Implicit(rt::As<ItemListScreen>(s_screen));
}

void ShopManager::PlaceInFrontOfHudCamera()
{
    TE::Camera* camera = TaggedObjectLookup::FindHudCamera();
    if (!TE::Object::op_Implicit(camera))
        camera = GameBehaviour::get_MainCamera();
    if (!TE::Object::op_Implicit(camera))
        return;
    get_transform()->set_position(camera->get_transform()->get_position() +
                                  TE::Vector3{0.0f, 0.0f, 1.0f} * kInFrontDistance);
}

bool ShopManager::IsOwned(int32_t kind)
{
    // The one-off products the delivery marks (2, 23, 42); kind 1 is never marked owned.
    return IsOneTimeOwned(kind);
}

void ShopManager::RaiseCodeChecked(rt::String* code, int32_t valid)
{
    if (s_codeChecked != nullptr)
        s_codeChecked->Invoke(code, valid);
}

void ShopManager::RaiseRedeemFailed(rt::String* code, int32_t reason)
{
    if (s_redeemFailed != nullptr)
        s_redeemFailed->Invoke(code, reason);
}

void ShopManager::ValidateCode(rt::String* code)
{
    m_pendingCode = code;
    m_redeeming = false;
    if (m_purchaseManager == nullptr || !m_purchaseManager->get_IsReady() ||
        m_purchaseManager->VerifyCode(code) != 0)
        RaiseCodeChecked(code, 0);
}

void ShopManager::RedeemCode(rt::String* code)
{
    m_pendingCode = code;
    m_redeeming = true;
    if (m_purchaseManager == nullptr || !m_purchaseManager->get_IsReady() ||
        m_purchaseManager->RedeemCode(code) != 0)
        RaiseRedeemFailed(code, 0);
}

// The purchase manager's answer to the code sent last: the wallet is fetched again (an accepted
// redemption's goods come as vouchers: goods arrived); a check tells whether the code is valid; an accepted
// redemption grants its product through the delivery (ProductGranted), a refused one fails.
void ShopManager::OnCodeResult(bool valid)
{
    RefreshAfterResult(m_redeeming && valid ? 1 : 0);
    rt::String* code = m_pendingCode;
    if (!m_redeeming)
        RaiseCodeChecked(code, valid ? 1 : 0);
    else if (!valid)
        RaiseRedeemFailed(code, 1);
}
