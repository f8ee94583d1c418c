/*
 * Drives purchase transactions between the provider, the saved recovery record and the payment
 * service. A purchase enters through buy, through a provider report that matches no known
 * transaction, or through loadTransactions at a start. Events go to a transaction through send,
 * which waits while that transaction is inside a transition; the transaction in turn calls the
 * onTransaction members, whose answers are posted. Confirming passes through answerConfirm and,
 * when a check is set and the purchase has a receipt, through answerReceipt. loadTransactions has
 * to run before resumeTransactions, which works on the loaded list.
 */
#include "Nimbrel/source/payment/PaymentQueue.h"

#include "Nimbrel/source/payment/ProductCache.h"
#include "Vortel/modules/lang/Log.h"
#include "Vortel/modules/util/Json.h"
#include "Vortel/modules/util/Registry.h"

#include <algorithm>

namespace hxn::payment
{

namespace
{

using util::JSON;

constexpr const char* kOwnerKey = "com.tazel.payment";
constexpr const char* kRecoveryKey = "recovery";
constexpr int64_t kRecoveryVersion = 1;

// Reports may be matched by product only to transactions still on their way.
bool isActive(const PaymentTransaction& t)
{
    // Inside a transition the state is not settled, so the state id is asked for only outside one.
    if (t.isInTransition())
        return false;
    const int state = t.getStateId();
    return state == STATE_PURCHASING || state == STATE_PENDING || state == STATE_PENDING_ACCEPTED ||
           state == STATE_CONFIRMING;
}

// A missing record, a missing version and another version number all give false, so callers may
// pass null.
bool isVersionOne(const JSON* recovery)
{
    const JSON::NumberPair* version = recovery ? recovery->tryGetNumber("version") : nullptr;
    return version && version->first == kRecoveryVersion;
}

} // namespace

PaymentQueue::PaymentQueue(PaymentQueueListener* listener, std::shared_ptr<PaymentProvider> provider,
                           core::AsyncServiceBase* owner)
    : core::AsyncServiceBase(owner, true), m_listener(listener), m_provider(std::move(provider))
{
}

PaymentQueue::~PaymentQueue()
{
    // Posted calls hold a bare this, so they are stopped before members go away.
    stopThread();
    // The transactions were created with this queue as their listener, so they are released while
    // it and the provider still exist.
    while (!m_transactions.empty())
        m_transactions.pop_back();
    m_provider.reset();
}

std::string PaymentQueue::buy(const Payment::Product& product)
{
    PaymentTransactionPtr t = PaymentTransaction::create(this, m_provider->getName(), product);
    // The transaction is listed before the store is asked, so a report raised from inside
    // startPurchase can already be matched to it instead of creating a second one.
    m_transactions.push_back(t);
    const std::string id = m_provider->startPurchase(t);
    // An empty answer keeps the id the transaction was created with. If it was created with "a"
    // and the provider answers "b", the caller gets "b" and later updates carry "b" too.
    if (!id.empty())
        t->setTransactionId(id);
    return t->getTransactionId();
}

JSON PaymentQueue::loadRecovery()
{
    util::RegistryAccessor accessor;
    const JSON& root = accessor.registry();
    const JSON* owner = root.tryGetObject(kOwnerKey);
    const JSON* recovery = owner ? owner->tryGetObject(kRecoveryKey) : nullptr;
    const JSON* transactions = recovery ? recovery->tryGetObject("transactions") : nullptr;
    // A Null result means no readable record; a readable record without transactions gives an
    // empty object. Callers test the type to tell the two apart.
    if (!transactions || !isVersionOne(recovery))
        return JSON();
    return *transactions;
}

void PaymentQueue::saveRecovery(const JSON& transactions)
{
    util::RegistryAccessor accessor;
    JSON& owner = registryRecord(accessor.registry());
    // An older or broken record goes as a whole.
    if (!isVersionOne(owner.tryGetObject(kRecoveryKey)))
        owner[kRecoveryKey] = JSON();
    JSON& recovery = owner[kRecoveryKey];
    recovery["version"] = kRecoveryVersion;
    recovery["transactions"] = transactions;
}

void PaymentQueue::loadTransactions()
{
    // The list is emptied first, so a start without a readable record leaves no transactions from
    // an earlier run.
    m_transactions.clear();
    const JSON saved = loadRecovery();
    if (saved.type() != JSON::Type::Object)
        return;
    for (const auto& [key, value] : saved.getObject())
    {
        // The key is the transaction id, and an entry without one could not be addressed later.
        if (key.empty())
            continue;
        try
        {
            m_transactions.push_back(PaymentTransaction::restore(this, key, value));
        }
        catch (const std::exception& e)
        {
            LANG_LOG("PaymentQueue", lang::log::ERROR, "dropped unreadable saved transaction '%s': %s",
                     key.c_str(), e.what());
        }
    }
}

void PaymentQueue::resumeTransactions()
{
    // resume may add nothing but may post; the list is walked as it stands.
    const std::vector<PaymentTransactionPtr> transactions = m_transactions;
    for (const PaymentTransactionPtr& t : transactions)
        send(t, "resume", [](PaymentTransaction& tr) { tr.resume(); });
    // The posted call captures the listener's pointer through a local, so it does not go through
    // the queue when it runs.
    PaymentQueueListener* listener = m_listener;
    postEvent([listener] { listener->onPaymentQueueStarted(); });
}

// Compares pointers, not ids: another object with the same transaction id does not count. Posted
// calls ask this first, because the transaction may have been removed while they waited.
bool PaymentQueue::contains(const PaymentTransactionPtr& transaction) const
{
    return std::find(m_transactions.begin(), m_transactions.end(), transaction) != m_transactions.end();
}

// A transaction in transition gets the event by a posted call that enters send again, as often as
// needed until the transition is over. Events for a transaction removed in the meantime are
// dropped. The name in event serves the log line alone.
void PaymentQueue::send(const PaymentTransactionPtr& transaction, const char* event,
                        std::function<void(PaymentTransaction&)> deliver)
{
    if (transaction->isInTransition())
    {
        postEvent(
            [this, transaction, event, deliver]
            {
                if (contains(transaction))
                    send(transaction, event, deliver);
            });
        return;
    }
    try
    {
        deliver(*transaction);
    }
    catch (const statemap::TransitionUndefinedException& e)
    {
        LANG_LOG("PaymentQueue", lang::log::WARNING, "%s ignored: transaction '%s' is in %s", event,
                 transaction->getTransactionId().c_str(), e.getState().c_str());
    }
}

// Matches by id first, then by provider and product. Example: a transaction for "coins" is
// purchasing and has no purchase id yet. A report with purchase id "p7" for "coins" finds no id
// match and falls through to the product, which gives that transaction. Later reports can match
// "p7" directly once the transaction has stored it.
PaymentTransactionPtr PaymentQueue::findForReport(const ProviderPurchase& purchase,
                                                  const std::string& provider) const
{
    const std::string& purchaseId = purchase.getPurchaseId();
    // An empty purchase id says nothing about which purchase it is: it never matches by id.
    if (!purchaseId.empty())
    {
        const bool byTransactionId = m_provider->identifiesPurchasesByTransactionId();
        for (const PaymentTransactionPtr& t : m_transactions)
            if (t->getProvider() == provider &&
                (byTransactionId ? t->getTransactionId() : t->getPurchaseId()) == purchaseId)
                return t;
        // When the provider's purchase ids are transaction ids, an unknown id means another
        // purchase, so matching by product would tie it to the wrong transaction.
        if (byTransactionId)
            return nullptr;
    }
    // With two active transactions of the same product the one listed first is taken.
    for (const PaymentTransactionPtr& t : m_transactions)
        if (t->getProvider() == provider &&
            t->getProduct().getProductId() == purchase.getProduct().getProductId() && isActive(*t))
            return t;
    return nullptr;
}

void PaymentQueue::onProviderPurchaseUpdated(const ProviderPurchase& purchase)
{
    const std::string provider = m_provider->getName();
    PaymentTransactionPtr t = findForReport(purchase, provider);
    if (t && t->isInTransition())
    {
        // The report arrived from inside the transaction's own transition: it is taken up next pump.
        postEvent([this, purchase] { onProviderPurchaseUpdated(purchase); });
        return;
    }
    // A repeated report for a transaction that is already past its active states changes nothing:
    // neither its status nor the listener hears of it.
    if (t && m_provider->identifiesPurchasesByTransactionId() && !purchase.getPurchaseId().empty() &&
        t->getTransactionId() == purchase.getPurchaseId() && !isActive(*t))
        return;
    // A purchase that no listed transaction accounts for, such as one the store brings up by
    // itself, gets its own transaction and then takes the same path as the others.
    if (!t)
    {
        t = PaymentTransaction::create(this, provider, purchase.getProduct());
        m_transactions.push_back(t);
    }
    else if (t->getStateId() == STATE_CONFIRMING)
    {
        // While the purchase is being confirmed, the report's status and data are not taken over;
        // the listener is told the status the transaction already has.
        onTransactionStatusChanged(t);
        return;
    }
    const TransactionStatus status = purchase.getStatus();
    t->setStatus(status);
    // The id and data are copied because send may deliver the event on a later pump, when the
    // report reference is no longer valid.
    const std::string pid = purchase.getPurchaseId();
    const PurchaseData data = purchase.getData();
    if (status == PURCHASE_SUCCEEDED || status == PURCHASE_RESTORED)
        send(t, "purchased",
             [status, pid, data](PaymentTransaction& tr) { tr.purchased(status, pid, data); });
    else if (status == PURCHASE_PENDING)
        onTransactionStatusChanged(t);
    else
        send(t, "failed", [status, pid, data](PaymentTransaction& tr) { tr.failed(status, pid, data); });
}

void PaymentQueue::onProviderPurchaseUIDismissed(const std::string& productId)
{
    const std::string provider = m_provider->getName();
    // The store names only the product, so the first settled transaction of that product in
    // Purchasing is taken, and no other one.
    for (const PaymentTransactionPtr& t : m_transactions)
        if (t->getProvider() == provider && t->getProduct().getProductId() == productId &&
            !t->isInTransition() && t->getStateId() == STATE_PURCHASING)
        {
            send(t, "purchaseUIDismissed", [](PaymentTransaction& tr) { tr.purchaseUIDismissed(); });
            return;
        }
    LANG_LOG("PaymentQueue", lang::log::WARNING,
             "onProviderPurchaseUIDismissed: transaction (%s, %s) not found", provider.c_str(),
             productId.c_str());
}

void PaymentQueue::onTransactionSave(const PaymentTransactionPtr& transaction)
{
    // The whole record is read, one entry is replaced under the transaction id and the record is
    // written back, so the entries of other transactions stay.
    JSON transactions = loadRecovery();
    // loadRecovery gives Null when there is no readable record; the save then begins a new one.
    if (transactions.type() != JSON::Type::Object)
        transactions = JSON(JSON::object_type{});
    transactions[transaction->getTransactionId()] = transaction->toJson();
    saveRecovery(transactions);
}

void PaymentQueue::onTransactionClose(const PaymentTransactionPtr& transaction)
{
    m_provider->finishTransaction(*transaction);
    // The store is told at once, but the removal is posted because the close comes from the
    // transaction itself. The captured pointer keeps the transaction alive until then.
    postEvent([this, transaction] { removeTransaction(transaction); });
}

// Ends Confirming. A purchase with a receipt waits for the receipt check when one is set; without
// a receipt or without a check it is accepted right here with the status it has.
void PaymentQueue::answerConfirm(const PaymentTransactionPtr& transaction)
{
    const PurchaseData& data = transaction->getReceiptData();
    const auto receipt = data.find("receipt-data");
    if (receipt != data.end() && m_receiptCheck)
    {
        // A check is still open for this transaction, and its answer will settle it; a second
        // confirm request must not start another check.
        if (std::find(m_checking.begin(), m_checking.end(), transaction) != m_checking.end())
            return;
        m_checking.push_back(transaction);
        // The check may answer after the queue is gone, and a captured this would then dangle. The
        // token expires with the queue. It is tested when the answer arrives and again when the
        // posted call runs, since the queue may go in between.
        const std::weak_ptr<int> alive = m_alive;
        m_receiptCheck(*transaction, receipt->second,
                       [this, alive, transaction](ReceiptVerdict verdict)
                       {
                           if (alive.expired())
                               return;
                           postEvent(
                               [this, alive, transaction, verdict]
                               {
                                   if (!alive.expired())
                                       answerReceipt(transaction, verdict);
                               });
                       });
        return;
    }
    if (receipt != data.end() && transaction->getReceiptId().empty())
        transaction->setReceiptId(receipt->second); // the game gets the store's receipt with the purchase
    send(transaction, "accepted", [](PaymentTransaction& t) { t.accepted(t.getStatus()); });
}

void PaymentQueue::answerReceipt(const PaymentTransactionPtr& transaction, ReceiptVerdict verdict)
{
    // The entry goes before anything else, or the retry after an unanswered check would take the
    // check for still open and do nothing.
    m_checking.erase(std::remove(m_checking.begin(), m_checking.end(), transaction), m_checking.end());
    // The transaction may have been closed or have moved on while the check ran; a late verdict
    // then has nothing to decide.
    if (!contains(transaction) || transaction->getStateId() != STATE_CONFIRMING)
        return;
    const char* id = transaction->getTransactionId().c_str();
    const char* product = transaction->getProduct().getProductId().c_str();
    switch (verdict)
    {
    case ReceiptVerdict::Verified:
    {
        const PurchaseData& data = transaction->getReceiptData();
        const auto receipt = data.find("receipt-data");
        if (receipt != data.end() && transaction->getReceiptId().empty())
            transaction->setReceiptId(receipt->second);
        send(transaction, "accepted", [](PaymentTransaction& t) { t.accepted(t.getStatus()); });
        return;
    }
    case ReceiptVerdict::Refused:
        LANG_LOG("PaymentQueue", lang::log::WARNING, "receipt of transaction '%s' (%s) refused: the purchase fails",
                 id, product);
        // A refusal leaves Confirming by the same event as an acceptance, with PURCHASE_FAILED as
        // the status in place of the transaction's own.
        send(transaction, "accepted", [](PaymentTransaction& t) { t.accepted(PURCHASE_FAILED); });
        return;
    case ReceiptVerdict::Unanswered:
        LANG_LOG("PaymentQueue", lang::log::WARNING,
                 "receipt of transaction '%s' (%s) not verified: it stays unconfirmed and is checked again", id,
                 product);
        // After 30 seconds answerConfirm starts a new check if the transaction is still waiting.
        // Another unanswered check leads back here, so the retries go on until a verdict comes or
        // the transaction or queue is gone.
        postEventDelay(
            [this, alive = std::weak_ptr<int>(m_alive), transaction]
            {
                if (!alive.expired() && contains(transaction) && transaction->getStateId() == STATE_CONFIRMING)
                    answerConfirm(transaction);
            },
            kReceiptRetrySeconds);
        return;
    }
}

void PaymentQueue::onTransactionConfirm(const PaymentTransactionPtr& transaction)
{
    // The request comes out of the transaction's own transition, where it cannot take the
    // answering event, so the answer is left to a later pump.
    postEvent(
        [this, transaction]
        {
            if (contains(transaction))
                answerConfirm(transaction);
        });
}

void PaymentQueue::onTransactionPending(const PaymentTransactionPtr& transaction)
{
    postEvent(
        [this, transaction]
        {
            if (contains(transaction))
                send(transaction, "pendingAccepted", [](PaymentTransaction& t) { t.pendingAccepted(); });
        });
}

void PaymentQueue::onTransactionClosePending(const PaymentTransactionPtr& transaction)
{
    postEvent(
        [this, transaction]
        {
            if (contains(transaction))
                send(transaction, "accepted", [](PaymentTransaction& t) { t.accepted(t.getStatus()); });
        });
}

void PaymentQueue::onTransactionStatusChanged(const PaymentTransactionPtr& t)
{
    // The values are copied when the change happens. If a purchase goes from pending to succeeded
    // before the pump runs, the listener still gets two calls, each with its own status.
    const Purchase purchase(t->getStatus(), t->getProduct().getProductId(), t->getTransactionId(),
                            t->getReceiptId(), t->getPurchaseId(), t->getVoucherId());
    PaymentQueueListener* listener = m_listener;
    postEvent([listener, purchase] { listener->onPaymentTransactionUpdated(purchase); });
}

void PaymentQueue::removeTransaction(const PaymentTransactionPtr& transaction)
{
    JSON transactions = loadRecovery();
    // The record is written back only when it holds an entry for this transaction; one that was
    // never saved costs no write.
    if (transactions.tryGetObject(transaction->getTransactionId()))
    {
        transactions.erase(transaction->getTransactionId());
        saveRecovery(transactions);
    }
    const auto found = std::find(m_transactions.begin(), m_transactions.end(), transaction);
    if (found != m_transactions.end())
        m_transactions.erase(found);
}

} // namespace hxn::payment
