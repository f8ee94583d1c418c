// Buying from the shop screen: store products go to the shop service under the blocking overlay (UI
// events 58 and 59); coin products are confirmed in the purchase dialog, whose confirm with a short
// balance opens the currency page, hides the screen meanwhile and shows the dialog again afterwards
// (made anew from the remembered arguments when it was destroyed meanwhile, skipped when the shop is
// gone). Product 42 has its own offer dialog, made once. Also the restore buttons and the badges the
// configuration puts on the screen's buttons.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/scripting/api/core/GameObject.h"
#include "engine/scripting/api/core/Logging.h"
#include "engine/scripting/api/core/Transform.h"
#include "engine/scripting/api/rendering/Camera.h"
#include "engine/scripting/api/text/Text.h"
#include "game/core/EventManager.h"
#include "game/core/GameConstants.h"
#include "game/core/GameProgress.h"
#include "game/flow/AssetBundleRecords.h"
#include "game/flow/ItemCatalog.h"
#include "game/level/shop/ShopKinds.h"
#include "game/level/shop/ShopManager.h"
#include "game/ui/DialogWindow.h"
#include "game/ui/GameConfiguration.h"
#include "game/ui/GameData.h"
#include "game/ui/LayerUtil.h"
#include "game/ui/TextMeshHelper.h"
#include "game/ui/shop/ItemListScreen.h"
#include "game/ui/screens/ModalPanel.h"
#include "game/ui/shop/PurchaseDialog.h"
#include "platform/runtime/ClassBuilder.h"
#include "platform/runtime/lib/Text.h"

namespace TE = TorvoEngine;

namespace shop_buying
{
// Carries a shop item from the press to the purchase and puts the configured badges in place.
// BuyProduct is where the paths part: product 42 gets its offer dialog, a coin product the balance
// can't pay for leads to the currency page, and the rest reach ShopManager::Buy once they have a
// price text. Results come back through the events hooked up in SubscribeStoreEvents.
// ShowPurchaseDialog stands before that path and keeps its arguments in the m_dialog fields, which
// the confirm and close handlers read later. Since engine objects can be destroyed between such
// callbacks, they are tested with BuyAlive before use.
rt::String* BuyS(const char* text)
{
    return rt::StringNew(text);
}

// False for null and also for an object the engine has destroyed while a pointer to it remains,
// which a plain pointer test would miss.
bool BuyAlive(TE::Object* object)
{
    return TE::Object::op_Implicit(object);
}

// Gives null when the game's data is not a GameData, so callers test the result before they read a
// prefab from it.
GameData* BuyData()
{
    return rt::As<GameData>(GameBehaviour::get_GameData());
}

// The catalogue record's text of a coin product (what the purchase dialog calls the item); empty when
// the catalogue has no record for it.
rt::String* CatalogueItemText(int32_t product)
{
    ShopManager* shop = ShopManager::get_Instance();
    ItemCatalog* catalogue = ItemCatalog::get_Instance();
    if (TE::Object::RtIsNull(shop) || TE::Object::RtIsNull(catalogue) || catalogue->m_catalog == nullptr)
        return rt::StringEmpty();
    // The catalogue is keyed by the entry name the shop gives for the product, not by the product
    // number, so a product without a name is turned away before the lookup.
    rt::String* id = shop->CatalogueEntryName(product);
    ItemCatalogEntry* entry = nullptr;
    if (id == nullptr || !catalogue->m_catalog->TryGetValue(id, &entry) || entry == nullptr ||
        entry->m_name == nullptr)
        return rt::StringEmpty();
    return entry->m_name;
}

// The balance test of one coin price.
struct BalanceTest : rt::Object
{
    int32_t m_price;
    void Ctor() {}
    // Reads the balance anew at each call, so coins gained while the dialog is open count. A
    // balance equal to the price is enough: price 50 with balance 50 passes, 49 does not.
    bool Affordable() { return GameProgress::GetBalance() >= m_price; }
};
// The popup of a restore panel (it opens and closes with its events, input lock and back key), or null.
ModalPanel* RestorePopup(TE::GameObject* panel)
{
    if (!BuyAlive(panel))
        return nullptr;
    auto* popup = panel->GetComponent<ModalPanel>();
    // Turns a destroyed popup into a real null, which lets callers test the result with a plain
    // pointer check.
    return BuyAlive(popup) ? popup : nullptr;
}

} // namespace shop_buying

