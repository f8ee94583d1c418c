// hxn::Payment against the fake cloud with the simulator provider: initialisation with and without the
// wallet, the entry checks of its operations, failures of the run, the product cache, destruction while
// a run waits, and the reward codes, rewards and gifts.
#include "Nimbrel/source/catalog/Product.h"
#include "Nimbrel/source/core/Exception.h"
#include "Nimbrel/source/core/TaskDispatcher.h"
#include "Nimbrel/source/payment/Payment.h"
#include "Nimbrel/source/payment/PaymentInfo.h"
#include "Nimbrel/source/payment/tests/PaymentTestSupport.h"
#include "Nimbrel/source/session/Session.h"
#include "Nimbrel/source/tests/RoadTestSupport.h"
#include "Nimbrel/source/wallet/Voucher.h"
#include "Nimbrel/source/wallet/Wallet.h"
#include "Vortel/modules/lang/EventProcessor.h"
#include "Vortel/modules/net/tests/NetTestSupport.h"
#include "Vortel/modules/util/Json.h"
#include "platform/appkit/AlertView.h"
#include "platform/appkit/Facts.h"
#include "platform/store/Payments.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace paymentservicetest
{

using hxn::Payment;
using Route = testserver::TestServer::CloudRoute;


// Two products, so tests can check the order of the list and tell a reloaded list with one product
// from the full one.
constexpr const char* kProducts =
    R"([{"productId":"gems","productType":"CONSUMABLE"},{"productId":"coins","productType":"CONSUMABLE"}])";
constexpr const char* kRewards = R"([{"productId":"daily","productType":"CONSUMABLE"}])";
// The voucher names a product of the catalog above and is consumable, so the consumption tests can
// use it.
constexpr const char* kVouchers = R"([{"id":"v1","productId":"gems","consumable":true}])";

// What one initialize run reported.
struct InitRun
{
    // Both stay empty until the run reports, which is what done() waits for. Kept apart, they let
    // a test see which of the two callbacks was called and with what.
    std::optional<std::string> success;
    std::optional<std::pair<Payment::ErrorCode, std::string>> error;
    bool done() const { return success || error; }
    // The callbacks hold this object's address. It must stay where it is until the run has
    // reported or the service is gone, so tests keep it in a local variable and pump until done().
    int start(Payment& payment)
    {
        return payment.initialize([this](const std::string& name) { success = name; },
                                  [this](Payment::ErrorCode code, const std::string& message) {
                                      error.emplace(code, message);
                                  },
                                  [](const Payment::Info&) {});
    }
};

// Gives each test a registered session and a fake cloud with known products, rewards and vouchers.
// Tests build their own Payment through online(), start a run on it and pump until a callback has
// come. The server object outlives a single test, so its routes and recorded requests are put back
// around each one.
class PaymentServiceE2e : public roadtest::ScratchTest
{
protected:
    void SetUp() override
    {
        ScratchTest::SetUp();
        // Answers scripted by an earlier test and not used up would otherwise be served to this
        // one, and its old requests would show up in the exact list that serviceLog() is compared
        // with.
        server().resetServiceRoutes();
        server().clearRequests();
        server().setCatalogProducts("Simulator", kProducts);
        server().setCatalogProducts("Reward", kRewards);
        server().setWalletVouchers("Simulator", kVouchers);
        m_session = roadtest::registeredSession(server().httpsUrl(""));
        // A fatal failure in SetUp makes gtest skip the test body, so tests may use the session
        // without checking it again.
        ASSERT_TRUE(m_session);
    }
    void TearDown() override
    {
        // A released Payment is deleted on another thread. Waiting here lets that end before the
        // session is dropped and the routes are reset.
        hxn::TaskDispatcher::waitForDeferredDeletions();
        m_session.reset();
        server().resetServiceRoutes();
        ScratchTest::TearDown();
    }
    static testserver::TestServer& server() { return nettest::server(); }
    // Builds the service without starting a run, so a test can look at the status and the entry
    // checks of a service that is not initialised yet.
    std::unique_ptr<Payment> online(bool walletMode, const std::string& provider = "Simulator")
    {
        return std::make_unique<Payment>(m_session, Payment::CATALOG, "game", provider, walletMode);
    }
    // The paths and provider queries of the catalog and wallet requests, in the order they arrived.
    static std::vector<std::string> serviceLog()
    {
        std::vector<std::string> log;
        // rfind with position 0 asks whether the path starts with the prefix. Requests to other
        // paths are left out, so they cannot disturb a comparison of the order.
        for (const testserver::Request& r : server().requests())
            if (r.path.rfind("/catalog/", 0) == 0 || r.path.rfind("/wallet/", 0) == 0)
                log.push_back(r.path + "?" + r.query);
        return log;
    }
    static std::vector<std::string> ids(const Payment::ProductList& products)
    {
        std::vector<std::string> out;
        for (const Payment::Product& p : products)
            out.push_back(p.getProductId());
        return out;
    }

    std::shared_ptr<hxn::IdentitySessionBase> m_session;
};

TEST_F(PaymentServiceE2e, InitialisesWithoutWallet)
{
    auto payment = online(false);
    EXPECT_EQ(payment->getStatus(), Payment::kStatusCatalog);
    EXPECT_TRUE(payment->getProducts().empty());
    InitRun run;
    ASSERT_EQ(run.start(*payment), Payment::kStarted);
    // The second call is refused while the first run waits; the run already going on continues and
    // reports as usual.
    EXPECT_EQ(run.start(*payment), Payment::kRunInProgress);
    ASSERT_TRUE(roadtest::pumpUntil([&] { return run.done(); }));
    EXPECT_EQ(run.success, "Simulator");
    EXPECT_TRUE(payment->isInitialized());
    // The status is a set of bits. The catalog bit was there from construction, and the run adds
    // the other two.
    EXPECT_EQ(payment->getStatus(), Payment::kStatusCatalog | Payment::kStatusProviderAvailable |
                                        Payment::kStatusNoRestoreAtStart);
    EXPECT_EQ(ids(payment->getProducts()), (std::vector<std::string>{"gems", "coins"}));
    EXPECT_EQ(payment->fetchWallet(), Payment::kNotAvailable) << "wallet mode off";
    EXPECT_TRUE(payment->getVouchers().empty());
    // One request in total: without the wallet, neither the wallet state nor the reward catalog is
    // asked for.
    EXPECT_EQ(serviceLog(), std::vector<std::string>{"/catalog/3.0/products?provider=Simulator&clientBundleId=game"});

    // A reload takes the catalog's new list and stores it.
    server().setCatalogProducts("Simulator", R"([{"productId":"coins","productType":"CONSUMABLE"}])");
    // Success and failure both fill this one value. The pump therefore ends either way, and a
    // failure shows its message in the comparison below instead of a timeout.
    std::optional<std::string> reloaded;
    ASSERT_EQ(payment->reloadCatalog([&](const std::string& name) { reloaded = name; },
                                     [&](Payment::ErrorCode, const std::string& m) { reloaded = "error " + m; }),
              Payment::kStarted);
    ASSERT_TRUE(roadtest::pumpUntil([&] { return reloaded.has_value(); }));
    EXPECT_EQ(reloaded, "Simulator");
    EXPECT_EQ(ids(payment->getProducts()), std::vector<std::string>{"coins"});
    // Brings back the two-product list and reloads once more, so the cache read further down can
    // be told apart from the one-product list stored in between. The error callback is left out
    // this time; a reload accepts that.
    server().setCatalogProducts("Simulator", kProducts);
    reloaded.reset();
    ASSERT_EQ(payment->reloadCatalog([&](const std::string& name) { reloaded = name; }), Payment::kStarted);
    ASSERT_TRUE(roadtest::pumpUntil([&] { return reloaded.has_value(); }));

    // The selected provider's list stays in the registry for the next start.
    payment.reset();
    EXPECT_EQ(ids(Payment::getCachedProducts("game", "Simulator")), (std::vector<std::string>{"gems", "coins"}));

    // A second run clears the initialised state at once.
    auto again = online(false);
    InitRun first;
    ASSERT_EQ(first.start(*again), Payment::kStarted);
    ASSERT_TRUE(roadtest::pumpUntil([&] { return first.done(); }));
    InitRun second;
    // An initialised service accepts a new run. The checks after it come before any pump, so they
    // show that initialize itself clears the state and the product list, not the answer that
    // follows.
    ASSERT_EQ(second.start(*again), Payment::kStarted);
    EXPECT_FALSE(again->isInitialized());
    EXPECT_TRUE(again->getProducts().empty());
    ASSERT_TRUE(roadtest::pumpUntil([&] { return second.done(); }));
    EXPECT_TRUE(again->isInitialized());
}

TEST_F(PaymentServiceE2e, InitialisesInWalletModeInOrder)
{
    auto payment = online(true);
    EXPECT_EQ(payment->getStatus(), Payment::kStatusWalletMode | Payment::kStatusCatalog);
    // In wallet mode the answer before a run is "not initialised". With the wallet off it is "not
    // available", even after a run.
    EXPECT_EQ(payment->fetchWallet(), Payment::kNotInitialized);
    InitRun run;
    ASSERT_EQ(run.start(*payment), Payment::kStarted);
    ASSERT_TRUE(roadtest::pumpUntil([&] { return run.done(); }));
    EXPECT_EQ(run.success, "Simulator") << (run.error ? run.error->second : "");
    // The order is fixed: the provider's products, then the wallet, then the reward catalog. The
    // product request names the bundle id, the reward request does not. An extra or repeated
    // request would break this comparison too.
    EXPECT_EQ(serviceLog(), (std::vector<std::string>{"/catalog/3.0/products?provider=Simulator&clientBundleId=game",
                                                      "/wallet/3.0/state?provider=Simulator",
                                                      "/catalog/3.0/products?provider=Reward"}));
    ASSERT_EQ(payment->getVouchers().size(), 1u);
    EXPECT_EQ(payment->getVouchers()[0].getId(), "v1");
    EXPECT_EQ(ids(payment->getRewardProducts()), std::vector<std::string>{"daily"});

    std::optional<std::string> fetched;
    ASSERT_EQ(payment->fetchWallet([&](const std::string& name) { fetched = name; }), Payment::kStarted);
    ASSERT_TRUE(roadtest::pumpUntil([&] { return fetched.has_value(); }));
    EXPECT_EQ(fetched, "Simulator") << "the provider name, not a count";

    // A failed fetch reaches the error callback with 6 and the wallet's message, whatever the status, and
    // leaves the service initialised with the vouchers it had.
    for (int status : {500, 404})
    {
        // One answer is scripted per turn and used up by the one fetch, so the second turn meets
        // its own status and not a leftover.
        server().scriptCloudAnswers(Route::WalletState, {{status, R"({"error":"down"})"}});
        std::optional<std::pair<Payment::ErrorCode, std::string>> failed;
        ASSERT_EQ(payment->fetchWallet([](const std::string&) { ADD_FAILURE(); },
                                       [&](Payment::ErrorCode code, const std::string& message)
                                       { failed.emplace(code, message); }),
                  Payment::kStarted);
        ASSERT_TRUE(roadtest::pumpUntil([&] { return failed.has_value(); }));
        EXPECT_EQ(int(failed->first), 6) << status;
        EXPECT_FALSE(failed->second.empty()) << status;
        EXPECT_TRUE(payment->isInitialized());
        EXPECT_EQ(payment->getVouchers().size(), 1u);
    }
}

TEST_F(PaymentServiceE2e, FailedRuns)
{
    // One way for a run to fail. An empty list of answers leaves the fake cloud's usual answer in
    // place; otherwise the answers are handed out one per request, so the 401 case holds two in
    // case the wallet is asked again after the first.
    struct Case
    {
        const char* name;
        std::string provider;
        bool walletMode;
        std::vector<testserver::TestServer::CloudAnswer> walletAnswers;
        std::vector<testserver::TestServer::CloudAnswer> rewardAnswers;
        Payment::ErrorCode code;
        std::string messageStart;
        // Not simply false for a failed run. When the reward catalog fails, the products and the
        // wallet have been loaded already: the run reports an error, yet the service counts as
        // initialised.
        bool initialized;
    };
    const std::vector<Case> cases = {
        {"unknown provider", "Nowhere", false, {}, {}, Payment::ERROR_FAILED, "Payment provider is not available.",
         false},
        {"wallet 401 twice", "Simulator", true, {{401, R"({"error":"expired"})"}, {401, R"({"error":"x"})"}}, {},
         Payment::ERROR_FAILED, "", false},
        {"wallet HTML body", "Simulator", true, {{503, "<html>busy</html>"}}, {}, Payment::ERROR_FAILED, "", false},
        {"reward catalog fails", "Simulator", true, {}, {{500, "down"}}, Payment::ERROR_FAILED,
         "Failed to fetch catalog: ", true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Clears what the case before may have left scripted. It drops the products and vouchers
        // as well, which is why they are set again for each case.
        server().resetServiceRoutes();
        server().setCatalogProducts("Simulator", kProducts);
        server().setWalletVouchers("Simulator", kVouchers);
        if (!c.walletAnswers.empty())
            server().scriptCloudAnswers(Route::WalletState, c.walletAnswers);
        server().setCatalogProducts("Reward", kRewards);
        auto payment = online(c.walletMode, c.provider);
        InitRun run;
        ASSERT_EQ(run.start(*payment), Payment::kStarted);
        if (!c.rewardAnswers.empty())
        {
            // The product catalog has been answered by then; the next catalog request is the reward one.
            ASSERT_TRUE(roadtest::pumpUntil([&] { return !server().cloudRequests(Route::WalletState).empty(); }));
            server().scriptCloudAnswers(Route::CatalogProducts, c.rewardAnswers);
        }
        ASSERT_TRUE(roadtest::pumpUntil([&] { return run.done(); }));
        ASSERT_TRUE(run.error.has_value());
        EXPECT_EQ(run.error->first, c.code);
        // Only the start of the message is compared, because the text after it may carry details
        // of the failure.
        EXPECT_EQ(run.error->second.rfind(c.messageStart, 0), 0u) << run.error->second;
        EXPECT_EQ(payment->isInitialized(), c.initialized);
        // A new run may start once the failed one has ended.
        InitRun next;
        EXPECT_EQ(next.start(*payment), Payment::kStarted);
        // The callbacks of this run point at next, which goes away at the end of this turn of the
        // loop, so the run is brought to its end first. Its result does not matter here.
        roadtest::pumpUntil([&] { return next.done(); });
    }
}

TEST_F(PaymentServiceE2e, ACatalogThatFailsToLoadEndsTheRunWithTheProvidersStatus)
{
    // The provider's own catalog fails: its status ends the run before the queue starts; a later run that
    // gets its catalog initialises.
    server().scriptCloudAnswers(Route::CatalogProducts, {{500, "down"}});
    auto payment = online(false);
    InitRun run;
    ASSERT_EQ(run.start(*payment), Payment::kStarted);
    ASSERT_TRUE(roadtest::pumpUntil([&] { return run.done(); }));
    ASSERT_TRUE(run.error.has_value());
    EXPECT_EQ(run.error->first, Payment::ERROR_FAILED);
    // This message comes from loading the catalog. A run that has its catalog but finds no usable
    // provider ends with another one, as in AStoreThatAnswersNoProductsEndsTheRunWithoutAProvider.
    EXPECT_EQ(run.error->second, "Failed to load catalog.");
    EXPECT_FALSE(payment->isInitialized());
    EXPECT_TRUE(payment->getProducts().empty());
    InitRun next;
    ASSERT_EQ(next.start(*payment), Payment::kStarted);
    ASSERT_TRUE(roadtest::pumpUntil([&] { return next.done(); }));
    EXPECT_EQ(next.success, "Simulator");
}

// The simulator's confirmation runs on the main run loop, the posted calls on the default processor.
template <class Condition> bool pumpWithRunLoop(Condition condition)
{
    return roadtest::pumpUntil([&] {
        // The condition doubles as a hook: whenever pumpUntil asks it, the main run loop turns
        // once before the test's own condition is looked at. Tests that wait for an alert or for
        // the store need this form.
        ak::RunLoop::Main().RunOnce();
        return condition();
    });
}

TEST_F(PaymentServiceE2e, AStoreThatAnswersNoProductsEndsTheRunWithoutAProvider)
{
    // The platform store cannot be reached: its provider reports no products, and the run ends with 6 and
    // the selection's message; the queue never starts.
    paymenttest::StoreSandbox store;
    store.begin(m_dir, "receipt");
    store::StoreStandIn::SetReachable(false);
    // The catalog does list products for this provider, so the failed selection below comes from
    // the store and not from an empty catalog.
    server().setCatalogProducts("iOSStore", kProducts);
    auto payment = online(false, "iOSStore");
    InitRun run;
    ASSERT_EQ(run.start(*payment), Payment::kStarted);
    ASSERT_TRUE(pumpWithRunLoop([&] { return run.done(); }));
    ASSERT_TRUE(run.error.has_value());
    EXPECT_EQ(run.error->first, Payment::ERROR_FAILED);
    EXPECT_EQ(run.error->second, "Failed to select an initialized provider.");
    EXPECT_FALSE(payment->isInitialized());
    // The service is released and its deletion awaited before the sandbox ends, because the
    // provider inside it may use the store until it is gone.
    payment.reset();
    hxn::TaskDispatcher::waitForDeferredDeletions();
    store.end();
}

TEST_F(PaymentServiceE2e, BuyingReportsStatusBeforeTheOutcome)
{
    // The main run loop and the visible alerts are shared by the whole process, so work and alerts
    // left by an earlier test are cleared before this one looks for its own.
    ak::RunLoop::Main().ResetForTests();
    ak::AlertView::DismissAllForTests();
    auto payment = online(false);
    // All callbacks write into this one list, so comparing it checks their order as well as their
    // number.
    std::vector<std::string> log;
    const auto onSuccess = [&](const Payment::Info& i) { log.push_back("success " + i.getProductId()); };
    const auto onError = [&](Payment::ErrorCode code, const Payment::Info& i) {
        log.push_back("error " + std::to_string(code) + " " + i.getProductId());
    };
    const auto onStatus = [&](const Payment::Info& i) {
        log.push_back("status " + i.getProductId() + " " + Payment::Info::statusName(i.getStatus()));
    };
    const Payment::Product gems("{\"productId\":\"gems\",\"productType\":\"CONSUMABLE\"}");
    EXPECT_EQ(payment->buy(gems, onSuccess, onError), Payment::kNotInitialized);

    InitRun run;
    // InitRun::start is not used because it passes a listener that does nothing. The one given
    // here stays in force after the run and hears of the purchases made further down.
    ASSERT_EQ(payment->initialize([&](const std::string& name) { run.success = name; },
                                  [&](Payment::ErrorCode code, const std::string& m) { run.error.emplace(code, m); },
                                  onStatus),
              Payment::kStarted);
    ASSERT_TRUE(roadtest::pumpUntil([&] { return run.done(); }));
    ASSERT_TRUE(payment->isInitialized());
    EXPECT_EQ(payment->buy(gems, nullptr, onError), Payment::kEmptyCallback);
    EXPECT_EQ(payment->buy(gems, onSuccess, nullptr), Payment::kEmptyCallback);

    // A product the provider does not sell fails at once; the listener still hears of it.
    roadtest::LogRecorder records;
    const Payment::Product unknown("{\"productId\":\"nothing\",\"productType\":\"CONSUMABLE\"}");
    // The failure is told by the return value, and the error callback is not called: the log below
    // holds the listener's line alone. That line is posted, so it takes a pump to see it.
    EXPECT_EQ(payment->buy(unknown, onSuccess, onError), Payment::kFailed);
    ASSERT_TRUE(roadtest::pumpUntil([&] { return !log.empty(); }));
    EXPECT_EQ(log, std::vector<std::string>{"status nothing PURCHASE_FAILED"});
    std::vector<std::string> written;
    // Only lines under this tag are collected, since other parts may log during the same call.
    // File, function, level and text are joined so that one comparison covers them together.
    for (const roadtest::LogRecorder::Entry& e : records.entries())
        if (e.tag == "Plimb/Payment")
            written.push_back(e.file + " " + e.function + " " + std::to_string(e.level) + " " + e.message);
    EXPECT_EQ(written, (std::vector<std::string>{
                           "Nimbrel/source/payment/Payment buy 3 Purchasing product 'nothing'",
                           "Nimbrel/source/payment/Payment onPaymentTransactionUpdated 3 Status for product "
                           "'nothing' () changed to 'PURCHASE_FAILED'"}));

    // Button 0 confirms the simulator's question and button 1 cancels it, so the two turns cover a
    // purchase that succeeds and one that is cancelled.
    for (int button : {0, 1})
    {
        log.clear();
        std::string transactionId;
        // The last argument is filled in by the time buy returns, while the purchase itself is
        // still waiting for the alert.
        ASSERT_EQ(payment->buy(gems, onSuccess, onError, transactionId), Payment::kStarted);
        EXPECT_FALSE(transactionId.empty());
        ASSERT_TRUE(pumpWithRunLoop([] { return !ak::AlertView::VisibleAlerts().empty(); }));
        ak::AlertView::VisibleAlerts().back()->PressButton(button);
        ASSERT_TRUE(pumpWithRunLoop([&] { return log.size() >= 2; }));
        // The condition is never true, so this just pumps until the limit. A callback called once
        // too often gets time to show up in the log before it is compared.
        roadtest::pumpUntil([] { return false; }, 200);
        // The listener's line comes before the callback's in both cases. A cancelled purchase ends
        // in the error callback with code 5, unlike the general failures, which carry 6.
        if (button == 0)
            EXPECT_EQ(log, (std::vector<std::string>{"status gems PURCHASE_SUCCEEDED", "success gems"}));
        else
            EXPECT_EQ(log, (std::vector<std::string>{"status gems PURCHASE_CANCELED", "error 5 gems"}));
    }
    ak::AlertView::DismissAllForTests();
}

TEST_F(PaymentServiceE2e, SimulatorInAutomaticModeBuysAndRestoresWithoutAsking)
{
    ak::RunLoop::Main().ResetForTests();
    ak::AlertView::DismissAllForTests();
    auto payment = online(false);
    // Set before the run starts. From here on the simulator must answer by itself; the test
    // presses no button, so a question would leave the pumps below waiting until they time out.
    payment->setSilentRestore();
    InitRun run;
    ASSERT_EQ(run.start(*payment), Payment::kStarted);
    ASSERT_TRUE(roadtest::pumpUntil([&] { return run.done(); }));
    ASSERT_EQ(run.success, "Simulator");
    std::vector<std::string> log;
    const Payment::Product gems("{\"productId\":\"gems\",\"productType\":\"CONSUMABLE\"}");
    // This form of buy takes a listener of its own. It hears the status first, and the success
    // callback follows, as with the listener given to initialize.
    ASSERT_EQ(payment->buy(
                  gems, [&](const Payment::Info& i) { log.push_back("success " + i.getProductId()); },
                  [&](Payment::ErrorCode code, const Payment::Info&) {
                      log.push_back("error " + std::to_string(code));
                  },
                  [&](const Payment::Info& i) { log.push_back(Payment::Info::statusName(i.getStatus())); }),
              Payment::kStarted);
    ASSERT_TRUE(pumpWithRunLoop([&] { return log.size() >= 2; }));
    EXPECT_EQ(log, (std::vector<std::string>{"PURCHASE_SUCCEEDED", "success gems"}));
    std::optional<std::string> restored;
    ASSERT_EQ(payment->restore([&](const std::string& name) { restored = name; },
                               [&](Payment::ErrorCode, const std::string& m) { restored = "error " + m; }),
              Payment::kStarted);
    ASSERT_TRUE(pumpWithRunLoop([&] { return restored.has_value(); }));
    EXPECT_EQ(restored, "Simulator");
    EXPECT_TRUE(ak::AlertView::VisibleAlerts().empty()) << "nothing was asked";
}

TEST_F(PaymentServiceE2e, RestoreBookkeeping)
{
    auto payment = online(false);
    EXPECT_EQ(payment->restore(), Payment::kNotInitialized);
    InitRun run;
    ASSERT_EQ(run.start(*payment), Payment::kStarted);
    ASSERT_TRUE(roadtest::pumpUntil([&] { return run.done(); }));
    std::optional<std::string> restored;
    ASSERT_EQ(payment->restore([&](const std::string& name) { restored = name; },
                               [&](Payment::ErrorCode, const std::string& m) { restored = "error " + m; }),
              Payment::kStarted);
    // One restore at a time: the second call is refused until the first has reported.
    EXPECT_EQ(payment->restore(), Payment::kRunInProgress);
    // The alert appears at some later turn of the run loop, so the condition itself looks for it
    // and presses button 0 as soon as it is there.
    ASSERT_TRUE(pumpWithRunLoop([&] {
        if (!ak::AlertView::VisibleAlerts().empty())
            ak::AlertView::VisibleAlerts().back()->PressButton(0);
        return restored.has_value();
    }));
    EXPECT_EQ(restored, "Simulator") << "an empty list ends the restore at once";
    ak::AlertView::DismissAllForTests();
}

// The store stand-in's purchases restored through the local variant: the store reports each restored
// purchase, then its list of the purchase ids.
class PaymentRestoreE2e : public PaymentServiceE2e
{
protected:
    void SetUp() override
    {
        // The base fixture goes first because the sandbox works in m_dir, which comes from there.
        PaymentServiceE2e::SetUp();
        m_store.begin(m_dir, "receipt");
        // The store sells three products although the test's catalog knows two. The third makes a
        // purchase possible that the service cannot match to a product of its own.
        store::StoreStandIn::SetProducts({storeProduct("s1"), storeProduct("s2"), storeProduct("s3")});
    }
    void TearDown() override
    {
        m_store.end();
        PaymentServiceE2e::TearDown();
    }
    // The id doubles as title, so the store side of a product is recognisable by its text.
    static store::StoreProduct storeProduct(const char* id)
    {
        store::StoreProduct p;
        p.productIdentifier = id;
        p.price = "0.99";
        p.priceLocale = "de_DE";
        p.localizedTitle = id;
        p.localizedDescription = std::string(id) + " for the test";
        return p;
    }
    paymenttest::StoreSandbox m_store;
};

TEST_F(PaymentRestoreE2e, RestoredPurchasesEndTheRestoreOnceAllAreReported)
{
    // s3 is sold by the store but not by this catalog.
    Payment payment(R"({"products":[
        {"productId":"p1","storeProductId":"s1","productType":"NONCONSUMABLE"},
        {"productId":"p2","storeProductId":"s2","productType":"NONCONSUMABLE"}]})",
                    "iOSStore");
    std::vector<std::string> log;
    // Logs the catalog's product id and not the store's. Products p1 and p2 are sold as s1 and s2,
    // so a "status p1" line also shows that the store's name was translated back.
    const auto listener = [&](const Payment::Info& i) {
        log.push_back("status " + i.getProductId() + " " + Payment::Info::statusName(i.getStatus()));
    };
    InitRun run;
    ASSERT_EQ(payment.initialize([&](const std::string& name) { run.success = name; },
                                 [&](Payment::ErrorCode code, const std::string& m) { run.error.emplace(code, m); },
                                 listener),
              Payment::kStarted);
    ASSERT_TRUE(pumpWithRunLoop([&] { return run.done(); }));
    ASSERT_EQ(run.success, "iOSStore") << (run.error ? run.error->second : "");
    // The purchases are made first, so the store has something to restore. Only after both have
    // succeeded does the restore part begin.
    int bought = 0;
    for (const Payment::Product& product : payment.getProducts())
        ASSERT_EQ(payment.buy(product, [&](const Payment::Info&) { ++bought; },
                              [](Payment::ErrorCode, const Payment::Info&) {}),
                  Payment::kStarted);
    ASSERT_TRUE(pumpWithRunLoop([&] { return bought == 2; }));
    // Lets late lines of the purchases arrive now; after log.clear() they would be taken for lines
    // of the restore.
    roadtest::pumpUntil([] { return false; }, 100);

    log.clear();
    store::StoreStandIn::SetRestorableProducts({"s1", "s2"});
    std::optional<std::string> restored;
    // Fills restored after writing the log line, and the pump waits for restored, so the line is
    // in place when the wait ends.
    const auto onRestored = [&](const std::string& name) { log.push_back("restored " + name); restored = name; };
    const auto onFailed = [&](Payment::ErrorCode code, const std::string& m) {
        log.push_back("error " + std::to_string(code) + " " + m);
        restored = m;
    };
    ASSERT_EQ(payment.restore(onRestored, onFailed, listener), Payment::kStarted);
    EXPECT_EQ(payment.restore(), Payment::kRunInProgress);
    ASSERT_TRUE(pumpWithRunLoop([&] { return restored.has_value(); }));
    roadtest::pumpUntil([] { return false; }, 100);
    // The counter from the purchases above is not involved: the restored items reach the listener
    // alone, and the callback that ends the restore is the last line.
    EXPECT_EQ(log, (std::vector<std::string>{"status p1 PURCHASE_RESTORED", "status p2 PURCHASE_RESTORED",
                                             "restored iOSStore"}))
        << "the restore ends after the last listed purchase, and restored purchases call no purchase callback";

    // A failed restore reports the provider's failure; the purchase restored before the cut is still
    // reported to the listener, after it.
    log.clear();
    restored.reset();
    store::StoreStandIn::SetRestorableProducts({"s1"});
    store::StoreStandIn::SetRestoreFails(true);
    ASSERT_EQ(payment.restore(onRestored, onFailed, listener), Payment::kStarted);
    ASSERT_TRUE(pumpWithRunLoop([&] { return restored.has_value(); }));
    roadtest::pumpUntil([] { return false; }, 100);
    // Here the order is turned round. The failure is reported as soon as the store gives up, and
    // the listener's line for s1 follows it, so code that reacts to the failure must still expect
    // status reports.
    EXPECT_EQ(log, (std::vector<std::string>{"error 6 Failed to restore purchases from provider.",
                                             "status p1 PURCHASE_RESTORED"}));
    // Switched off again so that the restore below is held up by the foreign purchase alone.
    store::StoreStandIn::SetRestoreFails(false);

    // A purchase of another catalog is listed but never reported: the restore stays outstanding.
    store::PaymentQueue::DefaultQueue().AddPayment("s3");
    // The new purchase is the last in the store's list. The test goes on only once it is in the
    // purchased state, so that it can be offered for restoring.
    ASSERT_TRUE(pumpWithRunLoop([] {
        const auto open = store::PaymentQueue::DefaultQueue().Transactions();
        return !open.empty() && open.back()->state == store::TransactionPurchased;
    }));
    log.clear();
    restored.reset();
    store::StoreStandIn::SetRestorableProducts({"s3"});
    ASSERT_EQ(payment.restore(onRestored, onFailed, listener), Payment::kStarted);
    // Nothing is expected to happen, so there is no condition to wait for; the loop runs to its
    // limit and gives a wrong report the time to appear.
    roadtest::pumpUntil([] {
        ak::RunLoop::Main().RunOnce();
        return false;
    }, 300);
    EXPECT_FALSE(restored.has_value());
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(payment.restore(), Payment::kRunInProgress);
}

