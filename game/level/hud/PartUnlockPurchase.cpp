/*
 * Sells the missing progress of one locked slot. The parts bar builds an offer per priced locked
 * slot with the threshold, the progress total and the price as they stood at that refresh, and
 * hooks it to the slot's press. A press fills the shared dialog and opens it; the dialog's
 * confirmation comes back here, where the balance is spent, the gap is added to the stored bought
 * count and the bar is rebuilt from it. A confirmation without enough balance leads to the shop
 * instead.
 */
#include "game/level/hud/PartUnlockPurchase.h"

#include <string>

#include "engine/scripting/api/core/GameObject.h"
#include "game/audio/AudioManager.h"
#include "game/core/GameBehaviour.h"
#include "game/core/GameConstants.h"
#include "game/core/GameProgress.h"
#include "game/flow/PressButton.h"
#include "game/level/ScreenHost.h"
#include "game/level/hud/ConstructionScreen.h"
#include "game/level/hud/PartsBar.h"
#include "game/level/shop/ShopManager.h"
#include "game/services/AnalyticsEvents.h"
#include "game/services/AnalyticsReporter.h"
#include "game/ui/GameData.h"
#include "game/ui/shop/PurchaseDialog.h"
#include "platform/runtime/ClassBuilder.h"
#include "platform/runtime/lib/Format.h"
#include "platform/runtime/lib/Text.h"

namespace TE = TorvoEngine;

namespace part_unlock_purchase
{
rt::String* Number(int32_t value)
{
    return rt::StringFormat(rt::StringNew(PartUnlockPurchase::kPriceFormat), {rt::BoxValue(value)}, true);
}
} // namespace part_unlock_purchase

// Reads the balance at the time of the call, so coins gained since the offer was built count. An
// equal balance is enough: at a price of 30, a balance of 30 holds and 29 does not.
bool CanAffordCheck::Holds()
{
    return GameProgress::GetBalance() >= m_price;
}

// The numbers are a snapshot and are not updated later; the bar makes new offers on each refresh
// instead of changing old ones.
void PartUnlockPurchase::Ctor(PartsBar* bar, PurchaseDialog* dialog, int32_t required, int32_t total,
                              int32_t price)
{
    m_bar = bar;
    m_dialog = dialog;
    m_required = required;
    m_total = total;
    m_price = price;
    m_canAfford = rt::NewObject<CanAffordCheck>(price);
}

void PartUnlockPurchase::OnLockedSlotPressed(int32_t kind, rt::Object*)
{
    if (kind != PressButton::kPressed || !TE::Object::op_Implicit(m_dialog))
        return;
    // A slot whose building screen is hidden (the level runs) offers nothing.
    if (m_bar != nullptr && TE::Object::op_Implicit(m_bar) && m_bar->m_constructionScreen != nullptr &&
        TE::Object::op_Implicit(m_bar->m_constructionScreen) && !m_bar->m_constructionScreen->get_IsShowing())
        return;
    // The bar's locked slots share one dialog, so the price and the confirm handler are written on
    // each press, before Open, to belong to the slot just pressed.
    m_dialog->SetText(part_unlock_purchase::Number(m_price));
    m_dialog->set_PanelSelector(
        m_bar != nullptr ? m_bar->ConfirmCondition()
                         : rt::NewDelegate<DialogPanelSelector, &PartUnlockPurchase::AlwaysHolds>());
    m_dialog->SetConfirmedHandler(
        rt::NewDelegate<DialogNotification, &PartUnlockPurchase::OnPurchaseConfirmed>(this));
    m_dialog->Open();
}

void PartUnlockPurchase::OnPurchaseConfirmed()
{
    // Kept in a variable because the two failures end differently: a balance that is too small
    // leads on to the shop, while a spend that fails despite a sufficient balance only closes the
    // dialog.
    const bool affordable = m_canAfford->Holds();
    if (affordable && GameProgress::TrySpendBalance(m_price))
    {
        // With a threshold of 40 and a total of 30 the gap is 10, which lifts the total to exactly
        // 40, and a threshold equal to the total counts as unlocked.
        const int32_t gap = m_required - m_total;
        PartsBar::AddBoughtCount(gap);
        auto* parameters = rt::NewObject<AnalyticsParameters>();
        parameters->set_Item(rt::StringNew(kItemKindKey), rt::StringNew(kItemKind));
        parameters->set_Item(rt::StringNew(kCurrencyKey), rt::StringNew(kCurrency));
        parameters->set_Item(rt::StringNew(kPriceKey), part_unlock_purchase::Number(m_price));
        parameters->set_Item(rt::StringNew(kValueKey), rt::StringNew(kValue));
        parameters->set_Item(rt::StringNew(kPriceNameKey), rt::StringNew(PartsBar::kPriceName));
        parameters->set_Item(rt::StringNew(kModeKey), PartsBar::ModeIdentifier());
        parameters->set_Item(rt::StringNew(kAmountKey), part_unlock_purchase::Number(gap));
        AnalyticsReporter::ReportSimpleEvent(parameters);
        if (auto* data = rt::As<GameData>(GameBehaviour::get_GameData()); data != nullptr)
            data->PlayPurchaseSound();
        // This must follow AddBoughtCount, since the refresh recomputes the total from the stored
        // count. It also replaces the other locked slots' offers, whose gaps and prices were
        // worked out with the old total.
        if (m_bar != nullptr && TE::Object::op_Implicit(m_bar))
            m_bar->Refresh(false);
        m_dialog->Close();
        return;
    }
    m_dialog->Close();
    if (affordable)
        return;
    // Short of coins: the game's shop opens on its coins page when it has a screen, else the host's panel.
    GameAction* done = rt::NewDelegate<GameAction, &DialogWindow::Close>(m_dialog);
    if (ShopManager* shop = ShopManager::IsInstantiated() ? ShopManager::get_Instance() : nullptr;
        shop != nullptr && shop->HasShopScreen())
    {
        shop->ForwardToPanel(done, rt::StringNew(kShopPanel));
        return;
    }
    if (Singleton<ScreenHost>::IsInstantiated())
        ScreenHost::ForwardToPanel(done, rt::StringNew(kShopPanel));
}

void PartUnlockPurchase::RegisterClass(rt::Image* image)
{
    // The fields are filled by Ctor at run time, so they are registered as private and not
    // serialized.
    constexpr uint32_t H = rt::FieldAttr::Private | rt::FieldAttr::NotSerialized;
    rt::ClassBuilder<CanAffordCheck>(image, game::kGameNamespace, "CanAffordCheck")
        .TORVO_RT_FIELD(CanAffordCheck, m_price, H)
        .constructor<&CanAffordCheck::Ctor>()
        .TORVO_RT_METHOD(CanAffordCheck, Holds);
    using O = PartUnlockPurchase;
    rt::ClassBuilder<O>(image, game::kGameNamespace, "PartUnlockPurchase")
        .TORVO_RT_FIELD(O, m_price, H)
        .TORVO_RT_FIELD(O, m_dialog, H)
        .TORVO_RT_FIELD(O, m_canAfford, H)
        .TORVO_RT_FIELD(O, m_required, H)
        .TORVO_RT_FIELD(O, m_total, H)
        .TORVO_RT_FIELD(O, m_bar, H)
        .constructor<&O::Ctor>()
        .TORVO_RT_METHOD(O, OnLockedSlotPressed)
        .TORVO_RT_METHOD(O, OnPurchaseConfirmed)
        .TORVO_RT_METHOD(O, AlwaysHolds, rt::MethodAttr::Public | rt::MethodAttr::Static);
}
