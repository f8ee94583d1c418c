/*
 * Connects the game's shop to the payment service. StartService leads to InitializePayment, at
 * once or when the session is ready, and the service's answers come back through callbacks that
 * raise this manager's events. OnProductsReady builds the product index that Buy depends on.
 * Products are granted from wallet vouchers: RefreshWallet starts a fetch and OnWalletFetched goes
 * through the result. m_walletState is 2 while a fetch runs, 3 after it succeeds and 1 after it
 * fails, and keeps two fetches from overlapping.
 */
#include "game/services/PurchaseManager.h"

#include <string>

#include "game/core/GameConstants.h"
#include "game/flow/BuildConfig.h"
#include "game/services/Payment.h"
#include "platform/runtime/ClassBuilder.h"

namespace purchase_manager
{
rt::String* Text(const std::string& text)
{
    return rt::StringNew(text.c_str());
}
std::string Std(rt::String* text)
{
    return rt::StringToUtf8(text);
}
// Copies the product into runtime objects, so the record does not depend on the service's own
// list. m_price is the localized text to show, m_priceValue the number.
ProductRecord* ToRecord(const game::PaymentProduct& product)
{
    auto* record = rt::NewObject<ProductRecord>();
    record->m_id = Text(product.id);
    record->m_name = Text(product.name);
    record->m_price = Text(product.localizedPrice);
    record->m_priceValue = product.price;
    record->m_providerData = rt::NewDictionary<rt::String*, rt::String*>();
    for (const auto& [key, value] : product.providerData)
        record->m_providerData->set_Item(Text(key), Text(value));
    record->m_productType = product.type;
    return record;
}
// The store platform's part of the catalog name, as the shop's identifiers name it.
std::string StorePlatform()
{
    // The config is reached only after IsInstantiated confirms there is one; without it, or
    // without its data, the plain "ios" catalog is used.
    const bool hd = BuildConfig::IsInstantiated() && BuildConfig::get_Instance()->Data() != nullptr &&
                    BuildConfig::get_Instance()->Data()->m_option10;
    return hd ? "ios_hd" : "ios";
}
} // namespace purchase_manager

// Answers null while no payment exists, so callers must be ready for that.
rt::String* PurchaseManager::GetProviderName()
{
    game::Payment* payment = OnlineServicesManager::get_Payment();
    return payment == nullptr ? nullptr : purchase_manager::Text(payment->getProviderName());
}

bool PurchaseManager::IsServiceAvailable()
{
    game::Payment* payment = OnlineServicesManager::get_Payment();
    // The status is a set of bits; only the provider bit counts here, whatever else is set.
    return payment != nullptr && (payment->getStatus() & game::Payment::kStatusProviderAvailable) != 0;
}

void PurchaseManager::StartService()
{
    // On this path nothing is subscribed, so later player changes do not reach this manager
    // through these events.
    if (OnlineServicesManager::get_IsSecondaryFlag())
    {
        InitializePayment();
        return;
    }
    // The delegates are kept in fields because OnDestroy has to remove the very same ones.
    m_onSessionReady = rt::NewDelegate<ServicesNotification, &PurchaseManager::InitializePayment>(this);
    m_onSessionChanged = rt::NewDelegate<ServicesNotification, &PurchaseManager::OnSessionChanged>(this);
    OnlineServicesManager::add_SessionReady(m_onSessionReady);
    OnlineServicesManager::add_PlayerChanged(m_onSessionChanged);
}

void PurchaseManager::OnDestroy()
{
    // Either delegate may be null if StartService never ran or took the immediate path. Clearing
    // the fields below makes a second call skip the removal.
    if (m_onSessionReady != nullptr)
        OnlineServicesManager::remove_SessionReady(m_onSessionReady);
    if (m_onSessionChanged != nullptr)
        OnlineServicesManager::remove_PlayerChanged(m_onSessionChanged);
    m_onSessionReady = nullptr;
    m_onSessionChanged = nullptr;
    // The payment this manager made holds callbacks into it: an answer still due must not reach it.
    OnlineServicesManager::DropPaymentOf(this);
}

