#pragma once
// hxn::payment::StorePaymentProvider ("iOSStore"): sells the catalog's products through the platform
// store (platform/store). It completes the catalog products with the store's titles and prices, starts
// purchases with payments on the store's queue, reports every store transaction to the payment queue
// with the app receipt, finishes a store transaction only when its purchase is closed (then posting
// the purchase-tracking event) and restores earlier purchases. Main (game) thread only.
#include "Nimbrel/source/apptrack/AppTrack.h"
#include "Nimbrel/source/payment/PaymentProvider.h"
#include "platform/store/Payments.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace hxn::payment
{

class StoreKitDelegate;
class StoreKitObserver;

class StorePaymentProvider : public PaymentProvider
{
public:
    explicit StorePaymentProvider(std::shared_ptr<CatalogService> catalog);
    ~StorePaymentProvider() override;

    static const char* name() noexcept { return "iOSStore"; }
    // Price text, currency code, store transaction state, receipt bytes, store transaction identifier.
    static const lang::event::Event<PurchaseTrackingSignature>& purchaseTrackedEvent();

    std::string getName() const override { return name(); }
    std::string startPurchase(const std::shared_ptr<PaymentTransaction>& transaction) override;
    void finishTransaction(const PaymentTransaction& transaction) override;
    int getRestoreMode() override { return 1; }
    bool isRestoreSupported() override { return true; }
    void processPendingTransactions() override;
    bool canBuy() override;
    void initializeProducts() override;
    void restorePurchases() override;

    // From the adapters.
    void storeCatalogLoaded(const std::vector<store::StoreProduct>* products);
    void storePurchaseDone(const store::PaymentTransaction& transaction, TransactionStatus status);
    void restoreFinished(bool succeeded);
    void trackPurchase(const store::PaymentTransaction& transaction);
    std::string getBase64Receipt();

    // The localized price of a decimal price text in a locale ("0.99", "de_DE" gives "0,99 €"), and the
    // locale's currency code; empty texts when the locale has no currency.
    static std::string formatPrice(const std::string& price, const std::string& locale);
    static std::string currencyCode(const std::string& locale);

private:
    std::map<std::string, store::StoreProduct> m_skProducts;
    std::shared_ptr<StoreKitDelegate> m_delegate;
    std::shared_ptr<StoreKitObserver> m_observer;
    std::shared_ptr<store::ProductsRequest> m_productsRequest;
    // Not owned: the queue owns its transactions, and one it has removed is not written to.
    std::weak_ptr<PaymentTransaction> m_currentTransaction;
    bool m_initializing = true;
    std::vector<std::string> m_restoredPurchaseIds;
};

// The adapters between the store's callbacks and the provider.
class StoreKitDelegate : public store::ProductsRequestDelegate
{
public:
    explicit StoreKitDelegate(StorePaymentProvider* provider) : m_provider(provider) {}
    void ProductsRequestDidReceiveResponse(store::ProductsRequest& request,
                                           const store::ProductsResponse& response) override;
    void ProductsRequestDidFail(store::ProductsRequest& request, const std::string& error) override;
    void detach() { m_provider = nullptr; }

private:
    StorePaymentProvider* m_provider;
};

class StoreKitObserver : public store::PaymentTransactionObserver
{
public:
    explicit StoreKitObserver(StorePaymentProvider* provider) : m_provider(provider) {}
    void UpdatedTransactions(store::PaymentQueue& queue,
                             const std::vector<store::TransactionPtr>& transactions) override;
    void RestoreCompletedTransactionsFinished(store::PaymentQueue& queue) override;
    void RestoreCompletedTransactionsFailed(store::PaymentQueue& queue, const std::string& error) override;
    void successfulTransaction(const store::PaymentTransaction& transaction, TransactionStatus status);
    void failedTransaction(const store::PaymentTransaction& transaction);
    void finishTransaction(const std::string& purchaseId, TransactionStatus status);
    void detach() { m_provider = nullptr; }

    // "ErrorUnknown" ... "ErrorCloudServiceNetworkConnectionFailed" for codes 0 to 7, else "ErrorOther".
    static const char* errorName(int32_t code);

private:
    StorePaymentProvider* m_provider;
};

} // namespace hxn::payment
