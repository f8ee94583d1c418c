// The player's payment service online: a store purchase is accepted only once the services server found it
// in the store's signed receipt (the server keeps the check), a forged receipt fails the purchase, a
// purchase checked while the server answers 5xx waits and is accepted at the next start, one player's
// store transaction is refused to another, and a game playing offline (or out of the services' reach)
// takes the store's purchase as reported.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "Nimbrel/source/core/TaskDispatcher.h"
#include "Nimbrel/source/payment/Payment.h"
#include "Nimbrel/source/payment/tests/PaymentTestSupport.h"
#include "Nimbrel/source/tests/RoadTestSupport.h"
#include "Vortel/modules/net/tests/NetTestSupport.h"
#include "platform/appkit/Facts.h"
#include "platform/appkit/Foundation.h"
#include "platform/store/Payments.h"
#include "tools/player/SdkPayment.h"
#include "tools/testserver/TestServer.h"

namespace sdk_payment_receipt_test
{
constexpr const char* kCatalog = R"({"products":[
    {"productId":"gems","storeProductId":"store.gems","productType":"CONSUMABLE","referencePrice":0.99}]})";

using Route = testserver::TestServer::CloudRoute;

// Two ids name the one product: the game buys and holds gems, while the store, the receipt and the
// server's verdicts speak of store.gems. An expectation has to use the id of the side it looks at.
class SdkPaymentReceiptTest : public roadtest::ScratchTest
{
protected:
    void SetUp() override
    {
        ScratchTest::SetUp();
        server().resetServiceRoutes();
        server().setCatalogProducts("Simulator", R"([{"productId":"gems","productType":"CONSUMABLE"}])");
        // The store of this machine, signing its own receipt (the sandbox's receipt is unfixed again).
        m_store.begin(m_dir, "");
        store::StoreStandIn::ResetForTests();
        // The id has to match storeProductId in kCatalog, which ties the game's gems to what this
        // store sells.
        store::StoreStandIn::SetProducts({paymenttest::storeProduct("store.gems")});
        m_session = roadtest::registeredSession(server().httpsUrl(""));
        ASSERT_TRUE(m_session);
        m_online = Online(m_session);
        ASSERT_TRUE(m_online);
    }
    void TearDown() override
    {
        // The online payment goes first, and its deferred deletions are waited for while the
        // fixture still holds the session it was built on. The rest is undone after that, the base
        // class last.
        m_online.reset();
        hxn::TaskDispatcher::waitForDeferredDeletions();
        m_session.reset();
        server().resetServiceRoutes();
        m_store.end();
        ScratchTest::TearDown();
    }
    static testserver::TestServer& server() { return nettest::server(); }
    // Another session gives another player, which the first test uses. The wait ends on success
    // and on error alike, so the lambdas fill the local while it still lives. The checks are
    // EXPECT because ASSERT needs a function returning void.
    static std::unique_ptr<hxn::Payment> Online(const std::shared_ptr<hxn::IdentitySessionBase>& session)
    {
        auto online = std::make_unique<hxn::Payment>(session, hxn::Payment::CATALOG, "game", "Simulator");
        std::optional<std::string> ready;
        EXPECT_EQ(online->initialize([&](const std::string& name) { ready = name; },
                                     [&](hxn::Payment::ErrorCode, const std::string& m)
                                     { ready = "error " + m; },
                                     [](const hxn::Payment::Info&) {}),
                  hxn::Payment::kStarted);
        EXPECT_TRUE(roadtest::pumpUntil([&] { return ready.has_value(); }));
        return online;
    }
    // The store's turns and the service's pump until the condition holds (false after limitMs).
    static bool PumpUntil(SdkPayment& payment, const std::function<bool()>& condition, int limitMs = 20000)
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(limitMs);
        // The condition is tested before the deadline and before the first turn, so one that
        // already holds returns true without pumping.
        while (!condition())
        {
            if (std::chrono::steady_clock::now() > end)
                return false;
            // The store's events run before the pump, so an answer they hand to the service can be
            // delivered in the same round.
            ak::RunLoop::Main().RunOnce();
            payment.pump();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return true;
    }
    // The game's payment service online, its checks through the online payment, started and ready.
    std::unique_ptr<SdkPayment> Started(hxn::Payment* online)
    {
        auto payment = std::make_unique<SdkPayment>(kCatalog, "", m_dir + "/wallet");
        payment->setCodeService([online] { return online; });
        // Not offline and with an online payment at hand, a purchase goes through the receipt
        // check. A test that wants another way replaces one of these two functions after Started
        // returned.
        payment->setOffline([] { return false; });
        // A failed start fills this too, with an error text, so the wait ends and the comparison
        // with the provider's name shows the message.
        std::optional<std::string> ready;
        EXPECT_EQ(payment->initialize([&](const std::string& provider) { ready = provider; },
                                      [&](int32_t, const std::string& message)
                                      { ready = "error " + message; },
                                      [this](const std::string& product) { m_listened.push_back(product); }),
                  game::Payment::kStarted);
        EXPECT_TRUE(PumpUntil(*payment, [&] { return ready.has_value(); }));
        EXPECT_EQ(ready, "iOSStore");
        return payment;
    }
    // Buys; the answers until the purchase finished (or the limit passed).
    static std::vector<std::string> Buy(SdkPayment& payment, const std::string& productId,
                                        int limitMs = 20000)
    {
        // Shared with the callbacks, because Buy may return at its limit while the purchase is
        // still open; a late answer then still has a live vector to write to.
        auto answers = std::make_shared<std::vector<std::string>>();
        payment.buy(
            productId, [answers](const std::string& id) { answers->push_back("bought " + id); },
            [answers](int32_t code, const std::string&)
            { answers->push_back("error " + std::to_string(code)); },
            [answers](bool succeeded) { answers->push_back(succeeded ? "finished" : "not finished"); });
        // The word is found in both "finished" and "not finished", so the wait ends at the closing
        // callback of either outcome. After "error 6" alone it goes on. The result is not checked,
        // since running into the limit is an expected outcome for a purchase the server left
        // unanswered.
        PumpUntil(
            payment,
            [&] { return !answers->empty() && answers->back().find("finished") != std::string::npos; },
            limitMs);
        return *answers;
    }
    static std::string Vouchers(const SdkPayment& payment)
    {
        std::string text;
        for (const game::PaymentVoucher& voucher : payment.getVouchers())
            text += (text.empty() ? "" : " ") + voucher.productId;
        return text;
    }
    // Lists the receipts the server judged, such as "store.gems:OK". A request met by a scripted
    // 503 or a dropped connection leaves no entry, so an empty text means that no verdict was
    // reached.
    static std::string Results()
    {
        std::string text;
        for (const auto& r : server().checkedReceipts())
            text += (text.empty() ? "" : " ") + r.productId + ":" + r.result;
        return text;
    }

