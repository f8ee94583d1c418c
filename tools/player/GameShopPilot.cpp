#include "tools/player/GameShopPilot.h"
#include "tools/player/GamePilot.h"
#include "tools/player/ShopPilot.h"
#include "tools/player/TapCheck.h"

#include <cstdio>
#include <string>

#include "engine/scripting/api/core/Behaviour.h"
#include "engine/scripting/api/core/GameObject.h"
#include "engine/scripting/api/input/Time.h"
#include "engine/scripting/api/text/Text.h"
#include "game/core/GameProgress.h"
#include "game/flow/ItemCatalog.h"
#include "game/flow/ProductButton.h"
#include "game/level/shop/ShopManager.h"
#include "game/services/PurchaseManager.h"
#include "platform/appkit/Backend.h"
#include "platform/runtime/ClassBuilder.h"
#include "platform/runtime/Runtime.h"
#include "platform/store/Payments.h"

namespace
{
namespace TE = TorvoEngine;

// The kinds the pilot buys from the store: a coin pack the store sells, then one whose payment the store
// leaves waiting for ever.
constexpr int32_t kStoreKind = 36;
constexpr int32_t kUnansweredKind = 37;
// The scene's shop button of the store kind, when the scene has one.
constexpr const char* kCoinButtonName = "Coin Button";

struct GameShopPilot : TE::MonoBehaviour
{
    static inline int32_t s_succeeded = 0; // the kind of the last purchase that succeeded (0: none yet)
    static inline int32_t s_failed = 0;
    // The purchases run once in a player run: the home screen shown again (after a level) does not buy
    // them again, nor subscribes the pilot's handlers a second time.
    static inline bool s_started = false;

    int32_t m_step;
    int32_t m_balance;
    float m_startedAt;
    ProductButton* m_button;

    void Ctor() { MonoBehaviour::Ctor(); }

    static void Succeeded(int32_t kind)
    {
        s_succeeded = kind;
        std::printf("GameShopPilot: purchase succeeded: kind %d\n", kind);
    }
    static void Failed(int32_t kind)
    {
        s_failed = kind;
        std::printf("GameShopPilot: purchase failed: kind %d\n", kind);
    }

    void Update()
    {
        switch (m_step)
        {
        case 0:
            // Once a run, and not for a returning player (whose coins the game pilot reports as kept) nor in
            // a window (whose coins are the person's).
            if (s_started || GamePilotReturningPlayer() || ak::CurrentPilotBackend() == nullptr)
            {
                s_started = true;
                m_step = 6;
                break;
            }
            BuyWithCoins();
            if (m_step != 0)
                s_started = true;
            break;
        case 1:
            BuyFromTheStore();
            break;
        case 2:
            if (s_succeeded == kStoreKind || s_failed == kStoreKind)
                BuyWhatTheStoreNeverAnswers();
            break;
        case 3:
            if (s_failed == kUnansweredKind)
                BuyAgainAfterTheWatchdog();
            break;
        case 4:
            if (s_succeeded == kStoreKind)
                AnswerTheWaitingPayment();
            break;
        case 5:
            if (s_succeeded == kUnansweredKind)
            {
                m_step = 6;
                std::printf("GameShopPilot: kind %d answered late and delivered: balance %d -> %d, shop state %d\n",
                            kUnansweredKind, m_balance, GameProgress::GetBalance(),
                            ShopManager::get_Instance()->GetState());
            }
            break;
        default:
            break;
        }
    }

    // Once the item catalogue is read: a power-up pack for coins, then the same pack again.
    void BuyWithCoins()
    {
        if (!ItemCatalog::IsInstantiated() || !ItemCatalog::get_Instance()->IsLoaded())
            return;
        m_step = 1;
        if (!ShopManager::IsInstantiated())
        {
            std::printf("GameShopPilot: no shop\n");
            m_step = 6;
            return;
        }
        ShopManager* shop = ShopManager::get_Instance();
        ShopManager::add_PurchaseSucceeded(rt::NewDelegate<ShopKindEvent, &GameShopPilot::Succeeded>());
        ShopManager::add_PurchaseFailed(rt::NewDelegate<ShopKindEvent, &GameShopPilot::Failed>());
        std::printf("GameShopPilot: %d identifiers to load, kind 3 is %s\n", shop->GetIdentifiersToLoad()->Length(),
                    rt::StringToUtf8(shop->GetProductId(3)).c_str());
        BuyThePowerUpPackTwice("GameShopPilot", shop);
    }

