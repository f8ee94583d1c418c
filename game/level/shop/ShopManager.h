// The game's persistent shop. Its catalogue: the product kinds (ShopKinds.h), each kind's store
// identifier (a fixed prefix, the platform part and the kind's own suffix), which kinds the store sells
// for real money and which are paid with the coin balance at the remote catalogue's price, and how many
// units one purchase gives. Its delivery turns a bought kind into goods in the player's progress, and its
// reports tell analytics of purchases. Dictionaries here keep their insertion order: the identifier list
// sent to the store follows the registration order.
#pragma once

#include "engine/scripting/api/core/SceneManagement.h"
#include "game/core/ProgressKeys.h"
#include "game/core/Singleton.h"
#include "platform/runtime/Coroutine.h"
#include "platform/runtime/Delegate.h"
#include "platform/runtime/List.h"
#include "platform/runtime/lib/Collections.h"

struct PurchaseManager;
struct ProductRecord;
struct ShopManager;

// One (item kind, count) pair of a bundle or an item list: the key is the item kind, the value the count.
using ItemPair = rt::KeyValuePair<int32_t, int32_t>;

struct ShopKindEvent : rt::TypedDelegate<void(int32_t)>
{
};

struct ShopProductsEvent : rt::TypedDelegate<void(rt::List<ProductRecord*>*, rt::String*)>
{
};
struct ShopBoolEvent : rt::TypedDelegate<void(bool)>
{
};
struct ShopNotification : rt::TypedDelegate<void()>
{
};
// A code and a number: whether a checked code is valid (1 or 0), or why a redemption failed.
struct ShopCodeEvent : rt::TypedDelegate<void(rt::String*, int32_t)>
{
};
struct ItemListScreen;
struct GameAction;
struct ShopMessageEvent : rt::TypedDelegate<void(ShopManager*, rt::String*)>
{
};

struct ShopManager : Singleton<ShopManager>
{
    TorvoEngine::GameObject* m_overlayPrefab;
    TorvoEngine::GameObject* m_overlay;
    TorvoEngine::GameObject* m_messageDialogPrefab;
    TorvoEngine::GameObject* m_messageDialog;
    TorvoEngine::GameObject* m_shopPanelPrefab;
    TorvoEngine::GameObject* m_shopPanel;
    TorvoEngine::Component* m_shopPanelScreen;
    TorvoEngine::Object* m_catalogueText; // a TextAsset, optional
    rt::Dictionary<rt::String*, int32_t>* m_kindsById;
    rt::Dictionary<int32_t, rt::String*>* m_idsByKind;
    rt::Dictionary<int32_t, rt::Object*>* m_bundleKinds;
    rt::Dictionary<int32_t, int32_t>* m_productAmounts;
    rt::Dictionary<int32_t, int32_t>* m_purchaseLimits;
    int32_t m_state; // 0 starting, 1 idle, 2 loading products, 3 purchase running
    int32_t m_pendingKind;
    int32_t m_purchaseSerial; // counts the store purchases started (each watchdog watches its own)
    rt::List<ProductRecord*>* m_products;
    PurchaseManager* m_purchaseManager;
    rt::String* m_lastMessage; // the last text the message dialog showed
    int32_t m_messagesClosed;  // how often the message dialog was closed
    bool m_awake;              // woke in a build that sells (build option 7)