using namespace shop_buying;

// Gives -1 for an empty name and otherwise whatever shop::ParseKind finds; callers take any
// negative result as "no such product" and stop.
int32_t ItemListScreen::ParseProduct(rt::String* name)
{
    if (rt::StringLength(name) == 0)
        return -1;
    return shop::ParseKind(rt::StringToUtf8(name).c_str());
}

// Maps ranges of product numbers, each with its later additions, to one of seven shared
// description keys. Product 9 lies in 8 to 12 and gets index 1, as does 44; product 23 is in no
// range and gets the empty string. kDescriptionKeys must therefore hold at least seven entries, in
// this order.
rt::String* ItemListScreen::GetProductDescriptionKey(int32_t p)
{
    int32_t index = -1;
    if ((p >= 3 && p <= 7) || p == 43)
        index = 0;
    else if ((p >= 8 && p <= 12) || p == 44)
        index = 1;
    else if ((p >= 13 && p <= 17) || p == 45)
        index = 2;
    else if ((p >= 18 && p <= 22) || p == 46)
        index = 3;
    else if ((p >= 24 && p <= 26) || p == 41)
        index = 4;
    else if ((p >= 31 && p <= 35) || p == 47)
        index = 5;
    else if (p == 48 || p == 51)
        index = 6;
    return index < 0 ? rt::StringEmpty() : BuyS(kDescriptionKeys[index]);
}

// Runs at every BuyProduct, so the flag is what keeps a second press from adding the handlers
// again and having each of them run twice per purchase.
void ItemListScreen::SubscribeStoreEvents()
{
    if (m_storeEventsSubscribed)
        return;
    ShopManager::add_PurchaseSucceeded(
        rt::NewDelegate<ShopKindEvent, &ItemListScreen::OnPurchaseSucceeded>(this));
    ShopManager::add_PurchaseSucceeded(
        rt::NewDelegate<ShopKindEvent, &ItemListScreen::HidePurchaseOverlay>(this));
    ShopManager::add_PurchaseFailed(
        rt::NewDelegate<ShopKindEvent, &ItemListScreen::HidePurchaseOverlay>(this));
    ShopManager::add_RestoreCompleted(
        rt::NewDelegate<ShopBoolEvent, &ItemListScreen::OnRestoreFinished>(this));
    m_storeEventsSubscribed = true;
}

// Builds new delegates for the removal, which relies on the events matching a handler by its
// target and method. Each add in SubscribeStoreEvents needs its counterpart here; a handler left
// behind would still be called on this screen.
void ItemListScreen::UnsubscribeStoreEvents()
{
    if (!m_storeEventsSubscribed)
        return;
    ShopManager::remove_PurchaseSucceeded(
        rt::NewDelegate<ShopKindEvent, &ItemListScreen::OnPurchaseSucceeded>(this));
    ShopManager::remove_PurchaseSucceeded(
        rt::NewDelegate<ShopKindEvent, &ItemListScreen::HidePurchaseOverlay>(this));
    ShopManager::remove_PurchaseFailed(
        rt::NewDelegate<ShopKindEvent, &ItemListScreen::HidePurchaseOverlay>(this));
    ShopManager::remove_RestoreCompleted(
        rt::NewDelegate<ShopBoolEvent, &ItemListScreen::OnRestoreFinished>(this));
    m_storeEventsSubscribed = false;
}

// Goes through the product's name so that a press by number takes the same route as one by name. A
// number without a name becomes null.
void ItemListScreen::OnShopItemPressed(int32_t product)
{
    const char* name = shop::KindName(product);
    BuyProduct(name != nullptr ? BuyS(name) : nullptr);
}

