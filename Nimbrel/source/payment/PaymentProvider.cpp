/*
 * Carries a payment provider through the steps that do not depend on the store. Initialisation
 * fetches the catalog, keeps its products, lets initializeProducts do the provider's own part and
 * ends in initializationDone. The outcomes of initialisation and restore are posted as events to
 * the service, while purchase reports go straight to the listener. Service and listener are held
 * weakly, so a provider keeps neither alive.
 */
#include "Nimbrel/source/payment/PaymentProvider.h"

#include "Nimbrel/source/core/AsyncServiceBase.h"
#include "Nimbrel/source/core/Exception.h"
#include "Vortel/modules/lang/Log.h"

namespace hxn::payment
{

PaymentProvider::PaymentProvider(std::shared_ptr<CatalogService> catalog) : m_catalog(std::move(catalog)) {}

PaymentProvider::~PaymentProvider() = default;

// Restore is optional: a provider that does not override this and restorePurchases raises, and
// restore passes the exception on to its caller.
int PaymentProvider::getRestoreMode()
{
    throw Exception("Restore not supported for " + getName());
}

void PaymentProvider::restorePurchases()
{
    throw Exception("Restore not supported for " + getName());
}

void PaymentProvider::initialize(std::weak_ptr<core::AsyncServiceBase> service,
                                 std::shared_ptr<IdentitySessionBase> session, InitCallback callback)
{
    // Stored before anything can fail, since even the path without a catalog answers through them.
    m_service = std::move(service);
    m_session = std::move(session);
    m_initCallback = std::move(callback);
    if (!m_catalog)
    {
        onCatalogFetchFailed("no catalog");
        return;
    }
    // The catalog answers later; a provider gone by then hears nothing.
    const std::weak_ptr<PaymentProvider> self = weak_from_this();
    // The provider must be owned by a shared_ptr; otherwise the weak pointer is empty and both
    // answers are dropped.
    m_catalog->fetch(
        getName(),
        [self](const ProductList& products)
        {
            if (const std::shared_ptr<PaymentProvider> provider = self.lock())
                provider->onCatalogFetched(products);
        },
        [self](const std::string& message)
        {
            if (const std::shared_ptr<PaymentProvider> provider = self.lock())
                provider->onCatalogFetchFailed(message);
        });
}

void PaymentProvider::restore(RestoreDoneCallback done, RestoreFailedCallback failed)
{
    // Set first, because restorePurchases may report its outcome before it returns.
    m_restoreDoneCallback = std::move(done);
    m_restoreFailedCallback = std::move(failed);
    restorePurchases();
}

void PaymentProvider::setProducts(const ProductList& products)
{
    if (&products != &m_products)
        m_products = products;
}

void PaymentProvider::postToService(std::function<void()> call) const
{
    // With the service gone the call is dropped without a trace.
    if (const std::shared_ptr<core::AsyncServiceBase> service = m_service.lock())
        service->postEvent(std::move(call));
}

void PaymentProvider::initializationDone(PaymentProviderStatus status)
{
    // Runs for failures too, and before the callback is posted, so the catalog is updated by the
    // time the service hears the status.
    if (m_catalog)
        m_catalog->updateCatalog(getName(), m_products, m_unavailableProductIds);
    if (!m_initCallback)
    {
        LANG_LOG(getName(), lang::log::ERROR, "callback not set");
        return;
    }
    // The event holds its own copy of the callback and does not need the provider to be alive when
    // it runs.
    postToService([callback = m_initCallback, status] { callback(status); });
}

void PaymentProvider::report(const ProviderPurchase& purchase)
{
    const std::shared_ptr<PaymentProviderListener> listener = m_listener.lock();
    if (!listener)
    {
        LANG_LOG(getName(), lang::log::ERROR, "purchase listener not set");
        return;
    }
    listener->onProviderPurchaseUpdated(purchase);
}

void PaymentProvider::purchaseDone(const Payment::Product& product, TransactionStatus status,
                                   const std::string& purchaseId, const PurchaseData& data)
{
    report(ProviderPurchase(status, product, purchaseId, data));
}

// A failed purchase carries no purchase id or data, only the product and status.
void PaymentProvider::purchaseFailed(const Payment::Product& product, TransactionStatus status)
{
    report(ProviderPurchase(status, product));
}

void PaymentProvider::restoreDone(const std::vector<std::string>& purchaseIds)
{
    if (!m_restoreDoneCallback)
    {
        LANG_LOG(getName(), lang::log::ERROR, "callback not set");
        return;
    }
    postToService([callback = m_restoreDoneCallback, purchaseIds] { callback(purchaseIds); });
}

void PaymentProvider::restoreFailed()
{
    if (!m_restoreFailedCallback)
    {
        LANG_LOG(getName(), lang::log::ERROR, "callback not set");
        return;
    }
    postToService(m_restoreFailedCallback);
}

void PaymentProvider::onCatalogFetched(const ProductList& products)
{
    // Must precede initializeProducts, which starts from the stored list.
    setProducts(products);
    initializeProducts();
}

void PaymentProvider::onCatalogFetchFailed(const std::string&)
{
    // The failure text goes no further; the service learns only the status.
    initializationDone(STATUS_CATALOG_FAILED);
}

} // namespace hxn::payment
