/*
 * Runs the simulator provider and the provider registry against catalogs built from plain lists,
 * with no server behind them. A test calls the provider, lets pumpFrames() run the posted calls
 * and reads what came back: statuses in the fixture, purchase reports in the ReportLog that takes
 * the payment queue's place as listener. Purchases and restores are answered by pressing the
 * buttons of the simulator's alerts, unless it confirms by itself. Alerts and the registry are
 * shared by the whole process, so the fixture dismisses the alerts and the registry test releases
 * the providers it obtained.
 */
#include "Nimbrel/source/core/Exception.h"
#include "Nimbrel/source/payment/PaymentProviders.h"
#include "Nimbrel/source/payment/SimulatorPaymentProvider.h"
#include "Nimbrel/source/payment/StorePaymentProvider.h"
#include "Nimbrel/source/payment/tests/PaymentTestSupport.h"
#include "Nimbrel/source/tests/RoadTestSupport.h"
#include "platform/appkit/AlertView.h"

#include <gtest/gtest.h>

namespace
{

using namespace hxn::payment;
using paymenttest::ListCatalog;
using paymenttest::pumpFrames;

// Records the reports a provider makes.
class ReportLog final : public PaymentProviderListener
{
public:
    void onProviderPurchaseUIDismissed(const std::string& productId) override
    {
        dismissed.push_back(productId);
    }
    void onProviderPurchaseUpdated(const ProviderPurchase& p) override { purchases.push_back(p); }
    std::vector<std::string> dismissed;
    std::vector<ProviderPurchase> purchases;
};

class ProviderTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ak::AlertView::DismissAllForTests();
        owner = std::make_shared<roadtest::PlainService>();
        reports = std::make_shared<ReportLog>();
    }
    void TearDown() override
    {
        // Pumps first, so that an alert still waiting to be shown appears now and is dismissed
        // with the rest.
        pumpFrames();
        ak::AlertView::DismissAllForTests();
    }
    // Returns a simulator that has gone through its whole initialisation: the result is posted, so
    // the pump has to run before statuses are read. Each call replaces the fixture's catalog.
    std::shared_ptr<SimulatorPaymentProvider> simulator(ListCatalog::ProductList products)
    {
        catalog = std::make_shared<ListCatalog>(std::move(products));
        auto s = std::make_shared<SimulatorPaymentProvider>(catalog);
        s->setPurchaseListener(reports);
        s->initialize(owner, nullptr,
                      [this](PaymentProvider::PaymentProviderStatus st) { statuses.push_back(st); });
        pumpFrames();
        return s;
    }
    static std::shared_ptr<ak::AlertView> lastAlert()
    {
        auto alerts = ak::AlertView::VisibleAlerts();
        return alerts.empty() ? nullptr : alerts.back();
    }
    // The transaction stands outside any queue. It is given a plain pointer to the fixture's
    // listener, so it must not outlive the fixture.
    PaymentTransactionPtr transactionFor(const hxn::Payment::Product& product)
    {
        return PaymentTransaction::create(&transactions, "Simulator", product);
    }

    std::shared_ptr<roadtest::PlainService> owner;
    std::shared_ptr<ReportLog> reports;
    std::shared_ptr<ListCatalog> catalog;
    std::vector<PaymentProvider::PaymentProviderStatus> statuses;
    paymenttest::RecordingListener transactions;
};

TEST_F(ProviderTest, BaseInitialisationAndCallbacks)
{
    roadtest::LogRecorder log;
    // A failed catalog still updates the catalog service, then reports STATUS_CATALOG_FAILED.
    catalog = std::make_shared<ListCatalog>();
    catalog->fails = true;
    auto failing = std::make_shared<SimulatorPaymentProvider>(catalog);
    failing->initialize(owner, nullptr,
                        [this](PaymentProvider::PaymentProviderStatus s) { statuses.push_back(s); });
    EXPECT_TRUE(statuses.empty()); // posted
    pumpFrames();
    EXPECT_EQ(statuses,
              std::vector<PaymentProvider::PaymentProviderStatus>{PaymentProvider::STATUS_CATALOG_FAILED});
    EXPECT_EQ(catalog->updates.size(), 1u);

    // Without a callback: the catalog still hears, and "callback not set" is logged.
    failing->initializationDone(PaymentProvider::STATUS_FAILED);
    EXPECT_EQ(catalog->updates.size(), 2u);
    // Never initialised and given no listener, so it has neither a callback nor anyone to report
    // to.
    auto silent = std::make_shared<SimulatorPaymentProvider>(catalog);
    silent->initializationDone(PaymentProvider::STATUS_INITIALIZED);
    silent->restoreDone({});
    silent->restoreFailed();
    int callbackNotSet = 0;
    for (const auto& e : log.entries())
        callbackNotSet +=
            e.tag == "Simulator" && e.message == "callback not set" && e.level == lang::log::ERROR;
    EXPECT_EQ(callbackNotSet, 3);

    // No listener: the report is dropped with a line.
    silent->purchaseFailed(paymenttest::product("gem"), PURCHASE_FAILED);
    EXPECT_TRUE(log.has("Simulator", "purchase listener not set"));

    // A service gone before its callback runs: nothing runs.
    failing->initialize(owner, nullptr,
                        [this](PaymentProvider::PaymentProviderStatus s) { statuses.push_back(s); });
    // The callback is already posted when its service goes, and only the pump could still run it;
    // the one status left is from the first start.
    owner.reset();
    pumpFrames();
    EXPECT_EQ(statuses.size(), 1u);
}

