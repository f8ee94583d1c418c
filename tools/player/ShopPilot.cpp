/*
 * Plays the sample's shop without a player and prints what each step finds as a "ShopPilot:" line.
 * Update waits for the item catalogue, runs an opening part once and from then on calls
 * ScreenStep, a switch over m_step that Next moves forward with a pause of some frames. A full run
 * buys directly from the shop manager and then takes steps 0 to 7 through the shop's screens and
 * the keypad; a codes run skips all that and takes steps 20 to 22 against a server. Answers arrive
 * through delegates, and the steps read them from the pilot's fields. ShopPageStates and
 * BuyThePowerUpPackTwice stand outside the class, so other code can call them too.
 */
#include "tools/player/ShopPilot.h"

#include <cstdio>
#include <cstdlib>
#include <string>

#include "Nimbrel/source/payment/Payment.h"
#include "engine/scripting/api/core/Application.h"
#include "engine/scripting/api/core/Behaviour.h"
#include "engine/scripting/api/core/GameObject.h"
#include "engine/scripting/api/core/Transform.h"
#include "engine/scripting/api/text/Text.h"
#include "game/audio/NotificationScheduler.h"
#include "game/core/EventManager.h"
#include "game/core/GameProgress.h"
#include "game/flow/AssetBundleRecords.h"
#include "game/flow/ItemCatalog.h"
#include "game/flow/PressButton.h"
#include "game/level/shop/ShopKinds.h"
#include "game/level/shop/ShopManager.h"
#include "game/liveops/SessionTimerManager.h"
#include "game/services/OnlineServicesManager.h"
#include "game/services/PurchaseManager.h"
#include "game/ui/shop/ItemListScreen.h"
#include "game/ui/shop/PurchaseDialog.h"
#include "game/ui/shop/RedeemCodePad.h"
#include "game/ui/shop/ShopItemView.h"
#include "platform/runtime/ClassBuilder.h"
#include "platform/runtime/Runtime.h"

namespace
{
namespace TE = TorvoEngine;

rt::String* S(const std::string& text)
{
    return rt::StringNew(text.c_str());
}

// Null may be passed: the results of Find and GetComponent come here untested.
bool Alive(TE::Object* object)
{
    return TE::Object::op_Implicit(object);
}

// The server's time the sample's clock answers: 2026-03-02 12:00, inside the first sale of the sample's
// configuration (2026-03-01 to 2026-03-03) and before the second (from 2026-03-05).
constexpr int64_t kServerTime = 1772452800;

// What an item view shows: its price label, or the marker that is up.
std::string ItemState(ShopItemView* view)
{
    // The first marker that is up wins, in the order loading, unavailable, owned; the label is
    // read only when none is. The label's text comes back in quotes, which keeps a price apart
    // from a marker's name in the log, and "?" means the item has no price part or no text.
    TE::Transform* price = view->get_transform()->Find(S("Price"));
    if (!Alive(price))
        return "?";
    for (const char* marker :
         {ItemListScreen::kLoadingMarker, ItemListScreen::kUnavailableMarker, ItemListScreen::kOwnedMarker})
        if (TE::Transform* m = price->Find(S(marker)); Alive(m) && m->get_gameObject()->get_activeSelf())
            return marker;
    TE::Transform* label = price->Find(S("Label"));
    auto* mesh = Alive(label) ? label->get_gameObject()->GetComponent<TE::TextMesh>() : nullptr;
    return Alive(mesh) ? "\"" + rt::StringToUtf8(mesh->get_text()) + "\"" : "?";
}

struct ShopPilot : TE::MonoBehaviour
{
    // Set when the opening part in Update starts, not when the run is over: from then on each
    // Update goes to the steps.
    bool m_done;
    int32_t m_frame;
    int32_t m_step;
    // The first frame on which the current step may run. A step that returns without moving on
    // leaves it in the past and so is tried again on the next frame.
    int32_t m_stepFrame;
    // Answers to code checks so far. Step 21 takes 0 to mean that none has come yet.
    int32_t m_checks;
    // Looked up in step 0 or step 20 and kept, because later steps show the pad again or read it
    // through this field.
    RedeemCodePad* m_pad;
    // TORVO_SHOP_PART=codes: only the keypad, its code (TORVO_SHOP_CODE) checked and redeemed through the
    // services' code service (a run against the test server).
    bool m_codesOnly;
    // The kind last granted, written by the Granted delegate; step 22 waits for it to leave 0.
    int32_t m_granted;
    // Frames the current keypad step has waited. Steps 20 to 22 share it, so it goes back to 0
    // whenever one of them hands over to the next.
    int32_t m_waited;

