#pragma once
// hxn::payment::PaymentTransaction: one purchase from the moment it is known until it is closed, driven
// by its state machine (PaymentTransactionFSM over the statemap runtime). Every outward effect goes
// through its listener, the payment queue: save, close, the three requests it answers later, and the
// status reports. Game thread only.
#include "Nimbrel/source/catalog/Product.h"
#include "Nimbrel/source/payment/Purchase.h"
#include "Nimbrel/source/payment/TransactionStatus.h"
#include "Nimbrel/source/payment/statemap.h"
#include "Vortel/modules/lang/Event.h"
#include "Vortel/modules/lang/Link.h"
#include "Vortel/modules/lang/Object.h"

#include <memory>
#include <string>

namespace util
{
class JSON;
}

namespace hxn::payment
{

class PaymentTransaction;
using PaymentTransactionPtr = std::shared_ptr<PaymentTransaction>;

class PaymentTransactionListener
{
public:
    virtual void onTransactionSave(const PaymentTransactionPtr& transaction) = 0;
    virtual void onTransactionClose(const PaymentTransactionPtr& transaction) = 0;
    // The three requests are answered later, never inside the call.
    virtual void onTransactionConfirm(const PaymentTransactionPtr& transaction) = 0;
    virtual void onTransactionPending(const PaymentTransactionPtr& transaction) = 0;
    virtual void onTransactionClosePending(const PaymentTransactionPtr& transaction) = 0;
    virtual void onTransactionStatusChanged(const PaymentTransactionPtr& transaction) = 0;

protected:
    ~PaymentTransactionListener() = default;
};

class PaymentTransactionFSM;

// The states, ids 0 to 6.
enum TransactionStateId : int
{
    STATE_PURCHASING = 0,
    STATE_PENDING = 1,
    STATE_PENDING_ACCEPTED = 2,
    STATE_WAITING_ACCEPT = 3,
    STATE_CLOSING_PENDING = 4,
    STATE_CONFIRMING = 5,
    STATE_CLOSED = 6
};

class PaymentTransactionState : public statemap::State
{
public:
    virtual ~PaymentTransactionState() = default;
    virtual void Entry(PaymentTransactionFSM&) {}
    virtual void Exit(PaymentTransactionFSM&) {}
    virtual void pendingAccepted(PaymentTransactionFSM& context);
    virtual void accepted(PaymentTransactionFSM& context, TransactionStatus status);
    virtual void purchased(PaymentTransactionFSM& context, TransactionStatus status,
                           const std::string& purchaseId, const PurchaseData& data);
    virtual void failed(PaymentTransactionFSM& context, TransactionStatus status,
                        const std::string& purchaseId, const PurchaseData& data);
    virtual void resume(PaymentTransactionFSM& context);
    virtual void purchaseUIDismissed(PaymentTransactionFSM& context);
    // Raises statemap::TransitionUndefinedException naming this state and the event.
    [[noreturn]] virtual void Default(PaymentTransactionFSM& context, const char* event);

    // The state of an id read back from storage; an id outside 0 to 6 raises
    // statemap::IndexOutOfBoundsException.
    static PaymentTransactionState& byId(int id);

protected:
    using statemap::State::State;
};

class PaymentTransactionFSM : public statemap::FSMContext
{
public:
    PaymentTransactionFSM(PaymentTransaction& owner, PaymentTransactionState& initial);

    PaymentTransaction& getOwner() const noexcept { return m_owner; }
    PaymentTransactionState& getState() const
    {
        return static_cast<PaymentTransactionState&>(currentState());
    }
    void setState(PaymentTransactionState& state) noexcept { putState(state); }

    void pendingAccepted() { getState().pendingAccepted(*this); }
    void accepted(TransactionStatus s) { getState().accepted(*this, s); }
    void purchased(TransactionStatus s, const std::string& pid, const PurchaseData& data)
    {
        getState().purchased(*this, s, pid, data);
    }
    void failed(TransactionStatus s, const std::string& pid, const PurchaseData& data)
    {
        getState().failed(*this, s, pid, data);
    }
    void resume() { getState().resume(*this); }
    void purchaseUIDismissed() { getState().purchaseUIDismissed(*this); }

private:
    PaymentTransaction& m_owner;
};

class PaymentTransaction : public std::enable_shared_from_this<PaymentTransaction>
{
public:
    // A new purchase: a fresh UUID id, status 1, state Purchasing (no entry action).
    static PaymentTransactionPtr create(PaymentTransactionListener* listener, const std::string& provider,
                                        const Payment::Product& product);
    // Read back from the recovery record: the id is the record's key. A missing key or a value of the
    // wrong kind raises the util::JSON error, a state id outside 0 to 6
    // statemap::IndexOutOfBoundsException.
    static PaymentTransactionPtr restore(PaymentTransactionListener* listener,
                                         const std::string& transactionId, const util::JSON& saved);
    ~PaymentTransaction();
    PaymentTransaction(const PaymentTransaction&) = delete;
    PaymentTransaction& operator=(const PaymentTransaction&) = delete;

