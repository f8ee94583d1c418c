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
    const bool hd = BuildConfig::IsInstantiated() && BuildConfig::get_Instance()->Data() != nullptr &&
                    BuildConfig::get_Instance()->Data()->m_option10;
    return hd ? "ios_hd" : "ios";
}
} // namespace purchase_manager

rt::String* PurchaseManager::GetProviderName()
{
    game::Payment* payment = OnlineServicesManager::get_Payment();
    return payment == nullptr ? nullptr : purchase_manager::Text(payment->getProviderName());
}

bool PurchaseManager::IsServiceAvailable()
{
    game::Payment* payment = OnlineServicesManager::get_Payment();
    return payment != nullptr && (payment->getStatus() & game::Payment::kStatusProviderAvailable) != 0;
}

void PurchaseManager::StartService()
{
    if (OnlineServicesManager::get_IsSecondaryFlag())
    {
        InitializePayment();
        return;
    }
    m_onSessionReady = rt::NewDelegate<ServicesNotification, &PurchaseManager::InitializePayment>(this);
    m_onSessionChanged = rt::NewDelegate<ServicesNotification, &PurchaseManager::OnSessionChanged>(this);
    OnlineServicesManager::add_SessionReady(m_onSessionReady);
    OnlineServicesManager::add_PlayerChanged(m_onSessionChanged);
}

void PurchaseManager::OnDestroy()
{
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
    if (BuildConfig::IsInstantiated() && BuildConfig::get_Instance()->Data() != nullptr)
        provider = purchase_manager::Std(BuildConfig::get_Instance()->Data()->m_text2);
    const std::string catalog = std::string(kCatalogPrefix) + purchase_manager::StorePlatform();
    game::Payment* payment = OnlineServicesManager::CreatePayment(provider, catalog, this);
    int32_t result = game::Payment::kNoSession;
    if (payment != nullptr)
    {
        PurchaseManager* self = this;
        result = payment->initialize(
            [self](const std::string& texts) {
                self->SetReady(true);
                self->OnProductsReady(purchase_manager::Text(texts));
            },
            [self](int32_t, const std::string&) { self->SetReady(false); },
            [self](const std::string& productId) { self->OnPurchaseSucceeded(purchase_manager::Text(productId)); });
    }
    if (result != game::Payment::kStarted)
        SetReady(false);
}

void PurchaseManager::SetReady(bool ready)
{
    if (ready != m_ready || !m_readyNotified)
    {
        m_readyNotified = true;
        m_ready = ready;
        if (m_readyChanged != nullptr)
            m_readyChanged->Invoke(ready);
    }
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
    if (m_walletState == 2 || !CanFetchWallet())
        return;
    m_walletState = 2;
    PurchaseManager* self = this;
    const int32_t result = OnlineServicesManager::get_Payment()->fetchWallet(
        [self] { self->OnWalletFetched(); },
        [self](int32_t, const std::string& message) { self->OnWalletError(purchase_manager::Text(message)); });
    if (result != game::Payment::kStarted)
        m_walletState = 1;
}

void PurchaseManager::Buy(rt::String* productId)
{
    ProductRecord* record = nullptr;
    game::Payment* payment = OnlineServicesManager::get_Payment();
    if (m_productsById == nullptr || productId == nullptr || !m_productsById->TryGetValue(productId, &record) ||
        payment == nullptr)
    {
        if (m_walletFailed != nullptr)
            m_walletFailed->Invoke(rt::StringNew(kUnknownProductText));
        return;
    }
    PurchaseManager* self = this;
    payment->buy(
        purchase_manager::Std(productId),
        [self](const std::string& id) { self->OnPurchaseSucceeded(purchase_manager::Text(id)); },
        [self](int32_t code, const std::string&) { self->OnServiceErrorCode(code); },
        [self](bool succeeded) { self->OnPurchaseFinished(succeeded); });
}