    paymenttest::StoreSandbox m_store;
    std::shared_ptr<hxn::IdentitySessionBase> m_session;
    std::unique_ptr<hxn::Payment> m_online;
    // Products delivered through the listener given to initialize instead of the callbacks of a
    // buy. It belongs to the fixture, so it gathers from all services a test starts.
    std::vector<std::string> m_listened;
};
} // namespace sdk_payment_receipt_test

using sdk_payment_receipt_test::Route;
using sdk_payment_receipt_test::SdkPaymentReceiptTest;

TEST_F(SdkPaymentReceiptTest, AStorePurchaseIsAcceptedOnceTheServerFoundItInTheSignedReceipt)
{
    auto payment = Started(m_online.get());
    EXPECT_EQ(Buy(*payment, "gems"), (std::vector<std::string>{"bought gems", "finished"}));
    EXPECT_EQ(Vouchers(*payment), "gems");
    const auto checked = server().checkedReceipts();
    ASSERT_EQ(checked.size(), 1u);
    EXPECT_EQ(checked[0].result, "OK");
    EXPECT_EQ(checked[0].productId, "store.gems");
    EXPECT_FALSE(checked[0].player.empty());
    EXPECT_EQ(checked[0].bundleId, ak::MainBundleIdentifier());
    EXPECT_TRUE(store::PaymentQueue::DefaultQueue().Transactions().empty()) << "finished at the store";

    // The same store transaction is refused to another player.
    auto other = roadtest::registeredSession(server().httpsUrl(""));
    ASSERT_TRUE(other);
    auto otherOnline = Online(other);
    std::optional<std::string> verdict;
    // The leading 1 in the expected text is the verdict's number, followed by the server's reason.
    // Here the receipt itself is empty.
    ASSERT_EQ(otherOnline->verifyReceipt("", "store.gems", "1",
                                         [&](hxn::Payment::ReceiptVerdict v, const std::string& reason)
                                         { verdict = std::to_string(int(v)) + " " + reason; }),
              hxn::Payment::kStarted);
    ASSERT_TRUE(roadtest::pumpUntil([&] { return verdict.has_value(); }));
    EXPECT_EQ(*verdict, "1 INVALID_RECEIPT");
    // The front request is the first player's purchase check; the empty receipt was sent after it.
    const std::string sent = server().cloudRequests(Route::ReceiptVerify).front().body;
    const auto field = [&](const std::string& name)
    {
        // Skips the quoted name, the colon and the opening quote: for receipt that is 7 + 4 = 11
        // characters. It relies on a compact body whose values hold no escaped quotes.
        const size_t at = sent.find("\"" + name + "\":\"") + name.size() + 4;
        return sent.substr(at, sent.find('"', at) - at);
    };
    // Without this the next wait would end at once on the previous answer.
    verdict.reset();
    // Replays exactly what the first player sent, a receipt already judged OK, so that only the
    // player differs and the refusal is about the claim.
    ASSERT_EQ(otherOnline->verifyReceipt(field("receipt"), field("productId"), field("transactionId"),
                                         [&](hxn::Payment::ReceiptVerdict v, const std::string& reason)
                                         { verdict = std::to_string(int(v)) + " " + reason; }),
              hxn::Payment::kStarted);
    ASSERT_TRUE(roadtest::pumpUntil([&] { return verdict.has_value(); }));
    EXPECT_EQ(*verdict, "1 ALREADY_CLAIMED");
    EXPECT_EQ(Results(), "store.gems:OK store.gems:INVALID_RECEIPT store.gems:ALREADY_CLAIMED");
    otherOnline.reset();
    hxn::TaskDispatcher::waitForDeferredDeletions();
}

