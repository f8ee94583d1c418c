// The payment engine against the fake cloud's catalogs and the store stand-in: provider catalogs with the
// store's report, purchases from buy to finish, deferred purchases, restarts, failures and the simulator.
#include "Nimbrel/source/catalog/Catalogs.h"
#include "Nimbrel/source/core/Services.h"
#include "Nimbrel/source/payment/PaymentProviders.h"
#include "Nimbrel/source/payment/PaymentQueue.h"
#include "Nimbrel/source/payment/SimulatorPaymentProvider.h"
#include "Nimbrel/source/payment/StorePaymentProvider.h"
#include "Nimbrel/source/payment/tests/PaymentTestSupport.h"
#include "Nimbrel/source/session/Session.h"
#include "Nimbrel/source/tests/RoadTestSupport.h"
#include "Vortel/modules/net/tests/NetTestSupport.h"
#include "Vortel/modules/util/Json.h"
#include "platform/appkit/AlertView.h"
#include "platform/appkit/Facts.h"
#include "platform/store/Payments.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace
{

using namespace hxn::payment;
using Route = testserver::TestServer::CloudRoute;
using Status = PaymentProvider::PaymentProviderStatus;

// The store's answers (main run loop) and the posted calls (default event processor), on real time for
// the HTTP answers; a hang guard, not a timing check.
template <class Condition> bool pumpUntil(Condition condition)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    for (;;)
    {
        // Both sources run before the condition is looked at, so it sees the results of this turn
        // and is checked at least once.
        ak::RunLoop::Main().RunOnce();
        hxn::Services::update();
        if (condition())
            return true;
        // Tested after the condition, so an answer that arrives in the last turn still counts.
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}

// Five catalog products "p1".."p5", sold in the store as "s1".."s5".
std::string fiveProducts()
{
    std::string list = "[";
    // The comma goes in front of every entry but the first, which keeps the list valid JSON; n = 2
    // adds ,{"productId":"p2","storeProductId":"s2",...}.
    for (int n = 1; n <= 5; ++n)
        list += std::string(n > 1 ? "," : "") + R"({"productId":"p)" + std::to_string(n) +
                R"(","storeProductId":"s)" + std::to_string(n) +
                R"(","productType":"CONSUMABLE","referencePrice":0.99})";
    return list + "]";
}

// Holds one running engine at a time. Owner, session, catalog and reports outlive stopEngine(), so
// a second startEngine() in one test acts like an app restart with the catalog still loaded, and
// m_reports gathers the results of both runs.
class PaymentEngineE2e : public roadtest::ScratchTest
{
protected:
    void SetUp() override
    {
        ScratchTest::SetUp();
        server().resetServiceRoutes();
        server().clearRequests();
        m_store.begin(m_dir, "receipt");
        ak::AlertView::DismissAllForTests();
        m_owner = std::make_shared<roadtest::PlainService>();
        m_session = roadtest::registeredSession(server().httpsUrl(""));
        // A failed assertion leaves SetUp here and the test body is skipped, but TearDown still
        // runs, so it has to cope with a missing link and provider.
        ASSERT_TRUE(m_session);
        // Only the currency is kept, one entry for each event, so the vector's size also counts
        // the tracking events.
        m_trackLink = lang::event::EventProcessor::getDefault().listen(
            StorePaymentProvider::purchaseTrackedEvent(),
            std::function<hxn::PurchaseTrackingSignature>(
                [this](std::string, std::string currency, long, std::vector<uint8_t>, std::string)
                { m_trackedCurrencies.push_back(currency); }));
    }
    void TearDown() override
    {
        m_trackLink = nullptr;
        // The queue was given plain pointers to m_owner and m_reports, and the catalog one to
        // m_owner, so the queue goes first, then the catalog, then the owner.
        stopEngine();
        m_catalog.reset();
        m_owner.reset();
        m_session.reset();
        m_store.end();
        ak::AlertView::DismissAllForTests();
        server().releaseStalls();
        server().resetServiceRoutes();
        ScratchTest::TearDown();
    }
    static testserver::TestServer& server() { return nettest::server(); }