void ItemListScreen::BuyProduct(rt::String* name)
{
    SubscribeStoreEvents();
    const int32_t product = ParseProduct(name);
    if (product < 0)
        return;
    ShopManager* shop = ShopManager::get_Instance();
    // Tested ahead of the shop check because the offer dialog can open without a shop; it then
    // shows an amount of 0.
    if (product == 42)
    {
        OpenSpecialOffer();
        return;
    }
    if (TE::Object::RtIsNull(shop))
        return;
    // Comes before the price text and the overlay, so a short balance never raises the overlay for
    // a purchase that isn't sent.
    if (OfferCoinsWhenShort(product))
        return;
    // Without a price text the product can't be sold yet: this press only asks for the products
    // and redraws the items, with neither overlay nor Buy.
    if (rt::StringLength(GetPriceText(product)) == 0)
    {
        m_awaitingProducts = true;
        shop->RequestProducts();
        RefreshItems(0, false);
        return;
    }
    // The overlay goes up before Buy. If Buy reported its result during the call, the opposite
    // order would hide the overlay first and then leave it showing.
    ShowPurchaseOverlay();
    shop->Buy(product);
}

// Returns true when it has dealt with the press by opening the currency page, and the caller must
// then not buy. With price 100 and balance 60 the page opens; with balance 100, a price of 0 or a
// store product it returns false and the purchase goes on.
bool ItemListScreen::OfferCoinsWhenShort(int32_t product)
{
    ShopManager* shop = ShopManager::get_Instance();
    if (TE::Object::RtIsNull(shop) || shop::IsStoreKind(product))
        return false;
    const int32_t price = shop->GetCoinPrice(product);
    const int32_t balance = GameProgress::GetBalance();
    if (price <= 0 || balance >= price)
        return false;
    // The page is opened before the notice is written, because the notice goes to m_subPanel and
    // is dropped when there is no such panel.
    Open(nullptr, BuyS(kCurrencyPage));
    ShowShortBalance(price, balance);
    return true;
}

void ItemListScreen::ShowShortBalance(int32_t price, int32_t balance)
{
    // Also handles a balance that has caught up with the price: the old notice is wiped, and
    // SetCurrencyNotice resets the panel's short price along with it.
    if (balance >= price)
    {
        TE::Debug::Log(BuyS(("Shop: the balance of " + std::to_string(balance) + " covers the price of " +
                             std::to_string(price) + " now")
                                .c_str()));
        SetCurrencyNotice("");
        return;
    }
    char notice[128];
    // snprintf cuts the text at 127 characters plus the terminator, so a longer format loses its
    // end rather than overrunning the buffer.
    std::snprintf(notice, sizeof notice, kShortBalanceFormat, price, balance);
    TE::Debug::Log(BuyS(("Shop: " + std::string(notice)).c_str()));
    SetCurrencyNotice(notice);
    if (BuyAlive(m_subPanel))
    {
        // Only a panel without an owner is claimed; an owner set earlier stays.
        if (m_subPanel->m_owner == nullptr)
            m_subPanel->m_owner = this;
        // Must follow SetCurrencyNotice, which sets m_shortPrice to 0 on every call; stored
        // earlier, the price would be lost.
        m_subPanel->m_shortPrice = price;
        m_subPanel->m_shortBalance = balance;
    }
}

void ItemListScreen::SetCurrencyNotice(const char* text)
{
    if (!BuyAlive(m_subPanel))
        return;
    // Reset before the notice child is looked up, so the price is cleared even on a panel that has
    // no such child.
    m_subPanel->m_shortPrice = 0;
    TE::Transform* child = m_subPanel->get_transform()->Find(BuyS(kNoticeChild));
    if (!BuyAlive(child))
        return;
    if (auto* mesh = child->get_gameObject()->GetComponent<TE::TextMesh>(); BuyAlive(mesh))
        mesh->set_text(BuyS(text));
}

