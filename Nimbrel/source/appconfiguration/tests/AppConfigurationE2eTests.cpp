// The remote configuration against the fake cloud over HTTPS, whose answers are signed by OpenSSL: a
// signed document is accepted, a tampered or padded one refused, and unreadable answers are reported.
#include "Nimbrel/source/appconfiguration/AppConfiguration.h"
#include "Nimbrel/source/core/Variant.h"
#include "Nimbrel/source/session/Session.h"
#include "Nimbrel/source/tests/RoadTestSupport.h"
#include "Vortel/modules/net/tests/NetTestSupport.h"
#include "Vortel/modules/util/Json.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

namespace
{

using Route = testserver::TestServer::CloudRoute;
using hxn::AppConfiguration;
using roadtest::pumpUntil;

// What one fetch reported. An empty document still counts as an answer, because done() asks
// whether the optional is set and not what it holds.
struct Outcome
{
    std::optional<std::string> document;
    std::optional<int> error;
    std::string message;
    bool done() const { return document || error; }
};

// Three secret lengths, each with and without line breaks, make six comparisons of the client's
// signature with the test server's.
TEST(AppConfigurationSignature, MatchesTheServersSigningForEverySecretLength)
{
    for (const std::string& secret : {std::string(20, 's'), std::string(32, 't'), std::string(40, 'u')})
        for (const bool lineBreaks : {false, true})
        {
            const util::JSON answer =
                util::JSON::parse(testserver::TestServer::signedConfiguration(R"({"a":[1,2,3],"b":"text"})", secret,
                                                                              lineBreaks));
            // The signature covers the configuration text exactly as it stands in the answer,
            // still encoded and with its line breaks, so the client has to sign that text before
            // it decodes it.
            EXPECT_EQ(AppConfiguration::expectedSignature(secret, answer["configuration"].getString()),
                      answer["signature"].getString())
                << secret.size() << " " << lineBreaks;
        }
    EXPECT_TRUE(AppConfiguration::signaturesMatch("abc", "abc"));
    EXPECT_FALSE(AppConfiguration::signaturesMatch("abc", "abd"));
    // A longer signature that begins with the right one must fail too: the comparison takes in the
    // length and not just the common part.
    EXPECT_FALSE(AppConfiguration::signaturesMatch("abc", "abc="));
    EXPECT_FALSE(AppConfiguration::signaturesMatch("abc", ""));
}

class AppConfigurationE2eTest : public roadtest::ScratchTest
{
protected:
    // The server's state can outlast a test, so scripted routes and recorded requests are cleared
    // before use. The access token set on the server has to equal the one the session is made
    // with.
    void SetUp() override
    {
        ScratchTest::SetUp();
        server().resetServiceRoutes();
        server().clearRequests();
        server().setAccessToken("config-token");
        session = roadtest::makeSession(server().httpsUrl(""), "config-token");
        configuration = std::make_unique<AppConfiguration>(session);
    }
    void TearDown() override
    {
        // Searches all recorded log entries for the access token and the signing secret, so a
        // fetch that logs either fails its test here even when its own checks passed. The plain
        // word "secret" in a log message is enough to fail as well.
        for (const auto& entry : log.entries())
            for (const char* secret : {"config-token", "secret"})
                EXPECT_EQ(entry.message.find(secret), std::string::npos) << entry.message;
        // Released in the reverse of the order in SetUp, since the configuration was made from the
        // session.
        configuration.reset();
        session.reset();
        server().resetServiceRoutes();
        ScratchTest::TearDown();
    }
    static testserver::TestServer& server() { return nettest::server(); }
    // Runs one fetch to its end. Both callbacks write into the local outcome by reference, which
    // is why the method pumps until one of them has run before it returns. When pumpUntil reports
    // false, the test fails and the outcome comes back with neither value set.
    Outcome fetch()
    {
        Outcome outcome;
        configuration->fetch([&](const std::string& d) { outcome.document = d; },
                             [&](AppConfiguration::ErrorCode code, const std::string& message)
                             {
                                 outcome.error = int(code);
                                 outcome.message = message;
                             });
        EXPECT_FALSE(outcome.done()) << "never inside the call";
        EXPECT_TRUE(pumpUntil([&] { return outcome.done(); }));
        return outcome;
    }
    // A scripted answer of the route.
    static void answerWith(const std::string& body, int status = 200)
    {
        server().scriptCloudAnswers(Route::AppConfig, {{status, body, 0, false}});
    }