    // The payment service's start: provider from the registry, queue, recovered transactions, provider
    // initialisation, and the queue's resume once the provider is ready.
    Status startEngine(const std::string& providerName)
    {
        // A later start in the same test reuses this catalog object with the products it already
        // has.
        if (!m_catalog)
            m_catalog = std::make_shared<hxn::ApCatalog>(m_session, "", m_owner.get());
        m_provider = getPaymentProvider(providerName, m_catalog);
        m_queue = std::make_shared<PaymentQueue>(&m_reports, m_provider, m_owner.get());
        // The saved transactions are loaded before the queue starts to listen, so a report about
        // an earlier purchase can find its transaction.
        m_queue->loadTransactions();
        m_provider->setPurchaseListener(m_queue);
        std::optional<Status> status;
        m_provider->initialize(m_owner, m_session, [&](Status s) { status = s; });
        EXPECT_TRUE(pumpUntil([&] { return status.has_value(); }));
        if (status == PaymentProvider::STATUS_INITIALIZED)
        {
            // Only a ready provider gets the recovered transactions; after a failed start they are
            // not resumed.
            m_queue->resumeTransactions();
            pumpUntil([&] { return m_reports.started > 0; });
            m_provider->processPendingTransactions();
        }
        return status.value_or(PaymentProvider::STATUS_FAILED);
    }
    // The registry would hand out the same provider again for this catalog, so it has to be
    // released for the next start to get a new one. The null check lets TearDown call this when no
    // engine was started.
    void stopEngine()
    {
        m_queue.reset();
        if (m_provider)
            releasePaymentProvider(m_provider);
        m_provider.reset();
    }
    // The reference points into the provider's product list, so copy the product if it must
    // outlast the engine. An unknown id throws, which googletest reports as a failure of the test.
    const hxn::Payment::Product& product(const std::string& id) const
    {
        for (const auto& p : m_provider->getProducts())
            if (p.getProductId() == id)
                return p;
        throw std::runtime_error("no product " + id);
    }

    paymenttest::StoreSandbox m_store;
    std::shared_ptr<roadtest::PlainService> m_owner;
    std::shared_ptr<hxn::Session> m_session;
    std::shared_ptr<hxn::ApCatalog> m_catalog;
    std::shared_ptr<PaymentProvider> m_provider;
    std::shared_ptr<PaymentQueue> m_queue;
    paymenttest::QueueReports m_reports;
    std::vector<std::string> m_trackedCurrencies;
    lang::Ptr<lang::event::Link> m_trackLink;
};

TEST_F(PaymentEngineE2e, StoreKnowsThreeOfFiveAndReportsBack)
{
    server().setCatalogProducts("iOSStore", fiveProducts(), true);
    // The store lists s5, s1, s3, unlike the catalog's s1 to s5, so the checks below can tell
    // whose order the report follows.
    store::StoreStandIn::SetProducts({paymenttest::storeProduct("s5", "4.99", "de_DE"),
                                      paymenttest::storeProduct("s1", "0.99", "de_DE"),
                                      paymenttest::storeProduct("s3", "1.99", "de_DE")});
    ASSERT_EQ(startEngine(""), PaymentProvider::STATUS_INITIALIZED);
    ASSERT_TRUE(pumpUntil([] { return server().cloudRequests(Route::ApCatalogReport).size() == 1; }));
    const util::JSON report = util::JSON::parse(server().cloudRequests(Route::ApCatalogReport)[0].body);
    EXPECT_EQ(report.at("notFoundStoreProductIds").toString(), R"(["s2","s4"])");
    // EUR follows from the de_DE locale of the store products; the catalog list names no currency.
    EXPECT_EQ(report.at("currencyCode").getString(), "EUR");
    const auto& products = report.at("products").getArray();
    ASSERT_EQ(products.size(), 3u);
    EXPECT_EQ(products[0].at("storeProductId").getString(), "s5");
    EXPECT_EQ(products[1].at("storeProductId").getString(), "s1");
    EXPECT_EQ(products[2].at("storeProductId").getString(), "s3");
    EXPECT_EQ(products[0].at("storeProductPrice").getString(), "4.99");
}

TEST_F(PaymentEngineE2e, PurchaseFromBuyToFinishWithOneTrackingEvent)
{
    server().setCatalogProducts("iOSStore", fiveProducts());
    store::StoreStandIn::SetProducts({paymenttest::storeProduct("s1", "0.99", "en_GB")});
    ASSERT_EQ(startEngine("iOSStore"), PaymentProvider::STATUS_INITIALIZED);
    const std::string id = m_queue->buy(product("p1"));
    std::vector<int> states;
    ASSERT_TRUE(pumpUntil(
        [&]
        {
            // A transaction in the middle of a transition has no current state, so its id is read
            // only outside one. Equal ids in a row are stored once. A state entered and left
            // within one turn is not seen, so the test checks the first entry and not the full
            // sequence.
            const auto& ts = m_queue->getTransactions();
            if (!ts.empty() && !ts[0]->isInTransition() &&
                (states.empty() || states.back() != ts[0]->getStateId()))
                states.push_back(ts[0]->getStateId());
            return ts.empty();
        }));
    EXPECT_EQ(m_reports.statuses(), "p1:0");
    EXPECT_EQ(m_reports.purchases[0].transactionId, id);
    // en_GB gives GBP, and a single entry means the tracking event was posted once.
    EXPECT_EQ(m_trackedCurrencies, std::vector<std::string>{"GBP"});
    EXPECT_TRUE(store::PaymentQueue::DefaultQueue().Transactions().empty());
    EXPECT_EQ(states.front(), STATE_PURCHASING);
}

