// The two catalogs against the fake cloud of the local test server, over HTTPS, with a session that
// registered there: answers, their failures (a 502 page among them) and the store report.
#include "Nimbrel/source/catalog/Catalogs.h"
#include "Nimbrel/source/core/Exception.h"
#include "Nimbrel/source/session/Session.h"
#include "Nimbrel/source/tests/RoadTestSupport.h"
#include "Vortel/modules/lang/EventProcessor.h"
#include "Vortel/modules/net/tests/NetTestSupport.h"
#include "Vortel/modules/util/Json.h"

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>
#include <thread>

namespace
{

using Route = testserver::TestServer::CloudRoute;
using Answer = testserver::TestServer::CloudAnswer;
using roadtest::pumpUntil;

constexpr const char* kTwoProducts =
    R"([{"productId":"gem","productType":"CONSUMABLE","storeProductId":"s.gem"},
        {"productId":"sword","consumable":false,"referencePrice":1.99}])";

struct Fetched
{
    std::optional<hxn::CatalogService::ProductList> products;
    std::optional<std::string> error;
    bool done() const { return products || error; }
};

class CatalogE2eTest : public roadtest::ScratchTest
{
protected:
    void SetUp() override
    {
        ScratchTest::SetUp();
        server().resetServiceRoutes();
        server().clearRequests();
        m_service = std::make_unique<roadtest::PlainService>();
        m_session = roadtest::registeredSession(server().httpsUrl(""));
        ASSERT_TRUE(m_session);
    }
    void TearDown() override
    {
        m_service.reset();
        m_session.reset();
        server().releaseStalls();
        server().resetServiceRoutes();
        ScratchTest::TearDown();
    }
    static testserver::TestServer& server() { return nettest::server(); }
    static Fetched fetch(hxn::CatalogService& catalog, const std::string& provider)
    {
        Fetched f;
        catalog.fetch(
            provider, [&](const hxn::CatalogService::ProductList& list) { f.products = list; },
            [&](const std::string& message) { f.error = message; });
        EXPECT_FALSE(f.done()); // never inside fetch
        EXPECT_TRUE(pumpUntil([&] { return f.done(); }));
        return f;
    }
    std::unique_ptr<roadtest::PlainService> m_service;
    std::shared_ptr<hxn::Session> m_session;
};

TEST_F(CatalogE2eTest, ProviderCatalogAnswersAndFailures)
{
    hxn::ApCatalog catalog(m_session, "com.x.game", m_service.get());
    server().setCatalogProducts("iOSStore", kTwoProducts, true);
    Fetched f = fetch(catalog, "iOSStore");
    ASSERT_TRUE(f.products) << f.error.value_or("");
    ASSERT_EQ(f.products->size(), 2u);
    EXPECT_EQ((*f.products)[0].getProviderProductId(), "s.gem");
    EXPECT_EQ((*f.products)[1].getProductType(), hxn::Payment::Product::NONCONSUMABLE);
    EXPECT_TRUE(catalog.shouldSendUpdate());
    const auto sent = server().cloudRequests(Route::ApCatalogProducts);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].path, "/apcatalog/1/apps/app1/providers/iOSStore/products");
    EXPECT_EQ(sent[0].param("bundleId"), "com.x.game");

    struct Case
    {
        const char* name;
        Answer answer;
        const char* error; // the start of the error text; nullptr: success
        size_t products;
        bool sendUpdateAfter;
    };
    const Case cases[] = {
        {"bare array keeps the flag", {200, R"([{"productId":"a","productType":"X"}])"}, nullptr, 1, true},
        {"flag as a string is not a flag",
         {200, R"({"products":[],"sendUpdate":"false"})"},
         nullptr,
         0,
         true},
        {"502 page",
         {502, "<html><body>Bad gateway</body></html>"},
         "Failed to fetch catalog: HTTP status 502",
         0,
         true},
        {"not JSON", {200, "<html>"}, "Failed to fetch catalog: ", 0, true},
        {"products as a string",
         {200, R"({"products":"x"})"},
         "Failed to fetch catalog: Expected type: Array",
         0,
         true},
        {"product without id, flag still taken",
         {200, R"({"products":[{"productType":"X"}],"sendUpdate":false})"},
         "Failed to fetch catalog: ",
         0,
         false},
        {"drop mid-body",
         {200, std::string(R"({"products":[)") + std::string(300, ' ') + "]}", 0, true},
         "Failed to fetch catalog: ",
         0,
         false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const size_t before = catalog.getProducts().size();
        server().scriptCloudAnswers(Route::ApCatalogProducts, {c.answer});
        const Fetched r = fetch(catalog, "iOSStore");
        if (c.error)
        {
            ASSERT_TRUE(r.error);
            EXPECT_EQ(r.error->rfind(c.error, 0), 0u) << *r.error;
            EXPECT_EQ(catalog.getProducts().size(), before); // the old list stays
        }
        else
        {
            ASSERT_TRUE(r.products) << r.error.value_or("");
            EXPECT_EQ(r.products->size(), c.products);
        }
        EXPECT_EQ(catalog.shouldSendUpdate(), c.sendUpdateAfter);
    }

    // A revoked token is renewed once and the fetch goes through.
    server().revokeAccessTokens();
    server().setCatalogProducts("iOSStore", kTwoProducts, false);
    const Fetched renewed = fetch(catalog, "iOSStore");
    ASSERT_TRUE(renewed.products);
    EXPECT_EQ(renewed.products->size(), 2u);
    EXPECT_EQ(server().cloudRequests(Route::SessionRefresh).size(), 1u);

    EXPECT_THROW(hxn::ApCatalog(nullptr, "", m_service.get()), hxn::Exception);
}

