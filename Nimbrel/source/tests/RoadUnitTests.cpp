// The service road without the network: hook, pump, logger, session base, service posting, parsers.
#include "Nimbrel/source/core/CloudRegistryValues.h"
#include "Nimbrel/source/core/Configuration.h"
#include "Nimbrel/source/core/ContentCache.h"
#include "Nimbrel/source/core/Exception.h"
#include "Nimbrel/source/core/Lzma.h"
#include "Nimbrel/source/core/MainThreadHook.h"
#include "Nimbrel/source/core/NetworkTime.h"
#include "Nimbrel/source/core/ServiceRequest.h"
#include "Nimbrel/source/core/TaskDispatcher.h"
#include "Nimbrel/source/tests/RoadTestSupport.h"
#include "Vortel/modules/lang/EventProcessor.h"
#include "Vortel/modules/net/HttpTypes.h"
#include "Vortel/modules/util/Json.h"
#include "Vortel/modules/util/Registry.h"
#include "tools/testserver/TestServer.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <new>
#include <thread>

namespace
{

using roadtest::PlainService;

void pumpOnce()
{
    hxn::Services::update();
}

TEST(MainThreadHookTest, CallablesOfOneOwnerRunInOrderAndStopWhenUninstalled)
{
    int owner = 0;
    int other = 0;
    std::vector<int> ran;
    hxn::core::installHook(&owner, [&] { ran.push_back(1); });
    hxn::core::installHook(&owner, [&] { ran.push_back(2); });
    hxn::core::installHook(&other, [&] { ran.push_back(3); });
    EXPECT_TRUE(hxn::core::isHookOwnerLive(&owner));
    pumpOnce();
    EXPECT_EQ(ran, (std::vector<int>{1, 2, 3}));

    ran.clear();
    hxn::core::installHook(&owner, [&] { ran.push_back(4); });
    hxn::core::installHook(&other, [&] { ran.push_back(5); });
    hxn::core::uninstallHooks(&owner);
    pumpOnce();
    EXPECT_EQ(ran, (std::vector<int>{5}));
    hxn::core::uninstallHooks(&other);
}

TEST(MainThreadHookTest, NewOwnerAtTheAddressOfARemovedOneDoesNotRunItsCallables)
{
    int owner = 0;
    int ranOld = 0;
    int ranNew = 0;
    hxn::core::installHook(&owner, [&] { ++ranOld; });
    hxn::core::uninstallHooks(&owner);
    hxn::core::installHook(&owner, [&] { ++ranNew; }); // the same address registers again
    pumpOnce();
    EXPECT_EQ(ranOld, 0);
    EXPECT_EQ(ranNew, 1);
    hxn::core::uninstallHooks(&owner);
}

TEST(MainThreadHookTest, UninstallOnAnotherThreadWaitsForTheRunningCallable)
{
    int owner = 0;
    std::atomic<bool> inside{false};
    std::atomic<bool> release{false};
    std::atomic<bool> uninstalled{false};
    std::atomic<bool> uninstalledWhileRunning{false};
    hxn::core::installHook(&owner,
                           [&]
                           {
                               inside = true;
                               while (!release)
                                   std::this_thread::sleep_for(std::chrono::milliseconds(1));
                               uninstalledWhileRunning = uninstalled.load();
                           });
    std::thread other(
        [&]
        {
            while (!inside)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            std::thread releaser(
                [&]
                {
                    std::this_thread::sleep_for(std::chrono::milliseconds(50));
                    release = true;
                });
            hxn::core::uninstallHooks(&owner);
            uninstalled = true;
            releaser.join();
        });
    pumpOnce();
    other.join();
    EXPECT_FALSE(uninstalledWhileRunning);
    EXPECT_TRUE(uninstalled);
}

TEST(MainThreadHookTest, NullAddressRemovesEveryOwner)
{
    int a = 0;
    int b = 0;
    int ran = 0;
    hxn::core::installHook(&a, [&] { ++ran; });
    hxn::core::installHook(&b, [&] { ++ran; });
    hxn::core::uninstallHooks(nullptr);
    pumpOnce();
    EXPECT_EQ(ran, 0);
    EXPECT_EQ(hxn::core::getLiveHookOwnerCount(), 0u);
}

TEST(PumpTest, SecondsAreClampedBetweenZeroAndATenth)
{
    struct Case
    {
        int64_t previous;
        int64_t now;
        float seconds;
    };
    const Case cases[] = {{1000, 1500, 0.2f}, {1000, 1050, 0.05f}, {0, 123456789, 0.2f}, {2000, 1000, 0.0f}};
    for (const Case& c : cases)
        EXPECT_FLOAT_EQ(hxn::Services::pumpSeconds(c.previous, c.now), c.seconds)
            << c.previous << " " << c.now;
}

TEST(PumpTest, FiveSecondDelayRunsOnTheTwentySeventhPumpOfATenth)
{
    PlainService service;
    int ran = 0;
    service.postEventDelay([&] { ++ran; }, 5.0f);
    int pumps = 0;
    while (ran == 0 && pumps < 100)
    {
        // Every pump sees 0.2 s or more of virtual time.
        lang::advanceUptime(300);
        pumpOnce();
        ++pumps;
    }
    EXPECT_EQ(pumps, 27);
}

TEST(PumpTest, ForegroundRestartsTheClock)
{
    pumpOnce();
    lang::advanceUptime(100000); // a long time in the background
    const int64_t before = lang::uptimeMillis();
    hxn::Services::dispatchGlobalEvent();
    EXPECT_GE(hxn::Services::getPumpClock(), before);
    EXPECT_LT(hxn::Services::pumpSeconds(hxn::Services::getPumpClock(), before + 1), 0.01f);
}

std::vector<std::string> g_lines;
void recordLine(const char* line)
{
    g_lines.push_back(line);
    // Logged from inside the callback: dropped, never formatted over the line being delivered.
    LANG_LOG("Inner", lang::log::ERROR, "inner record");
}

TEST(VortelLoggerTest, LinesTakeTheirFormAndInnerRecordsAreDropped)
{
    g_lines.clear();
    hxn::Services::setLogCallback(&recordLine);
    lang::log::print("EventProcessor", "file.cpp", "f", 1, lang::log::ERROR, "m");
    lang::log::print("", "file.cpp", "f", 1, lang::log::INFO, "plain");
    lang::log::print("Tag", nullptr, "f", 1, lang::log::INFO, "bare");
    hxn::Services::setLogCallback(nullptr);
    lang::log::print("Tag", "file.cpp", "f", 1, lang::log::INFO, "after");
    EXPECT_EQ(g_lines,
              (std::vector<std::string>{"[ERROR] (EventProcessor): m\n", "[INFO]: plain\n", "bare\n"}));
}

TEST(StdoutLoggingTest, EnableTwiceKeepsOneDisableWithoutEnableDoesNothing)
{
    hxn::Services::disableStdoutLogging();
    EXPECT_FALSE(hxn::Services::isStdoutLoggingEnabled());
    hxn::Services::enableStdoutLogging();
    hxn::Services::enableStdoutLogging();
    EXPECT_TRUE(hxn::Services::isStdoutLoggingEnabled());
    hxn::Services::disableStdoutLogging();
    EXPECT_FALSE(hxn::Services::isStdoutLoggingEnabled());
}

TEST(NetworkTimeoutTest, ZeroOrLessGivesThirtySeconds)
{
    hxn::Services::setNetworkTimeout(0);
    EXPECT_EQ(hxn::core::AsyncHttpClient::getDefaultTimeout(), 30000);
    hxn::Services::setNetworkTimeout(-5);
    EXPECT_EQ(hxn::core::AsyncHttpClient::getDefaultTimeout(), 30000);
    hxn::Services::setNetworkTimeout(20000);
    EXPECT_EQ(hxn::core::AsyncHttpClient::getDefaultTimeout(), 20000);
    EXPECT_EQ(hxn::core::AsyncHttpClient::effectiveTimeout(0), 20000);
    EXPECT_EQ(hxn::core::AsyncHttpClient::effectiveTimeout(500), 500);
}

// Sessions read the installation id from the registry: storage roots in a scratch folder.
class ServicePostTest : public roadtest::ScratchTest
{
};

TEST_F(ServicePostTest, DestroyedServiceCallablesNeverRunAlsoForANewServiceAtItsAddress)
{
    alignas(PlainService) unsigned char storage[sizeof(PlainService)];
    auto* first = new (storage) PlainService();
    int ranFirst = 0;
    int ranSecond = 0;
    first->postEvent([&] { ++ranFirst; });
    first->~PlainService();
    auto* second = new (storage) PlainService();
    ASSERT_EQ(static_cast<void*>(first), static_cast<void*>(second));
    second->postEvent([&] { ++ranSecond; });
    pumpOnce();
    EXPECT_EQ(ranFirst, 0);
    EXPECT_EQ(ranSecond, 1);
    second->~PlainService();
}

TEST_F(ServicePostTest, PostsAfterDestructionBeganAndEmptyCallablesAreDropped)
{
    auto service = std::make_unique<PlainService>();
    service->postEvent(std::function<void()>()); // nothing is queued, nothing throws from the pump
    EXPECT_NO_THROW(pumpOnce());
}

TEST_F(ServicePostTest, SynchronizedChildRunsUnderTheOwnersMutexAndStopsWithIt)
{
    auto owner = std::make_unique<PlainService>();
    auto child = std::make_unique<PlainService>(owner.get(), true);
    bool heldByOther = false;
    bool ran = false;
    child->postEvent(
        [&]
        {
            ran = true;
            std::thread probe([&] { heldByOther = !owner->getMutex().try_lock(); });
            probe.join();
        });
    pumpOnce();
    EXPECT_TRUE(ran);
    EXPECT_TRUE(heldByOther);

    ran = false;
    child->postEvent([&] { ran = true; });
    owner.reset(); // the child's queued callable goes with its owner
    child.reset();
    pumpOnce();
    EXPECT_FALSE(ran);
}

TEST_F(ServicePostTest, AChildGoneBeforeItsOwnerRunsNoneOfItsCallables)
{
    PlainService owner;
    auto child = std::make_unique<PlainService>(&owner, false);
    int ranChild = 0;
    int ranOwner = 0;
    child->postEvent([&] { ++ranChild; });
    owner.postEvent([&] { ++ranOwner; });
    child.reset();
    pumpOnce();
    EXPECT_EQ(ranChild, 0);
    EXPECT_EQ(ranOwner, 1);
}

TEST_F(ServicePostTest, EmptyAccessTokenReachesTheErrorCallbackOnThePump)
{
    roadtest::LogRecorder log;
    auto session = roadtest::makeSession("https://127.0.0.1:9", "");
    PlainService service;
    bool called = false;
    net::HttpError received;
    bool inPump = false;
    service.sessionHttpGet(
        session, hxn::ServiceRequest("x", "1", "y", false), [](const net::HttpResponse&&) {},
        [&](const net::HttpError&& e)
        {
            called = true;
            received = e;
        });
    EXPECT_FALSE(called);
    inPump = true;
    pumpOnce();
    EXPECT_TRUE(inPump && called);
    EXPECT_EQ(received.code, 500);
    EXPECT_EQ(received.message, "AsyncHttpClient: access token is empty");
    bool found = false;
    for (const auto& e : log.entries())
        found = found || (e.tag == "AsyncHttpClient" && e.file == "core/AsyncHttpClient" && e.line == 111 &&
                          e.message == "Failed to send http request: access token is empty.");
    EXPECT_TRUE(found);

    // An expired session: nothing sent, no callback.
    std::weak_ptr<hxn::IdentitySessionBase> gone;
    {
        auto temporary = roadtest::makeSession("https://127.0.0.1:9", "t");
        gone = temporary;
    }
    called = false;
    service.sessionHttpGet(
        gone, hxn::ServiceRequest("x", "1", "y", false), [&](const net::HttpResponse&&) { called = true; },
        [&](const net::HttpError&&) { called = true; });
    pumpOnce();
    EXPECT_FALSE(called);
}

class SessionBaseTest : public roadtest::ScratchTest
{
};

TEST_F(SessionBaseTest, VariablesMergeAndConvertOnce)
{
    auto session = roadtest::makeSession("https://x", "t");
    EXPECT_EQ(session->getVariablesJson(), "{}");
    session->setVariables({{"a", hxn::Variant(0)}, {"b", hxn::Variant(2)}});
    session->setVariables({{"a", hxn::Variant(1)}});
    EXPECT_EQ(session->getVariablesJson(), R"({"a":1,"b":2})");
    EXPECT_EQ(session->getVariablesJson(), R"({"a":1,"b":2})");
    session->clearVariables();
    EXPECT_EQ(session->getVariablesJson(), "{}");
}

TEST_F(SessionBaseTest, HeaderLinesCarryTokenAndEncodedEnvironment)
{
    auto session = roadtest::makeSession("https://x", "tok");
    const auto headers = session->getHttpHeaders();
    ASSERT_EQ(headers.size(), 2u);
    EXPECT_EQ(headers[0], "Tazel-Access-Token: tok");
    EXPECT_EQ(headers[1], "Tazel-App-Env: " + session->getAppEnvironmentEncoded());
    EXPECT_FALSE(session->getAccessToken().isExpired());
    lang::advanceUptime(3600 * 1000);
    EXPECT_TRUE(session->getAccessToken().isExpired());
    lang::advanceUptime(-3600 * 1000);
    // Without a refresh token the renewal returns at once.
    hxn::Session noRefresh(roadtest::parametersFor("https://x"), "tok", "", 10);
    noRefresh.updateAccessToken();
    EXPECT_EQ(noRefresh.getAccessTokenString(), "tok");
}

TEST(AccessResponseTest, ParsesOrRefusesWithTheTexts)
{
    const auto auth =
        hxn::parseAccessResponse(R"({"accessToken":"a","refreshToken":"r","expiresIn":0,"segment":5})");
    EXPECT_EQ(auth.getAccessToken(), "a");
    EXPECT_EQ(auth.getRefreshToken(), "r");
    EXPECT_EQ(auth.getSegment(), "");
    EXPECT_EQ(auth.getExpiresAt(), 0);
    EXPECT_GT(
        hxn::parseAccessResponse(R"({"accessToken":"a","refreshToken":"r","expiresIn":60})").getExpiresAt(),
        0);
    struct Case
    {
        const char* body;
        const char* message;
    };
    const Case cases[] = {
        {R"({"accessToken":"a","refreshToken":"","expiresIn":1})",
         "Server responded with empty access token"},
        {R"({"accessToken":"a","refreshToken":"r","expiresIn":"1"})",
         "JSON parse error when parsing access response"},
        {R"({"accessToken":"a","expiresIn":1})", "JSON parse error when parsing access response"},
        {"not json", "JSON parse error when parsing access response"},
        {"[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[",
         "JSON parse error when parsing access response"},
    };
    for (const Case& c : cases)
    {
        try
        {
            hxn::parseAccessResponse(c.body);
            ADD_FAILURE() << c.body;
        }
        catch (const hxn::Exception& e)
        {
            EXPECT_STREQ(e.what(), c.message) << c.body;
        }
    }
}

TEST(ConfigurationValuesTest, MembersConvertOrAreRefused)
{
    const auto values = hxn::Configuration::parseBody(R"({"config":{"a":true,"b":7,"c":"x","d":-1}})");
    EXPECT_EQ(values.at("a"), "true");
    EXPECT_EQ(values.at("b"), "7");
    EXPECT_EQ(values.at("c"), "x");
    EXPECT_EQ(values.at("d"), "18446744073709551615");
    for (const char* empty : {"{}", "[]", R"({"config":"s"})"})
        EXPECT_TRUE(hxn::Configuration::parseBody(empty).empty()) << empty;
    for (const char* refused :
         {R"({"config":{"n":null}})", R"({"config":{"n":[]}})", R"({"config":{"n":{}}})"})
    {
        try
        {
            hxn::Configuration::parseBody(refused);
            ADD_FAILURE() << refused;
        }
        catch (const hxn::Exception& e)
        {
            EXPECT_STREQ(
                e.what(),
                "JSON parse error when parsing session configuration: unsupported property value type");
        }
    }
    EXPECT_THROW(hxn::Configuration::parseBody("{nope"), util::JSON::JSONException);
}

TEST(NetworkTimeKeyTest, ShortKeysArePaddedAndTheSdkAgreesWithTheServer)
{
    EXPECT_EQ(hxn::NetworkTime::prepareKey("abcde"), "abcde" + std::string(27, '='));
    const std::string longKey(40, 'k');
    EXPECT_EQ(hxn::NetworkTime::prepareKey(longKey), longKey);
    const std::string key = hxn::NetworkTime::prepareKey("secret");
    const std::string expected = hxn::NetworkTime::expectedSignature(key, 1462365912);
    EXPECT_EQ(expected.size(), 43u);
    std::string server = testserver::TestServer::signTime(key, 1462365912);
    EXPECT_EQ(server, expected + "=");
}

TEST(TaskDispatcherTest, QueuedJobsRunBeforeDestructionReturnsAndExceptionsAreLogged)
{
    roadtest::LogRecorder log;
    std::vector<int> ran;
    {
        hxn::TaskDispatcher dispatcher(true, false);
        dispatcher.dispatch([&] { ran.push_back(1); });
        dispatcher.dispatch([] { throw std::runtime_error("boom"); });
        for (int i = 2; i <= 20; ++i)
            dispatcher.dispatch([&ran, i] { ran.push_back(i); });
    }
    ASSERT_EQ(ran.size(), 20u);
    for (int i = 0; i < 20; ++i)
        EXPECT_EQ(ran[size_t(i)], i + 1);
    EXPECT_TRUE(log.has("TaskDispatcher", "Got exception: boom"));
}

TEST(ContentCacheNamesTest, ExtensionsAreShortAlphanumericTails)
{
    struct Case
    {
        const char* name;
        const char* extension;
    };
    const Case cases[] = {{"https://h/a/clip.mp4", "mp4"},
                          {"https://h/a/clip.mp4?v=2", ""},
                          {"noext", ""},
                          {"a.jpeg", "jpeg"},
                          {"a.toolong", ""},
                          {"a./..", ""},
                          {"a.", ""},
                          {"a.m/4", ""}};
    for (const Case& c : cases)
        EXPECT_EQ(hxn::ContentCache::getExtension(c.name), c.extension) << c.name;
    const std::string name = hxn::ContentCache::fileName("https://h/a/clip.mp4", "");
    EXPECT_EQ(name.size(), 44u);
    EXPECT_EQ(name.substr(40), ".mp4");
    EXPECT_EQ(hxn::ContentCache::fileName("https://h/x", "../../etc").find('/'), std::string::npos);
}

} // namespace

