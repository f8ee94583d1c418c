#pragma once
// hxn::payment::PaymentProvider: the bridge between one store and the payment layer. The base keeps
// what every provider shares (catalog, products, listener, session, the payment service's callbacks),
// runs the common part of initialisation (fetch the catalog, let the concrete provider prepare the
// products, report) and turns a provider's findings into listener calls (at once) and callbacks
// (posted to the payment service). Game thread only.
#include "Nimbrel/source/catalog/CatalogService.h"
#include "Nimbrel/source/payment/Purchase.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace hxn
{
class IdentitySessionBase;
namespace core
{
class AsyncServiceBase;
}
} // namespace hxn

namespace hxn::payment
{

class PaymentTransaction;

class PaymentProviderListener
{
public:
    // The provider's purchase screen for the product closed; a result may still follow.
    virtual void onProviderPurchaseUIDismissed(const std::string& productId) = 0;
    virtual void onProviderPurchaseUpdated(const ProviderPurchase& purchase) = 0;

protected:
    ~PaymentProviderListener() = default;
};

class PaymentProvider : public std::enable_shared_from_this<PaymentProvider>
{
public:
    enum PaymentProviderStatus : int32_t
    {
        STATUS_INITIALIZED = 0,
        STATUS_FAILED = 1,
        STATUS_NO_PRODUCTS = 2,
        STATUS_CATALOG_FAILED = 3,
        STATUS_LOGIN_CANCELED = 4,
        STATUS_LOGIN_FAILED = 5
    };
    using InitCallback = std::function<void(PaymentProviderStatus)>;
    using RestoreDoneCallback = std::function<void(const std::vector<std::string>&)>;
    using RestoreFailedCallback = std::function<void()>;
    using ProductList = std::vector<Payment::Product>;

    explicit PaymentProvider(std::shared_ptr<CatalogService> catalog);
    virtual ~PaymentProvider();
    PaymentProvider(const PaymentProvider&) = delete;
    PaymentProvider& operator=(const PaymentProvider&) = delete;

    virtual std::string getName() const = 0;
    // Starts the store purchase of the transaction's product; a non-empty result replaces the
    // transaction's id.
    virtual std::string startPurchase(const std::shared_ptr<PaymentTransaction>& transaction) = 0;
    // The store forgets a purchase whose transaction is closed.
    virtual void finishTransaction(const PaymentTransaction& transaction) = 0;
    // 1: restore only when the game asks. The base raises "Restore not supported for <name>".
    virtual int getRestoreMode();
    virtual bool isRestoreSupported() = 0;
    virtual bool identifiesPurchasesByTransactionId() const { return false; }
    virtual void processPendingTransactions() {}
    virtual bool canBuy() { return true; }
    virtual void setAutoConfirm() {}
    // Called once the catalog products are stored; ends, at once or later, in one initializationDone.
    virtual void initializeProducts() = 0;
    // Ends in restoreDone or restoreFailed. The base raises "Restore not supported for <name>".
    virtual void restorePurchases();

    void initialize(std::weak_ptr<core::AsyncServiceBase> service,
                    std::shared_ptr<IdentitySessionBase> session, InitCallback callback);
    void setPurchaseListener(std::weak_ptr<PaymentProviderListener> listener)
    {
        m_listener = std::move(listener);
    }
    void restore(RestoreDoneCallback done, RestoreFailedCallback failed);
    const ProductList& getProducts() const noexcept { return m_products; }
    void setProducts(const ProductList& products);
    const std::shared_ptr<CatalogService>& getCatalog() const noexcept { return m_catalog; }
    const std::vector<std::string>& getUnavailableProductIds() const noexcept
    {
        return m_unavailableProductIds;
    }
    void addUnavailableProductId(const std::string& productId)
    {
        m_unavailableProductIds.push_back(productId);
    }

    void initializationDone(PaymentProviderStatus status);
    void purchaseDone(const Payment::Product& product, TransactionStatus status,
                      const std::string& purchaseId, const PurchaseData& data);
    void purchaseFailed(const Payment::Product& product, TransactionStatus status);
    void restoreDone(const std::vector<std::string>& purchaseIds);
    void restoreFailed();
    void onCatalogFetched(const ProductList& products);
    void onCatalogFetchFailed(const std::string& message);

protected:
    const std::shared_ptr<IdentitySessionBase>& getSession() const noexcept { return m_session; }
    // Reports to the listener when there is one; logs "purchase listener not set" otherwise.
    void report(const ProviderPurchase& purchase);
    // Posts the callable to the payment service; dropped silently when the service is gone.
    void postToService(std::function<void()> call) const;

private:
    std::shared_ptr<CatalogService> m_catalog;
    std::weak_ptr<core::AsyncServiceBase> m_service;
    ProductList m_products;
    std::vector<std::string> m_unavailableProductIds;
    std::weak_ptr<PaymentProviderListener> m_listener;
    std::shared_ptr<IdentitySessionBase> m_session;
    InitCallback m_initCallback;
    RestoreDoneCallback m_restoreDoneCallback;
    RestoreFailedCallback m_restoreFailedCallback;
};

} // namespace hxn::payment
