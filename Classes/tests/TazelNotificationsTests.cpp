// The remote-notification plug-in: the token as upper-case hex, the payload as JSON written by the SDK's
// writer (every key kept, the alert lifted to "body" and "title", "clicked" only when the player opened
// it), delivered to the registered callback as a copy it owns, and oversized payloads dropped.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "Classes/TazelNotifications.h"
#include "Vortel/modules/util/Json.h"
#include "platform/appkit/UIKit.h"

namespace
{
// The callbacks receive nothing but the text, so what they are given is collected in globals,
// which SetUp empties before each test.
std::vector<std::string> g_Tokens;
std::vector<std::string> g_Payloads;
void OnToken(char* text)
{
    // push_back copies the text into a std::string, so the copy must be taken before the buffer is
    // freed. The callback owns that buffer and has to release it with std::free.
    g_Tokens.push_back(text);
    std::free(text);
}
void OnPayload(char* text)
{
    g_Payloads.push_back(text);
    std::free(text);
}

// Builds {"aps": {"alert": alert, "badge": 3}, "race": "r7"}. A None alert leaves the "alert" key
// out altogether instead of storing an empty value.
ak::Value Payload(const ak::Value& alert)
{
    ak::Value aps = ak::Value::Dictionary();
    if (!alert.IsNone())
        aps.Set("alert", alert);
    aps.Set("badge", ak::Value(3));
    ak::Value payload = ak::Value::Dictionary();
    payload.Set("aps", aps);
    payload.Set("race", ak::Value("r7"));
    return payload;
}

class TazelNotificationsTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // The callbacks, the kept token and the application's state outlive a test, so both are
        // reset before and after each one. Otherwise a token from one test would break the null
        // check in another.
        ResetTazelNotificationsForTests();
        ak::Application::Shared().ResetForTests();
        g_Tokens.clear();
        g_Payloads.clear();
    }
    void TearDown() override
    {
        ResetTazelNotificationsForTests();
        ak::Application::Shared().ResetForTests();
    }
};

TEST_F(TazelNotificationsTest, TheTokenIsUpperCaseHexAndKeptForLaterQueries)
{
    // Each byte gives two digits, so 0x0a becomes "0A" with its leading zero. The conversion
    // stores nothing: the getter still returns null on the next line.
    EXPECT_EQ(TazelNotificationsTokenText(std::string("\x0a\xff", 2)), "0AFF");
    EXPECT_EQ(TazelNotificationsGetDeviceToken(), nullptr);
    auto controller = std::make_shared<TazelNotifications>();
    controller->DidRegisterForRemoteNotifications(ak::Application::Shared(), std::string("\x0a\xff", 2));
    EXPECT_TRUE(g_Tokens.empty()) << "no callback yet";
    char* token = TazelNotificationsGetDeviceToken();
    ASSERT_NE(token, nullptr);
    EXPECT_STREQ(token, "0AFF");
    // The getter hands out a malloc'd copy, which the caller must free.
    std::free(token);
    TazelNotificationsRegister(&OnToken, &OnPayload);
    // Bytes 0x01 and 0x23 give "0123". It is the only entry afterwards, so registering does not
    // replay the token that arrived earlier.
    controller->DidRegisterForRemoteNotifications(ak::Application::Shared(), std::string("\x01\x23", 2));
    EXPECT_EQ(g_Tokens, std::vector<std::string>{"0123"});
}

TEST_F(TazelNotificationsTest, PayloadsBecomeJsonWithTheAlertLifted)
{
    ak::Value titled = ak::Value::Dictionary();
    titled.Set("title", ak::Value("Cake race"));
    const struct
    {
        ak::Value payload;
        bool clicked;
        const char* body;  // null: no "body"
        const char* title; // null: no "title"
    } cases[] = {
        {Payload(ak::Value("Race now")), true, "Race now", nullptr},
        {Payload(titled), false, nullptr, "Cake race"},
        {Payload(ak::Value(5)), false, nullptr, nullptr}, // neither text nor dictionary: no body
        {Payload(ak::Value()), true, nullptr, nullptr},
    };
    for (const auto& c : cases)
    {
        std::string json;
        ASSERT_TRUE(TazelNotificationsPayloadJson(c.payload, c.clicked, &json));
        const util::JSON read = util::JSON::parse(json);
        EXPECT_EQ(read["race"].toString(), "\"r7\"") << json;
        // Payload puts the badge inside "aps", yet it is read at the top level here, while "aps"
        // itself must also remain. toString returns JSON text, which is why strings are compared
        // with their quotes and the number without.
        EXPECT_EQ(read["badge"].toString(), "3") << json;
        EXPECT_TRUE(read.hasKey("aps")) << json;
        EXPECT_EQ(read.hasKey("clicked"), c.clicked) << json;
        EXPECT_EQ(read.hasKey("body"), c.body != nullptr) << json;
        if (c.body != nullptr)
        {
            EXPECT_EQ(read["body"].toString(), std::string("\"") + c.body + "\"");
        }
        EXPECT_EQ(read.hasKey("title"), c.title != nullptr) << json;
    }
    // A text holding quotes and a line break stays one JSON string.
    std::string json;
    ASSERT_TRUE(TazelNotificationsPayloadJson(Payload(ak::Value("say \"hi\"\n}")), false, &json));
    // The expected value is the escaped form, since toString writes the parsed text as JSON again:
    // each quote becomes \" and the line break becomes \n.
    EXPECT_EQ(util::JSON::parse(json)["body"].toString(), "\"say \\\"hi\\\"\\n}\"");
}

TEST_F(TazelNotificationsTest, AReceivedPayloadIsClickedOnlyWhenTheApplicationWasNotActive)
{
    auto controller = std::make_shared<TazelNotifications>();
    // No callback is registered after SetUp, and the payload is not queued for later: the first
    // entry recorded below is "opened".
    controller->DidReceiveRemoteNotification(ak::Application::Shared(), Payload(ak::Value("lost")));
    EXPECT_TRUE(g_Payloads.empty()) << "dropped without a callback";
    TazelNotificationsRegister(&OnToken, &OnPayload);
    // The application has been reset but not yet launched or made active, so this payload counts
    // as opened by the player. The same call after BecomeActive gives one without "clicked".
    controller->DidReceiveRemoteNotification(ak::Application::Shared(), Payload(ak::Value("opened")));
    ak::Application::Shared().Launch(ak::Value::Dictionary());
    ak::Application::Shared().BecomeActive();
    controller->DidReceiveRemoteNotification(ak::Application::Shared(), Payload(ak::Value("seen")));
    // An assertion that stops the test, because the next lines index both entries.
    ASSERT_EQ(g_Payloads.size(), 2u);
    EXPECT_TRUE(util::JSON::parse(g_Payloads[0]).hasKey("clicked"));
    EXPECT_FALSE(util::JSON::parse(g_Payloads[1]).hasKey("clicked"));

    // Over 4 KiB of JSON: dropped.
    controller->DidReceiveRemoteNotification(ak::Application::Shared(), Payload(ak::Value(std::string(5000, 'x'))));
    // The 5000 characters of the alert alone exceed 4096 bytes, so the count stays at 2.
    EXPECT_EQ(g_Payloads.size(), 2u);
    // Registering again replaces both callbacks.
    TazelNotificationsRegister(nullptr, nullptr);
    // A null callback is accepted and the payload is dropped, as it was before the first
    // registration.
    controller->DidReceiveRemoteNotification(ak::Application::Shared(), Payload(ak::Value("x")));
    EXPECT_EQ(g_Payloads.size(), 2u);
}
} // namespace