    // Events; an event the current state does not define raises statemap::TransitionUndefinedException,
    // one sent while a transition runs statemap::StateUndefinedException.
    void purchased(TransactionStatus status, const std::string& purchaseId, const PurchaseData& data)
    {
        Event event(*this);
        m_fsm->purchased(status, purchaseId, data);
    }
    void failed(TransactionStatus status, const std::string& purchaseId, const PurchaseData& data)
    {
        Event event(*this);
        m_fsm->failed(status, purchaseId, data);
    }
    void accepted(TransactionStatus status)
    {
        Event event(*this);
        m_fsm->accepted(status);
    }
    void pendingAccepted()
    {
        Event event(*this);
        m_fsm->pendingAccepted();
    }
    void resume()
    {
        Event event(*this);
        m_fsm->resume();
    }
    void purchaseUIDismissed()
    {
        Event event(*this);
        m_fsm->purchaseUIDismissed();
    }
    void onTimer();

    const std::string& getTransactionId() const noexcept { return m_transactionId; }
    void setTransactionId(const std::string& id) { m_transactionId = id; }
    const std::string& getProvider() const noexcept { return m_provider; }
    const std::string& getVoucherId() const noexcept { return m_voucherId; }
    void setVoucherId(const std::string& id) { m_voucherId = id; }
    const Payment::Product& getProduct() const noexcept { return m_product; }
    const std::string& getReceiptId() const noexcept { return m_receiptId; }
    void setReceiptId(const std::string& id) { m_receiptId = id; }
    TransactionStatus getStatus() const noexcept { return m_status; }
    void setStatus(TransactionStatus status) noexcept { m_status = status; }
    const std::string& getPurchaseId() const noexcept { return m_purchaseId; }
    void setPurchaseId(const std::string& id) { m_purchaseId = id; }
    const PurchaseData& getReceiptData() const noexcept { return m_receiptData; }
    void setReceiptData(const PurchaseData& data);
    // The id of the current state; raises statemap::StateUndefinedException while a transition runs.
    int getStateId() const { return m_fsm->getState().getId(); }
    // "Transaction::Purchasing" ... "Transaction::Closed"; the same condition.
    const char* getStateName() const { return m_fsm->getState().getName(); }
    bool isInTransition() const noexcept { return m_fsm->isInTransition(); }
    // The saved form; needs a current state.
    util::JSON toJson() const;

    // The actions the state machine runs.
    void save();
    void close();
    void requestConfirm();
    void requestPending();
    void requestClosePending();
    void updateStatus(TransactionStatus status);
    void startTimer(float seconds);
    void stopTimer();

private:
    struct Token
    {
    };
    // Holds the transaction's own shared pointer for the length of one event, so that its actions hand
    // the listener that one instead of taking a new one each.
    class Event
    {
    public:
        explicit Event(PaymentTransaction& t)
            : m_transaction(t), m_outer(t.m_self), m_self(t.shared_from_this())
        {
            t.m_self = &m_self;
        }
        ~Event() { m_transaction.m_self = m_outer; }
        Event(const Event&) = delete;
        Event& operator=(const Event&) = delete;

    private:
        PaymentTransaction& m_transaction;
        const PaymentTransactionPtr* m_outer;
        const PaymentTransactionPtr m_self;
    };
    // Calls the listener's operation with the transaction's shared pointer.
    void tell(void (PaymentTransactionListener::*operation)(const PaymentTransactionPtr&));

public:
    PaymentTransaction(Token, PaymentTransactionListener* listener, std::string provider,
                       const Payment::Product& product, PaymentTransactionState& initial);

private:
    lang::event::Event<void()> m_timerEvent;
    PaymentTransactionListener* m_listener;
    std::string m_transactionId;
    std::string m_provider;
    std::string m_voucherId;
    Payment::Product m_product;
    std::string m_receiptId;
    std::unique_ptr<PaymentTransactionFSM> m_fsm;
    TransactionStatus m_status = PURCHASE_FAILED;
    std::string m_purchaseId;
    PurchaseData m_receiptData;
    lang::Ptr<lang::event::Link> m_timerLink;
    const PaymentTransactionPtr* m_self = nullptr; // while an event runs
};

} // namespace hxn::payment