    // A product was delivered (or a coin purchase succeeded); a purchase failed, was refused or timed out.
    static inline ShopKindEvent* s_purchaseSucceeded = nullptr;
    static inline ShopKindEvent* s_purchaseFailed = nullptr;
    static void add_PurchaseSucceeded(ShopKindEvent* h) { rt::EventAdd(s_purchaseSucceeded, h); }
    static void remove_PurchaseSucceeded(ShopKindEvent* h) { rt::EventRemove(s_purchaseSucceeded, h); }
    static void add_PurchaseFailed(ShopKindEvent* h) { rt::EventAdd(s_purchaseFailed, h); }
    static void remove_PurchaseFailed(ShopKindEvent* h) { rt::EventRemove(s_purchaseFailed, h); }
    // A product load ended (the list and no text) or could not run (no list and a text); a restore
    // finished (true) or could not run (false); the product list was refilled (before ProductsReceived).
    static inline ShopProductsEvent* s_productsReceived = nullptr;
    static inline ShopBoolEvent* s_restoreCompleted = nullptr;
    static inline ShopNotification* s_productsUpdated = nullptr;
    static void add_ProductsReceived(ShopProductsEvent* h) { rt::EventAdd(s_productsReceived, h); }
    static void remove_ProductsReceived(ShopProductsEvent* h) { rt::EventRemove(s_productsReceived, h); }
    static void add_RestoreCompleted(ShopBoolEvent* h) { rt::EventAdd(s_restoreCompleted, h); }
    static void remove_RestoreCompleted(ShopBoolEvent* h) { rt::EventRemove(s_restoreCompleted, h); }
    static void add_ProductsUpdated(ShopNotification* h) { rt::EventAdd(s_productsUpdated, h); }
    static void remove_ProductsUpdated(ShopNotification* h) { rt::EventRemove(s_productsUpdated, h); }
    // Texts of the purchase manager forwarded with the shop: an error report (after the error message is
    // shown) and the manager's other text notification.
    static inline ShopMessageEvent* s_shopMessageA = nullptr;
    static inline ShopMessageEvent* s_shopMessageB = nullptr;
    static void add_ShopMessageA(ShopMessageEvent* h) { rt::EventAdd(s_shopMessageA, h); }
    static void remove_ShopMessageA(ShopMessageEvent* h) { rt::EventRemove(s_shopMessageA, h); }
    static void add_ShopMessageB(ShopMessageEvent* h) { rt::EventAdd(s_shopMessageB, h); }
    static void remove_ShopMessageB(ShopMessageEvent* h) { rt::EventRemove(s_shopMessageB, h); }
    // The stored restore flag (local and cloud storage).
    static constexpr const char* kRestoredKey = "ShopPurchasesRestored";
    // How far before the HUD camera the shop's object stands while its screen is open.
    static constexpr float kInFrontDistance = 10.0f;

    static constexpr const char* kNotAvailableText = "SHOP_NOT_AVAILABLE";
    static constexpr const char* kPurchaseFailedText = "SHOP_PURCHASE_FAILED";
    static constexpr const char* kTimedOutText = "SHOP_PURCHASE_TIMED_OUT";
    static constexpr const char* kStoreErrorText = "SHOP_STORE_ERROR";
    // The caption of the reward popups a result that brought goods shows.
    static constexpr const char* kRewardArrivedCaption = "SHOP_REWARD_ARRIVED";
    // The watchdog of a store purchase: it waits this long in steps of this many seconds of game time.
    static constexpr float kWatchdogSeconds = 10.0f;
    static constexpr float kWatchdogStep = 0.5f;

    // Identifiers: prefix + platform part (+ its suffix with build option 10) + "." + the kind's suffix.
    static constexpr const char* kIdPrefix = "com.torvo.vehicles.";
    static constexpr const char* kPlatformPart = "ios";
    static constexpr const char* kPlatformSuffix = "_hd";
    static constexpr const char* kIdSeparator = ".";
    // The provider data's amount key (the first with build option 8).
    static constexpr const char* kAmountKey = "amount";
    static constexpr const char* kAmountKeyWithoutOption8 = "amount_v2";
    // The item list's keys.
    static constexpr const char* kItemKindKey = "item";
    static constexpr const char* kItemCountKey = "count";
    // The identifier suffix the store wants for coin packs 56 and 58 of the second price line in some
    // stores (and the analytics' true).
    static constexpr const char* kTrueText = "true";
    static constexpr const char* kStoreSuffixingCoinPack56 = "store_a";
    static constexpr const char* kPlatformSuffixingCoinPack56 = "ios";
    static constexpr const char* kStoreSuffixingCoinPack58 = "store_b";

