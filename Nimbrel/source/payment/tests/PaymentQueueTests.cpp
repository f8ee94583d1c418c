/*
 * Drives a PaymentQueue through the life of purchases, with a scripted provider standing where a
 * store would be. A test buys through the queue, hands in store reports through the provider and
 * pumps frames so that posted steps run. It then compares what the transaction, the "recovery"
 * record in the registry, the listener and the provider each show. Some steps happen inside the
 * call and others wait for a frame, so the place and the number of pumps are part of what is
 * tested. The last test turns records made the same way into starting inputs for the fuzz targets.
 */
#include "Nimbrel/source/payment/PaymentQueue.h"
#include "Nimbrel/source/payment/tests/PaymentTestSupport.h"
#include "Nimbrel/source/tests/RoadTestSupport.h"
#include "Vortel/modules/util/Json.h"
#include "Vortel/modules/util/Registry.h"

#include <gtest/gtest.h>

namespace
{

using namespace hxn::payment;
using util::JSON;

// A provider whose store is the test: it records what the queue asks of it.
class ScriptedProvider : public PaymentProvider
{
public:
    ScriptedProvider() : PaymentProvider(nullptr) {}
    std::string getName() const override { return "TestStore"; }
    std::string startPurchase(const PaymentTransactionPtr& t) override
    {
        // Recorded ahead of the scripted failure, so a purchase that fails at its start is listed
        // here too.
        started.push_back(t->getProduct().getProductId());
        // The failure is reported from within startPurchase, so the queue hears of it while its
        // buy call is still running and must already be able to find the new transaction.
        if (failAtStart)
            purchaseFailed(t->getProduct(), PURCHASE_FAILED);
        return newId;
    }
    void finishTransaction(const PaymentTransaction& t) override
    {
        // The store's purchase id is kept, not the queue's transaction id, so tests compare this
        // list with the ids they passed to report().
        finished.push_back(t.getPurchaseId());
        // Runs inside the queue's call to finish the transaction, which lets a test send a new
        // report while that transaction is still in the middle of its own transition.
        if (onFinish)
            onFinish(t);
    }
    bool isRestoreSupported() override { return false; }
    bool identifiesPurchasesByTransactionId() const override { return byTransactionId; }
    void initializeProducts() override { initializationDone(STATUS_INITIALIZED); }

    std::vector<std::string> started;
    std::vector<std::string> finished;
    std::string newId;
    bool failAtStart = false;
    bool byTransactionId = false;
    std::function<void(const PaymentTransaction&)> onFinish;
};

using Reports = paymenttest::QueueReports;

// Holds one queue with its listener and provider. The queue is given both when it is built, and
// the provider is then given the queue as its listener, so reports flow provider to queue to
// reports. A test may call makeQueue again to play a restart, or drop the queue early.
class PaymentQueueTest : public roadtest::ScratchTest
{
protected:
    void SetUp() override
    {
        ScratchTest::SetUp();
        makeQueue();
    }
    void TearDown() override
    {
        // The queue was built with a raw pointer to owner, so it is released while owner still
        // exists. The base fixture is taken down last.
        queue.reset();
        owner.reset();
        ScratchTest::TearDown();
    }
    // Plays a restart of the game: a new provider and a new queue, with the listener and the
    // registry carried over. The new provider's started and finished lists are empty, while
    // reports goes on counting from before.
    void makeQueue()
    {
        // Assigning the new queue below would build it while the old one still existed; dropping
        // the old one first keeps the two from overlapping.
        queue.reset();
        if (!owner)
            owner = std::make_shared<roadtest::PlainService>();
        provider = std::make_shared<ScriptedProvider>();
        queue = std::make_shared<PaymentQueue>(&reports, provider, owner.get());
        // Queue and provider refer to each other, so this link can be made only once both exist.
        // Reports sent through the provider reach the queue by way of it.
        provider->setPurchaseListener(queue);
    }
    // Runs posted steps without letting time pass, so work waiting for a delay stays put; the
    // receipt test passes real seconds to get that far. A step that posts another needs a further
    // frame, hence several by default and pump(1) where a test wants to stop in between.
    static void pump(int frames = 4)
    {
        for (int i = 0; i < frames; ++i)
            paymenttest::pumpSeconds(0.0f);
    }
    // Null when the list holds no such transaction, which is also the case after its removal.
    // Tests that look at a transaction across a pump fetch the pointer beforehand.
    PaymentTransactionPtr byId(const std::string& id) const
    {
        for (const PaymentTransactionPtr& t : queue->getTransactions())
            if (t->getTransactionId() == id)
                return t;
        return nullptr;
    }
    // Hands back a copy, so the value stays usable after the accessor is gone. A Null value means
    // that no record was saved, which tests keep apart from a saved record whose transactions are
    // empty.
    static JSON recovery()
    {
        util::RegistryAccessor accessor;
        const JSON* owner = accessor.registry().tryGetObject("com.tazel.payment");
        const JSON* r = owner ? owner->tryGetObject("recovery") : nullptr;
        return r ? *r : JSON();
    }
    // Enters through the provider's purchaseDone, so the queue has to match the report to a
    // transaction by product and purchase id itself.
    void report(TransactionStatus status, const std::string& productId, const std::string& pid,
                PurchaseData data = {})
    {
        provider->purchaseDone(paymenttest::product(productId), status, pid, data);
    }