TEST_F(ProviderTest, SimulatorProductInformation)
{
    // Product a has only a reference price, while b also has provider data, which wins for both
    // price and name: "9 coins" over 1234567 and "Bee" over "Beta". A plain reference price turns
    // into text without padding, 2.5 as "2.5".
    auto s = simulator({paymenttest::product("a", "", ",\"referencePrice\":2.5,\"name\":\"Alpha\""),
                        paymenttest::product("b", "",
                                             ",\"referencePrice\":1234567,\"name\":\"Beta\","
                                             "\"providerData\":{\"price\":\"9 coins\",\"name\":\"Bee\"}"),
                        paymenttest::product("c", "", ",\"referencePrice\":0.99")});
    EXPECT_EQ(statuses,
              std::vector<PaymentProvider::PaymentProviderStatus>{PaymentProvider::STATUS_INITIALIZED});
    const auto& products = s->getProducts();
    ASSERT_EQ(products.size(), 3u);
    EXPECT_EQ(products[0].getLocalizedPrice(), "2.5");
    EXPECT_EQ(products[1].getLocalizedPrice(), "9 coins");
    EXPECT_EQ(products[1].getName(), "Bee");
    EXPECT_EQ(products[2].getLocalizedPrice(), "0.99");
    // The joined text is empty only if both parts are.
    EXPECT_EQ(products[0].getUnformattedPrice() + products[0].getCurrencyCode(), "");
    EXPECT_TRUE(s->getUnavailableProductIds().empty());
    EXPECT_EQ(s->getRestoreMode(), 1);
    EXPECT_TRUE(s->isRestoreSupported());
    EXPECT_TRUE(s->canBuy());
}

TEST_F(ProviderTest, SimulatorPurchasesAnsweredByAlertOrAtOnce)
{
    auto s = simulator({paymenttest::product("gem", "store.gem")});
    const hxn::Payment::Product gem = s->getProducts()[0];

    // The id comes back at once, while the alert is up only after the pump.
    const std::string id = s->startPurchase(transactionFor(gem));
    EXPECT_EQ(id.size(), 36u);
    EXPECT_TRUE(reports->purchases.empty()); // nothing before the pump
    pumpFrames();
    std::shared_ptr<ak::AlertView> alert = lastAlert();
    ASSERT_NE(alert, nullptr);
    EXPECT_EQ(alert->Title(), "Payment Simulator");
    EXPECT_EQ(alert->Message(), "Confirm purchase of gem");
    ASSERT_TRUE(alert->PressButton(0)); // Ok
    pumpFrames();
    ASSERT_EQ(reports->purchases.size(), 1u);
    EXPECT_EQ(reports->purchases[0].getStatus(), PURCHASE_SUCCEEDED);
    // The report carries no purchase id; its data holds the store's product id under "productId",
    // so "store.gem" and not "gem".
    EXPECT_EQ(reports->purchases[0].getPurchaseId(), "");
    EXPECT_EQ(reports->purchases[0].getData(), (PurchaseData{{"productId", "store.gem"}}));

    s->startPurchase(transactionFor(gem));
    pumpFrames();
    ASSERT_NE(lastAlert(), nullptr);
    ASSERT_TRUE(lastAlert()->PressButton(1)); // Cancel
    pumpFrames();
    ASSERT_EQ(reports->purchases.size(), 2u);
    EXPECT_EQ(reports->purchases[1].getStatus(), PURCHASE_CANCELED);

    // A product the simulator does not hold fails at once and queues nothing.
    roadtest::LogRecorder log;
    // This failure is reported inside the call, not posted: the third report is there before the
    // next pump, and that pump then brings up no alert.
    EXPECT_EQ(s->startPurchase(transactionFor(paymenttest::product("other"))), "");
    ASSERT_EQ(reports->purchases.size(), 3u);
    EXPECT_EQ(reports->purchases[2].getStatus(), PURCHASE_FAILED);
    EXPECT_TRUE(log.has("PaymentSimulator", "ProductId: other not found"));
    pumpFrames();
    EXPECT_EQ(lastAlert(), nullptr);

    // Automatic mode: one success per purchase, no alert.
    s->setAutoConfirm();
    s->startPurchase(transactionFor(gem));
    pumpFrames();
    EXPECT_EQ(lastAlert(), nullptr);
    ASSERT_EQ(reports->purchases.size(), 4u);
    EXPECT_EQ(reports->purchases[3].getStatus(), PURCHASE_SUCCEEDED);
    EXPECT_EQ(reports->purchases[3].getData(), (PurchaseData{{"productId", "store.gem"}}));
}

