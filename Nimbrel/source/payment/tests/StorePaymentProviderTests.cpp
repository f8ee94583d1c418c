#include "Nimbrel/source/payment/StorePaymentProvider.h"
#include "Nimbrel/source/payment/tests/PaymentTestSupport.h"
#include "Nimbrel/source/tests/RoadTestSupport.h"
#include "Vortel/modules/lang/Analytics.h"
#include "Vortel/modules/lang/EventProcessor.h"
#include "platform/appkit/Facts.h"
#include "platform/store/Payments.h"

#include <gtest/gtest.h>


namespace
{

using namespace hxn::payment;
using paymenttest::ListCatalog;
using paymenttest::pumpFrames;

using paymenttest::storeProduct;

// One purchase-tracked event. The listener in SetUp fills it by position, so the fields must keep
// the order of the event's arguments; price and currency are both strings, and swapping them would
// still compile.
struct Tracked
{
    std::string price;
    std::string currency;
    long state;
    std::vector<uint8_t> receipt;
    std::string id;
};

// Listens exactly as long as it exists, so where a test declares it decides which events are
// counted.
struct AnalyticsLog : lang::analytics::Listener
{
    AnalyticsLog() { lang::analytics::addListener(this); }
    ~AnalyticsLog() override { lang::analytics::removeListener(this); }
    void onEvent(const lang::analytics::Record& r) override { events.push_back(r); }
    std::vector<lang::analytics::Record> events;
};

class StoreProviderTest : public roadtest::ScratchTest
{
protected:
    void SetUp() override
    {
        ScratchTest::SetUp();
        // The same text is expected back twice after a purchase: as raw bytes in the tracking
        // event and in base64 as the report's receiptId.
        m_store.begin(m_dir, "receipt-bytes");
        owner = std::make_shared<roadtest::PlainService>();
        // The callback writes into the fixture through this, and TearDown gives up the link before
        // it takes anything else apart.
        trackLink = lang::event::EventProcessor::getDefault().listen(
            StorePaymentProvider::purchaseTrackedEvent(),
            std::function<hxn::PurchaseTrackingSignature>(
                [this](std::string price, std::string currency, long state, std::vector<uint8_t> receipt,
                       std::string id) {
                    tracked.push_back({price, currency, state, receipt, id});
                }));
    }
    void TearDown() override
    {
        trackLink = nullptr;
        // The queue goes before the provider and the owner because it was built on both, and the
        // owner was given to it as a raw pointer that does not keep the service alive.
        queue.reset();
        provider.reset();
        owner.reset();
        m_store.end();
        ScratchTest::TearDown();
    }

    // A catalog of products "p<N>" sold in the store as "s<N>".
    void start(const std::vector<int>& catalogProducts, std::vector<store::StoreProduct> storeProducts)
    {
        // The two lists need not match. A number missing from storeProducts is a product the store
        // does not know, and an extra store product is one the catalog does not have. The
        // reference price of 0.99 given here is what tracking falls back to.
        ListCatalog::ProductList products;
        for (int n : catalogProducts)
            products.push_back(paymenttest::product("p" + std::to_string(n), "s" + std::to_string(n),
                                                    ",\"referencePrice\":0.99"));
        catalog = std::make_shared<ListCatalog>(products);
        store::StoreStandIn::SetProducts(std::move(storeProducts));
        makeProviderAndQueue();
        // Statuses are appended, so a test that calls start() twice has to clear the list in
        // between to see only the second result.
        provider->initialize(owner, nullptr,
                             [this](PaymentProvider::PaymentProviderStatus s) { statuses.push_back(s); });
        pumpFrames();
    }
    // Also serves as an app restart in the middle of a test: provider and queue are built anew
    // while catalog, owner, reports and tracked stay, so the lists then cover both runs.
    void makeProviderAndQueue()
    {
        queue.reset();
        provider.reset();
        provider = std::make_shared<StorePaymentProvider>(catalog);
        queue = std::make_shared<PaymentQueue>(&reports, provider, owner.get());
        provider->setPurchaseListener(queue);
    }
    std::vector<std::string> productIds() const
    {
        std::vector<std::string> ids;
        for (const auto& p : provider->getProducts())
            ids.push_back(p.getProductId());
        return ids;
    }