    // No field is set here: the start at frame 0 and step 0 rests on the runtime handing out
    // zeroed objects.
    void Ctor() { MonoBehaviour::Ctor(); }
    // Frames the keypad steps wait for the services and the server: a keypad run alone waits long (a
    // fast build runs its frames ahead of the server's answer; the run ends itself once through).
    int32_t CodeWaitFrames() const { return m_codesOnly ? 15000 : 1500; }

    // The handlers that only print are static and need no instance. CodeChecked and Granted write
    // fields the steps wait on, so they are bound to the pilot itself.
    static void Succeeded(int32_t kind) { std::printf("ShopPilot: purchase succeeded: kind %d\n", kind); }
    static void Failed(int32_t kind) { std::printf("ShopPilot: purchase failed: kind %d\n", kind); }
    static void UiEvent(UICommandEvent event)
    {
        if (event.command != 58 && event.command != 59)
            std::printf("ShopPilot: ui event %d\n", event.command);
    }
    static void ShopClosed() { std::printf("ShopPilot: the shop closed\n"); }
    void CodeChecked(rt::String* code, int32_t valid)
    {
        ++m_checks;
        std::printf("ShopPilot: code %s checked: %s\n", rt::StringToUtf8(code).c_str(),
                    valid ? "valid" : "not valid");
    }
    void Granted(int32_t kind)
    {
        m_granted = kind;
        std::printf("ShopPilot: product granted: kind %d\n", kind);
    }
    static void RedeemFailed(rt::String* code, int32_t reason)
    {
        std::printf("ShopPilot: redeeming %s failed: reason %d\n", rt::StringToUtf8(code).c_str(), reason);
    }

    // Asked anew at each step, since the panel's screen is not there before step 0 has opened the
    // shop. The result can be null.
    ItemListScreen* Screen()
    {
        ShopManager* shop = ShopManager::get_Instance();
        return TE::Object::RtIsNull(shop) ? nullptr : rt::As<ItemListScreen>(shop->m_shopPanelScreen);
    }

    void Update()
    {
        ++m_frame;
        if (m_done)
        {
            // The screen's steps, each a few frames after the one before.
            if (m_frame >= m_stepFrame)
                ScreenStep();
            return;
        }
        // Tried again on every frame until the catalogue is loaded; neither the purchases nor the
        // steps begin before that.
        if (!ItemCatalog::IsInstantiated() || !ItemCatalog::get_Instance()->IsLoaded())
            return;
        m_done = true;
        if (!ShopManager::IsInstantiated())
        {
            std::printf("ShopPilot: no shop\n");
            return;
        }
        ShopManager* shop = ShopManager::get_Instance();
        if (const char* part = std::getenv("TORVO_SHOP_PART");
            part != nullptr && std::string(part) == "codes")
        {
            // The purchases below are left out in this mode, so the stock that step 20 prints is
            // the one from before the code, and step 22's figure can be held against it.
            m_codesOnly = true;
            m_step = 20;
            m_stepFrame = m_frame + 1;
            return;
        }
        // Added before the first purchase, so that the results of the purchases below are printed
        // as well.
        ShopManager::add_PurchaseSucceeded(rt::NewDelegate<ShopKindEvent, &ShopPilot::Succeeded>());
        ShopManager::add_PurchaseFailed(rt::NewDelegate<ShopKindEvent, &ShopPilot::Failed>());
        std::printf("ShopPilot: shop state %d, %d identifiers to load, kind 3 is %s\n", shop->GetState(),
                    shop->GetIdentifiersToLoad()->Length(), rt::StringToUtf8(shop->GetProductId(3)).c_str());
        BuyThePowerUpPackTwice("ShopPilot", shop);
        // Kind 36 is one of the kinds StoreAnswers gives a store price to, and that answer comes
        // only in step 1. What is of interest here is the message the shop leaves for a purchase
        // made before it.
        shop->Buy(36);
        std::printf("ShopPilot: kind 36: %s\n", rt::StringToUtf8(shop->m_lastMessage).c_str());
        m_stepFrame = m_frame + 2;
    }