void PurchaseManager::InitializePayment()
{
    std::string provider;
    // Without a config the provider name stays empty and is passed on like that.
    if (BuildConfig::IsInstantiated() && BuildConfig::get_Instance()->Data() != nullptr)
        provider = purchase_manager::Std(BuildConfig::get_Instance()->Data()->m_text2);
    const std::string catalog = std::string(kCatalogPrefix) + purchase_manager::StorePlatform();
    game::Payment* payment = OnlineServicesManager::CreatePayment(provider, catalog, this);
    // Starting from "no session" sends a payment that could not be created through the same
    // not-ready path as one that refused to start.
    int32_t result = game::Payment::kNoSession;
    if (payment != nullptr)
    {
        PurchaseManager* self = this;
        // The callbacks hold a bare pointer to this manager, which is why OnDestroy drops the
        // payment.
        result = payment->initialize(
            [self](const std::string& texts) {
                // Ready is announced before the products are processed. On the first load a
                // ReadyChanged listener therefore runs while the index is still missing, and a Buy
                // from it is answered as an unknown product.
                self->SetReady(true);
                self->OnProductsReady(purchase_manager::Text(texts));
            },
            [self](int32_t, const std::string&) { self->SetReady(false); },
            [self](const std::string& productId) { self->OnPurchaseSucceeded(purchase_manager::Text(productId)); });
    }
    // When the start is accepted, the outcome arrives through the callbacks instead.
    if (result != game::Payment::kStarted)
        SetReady(false);
}

// Listeners hear of changes, and also of the very first result even if it equals the initial
// value. With m_ready still false, a first SetReady(false) is announced, a second one is silent,
// and SetReady(true) is announced again.
void PurchaseManager::SetReady(bool ready)
{
    if (ready != m_ready || !m_readyNotified)
    {
        // Both fields are set before the event, so a listener reads the new state, and a nested
        // call with the same value does not announce it twice.
        m_readyNotified = true;
        m_ready = ready;
        if (m_readyChanged != nullptr)
            m_readyChanged->Invoke(ready);
    }
    // Runs on every call that leaves the manager ready, even when nothing was announced. It reads
    // the field and not the argument, since a listener may have changed it.
    if (m_ready)
        RefreshWallet();
}

bool PurchaseManager::CanFetchWallet()
{
    game::Payment* payment = OnlineServicesManager::get_Payment();
    return m_ready && payment != nullptr && payment->canBuy();
}

void PurchaseManager::RefreshWallet()
{
    // A request made during a running fetch is dropped, not queued.
    if (m_walletState == 2 || !CanFetchWallet())
        return;
    // Set before the call, so an answer that arrives while fetchWallet is still running is not
    // overwritten with 2 afterwards.
    m_walletState = 2;
    PurchaseManager* self = this;
    const int32_t result = OnlineServicesManager::get_Payment()->fetchWallet(
        [self] { self->OnWalletFetched(); },
        [self](int32_t, const std::string& message) { self->OnWalletError(purchase_manager::Text(message)); });
    // No fetch is under way, so the state must leave 2 or later refreshes would all be dropped.
    // WalletFailed is not raised for this.
    if (result != game::Payment::kStarted)
        m_walletState = 1;
}

void PurchaseManager::Buy(rt::String* productId)
{
    ProductRecord* record = nullptr;
    game::Payment* payment = OnlineServicesManager::get_Payment();
    // The product must be in the index built by OnProductsReady; a null id is caught before the
    // lookup. All these refusals are reported through the WalletFailed event.
    if (m_productsById == nullptr || productId == nullptr || !m_productsById->TryGetValue(productId, &record) ||
        payment == nullptr)
    {
        if (m_walletFailed != nullptr)
            m_walletFailed->Invoke(rt::StringNew(kUnknownProductText));
        return;
    }
    PurchaseManager* self = this;
    // An error passes on only its code, which decides whether the wallet is fetched again; its
    // text is not shown from here.
    payment->buy(
        purchase_manager::Std(productId),
        [self](const std::string& id) { self->OnPurchaseSucceeded(purchase_manager::Text(id)); },
        [self](int32_t code, const std::string&) { self->OnServiceErrorCode(code); },
        [self](bool succeeded) { self->OnPurchaseFinished(succeeded); });
}