TEST_F(PaymentServiceE2e, LostConsumptionsAreSentAgainAtStart)
{
    server().setWalletVouchers(
        "Simulator", R"([{"id":"v1","productId":"gems","consumable":true},{"id":"v2","productId":"gems","consumable":true}])");
    {
        // The block ends this service's life, which stands for the end of the process. What the
        // next service knows of the consumption must come from what was stored.
        auto payment = online(true);
        InitRun run;
        ASSERT_EQ(run.start(*payment), Payment::kStarted);
        ASSERT_TRUE(roadtest::pumpUntil([&] { return run.done(); }));
        ASSERT_EQ(payment->getVouchers().size(), 2u);
        // The service applies the consumption, then the connection drops before the answer.
        server().scriptCloudAnswers(Route::WalletConsume, {{200, "{}", 0, true}});
        std::optional<std::string> outcome;
        ASSERT_EQ(payment->consumeVoucher(payment->getVouchers()[0],
                                          [&](const std::string& id) { outcome = "consumed " + id; },
                                          [&](Payment::ErrorCode code, const std::string&) {
                                              outcome = "error " + std::to_string(code);
                                          }),
                  Payment::kStarted);
        ASSERT_TRUE(roadtest::pumpUntil([&] { return outcome.has_value(); }));
        // The caller is told of an error although the service has granted the voucher. From this
        // side the two cannot be told apart, so the id stays on the pending list and is sent
        // again.
        EXPECT_EQ(outcome, "error 6");
    }
    // The old service is deleted on another thread; the stored list is read below only after that
    // has ended.
    hxn::TaskDispatcher::waitForDeferredDeletions();
    {
        // A consumption recorded and never sent (the process ended first).
        hxn::Wallet recorder(m_session, "Simulator", nullptr);
        recorder.addPendingVoucherId("v2");
        // A Wallet object made from nothing but the session and the provider sees v1, left by the
        // dropped answer, as well as the v2 just added. The list belongs to the stored data and
        // not to one Payment.
        EXPECT_EQ(recorder.getPendingVoucherIds(), (std::vector<std::string>{"v1", "v2"}));
    }

    auto payment = online(true);
    std::vector<std::string> recovered;
    // Set before initialize, since the pending consumptions are sent again as part of starting up
    // and their answers have no other callback to go to.
    payment->setVoucherRecoveryListener(
        [&](const std::string& id) { recovered.push_back("consumed " + id); },
        [&](Payment::ErrorCode code, const std::string&) { recovered.push_back("error " + std::to_string(code)); });
    InitRun run;
    ASSERT_EQ(run.start(*payment), Payment::kStarted);
    // The run and the two resends end independently of each other, so the pump waits for both
    // conditions.
    ASSERT_TRUE(roadtest::pumpUntil([&] { return run.done() && recovered.size() == 2; }));
    EXPECT_EQ(run.success, "Simulator");
    // The answers may come in either order. Sorting puts "consumed v2" ahead of "error 6"
    // whichever was first.
    std::sort(recovered.begin(), recovered.end());
    // v1 went through the first time: the service no longer knows it (406), which is final.
    EXPECT_EQ(recovered, (std::vector<std::string>{"consumed v2", "error 6"}));
    EXPECT_EQ(server().walletConsumed(), (std::vector<std::string>{"v1", "v2"})) << "each granted once";
    // Read through a fresh Wallet, so the check looks at what was stored. The success and the
    // final refusal both take their id off the list; a refused id that stayed would be sent again
    // at each start.
    hxn::Wallet reader(m_session, "Simulator", nullptr);
    EXPECT_TRUE(reader.getPendingVoucherIds().empty());
}

