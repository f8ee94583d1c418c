// The player's payment service over the SDK's local payment service and the store stand-in: a purchase the
// store completes becomes a voucher that outlives the service until the game consumes it, a damaged wallet
// file is kept aside, a purchase that cannot start still ends (on the next pump, never inside the call),
// and the store's answer after the service went reaches nothing.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "Nimbrel/source/payment/tests/PaymentTestSupport.h"
#include "Vortel/modules/io/StorageRoots.h"
#include "platform/appkit/Foundation.h"
#include "platform/store/Payments.h"
#include "tools/player/SdkPayment.h"

namespace sdk_payment_test
{
namespace fs = std::filesystem;

constexpr const char* kCatalog = R"({"products":[
    {"productId":"coins","storeProductId":"store.coins","productType":"CONSUMABLE","referencePrice":0.99},
    {"productId":"unlock","storeProductId":"store.unlock","productType":"NONCONSUMABLE","referencePrice":4.99}]})";

// Each test works in a fresh folder under /tmp. The application data root is shared by the whole
// process, so it is saved in SetUp and put back in TearDown.
class SdkPaymentTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // mkdtemp writes the final name over the X characters, so this has to be a writable array
        // and not a pointer to a literal.
        char folder[] = "/tmp/torvo-sdkpayment-XXXXXX";
        ASSERT_NE(::mkdtemp(folder), nullptr);
        m_dir = folder;
        m_savedAppData = io::getAppDataRoot();
        fs::create_directories(m_dir + "/appdata");
        io::setAppDataRoot(m_dir + "/appdata");
        m_store.begin(m_dir, "receipt");
        store::StoreStandIn::SetProducts(
            {paymenttest::storeProduct("store.coins"), paymenttest::storeProduct("store.unlock", "4.99")});
        // Only the path is set; no wallet file exists until a test or a service writes one.
        m_wallet = m_dir + "/wallet";
    }
    void TearDown() override
    {
        // Lets work still queued run while the store sandbox and the folder are there.
        paymenttest::pumpFrames();
        m_store.end();
        io::setAppDataRoot(m_savedAppData);
        std::error_code code;
        // The overload with an error code does not throw, so a folder that cannot be removed does
        // not break the teardown.
        fs::remove_all(m_dir, code);
    }
    // The store's turns and the service's pump until the condition holds (a hang guard of 20 s).
    static bool PumpUntil(SdkPayment& payment, const std::function<bool()>& condition)
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        // A condition that already holds returns before any turn is run.
        while (!condition())
        {
            if (std::chrono::steady_clock::now() > end)
                return false;
            ak::RunLoop::Main().RunOnce();
            payment.pump();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return true;
    }
    // A service over the catalog, started and ready.
    std::unique_ptr<SdkPayment> Started()
    {
        auto payment = std::make_unique<SdkPayment>(kCatalog, "", m_wallet);
        // Set by success and by error alike; an error text then fails the comparison with the
        // provider's name below.
        std::optional<std::string> ready;
        EXPECT_EQ(payment->initialize([&](const std::string& provider) { ready = provider; },
                                      [&](int32_t, const std::string& message) { ready = "error " + message; },
                                      [](const std::string&) {}),
                  game::Payment::kStarted);
        EXPECT_TRUE(PumpUntil(*payment, [&] { return ready.has_value(); }));
        EXPECT_EQ(ready, "iOSStore");
        return payment;
    }
    // Buys and pumps until the purchase ended; the answers in the order they came.
    static std::vector<std::string> Buy(SdkPayment& payment, const std::string& productId)
    {
        // The callbacks refer to this local vector, which suits a purchase that ends within the
        // call. A test that leaves a payment waiting calls buy itself.
        std::vector<std::string> answers;
        payment.buy(
            productId, [&](const std::string& id) { answers.push_back("bought " + id); },
            [&](int32_t code, const std::string& message) {
                answers.push_back("error " + std::to_string(code) + " " + message);
            },
            [&](bool succeeded) { answers.push_back(succeeded ? "finished" : "not finished"); });
        // Matches "finished" and "not finished", the closing callback of either outcome, so a
        // "bought" or "error" answer alone does not end the wait.
        EXPECT_TRUE(PumpUntil(payment, [&] { return !answers.empty() && answers.back().find("finished") != std::string::npos; }));
        return answers;
    }
    // Marks vouchers that are not consumable, so one of each product reads "coins
    // unlock(lasting)".
    static std::string Vouchers(const SdkPayment& payment)
    {
        std::string text;
        for (const game::PaymentVoucher& voucher : payment.getVouchers())
            text += (text.empty() ? "" : " ") + voucher.productId + (voucher.consumable ? "" : "(lasting)");
        return text;
    }

    std::string m_dir;
    std::string m_savedAppData;
    std::string m_wallet;
    paymenttest::StoreSandbox m_store;
};