    Reports reports;
    std::shared_ptr<roadtest::PlainService> owner;
    std::shared_ptr<ScriptedProvider> provider;
    std::shared_ptr<PaymentQueue> queue;
};

TEST_F(PaymentQueueTest, PurchaseFromBuyToRemoval)
{
    const std::string id = queue->buy(paymenttest::product("gem"));
    EXPECT_EQ(provider->started, std::vector<std::string>{"gem"});
    EXPECT_EQ(recovery().type(), JSON::Type::Null); // Purchasing is not saved
    report(PURCHASE_SUCCEEDED, "gem", "store-1", {{"product_id", "gem"}});
    const PaymentTransactionPtr t = byId(id);
    ASSERT_NE(t, nullptr);
    // No frame has run since the report: the move to Confirming and the save both happen inside
    // it. A game that stops right here can therefore pick the purchase up again from the record.
    EXPECT_EQ(t->getStateId(), STATE_CONFIRMING);
    EXPECT_EQ(recovery().at("version").getInt(), 1);
    EXPECT_EQ(recovery().at("transactions").at(id).at("fsm").at("state").getInt(), STATE_CONFIRMING);
    EXPECT_TRUE(reports.purchases.empty());

    pump(1); // the confirmation answer
    EXPECT_EQ(t->getStateId(), STATE_CLOSED);
    EXPECT_EQ(provider->finished, std::vector<std::string>{"store-1"});
    // Closing and removal are separate steps. One frame brought the transaction to Closed and
    // finished it at the store; the later frames take it off the list, empty the record and bring
    // the single report to the listener.
    pump();
    EXPECT_TRUE(queue->getTransactions().empty());
    EXPECT_TRUE(recovery().at("transactions").getObject().empty());
    ASSERT_EQ(reports.purchases.size(), 1u);
    EXPECT_EQ(reports.purchases[0].status, PURCHASE_SUCCEEDED);
    EXPECT_EQ(reports.purchases[0].transactionId, id);
    EXPECT_EQ(reports.purchases[0].purchaseId, "store-1");

    // An id from the provider replaces the fresh one.
    provider->newId = "own-id";
    EXPECT_EQ(queue->buy(paymenttest::product("gem")), "own-id");
}

TEST_F(PaymentQueueTest, MatchingReportsToTransactions)
{
    // Two buys of one product: an unknown purchase id goes to the first active one.
    const std::string first = queue->buy(paymenttest::product("gem"));
    const std::string second = queue->buy(paymenttest::product("gem"));
    report(PURCHASE_PENDING, "gem", "unknown");
    EXPECT_EQ(byId(first)->getStatus(), PURCHASE_PENDING);
    // PURCHASE_FAILED is the status a purchase carries before the store has said anything, not an
    // outcome. It shows that the report did not touch the second purchase.
    EXPECT_EQ(byId(second)->getStatus(), PURCHASE_FAILED);
    pump();
    // Written as product and status number, so "gem:3" is the one pending report. The untouched
    // second purchase adds nothing.
    EXPECT_EQ(reports.statuses(), "gem:3");

    // A report of status 3 that matches nothing makes a transaction in Purchasing.
    report(PURCHASE_PENDING, "coin", "c-1");
    // The two gem purchases are still open, so the new transaction is the third and sits at index
    // 2.
    ASSERT_EQ(queue->getTransactions().size(), 3u);
    EXPECT_EQ(queue->getTransactions()[2]->getStateId(), STATE_PURCHASING);
    EXPECT_EQ(queue->getTransactions()[2]->getStatus(), PURCHASE_PENDING);

    // A second report for a transaction in Confirming only repeats its status.
    report(PURCHASE_SUCCEEDED, "coin", "c-1");
    const PaymentTransactionPtr coin = queue->getTransactions()[2];
    EXPECT_EQ(coin->getStateId(), STATE_CONFIRMING);
    // A cancel arriving after the success must not take away a purchase that is being confirmed,
    // so state and status both stay. In Closed the status is overwritten, as
    // UndefinedEventsAreLoggedAndChangeNothing shows.
    report(PURCHASE_CANCELED, "coin", "c-1");
    EXPECT_EQ(coin->getStateId(), STATE_CONFIRMING);
    EXPECT_EQ(coin->getStatus(), PURCHASE_SUCCEEDED);
}

TEST_F(PaymentQueueTest, EmptyPurchaseIdMatchesByProduct)
{
    // Both purchases are still without a store id; the failure names the second product.
    const std::string a = queue->buy(paymenttest::product("a"));
    const std::string b = queue->buy(paymenttest::product("b"));
    // This call carries no purchase id, which leaves the product as the only thing to match by.
    // Taking the first open transaction would have cancelled "a".
    provider->purchaseFailed(paymenttest::product("b"), PURCHASE_CANCELED);
    EXPECT_EQ(byId(a)->getStateId(), STATE_PURCHASING);
    EXPECT_EQ(byId(a)->getStatus(), PURCHASE_FAILED);
    EXPECT_EQ(byId(b)->getStateId(), STATE_CLOSED);
    EXPECT_EQ(byId(b)->getStatus(), PURCHASE_CANCELED);

    // A failure at the start of a purchase reaches that purchase.
    provider->failAtStart = true;
    const std::string c = queue->buy(paymenttest::product("c"));
    EXPECT_EQ(byId(c)->getStateId(), STATE_CLOSED);
    // Purchase "a" is older, still open and also without a store id, so it would be the one hit if
    // the failure went to the wrong transaction.
    EXPECT_EQ(byId(a)->getStateId(), STATE_PURCHASING);
}

TEST_F(PaymentQueueTest, RestoredPurchaseOfAnUnseenOneCloses)
{
    // No buy came before this. The queue makes a transaction for the report, runs it to its end,
    // finishes it at the store and tells the listener once with status 4.
    report(PURCHASE_RESTORED, "sword", "r-1", {{"receipt-data", "QUJD"}});
    pump();
    EXPECT_TRUE(queue->getTransactions().empty());
    EXPECT_EQ(reports.statuses(), "sword:4");
    EXPECT_EQ(provider->finished, std::vector<std::string>{"r-1"});
    EXPECT_EQ(reports.purchases[0].receiptId, "QUJD"); // the game gets the receipt
}

TEST_F(PaymentQueueTest, UndefinedEventsAreLoggedAndChangeNothing)
{
    roadtest::LogRecorder log;
    const std::string id = queue->buy(paymenttest::product("gem"));
    report(PURCHASE_SUCCEEDED, "gem", "s-1");
    const PaymentTransactionPtr t = byId(id);
    // Exactly one frame: the transaction is Closed but still listed. With more frames the removal
    // could run, and the next report would find no transaction to be refused by.
    pump(1);
    ASSERT_EQ(t->getStateId(), STATE_CLOSED);
    // The store reports the same purchase again before the removal runs.
    EXPECT_NO_THROW(report(PURCHASE_CANCELED, "gem", "s-1"));
    EXPECT_EQ(t->getStateId(), STATE_CLOSED);
    EXPECT_EQ(t->getStatus(), PURCHASE_CANCELED); // the report's status is taken before the event
    EXPECT_TRUE(
        log.has("PaymentQueue", "failed ignored: transaction '" + id + "' is in Transaction::Closed"));
    pump();
    // The late cancel changed the transaction's status but not what the game hears: one success,
    // and one finish at the store.
    EXPECT_EQ(reports.statuses(), "gem:0");
    EXPECT_EQ(provider->finished.size(), 1u);

    // A report from inside the transaction's own transition (the store answering while it is finished)
    // is taken up on a later pump.
    provider->onFinish = [&](const PaymentTransaction& finishing)
    { report(PURCHASE_SUCCEEDED, "gem", finishing.getPurchaseId()); };
    report(PURCHASE_FAILED, "gem", "s-2");
    EXPECT_NO_THROW(pump());
    EXPECT_TRUE(queue->getTransactions().empty());

    EXPECT_NO_THROW(queue->onProviderPurchaseUIDismissed("none"));
    EXPECT_TRUE(
        log.has("PaymentQueue", "onProviderPurchaseUIDismissed: transaction (TestStore, none) not found"));
}

TEST_F(PaymentQueueTest, RestartWhileConfirmingResumesAndCloses)
{
    const std::string id = queue->buy(paymenttest::product("gem"));
    report(PURCHASE_SUCCEEDED, "gem", "s-1");
    // The game stops before the confirmation answer runs.
    makeQueue();
    // The confirmation posted for the old queue may still be waiting and gets its chance here.
    // Nothing of it may show up at the new provider.
    pump();
    EXPECT_TRUE(provider->finished.empty());
    queue->loadTransactions();
    ASSERT_EQ(queue->getTransactions().size(), 1u);
    EXPECT_EQ(queue->getTransactions()[0]->getTransactionId(), id);
    // Loading only rebuilds the list. Resuming is what asks for the confirmation again, and it
    // also posts the start that reports.started counts.
    queue->resumeTransactions();
    pump();
    EXPECT_EQ(reports.started, 1);
    EXPECT_EQ(provider->finished, std::vector<std::string>{"s-1"});
    EXPECT_TRUE(queue->getTransactions().empty());
    EXPECT_TRUE(recovery().at("transactions").getObject().empty());
}

TEST_F(PaymentQueueTest, RecoveryRecords)
{
    // A record written by the transaction itself serves as the template, so the variants below
    // differ from a readable one in the state alone.
    const JSON good = PaymentTransaction::create(nullptr, "TestStore", paymenttest::product("gem"))->toJson();
    // Also writes a neighbour next to "recovery" in the same object, to show that a save replaces
    // the record without touching the other entries.
    const auto write = [](const JSON& recoveryValue)
    {
        util::RegistryAccessor accessor;
        accessor.registry()["com.tazel.payment"]["recovery"] = recoveryValue;
        accessor.registry()["com.tazel.payment"]["gem:TestStore"] = "kept";
    };
    const auto withState = [&](int state)
    {
        JSON t = good;
        t["fsm"]["state"] = state;
        return t;
    };

    // Version 2 reads as empty; the next save writes version 1 with the current transactions only.
    JSON v2;
    v2["version"] = 2;
    v2["transactions"]["old"] = withState(STATE_CONFIRMING);
    write(v2);
    queue->loadTransactions();
    EXPECT_TRUE(queue->getTransactions().empty());
    const std::string id = queue->buy(paymenttest::product("gem"));
    report(PURCHASE_SUCCEEDED, "gem", "s");
    EXPECT_EQ(recovery().at("version").getInt(), 1);
    EXPECT_FALSE(recovery().at("transactions").hasKey("old"));
    EXPECT_TRUE(recovery().at("transactions").hasKey(id));
    {
        util::RegistryAccessor accessor;
        EXPECT_EQ(accessor.registry().at("com.tazel.payment").at("gem:TestStore").getString(), "kept");
    }

    // A record that cannot be read is dropped with an error line; the others load in key order.
    roadtest::LogRecorder log;
    JSON mixed;
    mixed["version"] = 1;
    mixed["transactions"]["a"] = withState(STATE_PENDING);
    mixed["transactions"]["b"] = withState(7);
    mixed["transactions"]["c"] = "cut";
    mixed["transactions"]["d"] = withState(STATE_CONFIRMING);
    mixed["transactions"][""] = withState(STATE_PENDING);
    write(mixed);
    makeQueue();
    EXPECT_NO_THROW(queue->loadTransactions());
    // Five records went in. Those under "a" and "d" load, in key order; three are left out, yet
    // just two error lines are expected below.
    ASSERT_EQ(queue->getTransactions().size(), 2u);
    EXPECT_EQ(queue->getTransactions()[0]->getTransactionId(), "a");
    EXPECT_EQ(queue->getTransactions()[1]->getTransactionId(), "d");
    int errors = 0;
    for (const auto& e : log.entries())
        errors += e.tag == "PaymentQueue" && e.level == lang::log::ERROR;
    EXPECT_EQ(errors, 2);

    // Without a record, removal writes nothing.
    write(JSON());
    makeQueue();
    queue->resumeTransactions(); // an empty list only posts the start
    pump();
    // A save would have left an object with version 1, so Null proves that none took place.
    EXPECT_EQ(recovery().type(), JSON::Type::Null);
}

TEST_F(PaymentQueueTest, ReceiptCheckBeforeAcceptance)
{
    using Verdict = PaymentQueue::ReceiptVerdict;
    std::vector<std::string> checked;
    std::vector<PaymentQueue::ReceiptDone> answers;
    // The check keeps its answer callback instead of calling it, so the test decides when and how
    // each check ends. Both lists grow together, and answers.back() belongs to the latest check.
    queue->setReceiptCheck(
        [&](const PaymentTransaction&, const std::string& receipt, PaymentQueue::ReceiptDone done)
        {
            checked.push_back(receipt);
            answers.push_back(std::move(done));
        });
    roadtest::LogRecorder log;
    const std::string id = queue->buy(paymenttest::product("gem"));
    report(PURCHASE_SUCCEEDED, "gem", "s-1", {{"receipt-data", "R1"}, {"product_id", "gem"}});
    pump();
    EXPECT_EQ(checked, std::vector<std::string>{"R1"});
    // Asked again while the check runs (a restart's resume): not checked twice.
    queue->resumeTransactions();
    pump();
    EXPECT_EQ(checked.size(), 1u);

    // No answer came: still in Confirming, saved, nothing reported; checked again after the delay.
    answers.back()(Verdict::Unanswered);
    pump();
    EXPECT_EQ(byId(id)->getStateId(), STATE_CONFIRMING);
    EXPECT_TRUE(recovery().at("transactions").hasKey(id));
    EXPECT_TRUE(reports.purchases.empty());
    EXPECT_EQ(checked.size(), 1u);
    // The retry waits in pumped seconds, which the zero-length frames of pump() do not advance.
    // The extra second puts the step clearly past the limit.
    paymenttest::pumpSeconds(PaymentQueue::kReceiptRetrySeconds + 1.0f);
    pump();
    ASSERT_EQ(checked.size(), 2u);

    // Verified: accepted with the receipt.
    answers.back()(Verdict::Verified);
    pump();
    EXPECT_EQ(reports.statuses(), "gem:0");
    EXPECT_EQ(reports.purchases[0].receiptId, "R1");
    EXPECT_EQ(provider->finished, std::vector<std::string>{"s-1"});
    EXPECT_FALSE(recovery().at("transactions").hasKey(id));

    // Refused: the purchase fails, is closed and finished at the store.
    const std::string forged = queue->buy(paymenttest::product("coin"));
    report(PURCHASE_SUCCEEDED, "coin", "s-2", {{"receipt-data", "R2"}, {"product_id", "coin"}});
    pump();
    ASSERT_EQ(checked.size(), 3u);
    answers.back()(Verdict::Refused);
    pump();
    EXPECT_EQ(reports.statuses(), "gem:0 coin:1");
    // A refused purchase is finished at the store just like an accepted one, and its record is
    // removed as well.
    EXPECT_EQ(provider->finished, (std::vector<std::string>{"s-1", "s-2"}));
    EXPECT_FALSE(recovery().at("transactions").hasKey(forged));
    EXPECT_TRUE(log.has("PaymentQueue", "receipt of transaction '" + forged + "' (coin) refused: the purchase fails"));

    // An answer after the queue is gone reaches nothing.
    queue->buy(paymenttest::product("gem"));
    report(PURCHASE_SUCCEEDED, "gem", "s-3", {{"receipt-data", "R3"}, {"product_id", "gem"}});
    pump();
    ASSERT_EQ(checked.size(), 4u);
    queue.reset();
    answers.back()(Verdict::Verified);
    pump();
    EXPECT_EQ(reports.statuses(), "gem:0 coin:1");
}

TEST_F(PaymentQueueTest, APurchaseWithoutAStoreReceiptIsAcceptedWithoutACheck)
{
    size_t checks = 0;
    queue->setReceiptCheck([&](const PaymentTransaction&, const std::string&, PaymentQueue::ReceiptDone)
                           { ++checks; });
    // The data holds no "receipt-data" entry, so there is nothing to check, and the purchase is
    // accepted although a check is installed.
    report(PURCHASE_SUCCEEDED, "coin", "", {{"productId", "coin"}}); // the simulator's purchase
    pump();
    EXPECT_EQ(checks, 0u);
    EXPECT_EQ(reports.statuses(), "coin:0");
}

} // namespace

