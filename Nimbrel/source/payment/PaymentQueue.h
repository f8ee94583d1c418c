#pragma once
// hxn::payment::PaymentQueue: every purchase transaction of the payment service, from the purchase
// request to the end. It starts purchases at the provider, matches the provider's reports to
// transactions, answers what transactions ask for (on a later pump), reports each status change to the
// payment service and keeps the unfinished transactions in the registry ("com.tazel.payment" /
// "recovery") so that they resume after a restart. Game thread only; its posted calls run through the
// payment service's own service base.
#include "Nimbrel/source/core/AsyncServiceBase.h"
#include "Nimbrel/source/payment/PaymentProvider.h"
#include "Nimbrel/source/payment/PaymentTransaction.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace util
{
class JSON;
}

namespace hxn::payment
{

class PaymentQueueListener
{
public:
    // The queue has resumed all its transactions.
    virtual void onPaymentQueueStarted() = 0;
    virtual void onPaymentTransactionUpdated(const Purchase& purchase) = 0;

protected:
    ~PaymentQueueListener() = default;
};

class PaymentQueue : public PaymentTransactionListener,
                     public PaymentProviderListener,
                     public core::AsyncServiceBase
{
public:
    // The answer of a store receipt check: the purchase is accepted; it fails (reported failed, closed and
    // finished at the store); or no answer came (the transaction stays in Confirming, saved, and is
    // checked again after kReceiptRetrySeconds and at the next start).
    enum class ReceiptVerdict
    {
        Verified,
        Refused,
        Unanswered
    };
    using ReceiptDone = std::function<void(ReceiptVerdict)>;
    // Checks a store receipt ("receipt-data" of the purchase) before a purchase is accepted. done may be
    // called at once or later, on the game thread; a call after the queue is gone reaches nothing, and a
    // transaction is never checked twice at the same time.
    using ReceiptCheck =
        std::function<void(const PaymentTransaction& transaction, const std::string& receipt, ReceiptDone done)>;
    static constexpr float kReceiptRetrySeconds = 30.0f;

    PaymentQueue(PaymentQueueListener* listener, std::shared_ptr<PaymentProvider> provider,
                 core::AsyncServiceBase* owner);
    ~PaymentQueue() override;

    // Creates a transaction for the product, starts its purchase and returns its id.
    std::string buy(const Payment::Product& product);
    // Replaces the list with the transactions of the recovery record; a record that cannot be read is
    // dropped with an error line, the others load.
    void loadTransactions();
    // resume to every transaction, then the listener's onPaymentQueueStarted (posted).
    void resumeTransactions();
    void setReceiptCheck(ReceiptCheck check) { m_receiptCheck = std::move(check); }

    const std::vector<PaymentTransactionPtr>& getTransactions() const noexcept { return m_transactions; }

    void onTransactionSave(const PaymentTransactionPtr& transaction) override;
    void onTransactionClose(const PaymentTransactionPtr& transaction) override;
    void onTransactionConfirm(const PaymentTransactionPtr& transaction) override;
    void onTransactionPending(const PaymentTransactionPtr& transaction) override;
    void onTransactionClosePending(const PaymentTransactionPtr& transaction) override;
    void onTransactionStatusChanged(const PaymentTransactionPtr& transaction) override;

    void onProviderPurchaseUIDismissed(const std::string& productId) override;
    void onProviderPurchaseUpdated(const ProviderPurchase& purchase) override;

    // The recovery record's transactions (Null when there is no readable version-1 record), and writing
    // them back as a version-1 record.
    static util::JSON loadRecovery();
    static void saveRecovery(const util::JSON& transactions);

private:
    PaymentTransactionPtr findForReport(const ProviderPurchase& purchase, const std::string& provider) const;
    void removeTransaction(const PaymentTransactionPtr& transaction);
    bool contains(const PaymentTransactionPtr& transaction) const;
    // Sends an event; one the transaction's state does not define is logged and dropped, one that would
    // reach a transaction in the middle of a transition is sent on a later pump.
    void send(const PaymentTransactionPtr& transaction, const char* event,
              std::function<void(PaymentTransaction&)> deliver);
    void answerConfirm(const PaymentTransactionPtr& transaction);
    void answerReceipt(const PaymentTransactionPtr& transaction, ReceiptVerdict verdict);

    PaymentQueueListener* m_listener;
    std::shared_ptr<PaymentProvider> m_provider;
    std::vector<PaymentTransactionPtr> m_transactions;
    ReceiptCheck m_receiptCheck;
    // The transactions whose receipt check has not answered yet.
    std::vector<PaymentTransactionPtr> m_checking;
    // Held weakly by the checks' answers.
    std::shared_ptr<int> m_alive = std::make_shared<int>(0);
};

} // namespace hxn::payment