    // Counts from the present frame: Next(3) called in step 0 on frame 100 lets step 1 run on
    // frame 103. The frames between give the screens time to open, close and refresh before they
    // are read.
    void Next(int32_t frames) { ++m_step, m_stepFrame = m_frame + frames; }

    void ScreenStep()
    {
        ShopManager* shop = ShopManager::get_Instance();
        ItemListScreen* screen = Screen();
        switch (m_step)
        {
        case 0:
        {
            // The session clock counts whole seconds: the server's answer needs one behind it.
            SessionTimerManager* timers = SessionTimerManager::get_Instance();
            // Returning without Next keeps step 0 current, and since nothing has been done yet it
            // can be repeated every frame until a full second has passed.
            if (!TE::Object::RtIsNull(timers) && timers->SessionSeconds() < 1.0f)
                return;
            EventManager::AddListener<UICommandEvent>(
                rt::NewDelegate<EventManager::EventHandler<UICommandEvent>, &ShopPilot::UiEvent>());
            // The server's time arrives (a fixed answer: no time server here), on the player's own calendar.
            GameProgress::SetInt(S(SessionTimerManager::kClockOffsetKey), 0, GameProgress::kLocal);
            if (!TE::Object::RtIsNull(timers))
                timers->OnServerTime(kServerTime);
            // The player allows notifications: the sales yet to begin are announced.
            if (NotificationScheduler* n = NotificationScheduler::get_Instance(); !TE::Object::RtIsNull(n))
                n->SetNotificationsEnabled(true, true);
            // The list may not exist when nothing was scheduled, hence the null test in the loop's
            // condition. Notes numbered below 100 are passed over; the rest are printed as sale
            // notifications.
            for (int32_t i = 0; NotificationScheduler::s_scheduled != nullptr &&
                                i < NotificationScheduler::s_scheduled->get_Count();
                 ++i)
            {
                ScheduledNotification* note = NotificationScheduler::s_scheduled->get_Item(i);
                if (note->m_number >= 100)
                    std::printf("ShopPilot: sale notification %d at %s: %s\n", note->m_number,
                                rt::StringToUtf8(note->m_fireDate.ToString(S("yyyy-MM-dd HH:mm"))).c_str(),
                                rt::StringToUtf8(note->m_body).c_str());
            }
            // By the fixed server time the first sale has begun and the second has not, so the
            // line to expect is yes, then no.
            std::printf("ShopPilot: first sale running: %s, second: %s\n",
                        ItemListScreen::IsSaleActive(S("PowerUp")) ? "yes" : "no",
                        ItemListScreen::IsSaleActive(S("CoinPackB")) ? "yes" : "no");
            // The pad is looked up and kept in m_pad before it is hidden; step 7 shows it again
            // through that field without another search.
            if (TE::GameObject* padObject = TE::GameObject::Find(S("Redeem Pad")); Alive(padObject))
                m_pad = padObject->GetComponent<RedeemCodePad>();
            if (Alive(m_pad))
                m_pad->Hide();
            // The store has been asked for its product list and has not answered yet (the sample has no
            // payment service: the pilot answers for the store a step later), so the page opens loading.
            shop->m_state = 2;
            // The alias chooses the page the shop opens on, and ShopClosed is handed along as the
            // closing callback. The state must be set before this call, or the page would not open
            // in its loading look.
            shop->ForwardToPanel(rt::NewDelegate<GameAction, &ShopPilot::ShopClosed>(),
                                 S(ItemListScreen::kConsumableAlias));
            Next(3);
            break;
        }
        case 1:
            // Steps 2 to 6 use the screen without testing it again, so this is the place where a
            // missing one has to be caught.
            if (!Alive(screen))
            {
                std::printf("ShopPilot: no shop screen\n");
                m_done = false, m_step = 100;
                return;
            }
            std::printf("ShopPilot: shop open on page %d (%s), power-ups in stock %d\n",
                        screen->m_currentPage,
                        rt::StringToUtf8((*screen->m_pages)[screen->m_currentPage]->get_name()).c_str(),
                        GameProgress::GetCounterA());
            // Page 0 holds the consumables and page 2 the offers. Both are read here before the
            // store's answer and again in step 2 after it, so the two pairs of lines show what the
            // answer changed.
            std::printf("ShopPilot: consumables: %s\n", ShopPageStates((*screen->m_pages)[0]).c_str());
            std::printf("ShopPilot: offers: %s\n", ShopPageStates((*screen->m_pages)[2]).c_str());
            {
                // The countdown is not part of a page but hangs beside it under the same parent.
                // It is read without a test, so the sample's scene must have a SaleCountdown with
                // a text there.
                TE::GameObject* countdown = (*screen->m_pages)[0]
                                                ->get_transform()
                                                ->get_parent()
                                                ->Find(S("SaleCountdown"))
                                                ->get_gameObject();
                std::printf("ShopPilot: sale countdown \"%s\"\n",
                            rt::StringToUtf8(countdown->GetComponent<TE::TextMesh>()->get_text()).c_str());
            }
            // Called after the loading looks are printed: the other way round, the first pair of
            // lines would already show the answer.
            StoreAnswers(shop);
            Next(2);
            break;
        case 2:
            std::printf("ShopPilot: consumables once the store answered: %s\n",
                        ShopPageStates((*screen->m_pages)[0]).c_str());
            std::printf("ShopPilot: offers once the store answered: %s\n",
                        ShopPageStates((*screen->m_pages)[2]).c_str());
            // The store delivers UnlockA (as the wallet's voucher would): the goods are in and the shop's
            // panel closes. The player opens the shop again on its offers page.
            shop->DeliverProduct(shop->GetProductId(2));
            // The goods go in first and the notice of them second, both with the id of kind 2, the
            // item whose owned marker step 3 looks for. Whether the panel is open is read straight
            // afterwards, before the shop is opened again.
            shop->OnProductDelivered(shop->GetProductId(2));
            std::printf("ShopPilot: after the delivery the shop panel is %s\n",
                        shop->IsShopPanelOpen() ? "open" : "closed");
            shop->ForwardToPanel(rt::NewDelegate<GameAction, &ShopPilot::ShopClosed>(), S("Offers"));
            Next(3);
            break;
        case 3:
            std::printf("ShopPilot: offers after the purchase: %s\n",
                        ShopPageStates((*screen->m_pages)[2]).c_str());
            // The owned marker the screen keeps for UnlockA goes: the next refresh makes it anew.
            if (TE::Transform* item = (*screen->m_pages)[2]->get_transform()->Find(S("Item1")); Alive(item))
                if (TE::Transform* price = item->Find(S(ItemListScreen::kPriceAnchor)); Alive(price))
                    if (TE::Transform* owned = price->Find(S(ItemListScreen::kOwnedMarker)); Alive(owned))
                        TE::Object::DestroyImmediate(owned->get_gameObject());
            // The old marker was destroyed with DestroyImmediate because this refresh follows in
            // the same frame: a marker in the next line must then be a new one and not the old one
            // still waiting to go.
            screen->RefreshItems(0, true);
            std::printf("ShopPilot: offers after their owned marker went: %s\n",
                        ShopPageStates((*screen->m_pages)[2]).c_str());
            // A coin product with too few coins: the consumables page's fourth item (PowerUp2Small) is
            // pressed and its button opens the purchase dialog.
            if (TE::Transform* item = (*screen->m_pages)[0]->get_transform()->Find(S("Item4")); Alive(item))
                if (auto* button = item->get_gameObject()->GetComponent<PressButton>(); Alive(button))
                    button->Activate();
            // The balance goes back to the 150 coins BuyThePowerUpPackTwice set. Raising that
            // figure could end the shortage that step 4 needs to reach the currency page.
            if (Alive(screen->m_purchaseDialog))
                std::printf("ShopPilot: purchase dialog: price %d, amount %d, balance %d\n",
                            screen->m_purchaseDialog->get_Price(), screen->m_purchaseDialog->get_Amount(),
                            GameProgress::GetBalance());
            Next(2);
            break;
        case 4:
            // The dialog's buy button.
            if (Alive(screen->m_purchaseDialog))
                screen->m_purchaseDialog->OnConfirm();
            // Read in the same frame as the press, so it shows what the confirmation does at once.
            // The panel is tested before its object is asked, as it may not exist.
            std::printf("ShopPilot: short balance: currency page %s, shop %s\n",
                        Alive(screen->m_subPanel) && screen->m_subPanel->get_gameObject()->get_activeSelf()
                            ? "open"
                            : "closed",
                        screen->get_gameObject()->get_activeSelf() ? "shown" : "hidden");
            Next(3);
            break;
        case 5:
            // The currency page is a panel of its own and not in m_pages, but ShopPageStates takes
            // any object with item views below it. Step 4 must have brought the panel up, since it
            // is used here without a test.
            std::printf("ShopPilot: currency page: %s\n",
                        ShopPageStates(screen->m_subPanel->get_gameObject()).c_str());
            // The currency page's close button.
            screen->m_subPanel->Close();
            std::printf("ShopPilot: currency page closed: shop %s, purchase dialog %s\n",
                        screen->get_gameObject()->get_activeSelf() ? "shown" : "hidden",
                        Alive(screen->m_purchaseDialog) && screen->m_purchaseDialog->get_IsOpen()
                            ? "open again"
                            : "not open");
            Next(2);
            break;
        // Closing the currency page may have brought the purchase dialog back, so the dialog is
        // closed first and the shop's screen after it.
        case 6:
            if (Alive(screen->m_purchaseDialog))
                screen->m_purchaseDialog->Close();
            screen->Close();
            Next(2);
            break;
        case 7:
        {
            // The redeem keypad: a code typed key by key.
            RedeemCodePad* pad = m_pad;
            if (!Alive(pad))
            {
                std::printf("ShopPilot: no keypad\n");
                m_step = 100;
                return;
            }
            // Moving on first changes nothing for the rest of this step, which runs to its end in
            // the same call.
            Next(1);
            pad->get_gameObject()->SetActive(true);
            // Steps 7 and 20 both add these listeners, but a run passes through only one of the
            // two, so an answer is counted once.
            ShopManager::add_CodeChecked(rt::NewDelegate<ShopCodeEvent, &ShopPilot::CodeChecked>(this));
            ShopManager::add_RedeemFailed(rt::NewDelegate<ShopCodeEvent, &ShopPilot::RedeemFailed>());
            // Each character by its key's button (a twelfth is one too many).
            for (char c : std::string("K7P2A9S4Q1ZW"))
                PressKey(pad, std::string(1, c));
            // With the twelfth key refused the pad reads K7P2A9S4Q1Z, without the W. The count
            // covers only checks answered while the keys were being pressed, as nothing is waited
            // for here.
            std::printf("ShopPilot: keypad shows \"%s\", checked %d time(s)\n",
                        rt::StringToUtf8(pad->get_Code()).c_str(), m_checks);
            // The keypad's confirm button.
            if (TE::Transform* confirm = pad->get_transform()->Find(S("Redeem Confirm")); Alive(confirm))
                confirm->get_gameObject()->GetComponent<PressButton>()->Activate();
            std::printf("ShopPilot: keypad %s, message %s\n",
                        pad->get_gameObject()->get_activeSelf() ? "open" : "closed",
                        pad->m_lastMessage != nullptr ? rt::StringToUtf8(pad->m_lastMessage).c_str()
                                                      : "none");
            break;
        }
        case 20:
        {
            // The keypad once the purchase manager and the services' code service are ready.
            hxn::Payment* codes = OnlineServicesManager::get_SdkPayment();
            // Both services must exist and be ready; the null tests stand before the calls, so a
            // service that has not been made yet just counts as not ready.
            const bool ready = shop->m_purchaseManager != nullptr && shop->m_purchaseManager->get_IsReady() &&
                               codes != nullptr && codes->isInitialized();
            // Only the codes run comes here, so the limit is 15000: the step returns 14999 times
            // at most, and on the next try it goes on with ready still false and prints "no".
            if (!ready && ++m_waited < CodeWaitFrames())
                return;
            std::printf("ShopPilot: purchase manager and code service ready: %s, power-ups in stock %d\n",
                        ready ? "yes" : "no", GameProgress::GetCounterA());
            if (TE::GameObject* padObject = TE::GameObject::Find(S("Redeem Pad")); Alive(padObject))
                m_pad = padObject->GetComponent<RedeemCodePad>();
            if (!ready || !Alive(m_pad))
            {
                m_step = 100;
                return;
            }
            m_pad->get_gameObject()->SetActive(true);
            ShopManager::add_CodeChecked(rt::NewDelegate<ShopCodeEvent, &ShopPilot::CodeChecked>(this));
            ShopManager::add_RedeemFailed(rt::NewDelegate<ShopCodeEvent, &ShopPilot::RedeemFailed>());
            ShopManager::add_ProductGranted(rt::NewDelegate<ShopKindEvent, &ShopPilot::Granted>(this));
            // Without TORVO_SHOP_CODE no key is pressed, and the pad is printed as it stands.
            const char* code = std::getenv("TORVO_SHOP_CODE");
            for (char c : std::string(code != nullptr ? code : ""))
                PressKey(m_pad, std::string(1, c));
            std::printf("ShopPilot: keypad shows \"%s\"\n", rt::StringToUtf8(m_pad->get_Code()).c_str());
            // Gives the next step its full wait, whatever this one has used up.
            m_waited = 0;
            Next(1);
            break;
        }
        case 21:
            // The check's answer comes from the server; then the keypad's confirm button.
            if (m_checks == 0 && ++m_waited < CodeWaitFrames())
                return;
            // Reached with the first answer or when the wait has run out; 0 in this line therefore
            // means that no answer came in time. The code is confirmed either way.
            std::printf("ShopPilot: checked %d time(s)\n", m_checks);
            if (TE::Transform* confirm = m_pad->get_transform()->Find(S("Redeem Confirm")); Alive(confirm))
                confirm->get_gameObject()->GetComponent<PressButton>()->Activate();
            m_waited = 0;
            Next(1);
            break;
        // Either outcome ends the wait: a granted product, reported through Granted, or a message
        // on the pad. If neither comes, the frame limit does, and the line below shows the message
        // as none.
        case 22:
            if (m_granted == 0 && m_pad->m_lastMessage == nullptr && ++m_waited < CodeWaitFrames())
                return;
            std::printf("ShopPilot: keypad %s, message %s, power-ups in stock %d\n",
                        m_pad->get_gameObject()->get_activeSelf() ? "open" : "closed",
                        m_pad->m_lastMessage != nullptr ? rt::StringToUtf8(m_pad->m_lastMessage).c_str()
                                                        : "none",
                        GameProgress::GetCounterA());
            // The keypad run alone ends the player once its code is through.
            if (m_codesOnly)
                TE::Application::Quit();
            // Quit does not leave this function, so the step still moves on; should another frame
            // come, it finds step 23 and not this one again.
            Next(1);
            break;
        default:
            // The end of both runs: steps 8 and 23 land here, and so does 100, which the steps use
            // to give up. The next step is put off to frame 1073741824, which leaves Update with
            // nothing to do but count.
            m_stepFrame = 1 << 30;
            break;
        }
    }

