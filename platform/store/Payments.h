#pragma once
// platform/store: the store's payment side, headless. A products request answers with the products the
// store knows (and the ids it does not), or fails; the default payment queue holds the payments from
// their start until the app finishes them and tells its observers of every change; restore delivers
// the completed purchases again. Everything is answered on a later turn of the main run loop.
//
// The store itself is scripted by tests and tools through StoreStandIn: the products it sells, whether
// it can be reached, how the next payment ends (approved, failed with a code, deferred, or left waiting
// to be completed later), what a restore finds, the app receipt file, and a restart that keeps the
// unfinished transactions in the stand-in's own file.
#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace store
{

// A product as the store describes it; a field the store left out is empty (a corrupt product).
struct StoreProduct
{
    std::optional<std::string> productIdentifier;
    std::optional<std::string> price; // plain decimal text, "0.99"
    std::string priceLocale;          // locale of the price, "en_US", "de_DE", "ja_JP@currency=JPY"
    std::optional<std::string> localizedTitle;
    std::optional<std::string> localizedDescription;
};

struct ProductsResponse
{
    std::vector<StoreProduct> products; // in the store's order
    std::vector<std::string> invalidProductIdentifiers;
};

class ProductsRequest;

class ProductsRequestDelegate
{
public:
    virtual ~ProductsRequestDelegate() = default;
    virtual void ProductsRequestDidReceiveResponse(ProductsRequest& request,
                                                   const ProductsResponse& response) = 0;
    virtual void ProductsRequestDidFail(ProductsRequest& request, const std::string& error) = 0;
};

class ProductsRequest : public std::enable_shared_from_this<ProductsRequest>
{
public:
    static std::shared_ptr<ProductsRequest> Create(std::set<std::string> productIdentifiers);
    // Not retained.
    void SetDelegate(const std::shared_ptr<ProductsRequestDelegate>& delegate) { m_Delegate = delegate; }
    void ClearDelegate() { m_Delegate.reset(); }
    // Exactly one of the delegate's two calls follows, on a later turn, unless the request is cancelled.
    void Start();
    void Cancel() { m_Cancelled = true; }

private:
    explicit ProductsRequest(std::set<std::string> ids) : m_Ids(std::move(ids)) {}
    std::set<std::string> m_Ids;
    std::weak_ptr<ProductsRequestDelegate> m_Delegate;
    bool m_Cancelled = false;
};

enum TransactionState : int32_t
{
    TransactionPurchasing = 0,
    TransactionPurchased = 1,
    TransactionFailed = 2,
    TransactionRestored = 3,
    TransactionDeferred = 4
};

enum PaymentError : int32_t
{
    ErrorUnknown = 0,
    ErrorClientInvalid = 1,
    ErrorPaymentCancelled = 2,
    ErrorPaymentInvalid = 3,
    ErrorPaymentNotAllowed = 4,
    ErrorStoreProductNotAvailable = 5,
    ErrorCloudServicePermissionDenied = 6,
    ErrorCloudServiceNetworkConnectionFailed = 7
};

struct PaymentTransaction
{
    TransactionState state = TransactionPurchasing;
    // Empty while purchasing and for deferred payments, as the store gives none then.
    std::string transactionIdentifier;
    std::string productIdentifier;
    std::optional<int32_t> errorCode; // failed transactions
};
using TransactionPtr = std::shared_ptr<PaymentTransaction>;

class PaymentQueue;

class PaymentTransactionObserver
{
public:
    virtual ~PaymentTransactionObserver() = default;
    virtual void UpdatedTransactions(PaymentQueue& queue,
                                     const std::vector<TransactionPtr>& transactions) = 0;
    virtual void RestoreCompletedTransactionsFinished(PaymentQueue& queue) = 0;
    virtual void RestoreCompletedTransactionsFailed(PaymentQueue& queue, const std::string& error) = 0;
};

class PaymentQueue
{
public:
    static PaymentQueue& DefaultQueue();
    static bool CanMakePayments();

    // Starts a payment of the product; the observers hear of it as Purchasing, then of its outcome.
    void AddPayment(const std::string& productIdentifier);
    // The app is done with the transaction: the store forgets it (a purchasing one stays).
    void FinishTransaction(const TransactionPtr& transaction);
    // Every completed purchase of a non-consumable restorable product arrives again as Restored, then
    // the restore ends with Finished or Failed.
    void RestoreCompletedTransactions();
    // Observers are not retained.
    void AddTransactionObserver(const std::shared_ptr<PaymentTransactionObserver>& observer);
    void RemoveTransactionObserver(const std::shared_ptr<PaymentTransactionObserver>& observer);
    // The transactions not finished yet, oldest first.
    std::vector<TransactionPtr> Transactions() const;

private:
    PaymentQueue() = default;
};

// The app receipt file (beside the state file, its name with ".receipt"); empty text when there is none.
// The store writes it after each approved payment (platform/store/Receipt.h).
std::string AppReceiptPath();

class StoreStandIn
{
public:
    // Whether the store exists on this system at all (the payment class can be found).
    static bool IsEnabled();
    static void SetEnabled(bool enabled);
    // The products the store sells, in its order.
    static void SetProducts(std::vector<StoreProduct> products);
    // The store cannot be reached: products requests fail.
    static void SetReachable(bool reachable);
    static void SetCanMakePayments(bool can);

    enum class Outcome
    {
        Approve,
        Fail,
        Defer,
        Wait // stays Purchasing until CompletePayment
    };
    // How the next payments end (until changed); errorCode for Fail.
    static void SetPaymentOutcome(Outcome outcome, int32_t errorCode = ErrorUnknown);
    // Ends a deferred or waiting payment of the product (the oldest one): approved, or failed with the code.
    static bool CompletePayment(const std::string& productIdentifier, bool approve,
                                int32_t errorCode = ErrorPaymentCancelled);
    // Products whose approved purchases a restore delivers again, and whether a restore fails (after
    // delivering them: the connection drops before the end).
    static void SetRestorableProducts(std::set<std::string> productIdentifiers);
    static void SetRestoreFails(bool fails);
    // Writes the app receipt (empty bytes remove it) and fixes it: approved payments no longer add to it
    // (until ResetForTests).
    static void SetReceipt(const std::string& bytes);

    // The file that keeps the unfinished transactions over a restart.
    static void SetStateFile(const std::string& path);
    static std::string StateFile();
    // The app stops and starts again: observers and pending answers are dropped, the unfinished
    // transactions are read back from the state file.
    static void Restart();
    // Everything back to a fresh store (enabled, reachable, no products, approving); the state file goes.
    static void ResetForTests();
};

} // namespace store