TEST_F(SdkPaymentReceiptTest, AForgedReceiptFailsThePurchase)
{
    auto payment = Started(m_online.get());
    // Set before buying, so the check of this purchase carries the unsigned text.
    store::StoreStandIn::SetReceipt("forged receipt");
    EXPECT_EQ(Buy(*payment, "gems"), (std::vector<std::string>{"error 6", "not finished"}));
    EXPECT_EQ(Vouchers(*payment), "");
    EXPECT_EQ(Results(), "store.gems:INVALID_RECEIPT");
    // A refused purchase is also finished at the store, so it does not stay in the queue.
    EXPECT_TRUE(store::PaymentQueue::DefaultQueue().Transactions().empty()) << "finished at the store";
}

TEST_F(SdkPaymentReceiptTest, APurchaseTheServerDidNotAnswerIsAcceptedAtTheNextStart)
{
    // One answer is scripted, so the first check gets the 503 and the check after the restart is
    // judged normally.
    server().scriptCloudAnswers(Route::ReceiptVerify, {{503, "{}"}});
    {
        auto payment = Started(m_online.get());
        // The short limit is the time given for an answer that should not come; the full 20
        // seconds would be spent waiting.
        const auto answers = Buy(*payment, "gems", 1500);
        // The message is built only when the expectation fails, so front is not called on an empty
        // vector.
        EXPECT_TRUE(answers.empty()) << answers.front();
        EXPECT_EQ(server().cloudRequests(Route::ReceiptVerify).size(), 1u);
        EXPECT_EQ(Vouchers(*payment), "");
        EXPECT_EQ(Results(), "");
    }
    // The next start resumes the saved purchase: checked again, accepted, delivered to the listener.
    auto payment = Started(m_online.get());
    // The callbacks of the first buy belong to the service that is gone, so the resumed purchase
    // is heard through the listener.
    ASSERT_TRUE(PumpUntil(*payment, [&] { return !m_listened.empty(); }));
    EXPECT_EQ(m_listened, std::vector<std::string>{"gems"});
    EXPECT_EQ(Vouchers(*payment), "gems");
    EXPECT_EQ(Results(), "store.gems:OK");
}

// Offline, without a session, or with the services out of reach (the connection drops), the game plays
// offline: the store's purchase is taken as reported.
TEST_F(SdkPaymentReceiptTest, OfflineTheStoresPurchaseIsTakenAsReported)
{
    enum class Way
    {
        Offline,
        NoSession,
        Dropped
    };
    for (Way way : {Way::Offline, Way::NoSession, Way::Dropped})
    {
        SCOPED_TRACE(int(way));
        // Each way starts with an empty wallet; a voucher left from the way before would make the
        // list "gems gems". A missing file is no error for remove.
        std::filesystem::remove(m_dir + "/wallet");
        auto payment = Started(m_online.get());
        if (way == Way::Offline)
            payment->setOffline([] { return true; });
        if (way == Way::NoSession)
            payment->setCodeService([] { return static_cast<hxn::Payment*>(nullptr); });
        // A dropped connection counts as out of reach and the purchase is accepted, unlike a 503,
        // which leaves it waiting.
        if (way == Way::Dropped)
        {
            testserver::TestServer::CloudAnswer dropped;
            dropped.drop = true;
            server().scriptCloudAnswers(Route::ReceiptVerify, {dropped});
        }
        EXPECT_EQ(Buy(*payment, "gems"), (std::vector<std::string>{"bought gems", "finished"}));
        EXPECT_EQ(Vouchers(*payment), "gems");
        // The dropped request still reached the server and is counted; the other two ways send
        // none.
        EXPECT_EQ(server().cloudRequests(Route::ReceiptVerify).size(), way == Way::Dropped ? 1u : 0u);
        EXPECT_EQ(Results(), "");
        server().resetServiceRoutes();
    }
}