// The returned value tells only whether the restore could start; the outcome comes later through
// the callbacks.
int32_t PurchaseManager::Restore()
{
    game::Payment* payment = OnlineServicesManager::get_Payment();
    if (payment == nullptr)
        return game::Payment::kNoSession;
    PurchaseManager* self = this;
    return payment->restore(
        [self] {
            // This only starts a fetch, so the restored products may still be on their way when
            // RestoreFinished is raised.
            self->RefreshWallet();
            if (self->m_restoreFinished != nullptr)
                self->m_restoreFinished->Invoke();
        },
        [self](int32_t, const std::string& message) { self->OnServiceErrorText(purchase_manager::Text(message)); });
}

int32_t PurchaseManager::RedeemCode(rt::String* code)
{
    return SendCode(code, &game::Payment::redeemCode);
}

int32_t PurchaseManager::VerifyCode(rt::String* code)
{
    return SendCode(code, &game::Payment::verifyCode);
}

// Sends a code through whichever Payment method is passed in, so redeeming and verifying share one
// path. Both answer through the CodeResult event as a plain yes or no: listeners are not told
// which of the two it was, nor the reason for a refusal.
int32_t PurchaseManager::SendCode(rt::String* code,
                                  int32_t (game::Payment::*call)(const std::string&, game::Payment::DoneCallback,
                                                                 game::Payment::ErrorCallback))
{
    game::Payment* payment = OnlineServicesManager::get_Payment();
    if (payment == nullptr)
        return game::Payment::kNoSession;
    PurchaseManager* self = this;
    auto answer = [self](bool accepted) {
        if (self->m_codeResult != nullptr)
            self->m_codeResult->Invoke(accepted);
    };
    return (payment->*call)(
        purchase_manager::Std(code), [answer] { answer(true); }, [answer](int32_t, const std::string&) { answer(false); });
}

// The text argument is not used; the products are read from the payment. The index is built only
// when a ProductsLoaded listener exists, so one must be attached before the products arrive or Buy
// will not know them.
void PurchaseManager::OnProductsReady(rt::String*)
{
    game::Payment* payment = OnlineServicesManager::get_Payment();
    if (payment != nullptr && m_productsLoaded != nullptr)
    {
        ProductList* list = rt::NewList<ProductRecord*>();
        for (const game::PaymentProduct& product : payment->getProducts())
            list->Add(purchase_manager::ToRecord(product));
        // A new index for each delivery, since adding the same ids to the old one would throw. It
        // is filled before the event, so a listener can buy at once.
        m_productsById = rt::NewDictionary<rt::String*, ProductRecord*>();
        for (int32_t i = 0; i < list->get_Count(); ++i)
            m_productsById->Add(list->get_Item(i)->m_id, list->get_Item(i)); // a duplicate throws here
        m_productsLoaded->Invoke(list);
    }
    RefreshWallet();
}

// Goes through the fetched vouchers and grants those the filter accepts. Without a filter none is
// granted or consumed.
void PurchaseManager::OnWalletFetched()
{
    game::Payment* payment = OnlineServicesManager::get_Payment();
    if (payment != nullptr)
    {
        PurchaseManager* self = this;
        for (const game::PaymentVoucher& voucher : payment->getVouchers())
        {
            rt::String* productId = purchase_manager::Text(voucher.productId);
            if (m_voucherFilter == nullptr || !m_voucherFilter->Invoke(productId))
                continue;
            // Other vouchers are not consumed from here, so a later fetch can bring them again,
            // and then the filter decides about repeats.
            if (voucher.consumable)
                payment->consumeVoucher(
                    voucher.id, [] {},
                    [self](int32_t, const std::string& message) {
                        self->OnServiceErrorText(purchase_manager::Text(message));
                    });
            if (m_voucherProductGranted != nullptr)
                m_voucherProductGranted->Invoke(productId);
        }
    }
    // Set only after the loop, so a listener that asks for a refresh while the vouchers are being
    // walked is turned away by the state 2.
    m_walletState = 3;
}