    // Once the store is ready: a coin pack bought from it, delivered through the wallet.
    void BuyFromTheStore()
    {
        ShopManager* shop = ShopManager::get_Instance();
        if (!shop->IsReady())
            return;
        m_step = 2;
        std::printf("GameShopPilot: store ready: provider %s, %d products, kind %d is %s for %d coins\n",
                    rt::StringToUtf8(PurchaseManager::GetProviderName()).c_str(),
                    shop->m_products != nullptr ? shop->m_products->get_Count() : 0, kStoreKind,
                    rt::StringToUtf8(shop->GetProductId(kStoreKind)).c_str(), shop->GetAmount(kStoreKind));
        m_balance = GameProgress::GetBalance();
        // The scene's button of the kind (the game sample has one) buys it; without one the shop does.
        TE::GameObject* buttonObject = TE::GameObject::Find(rt::StringNew(kCoinButtonName));
        ProductButton* button =
            TE::Object::op_Implicit(buttonObject) ? buttonObject->GetComponent<ProductButton>() : nullptr;
        if (!TE::Object::op_Implicit(button))
        {
            shop->Buy(kStoreKind);
            return;
        }
        m_button = button;
        std::printf("GameShopPilot: the coin button shows %s\n", Look(button).c_str());
        // Tapped as a player taps it: only where it is the topmost drawn control.
        if (!pilot::CheckedPress("GameShopPilot", buttonObject))
        {
            m_step = 6;
            return;
        }
        std::printf("GameShopPilot: pressed: %s\n", Look(button).c_str());
    }

    // The button's looks that are on: loading, unavailable, owned, busy and the price label's text.
    static std::string Look(ProductButton* button)
    {
        std::string look;
        auto on = [](TE::GameObject* object) { return TE::Object::op_Implicit(object) && object->get_activeSelf(); };
        if (on(button->m_loadingObject))
            look += "loading ";
        if (on(button->m_unavailableObject))
            look += "unavailable ";
        if (on(button->m_ownedObject))
            look += "owned ";
        if (on(button->m_busyObject))
            look += "busy ";
        if (TE::Object::op_Implicit(button->m_priceLabel))
            if (auto* text = button->m_priceLabel->GetComponent<TE::TextMesh>(); TE::Object::op_Implicit(text))
                look += "price " + rt::StringToUtf8(text->get_text());
        return look;
    }

    // The store's next payment waits for ever: the shop's watchdog gives the purchase up.
    void BuyWhatTheStoreNeverAnswers()
    {
        m_step = 3;
        ShopManager* shop = ShopManager::get_Instance();
        std::printf("GameShopPilot: kind %d from the store: balance %d -> %d, shop state %d\n", kStoreKind, m_balance,
                    GameProgress::GetBalance(), shop->GetState());
        if (TE::Object::op_Implicit(m_button))
            std::printf("GameShopPilot: the coin button after its purchase: %s\n", Look(m_button).c_str());
        store::StoreStandIn::SetPaymentOutcome(store::StoreStandIn::Outcome::Wait);
        m_startedAt = TE::Time::get_time();
        shop->Buy(kUnansweredKind);
        std::printf("GameShopPilot: kind %d asked of a store that does not answer: shop state %d\n", kUnansweredKind,
                    shop->GetState());
    }

    // The watchdog gave the purchase up: the shop is idle again and the next store purchase goes through.
    void BuyAgainAfterTheWatchdog()
    {
        m_step = 4;
        ShopManager* shop = ShopManager::get_Instance();
        std::printf("GameShopPilot: kind %d given up after %.0f s: %s, shop state %d, balance %d, "
                    "%d store payment still waiting\n",
                    kUnansweredKind, TE::Time::get_time() - m_startedAt, rt::StringToUtf8(shop->m_lastMessage).c_str(),
                    shop->GetState(), GameProgress::GetBalance(), WaitingPayments());
        store::StoreStandIn::SetPaymentOutcome(store::StoreStandIn::Outcome::Approve);
        s_succeeded = 0;
        m_balance = GameProgress::GetBalance();
        shop->Buy(kStoreKind);
    }

    // The store answers the payment the shop gave up at last: its goods still arrive, nothing is lost.
    void AnswerTheWaitingPayment()
    {
        m_step = 5;
        ShopManager* shop = ShopManager::get_Instance();
        std::printf("GameShopPilot: kind %d again: balance %d -> %d, shop state %d\n", kStoreKind, m_balance,
                    GameProgress::GetBalance(), shop->GetState());
        m_balance = GameProgress::GetBalance();
        const bool answered =
            store::StoreStandIn::CompletePayment(rt::StringToUtf8(shop->GetProductId(kUnansweredKind)), true);
        std::printf("GameShopPilot: the store answers the waiting payment of kind %d: %s\n", kUnansweredKind,
                    answered ? "approved" : "none waiting");
    }

    static int32_t WaitingPayments()
    {
        return static_cast<int32_t>(store::PaymentQueue::DefaultQueue().Transactions().size());
    }
};
} // namespace

void RegisterGameShopPilot(rt::Image* image)
{
    using P = GameShopPilot;
    constexpr uint32_t H = rt::FieldAttr::Private | rt::FieldAttr::NotSerialized;
    rt::ClassBuilder<P, TE::MonoBehaviour>(image, "Demo", "GameShopPilot",
                                           rt::TypeAttr::Public | rt::TypeAttr::Serializable)
        .TORVO_RT_FIELD(P, m_step, H)
        .TORVO_RT_FIELD(P, m_balance, H)
        .TORVO_RT_FIELD(P, m_startedAt, H)
        .TORVO_RT_FIELD(P, m_button, H)
        .constructor<&P::Ctor>()
        .TORVO_RT_METHOD(P, Update);
}
