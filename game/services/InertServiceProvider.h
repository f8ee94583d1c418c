// The payment service's inert stand-in for builds without the service: the same eleven events as the
// purchase manager (subscribed and unsubscribed, never raised), operations that do nothing, the two
// queries answering false, and the one that takes a completion callback answering it at once with false.
// Nothing in this game creates it: the services manager makes the real purchase manager.
#pragma once

#include "game/services/PurchaseManager.h"

struct InertServiceProvider : rt::Object
{
    PurchaseFlagEvent* m_readyChanged;
    PurchaseTextEvent* m_voucherProductGranted;
    PurchaseTextEvent* m_walletFailed;
    PurchaseTextEvent* m_textEventA;
    PurchaseNotice* m_restoreFinished;
    PurchaseTextEvent* m_errorReported;
    ProductListEvent* m_productsLoaded;
    PurchaseTextEvent* m_textEventB;
    PurchaseEvent* m_purchaseStateChanged;
    PurchaseFlagEvent* m_codeResult;
    VoucherFilterEvent* m_voucherFilter;

    void Ctor() {}
#define INERT_EVENT(Name, Type, member)                                                                      \
    void add_##Name(Type* h) { rt::EventAdd(member, h); }                                                      \
    void remove_##Name(Type* h) { rt::EventRemove(member, h); }
    INERT_EVENT(ReadyChanged, PurchaseFlagEvent, m_readyChanged)
    INERT_EVENT(VoucherProductGranted, PurchaseTextEvent, m_voucherProductGranted)
    INERT_EVENT(WalletFailed, PurchaseTextEvent, m_walletFailed)
    INERT_EVENT(TextEventA, PurchaseTextEvent, m_textEventA)
    INERT_EVENT(RestoreFinished, PurchaseNotice, m_restoreFinished)
    INERT_EVENT(ErrorReported, PurchaseTextEvent, m_errorReported)
    INERT_EVENT(ProductsLoaded, ProductListEvent, m_productsLoaded)
    INERT_EVENT(TextEventB, PurchaseTextEvent, m_textEventB)
    INERT_EVENT(PurchaseStateChanged, PurchaseEvent, m_purchaseStateChanged)
    INERT_EVENT(CodeResult, PurchaseFlagEvent, m_codeResult)
    INERT_EVENT(VoucherFilter, VoucherFilterEvent, m_voucherFilter)
#undef INERT_EVENT

    void StartService() {}
    void InitializePayment() {}
    void RefreshWallet() {}
    void Buy(rt::String*) {}
    void Restore() {}
    void RedeemCode(rt::String*) {}
    void VerifyCode(rt::String*) {}
    void OnSessionChanged() {}
    bool get_IsReady() { return false; }
    bool IsWalletFetching() { return false; }
    // Answers the callback at once: no service, nothing available.
    void CheckAvailability(PurchaseFlagEvent* done)
    {
        if (done != nullptr)
            done->Invoke(false);
    }

    static void RegisterClass(rt::Image* image);
};