void ItemListScreen::OpenSpecialOffer()
{
    // Text, amount and confirm handler are set only while the dialog is being made; later calls
    // find it alive and just open it again.
    if (!BuyAlive(m_specialOfferDialog))
    {
        GameData* data = BuyData();
        if (data == nullptr || !BuyAlive(data->m_specialOfferDialogPrefab))
            return;
        auto* made = rt::As<TE::GameObject>(TE::Object::Instantiate(data->m_specialOfferDialogPrefab));
        if (!BuyAlive(made))
            return;
        // Placed under the screen's parent, beside the screen rather than inside it, so hiding the
        // screen's own object does not hide the offer.
        made->get_transform()->SetParent(get_transform()->get_parent(), false);
        made->get_transform()->set_localPosition(TE::Vector3{0.0f, 0.0f, -8.0f});
        m_specialOfferDialog = made->GetComponent<DialogWindow>();
        if (BuyAlive(m_specialOfferDialog))
        {
            // Every formatted label under the offer's text tells the offer's amount in its own words.
            if (TE::Transform* offer = made->get_transform()->Find(BuyS(kOfferTextChild)); BuyAlive(offer))
            {
                ShopManager* shop = ShopManager::get_Instance();
                const int32_t amount = TE::Object::RtIsNull(shop) ? 0 : shop->GetAmount(42);
                // The true includes labels on inactive objects, so one that is switched on later
                // already has its text.
                rt::Array<TE::Component*>* labels = offer->get_gameObject()->GetComponentsInChildren(
                    TE::TypeOf<FormattedTextLabel>(), true);
                for (int32_t i = 0; labels != nullptr && i < labels->Length(); ++i)
                {
                    auto* arguments = rt::NewArray<rt::Object*>(1);
                    (*arguments)[0] = rt::BoxValue<int32_t>(amount);
                    rt::Cast<FormattedTextLabel>((*labels)[i])
                        ->SetFormatted(BuyS(kOfferFormat), BuyS(kOfferTextKey), arguments);
                }
            }
            m_specialOfferDialog->SetText(GetPriceText(42));
            m_specialOfferDialog->SetConfirmedHandler(
                rt::NewDelegate<DialogNotification, &ItemListScreen::OnSpecialOfferConfirmed>(this));
        }
    }
    if (BuyAlive(m_specialOfferDialog))
        m_specialOfferDialog->Open();
}

// Calls Buy directly, since BuyProduct would answer product 42 by opening this same dialog again.
void ItemListScreen::OnSpecialOfferConfirmed()
{
    ShowPurchaseOverlay();
    if (ShopManager* shop = ShopManager::get_Instance(); !TE::Object::RtIsNull(shop))
        shop->Buy(42);
    if (BuyAlive(m_specialOfferDialog))
        m_specialOfferDialog->Close();
}

void ItemListScreen::ShowPurchaseOverlay()
{
    if (BuyAlive(m_purchaseOverlay))
    {
        // Moved beside the screen with its world position kept, so the overlay stays visible if
        // the screen's object is deactivated during the purchase.
        m_purchaseOverlay->get_transform()->SetParent(get_transform()->get_parent(), true);
        m_purchaseOverlay->SetActive(true);
    }
    // Sent even when there is no overlay object, as is its counterpart 59 in HidePurchaseOverlay,
    // so listeners get the pair either way.
    EventManager::Send<UICommandEvent>(UICommandEvent{58});
}

// Serves both the success and the failure event; the product number is not needed, as there is one
// overlay for all purchases.
void ItemListScreen::HidePurchaseOverlay(int32_t)
{
    if (BuyAlive(m_purchaseOverlay))
        m_purchaseOverlay->SetActive(false);
    EventManager::Send<UICommandEvent>(UICommandEvent{59});
}

void ItemListScreen::OnPurchaseSucceeded(int32_t)
{
    RefreshCounters();
    // The coroutine is started on an object that is active in the hierarchy. When neither the
    // screen nor the sub panel is, only the counters are refreshed.
    if (get_gameObject()->get_activeInHierarchy())
        StartCoroutine(RefreshItemsNextFrame());
    else if (BuyAlive(m_subPanel) && m_subPanel->get_gameObject()->get_activeInHierarchy())
        // The sub panel open without the screen (the currency page opened from another screen) follows
        // the purchase too: the same refresh a frame later, waited for on the panel.
        m_subPanel->StartCoroutine(RefreshItemsNextFrame());
}

