// The attribution bridge with a recording adapter class, against the session configuration of the local
// test server over HTTPS.
#include "Nimbrel/source/apptrack/AppTrack.h"
#include "Nimbrel/source/tests/RoadTestSupport.h"
#include "Vortel/modules/lang/EventProcessor.h"
#include "Vortel/modules/net/tests/NetTestSupport.h"

#include <gtest/gtest.h>

namespace
{

// Shared between a test and its adapters, so the recorded lines outlive the bridge that caused
// them. The default is read when the bridge asks, so a test may change it between bridges.
struct Calls
{
    std::vector<std::string> lines;
    bool enabledByDefault = true;
};

// Turns each message of the bridge into one line of text, so a test can compare content and order
// with plain strings.
class RecordingAdapter : public hxn::AppTrackAdapter
{
public:
    explicit RecordingAdapter(std::shared_ptr<Calls> calls) : m_calls(std::move(calls)) {}
    bool isEnabledByDefault() override { return m_calls->enabledByDefault; }
    void load(const std::string& appToken, const std::string& publisherId, bool debugMode) override
    {
        // The word "debug" is added only in debug mode, which lets one line show all three
        // arguments.
        m_calls->lines.push_back("load " + appToken + " " + publisherId + (debugMode ? " debug" : ""));
    }
    void event(const std::string& token) override { m_calls->lines.push_back("event " + token); }
    void sale(const std::string& saleToken, const std::string& amount, const std::string& currency) override
    {
        m_calls->lines.push_back("sale " + saleToken + " " + amount + " " + currency);
    }
    void saleWithReceipt(const std::string& saleToken, const std::string& amount, const std::string& currency,
                         const std::vector<uint8_t>& receipt, const std::string& transactionId) override
    {
        // The receipt bytes are written as characters: 'r', 'c', 'p' shows up as "rcp".
        m_calls->lines.push_back("saleWithReceipt " + saleToken + " " + amount + " " + currency + " " +
                                 std::string(receipt.begin(), receipt.end()) + " " + transactionId);
    }

private:
    std::shared_ptr<Calls> m_calls;
};

class AppTrackE2eTest : public roadtest::ScratchTest
{
protected:
    void SetUp() override
    {
        ScratchTest::SetUp();
        server().resetServiceRoutes();
        server().setAccessToken("token-1");
        server().clearRequests();
        m_calls = std::make_shared<Calls>();
    }
    // The registry of adapter classes is process-wide, so all three names are taken out even if
    // the test registered none of them; removing an absent name does nothing.
    void TearDown() override
    {
        hxn::unregisterAppTrackAdapterClass("RecSdk");
        hxn::unregisterAppTrackAdapterClass("AdjustSdk");
        hxn::unregisterAppTrackAdapterClass("adjustSdk");
        server().resetServiceRoutes();
        ScratchTest::TearDown();
    }
    static testserver::TestServer& server() { return nettest::server(); }
    std::shared_ptr<hxn::Session> session()
    {
        return roadtest::makeSession(server().httpsUrl(""), "token-1");
    }
    // The factory captures the shared record and not the fixture, and all adapters made from it
    // write into the same lines.
    void registerAdapter(const std::string& className)
    {
        auto calls = m_calls;
        hxn::registerAppTrackAdapterClass(className,
                                          [calls] { return std::make_shared<RecordingAdapter>(calls); });
    }
    static size_t configRequests() { return server().requests("/configuration/1.0/sessions/my").size(); }
    // A refused SDK makes no call on the adapter, so the log line is the only sign a test can wait
    // for. The text has to match the bridge's message exactly.
    static bool ignored(roadtest::LogRecorder& recorder, const std::string& name)
    {
        return recorder.has("AppTrack", "Ignoring " + name + " SDK as configured by session configuration");
    }
    // Raises the event as a payment provider would and runs one update to deliver it. The 1L is
    // the transaction state, which the bridge does not look at.
    static void purchase(const std::string& amount, const std::string& tx)
    {
        lang::event::EventProcessor::getDefault().enqueue(0, 0.0f, hxn::purchaseTrackingEvent(), amount,
                                                          std::string("USD"), 1L,
                                                          std::vector<uint8_t>{'r', 'c', 'p'}, tx);
        hxn::Services::update();
    }
    std::shared_ptr<Calls> m_calls;
};

hxn::AppTrack::Params params(const std::string& name)
{
    return {name, "pub", "app-token"};
}

TEST_F(AppTrackE2eTest, AdjustLoadsAtOnceWithoutAskingTheConfiguration)
{
    {
        // Made before any class is registered, so load, event and sale all find no adapter.
        hxn::AppTrack inert(session(), params("Adjust"), false);
        inert.trackEventToken("t");
        inert.trackSale("1.0", "USD");
    }
    EXPECT_TRUE(m_calls->lines.empty()) << "no adapter class: nothing happens";
    registerAdapter("AdjustSdk");
    hxn::AppTrack bridge(session(), params("Adjust"), true);
    // Checked without pumping: for this name the load has already happened when the constructor
    // returns.
    ASSERT_EQ(m_calls->lines.size(), 1u);
    EXPECT_EQ(m_calls->lines[0], "load app-token pub debug");
    EXPECT_EQ(configRequests(), 0u);

    // Another case is another name: it takes the configuration path with its own key.
    server().setConfigurationBody(R"({"config":{"adjustEnabled":"true"}})");
    registerAdapter("adjustSdk");
    m_calls->lines.clear();
    hxn::AppTrack lower(session(), params("adjust"), false);
    // Still empty right after construction, since the configuration's answer can only arrive
    // during the pump.
    EXPECT_TRUE(m_calls->lines.empty());
    ASSERT_TRUE(roadtest::pumpUntil([&] { return !m_calls->lines.empty(); }));
    EXPECT_EQ(configRequests(), 1u);
    EXPECT_EQ(m_calls->lines, (std::vector<std::string>{"load app-token pub"}));
}

TEST_F(AppTrackE2eTest, TheConfigurationValueDecidesWithTheAdaptersDefault)
{
    registerAdapter("RecSdk");
    struct Case
    {
        bool enabledByDefault;
        const char* body;
        bool loads;
    };
    // With the default on, only false keeps the SDK out; with the default off, only true lets it
    // in. JSON booleans count like the words "true" and "false", while "TRUE" and the number 1 do
    // not count as true.
    const Case cases[] = {
        {true, R"({"config":{"RecEnabled":"true"}})", true},
        {true, R"({"config":{}})", true},
        {true, R"({"config":{"RecEnabled":"yes"}})", true},
        {true, R"({"config":{"RecEnabled":false}})", false},
        {false, R"({"config":{"RecEnabled":true}})", true},
        {false, R"({"config":{"RecEnabled":"TRUE"}})", false},
        {false, R"({"config":{"RecEnabled":1}})", false},
    };
    for (const Case& c : cases)
    {
        // The lines are shared by all the adapters, so a load from the previous case would
        // otherwise be taken for this one's.
        m_calls->lines.clear();
        m_calls->enabledByDefault = c.enabledByDefault;
        server().setConfigurationBody(c.body);
        roadtest::LogRecorder recorder;
        {
            // The inner scope ends the bridge with its case, so the configuration it holds is let
            // go before the next body is set.
            hxn::AppTrack bridge(session(), params("Rec"), false);
            // Waits for either outcome, the load or the refusal, so a wrong decision shows in the
            // check below and not as a timeout.
            ASSERT_TRUE(
                roadtest::pumpUntil([&] { return !m_calls->lines.empty() || ignored(recorder, "Rec"); }));
            EXPECT_EQ(!m_calls->lines.empty() && m_calls->lines[0] == "load app-token pub", c.loads)
                << c.body;
        }
        EXPECT_EQ(ignored(recorder, "Rec"), !c.loads) << c.body;
    }
}

TEST_F(AppTrackE2eTest, AFailedFetchIsLoggedAndLoadsNothing)
{
    // With a class registered, the empty record at the end proves that nothing was loaded and not
    // merely that no adapter existed.
    registerAdapter("RecSdk");
    server().setConfigurationBody("not json", 500);
    roadtest::LogRecorder recorder;
    hxn::AppTrack bridge(session(), params("Rec"), false);
    // Only the start of the message is fixed, as the rest is the configuration's own error text.
    // The closing space belongs to the bridge's format.
    const auto logged = [&]
    {
        for (const auto& e : recorder.entries())
            if (e.tag == "AppTrack" && e.level == lang::log::ERROR &&
                e.message.rfind("Fetching configuration failed for Rec. Error Message: ", 0) == 0 &&
                e.message.back() == ' ')
                return true;
        return false;
    };
    ASSERT_TRUE(roadtest::pumpUntil(logged));
    EXPECT_TRUE(m_calls->lines.empty());
}

TEST_F(AppTrackE2eTest, EventsSalesAndPurchasesReachEnrolledAdapters)
{
    registerAdapter("AdjustSdk");
    auto first = std::make_unique<hxn::AppTrack>(session(), params("Adjust"), false);
    auto second = std::make_unique<hxn::AppTrack>(session(), params("Adjust"), false);
    // Both bridges loaded in their constructors; those two lines are dropped so that the checks
    // below see only events and sales.
    m_calls->lines.clear();

    first->trackEvent(3);
    EXPECT_TRUE(m_calls->lines.empty()) << "no token for the event";
    first->setEventTokens({{3, "tok3"}});
    first->trackEvent(3);
    // A token for event 3 alone does not enrol the bridge; only event 0 does.
    EXPECT_EQ(hxn::AppTrackSdk::purchaseTrackingCount(), 0u);
    purchase("0.990000", "tx-0");
    EXPECT_EQ(m_calls->lines, (std::vector<std::string>{"event tok3"})) << "not enrolled without event 0";

    m_calls->lines.clear();
    first->setEventTokens({{0, "sale-a"}});
    first->setEventTokens({{0, "sale-b"}, {3, "tok3"}});
    second->setEventTokens({{0, "sale-c"}});
    // Three sale tokens were set but two bridges enrolled: the first bridge's second token
    // replaced its earlier one.
    EXPECT_EQ(hxn::AppTrackSdk::purchaseTrackingCount(), 2u);
    first->trackSale("2.5", "EUR");
    purchase("1.990000", "tx-1");
    // One line for the direct sale, which goes to the first bridge alone, and two for the
    // purchase, which goes to both.
    ASSERT_EQ(m_calls->lines.size(), 3u);
    EXPECT_EQ(m_calls->lines[0], "sale sale-b 2.5 EUR");
    // The enrolled bridges are kept in order of their addresses, which differs from run to run, so
    // the two receipt lines are sorted before they are compared.
    std::vector<std::string> receipts(m_calls->lines.begin() + 1, m_calls->lines.end());
    std::sort(receipts.begin(), receipts.end());
    EXPECT_EQ(receipts, (std::vector<std::string>{"saleWithReceipt sale-b 1.990000 USD rcp tx-1",
                                                  "saleWithReceipt sale-c 1.990000 USD rcp tx-1"}));

    m_calls->lines.clear();
    // Destroying the bridges is what ends their enrolment; no other call is needed.
    first.reset();
    second.reset();
    EXPECT_EQ(hxn::AppTrackSdk::purchaseTrackingCount(), 0u);
    purchase("3.000000", "tx-2");
    EXPECT_TRUE(m_calls->lines.empty()) << "no purchase after the bridges are gone";
}

TEST_F(AppTrackE2eTest, ABridgeGoneBeforeTheAnswerIsNotCalledBack)
{
    registerAdapter("RecSdk");
    server().setConfigurationBody(R"({"config":{"RecEnabled":"true"}})");
    roadtest::LogRecorder recorder;
    // A second bridge keeps the shared configuration (and the pending answers) alive; its own answer,
    // asked last, comes after the gone bridge's.
    auto keeper = std::make_unique<hxn::AppTrack>(session(), params("Other"), false);
    {
        // Destroyed without a pump in between, so its question is still unanswered when it goes.
        hxn::AppTrack gone(session(), params("Rec"), false);
    }
    auto last = std::make_unique<hxn::AppTrack>(session(), params("Last"), false);
    // "Other" and "Last" have no adapter class and no key in the body, so both end as ignored.
    // Their log lines mark that the answers before and after the gone bridge's have been
    // delivered.
    ASSERT_TRUE(roadtest::pumpUntil([&] { return ignored(recorder, "Other") && ignored(recorder, "Last"); }));
    // A few more updates give a late callback the chance to show itself.
    for (int i = 0; i < 5; ++i)
        hxn::Services::update();
    // The body enables "Rec", so a callback that still reached the gone bridge would have left a
    // load line.
    EXPECT_TRUE(m_calls->lines.empty());
}

} // namespace
