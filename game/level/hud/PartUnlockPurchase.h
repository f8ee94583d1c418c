// The purchase of a locked slot of the parts bar: the player pays currency for the progress the part's
// threshold misses and the part unlocks at once. The slot's press opens the bar's dialog with the price;
// confirming spends the balance, counts the gap as bought progress, reports the purchase, plays the
// purchase sound and refreshes the bar; a balance short of the price closes the dialog and opens the
// shop's coin panel instead.
#pragma once

#include "platform/runtime/Runtime.h"

struct PartsBar;
struct PurchaseDialog;

// Whether the balance covers a price.
struct CanAffordCheck : rt::Object
{
    int32_t m_price;

    void Ctor(int32_t price) { m_price = price; }
    bool Holds();
};

struct PartUnlockPurchase : rt::Object
{
    static constexpr const char* kPriceFormat = "{0}";
    static constexpr const char* kShopPanel = "Coins";
    static constexpr const char* kEventName = "PartUnlockBought";
    static constexpr const char* kItemKindKey = "item_kind";
    static constexpr const char* kItemKind = "part_unlock";
    static constexpr const char* kCurrencyKey = "currency";
    static constexpr const char* kCurrency = "coins";
    static constexpr const char* kPriceKey = "price";
    static constexpr const char* kValueKey = "value";
    static constexpr const char* kValue = "1";
    static constexpr const char* kPriceNameKey = "price_name";
    static constexpr const char* kModeKey = "mode";
    static constexpr const char* kAmountKey = "amount";

    int32_t m_price;
    PurchaseDialog* m_dialog;
    CanAffordCheck* m_canAfford;
    int32_t m_required;
    int32_t m_total;
    PartsBar* m_bar;

    void Ctor(PartsBar* bar, PurchaseDialog* dialog, int32_t required, int32_t total, int32_t price);
    void OnLockedSlotPressed(int32_t kind, rt::Object* sender);
    void OnPurchaseConfirmed();
    // The confirmation's condition, shared by every offer: it always holds.
    static bool AlwaysHolds() { return true; }

    static void RegisterClass(rt::Image* image);
};
