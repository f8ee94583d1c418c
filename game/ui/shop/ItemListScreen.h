// The in-game shop: a full-screen row of pages, one screen width apart, scrolled by the page swiper on the
// same object, with a row of tabs that mirrors them (the current page's tab stands raised; the five
// consumable tabs label the player's stock). Other screens open it at a named page through the shop
// service and hear its closing. Every item view on it is priced from the coin catalogue or the store's
// product list and shows a loading, unavailable or owned marker; a press buys: store products through the
// shop service under a blocking overlay, coin products after a purchase dialog that sends a short balance
// to the currency page first. Timed sales come from the configuration: their windows, notifications of
// sales yet to begin, and up to two promotion dialogs when the player enters game mode 1. The screen
// announces its opening and closing with UI events 19 and 20; events 47 and 48 of its sub-panel hide and
// restore it.
#pragma once

#include "engine/scripting/api/math/Vector3.h"
#include "game/core/Events.h"
#include "game/core/GameBehaviour.h"
#include "platform/runtime/Coroutine.h"
#include "platform/runtime/Delegate.h"
#include "platform/runtime/List.h"
#include "platform/runtime/lib/Time.h"

namespace TorvoEngine
{
struct Transform;
struct TextMesh;
} // namespace TorvoEngine
struct PageSwiper;
struct PurchaseDialog;
struct DialogWindow;
struct ShopItemView;
struct ShopSubPanel;
struct ProductRecord;
struct GameAction;
struct ConfigData;

// A badge the configuration puts on a shop button: its kind (0 badge A, 1 badge B), the target's name and
// the placed object.
struct ConfigBadgeEntry : rt::Object
{
    int32_t m_kind;
    TorvoEngine::GameObject* m_instance;
    rt::String* m_targetName;

    void Ctor() {}
};

// A test of the player's balance, asked when a purchase is confirmed.
struct AffordableTest : rt::TypedDelegate<bool()>
{
};

struct ItemListScreen : GameBehaviour
{
    // --- names of the scene and the data ---
    static constexpr const char* kDefaultPage = "PowerUpA";
    // The reason an opened shop gives the notification permission prompt when it counts a chance for it.
    static constexpr const char* kPromptReason = "shop";
    static constexpr const char* kConsumableAlias = "PowerUps";
    static constexpr const char* kConsumableNames[5] = {"PowerUpA", "PowerUpB", "PowerUpC", "PowerUpD",
                                                        "PowerUpE"};
    static constexpr const char* kCurrencyPage = "Coins";
    static constexpr const char* kTabContainer = "Tabs";
    static constexpr const char* kCounterLabel = "Count";
    static constexpr const char* kStoreFeatureChild = "RestoreButton";
    static constexpr const char* kPageKey = "ShopPage";
    static constexpr const char* kPromptContext = "shop";
    static constexpr const char* kSubPanelLayer = "Shop";
    // The raised tab's local height and the time a tab takes to slide (unscaled seconds).
    static constexpr float kRaisedTabY = 0.4f;
    static constexpr float kTabSlideSeconds = 0.15f;
    // Item view children and marker names.
    static constexpr const char* kPriceAnchor = "Price";
    static constexpr const char* kSaleTag = "SaleTag";
    static constexpr const char* kSaleLabelPack = "SalePack";
    static constexpr const char* kSaleLabelStandard = "SaleStandard";
    static constexpr const char* kBuyHint = "BuyHint";
    static constexpr const char* kLoadingMarker = "LoadingMarker";
    static constexpr const char* kUnavailableMarker = "UnavailableMarker";
    static constexpr const char* kOwnedMarker = "OwnedMarker";
    static constexpr const char* kPriceFormat = "{0} ";
    static constexpr const char* kStoreUnavailableKey = "SHOP_STORE_UNAVAILABLE";
    static constexpr const char* kStoreErrorKey = "SHOP_STORE_ERROR";
    static constexpr const char* kOfferTextChild = "OfferText";
    static constexpr const char* kOfferFormat = "{1} {0}";
    static constexpr const char* kOfferTextKey = "SHOP_OFFER_TEXT";
    static constexpr const char* kRestorePanelName = "RestorePanel";
    static constexpr const char* kSpecialOfferMethod = "OpenSpecialOffer";
    static constexpr const char* kItemPressMethod = "OnPressed";
    static constexpr const char* kDescriptionKeys[7] = {
        "SHOP_DESC_POWERUP_A", "SHOP_DESC_POWERUP_B", "SHOP_DESC_POWERUP_C", "SHOP_DESC_POWERUP_D",
        "SHOP_DESC_BUNDLE",    "SHOP_DESC_POWERUP_E", "SHOP_DESC_EXTRA"};
    // Sales.
    static constexpr const char* kSalesSection = "sales";
    static constexpr const char* kBoughtSuffix = "_bought";
    // The five sale keys: a sales entry's key starts with one (and with its sale product's name).
    static constexpr const char* kSaleKeys[5] = {"CoinPackB", "StarterOffer", "Bundle", "PowerUp",
                                                 "OfferStore"};
    static constexpr const char* kSaleDateFormats[8] = {
        "dd.MM.yyyy",     "dd.MM.yyyy HH:mm", "dd.MM.yyyy HH:mm:ss", "d.M.yyyy",
        "d.M.yyyy HH:mm", "yyyy/MM/dd",       "yyyy/MM/dd HH:mm",    "yyyy/MM/dd HH:mm:ss"};
    static constexpr const char* kSaleTitle1 = "SALE_NOTIFICATION_TITLE";
    static constexpr const char* kSaleTitle2 = "SALE_NOTIFICATION_TITLE_GOLD";
    static constexpr const char* kSaleText1 = "SALE_NOTIFICATION_COINS";
    static constexpr const char* kSaleText2 = "SALE_NOTIFICATION_STARTER";
    static constexpr const char* kSaleText3 = "SALE_NOTIFICATION_GOLD";
    static constexpr const char* kPromoAShownKey = "ShopPromoAShown";
    static constexpr const char* kPromoBShownKey = "ShopPromoBShown";
    static constexpr const char* kPromoTextChild = "PromoText";
    static constexpr const char* kPromoEvent = "shop_promo";
    static constexpr const char* kPromoProductParam = "product";
    static constexpr const char* kPromoActionParam = "action";
    static constexpr const char* kPromoClosed = "closed";
    static constexpr const char* kPromoNavigated = "navigated";
    // Configured badges.
    static constexpr const char* kBadgeSection = "shop_badges";
    static constexpr const char* kBadgePrefix = "badge";
    static constexpr const char* kBadgeJoin = "/";
    static constexpr const char* kScreenAnchorPrefix = "Anchor_";
    static constexpr const char* kSubPanelAnchorPrefix = "SubAnchor_";
    static constexpr const char* kBadgeNameA = "BadgeNew";
    static constexpr const char* kBadgeNameB = "BadgeHot";

