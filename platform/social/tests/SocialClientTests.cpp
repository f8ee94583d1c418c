// The social-network client answers on the pump after the call: initialisation (with a kept session),
// logins that succeed, are cancelled or fail, late answers, and the profile with a field dropped.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/social/SocialClient.h"

namespace
{
// The client is one object for the whole process, so it is reset on both sides of a test to keep
// sessions and queued answers from leaking into the next.
class SocialClientTest : public testing::Test
{
protected:
    void SetUp() override
    {
        client().ResetForTests();
        client().SetAccount({"tok-1", "u-1"}, {{"name", "Ada"}, {"email", "ada@example.com"}});
    }
    void TearDown() override { client().ResetForTests(); }
    static social::SocialClient& client() { return social::SocialClient::Shared(); }
};

TEST_F(SocialClientTest, LoginOutcomesAnswerOnThePumpAfterTheCall)
{
    const struct
    {
        social::LoginOutcome outcome;
        bool loggedIn;
    } cases[] = {{social::LoginOutcome::Succeed, true},
                 {social::LoginOutcome::Cancel, false},
                 {social::LoginOutcome::Fail, false}};
    for (const auto& c : cases)
    {
        // The cases share one test, so the fixture is set up again by hand. Otherwise the login of
        // the first case would still hold in the cancelled one.
        SetUp();
        int initialised = 0, ended = 0;
        client().Initialize([&] { ++initialised; });
        EXPECT_FALSE(client().IsInitialized());
        client().Pump();
        EXPECT_EQ(initialised, 1);
        EXPECT_FALSE(client().IsLoggedIn());
        client().SetLoginOutcome(c.outcome);
        client().LoginWithReadPermissions({"public_profile", "email", "user_friends"}, [&] { ++ended; });
        // Nothing may be answered inside the call itself.
        EXPECT_EQ(ended, 0);
        client().Pump();
        EXPECT_EQ(ended, 1);
        EXPECT_EQ(client().IsLoggedIn(), c.loggedIn);
        EXPECT_EQ(client().CurrentAccessToken().has_value(), c.loggedIn);
    }
    EXPECT_EQ(client().LastPermissions().size(), 3u);
}

TEST_F(SocialClientTest, AKeptSessionShowsOnceInitialisedAndLateAnswersWait)
{
    client().SetStartLoggedIn(true);
    client().SetAnswersLate(true);
    bool done = false;
    client().Initialize([&] { done = true; });
    // The answer is held, so this pump has nothing to run. Releasing only makes it due, and the
    // second pump delivers it.
    client().Pump();
    EXPECT_FALSE(done);
    client().ReleaseLateAnswers();
    client().Pump();
    EXPECT_TRUE(done);
    ASSERT_TRUE(client().IsLoggedIn());
    EXPECT_EQ(client().CurrentAccessToken()->userId, "u-1");
    client().Logout();
    EXPECT_FALSE(client().IsLoggedIn());
}

TEST_F(SocialClientTest, TheProfileHoldsTheFieldsLeft)
{
    client().SetStartLoggedIn(true);
    // A null callback is allowed; the client is still initialised.
    client().Initialize(nullptr);
    client().Pump();
    client().DropProfileField("email");
    std::vector<std::string> seen;
    client().GraphRequest("me?fields=name,email", 0, [&](const social::ProfileFields* fields)
                          { seen.push_back(fields ? std::to_string(fields->size()) + fields->begin()->second : "null"); });
    client().GraphRequest("", 0, [&](const social::ProfileFields* fields) { seen.push_back(fields ? "fields" : "null"); });
    client().Pump();
    // "1Ada" is the field count followed by the first value: with the email dropped, only the name
    // is left. The empty query gets null although a session exists, and both answers come in the
    // order asked.
    EXPECT_EQ(seen, (std::vector<std::string>{"1Ada", "null"}));
}
} // namespace
