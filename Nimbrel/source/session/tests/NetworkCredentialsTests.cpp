// Network credentials (provider names, token forms) and the Game Center builder over the local game centre
// service: sign-in views, signatures and errors, repeated, late and replaced handler runs, and a builder
// destroyed while the service still owes an answer.
#include "Nimbrel/source/core/Exception.h"
#include "Nimbrel/source/core/Services.h"
#include "Nimbrel/source/session/GameCenterNetworkCredentialsBuilder.h"
#include "Nimbrel/source/session/NetworkCredentials.h"
#include "Nimbrel/source/tests/RoadTestSupport.h"
#include "Vortel/modules/util/Json.h"
#include "platform/appkit/Facts.h"
#include "platform/appkit/Foundation.h"
#include "platform/appkit/UIKit.h"
#include "platform/gamekit/GameKit.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

namespace
{

// Any number can be stored as a provider and read back; only asking for its name throws. The token
// checks compare whole strings, so member order, quoting and number form are all part of what is
// fixed here.
TEST(NetworkCredentialsTest, ProviderNamesAndTokenForms)
{
    const std::pair<hxn::NetworkProvider, const char*> names[] = {
        {hxn::NetworkProvider::FACEBOOK, "facebook"}, {hxn::NetworkProvider::GAMECENTER, "gamecenter"},
        {hxn::NetworkProvider::DUMMY, "dummy"},       {hxn::NetworkProvider::TAZEL_ACCOUNT, "tazelaccount"},
        {hxn::NetworkProvider::GOOGLE, "google"},
    };
    for (const auto& [provider, name] : names)
        EXPECT_EQ(hxn::NetworkCredentials(provider, "t").getProviderName(), name);
    // Both numbers must be without a name. The constructor and getProvider() keep them as they
    // are, so the refusal comes only when getProviderName() is called.
    for (int outside : {5, -1})
    {
        const hxn::NetworkCredentials odd(hxn::NetworkProvider(outside), "t");
        EXPECT_EQ(int(odd.getProvider()), outside);
        try
        {
            (void)odd.getProviderName();
            // Reached only when nothing was thrown; the failure is recorded and the loop goes on
            // to the next number.
            ADD_FAILURE() << outside << " has a name";
        }
        catch (const hxn::Exception& e)
        {
            EXPECT_STREQ(e.what(), "Invalid network");
        }
    }

    const auto dummy = hxn::NetworkCredentials::createDummy("");
    EXPECT_EQ(dummy.getProvider(), hxn::NetworkProvider::DUMMY);
    EXPECT_EQ(dummy.getToken(), "");
    // The timestamp is 4294967296 + 7 = 4294967303. It does not fit in 32 bits, so a narrowing
    // anywhere on the way into the token would show as 7.
    const auto gc = hxn::NetworkCredentials::createGameCenter("G:1", "com.b", "c2E=", "https://k/p.cer",
                                                              "c2k=", (uint64_t(1) << 32) + 7);
    // The members stand in alphabetical order, not in argument order: the third argument becomes
    // "salt" and the fifth "signature". The timestamp is a bare number without quotes.
    EXPECT_EQ(gc.getToken(), R"({"bundleId":"com.b","playerId":"G:1","publicKeyUrl":"https://k/p.cer",)"
                             R"("salt":"c2E=","signature":"c2k=","timestamp":4294967303})");
    // Sorted by name as well: "code" is the third argument but comes out last, as
    // "serverAuthCode", behind "redirectUri".
    const auto google = hxn::NetworkCredentials::createGoogleWithAuthCode("id", "s", "code", "uri");
    EXPECT_EQ(
        google.getToken(),
        R"({"applicationClientId":"id","clientSecret":"s","redirectUri":"uri","serverAuthCode":"code"})");
}

// Records what the builder delivers on the game thread.
struct Results
{
    std::vector<std::string> tokens;
    std::vector<std::string> errors;
    // The returned function keeps a pointer to this object, so the object must stay where it is
    // for as long as a callback can still run.
    hxn::GameCenterNetworkCredentialsBuilder::SuccessCallback success()
    {
        return [this](const hxn::NetworkCredentials& c)
        {
            EXPECT_EQ(c.getProvider(), hxn::NetworkProvider::GAMECENTER);
            tokens.push_back(c.getToken());
        };
    }
    hxn::GameCenterNetworkCredentialsBuilder::ErrorCallback failure()
    {
        return [this](std::string message) { errors.push_back(std::move(message)); };
    }
    // Counts both kinds of result, so 0 means that neither callback has run.
    size_t count() const { return tokens.size() + errors.size(); }
};

class GameCenterBuilderTest : public roadtest::ScratchTest
{
protected:
    void SetUp() override
    {
        ScratchTest::SetUp();
        // The game centre state is reached through free functions and outlives a single test, so
        // it is cleared both here and in TearDown().
        gk::ResetForTests();
        gk::SetInstalled(true);
        // The application gets the address of a member of this fixture. TearDown() must take it
        // back before the fixture is destroyed.
        ak::Application::Shared().SetKeyWindow(&m_window);
        m_window.SetRootViewController(m_root);
        // These values come back in expectedToken(): the first byte list as the signature "+/8B",
        // the second as the salt "AQIDBA==", both in the standard Base64 alphabet and with
        // padding.
        gk::SetIdentityVerificationForTests(
            {"https://keys.test/k.cer", {0xfb, 0xff, 0x01}, {1, 2, 3, 4}, kTime});
    }
    void TearDown() override
    {
        gk::ResetForTests();
        ak::Application::Shared().SetKeyWindow(nullptr);
        ScratchTest::TearDown();
    }
    // Changes only what the service knows about the player. The handler is not run by this; a test
    // does that itself or calls authenticate() afterwards.
    static void signIn(bool authenticated)
    {
        gk::SetLocalPlayerForTests({authenticated, "Ann", "G:42", false});
    }
    // Lets the service finish everything it was asked, runs what it handed to the main run loop, then
    // delivers what was posted to the game thread.
    static void settle()
    {
        // One round is not enough for a full sign-in. The handler runs in RunOnce() and asks for
        // the signature there, so that answer can only be collected by WaitForCompletions() of a
        // later round.
        for (int i = 0; i < 3; ++i)
        {
            // The order follows the way of an answer: the service's worker first, then the main
            // run loop, then the game thread. Turned round, each hop would need a round of its
            // own.
            gk::WaitForCompletions();
            ak::RunLoop::Main().RunOnce();
            hxn::Services::update();
        }
    }
    // Built with the same createGameCenter() the token form test covers, so the tests here compare
    // the values the builder gathered and not the layout.
    std::string expectedToken() const
    {
        return hxn::NetworkCredentials::createGameCenter("G:42", ak::MainBundleIdentifier(),
                                                         "AQIDBA==", "https://keys.test/k.cer", "+/8B", kTime)
            .getToken();
    }