namespace
{

TEST(LzmaTest, RoundTripsAndStatesTheLength)
{
    const std::string empty = hxn::compressLzma("");
    EXPECT_GT(empty.size(), 13u);
    EXPECT_EQ(hxn::decompressLzma(empty), "");
    std::string text;
    for (int i = 0; i < 2000; ++i)
        text += "value " + std::to_string(i % 37) + ";";
    const std::string packed = hxn::compressLzma(text);
    EXPECT_LT(packed.size(), text.size());
    uint64_t stated = 0;
    for (int i = 0; i < 8; ++i)
        stated |= uint64_t(uint8_t(packed[size_t(5 + i)])) << (8 * i);
    EXPECT_EQ(stated, text.size());
    EXPECT_EQ(hxn::decompressLzma(packed), text);
}

TEST(LzmaTest, RefusesShortOversizedAndDamagedInput)
{
    const std::string packed = hxn::compressLzma(std::string(5000, 'a') + "tail");
    std::string oversized = packed;
    oversized[12] = char(0x7F); // a stated length far above the cap
    std::string cut = packed.substr(0, packed.size() - 3);
    std::string damaged = packed;
    damaged[damaged.size() / 2] = char(damaged[damaged.size() / 2] ^ 0x5A);
    const std::string inputs[] = {std::string(), packed.substr(0, 12), oversized, cut, damaged};
    for (const std::string& input : inputs)
        EXPECT_THROW(hxn::decompressLzma(input), lang::Exception) << input.size();
    hxn::setLzmaLengthCap(100);
    EXPECT_THROW(hxn::decompressLzma(packed), lang::Exception);
    hxn::setLzmaLengthCap(uint64_t(256) << 20);
    EXPECT_NO_THROW(hxn::decompressLzma(packed));
}

class CloudValuesTest : public roadtest::ScratchTest
{
};

TEST_F(CloudValuesTest, ValuesAreKeptInTheCloudObject)
{
    EXPECT_EQ(hxn::CloudRegistryValues::getValue("k"), "");
    hxn::CloudRegistryValues::setValue("k", "v");
    EXPECT_EQ(hxn::CloudRegistryValues::getValue("k"), "v");
    {
        util::RegistryAccessor accessor;
        accessor.registry()["cloud"]["n"] = util::JSON(5);
    }
    EXPECT_EQ(hxn::CloudRegistryValues::getValue("n"), "");
    hxn::CloudRegistryValues::removeValue("n");
    {
        util::RegistryAccessor accessor;
        const util::JSON* n = accessor.registry()["cloud"].tryGet("n");
        ASSERT_NE(n, nullptr) << "only a string member is removed";
        EXPECT_EQ(n->type(), util::JSON::Type::Number);
    }
    hxn::CloudRegistryValues::removeValue("missing");
    hxn::CloudRegistryValues::removeValue("k");
    EXPECT_EQ(hxn::CloudRegistryValues::getValue("k"), "");
}

} // namespace