TEST_F(PaymentServiceE2e, ConsumeAnswered503IsSentAgainAfterThirtySeconds)
{
    auto payment = online(true);
    InitRun run;
    ASSERT_EQ(run.start(*payment), Payment::kStarted);
    ASSERT_TRUE(roadtest::pumpUntil([&] { return run.done(); }));
    ASSERT_EQ(payment->getVouchers().size(), 1u);
    // A single 503: the resend meets the usual answer and succeeds.
    server().scriptCloudAnswers(Route::WalletConsume, {{503, "busy"}});
    std::optional<std::string> outcome;
    ASSERT_EQ(payment->consumeVoucher(payment->getVouchers()[0],
                                      [&](const std::string& id) { outcome = id; }),
              Payment::kStarted);
    // Shows that the request has arrived at the server, which is earlier than the moment the
    // client handles the answer. The extra pumping after it covers that gap.
    ASSERT_TRUE(roadtest::pumpUntil([&] { return server().cloudRequests(Route::WalletConsume).size() == 1; }));
    // The 503 reaches the game thread; the resend waits 30 pumped seconds from there.
    roadtest::pumpUntil([] { return false; }, 300);
    // 200 frames of 0.1 seconds make 20 seconds, short of the 30, so there must be no outcome and
    // still just one request.
    for (int frame = 0; frame < 200; ++frame)
        lang::event::EventProcessor::updateDefault(0.1f);
    EXPECT_FALSE(outcome.has_value());
    EXPECT_EQ(server().cloudRequests(Route::WalletConsume).size(), 1u);
    // 110 more frames add 11 seconds, 31 in all. The second of margin keeps rounding in the sum of
    // many 0.1 steps from deciding the test.
    for (int frame = 0; frame < 110; ++frame)
        lang::event::EventProcessor::updateDefault(0.1f);
    ASSERT_TRUE(roadtest::pumpUntil([&] { return outcome.has_value(); }));
    EXPECT_EQ(outcome, "v1");
    EXPECT_EQ(server().cloudRequests(Route::WalletConsume).size(), 2u);
    hxn::Wallet reader(m_session, "Simulator", nullptr);
    EXPECT_TRUE(reader.getPendingVoucherIds().empty()) << "removed after the 200";
}