TEST_F(PaymentEngineE2e, DeferredPurchaseThroughTheSixSecondPath)
{
    server().setCatalogProducts("iOSStore", fiveProducts());
    store::StoreStandIn::SetProducts({paymenttest::storeProduct("s1", "0.99", "en_US")});
    ASSERT_EQ(startEngine("iOSStore"), PaymentProvider::STATUS_INITIALIZED);
    store::StoreStandIn::SetPaymentOutcome(store::StoreStandIn::Outcome::Defer);
    m_queue->buy(product("p1"));
    ASSERT_TRUE(pumpUntil([&] { return m_reports.purchases.size() == 1; }));
    const PaymentTransactionPtr t = m_queue->getTransactions().at(0);
    // The test makes the dismissal report itself; the wait of six seconds follows it, and 6.2 goes
    // just past its end.
    m_queue->onProviderPurchaseUIDismissed("p1");
    // Virtual time: the six seconds pass in pumped frames.
    paymenttest::pumpSeconds(6.2f);
    paymenttest::pumpFrames();
    EXPECT_EQ(t->getStateId(), STATE_PENDING_ACCEPTED);
    ASSERT_TRUE(store::StoreStandIn::CompletePayment("s1", true));
    ASSERT_TRUE(pumpUntil([&] { return t->getStateId() == STATE_WAITING_ACCEPT; }));
    // The accepted purchase rests in STATE_WAITING_ACCEPT; in this test the resume is what takes
    // it on to its close.
    m_queue->resumeTransactions();
    ASSERT_TRUE(pumpUntil([&] { return m_queue->getTransactions().empty(); }));
    // Status 3 is PURCHASE_PENDING, reported twice, and 0 the final PURCHASE_SUCCEEDED.
    EXPECT_EQ(m_reports.statuses(), "p1:3 p1:3 p1:0");
}

TEST_F(PaymentEngineE2e, RestartWhileConfirmingResumesAndCloses)
{
    server().setCatalogProducts("iOSStore", fiveProducts());
    store::StoreStandIn::SetProducts({paymenttest::storeProduct("s1", "0.99", "en_US")});
    ASSERT_EQ(startEngine("iOSStore"), PaymentProvider::STATUS_INITIALIZED);
    const std::string id = m_queue->buy(product("p1"));
    // Only the store's turns: the purchase is reported and waits for its confirmation answer.
    for (int turn = 0; turn < 10 && m_queue->getTransactions()[0]->getStateId() != STATE_CONFIRMING; ++turn)
        ak::RunLoop::Main().RunOnce();
    // The loop above gives up after ten turns, so this assertion catches a purchase that never got
    // that far.
    ASSERT_EQ(m_queue->getTransactions()[0]->getStateId(), STATE_CONFIRMING);
    // The app ends before the confirmation answer and starts again.
    stopEngine();
    store::StoreStandIn::Restart();
    ASSERT_EQ(startEngine("iOSStore"), PaymentProvider::STATUS_INITIALIZED);
    // Both parts are needed: an empty queue alone would also be true if the saved transaction had
    // been lost without a report.
    ASSERT_TRUE(
        pumpUntil([&] { return m_queue->getTransactions().empty() && !m_reports.purchases.empty(); }));
    EXPECT_EQ(m_reports.statuses(), "p1:0");
    EXPECT_EQ(m_reports.purchases[0].transactionId, id); // the saved transaction, not a new one
    EXPECT_TRUE(store::PaymentQueue::DefaultQueue().Transactions().empty());
}