    void Ctor();
    // Only with build option 7: the persistent instance with its catalogue, state 0.
    void Awake();
    void Start();
    void OnDestroy();
    void OnSceneLoaded(TorvoEngine::SceneManagement::Scene scene,
                       TorvoEngine::SceneManagement::LoadSceneMode mode);
    // The overlay, the message dialog and the shop panel made anew from their prefabs, inactive.
    void CreateShopObjects();
    // A new purchase manager on the shop's object with the shop's handlers on its notifications.
    void BindPurchaseManager();
    // The catalogue of every kind, in the registration order (kinds 27 to 30 only with build option 8).
    void BuildCatalogue();

    rt::String* GetProductId(int32_t kind);
    int32_t GetKind(rt::String* identifier);
    static bool IsStoreKind(int32_t kind);
    static bool IsPowerUpKind(int32_t kind);
    static bool IsCoinPackKind(int32_t kind);
    static bool IsStoreRewardOffer(int32_t kind);
    static bool IsCoinOnlyKind(int32_t kind) { return !IsStoreKind(kind); }
    bool IsBundle(int32_t kind) { return m_bundleKinds->ContainsKey(kind); }
    bool HasBundleContents(int32_t kind);
    rt::Object* GetBundleContents(int32_t kind);
    // Units one purchase gives: a store kind's learnt amount (1 for a store reward offer without one,
    // else 0); any other kind's first item count of its remote catalogue entry (0 without one).
    int32_t GetAmount(int32_t kind);
    // The first count of a remote catalogue entry's contents whose name is an item kind (0 without one, or
    // when that count is not a whole number).
    static int32_t AmountOfContents(rt::Dictionary<rt::String*, rt::Object*>* contents);
    bool HasProductAmounts() { return m_productAmounts->get_Count() > 0; }
    rt::List<ProductRecord*>* GetProducts() { return m_products; }
    int32_t GetState() { return m_state; }
    static bool IsProductAvailable(int32_t kind);
    rt::Array<rt::String*>* GetIdentifiersToLoad();
    rt::Dictionary<rt::String*, bool>* GetDeliveryMap();
    rt::Dictionary<rt::String*, bool>* GetDeliveryMap2() { return GetDeliveryMap(); }
    rt::String* GetCatalogueText();
    // The (item kind, count) pairs of a JSON array of objects holding both item keys; any other element,
    // an unknown or zero item kind and a count that is not a number are skipped. A text that is not a
    // JSON array gives no pairs. Never throws.
    static rt::Array<ItemPair>* ParseItemList(rt::String* text);
    static rt::String* PassThroughText(rt::String* text) { return text; }
    // Learns the amount of a store product from its record (once per kind).
    void ProcessProduct(ProductRecord* record);
    // The entry name of a kind in the remote catalogue: its identifier after the last separator.
    rt::String* CatalogueEntryName(int32_t kind);

