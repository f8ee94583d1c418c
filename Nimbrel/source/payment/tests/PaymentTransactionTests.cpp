/*
 * Drives PaymentTransaction through its states with a RecordingListener attached, then checks the
 * state reached, the fields kept and the order of the recorded requests. A table covers the pairs
 * of state and event: inState builds the starting transaction and send delivers one event to it.
 * Further tests cover what one row cannot show, namely the saved JSON form, events and exceptions
 * inside a transition, and the timer behind a dismissed purchase screen. That timer uses the
 * default event processor, which the tests share and move forward by pumping, so timers must not
 * be left running. The last test covers the plain purchase records.
 */
#include "Nimbrel/source/payment/PaymentInfo.h"
#include "Nimbrel/source/payment/PaymentTransaction.h"
#include "Nimbrel/source/payment/Purchase.h"
#include "Nimbrel/source/payment/tests/PaymentTestSupport.h"
#include "Vortel/modules/util/Json.h"

#include <gtest/gtest.h>

namespace
{

using hxn::payment::PaymentTransaction;
using hxn::payment::PaymentTransactionPtr;
using paymenttest::RecordingListener;
using util::JSON;

// A transaction read back in the given state, as the queue does at start-up.
PaymentTransactionPtr inState(RecordingListener& listener, int state)
{
    // A new transaction is already in state 0, so Purchasing needs no trip through the saved form.
    PaymentTransactionPtr fresh =
        PaymentTransaction::create(&listener, "Simulator", paymenttest::product("gem"));
    if (state == hxn::payment::STATE_PURCHASING)
        return fresh;
    // Only the state number is replaced. The saved state name still says Purchasing and the status
    // is still PURCHASE_FAILED, so reading back must go by the number, and each restored
    // transaction starts with status 1 whatever its state.
    JSON saved = fresh->toJson();
    saved["fsm"]["state"] = state;
    return PaymentTransaction::restore(&listener, "t-1", saved);
}

// The position of a name here is the number printed in a failing row's trace: "state 3 event 1" is
// Accepted sent in WaitingAccept.
enum class Ev
{
    PendingAccepted,
    Accepted,
    Purchased,
    Failed,
    Resume,
    UIDismissed
};

// Delivers the event with fixed arguments that the table relies on: accepted passes
// PURCHASE_SUCCEEDED, seen as "status:0" where Confirming reports it, and failed passes
// PURCHASE_CANCELED, seen as "status:2". Changing an argument here means changing the expected
// words in the rows.
void send(PaymentTransaction& t, Ev event)
{
    // The same id "p1" and this one pair go with both outcomes, so a test can tell stored data
    // from the empty defaults.
    const hxn::payment::PurchaseData data{{"k", "v"}};
    switch (event)
    {
    case Ev::PendingAccepted:
        t.pendingAccepted();
        break;
    case Ev::Accepted:
        t.accepted(hxn::payment::PURCHASE_SUCCEEDED);
        break;
    case Ev::Purchased:
        t.purchased(hxn::payment::PURCHASE_SUCCEEDED, "p1", data);
        break;
    case Ev::Failed:
        t.failed(hxn::payment::PURCHASE_CANCELED, "p1", data);
        break;
    case Ev::Resume:
        t.resume();
        break;
    case Ev::UIDismissed:
        t.purchaseUIDismissed();
        break;
    }
}

// Below the real state numbers 0 to 6, so it cannot be mistaken for a target state.
constexpr int kUndefined = -1;

// One expectation: the event sent in the state leads to next, and the listener hears exactly
// calls, its words in order with one space between them. An empty string means that nothing was
// requested.
struct Row
{
    int state;
    Ev event;
    int next; // kUndefined: the event raises TransitionUndefinedException and nothing changes
    const char* calls;
};

// Every (state, event) pair: 0 Purchasing, 1 Pending, 2 PendingAccepted, 3 WaitingAccept,
// 4 ClosingPending, 5 Confirming, 6 Closed.
const Row kTable[] = {
    {0, Ev::PendingAccepted, kUndefined, ""},
    {0, Ev::Accepted, kUndefined, ""},
    {0, Ev::Purchased, 5, "save confirm"},
    {0, Ev::Failed, 6, "status:2 close"},
    {0, Ev::Resume, 1, "save pending"},
    {0, Ev::UIDismissed, 0, ""},
    {1, Ev::PendingAccepted, 2, "status:3 save"},
    {1, Ev::Accepted, kUndefined, ""},
    {1, Ev::Purchased, 3, "status:0 save"},
    {1, Ev::Failed, 3, "status:2 save"},
    {1, Ev::Resume, 1, "save pending"},
    {1, Ev::UIDismissed, kUndefined, ""},
    {2, Ev::PendingAccepted, kUndefined, ""},
    {2, Ev::Accepted, kUndefined, ""},
    {2, Ev::Purchased, 3, "status:0 save"},
    {2, Ev::Failed, 3, "status:2 save"},
    {2, Ev::Resume, 2, ""},
    {2, Ev::UIDismissed, kUndefined, ""},
    {3, Ev::PendingAccepted, 4, "save closePending"},
    {3, Ev::Accepted, kUndefined, ""},
    {3, Ev::Purchased, kUndefined, ""},
    {3, Ev::Failed, kUndefined, ""},
    {3, Ev::Resume, 3, "pending save"},
    {3, Ev::UIDismissed, kUndefined, ""},
    {4, Ev::PendingAccepted, kUndefined, ""},
    {4, Ev::Accepted, 6, "close"},
    {4, Ev::Purchased, kUndefined, ""},
    {4, Ev::Failed, kUndefined, ""},
    {4, Ev::Resume, 4, "save closePending"},
    {4, Ev::UIDismissed, kUndefined, ""},
    {5, Ev::PendingAccepted, kUndefined, ""},
    {5, Ev::Accepted, 6, "status:0 close"},
    {5, Ev::Purchased, kUndefined, ""},
    {5, Ev::Failed, kUndefined, ""},
    {5, Ev::Resume, 5, "save confirm"},
    {5, Ev::UIDismissed, kUndefined, ""},
    {6, Ev::PendingAccepted, kUndefined, ""},
    {6, Ev::Accepted, kUndefined, ""},
    {6, Ev::Purchased, kUndefined, ""},
    {6, Ev::Failed, kUndefined, ""},
    {6, Ev::Resume, 6, ""},
    {6, Ev::UIDismissed, kUndefined, ""},
};

// Indexed by state number, so the order must follow the numbering of the table. The exception for
// an undefined event must carry this full name, prefix included.
const char* const kStateNames[] = {"Transaction::Purchasing",      "Transaction::Pending",
                                   "Transaction::PendingAccepted", "Transaction::WaitingAccept",
                                   "Transaction::ClosingPending",  "Transaction::Confirming",
                                   "Transaction::Closed"};

TEST(PaymentTransactionTable, EveryStateAndEvent)
{
    // Seven states times six events. The assertion stops the test when a row is dropped or when a
    // new state or event is added to the table without this count being updated.
    ASSERT_EQ(std::size(kTable), 42u);
    for (const Row& row : kTable)
    {
        SCOPED_TRACE("state " + std::to_string(row.state) + " event " + std::to_string(int(row.event)));
        // Made anew for each row, so that requests do not run over into the next one, and declared
        // before the transaction, so that it is destroyed after the object that was given its
        // address.
        RecordingListener listener;
        PaymentTransactionPtr t = inState(listener, row.state);
        const hxn::payment::TransactionStatus statusBefore = t->getStatus();
        if (row.next == kUndefined)
        {
            // Written out instead of using EXPECT_THROW because the text and the state name inside
            // the exception are checked too.
            try
            {
                send(*t, row.event);
                ADD_FAILURE() << "no exception";
            }
            catch (const statemap::TransitionUndefinedException& e)
            {
                EXPECT_STREQ(e.what(), "no such transition in current state");
                EXPECT_EQ(e.getState(), kStateNames[row.state]);
            }
            // Purchased and Failed bring the id "p1" with them. An id that is still empty shows
            // that the event was refused before any of its data was stored.
            EXPECT_EQ(t->getStateId(), row.state);
            EXPECT_EQ(t->getStatus(), statusBefore);
            EXPECT_EQ(t->getPurchaseId(), "");
        }
        else
        {
            send(*t, row.event);
            EXPECT_EQ(t->getStateId(), row.next);
        }
        // Checked for refused events as well: their calls are empty, so the listener must not have
        // been asked for anything before the exception was raised.
        EXPECT_EQ(listener.joined(), row.calls);
        // A dismissal in Purchasing leaves a timer registered with the shared event processor. It
        // is stopped while this row's listener still exists, so that pumping in a later test
        // cannot wake it.
        t->stopTimer();
    }
}

// Covers what the table leaves out: the purchase id and data that arrive with an event, and which
// states take over the status passed to accepted.
TEST(PaymentTransactionTable, OutcomesCarryTheStoreData)
{
    RecordingListener listener;
    PaymentTransactionPtr bought = inState(listener, 0);
    bought->setStatus(hxn::payment::PURCHASE_SUCCEEDED);
    send(*bought, Ev::Purchased);
    EXPECT_EQ(bought->getPurchaseId(), "p1");
    EXPECT_EQ(bought->getReceiptData(), (hxn::payment::PurchaseData{{"k", "v"}}));
    EXPECT_EQ(bought->getStatus(), hxn::payment::PURCHASE_SUCCEEDED); // purchased leaves the status alone

    // accepted in ClosingPending ignores its status; in Confirming it sets and reports it.
    PaymentTransactionPtr closing = inState(listener, 4);
    closing->accepted(hxn::payment::PURCHASE_RESTORED);
    // PURCHASE_FAILED is what the restored record started with, so finding it here means the
    // passed PURCHASE_RESTORED was not taken.
    EXPECT_EQ(closing->getStatus(), hxn::payment::PURCHASE_FAILED);
    PaymentTransactionPtr confirming = inState(listener, 5);
    confirming->accepted(hxn::payment::PURCHASE_RESTORED);
    EXPECT_EQ(confirming->getStatus(), hxn::payment::PURCHASE_RESTORED);
}

TEST(PaymentTransaction, NewTransactionAndSavedForm)
{
    RecordingListener listener;
    PaymentTransactionPtr t =
        PaymentTransaction::create(&listener, "Simulator", paymenttest::product("gem", "store.gem"));
    EXPECT_EQ(t->getStatus(), hxn::payment::PURCHASE_FAILED);
    EXPECT_EQ(t->getStateId(), 0);
    // An assertion, because the next check indexes into the id. The id has the 36 characters of a
    // UUID in text form, with a hyphen after the first eight, and its hexadecimal letters must not
    // be lower case.
    ASSERT_EQ(t->getTransactionId().size(), 36u);
    EXPECT_EQ(t->getTransactionId()[8], '-');
    EXPECT_EQ(t->getTransactionId().find_first_of("abcdef"), std::string::npos);
    EXPECT_TRUE(listener.calls.empty());
    // The product and provider are the same, so the id has to be made for each transaction and not
    // derived from what is bought.
    EXPECT_NE(PaymentTransaction::create(&listener, "Simulator", t->getProduct())->getTransactionId(),
              t->getTransactionId());

    // Every field gets a value other than its default, so that one lost in saving or reading back
    // shows up below.
    t->setReceiptId("r-9");
    t->setStatus(hxn::payment::PURCHASE_RESTORED);
    t->setPurchaseId("p-3");
    t->setReceiptData({{"receipt-data", "QUJD"}});
    t->setVoucherId("v");
    const JSON saved = t->toJson();
    // The record has to survive being written as text: parsing it and writing it again must give
    // the same string.
    EXPECT_EQ(saved.toString(), JSON::parse(saved.toString()).toString());
    EXPECT_EQ(saved.at("fsm").at("name").getString(), "Transaction::Purchasing");
    EXPECT_EQ(saved.at("receipt").at("id").getString(), "r-9");

    PaymentTransactionPtr back = PaymentTransaction::restore(&listener, "key-1", saved);
    EXPECT_EQ(back->getTransactionId(), "key-1"); // the record's key, not its "id"
    EXPECT_EQ(back->getProvider(), "Simulator");
    EXPECT_EQ(back->getProduct().toJson(), t->getProduct().toJson());
    EXPECT_EQ(back->getReceiptId(), "r-9");
    EXPECT_EQ(back->getStatus(), hxn::payment::PURCHASE_RESTORED);
    EXPECT_EQ(back->getPurchaseId(), "p-3");
    EXPECT_EQ(back->getReceiptData(), t->getReceiptData());
    EXPECT_EQ(back->getVoucherId(), ""); // never saved
    EXPECT_TRUE(listener.calls.empty()); // no entry action on reading back
}

TEST(PaymentTransaction, ReadingBackRecords)
{
    RecordingListener listener;
    // A valid record that each case copies and then spoils in one place, so a failure points at
    // that change alone.
    const JSON good =
        PaymentTransaction::create(&listener, "iOSStore", paymenttest::product("gem"))->toJson();

    struct Case
    {
        const char* name;
        std::function<void(JSON&)> change;
        const char* receiptId; // nullptr: reading raises
    };
    // The first three show the order of precedence: the id inside "receipt" wins when it is a
    // string, otherwise the outer "receiptId" stays. The others must be refused. The last state
    // value is 1 << 32, which would become 0, a valid state, if it were cut to 32 bits before the
    // range check.
    const Case cases[] = {
        {"receipt id string overrides",
         [](JSON& j)
         {
             j["receiptId"] = "a";
             j["receipt"]["id"] = "b";
         },
         "b"},
        {"receipt id not a string keeps",
         [](JSON& j)
         {
             j["receiptId"] = "a";
             j["receipt"]["id"] = 5;
         },
         "a"},
        {"receipt id missing keeps",
         [](JSON& j)
         {
             j["receiptId"] = "a";
             j["receipt"].erase("id");
         },
         "a"},
        {"missing provider", [](JSON& j) { j.erase("provider"); }, nullptr},
        {"status as text", [](JSON& j) { j["status"] = "1"; }, nullptr},
        {"no receipt", [](JSON& j) { j.erase("receipt"); }, nullptr},
        {"receipt data member not a string", [](JSON& j) { j["receipt"]["data"]["x"] = 1; }, nullptr},
        {"state 7", [](JSON& j) { j["fsm"]["state"] = 7; }, nullptr},
        {"state -1", [](JSON& j) { j["fsm"]["state"] = -1; }, nullptr},
        {"state beyond 32 bits", [](JSON& j) { j["fsm"]["state"] = int64_t(1) << 32; }, nullptr},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        JSON saved = good;
        c.change(saved);
        if (c.receiptId)
            EXPECT_EQ(PaymentTransaction::restore(&listener, "k", saved)->getReceiptId(), c.receiptId);
        else
            EXPECT_ANY_THROW(PaymentTransaction::restore(&listener, "k", saved));
    }

    // The table above accepts any exception. This repeats the state 7 case to pin its type and the
    // bounds it reports, 0 to 6 inclusive.
    JSON seven = good;
    seven["fsm"]["state"] = 7;
    try
    {
        PaymentTransaction::restore(&listener, "k", seven);
        ADD_FAILURE() << "no exception";
    }
    catch (const statemap::IndexOutOfBoundsException& e)
    {
        EXPECT_STREQ(e.what(), "index out of bounds");
        EXPECT_EQ(e.getIndex(), 7);
        EXPECT_EQ(e.getMinIndex(), 0);
        EXPECT_EQ(e.getMaxIndex(), 6);
    }
}

TEST(PaymentTransaction, EventDuringATransitionRaises)
{
    RecordingListener listener;
    PaymentTransactionPtr t = inState(listener, 0);
    bool raised = false;
    // Runs inside the listener call, while the outer event is still being handled. EXPECT_THROW
    // catches the nested exception here, so the outer transition can go on and reach Closed.
    listener.hook = [&](const std::string& call, const PaymentTransactionPtr& inside)
    {
        if (call == "status:2")
        {
            EXPECT_TRUE(inside->isInTransition());
            EXPECT_THROW(inside->resume(), statemap::StateUndefinedException);
            // Without this flag the test would pass even if the status were never reported and the
            // hook checked nothing.
            raised = true;
        }
    };
    send(*t, Ev::Failed);
    EXPECT_TRUE(raised);
    EXPECT_EQ(t->getStateId(), 6);

    // An action that throws: the next state is set, its entry does not run.
    RecordingListener throwing;
    // Pending answers pendingAccepted with "status:3 save" in the table. The first word belongs to
    // the transition and the second to entering PendingAccepted, so throwing at the first
    // separates the two.
    PaymentTransactionPtr pending = inState(throwing, 1);
    throwing.hook = [](const std::string& call, const PaymentTransactionPtr&)
    {
        if (call == "status:3")
            throw std::runtime_error("listener failed");
    };
    EXPECT_THROW(pending->pendingAccepted(), std::runtime_error);
    EXPECT_EQ(pending->getStateId(), 2);
    // The recorder notes a call before it runs the hook, so the failing call is in the list. The
    // missing "save" shows that the entry action was skipped.
    EXPECT_EQ(throwing.joined(), "status:3");
}

TEST(PaymentTransaction, DismissedScreenResumesOnceAfterSixSeconds)
{
    RecordingListener listener;
    PaymentTransactionPtr t = inState(listener, 0);
    t->purchaseUIDismissed();
    // The times add up from the first dismissal: 3.0 and 2.8 make 5.8 seconds, still Purchasing,
    // and another 0.6 makes 6.4, past the limit. Had the second dismissal restarted the wait, the
    // state would still be 0 at 6.4.
    paymenttest::pumpSeconds(3.0f);
    t->purchaseUIDismissed(); // replaces the registration; the first event still counts
    paymenttest::pumpSeconds(2.8f);
    EXPECT_EQ(t->getStateId(), 0);
    paymenttest::pumpSeconds(0.6f);
    EXPECT_EQ(t->getStateId(), 1);
    EXPECT_EQ(listener.joined(), "save pending");
    // Reaches 14.4 seconds, well past the six seconds counted from the second dismissal at 3.0.
    paymenttest::pumpSeconds(8.0f);
    EXPECT_EQ(listener.joined(), "save pending"); // the second event reaches no one

    // A store report before the timer fires drops it.
    RecordingListener other;
    PaymentTransactionPtr reported = inState(other, 0);
    reported->purchaseUIDismissed();
    reported->purchased(hxn::payment::PURCHASE_SUCCEEDED, "p", {});
    // Longer than the timer's wait. A resume in Confirming would ask for "save confirm" a second
    // time, so hearing it only once proves that the timer was dropped.
    paymenttest::pumpSeconds(7.0f);
    EXPECT_EQ(reported->getStateId(), 5);
    EXPECT_EQ(other.joined(), "save confirm");
}

TEST(PurchaseRecords, NamesAndCopies)
{
    const std::pair<int, const char*> names[] = {{0, "PURCHASE_SUCCEEDED"}, {1, "PURCHASE_FAILED"},
                                                 {2, "PURCHASE_CANCELED"},  {3, "PURCHASE_PENDING"},
                                                 {4, "PURCHASE_RESTORED"},  {5, "PURCHASE_WAITING"},
                                                 {6, "PURCHASE_UNDEFINED"}, {-1, "PURCHASE_UNDEFINED"}};
    // Both lookups must agree. Values outside 0 to 5, on either side, give PURCHASE_UNDEFINED and
    // do not raise.
    for (const auto& [value, name] : names)
    {
        EXPECT_EQ(hxn::payment::statusName(value), name) << value;
        EXPECT_EQ(hxn::Payment::Info::statusName(value), name) << value;
    }

    const hxn::payment::Purchase shortForm(hxn::payment::PURCHASE_PENDING, "gem");
    EXPECT_EQ(shortForm.productId, "gem");
    // The joined string is empty only if each of the four ids is.
    EXPECT_EQ(shortForm.transactionId + shortForm.receiptId + shortForm.purchaseId + shortForm.voucherId, "");

    // The long form takes the product id before the transaction id.
    auto first = std::make_unique<hxn::Payment::Info>(
        hxn::payment::Purchase(hxn::payment::PURCHASE_SUCCEEDED, "gem", "t", "r", "p", "v"));
    const hxn::Payment::Info copy(*first);
    // The original is destroyed before the copy is read, so the copy has to own its strings. Six
    // different values also reveal any two fields that were swapped.
    first.reset();
    EXPECT_EQ(copy.getStatus(), 0);
    EXPECT_EQ(copy.getProductId(), "gem");
    EXPECT_EQ(copy.getTransactionId(), "t");
    EXPECT_EQ(copy.getReceiptId(), "r");
    EXPECT_EQ(copy.getPurchaseId(), "p");
    EXPECT_EQ(copy.getVoucherId(), "v");

    const hxn::payment::ProviderPurchase failed(hxn::payment::PURCHASE_FAILED, paymenttest::product("gem"));
    EXPECT_EQ(failed.getPurchaseId(), "");
    EXPECT_TRUE(failed.getData().empty());
    EXPECT_EQ(failed.getProduct().getProductId(), "gem");
}

} // namespace