// Yields once and then refreshes this screen's items, also when the sub panel is the object that
// runs the coroutine.
rt::Iterator ItemListScreen::RefreshItemsNextFrame()
{
    co_yield nullptr;
    RefreshItems(0, false);
}

// Only a failed restore is announced here, through the shop's error dialog; success passes without
// a message.
void ItemListScreen::OnRestoreFinished(bool success)
{
    if (!success)
        if (ShopManager* shop = ShopManager::get_Instance(); !TE::Object::RtIsNull(shop))
            shop->ShowErrorDialog(BuyS(kStoreErrorKey));
}

void ItemListScreen::ShowRestorePanel()
{
    if (ModalPanel* popup = RestorePopup(m_restorePanel))
        popup->Open();
}

void ItemListScreen::ConfirmRestore()
{
    if (ShopManager* shop = ShopManager::get_Instance(); !TE::Object::RtIsNull(shop))
        shop->Restore();
    if (ModalPanel* popup = RestorePopup(m_restorePanel))
        popup->Close();
    // Besides the screen's own panel, a restore panel found by name in the scene is closed, which
    // covers one that m_restorePanel does not refer to.
    if (ModalPanel* global = RestorePopup(TE::GameObject::Find(BuyS(kRestorePanelName))))
        global->Close();
}

// Looks up price, description and item text from the product name, so callers pass only what the
// shop can't tell. An unknown name opens nothing.
void ItemListScreen::OpenPurchaseDialog(rt::String* name, rt::String* icon, rt::String* secondText,
                                        int32_t amount, GameAction* finished)
{
    const int32_t product = ParseProduct(name);
    if (product < 0)
        return;
    ShopManager* shop = ShopManager::get_Instance();
    const int32_t price = TE::Object::RtIsNull(shop) ? 0 : shop->GetCoinPrice(product);
    auto* test = rt::NewObject<BalanceTest>();
    test->m_price = price;
    GameData* data = BuyData();
    // Records which of the two dialogs is showing, so OnCurrencyPageClosed knows which opener to
    // call if it has to make the dialog again.
    m_dialogSimple = false;
    ShowPurchaseDialog(data != nullptr ? data->m_purchaseDialogPrefab : nullptr, name, icon, secondText,
                       GetProductDescriptionKey(product), CatalogueItemText(product), price, amount,
                       rt::NewDelegate<AffordableTest, &BalanceTest::Affordable>(test), finished);
}

// Same dialog flow with the simple prefab, but without icon, second text, amount or finished
// callback; their empty values replace those remembered from an earlier dialog.
void ItemListScreen::OpenSimplePurchaseDialog(rt::String* name)
{
    const int32_t product = ParseProduct(name);
    if (product < 0)
        return;
    ShopManager* shop = ShopManager::get_Instance();
    const int32_t price = TE::Object::RtIsNull(shop) ? 0 : shop->GetCoinPrice(product);
    auto* test = rt::NewObject<BalanceTest>();
    test->m_price = price;
    GameData* data = BuyData();
    ShowPurchaseDialog(data != nullptr ? data->m_simplePurchaseDialogPrefab : nullptr, name,
                       rt::StringEmpty(), rt::StringEmpty(), GetProductDescriptionKey(product),
                       CatalogueItemText(product), price, 0,
                       rt::NewDelegate<AffordableTest, &BalanceTest::Affordable>(test), nullptr);
    m_dialogSimple = true;
}