    // Presses the pad's key that shows the character.
    static void PressKey(RedeemCodePad* pad, const std::string& character)
    {
        TE::Transform* t = pad->get_transform();
        // Only direct children are looked at. A key needs its button on the child itself, while
        // its text may sit anywhere below and may be inactive. The first key whose whole text
        // equals the character is pressed; with no match a line is printed and the typing goes on
        // with the next character.
        for (int32_t i = 0; i < t->get_childCount(); ++i)
        {
            TE::GameObject* key = t->GetChild(i)->get_gameObject();
            auto* mesh = key->GetComponentInChildren<TE::TextMesh>(true);
            auto* button = key->GetComponent<PressButton>();
            if (Alive(mesh) && Alive(button) && rt::StringToUtf8(mesh->get_text()) == character)
            {
                button->Activate();
                return;
            }
        }
        std::printf("ShopPilot: no key %s\n", character.c_str());
    }

    // The store's product list as the store answers it (the player has no payment service yet).
    static void StoreAnswers(ShopManager* shop)
    {
        // Plays the store's part: one record for each kind in the table, all handed over in a
        // single call as one answer. The ids come from the shop itself, so they match the ones it
        // looks products up by. Kind 2's price carries bold tags, and the item states printed in
        // step 2 show what becomes of them.
        auto* list = rt::NewObject<rt::List<ProductRecord*>>();
        const std::pair<int32_t, const char*> prices[] = {{2, "<b>2,99 \xE2\x82\xAC</b>"},
                                                          {23, "4,99 \xE2\x82\xAC"},
                                                          {36, "0,99 \xE2\x82\xAC"},
                                                          {37, "1,99 \xE2\x82\xAC"},
                                                          {38, "4,99 \xE2\x82\xAC"}};
        for (const auto& [kind, price] : prices)
        {
            auto* record = rt::NewObject<ProductRecord>();
            record->m_id = shop->GetProductId(kind);
            record->m_name = S(shop::KindName(kind));
            record->m_price = S(price);
            // An empty dictionary and not null: the record has provider data, with nothing in it.
            record->m_providerData = rt::NewObject<rt::Dictionary<rt::String*, rt::String*>>();
            record->m_productType = kind == 2 || kind == 23 ? 1 : 0;
            list->Add(record);
        }
        shop->OnProductsLoaded(list);
    }
};
} // namespace