TEST_F(CatalogE2eTest, AnswersApplyOnTheGameThread)
{
    hxn::ApCatalog catalog(m_session, "", m_service.get());
    server().setCatalogProducts("iOSStore", kTwoProducts);
    ASSERT_TRUE(fetch(catalog, "iOSStore").products);
    ASSERT_EQ(catalog.getProducts().size(), 2u);

    server().setCatalogProducts("iOSStore", R"([{"productId":"only","productType":"CONSUMABLE"}])");
    lang::event::EventQueue* gameQueue = lang::event::EventProcessor::getDefault().getQueue(0);
    ASSERT_NE(gameQueue, nullptr);
    ASSERT_TRUE(pumpUntil([&] { return gameQueue->pendingCount() == 0; }));
    bool answered = false;
    catalog.fetch(
        "iOSStore", [&](const hxn::CatalogService::ProductList&) { answered = true; }, nullptr);
    // The answer reaches the service's own thread, which only posts it: without a pump the list the game
    // holds is the old one.
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (gameQueue->pendingCount() == 0 && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ASSERT_GT(gameQueue->pendingCount(), 0u);
    EXPECT_EQ(catalog.getProducts().size(), 2u);
    ASSERT_TRUE(pumpUntil([&] { return answered; }));
    EXPECT_EQ(catalog.getProducts().size(), 1u);
}

TEST_F(CatalogE2eTest, ProviderCatalogReportsTheStoreView)
{
    hxn::ApCatalog catalog(m_session, "", m_service.get());
    server().setCatalogProducts("iOSStore", kTwoProducts, false);
    ASSERT_TRUE(fetch(catalog, "iOSStore").products);
    hxn::CatalogService::ProductList products = catalog.getProducts();
    products[0].setProviderInfo("Gem", "0,99 €", "A gem", "0.99", "EUR");
    products[1].setProviderInfo("Sword", "1,99 €", "A sword", "", "");

    // Not asked for: nothing is sent.
    catalog.updateCatalog("iOSStore", products, {"s.gone"});
    server().setCatalogProducts("iOSStore", kTwoProducts, true);
    ASSERT_TRUE(fetch(catalog, "iOSStore").products);
    catalog.updateCatalog("iOSStore", {}, {"s.gone"}); // an empty list sends nothing either
    catalog.updateCatalog("iOSStore", products, {"s.gone"});
    ASSERT_TRUE(pumpUntil([&] { return server().cloudRequests(Route::ApCatalogReport).size() == 1; }));
    const auto report = server().cloudRequests(Route::ApCatalogReport);
    EXPECT_FALSE(report[0].hasParam("bundleId"));
    EXPECT_EQ(report[0].body,
              R"({"currencyCode":"EUR","notFoundStoreProductIds":["s.gone"],"products":[)"
              R"({"consumable":true,"storeProductDescription":"A gem","storeProductId":"s.gem",)"
              R"("storeProductName":"Gem","storeProductPrice":"0.99"},)"
              R"({"consumable":false,"storeProductDescription":"A sword","storeProductId":"sword",)"
              R"("storeProductName":"Sword","storeProductPrice":""}]})");

    // Without a currency on the first product the report names its country and the localized prices; the
    // bundle id goes into the body when the catalog has one.
    hxn::ApCatalog named(m_session, "com.x.game", m_service.get());
    ASSERT_TRUE(fetch(named, "iOSStore").products);
    products[0].setProviderInfo("Gem", "0,99 EUR", "A gem", "", "", "FI");
    products[1].setProviderInfo("Sword", "1,99 EUR", "A sword", "1.99", "EUR", "DE");
    named.updateCatalog("iOSStore", products, {});
    // Neither mode on the first product: nothing is sent.
    products[0].setProviderInfo("Gem", "", "A gem", "", "", "FI");
    named.updateCatalog("iOSStore", products, {});
    ASSERT_TRUE(pumpUntil([&] { return server().cloudRequests(Route::ApCatalogReport).size() == 2; }));
    const auto country = server().cloudRequests(Route::ApCatalogReport);
    EXPECT_EQ(country[1].body,
              R"({"bundleId":"com.x.game","countryCode":"FI","notFoundStoreProductIds":[],"products":[)"
              R"({"consumable":true,"storeProductDescription":"A gem","storeProductId":"s.gem",)"
              R"("storeProductName":"Gem","storeProductPrice":"0,99 EUR"},)"
              R"({"consumable":false,"storeProductDescription":"A sword","storeProductId":"sword",)"
              R"("storeProductName":"Sword","storeProductPrice":"1,99 EUR"}]})");
    ASSERT_TRUE(fetch(named, "iOSStore").products); // the service has answered everything sent before
    EXPECT_EQ(server().cloudRequests(Route::ApCatalogReport).size(), 2u);
}

TEST_F(CatalogE2eTest, SharedCatalog)
{
    hxn::Catalog catalog(m_session, "", m_service.get());
    server().setCatalogProducts("", kTwoProducts);
    const Fetched f = fetch(catalog, "");
    ASSERT_TRUE(f.products) << f.error.value_or("");
    EXPECT_EQ(f.products->size(), 2u);
    const auto sent = server().cloudRequests(Route::CatalogProducts);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_TRUE(sent[0].hasParam("provider"));
    EXPECT_FALSE(sent[0].hasParam("clientBundleId"));
    EXPECT_FALSE(catalog.shouldSendUpdate());

    // A 502 keeps the list; a plain-text answer of 200 is an empty catalog.
    server().scriptCloudAnswers(Route::CatalogProducts,
                                {{502, "<html>Bad gateway</html>"}, {200, "no catalog"}});
    const Fetched bad = fetch(catalog, "");
    ASSERT_TRUE(bad.error);
    EXPECT_EQ(*bad.error, "Failed to fetch catalog: HTTP status 502");
    EXPECT_EQ(catalog.getProducts().size(), 2u);
    const Fetched plain = fetch(catalog, "");
    ASSERT_TRUE(plain.products);
    EXPECT_TRUE(plain.products->empty());

    // Offline, from text: answered posted, without a request.
    hxn::Catalog offline(R"({"products":[{"productId":"a","productType":"X"}]})", m_service.get());
    server().clearRequests();
    const Fetched local = fetch(offline, "Simulator");
    ASSERT_TRUE(local.products);
    EXPECT_EQ(local.products->size(), 1u);
    EXPECT_EQ(server().requestCount(), 0u);
    EXPECT_TRUE(hxn::Catalog("not json", m_service.get()).getProducts().empty());
    EXPECT_THROW(hxn::Catalog(R"({"products":[{"productType":"X"}]})", m_service.get()),
                 util::JSON::JSONException);
}

} // namespace
