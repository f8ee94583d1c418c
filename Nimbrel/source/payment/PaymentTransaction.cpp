/*
 * Drives one purchase through seven shared state objects, from Purchasing to Closed. An event
 * reaches the current state's method, which usually goes through transitionTo: exit, actions on
 * the transaction, new state, entry. A direct success runs Purchasing, Confirming, Closed; after a
 * resume the path is Pending, WaitingAccept, ClosingPending, Closed, with PendingAccepted in
 * between if the acceptance comes before the outcome. Entry actions tell the listener to save and
 * to send requests, whose answers come back as accepted or pendingAccepted. The initial state's
 * entry never runs on construction, so a restored transaction sends nothing until an event
 * arrives.
 */
#include "Nimbrel/source/payment/PaymentTransaction.h"

#include "Vortel/modules/lang/EventProcessor.h"
#include "Vortel/modules/lang/Log.h"
#include "Vortel/modules/pf/Device.h"
#include "Vortel/modules/util/Json.h"

#include <utility>

namespace hxn::payment
{

namespace
{

using util::JSON;

// Runs a transition to next: the current state's exit, the actions with no current state, then next
// and its entry. When an action throws, next is still set, its entry does not run and the error leaves.
template <class Actions>
void transitionTo(PaymentTransactionFSM& context, PaymentTransactionState& next, Actions actions)
{
    // Exit still sees the old state as current. From clearState to setState there is none, so a
    // listener called from an action, such as a status report, can't read the state id, call
    // toJson or send another event: each raises StateUndefinedException.
    context.getState().Exit(context);
    context.clearState();
    try
    {
        actions(context.getOwner());
    }
    catch (...)
    {
        context.setState(next);
        throw;
    }
    // Must come before Entry, because entry actions call save and toJson then has to find the new
    // state. If Entry throws, next stays current, and a later resume can repeat the entry in the
    // states that re-enter themselves.
    context.setState(next);
    next.Entry(context);
}

// A transition that stays: no exit, no entry; the state is put back also when an action throws.
template <class Actions> void stayIn(PaymentTransactionFSM& context, Actions actions)
{
    // The reference stays good after clearState, since state objects belong to the process and not
    // to the context.
    PaymentTransactionState& current = context.getState();
    context.clearState();
    try
    {
        actions(context.getOwner());
    }
    catch (...)
    {
        context.setState(current);
        throw;
    }
    context.setState(current);
}

void noActions(PaymentTransaction&) {}

// The store's outcome while pending: status, purchase id and data are taken, reported, and the
// transaction waits for its next acceptance.
void takeOutcome(PaymentTransaction& t, TransactionStatus s, const std::string& pid, const PurchaseData& data)
{
    // updateStatus calls the listener at once, so that report shows the new status beside the
    // previous purchase id and receipt data. The new ones are in place by the time the next
    // state's entry saves.
    t.updateStatus(s);
    t.setPurchaseId(pid);
    t.setReceiptData(data);
}

// Base of the concrete states. PendingAccepted and Closed keep this empty resume, the other five
// replace it; events a state leaves alone still raise through PaymentTransactionState.
class Transaction_Default : public PaymentTransactionState
{
public:
    using PaymentTransactionState::PaymentTransactionState;
    // A state without its own resume ignores it.
    void resume(PaymentTransactionFSM&) override {}
};

class Transaction_Purchasing final : public Transaction_Default
{
public:
    Transaction_Purchasing() : Transaction_Default("Transaction::Purchasing", STATE_PURCHASING) {}
    // Without this, a timer set when the purchase UI closed could fire after the move to
    // Confirming, whose resume would send the confirm request a second time.
    void Exit(PaymentTransactionFSM& context) override { context.getOwner().stopTimer(); }
    void purchased(PaymentTransactionFSM& context, TransactionStatus, const std::string& pid,
                   const PurchaseData& data) override;
    void failed(PaymentTransactionFSM& context, TransactionStatus s, const std::string& pid,
                const PurchaseData& data) override;
    void resume(PaymentTransactionFSM& context) override;
    void purchaseUIDismissed(PaymentTransactionFSM& context) override
    {
        // Gives the store six seconds more to report. An outcome after two seconds leaves
        // Purchasing, and Exit cancels the timer; with no outcome, onTimer calls resume and the
        // purchase becomes Pending.
        stayIn(context, [](PaymentTransaction& t) { t.startTimer(6.0f); });
    }
};

class Transaction_Pending final : public Transaction_Default
{
public:
    Transaction_Pending() : Transaction_Default("Transaction::Pending", STATE_PENDING) {}
    void Entry(PaymentTransactionFSM& context) override
    {
        // Saved before the request goes out, so the listener is offered state 1 for storage before
        // anything is asked of it.
        context.getOwner().save();
        context.getOwner().requestPending();
    }
    void pendingAccepted(PaymentTransactionFSM& context) override;
    void purchased(PaymentTransactionFSM& context, TransactionStatus s, const std::string& pid,
                   const PurchaseData& data) override;
    void failed(PaymentTransactionFSM& context, TransactionStatus s, const std::string& pid,
                const PurchaseData& data) override
    {
        // A failure takes the same road as a success, through WaitingAccept and ClosingPending;
        // the status passed along is what tells them apart.
        purchased(context, s, pid, data);
    }
    // Re-entering the same state is the retry: Entry saves again and sends the pending request
    // again.
    void resume(PaymentTransactionFSM& context) override { transitionTo(context, *this, noActions); }
};

class Transaction_PendingAccepted final : public Transaction_Default
{
public:
    Transaction_PendingAccepted()
        : Transaction_Default("Transaction::PendingAccepted", STATE_PENDING_ACCEPTED)
    {
    }
    // Sends no request: the pending one has been accepted, and what moves the transaction on is
    // the outcome, as purchased or failed.
    void Entry(PaymentTransactionFSM& context) override { context.getOwner().save(); }
    void purchased(PaymentTransactionFSM& context, TransactionStatus s, const std::string& pid,
                   const PurchaseData& data) override;
    void failed(PaymentTransactionFSM& context, TransactionStatus s, const std::string& pid,
                const PurchaseData& data) override
    {
        purchased(context, s, pid, data);
    }
};

class Transaction_WaitingAccept final : public Transaction_Default
{
public:
    Transaction_WaitingAccept() : Transaction_Default("Transaction::WaitingAccept", STATE_WAITING_ACCEPT) {}
    // No request here either. Coming from Pending, the one sent there may still be unanswered, and
    // its answer arrives as this state's pendingAccepted.
    void Entry(PaymentTransactionFSM& context) override { context.getOwner().save(); }
    void Exit(PaymentTransactionFSM& context) override { context.getOwner().stopTimer(); }
    void pendingAccepted(PaymentTransactionFSM& context) override;
    void resume(PaymentTransactionFSM& context) override
    {
        // Entry sends no request in this state, so the retry sends it as an action and the save
        // follows it. The request therefore reaches the listener while there is no current state.
        transitionTo(context, *this, [](PaymentTransaction& t) { t.requestPending(); });
    }
};

class Transaction_ClosingPending final : public Transaction_Default
{
public:
    Transaction_ClosingPending() : Transaction_Default("Transaction::ClosingPending", STATE_CLOSING_PENDING)
    {
    }
    void Entry(PaymentTransactionFSM& context) override
    {
        context.getOwner().save();
        context.getOwner().requestClosePending();
    }
    void Exit(PaymentTransactionFSM& context) override { context.getOwner().stopTimer(); }
    void accepted(PaymentTransactionFSM& context, TransactionStatus) override;
    void resume(PaymentTransactionFSM& context) override { transitionTo(context, *this, noActions); }
};

class Transaction_Confirming final : public Transaction_Default
{
public:
    Transaction_Confirming() : Transaction_Default("Transaction::Confirming", STATE_CONFIRMING) {}
    void Entry(PaymentTransactionFSM& context) override
    {
        // The purchase id and receipt data were set by the transition's actions, so both the save
        // and the confirm request already see them.
        context.getOwner().save();
        context.getOwner().requestConfirm();
    }
    void Exit(PaymentTransactionFSM& context) override { context.getOwner().stopTimer(); }
    void accepted(PaymentTransactionFSM& context, TransactionStatus s) override;
    void resume(PaymentTransactionFSM& context) override { transitionTo(context, *this, noActions); }
};

class Transaction_Closed final : public Transaction_Default
{
public:
    Transaction_Closed() : Transaction_Default("Transaction::Closed", STATE_CLOSED) {}
    // Runs on a transition into Closed. A transaction restored with state 6 starts there without
    // entry, so the listener gets no second close call.
    void Entry(PaymentTransactionFSM& context) override { context.getOwner().close(); }
};

// One object per state for the whole process.
struct States
{
    Transaction_Purchasing purchasing;
    Transaction_Pending pending;
    Transaction_PendingAccepted pendingAccepted;
    Transaction_WaitingAccept waitingAccept;
    Transaction_ClosingPending closingPending;
    Transaction_Confirming confirming;
    Transaction_Closed closed;
};

// Built on the first call and shared by every transaction, so a state object must hold no data of
// a single purchase; that belongs in the PaymentTransaction reached through the context.
const States& states()
{
    static const States instance;
    return instance;
}

PaymentTransactionState& state(const PaymentTransactionState& s)
{
    // The state methods aren't const, though the objects are. The cast holds as long as no state
    // method writes to its own object: writing to a const object is undefined behaviour.
    return const_cast<PaymentTransactionState&>(s);
}

void Transaction_Purchasing::purchased(PaymentTransactionFSM& context, TransactionStatus,
                                       const std::string& pid, const PurchaseData& data)
{
    // The status is the queue's to set before the event.
    transitionTo(context, state(states().confirming),
                 [&](PaymentTransaction& t)
                 {
                     t.setPurchaseId(pid);
                     t.setReceiptData(data);
                 });
}

void Transaction_Purchasing::failed(PaymentTransactionFSM& context, TransactionStatus s,
                                    const std::string& pid, const PurchaseData& data)
{
    // Nothing was saved as pending or sent for confirmation yet, so a failure here closes
    // directly.
    transitionTo(context, state(states().closed),
                 [&](PaymentTransaction& t) { takeOutcome(t, s, pid, data); });
}

void Transaction_Purchasing::resume(PaymentTransactionFSM& context)
{
    transitionTo(context, state(states().pending), noActions);
}

void Transaction_Pending::pendingAccepted(PaymentTransactionFSM& context)
{
    transitionTo(context, state(states().pendingAccepted),
                 [](PaymentTransaction& t)
                 {
                     // The listener hears of the pending status during the transition; the save
                     // follows in the entry of PendingAccepted.
                     t.updateStatus(PURCHASE_PENDING);
                     // Pending has no Exit that stops the timer, so this transition does it
                     // itself.
                     t.stopTimer();
                 });
}

void Transaction_Pending::purchased(PaymentTransactionFSM& context, TransactionStatus s,
                                    const std::string& pid, const PurchaseData& data)
{
    // A timer running in Pending is left on here. If it fires in WaitingAccept, that state's
    // resume sends the pending request again; leaving WaitingAccept stops it.
    transitionTo(context, state(states().waitingAccept),
                 [&](PaymentTransaction& t) { takeOutcome(t, s, pid, data); });
}

void Transaction_PendingAccepted::purchased(PaymentTransactionFSM& context, TransactionStatus s,
                                            const std::string& pid, const PurchaseData& data)
{
    transitionTo(context, state(states().waitingAccept),
                 [&](PaymentTransaction& t) { takeOutcome(t, s, pid, data); });
}

void Transaction_WaitingAccept::pendingAccepted(PaymentTransactionFSM& context)
{
    transitionTo(context, state(states().closingPending), noActions);
}

void Transaction_ClosingPending::accepted(PaymentTransactionFSM& context, TransactionStatus)
{
    // The status of the answer is dropped, because the purchase's own outcome was already stored
    // by takeOutcome.
    transitionTo(context, state(states().closed), noActions);
}

void Transaction_Confirming::accepted(PaymentTransactionFSM& context, TransactionStatus s)
{
    // Here the answer does decide the final status, which is set and reported before the entry of
    // Closed calls close.
    transitionTo(context, state(states().closed), [s](PaymentTransaction& t) { t.updateStatus(s); });
}

} // namespace

void PaymentTransactionState::pendingAccepted(PaymentTransactionFSM& context)
{
    Default(context, "pendingAccepted");
}
void PaymentTransactionState::accepted(PaymentTransactionFSM& context, TransactionStatus)
{
    Default(context, "accepted");
}
void PaymentTransactionState::purchased(PaymentTransactionFSM& context, TransactionStatus, const std::string&,
                                        const PurchaseData&)
{
    Default(context, "purchased");
}
void PaymentTransactionState::failed(PaymentTransactionFSM& context, TransactionStatus, const std::string&,
                                     const PurchaseData&)
{
    Default(context, "failed");
}
void PaymentTransactionState::resume(PaymentTransactionFSM& context)
{
    Default(context, "resume");
}
void PaymentTransactionState::purchaseUIDismissed(PaymentTransactionFSM& context)
{
    Default(context, "purchaseUIDismissed");
}
void PaymentTransactionState::Default(PaymentTransactionFSM&, const char* event)
{
    // Raised before any exit or clearState, so an event the state doesn't define leaves the
    // transaction as it was.
    throw statemap::TransitionUndefinedException(getName(), event);
}

PaymentTransactionState& PaymentTransactionState::byId(int id)
{
    const States& s = states();
    // The order must follow TransactionStateId, as the id is the index: 3 gives waitingAccept. A
    // new state needs its place here and in the range check below.
    const PaymentTransactionState* const table[] = {&s.purchasing,    &s.pending,        &s.pendingAccepted,
                                                    &s.waitingAccept, &s.closingPending, &s.confirming,
                                                    &s.closed};
    if (id < STATE_PURCHASING || id > STATE_CLOSED)
        throw statemap::IndexOutOfBoundsException(id, STATE_PURCHASING, STATE_CLOSED);
    return state(*table[id]);
}

PaymentTransactionFSM::PaymentTransactionFSM(PaymentTransaction& owner, PaymentTransactionState& initial)
    : statemap::FSMContext(initial), m_owner(owner)
{
}

// The listener is kept as a plain pointer and must outlive the transaction. The state machine
// stores the reference to this object and calls nothing on it yet, as later members aren't built
// at that point.
PaymentTransaction::PaymentTransaction(Token, PaymentTransactionListener* listener, std::string provider,
                                       const Payment::Product& product, PaymentTransactionState& initial)
    : m_timerEvent(lang::event::EventBase::nextId(), "hxn::payment::PaymentTransaction"),
      m_listener(listener), m_provider(std::move(provider)), m_product(product),
      m_fsm(std::make_unique<PaymentTransactionFSM>(*this, initial))
{
}

PaymentTransactionPtr PaymentTransaction::create(PaymentTransactionListener* listener,
                                                 const std::string& provider, const Payment::Product& product)
{
    auto t = std::make_shared<PaymentTransaction>(Token{}, listener, provider, product,
                                                  PaymentTransactionState::byId(STATE_PURCHASING));
    lang::Ptr<pf::UUID> uuid(new pf::UUID);
    // The listener isn't told of a new transaction, and nothing is saved until a transition's
    // entry does so.
    t->m_transactionId = uuid->generate();
    return t;
}

PaymentTransactionPtr PaymentTransaction::restore(PaymentTransactionListener* listener,
                                                  const std::string& transactionId, const JSON& saved)
{
    // Returns a reference into saved, which therefore has to live until the values are copied into
    // the new object.
    const auto text = [&](const JSON& from, const char* key) -> const std::string&
    {
        const JSON& member = from.at(key);
        member.checkType(JSON::Type::String);
        return member.getString();
    };
    const std::string& provider = text(saved, "provider");
    const Payment::Product product(text(saved, "product"));
    std::string receiptId = text(saved, "receiptId");
    const JSON& status = saved.at("status");
    status.checkType(JSON::Type::Number);
    std::string purchaseId = text(saved, "purchaseId");
    const JSON& receipt = saved.at("receipt");
    // An id inside the receipt wins over the top-level one: with "A" outside and "B" inside, the
    // result is "B".
    if (const JSON* id = receipt.tryGetString("id"))
        receiptId = id->getString();
    PurchaseData receiptData;
    if (const JSON* data = receipt.tryGetObject("data"))
        for (const auto& member : data->getObject())
        {
            member.second.checkType(JSON::Type::String);
            receiptData[member.first] = member.second.getString();
        }
    const JSON& fsm = saved.at("fsm");
    const JSON& stateId = fsm.at("state");
    stateId.checkType(JSON::Type::Number);
    // Checked in 64 bits before narrowing: 4294967299 could otherwise become 3 and pass as
    // WaitingAccept. Values beyond int turn into -1, which byId rejects.
    const int64_t id = stateId.getInt();
    PaymentTransactionState& initial =
        PaymentTransactionState::byId(id < INT32_MIN || id > INT32_MAX ? -1 : int(id));

    // Everything has been read and checked by now, so a bad record raises before a transaction
    // exists.
    auto t = std::make_shared<PaymentTransaction>(Token{}, listener, provider, product, initial);
    t->m_transactionId = transactionId;
    t->m_receiptId = std::move(receiptId);
    t->m_status = static_cast<TransactionStatus>(int32_t(status.getInt()));
    t->m_purchaseId = std::move(purchaseId);
    t->m_receiptData = std::move(receiptData);
    return t;
}

PaymentTransaction::~PaymentTransaction()
{
    // The timer's listener goes before anything it could reach.
    m_timerLink = nullptr;
    m_fsm.reset();
}

void PaymentTransaction::onTimer()
{
    // The event processor's dispatch is no place for an error to leave through.
    try
    {
        // In Purchasing this moves on to Pending; in the states that re-enter themselves it
        // repeats their request.
        resume();
    }
    catch (const std::exception& e)
    {
        LANG_LOG("PaymentTransaction", lang::log::WARNING, "resume of transaction '%s' failed: %s",
                 m_transactionId.c_str(), e.what());
    }
}

void PaymentTransaction::setReceiptData(const PurchaseData& data)
{
    // Skips the copy when a caller passes back the reference it got from getReceiptData.
    if (&data != &m_receiptData)
        m_receiptData = data;
}

JSON PaymentTransaction::toJson() const
{
    // Read first, so that a call during a transition raises before anything is built.
    const PaymentTransactionState& current = m_fsm->getState();
    JSON saved(JSON::object_type{});
    saved["id"] = m_transactionId;
    saved["provider"] = m_provider;
    saved["product"] = m_product.toJson();
    saved["receiptId"] = m_receiptId;
    saved["status"] = int32_t(m_status);
    saved["purchaseId"] = m_purchaseId;
    saved["fsm"]["state"] = current.getId();
    saved["fsm"]["name"] = current.getName();
    // The receipt id is written twice, and restore prefers this one. It takes the transaction id
    // from its argument, not from "id".
    saved["receipt"]["id"] = m_receiptId;
    saved["receipt"]["data"] = JSON(m_receiptData);
    return saved;
}

void PaymentTransaction::tell(void (PaymentTransactionListener::*operation)(const PaymentTransactionPtr&))
{
    // During an event this is the pointer held by Event, which keeps the transaction alive even if
    // the listener drops its own in onTransactionClose. The reference ends with the event, so a
    // listener that wants to keep the transaction must copy the pointer.
    if (m_self)
        (m_listener->*operation)(*m_self);
    else
        (m_listener->*operation)(shared_from_this());
}

void PaymentTransaction::save()
{
    tell(&PaymentTransactionListener::onTransactionSave);
}
void PaymentTransaction::close()
{
    tell(&PaymentTransactionListener::onTransactionClose);
}
void PaymentTransaction::requestConfirm()
{
    tell(&PaymentTransactionListener::onTransactionConfirm);
}
void PaymentTransaction::requestPending()
{
    tell(&PaymentTransactionListener::onTransactionPending);
}
void PaymentTransaction::requestClosePending()
{
    tell(&PaymentTransactionListener::onTransactionClosePending);
}

void PaymentTransaction::updateStatus(TransactionStatus status)
{
    // Stored first, so the listener reads the new value. It is told also when the status hasn't
    // changed.
    m_status = status;
    tell(&PaymentTransactionListener::onTransactionStatusChanged);
}

void PaymentTransaction::startTimer(float seconds)
{
    // The handler captures a bare this and doesn't keep the transaction alive; the destructor's
    // dropping of the link is what prevents a late call.
    lang::event::EventProcessor& processor = lang::event::EventProcessor::getDefault();
    // Replacing the link disconnects the earlier registration.
    m_timerLink = processor.listen(m_timerEvent, std::function<void()>([this] { onTimer(); }));
    processor.enqueue(0, seconds, m_timerEvent);
}

void PaymentTransaction::stopTimer()
{
    // Also fine with no timer running, as on leaving Purchasing without a dismissal.
    m_timerLink = nullptr;
}

} // namespace hxn::payment