    // --- fields, in declaration order ---
    TorvoEngine::GameObject* m_badgePrefabA;
    TorvoEngine::GameObject* m_badgePrefabB;
    TorvoEngine::GameObject* m_badgeAnchorRoot;
    TorvoEngine::GameObject* m_tabBar;
    TorvoEngine::GameObject* m_loadingMarkerPrefab;
    TorvoEngine::GameObject* m_unavailableMarkerPrefab;
    TorvoEngine::GameObject* m_ownedMarkerPrefab;
    TorvoEngine::GameObject* m_restorePanel;
    TorvoEngine::GameObject* m_purchaseOverlay;
    TorvoEngine::GameObject* m_subPanelPrefab;
    TorvoEngine::GameObject* m_promoDialogBPrefab;
    TorvoEngine::GameObject* m_promoDialogAPrefab;
    TorvoEngine::GameObject* m_saleIndicator;
    TorvoEngine::GameObject* m_pageExtra;
    ShopSubPanel* m_subPanel;
    DialogWindow* m_specialOfferDialog;
    rt::List<ConfigBadgeEntry*>* m_configBadges;
    rt::Array<TorvoEngine::GameObject*>* m_pages;
    int32_t m_currentPage;
    PageSwiper* m_pageScroller;
    GameAction* m_onClosed;
    bool m_catalogEventsSubscribed;
    bool m_started;
    bool m_awaitingProducts;
    bool m_hiddenBySubPanel;
    bool m_storeEventsSubscribed;
    bool m_promoAnalyticsPending;
    PurchaseDialog* m_purchaseDialog;
    // The arguments of the last purchase dialog shown, so that the currency page's return can show it
    // again when the dialog was destroyed meanwhile.
    rt::String* m_dialogProduct;
    rt::String* m_dialogIcon;
    rt::String* m_dialogSecondText;
    int32_t m_dialogAmount;
    bool m_dialogSimple;
    GameAction* m_dialogFinished;
    AffordableTest* m_dialogAffordable;
    bool m_dialogWasActive;
    // The icon keywords of the registry, taken once per refresh of the item views (none between refreshes).
    rt::List<rt::String*>* m_refreshKeywords;
    bool m_refreshing;
    // The active item views under the screen as last found, in hierarchy order, with the views' count of
    // comings and goings then (ShopItemView::s_generation): found anew once a view came or went.
    rt::Array<TorvoEngine::Component*>* m_views;
    int32_t m_viewsGeneration;
    // Set while the screen covers the view (CoverView).
    bool m_coversView;