TEST_F(PaymentEngineE2e, FailureWithAnEmptyIdReachesTheRightPurchase)
{
    server().setCatalogProducts("iOSStore", fiveProducts());
    store::StoreStandIn::SetProducts(
        {paymenttest::storeProduct("s1", "0.99", "en_US"), paymenttest::storeProduct("s2", "0.99", "en_US")});
    ASSERT_EQ(startEngine("iOSStore"), PaymentProvider::STATUS_INITIALIZED);
    // With Wait the store answers neither purchase, so the failure made by hand below is the only
    // report.
    store::StoreStandIn::SetPaymentOutcome(store::StoreStandIn::Outcome::Wait);
    const std::string waiting = m_queue->buy(product("p1"));
    // The same product goes to the purchase and to the failure; with no id, it is what the queue
    // has to find the transaction by.
    const hxn::Payment::Product p2 = product("p2");
    const std::string failing = m_queue->buy(p2);
    m_provider->purchaseFailed(p2, PURCHASE_CANCELED); // the store's failure without a purchase id
    ASSERT_TRUE(pumpUntil([&] { return m_reports.purchases.size() == 1; }));
    EXPECT_EQ(m_reports.purchases[0].transactionId, failing);
    EXPECT_EQ(m_reports.purchases[0].status, PURCHASE_CANCELED);
    ASSERT_FALSE(m_queue->getTransactions().empty());
    // The older purchase of p1 still stands first and unanswered; simply taking the first
    // transaction would have closed it instead.
    EXPECT_EQ(m_queue->getTransactions()[0]->getTransactionId(), waiting);
    EXPECT_EQ(m_queue->getTransactions()[0]->getStateId(), STATE_PURCHASING);
}

TEST_F(PaymentEngineE2e, DuplicateReportInClosedIsLoggedAndChangesNothing)
{
    server().setCatalogProducts("iOSStore", fiveProducts());
    store::StoreStandIn::SetProducts({paymenttest::storeProduct("s1", "0.99", "en_US")});
    ASSERT_EQ(startEngine("iOSStore"), PaymentProvider::STATUS_INITIALIZED);
    roadtest::LogRecorder log;
    m_queue->buy(product("p1"));
    PaymentTransactionPtr closed;
    // The pump stops in the short span between the close and the removal from the queue; closed
    // keeps the transaction alive for the second report.
    ASSERT_TRUE(pumpUntil(
        [&]
        {
            const auto& ts = m_queue->getTransactions();
            if (!ts.empty() && !ts[0]->isInTransition() && ts[0]->getStateId() == STATE_CLOSED)
                closed = ts[0];
            return closed != nullptr || ts.empty();
        }));
    ASSERT_NE(closed, nullptr);
    EXPECT_NO_THROW(m_provider->purchaseDone(product("p1"), PURCHASE_SUCCEEDED, closed->getPurchaseId(), {}));
    EXPECT_EQ(closed->getStateId(), STATE_CLOSED);
    ASSERT_TRUE(pumpUntil([&] { return m_queue->getTransactions().empty(); }));
    EXPECT_EQ(m_reports.statuses(), "p1:0");
    EXPECT_EQ(m_trackedCurrencies.size(), 1u);
    bool warned = false;
    for (const auto& e : log.entries())
        warned = warned || (e.tag == "PaymentQueue" && e.level == lang::log::WARNING);
    EXPECT_TRUE(warned);
}

TEST_F(PaymentEngineE2e, SimulatorPurchasesAnsweredOkAndCancel)
{
    server().setCatalogProducts("Simulator", fiveProducts());
    ASSERT_EQ(startEngine("Simulator"), PaymentProvider::STATUS_INITIALIZED);
    // Button 0 is Ok and 1 is Cancel, which gives the statuses 0 and 2 below. Each round waits for
    // an empty queue, so the two purchases never overlap.
    for (int button : {0, 1})
    {
        m_queue->buy(product("p2"));
        ASSERT_TRUE(pumpUntil([] { return !ak::AlertView::VisibleAlerts().empty(); }));
        const auto alert = ak::AlertView::VisibleAlerts().back();
        EXPECT_EQ(alert->Message(), "Confirm purchase of p2");
        alert->PressButton(button);
        ASSERT_TRUE(pumpUntil([&] { return m_queue->getTransactions().empty(); }));
    }
    EXPECT_EQ(m_reports.statuses(), "p2:0 p2:2");
    // The tracking event is the store provider's; these simulator purchases post none.
    EXPECT_TRUE(m_trackedCurrencies.empty());
}

TEST_F(PaymentEngineE2e, BadGatewayKeepsTheOldCatalog)
{
    server().setCatalogProducts("iOSStore", fiveProducts());
    store::StoreStandIn::SetProducts({paymenttest::storeProduct("s1", "0.99", "en_US")});
    ASSERT_EQ(startEngine("iOSStore"), PaymentProvider::STATUS_INITIALIZED);
    ASSERT_EQ(m_catalog->getProducts().size(), 5u);
    // The catalog object survives the stop, so the second start asks the server again for a list
    // it already holds.
    stopEngine();
    server().scriptCloudAnswers(Route::ApCatalogProducts,
                                {{502, "<html><body>502 Bad Gateway</body></html>"}});
    EXPECT_EQ(startEngine("iOSStore"), PaymentProvider::STATUS_CATALOG_FAILED);
    EXPECT_EQ(m_catalog->getProducts().size(), 5u);
}

} // namespace