void ItemListScreen::ShowPurchaseDialog(TE::GameObject* prefab, rt::String* name, rt::String* icon,
                                        rt::String* secondText, rt::String* descriptionKey,
                                        rt::String* itemText, int32_t price, int32_t amount,
                                        AffordableTest* affordable, GameAction* finished)
{
    // The prefab matters only when no dialog is alive; otherwise the present one is filled with
    // the new values.
    if (BuyAlive(prefab) && !BuyAlive(m_purchaseDialog))
    {
        TE::Camera* camera = get_MainCamera();
        TE::Vector3 at{0.0f, 0.0f, 0.0f};
        // Five units along the camera's view: a camera at (0, 0, -10) looking along +z puts the
        // dialog at (0, 0, -5). Without a camera it is made at the origin.
        if (BuyAlive(camera))
            at = camera->get_transform()->get_position() + camera->get_transform()->get_forward() * 5.0f;
        auto* made =
            rt::As<TE::GameObject>(TE::Object::Instantiate(prefab, at, TE::Quaternion::get_identity()));
        if (BuyAlive(made))
        {
            m_purchaseDialog = rt::As<PurchaseDialog>(made->GetComponent<PurchaseDialog>());
            // Closed before add_Closed is called below, so this first close of a new dialog can't
            // run OnPurchaseDialogClosed and its finished callback.
            if (BuyAlive(m_purchaseDialog))
                m_purchaseDialog->Close();
        }
    }
    if (!BuyAlive(m_purchaseDialog))
        return;
    // Kept for OnPurchaseConfirmed and for making the dialog again. The price is not among them:
    // the openers ask the shop for it anew.
    m_dialogProduct = name;
    m_dialogIcon = icon;
    m_dialogSecondText = secondText;
    m_dialogAmount = amount;
    m_dialogFinished = finished;
    m_dialogAffordable = affordable;
    m_purchaseDialog->set_Amount(amount);
    m_purchaseDialog->set_IconName(icon);
    m_purchaseDialog->set_SecondText(secondText);
    m_purchaseDialog->set_Price(price);
    m_purchaseDialog->set_PanelSelector(nullptr);
    m_purchaseDialog->set_DescriptionKey(descriptionKey);
    m_purchaseDialog->set_ItemText(itemText);
    m_purchaseDialog->Open();
    // Remembers the screen's own active flag, so that only a screen that was showing is hidden for
    // the currency page and brought back after it.
    m_dialogWasActive = get_gameObject()->get_activeSelf();
    m_purchaseDialog->SetConfirmedHandler(
        rt::NewDelegate<DialogNotification, &ItemListScreen::OnPurchaseConfirmed>(this));
    m_purchaseDialog->add_Closed(
        rt::NewDelegate<DialogNotification, &ItemListScreen::OnPurchaseDialogClosed>(this));
}

// Buys the remembered product if the balance covers it at this moment; otherwise sends the player
// to the currency page, with OnCurrencyPageClosed as the way back.
void ItemListScreen::OnPurchaseConfirmed()
{
    if (m_dialogAffordable != nullptr && m_dialogAffordable->Invoke())
    {
        BuyProduct(m_dialogProduct);
        return;
    }
    if (ShopManager* shop = ShopManager::get_Instance(); !TE::Object::RtIsNull(shop))
    {
        shop->ForwardToPanel(rt::NewDelegate<GameAction, &ItemListScreen::OnCurrencyPageClosed>(this),
                             BuyS(kCurrencyPage));
        if (m_dialogWasActive)
            get_gameObject()->SetActive(false);
    }
    // Closed only after the currency page was asked for: OnPurchaseDialogClosed keeps the dialog
    // while the sub panel is active and destroys it otherwise.
    if (BuyAlive(m_purchaseDialog))
        m_purchaseDialog->Close();
}

void ItemListScreen::OnCurrencyPageClosed()
{
    // The shop may be gone by now: then there is nothing to show again.
    if (!BuyAlive(this))
        return;
    // The screen comes back before the dialog does, because ShowPurchaseDialog records the
    // screen's active flag again and would otherwise note it as hidden.
    if (m_dialogWasActive)
        get_gameObject()->SetActive(true);
    if (BuyAlive(m_purchaseDialog))
    {
        m_purchaseDialog->Open();
        return;
    }
    // The dialog was destroyed when it closed: it is made again from the remembered arguments.
    if (m_dialogSimple)
        OpenSimplePurchaseDialog(m_dialogProduct);
    else
        OpenPurchaseDialog(m_dialogProduct, m_dialogIcon, m_dialogSecondText, m_dialogAmount,
                           m_dialogFinished);
}