    // The screen and its currency page each cover the whole view while they show, so the main camera
    // under them (the title's, the pack selection's, a level's) would shade only pixels they hide: from
    // the first of them shown to the last hidden it draws no layer. It stays enabled (touches and layouts
    // read it) and clears as before; then its layers come back. `covering` is the page's own flag; a
    // main camera that draws the cover's own layer is left alone.
    static void CoverView(TorvoEngine::GameObject* cover, bool& covering, bool on);
    static inline TorvoEngine::Camera* s_coveredCamera = nullptr;
    static inline int32_t s_coveredLayers = 0;
    static inline int32_t s_covers = 0;

    void Ctor();
    void Awake();
    void Start();
    void OnEnable();
    void OnDisable();
    void OnDestroy();

    // --- opening and closing ---
    void Open(GameAction* onClosed, rt::String* pageName);
    void Close();
    ShopSubPanel* get_SubPanel() { return m_subPanel; }
    void CreateSubPanel();
    void OnUiEvent(int32_t code);
    void OnCommand(UICommandEvent event) { OnUiEvent(event.command); }
    void OnBackKey(int32_t key);
    void OnBackendSync(int32_t state);
    void OnBackendState(BackendStateEvent event) { OnBackendSync(event.state); }
    void OnGameModeChanged(int32_t mode);
    void OnGameMode(CurrentModeEvent event) { OnGameModeChanged(event.mode); }
    void OnShopItemPressed(int32_t product);
    void OnItemPressed(ShopItemPressedEvent event) { OnShopItemPressed(event.product); }

    // --- pages and tabs ---
    void LayoutPages();
    void GoToPage(rt::String* name, bool animate);
    void SetPageState(int32_t page);
    void OnPageChanged(int32_t oldPage, int32_t newPage);
    rt::Iterator SlideTab(TorvoEngine::Transform* tab, TorvoEngine::Vector3 start,
                          TorvoEngine::Vector3 target);
    void RefreshCounters();
    static bool IsConsumableTab(rt::String* name);
    TorvoEngine::Transform* TabContainer();

    // --- item views and prices ---
    void EnsureStoreReady();
    void OnProductsReceived(rt::List<ProductRecord*>* list, rt::String* error);
    void OnVirtualPricesUpdated();
    void RefreshItems(int32_t group, bool all);
    // The label of a product's price: the coin price in the price format, or the store's price text shown
    // as text only ('<' and '>' neutralised); null when no price is known.
    static rt::String* GetPriceText(int32_t product);
    // The store's price text as plain text: markup brackets become their full-width forms.
    static rt::String* PlainPriceText(rt::String* text);
    // GetPriceText for the view: a store price the view showed last time (the same store text) is its
    // plain text of then, without a second markup check.
    static rt::String* ViewPriceText(ShopItemView* view, int32_t product);
    void ConfigureItemView(ShopItemView* view, rt::String* price, rt::String* salePrice);
    // The view's sale tag child (kept by the view while it stays its child), or none.
    static TorvoEngine::Transform* FoundSaleTag(ShopItemView* view, TorvoEngine::Transform* viewTransform);
    // The anchor's renderers and labels other than the three markers, kept by the view (see its fields).
    static void FindAnchorParts(ShopItemView* view, TorvoEngine::Transform* anchor, int32_t children,
                                TorvoEngine::GameObject* loading, TorvoEngine::GameObject* unavailable,
                                TorvoEngine::GameObject* owned);
    // The view's label (by its index among the found labels) just given the text: its icon text applied.
    void ApplyLabelIcons(ShopItemView* view, int32_t label, rt::String* text);
    // The view's child of that name kept in *found while it stays the view's child; when there was none,
    // the view's child count then kept in *missingAt (looked for again once the count changed).
    static TorvoEngine::Transform* FoundViewChild(TorvoEngine::Transform* viewTransform, rt::String* name,
                                                  TorvoEngine::Transform** found, int32_t* missingAt);