void PurchaseManager::OnWalletError(rt::String* message)
{
    // Changed before the event, so a listener can retry with RefreshWallet straight away.
    m_walletState = 1;
    if (m_walletFailed != nullptr)
        m_walletFailed->Invoke(message);
}

bool PurchaseManager::HasVoucher(rt::String* productId)
{
    game::Payment* payment = OnlineServicesManager::get_Payment();
    if (payment == nullptr)
        return false;
    const std::string id = purchase_manager::Std(productId);
    for (const game::PaymentVoucher& voucher : payment->getVouchers())
        if (voucher.id == id)
            return true;
    return false;
}

void PurchaseManager::OnPurchaseSucceeded(rt::String* productId)
{
    // When the wallet list has no match yet, the list is fetched anew and no state event is
    // raised; the grant then comes from OnWalletFetched.
    if (!HasVoucher(productId))
    {
        RefreshWallet();
        return;
    }
    if (m_purchaseStateChanged != nullptr)
        m_purchaseStateChanged->Invoke(1);
}

void PurchaseManager::OnPurchaseFinished(bool succeeded)
{
    // PurchaseStateChanged carries 0 or 2 from here and 1 from OnPurchaseSucceeded.
    if (m_purchaseStateChanged != nullptr)
        m_purchaseStateChanged->Invoke(succeeded ? 0 : 2);
}

// Codes 0 and 4 lead to a new wallet fetch; for other codes nothing happens here.
void PurchaseManager::OnServiceErrorCode(int32_t code)
{
    if (code == 0 || code == 4)
        RefreshWallet();
}

// Serves failed restores and failed voucher consumption. An empty message is replaced by the
// fallback text, and the prefix goes before either.
void PurchaseManager::OnServiceErrorText(rt::String* message)
{
    const std::string text = purchase_manager::Std(message);
    if (m_errorReported != nullptr)
        m_errorReported->Invoke(
            purchase_manager::Text(std::string(kErrorPrefix) + (text.empty() ? kErrorFallback : text)));
}

void PurchaseManager::Ctor()
{
    Singleton<PurchaseManager>::Ctor();
}