// Runs the caller's finished callback first, even if the dialog object is already gone, and then
// decides whether the dialog is kept or destroyed.
void ItemListScreen::OnPurchaseDialogClosed()
{
    GameAction* finished = m_dialogFinished;
    if (finished != nullptr)
        finished->Invoke();
    // Tested after the callback, which is outside code and may have led to the dialog's
    // destruction.
    if (!BuyAlive(m_purchaseDialog))
        return;
    m_purchaseDialog->remove_Closed(
        rt::NewDelegate<DialogNotification, &ItemListScreen::OnPurchaseDialogClosed>(this));
    // With the sub panel showing, the dialog is kept so that OnCurrencyPageClosed can simply open
    // it again.
    if (BuyAlive(m_subPanel) && m_subPanel->get_gameObject()->get_activeInHierarchy() &&
        ShopManager::IsInstantiated())
        return;
    TE::Object::Destroy(m_purchaseDialog->get_gameObject());
    m_purchaseDialog = nullptr;
}

// --- configured badges ---

void ItemListScreen::ReadConfigBadges()
{
    ConfigData* section = GameConfiguration::GetSection(BuyS(kBadgeSection));
    if (section == nullptr)
        return;
    auto* entries = rt::NewObject<rt::List<ConfigBadgeEntry*>>();
    for (int32_t i = 0; i < section->get_Count(); ++i)
    {
        const std::string key = rt::StringToUtf8((*section->m_keys)[i]);
        std::vector<std::string> parts;
        size_t from = 0;
        for (size_t at; (at = key.find('/', from)) != std::string::npos; from = at + 1)
            parts.push_back(key.substr(from, at - from));
        // Adds the piece after the last slash. A key without any slash thus yields a single part
        // and is skipped below.
        parts.push_back(key.substr(from));
        if (parts.size() < 2 || parts[0] != kBadgePrefix)
            continue;
        std::string name = parts[1];
        for (size_t p = 2; p < parts.size(); ++p)
            name += kBadgeJoin + parts[p];
        const std::string value = rt::StringToUtf8((*section->m_values)[i]);
        char* end = nullptr;
        const long kind = value.empty() ? -1 : std::strtol(value.c_str(), &end, 10);
        // The empty test comes first because strtol was not called then and end is still null. The
        // whole value must be a number from 0 to 2: "1" passes, "1x" and "3" are refused with a
        // warning.
        if (value.empty() || *end != '\0' || kind < 0 || kind > 2)
        {
            TE::Debug::LogWarning(
                BuyS(("Shop: badge \"" + key + "\" has no badge kind \"" + value + "\"").c_str()));
            continue;
        }
        auto* entry = rt::NewObject<ConfigBadgeEntry>();
        entry->m_kind = static_cast<int32_t>(kind);
        entry->m_targetName = BuyS(name.c_str());
        entries->Add(entry);
    }
    m_configBadges = entries;
    PlaceConfigBadges();
}

void ItemListScreen::PlaceConfigBadges()
{
    for (int32_t i = 0; m_configBadges != nullptr && i < m_configBadges->get_Count(); ++i)
    {
        ConfigBadgeEntry* entry = (*m_configBadges)[i];
        entry->m_instance = PlaceConfigBadge(entry);
        // The sub panel is tried only when the screen could not place the badge, for instance
        // because its anchor is missing or inactive.
        if (!BuyAlive(entry->m_instance) && BuyAlive(m_subPanel))
            entry->m_instance = m_subPanel->PlaceConfigBadge(entry);
    }
}