    paymenttest::StoreSandbox m_store;
    std::shared_ptr<roadtest::PlainService> owner;
    std::shared_ptr<ListCatalog> catalog;
    std::shared_ptr<StorePaymentProvider> provider;
    std::shared_ptr<PaymentQueue> queue;
    // The queue holds this object's address. Members are destroyed in reverse order, which would
    // end the reports before the queue, so the reset in TearDown is needed to let the queue go
    // first.
    paymenttest::QueueReports reports;
    std::vector<PaymentProvider::PaymentProviderStatus> statuses;
    std::vector<Tracked> tracked;
    lang::Ptr<lang::event::Link> trackLink;
};

// The catalog asks for s1 to s5 and the store sells s4, s9, s2 and s1. The overlap becomes the
// product list, s3 and s5 become unavailable, and s9, which no catalog entry names, appears in
// neither.
TEST_F(StoreProviderTest, CatalogOfFiveWhereTheStoreKnowsThree)
{
    roadtest::LogRecorder log;
    start({1, 2, 3, 4, 5}, {storeProduct("s4", "1.99", "en_US"), storeProduct("s9"), storeProduct("s2"),
                            storeProduct("s1", "120", "ja_JP")});
    ASSERT_EQ(statuses,
              std::vector<PaymentProvider::PaymentProviderStatus>{PaymentProvider::STATUS_INITIALIZED});
    EXPECT_EQ(productIds(), (std::vector<std::string>{"p4", "p2", "p1"})); // the store's order
    EXPECT_EQ(provider->getUnavailableProductIds(), (std::vector<std::string>{"s3", "s5"}));
    ASSERT_EQ(catalog->updates.size(), 1u);
    EXPECT_EQ(catalog->updates[0].provider, "iOSStore");
    EXPECT_EQ(catalog->updates[0].notFound, (std::vector<std::string>{"s3", "s5"}));
    EXPECT_EQ(catalog->fetchedFor, std::vector<std::string>{"iOSStore"});

    const hxn::Payment::Product& dollars = provider->getProducts()[0];
    EXPECT_EQ(dollars.getName(), "Title s4");
    EXPECT_EQ(dollars.getDescription(), "About s4");
    EXPECT_EQ(dollars.getLocalizedPrice(), "$1.99");
    EXPECT_EQ(dollars.getUnformattedPrice(), "1.99");
    EXPECT_EQ(dollars.getCurrencyCode(), "USD");
    // The locale en_US supplies the currency but leaves the country code empty.
    EXPECT_EQ(dollars.getCountryCode(), "");
    // s2 was made with storeProduct's defaults, which format as a euro price: decimal comma,
    // no-break space, sign last.
    EXPECT_EQ(provider->getProducts()[1].getCurrencyCode(), "EUR");
    EXPECT_EQ(provider->getProducts()[1].getLocalizedPrice(), "0,99\u00a0\u20ac");
    EXPECT_EQ(provider->getProducts()[2].getCurrencyCode(), "JPY");
    EXPECT_TRUE(log.has("StoreKitDelegate", "Product identifiers rejected by Apple : (s3, s5)"));
    EXPECT_TRUE(provider->canBuy());
    // No new initialization happens between the two checks, so canBuy() has to follow the store's
    // current answer and not one remembered from the start.
    store::StoreStandIn::SetCanMakePayments(false);
    EXPECT_FALSE(provider->canBuy());
}

// Two ways to end in STATUS_NO_PRODUCTS: the store cannot be reached, or one received product is
// corrupt. In both cases the catalog's products stay listed.
TEST_F(StoreProviderTest, NoProductsOrACorruptOne)
{
    roadtest::LogRecorder log;
    store::StoreStandIn::SetReachable(false);
    start({1}, {storeProduct("s1")});
    EXPECT_EQ(statuses,
              std::vector<PaymentProvider::PaymentProviderStatus>{PaymentProvider::STATUS_NO_PRODUCTS});
    EXPECT_TRUE(log.has("iOSStore", "No products received from StoreKit"));
    EXPECT_TRUE(log.has("StoreKitDelegate", "In-App Store unavailable : Cannot connect to the store"));
    EXPECT_EQ(productIds(), std::vector<std::string>{"p1"}); // unchanged

    store::StoreStandIn::SetReachable(true);
    store::StoreProduct corrupt = storeProduct("s2");
    // A missing title alone makes the product corrupt, and one such product fails the whole
    // initialization although s1 arrived intact.
    corrupt.localizedTitle.reset();
    statuses.clear();
    start({1, 2}, {storeProduct("s1"), corrupt});
    EXPECT_EQ(statuses,
              std::vector<PaymentProvider::PaymentProviderStatus>{PaymentProvider::STATUS_NO_PRODUCTS});
    EXPECT_TRUE(log.has("iOSStore", "Received a corrupt product from StoreKit"));
    EXPECT_EQ(productIds(), (std::vector<std::string>{"p1", "p2"}));
    // No observer: a payment reports nothing.
    store::PaymentQueue::DefaultQueue().AddPayment("s1");
    pumpFrames();
    EXPECT_TRUE(reports.purchases.empty());
}

TEST_F(StoreProviderTest, PurchaseFromBuyToFinishWithTracking)
{
    start({1}, {storeProduct("s1", "0.99", "de_DE")});
    queue->buy(provider->getProducts()[0]);
    pumpFrames();
    // The summary lists product id and status number for each report, separated by spaces; 0 is
    // what a completed purchase gives.
    EXPECT_EQ(reports.statuses(), "p1:0");
    EXPECT_TRUE(queue->getTransactions().empty());
    EXPECT_TRUE(store::PaymentQueue::DefaultQueue().Transactions().empty()); // finished at the store
    ASSERT_EQ(tracked.size(), 1u);
    EXPECT_EQ(tracked[0].currency, "EUR"); // the store's currency, not always dollars
    EXPECT_EQ(tracked[0].price, "0.99");
    EXPECT_EQ(tracked[0].state, long(store::TransactionPurchased));
    EXPECT_EQ(std::string(tracked[0].receipt.begin(), tracked[0].receipt.end()), "receipt-bytes");
    EXPECT_EQ(tracked[0].id, reports.purchases[0].purchaseId);
    // Without this check the comparison above would also pass if both ids were empty.
    EXPECT_FALSE(tracked[0].id.empty());
    // The receipt went with the purchase.
    EXPECT_EQ(reports.purchases[0].receiptId, "cmVjZWlwdC1ieXRlcw==");
}

TEST_F(StoreProviderTest, TrackingWithoutStorePricesUsesTheReferencePrice)
{
    // The locale "xx" yields no currency code. Tracking then replaces price and currency together:
    // the reference price 0.99 printed with six decimals, and USD, although the store did send a
    // price.
    start({1}, {storeProduct("s1", "0.99", "xx")});
    ASSERT_EQ(provider->getProducts()[0].getCurrencyCode(), "");
    queue->buy(provider->getProducts()[0]);
    pumpFrames();
    ASSERT_EQ(tracked.size(), 1u);
    EXPECT_EQ(tracked[0].price, "0.990000");
    EXPECT_EQ(tracked[0].currency, "USD");

    // No receipt: the purchase goes through with an empty receipt, and nothing is tracked.
    roadtest::LogRecorder log;
    store::StoreStandIn::SetReceipt("");
    queue->buy(provider->getProducts()[0]);
    pumpFrames();
    EXPECT_EQ(reports.statuses(), "p1:0 p1:0");
    // Still the one event from the first purchase.
    EXPECT_EQ(tracked.size(), 1u);
    EXPECT_TRUE(log.has("iOSStore", "getBase64Receipt(): No local receipt"));
    EXPECT_TRUE(log.has("iOSStore", "trackPurchase(): No local receipt"));
}

TEST_F(StoreProviderTest, FailedPaymentsByErrorCode)
{
    start({1}, {storeProduct("s1")});
    struct Case
    {
        int32_t code;
        TransactionStatus status;
        const char* name;
    };
    // Of these codes only 2 counts as a cancellation. The other four are plain failures that
    // differ in the name written to the log; 12 is logged as ErrorOther.
    const Case cases[] = {{2, PURCHASE_CANCELED, "ErrorPaymentCancelled"},
                          {0, PURCHASE_FAILED, "ErrorUnknown"},
                          {4, PURCHASE_FAILED, "ErrorPaymentNotAllowed"},
                          {7, PURCHASE_FAILED, "ErrorCloudServiceNetworkConnectionFailed"},
                          {12, PURCHASE_FAILED, "ErrorOther"}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // A recorder for each round keeps a name logged by an earlier case from satisfying this
        // one.
        roadtest::LogRecorder log;
        // Reports pile up across rounds, and the check below expects exactly one.
        reports.purchases.clear();
        store::StoreStandIn::SetPaymentOutcome(store::StoreStandIn::Outcome::Fail, c.code);
        queue->buy(provider->getProducts()[0]);
        pumpFrames();
        ASSERT_EQ(reports.purchases.size(), 1u);
        EXPECT_EQ(reports.purchases[0].status, c.status);
        bool logged = false;
        for (const auto& e : log.entries())
            logged = logged || (e.tag == "StoreKitObserver" && e.message.find(c.name) != std::string::npos);
        EXPECT_TRUE(logged);
    }
    // Failed store transactions stay until their purchase is closed; these were closed.
    EXPECT_TRUE(queue->getTransactions().empty());
    EXPECT_TRUE(tracked.empty());
}

// The transaction stays in STATE_PURCHASING after the deferred report, moves to
// STATE_PENDING_ACCEPTED once the dismissal timer runs out, to STATE_WAITING_ACCEPT on approval,
// and closes only after resumeTransactions().
TEST_F(StoreProviderTest, DeferredPurchaseThroughTheSixSecondPath)
{
    start({1}, {storeProduct("s1")});
    AnalyticsLog analytics;
    store::StoreStandIn::SetPaymentOutcome(store::StoreStandIn::Outcome::Defer);
    const std::string id = queue->buy(provider->getProducts()[0]);
    pumpFrames();
    // The deferred report: pending, no data, the approval event.
    EXPECT_EQ(reports.statuses(), "p1:3");
    ASSERT_EQ(analytics.events.size(), 1u);
    EXPECT_EQ(analytics.events[0].name, "vt_purchase_approval_sent");
    EXPECT_EQ(analytics.events[0].parameters, (std::map<std::string, std::string>{{"product_id", "s1"}}));
    ASSERT_EQ(queue->getTransactions().size(), 1u);
    const PaymentTransactionPtr t = queue->getTransactions()[0];
    EXPECT_EQ(t->getStateId(), STATE_PURCHASING);

    // The purchase screen closes without a result: six seconds later the purchase is pending.
    queue->onProviderPurchaseUIDismissed("p1");
    // The two waits bracket the limit: 5.8 seconds is still too early, and 5.8 + 0.4 = 6.2 seconds
    // is past six.
    paymenttest::pumpSeconds(5.8f);
    EXPECT_EQ(t->getStateId(), STATE_PURCHASING);
    paymenttest::pumpSeconds(0.4f);
    pumpFrames();
    EXPECT_EQ(t->getStateId(), STATE_PENDING_ACCEPTED);
    EXPECT_EQ(reports.statuses(), "p1:3 p1:3");

    // Approval arrives: the outcome waits for the next resume, then the purchase closes.
    ASSERT_TRUE(store::StoreStandIn::CompletePayment("s1", true));
    pumpFrames();
    EXPECT_EQ(t->getStateId(), STATE_WAITING_ACCEPT);
    queue->resumeTransactions();
    pumpFrames();
    EXPECT_TRUE(queue->getTransactions().empty());
    EXPECT_EQ(reports.statuses(), "p1:3 p1:3 p1:0");
    EXPECT_TRUE(store::PaymentQueue::DefaultQueue().Transactions().empty());
    // Three reports but one tracked event: the two pending reports add none.
    EXPECT_EQ(tracked.size(), 1u);
    (void)id;
}

TEST_F(StoreProviderTest, RestoreReportsEachThenTheIds)
{
    start({1, 2, 3}, {storeProduct("s1"), storeProduct("s2"), storeProduct("s3")});
    // Looks each id up so that the purchases run p1, p2, p3 whatever order getProducts() has; the
    // report string and the indexes further down depend on it.
    for (const char* p : {"p1", "p2", "p3"})
        for (const auto& product : provider->getProducts())
            if (product.getProductId() == p)
                queue->buy(product);
    pumpFrames();
    ASSERT_EQ(reports.statuses(), "p1:0 p2:0 p3:0");
    // Drops the events of the three purchases, so that the later check for an empty list speaks
    // about the restore alone.
    tracked.clear();

    std::vector<std::vector<std::string>> restored;
    int failures = 0;
    store::StoreStandIn::SetRestorableProducts({"s1", "s2", "s3"});
    provider->restore([&](const std::vector<std::string>& ids) { restored.push_back(ids); },
                      [&] { ++failures; });
    pumpFrames();
    EXPECT_EQ(reports.statuses(), "p1:0 p2:0 p3:0 p1:4 p2:4 p3:4");
    ASSERT_EQ(restored.size(), 1u);
    ASSERT_EQ(restored[0].size(), 3u);
    // Reports 0 to 2 are the purchases and 3 to 5 the restored ones, so the ids handed to the
    // callback follow the order of the reports.
    EXPECT_EQ(restored[0][0], reports.purchases[3].purchaseId);
    EXPECT_EQ(restored[0][2], reports.purchases[5].purchaseId);
    EXPECT_TRUE(tracked.empty()); // restored purchases are not tracked
    EXPECT_TRUE(store::PaymentQueue::DefaultQueue().Transactions().empty());

    // A restore cut off after one restored purchase keeps its list; the next one says so and starts
    // empty.
    roadtest::LogRecorder log;
    store::StoreStandIn::SetRestorableProducts({"s1"});
    store::StoreStandIn::SetRestoreFails(true);
    provider->restore([&](const std::vector<std::string>& ids) { restored.push_back(ids); },
                      [&] { ++failures; });
    pumpFrames();
    EXPECT_EQ(failures, 1);
    // A failed restore calls only the failure callback; the list count is still the one from the
    // successful restore.
    EXPECT_EQ(restored.size(), 1u);
    store::StoreStandIn::SetRestoreFails(false);
    store::StoreStandIn::SetRestorableProducts({"s2"});
    provider->restore([&](const std::vector<std::string>& ids) { restored.push_back(ids); },
                      [&] { ++failures; });
    // Checked before any frame is pumped, so the message has to be logged inside the restore()
    // call itself.
    EXPECT_TRUE(
        log.has("iOSStore", "Start restore purchases, but previous restore request is not finished yet."));
    pumpFrames();
    ASSERT_EQ(restored.size(), 2u);
    // A single id shows that s1, left over from the interrupted restore, was not carried into this
    // list.
    ASSERT_EQ(restored[1].size(), 1u);
    EXPECT_EQ(restored[1][0], reports.purchases.back().purchaseId);
    EXPECT_EQ(reports.purchases.back().productId, "p2");
}

TEST_F(StoreProviderTest, RestartWhileConfirmingResumesFromTheRecoveryRecord)
{
    start({1}, {storeProduct("s1")});
    queue->buy(provider->getProducts()[0]);
    // One turn of the store and one of the posted calls: the purchase is reported and confirming.
    ak::RunLoop::Main().RunOnce();
    ak::RunLoop::Main().RunOnce();
    ASSERT_EQ(queue->getTransactions().size(), 1u);
    ASSERT_EQ(queue->getTransactions()[0]->getStateId(), STATE_CONFIRMING);

    // The app stops here and starts again.
    makeProviderAndQueue();
    store::StoreStandIn::Restart();
    pumpFrames();
    // The purchase was never finished at the store, so the store still holds its transaction after
    // the restart.
    ASSERT_EQ(store::PaymentQueue::DefaultQueue().Transactions().size(), 1u);
    // Saved transactions are loaded before the provider is initialized and resumed only after it
    // has had frames to answer.
    queue->loadTransactions();
    provider->initialize(owner, nullptr,
                         [this](PaymentProvider::PaymentProviderStatus s) { statuses.push_back(s); });
    pumpFrames();
    queue->resumeTransactions();
    pumpFrames();
    provider->processPendingTransactions(); // the store's report again finds the closed one or nothing
    pumpFrames();
    EXPECT_TRUE(queue->getTransactions().empty());
    // The reports object outlived the first queue, so a single entry means that the restart did
    // not report the purchase a second time. The single tracked event below says the same of
    // tracking.
    EXPECT_EQ(reports.statuses(), "p1:0");
    EXPECT_TRUE(store::PaymentQueue::DefaultQueue().Transactions().empty());
    EXPECT_EQ(tracked.size(), 1u);
}

TEST_F(StoreProviderTest, StartedPurchaseGoneBeforeTheStoreAnswers)
{
    start({1, 2}, {storeProduct("s1")});
    // A product the store does not sell fails at once.
    queue->buy(paymenttest::product("p2", "s2"));
    // No frames have been pumped: the failure is synchronous, and the closed transaction is still
    // in the queue's list at this moment.
    EXPECT_EQ(queue->getTransactions()[0]->getStateId(), STATE_CLOSED);

    // The queue drops the started transaction before the deferred answer comes.
    store::StoreStandIn::SetPaymentOutcome(store::StoreStandIn::Outcome::Defer);
    queue->buy(provider->getProducts()[0]);
    // The payment is already with the store when its queue goes away and the listener becomes an
    // empty weak pointer. The deferred answer then arrives with nobody to receive it, and pumping
    // has to get through that.
    queue.reset();
    provider->setPurchaseListener(std::weak_ptr<PaymentProviderListener>());
    EXPECT_NO_FATAL_FAILURE(pumpFrames());
}

} // namespace
