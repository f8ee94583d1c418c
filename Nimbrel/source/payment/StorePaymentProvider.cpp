/*
 * Sells the catalog's products through the platform's in-app store. initializeProducts sends a
 * products request, whose answer reaches storeCatalogLoaded through the delegate; that matches the
 * offers with the catalog, then registers the queue observer. From there transactions travel from
 * the observer to storePurchaseDone, which reports them through purchaseDone, and
 * finishTransaction closes them in the store's queue. The delegate and the observer are built from
 * a plain pointer to the provider, so they are detached before they are replaced or the provider
 * goes.
 */
#include "Nimbrel/source/payment/StorePaymentProvider.h"

#include "Nimbrel/source/payment/PaymentTransaction.h"
#include "Vortel/modules/lang/Analytics.h"
#include "Vortel/modules/lang/EventProcessor.h"
#include "Vortel/modules/lang/Log.h"

#include <openssl/evp.h>
#include <unicode/unum.h>
#include <unicode/ustring.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <set>

namespace hxn::payment
{

namespace
{

constexpr const char* kProviderFile = "Nimbrel/source/payment/StorePaymentProvider";
constexpr const char* kDelegateFile = "Nimbrel/source/payment/StoreKitDelegate";
constexpr const char* kObserverFile = "Nimbrel/source/payment/StoreKitObserver";

// A macro so that __LINE__ is the line of the caller. The file is an argument because the
// provider, the delegate and the observer log under different names.
#define STORE_LOG(file, tag, function, ...)                                                                  \
    ::lang::log::print((tag), (file), (function), __LINE__, lang::log::WARNING, __VA_ARGS__)

// The app receipt's bytes; nullopt when the store has left none.
std::optional<std::string> readReceipt()
{
    const std::string path = store::AppReceiptPath();
    if (path.empty())
        return std::nullopt;
    // Binary mode keeps the bytes as they are. An empty file gives empty text, not nullopt, so a
    // caller that needs content must test for both.
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return std::nullopt;
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::string base64(const std::string& bytes)
{
    // Four characters for every three bytes begun, plus one for the terminating zero that
    // EVP_EncodeBlock writes: 5 bytes need 4 * 2 + 1 = 9. The returned length, 8 here, leaves the
    // zero out, and the resize cuts it off.
    std::string out(4 * ((bytes.size() + 2) / 3) + 1, '\0');
    const int n = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                                  reinterpret_cast<const unsigned char*>(bytes.data()), int(bytes.size()));
    out.resize(size_t(n < 0 ? 0 : n));
    return out;
}

// Owns an ICU currency formatter for one locale and closes it at the end of the scope. Test ok()
// before using format, since opening may fail.
struct CurrencyFormat
{
    explicit CurrencyFormat(const std::string& locale)
    {
        format = unum_open(UNUM_CURRENCY, nullptr, 0, locale.c_str(), nullptr, &status);
    }
    ~CurrencyFormat()
    {
        if (format)
            unum_close(format);
    }
    bool ok() const { return format && U_SUCCESS(status); }
    UErrorCode status = U_ZERO_ERROR;
    UNumberFormat* format = nullptr;
};

std::string utf8(const UChar* text, int32_t length)
{
    UErrorCode status = U_ZERO_ERROR;
    // Text that needs more than 256 bytes makes ICU report an overflow, and the result is empty
    // rather than cut short.
    char out[256];
    int32_t written = 0;
    u_strToUTF8(out, int32_t(sizeof out), &written, text, length, &status);
    return U_SUCCESS(status) ? std::string(out, size_t(written)) : std::string();
}

} // namespace

StorePaymentProvider::StorePaymentProvider(std::shared_ptr<CatalogService> catalog)
    : PaymentProvider(std::move(catalog))
{
}

StorePaymentProvider::~StorePaymentProvider()
{
    // The delegate is cleared before the cancel, so that cancelling cannot call back into a
    // provider that is being destroyed.
    if (m_productsRequest)
    {
        m_productsRequest->ClearDelegate();
        m_productsRequest->Cancel();
        m_productsRequest.reset();
    }
    if (m_delegate)
        m_delegate->detach();
    // Taken off the queue first, then detached: the queue is global and outlives this provider.
    if (m_observer)
    {
        store::PaymentQueue::DefaultQueue().RemoveTransactionObserver(m_observer);
        m_observer->detach();
    }
}

const lang::event::Event<PurchaseTrackingSignature>& StorePaymentProvider::purchaseTrackedEvent()
{
    // The attribution bridge listens to this one event.
    return purchaseTrackingEvent();
}

// Takes the price as decimal text, such as "4.99", and never turns it into a floating-point number
// here, so no digits are lost on the way. Empty text means that the locale could not be opened or
// that the result did not fit the buffer.
std::string StorePaymentProvider::formatPrice(const std::string& price, const std::string& locale)
{
    CurrencyFormat f(locale);
    if (!f.ok())
        return std::string();
    UChar text[128];
    UErrorCode status = U_ZERO_ERROR;
    const int32_t n = unum_formatDecimal(f.format, price.data(), int32_t(price.size()), text,
                                         int32_t(std::size(text)), nullptr, &status);
    return U_SUCCESS(status) ? utf8(text, n) : std::string();
}

std::string StorePaymentProvider::currencyCode(const std::string& locale)
{
    CurrencyFormat f(locale);
    if (!f.ok())
        return std::string();
    UChar code[16];
    UErrorCode status = U_ZERO_ERROR;
    const int32_t n =
        unum_getTextAttribute(f.format, UNUM_CURRENCY_CODE, code, int32_t(std::size(code)), &status);
    const std::string text = U_SUCCESS(status) ? utf8(code, n) : std::string();
    // ICU gives XXX for a locale without a currency. As empty text it makes trackPurchase fall
    // back to the reference price.
    return text == "XXX" ? std::string() : text; // "no currency"
}

// May be called again: what an earlier call left behind is taken down first. The result arrives
// later in storeCatalogLoaded.
void StorePaymentProvider::initializeProducts()
{
    store::PaymentQueue& queue = store::PaymentQueue::DefaultQueue();
    // Without an observer no transaction reaches storePurchaseDone while the product list is being
    // renewed; storeCatalogLoaded installs a new one.
    if (m_observer)
    {
        queue.RemoveTransactionObserver(m_observer);
        m_observer->detach();
        m_observer.reset();
    }
    m_initializing = true;
    // A set, so two catalog products with the same store id are asked for once.
    std::set<std::string> ids;
    for (const Payment::Product& product : getProducts())
        ids.insert(product.getProviderProductId());
    // An earlier request still under way must not answer into the new initialization.
    if (m_productsRequest)
    {
        m_productsRequest->ClearDelegate();
        m_productsRequest->Cancel();
        m_productsRequest.reset();
    }
    m_productsRequest = store::ProductsRequest::Create(std::move(ids));
    if (m_delegate)
        m_delegate->detach();
    // The delegate is set before Start, so that no answer can be missed. m_delegate keeps it alive
    // and lets the destructor detach it.
    m_delegate = std::make_shared<StoreKitDelegate>(this);
    m_productsRequest->SetDelegate(m_delegate);
    m_productsRequest->Start();
}

// Takes the store's offers, or null when the request failed. On success the order matters:
// products first, then the observer, then the end of the initializing state and the report.
void StorePaymentProvider::storeCatalogLoaded(const std::vector<store::StoreProduct>* products)
{
    // The request has been answered, so neither the destructor nor a new initialization should
    // cancel it.
    m_productsRequest.reset();
    if (!products)
    {
        STORE_LOG(kProviderFile, "iOSStore", "storeCatalogLoaded", "No products received from StoreKit");
        initializationDone(STATUS_NO_PRODUCTS);
        return;
    }
    // A copy: the store's texts and prices go into it, and the provider's own list stays as it was
    // until setProducts.
    ProductList catalog = getProducts();
    ProductList result;
    for (const store::StoreProduct& sp : *products)
    {
        // One incomplete offer rejects the whole answer, even if the others are usable.
        if (!sp.productIdentifier || !sp.price || !sp.localizedTitle || !sp.localizedDescription)
        {
            STORE_LOG(kProviderFile, "iOSStore", "storeCatalogLoaded",
                      "Received a corrupt product from StoreKit");
            initializationDone(STATUS_NO_PRODUCTS);
            return;
        }
        for (Payment::Product& product : catalog)
            if (product.getProviderProductId() == *sp.productIdentifier)
            {
                product.setProviderInfo(*sp.localizedTitle, formatPrice(*sp.price, sp.priceLocale),
                                        *sp.localizedDescription, *sp.price, currencyCode(sp.priceLocale),
                                        std::string());
                // Keyed by the catalog's product id, the key startPurchase looks up, not by the
                // store's identifier.
                m_skProducts.insert_or_assign(product.getProductId(), sp);
                result.push_back(product);
                break;
            }
    }
    // Equal sizes mean that nothing is missing. With three catalog products and two offers
    // matched, the third one's store id is noted as unavailable.
    if (result.size() != catalog.size())
        for (const Payment::Product& product : catalog)
        {
            bool sold = false;
            for (const Payment::Product& offered : result)
                sold = sold || offered.getProviderProductId() == product.getProviderProductId();
            if (!sold)
                addUnavailableProductId(product.getProviderProductId());
        }
    setProducts(result);
    // The queue may deliver old transactions as soon as it has an observer, and storePurchaseDone
    // needs the product list to recognise them. Hence setProducts comes first.
    m_observer = std::make_shared<StoreKitObserver>(this);
    store::PaymentQueue::DefaultQueue().AddTransactionObserver(m_observer);
    // Until this point storePurchaseDone drops pending transactions, including those delivered
    // while the observer is being added.
    m_initializing = false;
    initializationDone(STATUS_INITIALIZED);
}

// The returned text is empty in either case: the store assigns the identifier, which arrives with
// the transaction. A product the store did not offer fails at once.
std::string StorePaymentProvider::startPurchase(const std::shared_ptr<PaymentTransaction>& transaction)
{
    const Payment::Product& product = transaction->getProduct();
    const auto found = m_skProducts.find(product.getProductId());
    if (found == m_skProducts.end())
    {
        purchaseFailed(product, PURCHASE_FAILED);
        return std::string();
    }
    // Set before the payment is queued, so that a deferred answer finds the transaction to give
    // its identifier to. It is held weakly: the caller remains the owner.
    m_currentTransaction = transaction;
    store::PaymentQueue::DefaultQueue().AddPayment(found->second.productIdentifier.value_or(std::string()));
    return std::string();
}

// Every outcome the observer reports passes through here: success, restore, deferral, failure and
// cancellation.
void StorePaymentProvider::storePurchaseDone(const store::PaymentTransaction& transaction,
                                             TransactionStatus status)
{
    if (status == PURCHASE_PENDING && m_initializing)
        return;
    // A deferred purchase gets its store identifier now, while the transaction is still known; the
    // pointer is dropped just below.
    if (status == PURCHASE_PENDING)
        if (const std::shared_ptr<PaymentTransaction> current = m_currentTransaction.lock())
            current->setPurchaseId(transaction.transactionIdentifier);
    m_currentTransaction.reset();
    const std::string& storeProductId = transaction.productIdentifier;
    if (storeProductId.empty())
    {
        STORE_LOG(kProviderFile, "iOSStore", "storePurchaseDone", "Received a corrupt product from StoreKit");
        return;
    }
    const std::string& identifier = transaction.transactionIdentifier;
    // Collected for restoreFinished, which hands the ids on as the list of this restore.
    if (status == PURCHASE_RESTORED)
        m_restoredPurchaseIds.push_back(identifier);
    const Payment::Product* product = nullptr;
    for (const Payment::Product& p : getProducts())
        if (p.getProviderProductId() == storeProductId)
        {
            product = &p;
            break;
        }
    // Not one of ours: the store keeps it unfinished.
    if (!product)
        return;
    PurchaseData data;
    // Failed and deferred transactions are reported with empty data; the receipt is read and
    // encoded only for purchased or restored ones.
    if (transaction.state == store::TransactionPurchased || transaction.state == store::TransactionRestored)
    {
        data["receipt-data"] = getBase64Receipt();
        data["product_id"] = storeProductId;
    }
    // A copy, so that the report does not depend on an entry of the product list while its
    // receivers run.
    const Payment::Product reported(*product);
    purchaseDone(reported, status, identifier, data);
    if (status == PURCHASE_PENDING)
        lang::analytics::logEvent("vt_purchase_approval_sent", {{"product_id", storeProductId}});
}

// Does nothing before the first successful initialization, when there is no observer yet.
void StorePaymentProvider::finishTransaction(const PaymentTransaction& transaction)
{
    if (m_observer)
        m_observer->finishTransaction(transaction.getPurchaseId(), transaction.getStatus());
}

// Runs the queue's present transactions through the same handler the store calls, so those not
// finished yet are reported again.
void StorePaymentProvider::processPendingTransactions()
{
    if (!m_observer)
        return;
    store::PaymentQueue& queue = store::PaymentQueue::DefaultQueue();
    m_observer->UpdatedTransactions(queue, queue.Transactions());
}

bool StorePaymentProvider::canBuy()
{
    return store::PaymentQueue::CanMakePayments();
}

void StorePaymentProvider::restorePurchases()
{
    // Ids left from an earlier restore would otherwise appear in the list of this one.
    if (!m_restoredPurchaseIds.empty())
    {
        STORE_LOG(kProviderFile, "iOSStore", "restorePurchases",
                  "Start restore purchases, but previous restore request is not finished yet.");
        m_restoredPurchaseIds.clear();
    }
    store::PaymentQueue::DefaultQueue().RestoreCompletedTransactions();
}

void StorePaymentProvider::restoreFinished(bool succeeded)
{
    if (!succeeded)
    {
        restoreFailed();
        return;
    }
    // Copied and cleared before the report, so a restore begun from within restoreDone starts with
    // an empty collection.
    const std::vector<std::string> ids = m_restoredPurchaseIds;
    m_restoredPurchaseIds.clear();
    restoreDone(ids);
}

std::string StorePaymentProvider::getBase64Receipt()
{
    const std::optional<std::string> receipt = readReceipt();
    if (!receipt)
    {
        STORE_LOG(kProviderFile, "iOSStore", "getBase64Receipt", "getBase64Receipt(): No local receipt");
        return std::string();
    }
    return base64(*receipt);
}

// Queues a tracking event for a completed purchase of a known product. Restored transactions are
// left out, and without a receipt no event is sent.
void StorePaymentProvider::trackPurchase(const store::PaymentTransaction& transaction)
{
    if (transaction.state != store::TransactionPurchased || transaction.productIdentifier.empty())
        return;
    const Payment::Product* product = nullptr;
    for (const Payment::Product& p : getProducts())
        if (p.getProviderProductId() == transaction.productIdentifier)
        {
            product = &p;
            break;
        }
    if (!product)
        return;
    // The store's own price and currency when it gave them; the catalog's reference price in dollars
    // otherwise.
    std::string price;
    std::string currency;
    // Price and currency are taken as a pair: if either is missing, both come from the fallback,
    // so an amount never gets the wrong currency.
    if (!product->getUnformattedPrice().empty() && !product->getCurrencyCode().empty())
    {
        price = product->getUnformattedPrice();
        currency = product->getCurrencyCode();
    }
    else
    {
        char text[64];
        // Fixed notation with six decimals: 4.99 becomes "4.990000".
        std::snprintf(text, sizeof text, "%f", double(product->getReferencePrice()));
        price = text;
        currency = "USD";
    }
    const std::optional<std::string> receipt = readReceipt();
    if (!receipt || receipt->empty())
    {
        STORE_LOG(kProviderFile, "iOSStore", "trackPurchase", "trackPurchase(): No local receipt");
        return;
    }
    // Carries the receipt as raw bytes, unlike the base64 text that storePurchaseDone puts in its
    // data.
    lang::event::EventProcessor::getDefault().enqueue(
        0, 0.0f, purchaseTrackedEvent(), price, currency, long(transaction.state),
        std::vector<uint8_t>(receipt->begin(), receipt->end()), transaction.transactionIdentifier);
}

void StoreKitDelegate::ProductsRequestDidReceiveResponse(store::ProductsRequest&,
                                                         const store::ProductsResponse& response)
{
    if (m_provider)
        m_provider->storeCatalogLoaded(&response.products);
    if (!response.invalidProductIdentifiers.empty())
    {
        std::string list = "(";
        // Builds a list such as "(a, b)" for the log; the separator goes before each entry but the
        // first. The provider learns of rejected ids by their absence from the products.
        for (size_t i = 0; i < response.invalidProductIdentifiers.size(); ++i)
            list += (i ? ", " : "") + response.invalidProductIdentifiers[i];
        list += ")";
        STORE_LOG(kDelegateFile, "StoreKitDelegate",
                  "-[StoreKitDelegate productsRequest:didReceiveResponse:]",
                  "Product identifiers rejected by Apple : %s", list.c_str());
    }
}

void StoreKitDelegate::ProductsRequestDidFail(store::ProductsRequest&, const std::string& error)
{
    STORE_LOG(kDelegateFile, "StoreKitDelegate", "-[StoreKitDelegate request:didFailWithError:]",
              "In-App Store unavailable : %s", error.c_str());
    // Null tells the provider that there was no answer at all, as opposed to an empty list of
    // products.
    if (m_provider)
        m_provider->storeCatalogLoaded(nullptr);
}

// The code is the index: 2 gives "ErrorPaymentCancelled", while -1 and 8 give "ErrorOther".
const char* StoreKitObserver::errorName(int32_t code)
{
    static const char* const names[] = {"ErrorUnknown",
                                        "ErrorClientInvalid",
                                        "ErrorPaymentCancelled",
                                        "ErrorPaymentInvalid",
                                        "ErrorPaymentNotAllowed",
                                        "ErrorStoreProductNotAvailable",
                                        "ErrorCloudServicePermissionDenied",
                                        "ErrorCloudServiceNetworkConnectionFailed"};
    return code >= 0 && code < int32_t(std::size(names)) ? names[code] : "ErrorOther";
}

// Translates store states into the payment layer's statuses. It is called by the store's queue and
// also by processPendingTransactions, so the same transaction may come through more than once
// until it is finished.
void StoreKitObserver::UpdatedTransactions(store::PaymentQueue&,
                                           const std::vector<store::TransactionPtr>& transactions)
{
    for (const store::TransactionPtr& t : transactions)
    {
        if (!t)
            continue;
        switch (t->state)
        {
        // Still in progress: there is no outcome to report yet.
        case store::TransactionPurchasing:
            break;
        case store::TransactionPurchased:
            successfulTransaction(*t, PURCHASE_SUCCEEDED);
            break;
        case store::TransactionFailed:
            failedTransaction(*t);
            break;
        case store::TransactionRestored:
            successfulTransaction(*t, PURCHASE_RESTORED);
            break;
        // Deferred means waiting for someone's approval. It takes the success path but is reported
        // as pending.
        case store::TransactionDeferred:
            successfulTransaction(*t, PURCHASE_PENDING);
            break;
        }
    }
}

void StoreKitObserver::successfulTransaction(const store::PaymentTransaction& transaction,
                                             TransactionStatus status)
{
    if (m_provider)
        m_provider->storePurchaseDone(transaction, status);
}

void StoreKitObserver::failedTransaction(const store::PaymentTransaction& transaction)
{
    // A failure without a code counts as unknown and so is reported as failed, not as cancelled.
    const int32_t code = transaction.errorCode.value_or(store::ErrorUnknown);
    STORE_LOG(kObserverFile, "StoreKitObserver", "-[StoreKitObserver failedTransaction:]",
              "failed transaction '%s' with error code: '%s'", transaction.transactionIdentifier.c_str(),
              errorName(code));
    if (m_provider)
        m_provider->storePurchaseDone(transaction, code == store::ErrorPaymentCancelled ? PURCHASE_CANCELED
                                                                                        : PURCHASE_FAILED);
}

void StoreKitObserver::RestoreCompletedTransactionsFinished(store::PaymentQueue&)
{
    if (m_provider)
        m_provider->restoreFinished(true);
}

void StoreKitObserver::RestoreCompletedTransactionsFailed(store::PaymentQueue&, const std::string&)
{
    if (m_provider)
        m_provider->restoreFinished(false);
}

// Closes the transaction in the store's queue. An id that is no longer there is ignored, so
// finishing twice does no harm.
void StoreKitObserver::finishTransaction(const std::string& purchaseId, TransactionStatus status)
{
    // A purchase without a store identifier cannot name its store transaction.
    if (purchaseId.empty())
        return;
    store::PaymentQueue& queue = store::PaymentQueue::DefaultQueue();
    for (const store::TransactionPtr& t : queue.Transactions())
        if (t->transactionIdentifier == purchaseId)
        {
            // Tracked before it is finished, while it is still in the queue, and only for a
            // success: failed, cancelled and restored purchases are finished without tracking.
            if (status == PURCHASE_SUCCEEDED && m_provider)
                m_provider->trackPurchase(*t);
            queue.FinishTransaction(t);
            // Leaves at once instead of walking on through the transactions after one has been
            // finished.
            return;
        }
}

} // namespace hxn::payment
