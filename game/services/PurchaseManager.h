// The game's face of the payment service (game::Payment, made by the services manager): it starts the
// service once the online session is ready, loads the product list into product records, keeps the
// voucher wallet up to date, hands products that arrived as vouchers to the game and runs purchases,
// restores and reward codes; everything comes out as its eleven events (readiness, products, purchase
// results, voucher grants, error texts). The level's HUD keeps its listeners of the first notification
// here (kept; nothing raises it to them yet).
#pragma once

#include "game/core/Singleton.h"
#include "game/services/OnlineServicesManager.h"
#include "game/services/Payment.h"
#include "platform/runtime/Delegate.h"
#include "platform/runtime/List.h"
#include "platform/runtime/lib/Collections.h"

// One product of the store's list: its client identifier, display name, localized price text (may be
// null or empty), unformatted price, the provider's data (text keys and values, may be null) and its
// product type (1: not consumable).
struct ProductRecord : rt::Object
{
    rt::String* m_id;
    rt::String* m_name;
    rt::String* m_price;
    double m_priceValue;
    rt::Dictionary<rt::String*, rt::String*>* m_providerData;
    int32_t m_productType;
};

using ProductList = rt::List<ProductRecord*>;

struct PurchaseEvent : rt::TypedDelegate<void(int32_t)>
{
};
struct ProductListEvent : rt::TypedDelegate<void(ProductList*)>
{
};

struct PurchaseFlagEvent : rt::TypedDelegate<void(bool)>
{
};
struct PurchaseTextEvent : rt::TypedDelegate<void(rt::String*)>
{
};
struct PurchaseNotice : rt::TypedDelegate<void()>
{
};
struct VoucherFilterEvent : rt::TypedDelegate<bool(rt::String*)>
{
};

struct PurchaseManager : Singleton<PurchaseManager>
{
    static constexpr const char* kCatalogPrefix = "com.torvo.vehicles.catalog.";
    static constexpr const char* kErrorPrefix = "Store error: ";
    static constexpr const char* kErrorFallback = "the store did not say why";
    static constexpr const char* kUnknownProductText = "This product is not available.";

    // The payment service's side: identifier -> product record, rebuilt on every product load.
    rt::Dictionary<rt::String*, ProductRecord*>* m_productsById;
    bool m_ready;
    int32_t m_walletState; // 0 initial, 1 failed or no wallet, 2 fetch running, 3 fetched
    bool m_readyNotified;
    PurchaseFlagEvent* m_readyChanged;
    PurchaseTextEvent* m_voucherProductGranted;
    PurchaseTextEvent* m_walletFailed;
    PurchaseTextEvent* m_textEventA; // raised by nothing here
    PurchaseNotice* m_restoreFinished;
    PurchaseTextEvent* m_errorReported;
    ProductListEvent* m_productsLoaded;
    PurchaseTextEvent* m_textEventB; // raised by nothing here
    PurchaseEvent* m_purchaseStateChanged;
    PurchaseFlagEvent* m_codeResult;
    VoucherFilterEvent* m_voucherFilter;
    ServicesNotification* m_onSessionReady;
    ServicesNotification* m_onSessionChanged;

    static rt::String* GetProviderName();
    static bool IsServiceAvailable();
    bool IsWalletFetching() { return m_walletState == 2; }
    bool get_IsReady() { return m_ready; }
    // Starts the service now when the session is up, else when it comes up (called by its owner).
    void StartService();
    // Stops waiting for the session and drops the payment object this manager made, with its callbacks.
    void OnDestroy();
    void InitializePayment();
    void SetReady(bool ready);
    void RefreshWallet();
    bool CanFetchWallet();
    // Buys a loaded product by its identifier; an unknown one raises WalletFailed and stops.
    void Buy(rt::String* productId);
    int32_t Restore();
    int32_t RedeemCode(rt::String* code);
    int32_t VerifyCode(rt::String* code);
    // Hands a code to the service's redeem or verify call; its answer raises CodeResult.
    int32_t SendCode(rt::String* code,
                     int32_t (game::Payment::*call)(const std::string&, game::Payment::DoneCallback,
                                                    game::Payment::ErrorCallback));
    // The service's answers.
    void OnProductsReady(rt::String* providerTexts);
    void OnWalletFetched();
    void OnWalletError(rt::String* message);
    void OnPurchaseSucceeded(rt::String* productId);
    void OnPurchaseFinished(bool succeeded);
    void OnServiceErrorCode(int32_t code);
    void OnServiceErrorText(rt::String* message);
    bool HasVoucher(rt::String* productId);
    void OnSessionChanged() { SetReady(false); }

#define PURCHASE_EVENT(Name, Type, member)                                                                   \
    void add_##Name(Type* h) { rt::EventAdd(member, h); }                                                      \
    void remove_##Name(Type* h) { rt::EventRemove(member, h); }
    PURCHASE_EVENT(ReadyChanged, PurchaseFlagEvent, m_readyChanged)
    PURCHASE_EVENT(VoucherProductGranted, PurchaseTextEvent, m_voucherProductGranted)
    PURCHASE_EVENT(WalletFailed, PurchaseTextEvent, m_walletFailed)
    PURCHASE_EVENT(RestoreFinished, PurchaseNotice, m_restoreFinished)
    PURCHASE_EVENT(ErrorReported, PurchaseTextEvent, m_errorReported)
    PURCHASE_EVENT(ProductsLoaded, ProductListEvent, m_productsLoaded)
    PURCHASE_EVENT(PurchaseStateChanged, PurchaseEvent, m_purchaseStateChanged)
    PURCHASE_EVENT(CodeResult, PurchaseFlagEvent, m_codeResult)
    PURCHASE_EVENT(VoucherFilter, VoucherFilterEvent, m_voucherFilter)
#undef PURCHASE_EVENT

    void Ctor();
    void Awake()
    {
        SetAsPersistentInstance();
    }

    static void RegisterClass(rt::Image* image);
};