void PurchaseManager::RegisterClass(rt::Image* image)
{
    const char* ns = game::kGameNamespace;
    constexpr uint32_t S = rt::MethodAttr::Public | rt::MethodAttr::Static;
    constexpr uint32_t P = rt::FieldAttr::Private;
    // The delegate types and ProductRecord come before the manager, whose fields refer to them.
    rt::RegisterDelegate<PurchaseEvent>(image, ns, "PurchaseEvent");
    rt::RegisterDelegate<ProductListEvent>(image, ns, "ProductListEvent");
    rt::RegisterDelegate<PurchaseFlagEvent>(image, ns, "PurchaseFlagEvent");
    rt::RegisterDelegate<PurchaseTextEvent>(image, ns, "PurchaseTextEvent");
    rt::RegisterDelegate<PurchaseNotice>(image, ns, "PurchaseNotice");
    rt::RegisterDelegate<VoucherFilterEvent>(image, ns, "VoucherFilterEvent");
    rt::ClassBuilder<ProductRecord>(image, ns, "ProductRecord", rt::TypeAttr::Public)
        .TORVO_RT_FIELD(ProductRecord, m_id, rt::FieldAttr::Public)
        .TORVO_RT_FIELD(ProductRecord, m_name, rt::FieldAttr::Public)
        .TORVO_RT_FIELD(ProductRecord, m_price, rt::FieldAttr::Public)
        .TORVO_RT_FIELD(ProductRecord, m_priceValue, rt::FieldAttr::Public)
        .TORVO_RT_FIELD(ProductRecord, m_providerData, rt::FieldAttr::Public)
        .TORVO_RT_FIELD(ProductRecord, m_productType, rt::FieldAttr::Public);
    using M = PurchaseManager;
    // The result is not used; the call asks for the base class before the manager's class is built
    // on it.
    rt::ClassOf<Singleton<M>>();
    rt::ClassBuilder<M, Singleton<M>>(image, ns, "PurchaseManager",
                                      rt::TypeAttr::Public | rt::TypeAttr::Serializable)
        .TORVO_RT_FIELD(M, m_productsById, P)
        .TORVO_RT_FIELD(M, m_ready, P)
        .TORVO_RT_FIELD(M, m_walletState, P)
        .TORVO_RT_FIELD(M, m_readyNotified, P)
        .TORVO_RT_FIELD(M, m_readyChanged, P)
        .TORVO_RT_FIELD(M, m_voucherProductGranted, P)
        .TORVO_RT_FIELD(M, m_walletFailed, P)
        .TORVO_RT_FIELD(M, m_textEventA, P)
        .TORVO_RT_FIELD(M, m_restoreFinished, P)
        .TORVO_RT_FIELD(M, m_errorReported, P)
        .TORVO_RT_FIELD(M, m_productsLoaded, P)
        .TORVO_RT_FIELD(M, m_textEventB, P)
        .TORVO_RT_FIELD(M, m_purchaseStateChanged, P)
        .TORVO_RT_FIELD(M, m_codeResult, P)
        .TORVO_RT_FIELD(M, m_voucherFilter, P)
        .TORVO_RT_FIELD(M, m_onSessionReady, P)
        .TORVO_RT_FIELD(M, m_onSessionChanged, P)
        .constructor<&M::Ctor>()
        .TORVO_RT_METHOD(M, Awake)
        .TORVO_RT_METHOD(M, Buy)
        .TORVO_RT_METHOD(M, GetProviderName, S)
        .TORVO_RT_METHOD(M, IsServiceAvailable, S)
        .TORVO_RT_METHOD(M, IsWalletFetching)
        .TORVO_RT_METHOD(M, get_IsReady)
        .TORVO_RT_METHOD(M, StartService)
        .TORVO_RT_METHOD(M, OnDestroy)
        .TORVO_RT_METHOD(M, InitializePayment)
        .TORVO_RT_METHOD(M, SetReady)
        .TORVO_RT_METHOD(M, RefreshWallet)
        .TORVO_RT_METHOD(M, CanFetchWallet)
        .TORVO_RT_METHOD(M, Restore)
        .TORVO_RT_METHOD(M, RedeemCode)
        .TORVO_RT_METHOD(M, VerifyCode)
        .TORVO_RT_METHOD(M, OnProductsReady)
        .TORVO_RT_METHOD(M, OnWalletFetched)
        .TORVO_RT_METHOD(M, OnWalletError)
        .TORVO_RT_METHOD(M, OnPurchaseSucceeded)
        .TORVO_RT_METHOD(M, OnPurchaseFinished)
        .TORVO_RT_METHOD(M, OnServiceErrorCode)
        .TORVO_RT_METHOD(M, OnServiceErrorText)
        .TORVO_RT_METHOD(M, HasVoucher)
        .TORVO_RT_METHOD(M, OnSessionChanged)
        .TORVO_RT_METHOD(M, add_ReadyChanged)
        .TORVO_RT_METHOD(M, remove_ReadyChanged)
        .TORVO_RT_METHOD(M, add_VoucherProductGranted)
        .TORVO_RT_METHOD(M, remove_VoucherProductGranted)
        .TORVO_RT_METHOD(M, add_WalletFailed)
        .TORVO_RT_METHOD(M, remove_WalletFailed)
        .TORVO_RT_METHOD(M, add_RestoreFinished)
        .TORVO_RT_METHOD(M, remove_RestoreFinished)
        .TORVO_RT_METHOD(M, add_ErrorReported)
        .TORVO_RT_METHOD(M, remove_ErrorReported)
        .TORVO_RT_METHOD(M, add_ProductsLoaded)
        .TORVO_RT_METHOD(M, remove_ProductsLoaded)
        .TORVO_RT_METHOD(M, add_PurchaseStateChanged)
        .TORVO_RT_METHOD(M, remove_PurchaseStateChanged)
        .TORVO_RT_METHOD(M, add_CodeResult)
        .TORVO_RT_METHOD(M, remove_CodeResult)
        .TORVO_RT_METHOD(M, add_VoucherFilter)
        .TORVO_RT_METHOD(M, remove_VoucherFilter);
}