TEST_F(PaymentServiceE2e, EntryChecksAndConstruction)
{
    auto payment = online(true);
    const auto ok = [](const std::string&) {};
    const auto err = [](Payment::ErrorCode, const std::string&) {};
    const auto listener = [](const Payment::Info&) {};
    // Each of the three callbacks is left out in turn. The refusal comes at the entry, so no run
    // starts, and the next call is not answered with "run in progress".
    EXPECT_EQ(payment->initialize(nullptr, err, listener), Payment::kEmptyCallback);
    EXPECT_EQ(payment->initialize(ok, nullptr, listener), Payment::kEmptyCallback);
    EXPECT_EQ(payment->initialize(ok, err, nullptr), Payment::kEmptyCallback);
    EXPECT_FALSE(payment->isInitialized());
    EXPECT_EQ(payment->getProviderName(), "Simulator");
    EXPECT_TRUE(payment->getRewardProducts().empty());

    try
    {
        // The constructor must throw, so the line after it is reached only when it accepted the
        // value. An exception of another type is not caught here and fails the test by itself.
        Payment bad(m_session, Payment::CatalogBackend(2), "game", "Simulator");
        ADD_FAILURE() << "backend 2 was accepted";
    }
    catch (const hxn::Exception& e)
    {
        EXPECT_STREQ(e.what(), "Invalid CatalogBackend value used in hxn::Payment initialization!");
    }
    try
    {
        Payment bad(nullptr, Payment::CATALOG);
        ADD_FAILURE() << "an empty session was accepted";
    }
    catch (const hxn::Exception& e)
    {
        EXPECT_STREQ(e.what(), "Catalog: Identity is null.");
    }
    // The wallet argument is left out, and the status still has the wallet bit: wallet mode is on
    // unless it is turned off.
    EXPECT_EQ(Payment(m_session, Payment::AP_CATALOG, "game", "Simulator").getStatus(),
              Payment::kStatusWalletMode | Payment::kStatusApCatalog);

    // The local variant takes its catalog as text and has neither a session nor a bundle id. Its
    // cached products are therefore kept under the name "local", which the last check of this test
    // reads.
    Payment local(R"({"products":[{"productId":"gems","productType":"CONSUMABLE"}]})", "Simulator");
    EXPECT_EQ(local.getStatus(), Payment::kStatusLocal);
    EXPECT_EQ(local.fetchWallet(), Payment::kNotAvailable);
    // The two operations differ on a local service: before the run reloadCatalog answers "not
    // initialised" and fetchWallet already "not available". After the run both say "not
    // available".
    EXPECT_EQ(local.reloadCatalog(), Payment::kNotInitialized);
    InitRun run;
    ASSERT_EQ(run.start(local), Payment::kStarted);
    ASSERT_TRUE(roadtest::pumpUntil([&] { return run.done(); }));
    EXPECT_EQ(run.success, "Simulator");
    EXPECT_EQ(local.fetchWallet(), Payment::kNotAvailable);
    EXPECT_EQ(local.reloadCatalog(), Payment::kNotAvailable);
    EXPECT_EQ(ids(local.getProducts()), std::vector<std::string>{"gems"});
    EXPECT_EQ(ids(Payment::getCachedProducts("local", "Simulator")), std::vector<std::string>{"gems"});
}