TEST_F(SdkPaymentTest, AStorePurchaseBecomesAVoucherThatOutlivesTheServiceUntilConsumed)
{
    {
        auto payment = Started();
        // ASSERT, because the next line reads the second product.
        ASSERT_EQ(payment->getProducts().size(), 2u);
        EXPECT_EQ(payment->getProducts()[1].type, 1) << "not consumable";
        EXPECT_TRUE(payment->canBuy());
        EXPECT_EQ(Buy(*payment, "coins"), (std::vector<std::string>{"bought coins", "finished"}));
        EXPECT_EQ(Buy(*payment, "unlock"), (std::vector<std::string>{"bought unlock", "finished"}));
        EXPECT_EQ(Vouchers(*payment), "coins unlock(lasting)");
        bool fetched = false;
        ASSERT_EQ(payment->fetchWallet([&] { fetched = true; }, nullptr), game::Payment::kStarted);
        EXPECT_FALSE(fetched) << "answered in the pump, not inside the call";
        payment->pump();
        EXPECT_TRUE(fetched);
    }
    // The player stops before the game consumed anything: the next start holds both vouchers.
    auto again = std::make_unique<SdkPayment>(kCatalog, "", m_wallet);
    // Read without initialize: the constructor alone loads the wallet file.
    EXPECT_EQ(Vouchers(*again), "coins unlock(lasting)");
    // A voucher is consumed by its own id, not by the product's.
    const std::string coinsVoucher = again->getVouchers()[0].id;
    bool consumed = false;
    again->consumeVoucher(coinsVoucher, [&] { consumed = true; }, nullptr);
    again->pump();
    EXPECT_TRUE(consumed);
    // The service goes before a new one reads the file, so the last line sees what was saved and
    // not what was held in memory.
    again.reset();
    EXPECT_EQ(Vouchers(SdkPayment(kCatalog, "", m_wallet)), "unlock(lasting)");
}

TEST_F(SdkPaymentTest, WhatCannotStartStillAnswersOnTheNextPump)
{
    auto payment = Started();
    std::vector<std::string> answers;
    // The return value tells at once that nothing started, yet the callbacks are still owed and
    // come with the pump.
    EXPECT_NE(payment->buy(
                  "nothing", [&](const std::string&) { answers.push_back("bought"); },
                  [&](int32_t code, const std::string& message) {
                      answers.push_back("error " + std::to_string(code) + " " + message);
                  },
                  [&](bool succeeded) { answers.push_back(succeeded ? "finished" : "not finished"); }),
              game::Payment::kStarted);
    EXPECT_TRUE(answers.empty());
    // Queued behind the answers of the failed buy, so one pump delivers all three in the order of
    // the calls: the buy's error, its closing callback, then the voucher's error.
    payment->consumeVoucher("v0", [&] { answers.push_back("consumed"); },
                            [&](int32_t code, const std::string& message) {
                                answers.push_back("error " + std::to_string(code) + " " + message);
                            });
    payment->pump();
    EXPECT_EQ(answers, (std::vector<std::string>{"error 6 no such product: nothing", "not finished",
                                                 "error 6 no such voucher: v0"}));
    EXPECT_EQ(payment->redeemCode("CODE", nullptr, nullptr), 2) << "codes need the online service";
}

TEST_F(SdkPaymentTest, ADamagedWalletFileIsKeptAsideAndTheWalletStartsEmpty)
{
    // JSON cut off in the middle. The temporary stream closes at the end of the statement, so the
    // text is on disk before Started builds the service that reads it.
    std::ofstream(m_wallet) << "{\"vouchers\":[{\"id\":";
    auto payment = Started();
    EXPECT_EQ(Vouchers(*payment), "");
    EXPECT_TRUE(fs::exists(m_wallet + ".damaged"));
    // Buying after the damage shows that the wallet path can be written again; the comparison at
    // the end shows that this left the copy set aside unchanged.
    EXPECT_EQ(Buy(*payment, "coins"), (std::vector<std::string>{"bought coins", "finished"}));
    EXPECT_EQ(Vouchers(SdkPayment(kCatalog, "", m_wallet)), "coins") << "the new file is whole";
    std::ifstream damaged(m_wallet + ".damaged");
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(damaged), {}), "{\"vouchers\":[{\"id\":");
}

TEST_F(SdkPaymentTest, TheStoresAnswerAfterTheServiceWentReachesNothing)
{
    auto payment = Started();
    // Set before buying, so that the payment stays open at the store until CompletePayment is
    // called.
    store::StoreStandIn::SetPaymentOutcome(store::StoreStandIn::Outcome::Wait);
    bool heard = false;
    payment->buy(
        "coins", [&](const std::string&) { heard = true; }, [&](int32_t, const std::string&) { heard = true; },
        [&](bool) { heard = true; });
    paymenttest::pumpFrames();
    payment->pump();
    EXPECT_FALSE(heard) << "the store leaves the payment waiting";
    // The service goes with its purchase still open, so the completion below comes when there is
    // no receiver.
    payment.reset();
    // Has to succeed, as it shows that a payment really was waiting; otherwise the silence
    // afterwards would prove nothing.
    ASSERT_TRUE(store::StoreStandIn::CompletePayment("store.coins", true));
    paymenttest::pumpFrames(20);
    EXPECT_FALSE(heard);
}
} // namespace sdk_payment_test
