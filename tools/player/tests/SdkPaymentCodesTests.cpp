// The player's payment service's reward codes through the SDK's online payment service against the fake
// cloud: without a code service codes are not available; a checked code answers valid and its redemption
// becomes a voucher of the product it grants (a code redeemed without a check is checked first); a code
// redeemed twice or unknown is refused; the wallet file keeps the redeemed voucher for the next start.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

#include "Nimbrel/source/core/TaskDispatcher.h"
#include "Nimbrel/source/payment/Payment.h"
#include "Nimbrel/source/tests/RoadTestSupport.h"
#include "Vortel/modules/net/tests/NetTestSupport.h"
#include "tools/player/SdkPayment.h"
#include "tools/testserver/TestServer.h"

namespace sdk_payment_codes_test
{
constexpr const char* kCatalog = R"({"products":[
    {"productId":"gems","storeProductId":"store.gems","productType":"CONSUMABLE","referencePrice":0.99}]})";
constexpr const char* kProducts =
    R"([{"productId":"gems","productType":"CONSUMABLE"},{"productId":"coins","productType":"CONSUMABLE"}])";

class SdkPaymentCodesTest : public roadtest::ScratchTest
{
protected:
    void SetUp() override
    {
        ScratchTest::SetUp();
        server().resetServiceRoutes();
        server().setCatalogProducts("Simulator", kProducts);
        server().setRewardCode("WELCOME1234", "gems");
        server().setRewardCode("SECOND00000", "coins");
        m_session = roadtest::registeredSession(server().httpsUrl(""));
        ASSERT_TRUE(m_session);
        m_online = std::make_unique<hxn::Payment>(m_session, hxn::Payment::CATALOG, "game", "Simulator");
        std::optional<std::string> ready;
        ASSERT_EQ(m_online->initialize([&](const std::string& name) { ready = name; },
                                       [&](hxn::Payment::ErrorCode, const std::string& m)
                                       { ready = "error " + m; },
                                       [](const hxn::Payment::Info&) {}),
                  hxn::Payment::kStarted);
        ASSERT_TRUE(roadtest::pumpUntil([&] { return ready.has_value(); }));
        ASSERT_TRUE(m_online->isInitialized()) << *ready;
    }
    void TearDown() override
    {
        m_online.reset();
        hxn::TaskDispatcher::waitForDeferredDeletions();
        m_session.reset();
        server().resetServiceRoutes();
        ScratchTest::TearDown();
    }
    static testserver::TestServer& server() { return nettest::server(); }
    std::unique_ptr<SdkPayment> Payment()
    {
        auto payment = std::make_unique<SdkPayment>(kCatalog, "", m_dir + "/wallet");
        hxn::Payment* online = m_online.get();
        payment->setCodeService([online] { return online; });
        return payment;
    }
    // Checks (redeem false) or redeems the code to its one answer: "valid", or "error N text".
    static std::string Send(SdkPayment& payment, bool redeem, const std::string& code)
    {
        std::optional<std::string> answer;
        auto ok = [&] { answer = "valid"; };
        auto error = [&](int32_t failure, const std::string& text)
        { answer = "error " + std::to_string(failure) + " " + text; };
        const int32_t started =
            redeem ? payment.redeemCode(code, ok, error) : payment.verifyCode(code, ok, error);
        if (started != game::Payment::kStarted)
            return "not started " + std::to_string(started);
        if (!roadtest::pumpUntil([&] { return answer.has_value(); }))
            return "no answer";
        return *answer;
    }
    static std::string Vouchers(const SdkPayment& payment)
    {
        std::string text;
        for (const game::PaymentVoucher& voucher : payment.getVouchers())
            text += (text.empty() ? "" : " ") + voucher.id + ":" + voucher.productId;
        return text;
    }

    std::shared_ptr<hxn::IdentitySessionBase> m_session;
    std::unique_ptr<hxn::Payment> m_online;
};
} // namespace sdk_payment_codes_test

using sdk_payment_codes_test::SdkPaymentCodesTest;

TEST_F(SdkPaymentCodesTest, WithoutACodeServiceCodesAreNotAvailable)
{
    SdkPayment payment(sdk_payment_codes_test::kCatalog, "", m_dir + "/wallet");
    for (bool redeem : {false, true})
    {
        EXPECT_EQ(Send(payment, redeem, "WELCOME1234"), "not started 2") << "redeem " << redeem;
    }
    payment.setCodeService([] { return static_cast<hxn::Payment*>(nullptr); });
    EXPECT_EQ(Send(payment, true, "WELCOME1234"), "not started 2") << "a service with no online payment yet";
    EXPECT_EQ(Vouchers(payment), "");
}

TEST_F(SdkPaymentCodesTest, ARedeemedCodeBecomesAVoucherOfTheProductItGrants)
{
    auto payment = Payment();
    struct Case
    {
        bool redeem;
        const char* code;
        const char* answer;
        const char* vouchers;
    };
    const Case cases[] = {
        {false, "NOPE0000000", "error 6 Can't verify reward code", ""},
        {false, "WELCOME1234", "valid", ""},
        {true, "WELCOME1234", "valid", "code-WELCOME1234:gems"},
        {true, "WELCOME1234", "error 6 WELCOME1234", "code-WELCOME1234:gems"},
        // Never checked: checked first, so its voucher is of the right product.
        {true, "SECOND00000", "valid", "code-WELCOME1234:gems code-SECOND00000:coins"},
        {true, "NOPE0000000", "error 6 Can't verify reward code",
         "code-WELCOME1234:gems code-SECOND00000:coins"},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(Send(*payment, c.redeem, c.code), c.answer) << (c.redeem ? "redeem " : "check ") << c.code;
        EXPECT_EQ(Vouchers(*payment), c.vouchers) << c.code;
    }
    // The wallet file keeps the redeemed vouchers for the next start.
    payment.reset();
    SdkPayment again(sdk_payment_codes_test::kCatalog, "", m_dir + "/wallet");
    EXPECT_EQ(Vouchers(again), "code-WELCOME1234:gems code-SECOND00000:coins");
}