// Finds the anchor by prefix and target name and returns the badge on it, or null when nothing can
// be placed. Only kinds 0 and 1 have a badge here; kind 2 passes the parser but ends in null.
TE::GameObject* ItemListScreen::PlaceConfigBadge(ConfigBadgeEntry* entry)
{
    if (!BuyAlive(m_badgeAnchorRoot))
        return nullptr;
    const std::string anchorName = kScreenAnchorPrefix + rt::StringToUtf8(entry->m_targetName);
    TE::Transform* anchor = m_badgeAnchorRoot->get_transform()->Find(BuyS(anchorName.c_str()));
    if (!BuyAlive(anchor) || !anchor->get_gameObject()->get_activeInHierarchy())
        return nullptr;
    if (entry->m_kind != 0 && entry->m_kind != 1)
        return nullptr;
    const char* badgeName = entry->m_kind == 0 ? kBadgeNameA : kBadgeNameB;
    TE::GameObject* prefab = entry->m_kind == 0 ? m_badgePrefabA : m_badgePrefabB;
    TE::GameObject* badge = nullptr;
    // A badge already under the anchor is used again, so placing the badges repeatedly does not
    // pile up copies. That is why a new one is given this exact name.
    if (TE::Transform* found = anchor->Find(BuyS(badgeName)); BuyAlive(found))
        badge = found->get_gameObject();
    else if (BuyAlive(prefab))
    {
        badge = rt::As<TE::GameObject>(TE::Object::Instantiate(prefab));
        if (BuyAlive(badge))
            badge->set_name(BuyS(badgeName));
    }
    if (!BuyAlive(badge))
        return nullptr;
    // The position is set in world space and SetParent then keeps it, so the badge ends up one
    // unit from the anchor along the world's z axis whatever the anchor's scale.
    badge->get_transform()->set_position(anchor->get_position() + TE::Vector3{0.0f, 0.0f, -1.0f});
    badge->get_transform()->SetParent(anchor, true);
    // The whole badge takes the anchor's layer, so that it is drawn by the cameras that draw the
    // anchor.
    LayerUtil::SetLayerRecursive(badge, anchor->get_gameObject()->get_layer(), true);
    badge->SetActive(true);
    return badge;
}

// Differs from the screen's version in that the child named after the badge is a mount that must
// already exist; the new badge goes under it. An inactive anchor is accepted here.
TE::GameObject* ShopSubPanel::PlaceConfigBadge(ConfigBadgeEntry* entry)
{
    const std::string anchorName =
        ItemListScreen::kSubPanelAnchorPrefix + rt::StringToUtf8(entry->m_targetName);
    TE::Transform* anchor = get_transform()->Find(BuyS(anchorName.c_str()));
    if (!BuyAlive(anchor) || (entry->m_kind != 0 && entry->m_kind != 1))
        return nullptr;
    const char* badgeName = entry->m_kind == 0 ? ItemListScreen::kBadgeNameA : ItemListScreen::kBadgeNameB;
    TE::GameObject* prefab = entry->m_kind == 0 ? m_badgePrefabA : m_badgePrefabB;
    TE::Transform* mount = anchor->Find(BuyS(badgeName));
    if (!BuyAlive(mount) || !BuyAlive(prefab))
        return nullptr;
    auto* badge = rt::As<TE::GameObject>(TE::Object::Instantiate(prefab));
    if (!BuyAlive(badge))
        return nullptr;
    badge->set_name(BuyS(badgeName));
    // Parented without keeping the world placement, then set to zero offset and unit scale, so the
    // mount alone decides where the badge sits and how large it is.
    badge->get_transform()->SetParent(mount, false);
    badge->get_transform()->set_localPosition(TE::Vector3{0.0f, 0.0f, 0.0f});
    badge->get_transform()->set_localScale(TE::Vector3{1.0f, 1.0f, 1.0f});
    LayerUtil::SetLayerRecursive(badge, mount->get_gameObject()->get_layer(), true);
    badge->SetActive(true);
    return badge;
}

namespace game
{
// Makes the delegate type and the balance test known to the runtime. The class is registered as
// "ShopBalanceTest", so a lookup by name must use that and not the C++ name.
void RegisterShopBuyingClasses(rt::Image* image)
{
    rt::RegisterDelegate<AffordableTest>(image, game::kGameNamespace, "AffordableTest");
    rt::ClassBuilder<BalanceTest>(image, game::kGameNamespace, "ShopBalanceTest")
        .TORVO_RT_FIELD(BalanceTest, m_price, rt::FieldAttr::Private)
        .constructor<&BalanceTest::Ctor>()
        .TORVO_RT_METHOD(BalanceTest, Affordable);
}
} // namespace game