    // A member of the fixture, so it exists before SetUp runs and still holds its entries when
    // TearDown searches them.
    roadtest::LogRecorder log;
    std::shared_ptr<hxn::Session> session;
    std::unique_ptr<AppConfiguration> configuration;
};

TEST_F(AppConfigurationE2eTest, ASignedDocumentIsAcceptedWithTheProfileSent)
{
    server().setAppConfiguration(R"({"difficulty":"hard","levels":[1,2,3]})");
    session->setVariable("level", hxn::Variant(int64_t(3)));
    const Outcome accepted = fetch();
    EXPECT_EQ(accepted.document, std::optional<std::string>(R"({"difficulty":"hard","levels":[1,2,3]})"))
        << accepted.message;
    const auto sent = server().cloudRequests(Route::AppConfig);
    // Exact because SetUp cleared the recorded requests: one fetch sends one request.
    ASSERT_EQ(sent.size(), 1u);
    // The session variable set above as an integer has to arrive as the bare number 3 under "app",
    // not as a quoted string.
    EXPECT_EQ(sent[0].body, R"({"request":{"variables":{"app":{"level":3}}}})");
    EXPECT_EQ(sent[0].path, "/configmaster/1/apps/app1/config");

    // An error status with a signed document is still a success; line breaks are signed and skipped.
    answerWith(testserver::TestServer::signedConfiguration(std::string(100, 'x'), "secret", true), 503);
    EXPECT_EQ(fetch().document, std::optional<std::string>(std::string(100, 'x')));
    answerWith(testserver::TestServer::signedConfiguration("", "secret"));
    EXPECT_EQ(fetch().document, std::optional<std::string>(""));
    // The fake cloud's answers here are the fuzz target's starting inputs.
    roadtest::writeAnswerCorpus(server().answers("/configmaster/"), "app_configuration", "signed");
}

TEST_F(AppConfigurationE2eTest, TamperedPaddedAndUnreadableAnswersAreRefused)
{
    const std::string signedAnswer = testserver::TestServer::signedConfiguration(R"({"coins":100})", "secret");
    const util::JSON answer = util::JSON::parse(signedAnswer);
    const std::string configurationText = answer["configuration"].getString();
    const std::string signature = answer["signature"].getString();
    std::string tampered = configurationText;
    // Swaps the third character for another letter: 'A' becomes 'B' and anything else becomes 'A',
    // so the text differs in every case. The length stays the same, and only the signature check
    // can tell.
    tampered[2] = tampered[2] == 'A' ? 'B' : 'A';
    // Builds an answer from any text and signature, so a case can pair a genuine half with a
    // changed one.
    const auto body = [](const std::string& c, const std::string& s)
    {
        util::JSON b(util::JSON::Type::Object);
        b["configuration"] = c;
        b["signature"] = s;
        return b.toString(false);
    };
    // One refused answer and the error it must give. A case without a message only demands that
    // the error carries some text.
    struct Case
    {
        const char* name;
        std::string body;
        int code;
        std::string message;
    };
    // The codes show the order of the checks. A wrong signature gives SignatureMismatch before the
    // text is decoded. The "ab+c" case signs its own bad text, so it passes that check and fails
    // in the decoder with RequestFailed; 43 is the character code of '+'.
    const Case cases[] = {
        {"one byte tampered", body(tampered, signature), AppConfiguration::SignatureMismatch, "Signature didn't match"},
        {"a padded signature", body(configurationText, signature + "="), AppConfiguration::SignatureMismatch,
         "Signature didn't match"},
        {"another app's secret",
         testserver::TestServer::signedConfiguration(R"({"coins":100})", "other"), AppConfiguration::SignatureMismatch,
         "Signature didn't match"},
        {"a '+' after the match", body("ab+c", AppConfiguration::expectedSignature("secret", "ab+c")),
         AppConfiguration::RequestFailed, "BaseN::decode: Bad character in input: 43"},
        {"no signature", R"({"configuration":"x"})", AppConfiguration::RequestFailed, ""},
        {"not JSON", "<html>", AppConfiguration::RequestFailed, ""},
        {"a number", R"({"configuration":1,"signature":"s"})", AppConfiguration::RequestFailed,
         "Expected type: String, got: Number"},
    };
    // All cases go through the same AppConfiguration object, so a refusal must also leave it able
    // to fetch again.
    for (const Case& c : cases)
    {
        answerWith(c.body);
        const Outcome outcome = fetch();
        // A refusal must deliver the error alone: a document handed over beside it would fail
        // here.
        EXPECT_FALSE(outcome.document) << c.name;
        EXPECT_EQ(outcome.error, std::optional<int>(c.code)) << c.name;
        if (!c.message.empty())
            EXPECT_EQ(outcome.message, c.message) << c.name;
        else
            EXPECT_FALSE(outcome.message.empty()) << c.name;
    }
    // The genuine signature carries no trailing '='. Without this check the padded case above
    // might be testing the server's normal form instead of a changed one.
    EXPECT_NE(util::JSON::parse(signedAnswer)["signature"].getString().back(), '=');
    // The fake cloud's answers here are the fuzz target's starting inputs.
    roadtest::writeAnswerCorpus(server().answers("/configmaster/"), "app_configuration", "refused");
}

} // namespace