int32_t PurchaseManager::Restore()
{
    game::Payment* payment = OnlineServicesManager::get_Payment();
    if (payment == nullptr)
        return game::Payment::kNoSession;
    PurchaseManager* self = this;
    return payment->restore(
        [self] {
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

void PurchaseManager::OnProductsReady(rt::String*)
{
    game::Payment* payment = OnlineServicesManager::get_Payment();
    if (payment != nullptr && m_productsLoaded != nullptr)
    {
        ProductList* list = rt::NewList<ProductRecord*>();
        for (const game::PaymentProduct& product : payment->getProducts())
            list->Add(purchase_manager::ToRecord(product));
        m_productsById = rt::NewDictionary<rt::String*, ProductRecord*>();
        for (int32_t i = 0; i < list->get_Count(); ++i)
            m_productsById->Add(list->get_Item(i)->m_id, list->get_Item(i)); // a duplicate throws here
        m_productsLoaded->Invoke(list);
    }
    RefreshWallet();
}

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
    m_walletState = 3;
}

void PurchaseManager::OnWalletError(rt::String* message)
{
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
    if (m_purchaseStateChanged != nullptr)
        m_purchaseStateChanged->Invoke(succeeded ? 0 : 2);
}

void PurchaseManager::OnServiceErrorCode(int32_t code)
{
    if (code == 0 || code == 4)
        RefreshWallet();
}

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
    rt::RegisterDelegate<PurchaseEvent>(image, ns, "PurchaseEvent");
    rt::RegisterDelegate<ProductListEvent>(image, ns, "ProductListEvent");
    rt::RegisterDelegate<PurchaseFlagEvent>(image, ns, "PurchaseFlagEvent");
    rt::RegisterDelegate<PurchaseTextEvent>(image, ns, "PurchaseTextEvent");
    rt::RegisterDelegate<PurchaseNotice>(image, ns, "PurchaseNotice");
    rt::RegisterDelegate<VoucherFilterEvent>(image, ns, "VoucherFilterEvent");
    rt::ClassBuilder<ProductRecord>(image, ns, "ProductRecord", rt::TypeAttr::Public)
        .field("m_id", &ProductRecord::m_id, rt::FieldAttr::Public)
        .field("m_name", &ProductRecord::m_name, rt::FieldAttr::Public)
        .field("m_price", &ProductRecord::m_price, rt::FieldAttr::Public)
        .field("m_priceValue", &ProductRecord::m_priceValue, rt::FieldAttr::Public)
        .field("m_providerData", &ProductRecord::m_providerData, rt::FieldAttr::Public)
        .field("m_productType", &ProductRecord::m_productType, rt::FieldAttr::Public);
    using M = PurchaseManager;
    rt::ClassOf<Singleton<M>>();
    rt::ClassBuilder<M, Singleton<M>>(image, ns, "PurchaseManager",
                                      rt::TypeAttr::Public | rt::TypeAttr::Serializable)
        .field("m_productsById", &M::m_productsById, P)
        .field("m_ready", &M::m_ready, P)
        .field("m_walletState", &M::m_walletState, P)
        .field("m_readyNotified", &M::m_readyNotified, P)
        .field("m_readyChanged", &M::m_readyChanged, P)
        .field("m_voucherProductGranted", &M::m_voucherProductGranted, P)
        .field("m_walletFailed", &M::m_walletFailed, P)
        .field("m_textEventA", &M::m_textEventA, P)
        .field("m_restoreFinished", &M::m_restoreFinished, P)
        .field("m_errorReported", &M::m_errorReported, P)
        .field("m_productsLoaded", &M::m_productsLoaded, P)
        .field("m_textEventB", &M::m_textEventB, P)
        .field("m_purchaseStateChanged", &M::m_purchaseStateChanged, P)
        .field("m_codeResult", &M::m_codeResult, P)
        .field("m_voucherFilter", &M::m_voucherFilter, P)
        .field("m_onSessionReady", &M::m_onSessionReady, P)
        .field("m_onSessionChanged", &M::m_onSessionChanged, P)
        .constructor<&M::Ctor>()
        .method<&M::Awake>("Awake")
        .method<&M::Buy>("Buy")
        .method<&M::GetProviderName>("GetProviderName", S)
        .method<&M::IsServiceAvailable>("IsServiceAvailable", S)
        .method<&M::IsWalletFetching>("IsWalletFetching")
        .method<&M::get_IsReady>("get_IsReady")
        .method<&M::StartService>("StartService")
        .method<&M::OnDestroy>("OnDestroy")
        .method<&M::InitializePayment>("InitializePayment")
        .method<&M::SetReady>("SetReady")
        .method<&M::RefreshWallet>("RefreshWallet")
        .method<&M::CanFetchWallet>("CanFetchWallet")
        .method<&M::Restore>("Restore")
        .method<&M::RedeemCode>("RedeemCode")
        .method<&M::VerifyCode>("VerifyCode")
        .method<&M::OnProductsReady>("OnProductsReady")
        .method<&M::OnWalletFetched>("OnWalletFetched")
        .method<&M::OnWalletError>("OnWalletError")
        .method<&M::OnPurchaseSucceeded>("OnPurchaseSucceeded")
        .method<&M::OnPurchaseFinished>("OnPurchaseFinished")
        .method<&M::OnServiceErrorCode>("OnServiceErrorCode")
        .method<&M::OnServiceErrorText>("OnServiceErrorText")
        .method<&M::HasVoucher>("HasVoucher")
        .method<&M::OnSessionChanged>("OnSessionChanged")
        .method<&M::add_ReadyChanged>("add_ReadyChanged")
        .method<&M::remove_ReadyChanged>("remove_ReadyChanged")
        .method<&M::add_VoucherProductGranted>("add_VoucherProductGranted")
        .method<&M::remove_VoucherProductGranted>("remove_VoucherProductGranted")
        .method<&M::add_WalletFailed>("add_WalletFailed")
        .method<&M::remove_WalletFailed>("remove_WalletFailed")
        .method<&M::add_RestoreFinished>("add_RestoreFinished")
        .method<&M::remove_RestoreFinished>("remove_RestoreFinished")
        .method<&M::add_ErrorReported>("add_ErrorReported")
        .method<&M::remove_ErrorReported>("remove_ErrorReported")
        .method<&M::add_ProductsLoaded>("add_ProductsLoaded")
        .method<&M::remove_ProductsLoaded>("remove_ProductsLoaded")
        .method<&M::add_PurchaseStateChanged>("add_PurchaseStateChanged")
        .method<&M::remove_PurchaseStateChanged>("remove_PurchaseStateChanged")
        .method<&M::add_CodeResult>("add_CodeResult")
        .method<&M::remove_CodeResult>("remove_CodeResult")
        .method<&M::add_VoucherFilter>("add_VoucherFilter")
        .method<&M::remove_VoucherFilter>("remove_VoucherFilter");
}