    // --- purchases ---
    // The coin price of a kind: its remote catalogue entry's value (0 or less: not sold for coins).
    int32_t GetCoinPrice(int32_t kind);
    bool IsReady();
    // A store kind goes to the store when it is ready (and the watchdog starts), else fails with the
    // not-available message; any other kind is paid from the balance and delivered at once.
    void Buy(int32_t kind);
    void OnProductDelivered(rt::String* identifier);
    // The purchase manager's readiness: idle; when ready the products are asked for and, unless a wallet
    // fetch runs or the purchases were restored once, the earlier purchases restored.
    void OnReadyChanged(bool ready);
    // A voucher the purchase manager offers: delivered now; answers whether goods were delivered.
    bool DeliverProduct(rt::String* identifier);
    void OnPurchaseFailed();
    void AbandonPurchase();
    // Gives the running store purchase up after 20 waits of 0.5 s, back to idle; it ends quietly when
    // its purchase ended (also when another one started since).
    rt::Iterator PurchaseTimeout();
    // The text in the message dialog, which opens 1.5 units in front of the HUD camera (of the origin
    // without one); the text is kept and logged also without a dialog.
    void ShowMessage(rt::String* text);
    void OnMessageClosed();
    static constexpr float kMessageDistance = 1.5f;
    // Asks the store for the identifiers' products (state 2) when it is ready and no load runs; otherwise
    // tells ProductsReceived with no list and the not-available text.
    void RequestProducts();
    // The store's product list: a non-empty one refills the products (each processed for its amount) and
    // raises ProductsUpdated; ProductsReceived follows in every case. State 1.
    void OnProductsLoaded(rt::List<ProductRecord*>* list);
    void OnProductsFailed(rt::String* text);
    // A restore: through the store when it is ready, else RestoreCompleted (false).
    void Restore();
    void OnRestoreFinished();
    void OnRestoreFailed();
    // A result of the purchase manager (1: goods arrived): the wallet is fetched again; with 1, every
    // reward kind but the last one the player holds shows its popup by the HUD camera and the new-rewards
    // flag is set.
    void RefreshAfterResult(int32_t value);
    // The purchase manager's purchase state (0 finished, 1 goods in the wallet, 2 failed): the result
    // refreshes; a failed store purchase ends at once (idle, the failed message, PurchaseFailed).
    void OnPurchaseStateChanged(int32_t state);
    void OnShopMessageA(rt::String* text);
    void OnShopMessageB(rt::String* text);

    // --- delivery ---
    // Unlock A is the full game.
    static constexpr const char* kUnlockAName = game::kFullGameName;
    static constexpr const char* kBonusKeyKind2 = "shop_bonus_unlock_a";
    static constexpr const char* kBonusKeyKind42 = "shop_bonus_starter";
    static constexpr const char* kBonusCaptionKind2 = "SHOP_BONUS_UNLOCK";
    static constexpr const char* kBonusCaptionKind42 = "SHOP_BONUS_STARTER";
    static constexpr const char* kOfferCaption = "SHOP_OFFER_REWARD";
    static constexpr const char* kBonusValueText = "1";
    static constexpr const char* kFixedCollectible = "golden_bolt";
    static constexpr const char* kCollectibleScene = "CollectibleReveal";
    static constexpr const char* kCoinPackSource = "coin_pack";
    static constexpr const char* kStarterSource = "starter_offer";

    bool Deliver(int32_t kind);
    static void GrantBundleItem(ItemPair pair);
    static void GrantReward(int32_t rewardKind, int32_t count, rt::String* valueText, rt::String* caption);
    static void GrantOnceBonus(rt::String* bonusKey, rt::String* caption);
    static rt::String* FormatHundredths(int32_t value);
    static bool IsOneTimeOwned(int32_t kind);

    // --- reports ---
    void ReportPowerUpGained(int32_t kind, int32_t amount, rt::String* source);
    void ReportPurchaseStarted(int32_t kind);
    void ReportPurchaseCompleted(int32_t kind);
    void ReportCoinSpend(int32_t kind, int32_t price);