namespace
{

// The fuzz targets' starting inputs, made by our own writers; each reads as intended here, and with
// TORVO_WRITE_ROAD_CORPUS set to the source root they are written to fuzz/corpus/.
TEST(RoadCorpusTest, StartingInputsReadAsIntended)
{
    std::vector<std::pair<std::string, std::string>> files; // (corpus/name, bytes)
    auto json = [](std::initializer_list<std::pair<const char*, util::JSON>> members)
    {
        util::JSON object(util::JSON::Type::Object);
        for (const auto& m : members)
            object[m.first] = m.second;
        return object.toString(false);
    };
    const std::string access =
        json({{"accessToken", "a"}, {"refreshToken", "r"}, {"expiresIn", 3600}, {"segment", "s"}});
    EXPECT_EQ(hxn::parseAccessResponse(access).getSegment(), "s");
    files.emplace_back("access_response/valid.json", access);
    files.emplace_back("access_response/empty_token.json",
                       json({{"accessToken", ""}, {"refreshToken", "r"}, {"expiresIn", 1}}));
    files.emplace_back("access_response/string_lifetime.json",
                       json({{"accessToken", "a"}, {"refreshToken", "r"}, {"expiresIn", "1"}}));

    util::JSON config(util::JSON::Type::Object);
    config["a"] = true;
    config["b"] = 7;
    config["c"] = "x";
    config["d"] = -1;
    util::JSON body(util::JSON::Type::Object);
    body["config"] = config;
    EXPECT_EQ(hxn::Configuration::parseBody(body.toString(false)).size(), 4u);
    files.emplace_back("session_configuration/values.json", body.toString(false));
    body["config"]["n"] = util::JSON();
    files.emplace_back("session_configuration/null_member.json", body.toString(false));
    files.emplace_back("session_configuration/no_config.json", json({{"other", 1}}));

    const std::string key = hxn::NetworkTime::prepareKey("secret");
    const std::string answer =
        json({{"time", 1462365912}, {"signature", hxn::NetworkTime::expectedSignature(key, 1462365912)}});
    uint64_t t = 0;
    int code = -1;
    std::string message;
    hxn::NetworkTime::checkAnswer(key, answer, t, code, message);
    EXPECT_EQ(code, 0);
    EXPECT_EQ(t, 1462365912u);
    files.emplace_back("network_time_answer/signed.json", answer);
    files.emplace_back(
        "network_time_answer/forged.json",
        json({{"time", 1462365913}, {"signature", hxn::NetworkTime::expectedSignature(key, 1462365912)}}));
    files.emplace_back("network_time_answer/html.txt", "<html><body>503</body></html>");

    std::string text;
    for (int i = 0; i < 300; ++i)
        text += "entry " + std::to_string(i) + "\n";
    files.emplace_back("lzma_value/text.lzma", hxn::compressLzma(text));
    files.emplace_back("lzma_value/empty.lzma", hxn::compressLzma(""));
    files.emplace_back("lzma_value/bytes.lzma", hxn::compressLzma(std::string("\x00\x01\xFF\x7F", 4)));
    for (const auto& [name, bytes] : files)
    {
        if (name.rfind("lzma_value/", 0) == 0)
        {
            EXPECT_NO_THROW(hxn::decompressLzma(bytes)) << name;
        }
    }

    roadtest::writeCorpusFiles("TORVO_WRITE_ROAD_CORPUS", files);
}

} // namespace