TEST_F(ProviderTest, SimulatorRestores)
{
    auto s = simulator({paymenttest::product("gem")});
    std::vector<std::vector<std::string>> done;
    int failed = 0;
    // Success and failure have separate callbacks: done collects the id list of each successful
    // restore, failed counts the others.
    const auto restore = [&]
    { s->restore([&](const std::vector<std::string>& ids) { done.push_back(ids); }, [&] { ++failed; }); };
    // Unlike a purchase, a restore shows its alert within the call, so no pump is needed before
    // lastAlert().
    restore();
    ASSERT_NE(lastAlert(), nullptr);
    EXPECT_EQ(lastAlert()->Message(), "Restore non-consumable items");
    lastAlert()->PressButton(1);
    pumpFrames();
    EXPECT_EQ(failed, 1);
    restore();
    lastAlert()->PressButton(0);
    pumpFrames();
    ASSERT_EQ(done.size(), 1u);
    // Ok ends in the success callback, but with no restored ids.
    EXPECT_TRUE(done[0].empty());
    s->setAutoConfirm();
    restore();
    // Confirming by itself, the simulator shows no alert, yet the success callback has run after
    // the pump.
    EXPECT_EQ(lastAlert(), nullptr);
    pumpFrames();
    EXPECT_EQ(done.size(), 2u);

    // A simulator gone while its alert is up: the answer reaches nobody.
    auto shortLived = simulator({paymenttest::product("gem")});
    shortLived->startPurchase(transactionFor(shortLived->getProducts()[0]));
    pumpFrames();
    ASSERT_NE(lastAlert(), nullptr);
    // The test keeps the alert alive, so its button can still be pressed once the simulator is
    // gone.
    const std::shared_ptr<ak::AlertView> alert = lastAlert();
    const size_t before = reports->purchases.size();
    shortLived.reset();
    alert->PressButton(0);
    pumpFrames();
    EXPECT_EQ(reports->purchases.size(), before);
}

TEST_F(ProviderTest, RegistryOneProviderPerNameAndCatalog)
{
    const std::vector<std::string> available = getAvailableProviders();
    ASSERT_EQ(available, (std::vector<std::string>{"iOSStore", "Simulator"}));
    EXPECT_TRUE(isStoreAvailable());

    auto a = std::make_shared<ListCatalog>();
    auto b = std::make_shared<ListCatalog>();
    EXPECT_EQ(getPaymentProvider("Simulator", nullptr), nullptr); // nothing made without a catalog
    const auto simA = getPaymentProvider("Simulator", a);
    const auto simB = getPaymentProvider("Simulator", b);
    ASSERT_NE(simA, nullptr);
    EXPECT_NE(simA, simB);
    EXPECT_EQ(getPaymentProvider("Simulator", a), simA);
    // With a null catalog the name alone decides, so either simulator would fit; the registry
    // gives the one with the lower address, which can differ from run to run.
    const auto any = getPaymentProvider("Simulator", nullptr);
    EXPECT_TRUE(any == simA || any == simB);
    EXPECT_EQ(any, std::min(simA, simB)); // the first in address order
    // An empty name stands for the store provider, and asking for it by name gives the same
    // object.
    const auto store = getPaymentProvider("", a);
    ASSERT_NE(store, nullptr);
    EXPECT_EQ(store->getName(), "iOSStore");
    EXPECT_EQ(getPaymentProvider("iOSStore", a), store);
    EXPECT_EQ(getPaymentProvider("Other", a), nullptr);

    releasePaymentProvider(simA);
    const auto again = getPaymentProvider("Simulator", a);
    // The test still holds simA after its release, so its address cannot be reused and the
    // comparison really shows a new object.
    EXPECT_NE(again, simA);
    releasePaymentProvider(again);
    releasePaymentProvider(simB);
    releasePaymentProvider(store);
    releasePaymentProvider(store); // not registered: ignored
    // With every provider released, a null catalog has nothing left to find.
    EXPECT_EQ(getPaymentProvider("Simulator", nullptr), nullptr);

    // Base restore on a provider without it.
    EXPECT_THROW(
        {
            try
            {
                ListCatalog::ProductList none;
                class NoRestore : public SimulatorPaymentProvider
                {
                public:
                    using SimulatorPaymentProvider::SimulatorPaymentProvider;
                    // These two overrides put the base class's behaviour back in place of the
                    // simulator's, so restore() meets a provider that supports none.
                    int getRestoreMode() override { return PaymentProvider::getRestoreMode(); }
                    void restorePurchases() override { PaymentProvider::restorePurchases(); }
                };
                // Never initialised, so it can do without a catalog.
                NoRestore plain(nullptr);
                plain.restore([](const std::vector<std::string>&) {}, [] {});
            }
            catch (const hxn::Exception& e)
            {
                EXPECT_STREQ(e.what(), "Restore not supported for Simulator");
                EXPECT_EQ(e.getErrorCode(), -1);
                // Message and code are checked in the inner handler; throwing again lets
                // EXPECT_THROW see the type, and it fails if nothing was thrown at all.
                throw;
            }
        },
        hxn::Exception);
}

} // namespace