std::string ShopPageStates(TorvoEngine::GameObject* page)
{
    std::string out;
    int count = 0;
    // Inactive views are included, because a page is also read while another one is showing. No
    // views at all give "0 items: ".
    auto* views = page->GetComponentsInChildren(TE::TypeOf<ShopItemView>(), true);
    for (int32_t i = 0; views != nullptr && i < views->Length(); ++i)
    {
        auto* view = rt::As<ShopItemView>((*views)[i]);
        // The count is tested before it goes up, so the first item gets no comma: two views give
        // "2 items: ", then name and state twice with one comma between them.
        out += (count++ ? ", " : "") + std::string(shop::KindName(view->m_productId)) + " " + ItemState(view);
    }
    return std::to_string(count) + " items: " + out;
}

// Overwrites the balance with 150, so call it only where the old one may be lost. The second
// purchase is meant to fall short, which takes a price above 75 and up to 150: at 100, say, the
// first leaves 50 and the second cannot be paid. The stock is printed as a difference, so what was
// there before does not matter.
void BuyThePowerUpPackTwice(const char* who, ShopManager* shop)
{
    GameProgress::SetBalance(150);
    const int32_t powerUps = GameProgress::GetCounterA();
    shop->Buy(3);
    std::printf("%s: bought kind 3 for %d: balance 150 -> %d, power-up 1 +%d\n", who, shop->GetCoinPrice(3),
                GameProgress::GetBalance(), GameProgress::GetCounterA() - powerUps);
    shop->Buy(3);
    std::printf("%s: kind 3 again: balance %d\n", who, GameProgress::GetBalance());
}

void RegisterShopPilot(rt::Image* image)
{
    using P = ShopPilot;
    // Each field of the pilot has its line below, marked private and not serialized: they hold the
    // state of a run and are not settings for a scene to fill in.
    constexpr uint32_t H = rt::FieldAttr::Private | rt::FieldAttr::NotSerialized;
    rt::ClassBuilder<P, TE::MonoBehaviour>(image, "Demo", "ShopPilot",
                                           rt::TypeAttr::Public | rt::TypeAttr::Serializable)
        .TORVO_RT_FIELD(P, m_done, H)
        .TORVO_RT_FIELD(P, m_frame, H)
        .TORVO_RT_FIELD(P, m_step, H)
        .TORVO_RT_FIELD(P, m_stepFrame, H)
        .TORVO_RT_FIELD(P, m_checks, H)
        .TORVO_RT_FIELD(P, m_pad, H)
        .TORVO_RT_FIELD(P, m_codesOnly, H)
        .TORVO_RT_FIELD(P, m_granted, H)
        .TORVO_RT_FIELD(P, m_waited, H)
        .constructor<&P::Ctor>()
        .TORVO_RT_METHOD(P, Update);
}