namespace
{

// The starting inputs of the payment fuzz targets, made by our own writers and checked to read as
// intended. With TORVO_WRITE_PAYMENT_CORPUS set to the source root they are written to fuzz/corpus/.
TEST_F(PaymentQueueTest, PaymentCorpusStartingInputs)
{
    std::vector<std::pair<std::string, std::string>> files;
    const hxn::Payment::Product minimal = paymenttest::product("gem");
    hxn::Payment::Product full = paymenttest::product(
        "sword", "com.x.sword",
        ",\"referencePrice\":1.99,\"name\":\"Sword\",\"providerData\":{\"price\":\"2\"}");
    full.setProviderInfo("Store sword", "1,99 €", "A sword", "1.99", "EUR");
    files.emplace_back("product_json/minimal.json", minimal.toJson());
    files.emplace_back("product_json/full.json", full.toJson());
    files.emplace_back("product_json/no_id.json", R"({"productType":"CONSUMABLE"})");
    files.emplace_back("product_json/string_consumable.json", R"({"productId":"a","consumable":"yes"})");
    // Reading the written text and writing it again must give the same text; otherwise the corpus
    // file would not hold what the product reader understands.
    EXPECT_EQ(hxn::Payment::Product(full.toJson()).toJson(), full.toJson());
    EXPECT_THROW(hxn::Payment::Product(R"({"productType":"CONSUMABLE"})"), JSON::JSONException);

    JSON answer;
    answer["products"][0] = JSON::parse(minimal.toJson());
    answer["products"][1] = JSON::parse(full.toJson());
    answer["sendUpdate"] = true;
    files.emplace_back("catalog_answer/answer.json", answer.toString());
    files.emplace_back("catalog_answer/bare_array.json", answer.at("products").toString());
    files.emplace_back("catalog_answer/products_string.json", R"({"products":"x"})");
    files.emplace_back("catalog_answer/send_update_string.json", R"({"products":[],"sendUpdate":"true"})");
    files.emplace_back("catalog_answer/no_id.json", R"({"products":[{"productType":"X"}]})");
    files.emplace_back("catalog_answer/bad_gateway.html", "<html><body>502 Bad Gateway</body></html>");

    // The queue's own record of a purchase waiting for its confirmation and of a pending one.
    queue->buy(minimal);
    report(PURCHASE_SUCCEEDED, "gem", "store-1", {{"receipt-data", "QUJD"}, {"product_id", "gem"}});
    queue->buy(full);
    provider->purchaseDone(full, PURCHASE_PENDING, "store-2", {});
    // A pending report leaves a transaction in Purchasing, and that state is not saved. Resuming
    // it moves it on, so that the record holds two transactions. Index 1 is the second buy, as no
    // frame has run to remove the first.
    queue->getTransactions()[1]->resume();
    const JSON saved = recovery();
    // The variants below edit the members of this object, so an empty one would quietly turn them
    // into copies of each other.
    ASSERT_EQ(saved.at("transactions").getObject().size(), 2u);
    const std::string record = saved.toString();
    files.emplace_back("payment_recovery/two_transactions.json", record);
    // Every variant starts from a fresh copy of the saved record and spoils one aspect of it, so a
    // reader gets past the rest before it meets the odd value.
    JSON seven = saved;
    for (auto& member : seven["transactions"].getObject())
        member.second["fsm"]["state"] = 7;
    files.emplace_back("payment_recovery/state_seven.json", seven.toString());
    JSON wrong = saved;
    for (auto& member : wrong["transactions"].getObject())
        member.second["status"] = "0";
    files.emplace_back("payment_recovery/wrong_types.json", wrong.toString());
    JSON two = saved;
    two["version"] = 2;
    files.emplace_back("payment_recovery/version_two.json", two.toString());
    files.emplace_back("payment_recovery/cut.json", record.substr(0, record.size() / 2));

    roadtest::writeCorpusFiles("TORVO_WRITE_PAYMENT_CORPUS", files);
}

} // namespace