    // --- buying ---
    void SubscribeStoreEvents();
    void UnsubscribeStoreEvents();
    void BuyProduct(rt::String* name);
    // A coin-priced product the balance does not cover is not bought: the currency page opens with its
    // notice saying how many coins the product needs and how many the player has.
    static constexpr const char* kNoticeChild = "Notice";
    static constexpr const char* kShortBalanceFormat = "Not enough coins: %d needed, you have %d. Get more here!";
    bool OfferCoinsWhenShort(int32_t product);
    // The notice for a price the balance falls short of, kept following the balance by the page; none
    // once the balance covers it.
    void ShowShortBalance(int32_t price, int32_t balance);
    // The currency page's notice line (empty: none).
    void SetCurrencyNotice(const char* text);
    void OpenPurchaseDialog(rt::String* name, rt::String* icon, rt::String* secondText, int32_t amount,
                            GameAction* finished);
    void OpenPurchaseDialog4(rt::String* name, rt::String* icon, rt::String* secondText, int32_t amount)
    {
        OpenPurchaseDialog(name, icon, secondText, amount, nullptr);
    }
    void OpenSimplePurchaseDialog(rt::String* name);
    void ShowPurchaseDialog(TorvoEngine::GameObject* prefab, rt::String* name, rt::String* icon,
                            rt::String* secondText, rt::String* descriptionKey, rt::String* itemText,
                            int32_t price, int32_t amount, AffordableTest* affordable, GameAction* finished);
    void OnPurchaseConfirmed();
    void OnPurchaseDialogClosed();
    void OnCurrencyPageClosed();
    void OpenSpecialOffer();
    void OnSpecialOfferConfirmed();
    void ShowPurchaseOverlay();
    void HidePurchaseOverlay(int32_t product);
    void OnPurchaseSucceeded(int32_t product);
    rt::Iterator RefreshItemsNextFrame();
    void OnRestoreFinished(bool success);
    void ShowRestorePanel();
    void ConfirmRestore();
    static rt::String* GetProductDescriptionKey(int32_t product);
    // The product of a product-type name (ignoring case), -1 when the name is none.
    static int32_t ParseProduct(rt::String* name);

    // --- timed sales ---
    static bool IsSaleActive(rt::String* saleKey);
    static int32_t GetSaleSecondsLeft(rt::String* startText, rt::String* endText);
    static rt::DateTime ParseSaleDate(rt::String* text);
    // One of the eight date formats matched exactly (digits of fixed or free width as the pattern gives);
    // false for any other text.
    static bool TryParseSaleDate(const std::u16string& text, const char* format, rt::DateTime* date);
    static void ScheduleSaleNotifications();
    static void ScheduleSaleNotification(rt::String* key, rt::DateTime start, int32_t index);
    static ConfigData* SalesSection();
    // Splits a sale value at '-' into its start and end texts (the end empty without a '-').
    static void SplitSaleValue(rt::String* value, rt::String** start, rt::String** end, int32_t* parts);
    void OnNotificationsEnabledChanged(bool enabled);
    void LogPromoAction(rt::String* saleKey, rt::String* action);
    void SetSaleIndicator(bool shown);
    void OnPromoAClosed();
    void OnPromoANavigated();
    void OnPromoBClosed();
    void OnPromoBNavigated();
    bool m_promoSaleKey3Active;
    bool m_promoSaleKey1Active;

    // --- configured badges ---
    void ReadConfigBadges();
    void PlaceConfigBadges();
    TorvoEngine::GameObject* PlaceConfigBadge(ConfigBadgeEntry* entry);

    static void RegisterClass(rt::Image* image);
};

// The shop's second full-screen panel of item views (opened by its page name): it holds the input lock
// while open and announces itself with UI events 47 and 48.
struct ShopSubPanel : GameBehaviour
{
    TorvoEngine::GameObject* m_badgePrefabA;
    TorvoEngine::GameObject* m_badgePrefabB;
    TorvoEngine::GameObject* m_saleIndicator;
    ItemListScreen* m_owner;
    GameAction* m_onClosed;
    // The coin price the page's notice says the balance falls short of (0: no such notice), and the
    // balance it names: the notice follows the balance while the page shows.
    int32_t m_shortPrice;
    int32_t m_shortBalance;
    // Set while the page covers the view (ItemListScreen::CoverView).
    bool m_coversView;

    void Ctor() { GameBehaviour::Ctor(); }
    void Open(GameAction* onClosed);
    void Close();
    void Update();
    void OnEnable();
    void OnDisable();
    void OnKey(int32_t key);
    void RefreshItems(ItemListScreen* owner);
    TorvoEngine::GameObject* PlaceConfigBadge(ConfigBadgeEntry* entry);

    // Set while a panel is open (from its start-up's event 47 to its event 48): a dialog under the shop
    // keeps its contents hidden while it is.
    static inline bool s_isOpen = false;
    static bool get_IsOpen() { return s_isOpen; }

    static void RegisterClass(rt::Image* image);
};

namespace game
{
void RegisterShopScreenClasses(rt::Image* image);
void RegisterShopBuyingClasses(rt::Image* image);
} // namespace game