TEST_F(PaymentServiceE2e, DestroyingWhileARunWaitsReturnsAndCallsNothing)
{
    // The wallet's answer never comes while the service lives.
    server().scriptCloudAnswers(Route::WalletState, {{503, "busy"}});
    auto payment = online(true);
    InitRun run;
    ASSERT_EQ(run.start(*payment), Payment::kStarted);
    // Waits until a request of this run has reached the server, so the service is destroyed in the
    // middle of the run and not before its work began.
    ASSERT_TRUE(roadtest::pumpUntil([&] { return !server().cloudRequests(Route::CatalogProducts).empty(); }));
    // The release returns at once; the deletion on its own thread ends the run instead of waiting on it.
    payment.reset();
    hxn::TaskDispatcher::waitForDeferredDeletions();
    // Gives a late callback time to run. The InitRun is still alive at this point, so such a call
    // would be seen in done().
    roadtest::pumpUntil([] { return false; }, 500);
    EXPECT_FALSE(run.done());
}

// What one reward operation reported: "ok <arguments>" or "error <code> <text>".
struct RewardOutcome
{
    // One text for both results, so a test needs a single comparison. A later callback overwrites
    // an earlier one, and an empty optional means that nothing has reported yet.
    std::optional<std::string> text;
    Payment::TextCallback ok()
    {
        return [this](const std::string& value) { text = "ok " + value; };
    }
    Payment::CodeCallback okCode()
    {
        // The two arguments are joined by a space. When no voucher id comes, the text ends with
        // that space, which is why one expected outcome reads "ok C1 ".
        return [this](const std::string& code, const std::string& voucherId) { text = "ok " + code + " " + voucherId; };
    }
    Payment::RewardCallback okReward()
    {
        // The number is the wait before the reward is available again: "ok daily 3600" after a
        // delivery and "ok daily -1" when no wait was given.
        return [this](const std::string& id, int next) { text = "ok " + id + " " + std::to_string(next); };
    }
    Payment::ErrorCallback error()
    {
        return [this](Payment::ErrorCode code, const std::string& message) {
            text = "error " + std::to_string(code) + " " + message;
        };
    }
};