    // Thirteen digits, too large for 32 bits, so that the value's way through the builder and the
    // JSON text is tested for width too.
    static constexpr uint64_t kTime = 1700000000123ull;
    ak::Window m_window{ak::Rect{{0, 0}, {375, 667}}};
    std::shared_ptr<ak::ViewController> m_root = std::make_shared<ak::ViewController>();
};

TEST_F(GameCenterBuilderTest, AShownSignInViewThenADoneRunGiveOneCredentials)
{
    signIn(false);
    auto view = std::make_shared<ak::ViewController>();
    gk::SetSignInViewForTests(view);
    hxn::GameCenterNetworkCredentialsBuilder builder;
    Results results;
    builder.authenticate(results.success(), results.failure());
    // Only the worker's part is finished here; the main run loop has not turned yet. A view
    // presented at this point would have come from the wrong thread.
    gk::WaitForCompletions();
    EXPECT_EQ(m_root->PresentedViewController(), nullptr) << "never presented from the service's worker";
    settle();
    EXPECT_EQ(m_root->PresentedViewController(), view.get()) << "presented from the key window's root";
    // Showing the view is no outcome: neither callback has run and the request still counts as
    // pending until the handler runs again.
    EXPECT_EQ(results.count(), 0u);
    EXPECT_EQ(builder.getPendingRequestCount(), 1);

    // The player signs in in the view; the service runs the handler again without one, then once more.
    signIn(true);
    // Two runs meet one pending request. The first is enough to answer it, and the second must
    // neither deliver a second token nor lower the count again.
    gk::RunAuthenticateHandlerForTests(nullptr, "");
    gk::RunAuthenticateHandlerForTests(nullptr, "");
    settle();
    ASSERT_EQ(results.tokens.size(), 1u);
    EXPECT_TRUE(results.errors.empty());
    EXPECT_EQ(results.tokens[0], expectedToken());
    // Read back through the parser as well, which shows that the milliseconds survive as an exact
    // integer and not as a rounded or exponent form.
    EXPECT_EQ(util::JSON::parse(results.tokens[0])["timestamp"].toString(false), "1700000000123");
    EXPECT_EQ(builder.getPendingRequestCount(), 0) << "extra runs never drive the count below 0";

    // A later sign-in is served again.
    builder.authenticate(results.success(), results.failure());
    settle();
    EXPECT_EQ(results.tokens.size(), 2u);
    EXPECT_EQ(builder.getPendingRequestCount(), 0);
}

TEST_F(GameCenterBuilderTest, FailuresReachTheErrorCallbackOnce)
{
    struct Case
    {
        bool installed;
        bool signedIn;
        const char* signatureError;
        const char* message;
    };
    // No sign-in view is set in any case. The first has a player who is not signed in, the second
    // reaches the signature and fails there, and in the third the missing installation counts
    // although the player is signed in.
    const Case cases[] = {
        {true, false, "", "Game center disabled."},
        {true, true, "The signature could not be made.", "The signature could not be made."},
        {false, true, "", "Game center disabled."},
    };
    for (const Case& c : cases)
    {
        gk::SetInstalled(c.installed);
        signIn(c.signedIn);
        // Armed only for the second case, whose text must reach the error callback unchanged.
        if (*c.signatureError)
            gk::FailNext("generateIdentityVerificationSignature", c.signatureError);
        hxn::GameCenterNetworkCredentialsBuilder builder;
        Results results;
        builder.authenticate(results.success(), results.failure());
        EXPECT_EQ(results.count(), 0u) << "never inside the call";
        settle();
        EXPECT_TRUE(results.tokens.empty()) << c.message;
        // Comparing the whole list checks the text and also that there was exactly one error.
        EXPECT_EQ(results.errors, std::vector<std::string>{c.message});
        EXPECT_EQ(builder.getPendingRequestCount(), 0) << c.message;
    }
}

TEST_F(GameCenterBuilderTest, ReplacedSignInsAreAnsweredWithTheLaterResult)
{
    signIn(false);
    gk::SetSignInViewForTests(std::make_shared<ak::ViewController>());
    hxn::GameCenterNetworkCredentialsBuilder first, second;
    Results a, b, c;
    first.authenticate(a.success(), a.failure());
    first.authenticate(b.success(), b.failure());  // replaces the handler of the first sign-in
    second.authenticate(c.success(), c.failure()); // and of the first builder
    settle();
    // The service keeps only the last handler, yet the requests whose handlers were replaced stay
    // pending: two in the first builder and one in the second.
    EXPECT_EQ(first.getPendingRequestCount(), 2);
    EXPECT_EQ(second.getPendingRequestCount(), 1);

    signIn(true);
    // One run of the surviving handler has to answer all three requests, across both builders.
    gk::RunAuthenticateHandlerForTests(nullptr, "");
    settle();
    for (Results* r : {&a, &b, &c})
        EXPECT_EQ(r->tokens, std::vector<std::string>{expectedToken()});
    EXPECT_EQ(first.getPendingRequestCount(), 0);
    EXPECT_EQ(second.getPendingRequestCount(), 0);
}

TEST_F(GameCenterBuilderTest, ADestroyedBuilderDeliversNothingAndGoesWhenTheServiceAnswers)
{
    // The count covers all builders of the process, so it is compared with its value at the start
    // and not with 0.
    const int32_t liveBefore = hxn::GameCenterNetworkCredentialsBuilder::getLiveImplCount();
    // Holds the service's worker when the signature is about to be answered, until the builder is gone.
    std::mutex mutex;
    std::condition_variable changed;
    bool asked = false, destroyed = false;
    Results results;
    auto builder = std::make_unique<hxn::GameCenterNetworkCredentialsBuilder>();
    gk::SetSignInViewForTests(std::make_shared<ak::ViewController>());
    signIn(false);
    builder->authenticate(results.success(), results.failure());
    settle(); // a sign-in view: nothing asked yet
    signIn(true);
    // Set only after settle() above, so the hook meets the signature request of the run started
    // below. It captures locals by reference and must have finished before the test returns.
    gk::BeforeNext("generateIdentityVerificationSignature",
                   [&]
                   {
                       std::unique_lock<std::mutex> lock(mutex);
                       asked = true;
                       changed.notify_all();
                       // The condition is tested under the lock, so a wake-up without cause or a
                       // notification sent before the wait does no harm.
                       changed.wait(lock, [&] { return destroyed; });
                   });
    gk::RunAuthenticateHandlerForTests(nullptr, "");
    // The handler runs on the main run loop and asks for the signature.
    EXPECT_TRUE(roadtest::pumpUntil(
        [&]
        {
            ak::RunLoop::Main().RunOnce();
            std::lock_guard<std::mutex> lock(mutex);
            return asked;
        }));
    EXPECT_EQ(builder->getPendingRequestCount(), 1);
    // The worker still stands in the hook, so the signature is surely outstanding when the builder
    // goes.
    builder.reset();
    EXPECT_EQ(hxn::GameCenterNetworkCredentialsBuilder::getLiveImplCount(), liveBefore + 1)
        << "kept while the signature is owed";
    {
        // Set under the same mutex the hook tests it with, and released before the notification so
        // that the worker can take the lock at once.
        std::lock_guard<std::mutex> lock(mutex);
        destroyed = true;
    }
    changed.notify_all();
    settle();
    // The last reference may go a moment after the answer, on another thread, so the count is
    // waited for and not read once.
    EXPECT_TRUE(roadtest::pumpUntil(
        [&] { return hxn::GameCenterNetworkCredentialsBuilder::getLiveImplCount() == liveBefore; }));
    EXPECT_EQ(results.count(), 0u);

    // The service keeps its handler: late runs reach nothing.
    m_root->DismissPresentedViewController();
    gk::RunAuthenticateHandlerForTests(std::make_shared<ak::ViewController>(), "");
    gk::RunAuthenticateHandlerForTests(nullptr, "");
    settle();
    EXPECT_EQ(m_root->PresentedViewController(), nullptr);
    EXPECT_EQ(results.count(), 0u);

    // Destroyed before the handler ran: gone at once.
    signIn(false);
    gk::SetSignInViewForTests(nullptr);
    // Holds the handler back so that the builder is surely destroyed first.
    gk::DelayNext("authenticate", 50);
    builder = std::make_unique<hxn::GameCenterNetworkCredentialsBuilder>();
    builder->authenticate(results.success(), results.failure());
    builder.reset();
    // Checked before anything is pumped: a handler that has not run yet must not keep the
    // builder's inner object alive.
    EXPECT_EQ(hxn::GameCenterNetworkCredentialsBuilder::getLiveImplCount(), liveBefore);
    settle();
    EXPECT_EQ(results.count(), 0u);
}

} // namespace
