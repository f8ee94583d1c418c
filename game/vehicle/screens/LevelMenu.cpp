/*
 * Makes the menu from its prefab and swaps it with the shop. OpenShop deactivates the menu's
 * object and passes OnShopClosed along as the callback that activates it again, so the two calls
 * belong together.
 */
#include "game/vehicle/screens/LevelMenu.h"

#include "engine/scripting/api/core/Resources.h"
#include "game/core/GameConstants.h"
#include "game/flow/AssetBundleRecords.h"
#include "game/level/shop/ShopManager.h"
#include "platform/runtime/ClassBuilder.h"

namespace TE = TorvoEngine;

TE::GameObject* LevelMenu::CreateFromResources()
{
    auto* prefab = rt::As<TE::GameObject>(TE::Resources::Load(rt::StringNew(kPrefabPath)));
    // One test covers both failures, a missing resource and a resource of another type, because
    // the cast gives null for either.
    if (TE::Object::RtIsNull(prefab))
        return nullptr;
    return rt::As<TE::GameObject>(TE::Object::Instantiate(prefab));
}

void LevelMenu::OpenShop()
{
    // Without the shop the menu stays: nothing would show it again.
    if (!ShopManager::IsInstantiated())
        return;
    // Hiding comes before the hand-over: a callback that arrived at once would otherwise be undone
    // by this call.
    get_gameObject()->SetActive(false);
    ShopManager::get_Instance()->ForwardToPanel(rt::NewDelegate<GameAction, &LevelMenu::OnShopClosed>(this),
                                                nullptr);
}

void LevelMenu::OnShopClosed()
{
    get_gameObject()->SetActive(true);
}

void LevelMenu::RegisterClass(rt::Image* image)
{
    using L = LevelMenu;
    constexpr uint32_t S = rt::MethodAttr::Public | rt::MethodAttr::Static;
    rt::ClassBuilder<L, TE::MonoBehaviour>(image, game::kGameNamespace, "LevelMenu", rt::TypeAttr::Public)
        .constructor<&L::Ctor>()
        .TORVO_RT_METHOD(L, CreateFromResources, S)
        .TORVO_RT_METHOD(L, OpenShop)
        .TORVO_RT_METHOD(L, OnShopClosed);
}