// The order matters: routeOf uses the value as an index into its table. A new operation needs its
// route at the same place there, and a case in startReward.
enum class RewardOp
{
    VerifyCode,
    RedeemCode,
    SendGift,
    VerifyReward,
    ReportReward,
    DeliverReward
};

// Starts the operation with argument (and target account for a gift); its result code.
int startReward(Payment& payment, RewardOp op, const std::string& argument, RewardOutcome& out,
                const std::string& target = "nobody")
{
    // The six operations take different callback types, so each case picks the matching one from
    // out. The target account is used by the gift alone.
    switch (op)
    {
    case RewardOp::VerifyCode:
        return payment.verifyCode(argument, out.ok(), out.error());
    case RewardOp::RedeemCode:
        return payment.redeemCode(argument, out.okCode(), out.error());
    case RewardOp::SendGift:
        return payment.sendGift(argument, target, out.ok(), out.error());
    case RewardOp::VerifyReward:
        return payment.verifyReward(argument, out.okReward(), out.error());
    case RewardOp::ReportReward:
        return payment.reportReward(argument, out.ok(), out.error());
    case RewardOp::DeliverReward:
        return payment.deliverReward(argument, out.ok(), out.error());
    }
    // Reached only for a value that is none of the enumerators; the cases above all return.
    return -1;
}

Route routeOf(RewardOp op)
{
    // Indexed by the enum's value, so the entries keep its order. VerifyReward, for example, has
    // the value 3, and the entry at index 3 is RewardVerify.
    constexpr Route routes[] = {Route::CodesVerify,  Route::CodesRedeem,  Route::RewardDeliverGift,
                                Route::RewardVerify, Route::RewardReport, Route::RewardDeliver};
    return routes[static_cast<int>(op)];
}

// The JSON reader's own text for a body it refuses.
std::string readerText(const std::string& body)
{
    // The expected text is taken from the reader itself, so the tests hold no copy of its wording.
    // A body that turns out to be readable gives "(read)", which matches no error text and makes
    // the comparison fail.
    try
    {
        util::JSON::parse(body);
    }
    catch (const std::exception& e)
    {
        return e.what();
    }
    return "(read)";
}

class PaymentRewardE2e : public PaymentServiceE2e
{
protected:
    // Brings a service through its run before handing it out. EXPECT is used because gtest's
    // ASSERT macros need a function that returns nothing. The InitRun is local, which works
    // because the run has reported by the time this returns.
    std::unique_ptr<Payment> initialised(bool walletMode)
    {
        auto payment = online(walletMode);
        InitRun run;
        EXPECT_EQ(run.start(*payment), Payment::kStarted);
        EXPECT_TRUE(roadtest::pumpUntil([&] { return run.done(); }));
        EXPECT_TRUE(payment->isInitialized());
        return payment;
    }
    // Runs the operation to its one outcome.
    std::string run(Payment& payment, RewardOp op, const std::string& argument,
                    const std::string& target = "nobody")
    {
        RewardOutcome out;
        const int started = startReward(payment, op, argument, out, target);
        // A refused start and a missing answer are turned into texts as well, so the caller's one
        // comparison shows which of the two went wrong.
        if (started != Payment::kStarted)
            return "not started " + std::to_string(started);
        if (!roadtest::pumpUntil([&] { return out.text.has_value(); }))
            return "no outcome";
        return *out.text;
    }
};

