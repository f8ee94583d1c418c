#include "tools/player/ShopPilot.h"

#include <cstdio>
#include <string>

#include "engine/scripting/api/core/Behaviour.h"
#include "game/core/GameProgress.h"
#include "game/flow/ItemCatalog.h"
#include "game/level/shop/ShopManager.h"
#include "platform/runtime/ClassBuilder.h"
#include "platform/runtime/Runtime.h"

namespace
{
namespace TE = TorvoEngine;

struct ShopPilot : TE::MonoBehaviour
{
    bool m_done;
    int32_t m_frame;

    void Ctor() { MonoBehaviour::Ctor(); }

    static void Succeeded(int32_t kind) { std::printf("ShopPilot: purchase succeeded: kind %d\n", kind); }
    static void Failed(int32_t kind) { std::printf("ShopPilot: purchase failed: kind %d\n", kind); }

    void Update()
    {
        ++m_frame;
        if (m_done || !ItemCatalog::IsInstantiated() || !ItemCatalog::get_Instance()->IsLoaded())
            return;
        m_done = true;
        if (!ShopManager::IsInstantiated())
        {
            std::printf("ShopPilot: no shop\n");
            return;
        }
        ShopManager* shop = ShopManager::get_Instance();
        ShopManager::add_PurchaseSucceeded(rt::NewDelegate<ShopKindEvent, &ShopPilot::Succeeded>());
        ShopManager::add_PurchaseFailed(rt::NewDelegate<ShopKindEvent, &ShopPilot::Failed>());
        std::printf("ShopPilot: shop state %d, %d identifiers to load, kind 3 is %s\n", shop->GetState(),
                    shop->GetIdentifiersToLoad()->Length(), rt::StringToUtf8(shop->GetProductId(3)).c_str());
        GameProgress::SetBalance(150);
        const int32_t powerUps = GameProgress::GetCounterA();
        shop->Buy(3);
        std::printf("ShopPilot: bought kind 3 for %d: balance 150 -> %d, power-up 1 +%d\n",
                    shop->GetCoinPrice(3), GameProgress::GetBalance(),
                    GameProgress::GetCounterA() - powerUps);
        shop->Buy(3);
        std::printf("ShopPilot: kind 3 again: balance %d\n", GameProgress::GetBalance());
        shop->Buy(36);
        std::printf("ShopPilot: kind 36: %s\n", rt::StringToUtf8(shop->m_lastMessage).c_str());
    }
};
} // namespace

void RegisterShopPilot(rt::Image* image)
{
    using P = ShopPilot;
    constexpr uint32_t H = rt::FieldAttr::Private | rt::FieldAttr::NotSerialized;
    rt::ClassBuilder<P, TE::MonoBehaviour>(image, "Demo", "ShopPilot",
                                           rt::TypeAttr::Public | rt::TypeAttr::Serializable)
        .field("m_done", &P::m_done, H)
        .field("m_frame", &P::m_frame, H)
        .constructor<&P::Ctor>()
        .method<&P::Update>("Update");
}