    // --- the shop screen's side (ShopScreenLink.cpp) ---
    // The shop screen of the scene (set by the screen while it exists).
    static inline TorvoEngine::Component* s_screen = nullptr;
    // Opens the shop screen at a page (null or empty: its default page), with a callback for its closing.
    // Without a screen the callback runs at once, so the caller is never left waiting.
    void ForwardToPanel(GameAction* onClosed, rt::String* page);
    // The shop has a screen to open: its own panel's or the scene's.
    bool HasShopScreen();
    // Moves the shop's object (and with it the shop's panels) 10 units before the HUD camera, along the
    // world's forward axis: the panels made under it show before whatever scene is up. A scene without a
    // HUD camera (the title's) shows its panels through its main camera: they stand before that one.
    void PlaceInFrontOfHudCamera();
    // The shop panel's screen: the cached one, else the one on the shop's panel (then cached); null
    // without a panel or a screen on it.
    ItemListScreen* GetShopPanelScreen();
    // The shop's panel is active in the hierarchy.
    bool IsShopPanelOpen();
    // Closes the shop panel's screen (nothing without one).
    void CloseShopPanel();
    // The shop offers the store's features (purchases, restore) in this build.
    bool HasStoreFeature() { return m_awake; }
    // Owned one-off products (2, 23 and 42, as the delivery marks them); every other product reads as
    // not owned.
    static bool IsOwned(int32_t kind);
    static bool IsGameCurrencyProduct(int32_t kind) { return !IsStoreKind(kind); }
    void ShowErrorDialog(rt::String* key) { ShowMessage(key); }
    // Redeem codes: a check of a complete code answers CodeChecked (code, valid); a redemption answers
    // ProductGranted (the product), RedeemFailed (code, reason) or ProductRefused. Without a ready
    // purchase manager a check answers not valid and a redemption fails with reason 0 at once.
    static inline ShopCodeEvent* s_codeChecked = nullptr;
    static inline ShopCodeEvent* s_redeemFailed = nullptr;
    static inline ShopNotification* s_productRefused = nullptr;
    static void add_CodeChecked(ShopCodeEvent* h) { rt::EventAdd(s_codeChecked, h); }
    static void remove_CodeChecked(ShopCodeEvent* h) { rt::EventRemove(s_codeChecked, h); }
    static void add_RedeemFailed(ShopCodeEvent* h) { rt::EventAdd(s_redeemFailed, h); }
    static void remove_RedeemFailed(ShopCodeEvent* h) { rt::EventRemove(s_redeemFailed, h); }
    static void add_ProductRefused(ShopNotification* h) { rt::EventAdd(s_productRefused, h); }
    static void remove_ProductRefused(ShopNotification* h) { rt::EventRemove(s_productRefused, h); }
    static void add_ProductGranted(ShopKindEvent* h) { add_PurchaseSucceeded(h); }
    static void remove_ProductGranted(ShopKindEvent* h) { remove_PurchaseSucceeded(h); }
    // The code being checked or redeemed, and the product a redemption grants (the codes' table of the
    // purchase manager's answer: the first product the wallet then delivers).
    rt::String* m_pendingCode;
    bool m_redeeming;
    // The catalogue by kind as a flat table (the identifier of each kind below the kind count, else none),
    // kept beside the dictionaries by Register and BuildCatalogue: the screens ask a kind's identifier for
    // every view and every price.
    rt::Array<rt::String*>* m_idTable;
    // The kinds of identifiers asked lately, by the identifier's address: a kind is taken only while the
    // table holds that very identifier object, so a text made elsewhere goes to the dictionary.
    rt::Array<int32_t>* m_kindCache; // 64 slots
    // The first loaded record of each kind, taken from the product list it was built over while that list
    // is the same object at the same version and count (the list's writes bump its version).
    rt::Array<ProductRecord*>* m_productTable;
    rt::List<ProductRecord*>* m_productTableList;
    int32_t m_productTableVersion;
    int32_t m_productTableCount;
    // The first loaded record whose identifier is the kind's, or none (no product list, a kind without an
    // identifier, a kind not loaded).
    ProductRecord* FindProduct(int32_t kind);
    // Reward codes through the purchase manager (a check, or a redemption); the answer arrives as
    // OnCodeResult.
    void ValidateCode(rt::String* code);
    void RedeemCode(rt::String* code);
    // A reward code's answer: the wallet is fetched again, and an accepted redemption counts as goods
    // arrived; a check tells whether the code is valid (CodeChecked), a refused redemption fails.
    void OnCodeResult(bool valid);
    static void RaiseCodeChecked(rt::String* code, int32_t valid);
    static void RaiseRedeemFailed(rt::String* code, int32_t reason);

    // Read by the screens under the shop: true while the shop's instance lives and its panel is shown
    // (a dialog under it keeps its contents hidden meanwhile).
    static bool get_IsPanelActive();

    static void RegisterClass(rt::Image* image);

private:
    void Register(int32_t kind, rt::String* platformPart);
    static void RaisePurchaseSucceeded(int32_t kind);
    static void RaisePurchaseFailed(int32_t kind);
    void ReportPurchase(int32_t kind, bool completed);
};