TEST_F(PaymentRewardE2e, CodesRewardsAndGiftsAgainstTheFakeCloud)
{
    server().setRewardCode("WELCOME", "gems");
    server().setReward("daily", "daily", 3600);
    auto payment = initialised(true);
    const std::string me = m_session->getPlayerId();
    ASSERT_FALSE(me.empty());

    // Verifying does not use the code up: the redemption further down still succeeds. Only the
    // second redemption is turned away, and its message is the code itself.
    EXPECT_EQ(run(*payment, RewardOp::VerifyCode, "WELCOME"), "ok gems");
    EXPECT_EQ(run(*payment, RewardOp::VerifyCode, "NOPE"), "error 6 Can't verify reward code");
    EXPECT_EQ(run(*payment, RewardOp::RedeemCode, "WELCOME"), "ok WELCOME code-WELCOME");
    EXPECT_EQ(run(*payment, RewardOp::RedeemCode, "WELCOME"), "error 6 WELCOME") << "redeemed once";

    // The same question is asked before and after the delivery. First there is no wait, so -1;
    // after the delivery the answer holds the 3600 set above. Verifying reports that as a success,
    // while a second delivery is an error.
    EXPECT_EQ(run(*payment, RewardOp::VerifyReward, "daily"), "ok daily -1");
    EXPECT_EQ(run(*payment, RewardOp::DeliverReward, "daily"), "ok reward-daily");
    EXPECT_EQ(run(*payment, RewardOp::VerifyReward, "daily"), "ok daily 3600") << "LIMIT_EXCEEDED with a wait";
    EXPECT_EQ(run(*payment, RewardOp::DeliverReward, "daily"),
              "error 6 Can't deliver reward rule ID: LIMIT_EXCEEDED");
    EXPECT_EQ(run(*payment, RewardOp::VerifyReward, "weekly"), "error 6 Can't verify reward Id: UNKNOWN_REWARD");
    EXPECT_EQ(run(*payment, RewardOp::ReportReward, "daily"), "ok daily");
    EXPECT_EQ(run(*payment, RewardOp::ReportReward, "weekly"), "error 6 Can't report reward rule ID: UNKNOWN_REWARD");

    // The gift goes to the player's own account, which the server knows. The second, to an unknown
    // account, must fail and leave no entry in rewardGifts.
    EXPECT_EQ(run(*payment, RewardOp::SendGift, "daily", me), "ok gift-daily-" + me);
    EXPECT_EQ(run(*payment, RewardOp::SendGift, "daily", "stranger"), "error 6 UNKNOWN_ACCOUNT");
    EXPECT_EQ(server().rewardGifts(), std::vector<std::string>{"daily -> " + me});

    // What went over the wire: the code as a query or a form pair, the reward ids in JSON bodies.
    const auto verifies = server().cloudRequests(Route::CodesVerify);
    ASSERT_EQ(verifies.size(), 2u);
    EXPECT_EQ(verifies[0].query, "code=WELCOME");
    const auto redeems = server().cloudRequests(Route::CodesRedeem);
    ASSERT_EQ(redeems.size(), 2u);
    EXPECT_EQ(redeems[0].body, "code=WELCOME");
    const auto gifts = server().cloudRequests(Route::RewardDeliverGift);
    ASSERT_EQ(gifts.size(), 2u);
    // Both sides are parsed before they are compared, so the order of the members and the spacing
    // in the body do not matter.
    EXPECT_EQ(util::JSON::parse(gifts[0].body),
              util::JSON::parse("{\"id\":\"daily\",\"targetAccountId\":\"" + me + "\"}"));
    EXPECT_EQ(server().cloudRequests(Route::RewardVerify)[0].query, "id=daily");
    EXPECT_EQ(util::JSON::parse(server().cloudRequests(Route::RewardDeliver)[0].body),
              util::JSON::parse(R"({"id":"daily"})"));

    roadtest::writeAnswerCorpus(server().answers("/codes/"), "reward_answers", "codes");
    roadtest::writeAnswerCorpus(server().answers("/reward/"), "reward_answers", "reward");
}

TEST_F(PaymentRewardE2e, AnswersReadAsTheGameSeesThem)
{
    // The same unreadable body is given to each operation, because they differ in what they make
    // of it: verifying a code gives a fixed text, redeeming gives the code, and the others pass on
    // the reader's own message.
    const std::string notJson = "<html>busy</html>";
    struct Case
    {
        RewardOp op;
        // An answer can also be dropped by the connection; its body is then no guide to the
        // outcome. A dropped "OK" is expected to end as an error for each operation.
        testserver::TestServer::CloudAnswer answer;
        std::string expected; // "*" after "error 6 ": any text
    };
    // Cases worth knowing before changing a reader: redeeming accepts an "OK" without a voucher,
    // but not a voucher whose id is a number. LIMIT_EXCEEDED counts as a success only with a
    // usable wait; -5, "soon" or no value at all make it an error. A wait of 1e12 does not fit an
    // int and is cut to 2147483647, and a numeric reward id is read as no id without failing the
    // call.
    const std::vector<Case> cases = {
        {RewardOp::VerifyCode, {200, R"({"result":"OK"})"}, "error 6 Can't parse JSON response from server"},
        {RewardOp::VerifyCode, {200, R"({"result":"OK","productId":5})"},
         "error 6 Can't parse JSON response from server"},
        {RewardOp::VerifyCode, {200, R"({"result":"EXPIRED","productId":"gems"})"}, "error 6 Can't verify reward code"},
        {RewardOp::VerifyCode, {200, R"({"productId":"gems"})"}, "error 6 Can't verify reward code"},
        {RewardOp::VerifyCode, {200, notJson}, "error 6 Can't parse JSON response from server"},
        {RewardOp::VerifyCode, {200, R"({"result":"OK","productId":"gems"})", 0, true},
         "error 6 Can't verify reward code"},
        {RewardOp::RedeemCode, {200, R"({"result":"OK"})"}, "ok C1 "},
        {RewardOp::RedeemCode, {200, R"({"result":"OK","voucher":{"id":"v7"}})"}, "ok C1 v7"},
        {RewardOp::RedeemCode, {200, R"({"result":"USED","voucher":{"id":"v7"}})"}, "error 6 C1"},
        {RewardOp::RedeemCode, {200, R"({"result":"OK","voucher":{"id":7}})"}, "error 6 C1"},
        {RewardOp::RedeemCode, {200, notJson}, "error 6 C1"},
        {RewardOp::RedeemCode, {200, R"({"result":"OK"})", 0, true}, "error 6 C1"},
        {RewardOp::VerifyReward, {200, R"({"result":"LIMIT_EXCEEDED","nextAvailable":3600,"id":"r1"})"},
         "ok r1 3600"},
        {RewardOp::VerifyReward, {200, R"({"result":"LIMIT_EXCEEDED","id":"r1"})"},
         "error 6 Can't verify reward Id: LIMIT_EXCEEDED"},
        {RewardOp::VerifyReward, {200, R"({"result":"LIMIT_EXCEEDED","nextAvailable":-5})"},
         "error 6 Can't verify reward Id: LIMIT_EXCEEDED"},
        {RewardOp::VerifyReward, {200, R"({"result":"LIMIT_EXCEEDED","nextAvailable":"soon"})"},
         "error 6 Can't verify reward Id: LIMIT_EXCEEDED"},
        {RewardOp::VerifyReward, {200, R"({"result":"OK"})"}, "ok  -1"},
        {RewardOp::VerifyReward, {200, R"({"result":"OK","id":4,"nextAvailable":1e12})"}, "ok  2147483647"},
        {RewardOp::VerifyReward, {200, R"({"id":"r1"})"}, "error 6 Can't parse JSON response from server"},
        {RewardOp::VerifyReward, {200, notJson}, "error 6 " + readerText(notJson)},
        {RewardOp::VerifyReward, {200, R"({"result":"OK","id":"r1"})", 0, true}, "error 6 *"},
        {RewardOp::DeliverReward, {200, R"({"result":"GONE"})"}, "error 6 Can't deliver reward rule ID: GONE"},
        {RewardOp::DeliverReward, {200, R"({"result":"OK","voucher":{"id":"v9"}})"}, "ok v9"},
        {RewardOp::DeliverReward, {200, R"({"result":"OK","voucher":{"id":[]}})"}, "error 6 *"},
        {RewardOp::DeliverReward, {200, notJson}, "error 6 " + readerText(notJson)},
        {RewardOp::DeliverReward, {200, R"({"result":"OK","voucher":{"id":"v9"}})", 0, true}, "error 6 *"},
        {RewardOp::SendGift, {200, R"({"result":"NOPE"})"}, "error 6 NOPE"},
        {RewardOp::SendGift, {200, R"({"result":"OK","voucher":{"id":"g1"}})"}, "ok g1"},
        {RewardOp::SendGift, {200, R"({"result":5})"}, "error 6 Can't parse JSON response from server"},
        {RewardOp::SendGift, {200, notJson}, "error 6 " + readerText(notJson)},
        {RewardOp::SendGift, {200, R"({"result":"OK"})", 0, true}, "error 6 *"},
        {RewardOp::ReportReward, {200, R"({"result":"BAD","id":"r1"})"}, "error 6 Can't report reward rule ID: BAD"},
        {RewardOp::ReportReward, {200, R"({"result":"OK","id":"r1"})"}, "ok r1"},
        // A body the JSON reader refuses still reaches the game as error 6.
        {RewardOp::ReportReward, {200, notJson}, "error 6 " + readerText(notJson)},
        {RewardOp::ReportReward, {200, R"({"result":"OK"})", 0, true}, "error 6 *"},
    };
    auto payment = initialised(true);
    for (const Case& c : cases)
    {
        // The outcome texts are much alike, so a failure also prints the operation's number and
        // the body that led to it.
        SCOPED_TRACE(static_cast<int>(c.op));
        SCOPED_TRACE(c.answer.body + (c.answer.drop ? " (dropped)" : ""));
        // One answer is scripted for each case and used up by the one request that follows, so a
        // single service can go through the whole table.
        server().scriptCloudAnswers(routeOf(c.op), {c.answer});
        // Redeeming gets an argument of its own because its outcome repeats it: the "C1" in the
        // expected texts is this code and not something from the answer.
        const std::string outcome = run(*payment, c.op, c.op == RewardOp::RedeemCode ? "C1" : "r1");
        // The prefix "error 6 " is 8 characters long, so a size above 8 means that some message
        // follows. The wording of these errors is left open.
        if (c.expected == "error 6 *")
            EXPECT_TRUE(outcome.rfind("error 6 ", 0) == 0 && outcome.size() > 8) << outcome;
        else
            EXPECT_EQ(outcome, c.expected);
    }
}

TEST_F(PaymentRewardE2e, EntryChecks)
{
    auto payment = online(true);
    RewardOutcome out;
    // ReportReward is missing from this list on purpose; it is the one operation that works before
    // initialisation, as the check after the loop shows.
    for (RewardOp op : {RewardOp::VerifyCode, RewardOp::RedeemCode, RewardOp::SendGift, RewardOp::VerifyReward,
                        RewardOp::DeliverReward})
        EXPECT_EQ(startReward(*payment, op, "r1", out), Payment::kNotInitialized) << static_cast<int>(op);
    // A report goes before initialisation all the same.
    server().setReward("r1", "daily", 60);
    EXPECT_EQ(run(*payment, RewardOp::ReportReward, "r1"), "ok r1");

    payment = initialised(true);
    const auto ok = [](const std::string&) {};
    const auto err = [](Payment::ErrorCode, const std::string&) {};
    EXPECT_EQ(payment->verifyCode("C", nullptr, err), Payment::kEmptyCallback);
    EXPECT_EQ(payment->verifyCode("C", ok, nullptr), Payment::kEmptyCallback);
    EXPECT_EQ(payment->redeemCode("C", nullptr, err), Payment::kEmptyCallback);
    EXPECT_EQ(payment->redeemCode("C", [](const std::string&, const std::string&) {}, nullptr),
              Payment::kEmptyCallback);
    EXPECT_EQ(payment->verifyReward("r1", nullptr, err), Payment::kEmptyCallback);
    EXPECT_EQ(payment->verifyReward("r1", [](const std::string&, int) {}, nullptr), Payment::kEmptyCallback);
    // The refused calls must not have sent anything either, so a missing callback is found before
    // the request is made.
    EXPECT_TRUE(server().cloudRequests(Route::CodesVerify).empty());
    EXPECT_TRUE(server().cloudRequests(Route::RewardVerify).empty());
    // Empty callbacks are allowed here: the request is sent, nothing is posted.
    EXPECT_EQ(payment->sendGift("r1", "nobody"), Payment::kStarted);
    EXPECT_EQ(payment->deliverReward("r1"), Payment::kStarted);
    EXPECT_EQ(payment->reportReward("r1"), Payment::kStarted);
    // Two reports are expected, against one gift and one delivery: the first report was sent by
    // the service that was not initialised yet.
    EXPECT_TRUE(roadtest::pumpUntil([] {
        return server().cloudRequests(Route::RewardDeliverGift).size() == 1 &&
               server().cloudRequests(Route::RewardDeliver).size() == 1 &&
               server().cloudRequests(Route::RewardReport).size() == 2;
    }));
    // Lets the answers come in as well. With no callbacks to call, handling them must pass without
    // effect.
    roadtest::pumpUntil([] { return false; }, 200);

    // Without wallet mode these five stay unavailable even after a successful run, which is a
    // different code from the one for a service that has not run.
    auto plain = initialised(false);
    for (RewardOp op : {RewardOp::VerifyCode, RewardOp::RedeemCode, RewardOp::SendGift, RewardOp::VerifyReward,
                        RewardOp::DeliverReward})
        EXPECT_EQ(startReward(*plain, op, "r1", out), Payment::kNotAvailable) << static_cast<int>(op);

    // Without a session a report has nobody to go for: 6, and nothing is sent.
    Payment local(R"({"products":[]})", "Simulator");
    // The refusal is told by the return value alone; the error callback is not called, as the
    // check on out at the end confirms.
    EXPECT_EQ(local.reportReward("r1", out.ok(), out.error()), Payment::kFailed);
    // The same local service gives two answers: verifying a code looks at the initialisation
    // first, while redeeming reports that it is not available at all.
    EXPECT_EQ(local.verifyCode("C", out.ok(), out.error()), Payment::kNotInitialized);
    EXPECT_EQ(local.redeemCode("C", out.okCode(), out.error()), Payment::kNotAvailable);
    roadtest::pumpUntil([] { return false; }, 100);
    EXPECT_EQ(server().cloudRequests(Route::RewardReport).size(), 2u);
    // Shared by all the refused starts above. One stray callback from any of them would have
    // filled it.
    EXPECT_FALSE(out.text.has_value());
}

TEST_F(PaymentRewardE2e, AnAnswerAfterDestructionIsDropped)
{
    server().setReward("r1", "daily", 60);
    auto payment = initialised(true);
    // The answer is held back for 300, which leaves room to destroy the service between the
    // request and its answer.
    server().scriptCloudAnswers(Route::RewardDeliver, {{200, R"({"result":"OK","voucher":{"id":"v1"}})", 300}});
    RewardOutcome out;
    ASSERT_EQ(startReward(*payment, RewardOp::DeliverReward, "r1", out), Payment::kStarted);
    // The request has to be at the server before the service goes; otherwise no answer would be on
    // its way and the test would show nothing.
    ASSERT_TRUE(roadtest::pumpUntil([] { return !server().cloudRequests(Route::RewardDeliver).empty(); }));
    payment.reset();
    hxn::TaskDispatcher::waitForDeferredDeletions();
    // Pumps for twice as long as the answer is held back, so it has arrived by then. The outcome
    // object is still alive and would show a callback.
    roadtest::pumpUntil([] { return false; }, 600);
    EXPECT_FALSE(out.text.has_value());
}

} // namespace paymentservicetest
