// The analytics events' three sinks (the usage-analytics client through the native bridge as
// "key::value##" text, the debug log file, the SDK's analytics fan-out), the bridge's parameter text
// read back, and the dictionary pair helpers.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "Vortel/modules/lang/Analytics.h"
#include "engine/scripting/api/core/InternalCalls.h"
#include "game/core/Singleton.h"
#include "game/core/tests/GameTestNative.h"
#include "game/core/tests/ProgressTestSetup.h"
#include "game/flow/BuildConfig.h"
#include "game/services/AnalyticsBridge.h"
#include "game/services/AnalyticsEvents.h"
#include "game/services/DictionaryPairs.h"
#include "game/services/NetworkTimeService.h"
#include "game/services/OnlineServicesManager.h"
#include "game/services/ServerClock.h"
#include "game/services/tests/ServicesSdkReset.h"
#include "platform/crashreport/UsageAnalytics.h"

namespace online_services_tests
{
// A null string reads as "<null>", so an expectation can tell a null apart from an empty text. The
// cast is unchecked: the object passed in must really be a string.
std::string Utf8(rt::Object* s)
{
    return s != nullptr ? rt::StringToUtf8(static_cast<rt::String*>(s)) : std::string("<null>");
}

// Each record is copied into the vector, so the expectations can read it after the call that
// delivered it has returned. The client holds the listener by address, so it has to be removed
// before the object dies; the fixture's TearDown does that.
struct CloudListener : lang::analytics::Listener
{
    std::vector<lang::analytics::Record> records;
    void onEvent(const lang::analytics::Record& record) override { records.push_back(record); }
};

// Opened as binary, so line ends are compared byte for byte. A file that cannot be opened gives an
// empty string, the same as an empty file, which is why the tests that expect no log ask the file
// system instead.
std::string ReadAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The pairs go in one by one in the order written, and the log line expected by the tests shows
// them in that same order.
AnalyticsParameters* Parameters(std::initializer_list<std::pair<const char*, const char*>> pairs)
{
    auto* parameters = rt::NewObject<AnalyticsParameters>();
    for (const auto& [key, value] : pairs)
        parameters->set_Item(rt::StringNew(key), rt::StringNew(value));
    return parameters;
}

// One fixture for all three sinks: the client's recorded events, the log file on disk and m_cloud.
// Each sink can be read on its own after an event, so a test can tell which of them was served.
class AnalyticsSinksTest : public testing::Test
{
protected:
    // The sinks keep their state in statics and shared objects that outlive a test, so each is
    // emptied here. Debug logging and analytics start switched on; a test that wants one of them
    // off changes it itself.
    void SetUp() override
    {
        gametest::ResetEngine();
        gametest::FreshProgressFolder();
        crashreport::UsageAnalytics::Shared().ResetForTests();
        AnalyticsEvents::s_events = nullptr;
        AnalyticsEvents::s_debugLogging = true;
        // A latch that one dropped pair sets. Cleared here, so the test that expects it set proves
        // that its own event did so.
        AnalyticsEvents::s_droppedPairLogged = false;
        // The log is appended to, so a file left from an earlier run would break both the exact
        // text comparisons and the checks that no file was written.
        std::filesystem::remove(AnalyticsEvents::LogPath());
        lang::analytics::addListener(&m_cloud);
        gametest::InstallBuildConfig(R"({"appVersion":"1.4.0","analyticsEnabled":true})");
    }
    // The listener goes first, while m_cloud still exists. Replaced engine bodies are put back
    // here as well, so one installed by a test cannot reach the next test even if the test did not
    // restore it.
    void TearDown() override
    {
        lang::analytics::removeListener(&m_cloud);
        OnlineServicesManager::SetAnalytics(nullptr);
        Singleton<BuildConfig>::s_instance = nullptr;
        AnalyticsEvents::s_events = nullptr;
        crashreport::UsageAnalytics::Shared().ResetForTests();
        gametest::PutBackBodies();
        gametest::ResetEngine();
    }
    // The SDK's service exists (the sink asks only whether it does).
    void WithCloudService()
    {
        // The listener's address serves only as a non-null marker. It is no hxn::Analytics, so
        // nothing may call through it; the records arrive through the listener registered in
        // SetUp.
        OnlineServicesManager::SetAnalytics(reinterpret_cast<hxn::Analytics*>(&m_cloud));
    }

    // Registered in every test, but it hears events only while the manager also holds a service,
    // so a test without WithCloudService expects it to stay empty.
    CloudListener m_cloud;
};

// One event is followed into all three sinks. The maps compare pairs without regard to order,
// while the log line also fixes the order and the separators.
TEST_F(AnalyticsSinksTest, OneEventReachesTheClientAsPairTextTheLogFileAndTheCloud)
{
    WithCloudService();
    // The last pair has an empty key but a value. That is enough to keep it: it is written as
    // "::v##" and reads back as an empty key with "v".
    AnalyticsEvents::LogEvent(rt::StringNew("level_end"), Parameters({{"level", "3"}, {"mode", "cake"}, {"", "v"}}));

    const auto events = crashreport::UsageAnalytics::Shared().Events();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].name, "level_end");
    const std::map<std::string, std::string> expected{{"level", "3"}, {"mode", "cake"}, {"", "v"}};
    EXPECT_EQ(events[0].parameters, expected);
    // The line is the name, then ": ", then the pair text, in which every pair ends in "##", the
    // last one too. The reader of that text needs the closing "##", since it ignores a piece
    // without one.
    EXPECT_EQ(ReadAll(AnalyticsEvents::LogPath()), "level_end: level::3##mode::cake##::v##\n");
    ASSERT_EQ(m_cloud.records.size(), 1u);
    EXPECT_EQ(m_cloud.records[0].name, "level_end");
    EXPECT_EQ(m_cloud.records[0].parameters, expected);

    // Appended, one line per event; the one-argument form carries no parameter text.
    AnalyticsEvents::ReportAnalyticsEvent(rt::StringNew("back"));
    EXPECT_EQ(ReadAll(AnalyticsEvents::LogPath()), "level_end: level::3##mode::cake##::v##\nback\n");
    EXPECT_EQ(crashreport::UsageAnalytics::Shared().Events().size(), 2u);
}

// The pair text has no escaping, so a key or value that contains a separator could not be read
// back as it was. Such pairs are dropped before any sink sees them, which keeps the three sinks in
// agreement.
TEST_F(AnalyticsSinksTest, PairsThatWouldSplitOrAreEmptyAreLeftOutOfEverySink)
{
    WithCloudService();
    // Written out, "b::c" with "2" would be "b::c::2##" and read back as key "b" with value
    // "c::2"; "d" with "x##y" would read back as "d" with "x" and lose the rest. The pair with
    // both sides empty goes too, so only a and f remain.
    AnalyticsEvents::LogEvent(rt::StringNew("e"), Parameters({{"a", "1"}, {"", ""}, {"b::c", "2"}, {"d", "x##y"}, {"f", "6"}}));
    EXPECT_EQ(ReadAll(AnalyticsEvents::LogPath()), "e: a::1##f::6##\n");
    const std::map<std::string, std::string> expected{{"a", "1"}, {"f", "6"}};
    EXPECT_EQ(crashreport::UsageAnalytics::Shared().Events().at(0).parameters, expected);
    ASSERT_EQ(m_cloud.records.size(), 1u);
    EXPECT_EQ(m_cloud.records[0].parameters, expected);
    EXPECT_TRUE(AnalyticsEvents::s_droppedPairLogged);
    // An empty dictionary: empty text for the client, an empty map for the cloud.
    AnalyticsEvents::LogEvent(rt::StringNew("none"), Parameters({}));
    EXPECT_TRUE(crashreport::UsageAnalytics::Shared().Events().at(1).parameters.empty());
    EXPECT_TRUE(m_cloud.records.at(1).parameters.empty());
}

// The cloud needs a service and the log needs the debug flag, but the client depends on neither.
// The listener is registered here all the same, so its empty record list shows that the sink
// stopped at the absent service.
TEST_F(AnalyticsSinksTest, WithoutTheCloudServiceOrDebugLoggingTheOtherSinksAreStillServed)
{
    AnalyticsEvents::set_DebugLogging(false);
    AnalyticsEvents::LogEvent(rt::StringNew("e"), Parameters({{"k", "v"}}));
    EXPECT_TRUE(m_cloud.records.empty());
    EXPECT_FALSE(std::filesystem::exists(AnalyticsEvents::LogPath()));
    EXPECT_EQ(crashreport::UsageAnalytics::Shared().Events().size(), 1u);
}

// Two separate switches, each tried while the other would let the event through: first the editor
// with analytics on, then a player build with analytics off.
TEST_F(AnalyticsSinksTest, NothingReachesAnySinkInTheEditorOrWithAnalyticsOff)
{
    WithCloudService();
    gametest::ReplaceBody<TorvoEngine::icall::Id::Application_get_isEditor>([]() -> bool { return true; });
    AnalyticsEvents::LogEvent(rt::StringNew("e"), Parameters({{"k", "v"}}));
    // Must come before the second event. Were the editor answer still in place, that event would
    // be stopped by it and the config switch would go untested.
    gametest::PutBackBodies();
    gametest::InstallBuildConfig(R"({"appVersion":"1.4.0","analyticsEnabled":false})");
    AnalyticsEvents::LogEvent(rt::StringNew("e"), Parameters({{"k", "v"}}));
    EXPECT_TRUE(crashreport::UsageAnalytics::Shared().Events().empty());
    EXPECT_TRUE(m_cloud.records.empty());
    EXPECT_FALSE(std::filesystem::exists(AnalyticsEvents::LogPath()));
}

// The reader takes a piece only when "##" closes it and splits it at the first "::". So
// "k::a::b##" gives "k" with "a::b", "novalue##" is skipped, and of "k::1##k::2##" the later value
// 2 stays.
TEST(AnalyticsBridgeTest, TheParameterTextReadsBackPairByPair)
{
    using Map = std::map<std::string, std::string>;
    const struct
    {
        const char* text;
        Map expected;
    } cases[] = {
        {"level::3##mode::cake##", {{"level", "3"}, {"mode", "cake"}}},
        {"level::3##mode::cake", {{"level", "3"}}}, // the last piece is never read
        {"level::3", {}},
        {"", {}},
        {"::v##", {{"", "v"}}},
        {"k::1##k::2##", {{"k", "2"}}},
        {"novalue##k::a::b##", {{"k", "a::b"}}},
    };
    // The input text is printed on failure, since all cases share this one expectation and its
    // line number would not tell them apart.
    for (const auto& c : cases)
        EXPECT_EQ(game::AnalyticsBridgeParameters(c.text), c.expected) << c.text;
}

class DictionaryPairsTest : public testing::Test
{
protected:
    void SetUp() override { gametest::ResetEngine(); }
    void TearDown() override { gametest::ResetEngine(); }
    static rt::Object* S(const char* text) { return rt::StringNew(text); }
    // The layout that DictionaryPairs works with: two elements, the key at 0 and the value at 1.
    // Either may be null here, which lets the tests build pairs that FromPairs has to skip.
    static ObjectPair* Pair(rt::Object* key, rt::Object* value)
    {
        ObjectPair* pair = rt::NewArray<rt::Object*>(2);
        (*pair)[0] = key;
        (*pair)[1] = value;
        return pair;
    }
    // Copied into a sorted map, so comparisons do not depend on the dictionary's order. A null
    // value would show as "<null>" rather than vanish.
    static std::map<std::string, std::string> Contents(PairDictionary* d)
    {
        std::map<std::string, std::string> out;
        for (auto entry : *d)
            out[Utf8(entry.Key)] = Utf8(entry.Value);
        return out;
    }
};

// The array made by ToPairs is kept and fed back at the end, after the dictionary has been
// refilled with other contents, so the round trip also shows that the array does not depend on the
// dictionary it came from.
TEST_F(DictionaryPairsTest, PairsRoundTripAndBadPairsAreSkipped)
{
    auto* d = rt::NewObject<PairDictionary>();
    // An empty dictionary gives an array of length 0 rather than null, so callers can ask for the
    // length without a check.
    EXPECT_EQ(DictionaryPairs::ToPairs(d)->Length(), 0);
    d->Add(S("a"), S("1"));
    d->Add(S("b"), S("2"));
    ObjectPairs* pairs = DictionaryPairs::ToPairs(d);
    ASSERT_EQ(pairs->Length(), 2);
    EXPECT_EQ(Utf8((*(*pairs)[0])[0]), "a");
    EXPECT_EQ(Utf8((*(*pairs)[1])[1]), "2");

    // Two usable pairs with the same key, then one slot for each kind of bad pair: a null value, a
    // null pair, a pair of three elements and a null key. Only x with "first" may come out.
    ObjectPairs* input = rt::NewArray<ObjectPair*>(6);
    (*input)[0] = Pair(S("x"), S("first"));
    (*input)[1] = Pair(S("x"), S("second")); // the first value stays
    (*input)[2] = Pair(S("y"), nullptr);
    (*input)[3] = nullptr;
    (*input)[4] = rt::NewArray<rt::Object*>(3);
    (*input)[5] = Pair(nullptr, S("v"));
    // The dictionary still holds a and b at this point. Their absence from the next expectation
    // shows that FromPairs replaces the contents instead of adding to them.
    DictionaryPairs::FromPairs(d, input);
    EXPECT_EQ(Contents(d), (std::map<std::string, std::string>{{"x", "first"}}));
    DictionaryPairs::FromPairs(d, pairs);
    EXPECT_EQ(Contents(d), (std::map<std::string, std::string>{{"a", "1"}, {"b", "2"}}));
}

// RenameKey answers whether the dictionary now has the entry under the new key. A refusal must
// leave everything as it was, because overwriting the taken key would lose that key's value.
TEST_F(DictionaryPairsTest, RenamingOntoATakenKeyKeepsBothEntries)
{
    auto* d = rt::NewObject<PairDictionary>();
    rt::Object* a = S("a");
    rt::Object* b = S("b");
    d->Add(a, S("1"));
    d->Add(b, S("2"));
    EXPECT_FALSE(DictionaryPairs::RenameKey(d, a, b));
    EXPECT_EQ(Contents(d), (std::map<std::string, std::string>{{"a", "1"}, {"b", "2"}}));
    // An absent source key is refused even though the target is free; no entry "c" is made, and
    // the rename on the next line can still take that key.
    EXPECT_FALSE(DictionaryPairs::RenameKey(d, S("absent"), S("c")));
    EXPECT_TRUE(DictionaryPairs::RenameKey(d, a, S("c")));
    EXPECT_EQ(Contents(d), (std::map<std::string, std::string>{{"b", "2"}, {"c", "1"}}));
    // Renaming a key to itself finds the target taken, but by the same entry. It counts as done,
    // and the entry must still be there afterwards, hence the count of 2.
    EXPECT_TRUE(DictionaryPairs::RenameKey(d, b, b));
    EXPECT_EQ(d->get_Count(), 2);
}
} // namespace online_services_tests

#include "game/services/NativeAchievementReporter.h"
#include "game/services/NativePlugins.h"
#include "game/services/WebViewOverlay.h"
#include "platform/appkit/Backend.h"
#include "platform/appkit/Foundation.h"
#include "platform/appkit/Facts.h"
#include "platform/appkit/MediaPlayer.h"
#include "platform/appkit/Notifications.h"
#include "platform/appkit/UIKit.h"

namespace online_services_tests
{
// What one native message carried, held as strings of its own, because the sender passes bare char
// pointers that need not live beyond the call.
struct SentMessage
{
    std::string object, method, text;
};
// One list for the whole test program, used by the web view and the rate-alert fixtures. Each
// clears it in SetUp; otherwise the expected counts would include messages from earlier tests.
std::vector<SentMessage>& Sent()
{
    static std::vector<SentMessage> sent;
    return sent;
}
// Stands in for the native message sender, which is a plain function pointer and can carry no
// state, so the messages go to the shared list. All three pointers must be non-null, since each
// one is turned into a std::string.
void RecordMessage(const char* object, const char* method, const char* text)
{
    Sent().push_back({object, method, text});
}

// The plug-in entries are free functions over state shared by the whole process: the stored launch
// notification, the application, the notification settings and the user defaults. The fixture
// resets these on both sides of each test.
class NativePluginsTest : public testing::Test
{
protected:
    void SetUp() override
    {
        game::ResetNativePluginsForTests();
        ak::Application::Shared().ResetForTests();
        ak::ResetNotificationsForTests();
        // The standard defaults are pointed at a file in a fresh folder, so a test neither reads
        // values from an earlier run nor writes to the real ones.
        m_defaults = std::filesystem::path(gametest::FreshProgressFolder()) / "defaults.plist";
        ak::UserDefaults::SetStandardPathForTests(m_defaults.string());
    }
    void TearDown() override
    {
        game::ResetNativePluginsForTests();
        ak::Application::Shared().ResetForTests();
        ak::ResetNotificationsForTests();
        // Put back by hand, as the test sets this field directly on the shared player; left at 1,
        // it would make the next test see music playing.
        ak::SystemMusicPlayer::Shared().playbackState = 0;
        ak::UserDefaults::ResetStandardForTests();
    }
    // Builds the shape of a remote notification, with alert nested under "aps". The alert may be a
    // plain text or a dictionary, and both forms are tried. Each inner dictionary is filled before
    // it is put into the outer one, so the result does not depend on whether Set copies.
    static ak::Value Payload(const ak::Value& alert)
    {
        ak::Value aps = ak::Value::Dictionary();
        aps.Set("alert", alert);
        ak::Value payload = ak::Value::Dictionary();
        payload.Set("aps", aps);
        return payload;
    }
    std::filesystem::path m_defaults;
};

// A match uses up the stored id, but a wrong guess does not: asking for 7 leaves 42 in place, the
// next question for 42 answers 1, and the one after it answers 0.
TEST_F(NativePluginsTest, TheLaunchingLocalNotificationMatchesOnce)
{
    // As the plug-in always answered: the "none" id matches while nothing is stored.
    EXPECT_EQ(WasLaunchedFromLocalNotification(game::kNoLaunchNotification), 1);
    ak::Value userInfo = ak::Value::Dictionary();
    userInfo.Set("_UT_ID", ak::Value(42));
    game::StoreLaunchNotification(userInfo);
    EXPECT_EQ(WasLaunchedFromLocalNotification(7), 0);
    EXPECT_EQ(WasLaunchedFromLocalNotification(42), 1);
    EXPECT_EQ(WasLaunchedFromLocalNotification(42), 0);
    // User info without the id stores 0.
    game::StoreLaunchNotification(ak::Value::Dictionary());
    EXPECT_EQ(WasLaunchedFromLocalNotification(0), 1);
    EXPECT_EQ(WasLaunchedFromLocalNotification(0), 0);
}

// The text is stored from "aps" and "alert", either the alert itself or its "body"; a "title"
// alone does not count. As with the local id, a match uses the text up.
TEST_F(NativePluginsTest, TheLaunchingRemoteNotificationTextMatchesOnce)
{
    ak::Value alert = ak::Value::Dictionary();
    alert.Set("title", ak::Value("T"));
    const struct
    {
        ak::Value payload;
        const char* probe;
        int expected;
    } cases[] = {
        {Payload(ak::Value("Race now")), "Race now", 1},
        {Payload(ak::Value("Race now")), "Race later", 0},
        {Payload(alert), "T", 0}, // an alert dictionary without "body": nothing stored
        {Payload(ak::Value("x")), nullptr, 0},
    };
    for (const auto& c : cases)
    {
        // A probe that does not match leaves its text stored, so without this reset "Race now"
        // from the second case would still be there when the next cases run.
        game::ResetNativePluginsForTests();
        game::StoreLaunchNotification(c.payload);
        // The probe is replaced for the message when null, because streaming a null char pointer
        // is undefined.
        EXPECT_EQ(WasLaunchedFromRemoteNotification(c.probe), c.expected) << (c.probe ? c.probe : "null");
    }
    alert.Set("body", ak::Value("B"));
    game::StoreLaunchNotification(Payload(alert));
    game::StoreLaunchNotification(ak::Value::Dictionary()); // no "aps": a local user info, the text stays
    EXPECT_EQ(WasLaunchedFromRemoteNotification("B"), 1);
    EXPECT_EQ(WasLaunchedFromRemoteNotification("B"), 0);
}

// Two lists take part. The allow list stands for what the system can open; the configured schemes,
// together with the web ones, limit what OpenOtherApp will open. "torvocards-beta" is on the first
// list only.
TEST_F(NativePluginsTest, OtherAppsOpenOnlyThroughWebAndConfiguredSchemes)
{
    auto& app = ak::Application::Shared();
    app.SetURLSchemeAllowList({"http", "https", "itms-apps", "torvocards", "torvocards-beta"});
    game::SetOtherAppSchemes({"torvocards"});
    EXPECT_EQ(CanOpenOtherApp("torvocards", ""), 1);
    // The second argument is joined to the scheme with a dash: "torvocards" and "beta" ask for
    // "torvocards-beta", which the allow list has, while "gamma" makes a name that it lacks. An
    // empty second argument asks for the bare scheme.
    EXPECT_EQ(CanOpenOtherApp("torvocards", "beta"), 1);
    EXPECT_EQ(CanOpenOtherApp("torvocards", "gamma"), 0);
    EXPECT_EQ(CanOpenOtherApp("torvocards://x?", ""), 0);

    EXPECT_EQ(OpenOtherApp("torvocards"), 1);
    EXPECT_EQ(OpenOtherApp("torvocards-beta"), 0) << "installed, but not a configured scheme";
    EXPECT_EQ(OpenOtherApp("javascript:alert(1)//"), 0);
    // The web scheme opens without being among the configured ones.
    EXPECT_EQ(OpenOtherApp("https"), 1);
    EXPECT_EQ(OpenAppStorePage("123456"), 1);
    // The id becomes part of a URL, so text with path characters is refused rather than pasted in.
    EXPECT_EQ(OpenAppStorePage("1/../x"), 0);
    // The exact list matters: six open calls were made and three answered 1, so this also proves
    // that the refused ones never reached the application.
    EXPECT_EQ(app.OpenedURLs(), (std::vector<std::string>{"torvocards://open", "https://open",
                                                          "itms-apps://apps.apple.com/app/id123456"}));
    // The second argument is the system version. An old one such as 6.1 selects a different
    // address form from the one that OpenAppStorePage produced above.
    EXPECT_EQ(game::AppStorePageURL("9", "6.1"),
              "itms-apps://itunes.apple.com/WebObjects/MZStore.woa/wa/viewSoftware?id=9");
}

TEST_F(NativePluginsTest, BadgeMusicAndNotificationSettings)
{
    SetBadgeNumber(5);
    ResetBadgeNumber();
    EXPECT_EQ(GetBadgeNumber(), 5);
    SetBadgeNumber(0);
    EXPECT_EQ(GetBadgeNumber(), 0);

    EXPECT_EQ(IsMusicPlaying(), 0);
    ak::SystemMusicPlayer::Shared().playbackState = 1;
    EXPECT_EQ(IsMusicPlaying(), 1);

    EXPECT_EQ(RegisterUserNotificationSettings(1), 1);
    EXPECT_EQ(ak::RegisteredUserNotificationTypes(), 7u);
}

// Runs the overlay against a headless backend, with native messages caught in Sent(). Nothing
// moves by itself here: loads and their answers come through only when a test turns the run loop.
class WebViewOverlayTest : public testing::Test
{
protected:
    void SetUp() override
    {
        gametest::ResetEngine();
        ak::RunLoop::Main().ResetForTests();
        // The unique_ptr handed to InstallBackend takes ownership; this raw pointer is kept only
        // so that Turns can drive the backend. It is valid until TearDown removes the backend and
        // must not be deleted here.
        m_backend = new ak::HeadlessBackend();
        ak::InstallBackend(std::unique_ptr<ak::Backend>(m_backend));
        ak::Application::Shared().ResetForTests();
        game::WebViewImpl::ResetForTests();
        wv::WebView::ClearScriptedLoads();
        Sent().clear();
        // The sender is global to the process, so the one in place is remembered and restored in
        // TearDown; otherwise later tests would go on writing into Sent().
        m_previousSender = game::GetNativeMessageSender();
        game::SetNativeMessageSender(&RecordMessage);
        ak::Screen screen;
        // The screen size and scale are fixed because the overlay converts pixels to points with
        // the scale; the frame numbers in the tests hold only for a scale of 2.
        screen.boundsSize = ak::Size{375, 667};
        screen.scale = 2.0;
        ak::Screen::SetScreens({screen});
    }
    // The sender is restored before the views are torn down, so nothing sent during the clean-up
    // lands in the test's list. The backend is removed only after the application and the run loop
    // have been reset.
    void TearDown() override
    {
        game::SetNativeMessageSender(m_previousSender);
        game::WebViewImpl::ResetForTests();
        wv::WebView::ClearScriptedLoads();
        WebViewOverlay::s_pageLoaded = nullptr;
        Singleton<WebViewOverlay>::s_instance = nullptr;
        ak::Application::Shared().ResetForTests();
        ak::RunLoop::Main().ResetForTests();
        ak::RemoveBackend();
        gametest::PutBackBodies();
        gametest::ResetEngine();
    }
    // Call this after any load or click and before checking its outcome. Several turns are run
    // because one action may take more than a single pass to reach its answer.
    void Turns(int n = 3)
    {
        for (int i = 0; i < n; ++i)
            m_backend->Turn();
    }
    ak::HeadlessBackend* m_backend = nullptr;
    game::NativeMessageSender m_previousSender = nullptr;
};

// Covers a view's life from creation to its messages: made hidden with its frame, kept by a second
// Create, shown, then given one page that loads and one that fails.
TEST_F(WebViewOverlayTest, TheFirstCreateSetsTheFrameAndALoadAnswersWithThePageTitle)
{
    auto* overlay = gametest::Create<WebViewOverlay>();
    overlay->Awake();
    overlay->Create(100, 40, 600, 800); // top, left, width, height in pixels; scale 2 halves them
    wv::WebView* view = game::WebViewImpl::Shared()->webView();
    ASSERT_NE(view, nullptr);
    EXPECT_TRUE(view->hidden);
    // Top comes before left in Create, so x is taken from the second argument: 40 / 2 = 20 and 100
    // / 2 = 50. The size follows as 600 / 2 = 300 and 800 / 2 = 400.
    const ak::Rect frame = view->CurrentFrame();
    EXPECT_EQ(frame.origin.x, 20);
    EXPECT_EQ(frame.origin.y, 50);
    EXPECT_EQ(frame.size.width, 300);
    EXPECT_EQ(frame.size.height, 400);
    const std::string name = game::WebViewImpl::Shared()->delegateObject();

    // A second Create changes nothing: the same view is returned and its width stays 300, not the
    // 5 that these arguments would give.
    overlay->Create(0, 0, 10, 10);
    EXPECT_EQ(game::WebViewImpl::Shared()->webView(), view);
    EXPECT_EQ(view->CurrentFrame().size.width, 300);
    EXPECT_TRUE(overlay->get_IsCreated());

    overlay->Show();
    EXPECT_FALSE(view->hidden);
    // The answers have to be scripted before LoadURL asks for them. Status 0 with a page stands
    // for a successful load, 404 for a failing one.
    wv::WebView::ScriptLoad("https://promo.example/news", 0, "<html><head><title>Weekly news</title></head></html>");
    wv::WebView::ScriptLoad("https://promo.example/gone", 404);
    overlay->LoadURL(rt::StringNew("https://promo.example/news"));
    // The first load is brought to its end before the second starts, so exactly two messages
    // arrive, in a known order.
    Turns();
    overlay->LoadURL(rt::StringNew("https://promo.example/gone"));
    Turns();
    ASSERT_EQ(Sent().size(), 2u);
    EXPECT_EQ(Sent()[0].object, name);
    EXPECT_EQ(Sent()[0].method, "PageLoadSuccess");
    EXPECT_EQ(Sent()[0].text, "Weekly news");
    EXPECT_EQ(Sent()[1].method, "PageLoadFailure");
}

// Goes through the C entry without an overlay object. The https link is handed to the application,
// the other scheme is dropped, and neither moves the overlay away from its page.
TEST_F(WebViewOverlayTest, LinkClicksLeaveForTheBrowserOnlyWhenTheyAreWebLinks)
{
    WebViewCreate("Overlay", 0, 0, 100, 100);
    wv::WebView* view = game::WebViewImpl::Shared()->webView();
    view->LoadHTMLString("<title>P</title><a href='https://b.example/'>b</a>", "https://a.example/");
    // The page has to be in place before its link can be clicked.
    Turns();
    view->ClickLink("https://b.example/");
    view->ClickLink("torvocards://open");
    Turns();
    EXPECT_EQ(ak::Application::Shared().OpenedURLs(), std::vector<std::string>{"https://b.example/"});
    EXPECT_EQ(view->CurrentURL(), "https://a.example/") << "the overlay keeps its page";
}

// In the editor Create makes no view, yet the page flag still follows the messages, because
// PageLoadSuccess and PageLoadFailure set it on the overlay object itself.
TEST_F(WebViewOverlayTest, FlagsFollowTheMessagesAlsoInTheEditorWhereTheEntriesAreNotCalled)
{
    auto* overlay = gametest::Create<WebViewOverlay>();
    gametest::ReplaceBody<TorvoEngine::icall::Id::Application_get_isEditor>([]() -> bool { return true; });
    overlay->Create(0, 0, 10, 10);
    EXPECT_EQ(game::WebViewImpl::Shared(), nullptr);
    EXPECT_FALSE(overlay->get_IsCreated());
    overlay->PageLoadSuccess(rt::StringNew("T"));
    EXPECT_TRUE(overlay->get_IsPageLoaded());
    overlay->PageLoadFailure(rt::StringNew("E"));
    EXPECT_FALSE(overlay->get_IsPageLoaded());
    // From here the same overlay acts as in a player build, so Create makes a real view and
    // Destroy has both flags to clear.
    gametest::PutBackBodies();
    overlay->Create(0, 0, 10, 10);
    overlay->PageLoadSuccess(rt::StringNew("T"));
    overlay->Destroy();
    EXPECT_FALSE(overlay->get_IsCreated());
    EXPECT_FALSE(overlay->get_IsPageLoaded());
}
} // namespace online_services_tests

#include "game/services/CrashReporterSetup.h"
#include "platform/crashreport/CrashReporter.h"

namespace online_services_tests
{
// m_config points at the config installed for the test, so a test can change its options before
// the setup object reads them.
class CrashReporterSetupTest : public testing::Test
{
protected:
    void SetUp() override
    {
        gametest::ResetEngine();
        gametest::FreshProgressFolder();
        crashreport::CrashReporter::Shared().ResetForTests();
        m_config = gametest::InstallBuildConfig();
    }
    void TearDown() override
    {
        crashreport::CrashReporter::Shared().ResetForTests();
        Singleton<BuildConfig>::s_instance = nullptr;
        gametest::ResetEngine();
    }
    BuildConfig* m_config = nullptr;
};

// Checks that the option selects one of two different ids, without fixing either text, and that
// the id in force when the client starts is the one the reporter receives.
TEST_F(CrashReporterSetupTest, TheBuildPicksThePairAndTheClientStartsWithIt)
{
    m_config->Data()->m_option10 = true;
    const std::string first = Utf8(CrashReporterSetup::GetAppId());
    // The option stays false from here on, which is why the reporter is later expected to hold the
    // second id.
    m_config->Data()->m_option10 = false;
    const std::string second = Utf8(CrashReporterSetup::GetAppId());
    EXPECT_FALSE(first.empty());
    EXPECT_FALSE(second.empty());
    EXPECT_NE(first, second);

    auto* setup = gametest::Create<CrashReporterSetup>();
    // The client must sit on the same object as the setup before Awake runs, since Awake looks for
    // it there and renames the object only when it finds one.
    auto* client = static_cast<CrashReportClient*>(gametest::AddSibling(setup, rt::ClassOf<CrashReportClient>()));
    setup->Awake();
    EXPECT_EQ(Utf8(setup->get_gameObject()->get_name()), CrashReporterSetup::kClientObjectName);
    // Called by hand after Awake, in the order the engine would use. Only this step starts the
    // reporter, and the exception reported next then leaves one report file.
    client->Start();
    EXPECT_TRUE(crashreport::CrashReporter::Shared().IsStarted());
    EXPECT_EQ(crashreport::CrashReporter::Shared().AppId(), second);
    CrashReportClient::ReportException(rt::StringNew("NullReferenceException"), rt::StringNew("at Level.Start"));
    EXPECT_EQ(crashreport::CrashReporter::Shared().ReportFiles().size(), 1u);
}

// The object is given a name first, so that an unwanted rename would show. With no client beside
// the setup, nothing starts the reporter either.
TEST_F(CrashReporterSetupTest, WithoutTheClientBesideItTheObjectKeepsItsName)
{
    auto* setup = gametest::Create<CrashReporterSetup>();
    gametest::Place(setup, "CrashPrefab", nullptr);
    setup->Awake();
    EXPECT_EQ(Utf8(setup->get_gameObject()->get_name()), "CrashPrefab");
    EXPECT_FALSE(crashreport::CrashReporter::Shared().IsStarted());
}
} // namespace online_services_tests

#include "game/services/NativeMessageReceiver.h"

namespace online_services_tests
{
std::vector<std::string>& Heard()
{
    static std::vector<std::string> heard;
    return heard;
}
// A free function, because NewDelegate takes the function as a template argument. The prefix tells
// the two listeners apart, so one list can show the order in which they were called.
void FirstListener(rt::String* text)
{
    Heard().push_back("first " + Utf8(text));
}
void SecondListener(rt::String* text)
{
    Heard().push_back("second " + Utf8(text));
}

// The handler list and the singleton are statics and this test has no fixture, so it clears them
// itself at both ends.
TEST(NativeMessageReceiverTest, HandlersHearTheTextInSubscriptionOrderAndNobodyListeningIsFine)
{
    gametest::ResetEngine();
    GameNativeMessageReceiver::s_messageReceived = nullptr;
    Heard().clear();
    auto* receiver = gametest::Create<GameNativeMessageReceiver>();
    receiver->Awake();
    // Sent before anyone subscribes. The text is absent from the final list, so messages are not
    // held back for later subscribers.
    receiver->OnMessage(rt::StringNew("dropped"));
    GameNativeMessageReceiver::add_MessageReceived(rt::NewDelegate<NativeMessageHandler, &FirstListener>());
    GameNativeMessageReceiver::add_MessageReceived(rt::NewDelegate<NativeMessageHandler, &SecondListener>());
    receiver->OnMessage(rt::StringNew("0AFF|1"));
    EXPECT_EQ(Heard(), (std::vector<std::string>{"first 0AFF|1", "second 0AFF|1"}));
    GameNativeMessageReceiver::s_messageReceived = nullptr;
    Singleton<GameNativeMessageReceiver>::s_instance = nullptr;
    gametest::ResetEngine();
}
} // namespace online_services_tests

#include "game/audio/InternetReachability.h"
#include "game/core/GameProgress.h"
#include "game/services/FacebookIntegration.h"
#include "game/services/SocialNetworkManager.h"
#include "platform/social/SocialClient.h"

namespace online_services_tests
{
// Every social callback writes into this one list, so a test can check the order across different
// events as well as their number.
std::vector<std::string>& SocialEvents()
{
    static std::vector<std::string> events;
    return events;
}
void OnSocialInitialized()
{
    SocialEvents().push_back("initialized");
}
void OnSocialLogin(bool success)
{
    SocialEvents().push_back(success ? "login true" : "login false");
}
void OnSocialLogout()
{
    SocialEvents().push_back("logged out");
}
void OnUserInfoA(rt::String* first, rt::String* second)
{
    SocialEvents().push_back("A " + Utf8(first) + "|" + Utf8(second));
}
void OnUserInfoB(rt::String* first, rt::String* second)
{
    SocialEvents().push_back("B " + Utf8(first) + "|" + Utf8(second));
}

// Drives the integration against the in-process social client with one known account. The client's
// answers arrive during the integration's Update, so tests step it by hand and can look at the
// state before and after each answer.
class FacebookIntegrationTest : public testing::Test
{
protected:
    void SetUp() override
    {
        gametest::ResetEngine();
        gametest::FreshProgressFolder();
        SocialEvents().clear();
        AnalyticsEvents::s_events = nullptr;
        client().ResetForTests();
        client().SetAccount({"tok-77", "fb-77"}, {{"name", "Ada"}, {"email", "ada@example.com"}});
        // The handler lists are static. They are emptied before the handlers are added, so that
        // running SetUp again never subscribes a handler twice and doubles its events.
        FacebookIntegration::s_initialized = FacebookIntegration::s_loggedOut = nullptr;
        FacebookIntegration::s_loginFinished = nullptr;
        FacebookIntegration::add_Initialized(rt::NewDelegate<SocialEventHandler, &OnSocialInitialized>());
        FacebookIntegration::add_LoginFinished(rt::NewDelegate<SocialLoginHandler, &OnSocialLogin>());
        FacebookIntegration::add_LoggedOut(rt::NewDelegate<SocialEventHandler, &OnSocialLogout>());
        m_config = gametest::InstallBuildConfig(R"({"appVersion":"1.4.0","analyticsEnabled":true})");
        m_progress = gametest::Create<GameProgress>();
        m_progress->Awake();
    }
    // The login test also calls this in the middle of its body, so it has to leave everything
    // ready for another SetUp.
    void TearDown() override
    {
        m_progress->OnDestroy();
        FacebookIntegration::s_initialized = FacebookIntegration::s_loggedOut = nullptr;
        FacebookIntegration::s_loginFinished = nullptr;
        Singleton<FacebookIntegration>::s_instance = nullptr;
        Singleton<InternetReachability>::s_instance = nullptr;
        Singleton<BuildConfig>::s_instance = nullptr;
        AnalyticsEvents::s_events = nullptr;
        client().ResetForTests();
        gametest::ResetEngine();
    }
    static social::SocialClient& client() { return social::SocialClient::Shared(); }
    // Awake only begins the initialisation; the returned object counts as initialised after its
    // next Update. Tests rely on that gap to check the state in between.
    FacebookIntegration* Start()
    {
        auto* facebook = gametest::Create<FacebookIntegration>();
        facebook->Awake();
        return facebook;
    }
    // Reads the recorded events in order. SetUp cleared the list, so only names logged by the
    // current test appear.
    static std::vector<std::string> AnalyticsNames()
    {
        std::vector<std::string> names;
        for (int32_t i = 0; i < AnalyticsEvents::Events()->get_Count(); ++i)
            names.push_back(Utf8(AnalyticsEvents::Events()->get_Item(i)->m_name));
        return names;
    }
    BuildConfig* m_config = nullptr;
    GameProgress* m_progress = nullptr;
};

// The client already has a session, yet both readers answer false until initialisation ends. The
// session is then taken over without a "login true" event and without a login request, so
// listeners must read the state on "initialized".
TEST_F(FacebookIntegrationTest, AKeptSessionShowsAsLoggedInOnceInitialisedWithoutALogin)
{
    client().SetStartLoggedIn(true);
    FacebookIntegration* facebook = Start();
    EXPECT_FALSE(FacebookIntegration::get_IsLoggedIn());
    EXPECT_FALSE(SocialNetworkManager::IsLoggedIn());
    facebook->Update();
    EXPECT_EQ(SocialEvents(), std::vector<std::string>{"initialized"});
    EXPECT_TRUE(FacebookIntegration::get_IsLoggedIn());
    EXPECT_TRUE(SocialNetworkManager::IsLoggedIn()) << "the menus read the same client";
    EXPECT_EQ(FacebookIntegration::get_AccessToken()->userId, "fb-77");
    EXPECT_EQ(client().Logins(), 0);
}

// Every outcome ends the pending state and raises one login event, but the analytics report is
// made only for a success, and only with analytics enabled.
TEST_F(FacebookIntegrationTest, LoginOutcomesAndTheirReports)
{
    const struct
    {
        social::LoginOutcome outcome;
        bool analytics;
        const char* event;
        size_t reports;
    } cases[] = {{social::LoginOutcome::Succeed, true, "login true", 1},
                 {social::LoginOutcome::Succeed, false, "login true", 0},
                 {social::LoginOutcome::Cancel, true, "login false", 0},
                 {social::LoginOutcome::Fail, true, "login false", 0}};
    for (const auto& c : cases)
    {
        // Each case starts from a clean fixture. gtest has already run SetUp and will run TearDown
        // after the body, so calling them in this order keeps the two paired.
        TearDown();
        SetUp();
        // Set after SetUp, which installs a new config and renews m_config; set earlier, the value
        // would be lost.
        m_config->Data()->m_analyticsEnabled = c.analytics;
        FacebookIntegration* facebook = Start();
        facebook->Update();
        client().SetLoginOutcome(c.outcome);
        facebook->Login();
        EXPECT_TRUE(facebook->m_loginPending);
        facebook->Update();
        EXPECT_FALSE(facebook->m_loginPending);
        EXPECT_EQ(SocialEvents().back(), c.event);
        EXPECT_EQ(AnalyticsNames().size(), c.reports);
        if (c.reports > 0)
        {
            EXPECT_EQ(AnalyticsNames()[0], FacebookIntegration::kLoginEvent);
        }
    }
    // SetUp resets the client for every case, so these are the permissions asked for in the last
    // one, the failing login.
    EXPECT_EQ(client().LastPermissions(), (std::vector<std::string>{"public_profile", "email", "user_friends"}));
}

// Logging out first asks whether the network is there, and the session ends only when that check
// succeeds. The pending flag keeps a second call from starting another check.
TEST_F(FacebookIntegrationTest, LogoutNeedsTheNetworkAndRunsOnceAtATime)
{
    client().SetStartLoggedIn(true);
    FacebookIntegration* facebook = Start();
    facebook->Update();
    facebook->Logout();
    facebook->Logout(); // ignored while the first check runs
    EXPECT_TRUE(facebook->m_logoutPending);
    // Delivers the answer to the reachability check. The logout completes inside this call, once,
    // despite the two requests.
    InternetReachability::get_Instance()->Update();
    EXPECT_FALSE(FacebookIntegration::get_IsLoggedIn());
    EXPECT_EQ(std::count(SocialEvents().begin(), SocialEvents().end(), "logged out"), 1);
    EXPECT_EQ(AnalyticsNames(), std::vector<std::string>{FacebookIntegration::kLogoutEvent});

    facebook->Login();
    facebook->Update();
    ASSERT_TRUE(FacebookIntegration::get_IsLoggedIn());
    // With the network reported as absent the check fails at once, so the pending flag is already
    // down without another Update, and the player may try again later.
    gametest::Engine().reachability = 0; // offline: the player stays logged in, nothing is raised
    facebook->Logout();
    EXPECT_TRUE(FacebookIntegration::get_IsLoggedIn());
    EXPECT_FALSE(facebook->m_logoutPending);
    EXPECT_EQ(std::count(SocialEvents().begin(), SocialEvents().end(), "logged out"), 1);
    gametest::Engine().reachability = 2;
}

// Both callers ask before any answer has come, and a single Update serves them in the order they
// asked.
TEST_F(FacebookIntegrationTest, TheFirstProfileAnswerServesEveryWaitingCaller)
{
    client().SetStartLoggedIn(true);
    FacebookIntegration* facebook = Start();
    facebook->Update();
    // The field left out of the profile reaches the callbacks as an empty text: a null would have
    // been written as "A Ada|<null>".
    client().DropProfileField("email");
    facebook->FetchUserInfo(rt::NewDelegate<UserInfoCallback, &OnUserInfoA>());
    facebook->FetchUserInfo(rt::NewDelegate<UserInfoCallback, &OnUserInfoB>());
    facebook->Update();
    EXPECT_EQ(SocialEvents(), (std::vector<std::string>{"initialized", "A Ada|", "B Ada|"}));
}
} // namespace online_services_tests

#include "game/services/FacebookButton.h"

namespace online_services_tests
{
class FacebookButtonTest : public FacebookIntegrationTest
{
protected:
    // Wires three separate objects so that each one's active state can be read alone. The fields
    // must be set before Awake, because Awake subscribes to the integration and already applies
    // the first look.
    FacebookButton* Button()
    {
        auto* button = gametest::Create<FacebookButton>();
        auto* out = gametest::Create<GameBehaviour>();
        auto* label = gametest::Create<GameBehaviour>();
        auto* in = gametest::Create<GameBehaviour>();
        button->m_loggedOutVisual = out->get_gameObject();
        button->m_loggedOutLabel = label->get_gameObject();
        button->m_loggedInVisual = in->get_gameObject();
        button->Awake();
        return button;
    }
};

// Follows two buttons, one made before initialisation and one after. The first depends on the
// events to change its look, the second on reading the current state in Awake.
TEST_F(FacebookButtonTest, TheLookFollowsTheClientFromInitialisationOn)
{
    client().SetStartLoggedIn(true);
    FacebookIntegration* facebook = Start();
    FacebookButton* button = Button();
    EXPECT_FALSE(button->ShowsLoggedInLook()) << "logged out until the client answers";
    EXPECT_TRUE(button->m_loggedOutLabel->get_activeSelf());
    facebook->Update();
    EXPECT_TRUE(button->ShowsLoggedInLook());
    EXPECT_FALSE(button->m_loggedOutLabel->get_activeSelf());
    // A button made after initialisation takes the look at once.
    FacebookButton* late = Button();
    EXPECT_TRUE(late->ShowsLoggedInLook());

    facebook->Logout();
    // The logout waits for the reachability answer, so the buttons change only after this Update.
    InternetReachability::get_Instance()->Update();
    EXPECT_FALSE(button->ShowsLoggedInLook());
    EXPECT_FALSE(late->ShowsLoggedInLook());
    button->OnDestroy();
    late->OnDestroy();
    // Unsubscribed: a later login leaves their looks alone.
    facebook->Login();
    facebook->Update();
    EXPECT_TRUE(FacebookIntegration::get_IsLoggedIn());
    EXPECT_FALSE(button->ShowsLoggedInLook());
}

// The look runs ahead of the real state here: a press shows the logged-in look at once, and the
// login outcome then confirms it or, after a cancel, takes it back.
TEST_F(FacebookButtonTest, APressWhileLoggedOutShowsTheLoginLookUntilTheOutcome)
{
    FacebookIntegration* facebook = Start();
    FacebookButton* button = Button();
    button->OnPressed(); // not initialised: nothing
    EXPECT_FALSE(button->ShowsLoggedInLook());
    facebook->Update();
    button->OnPressed(); // no dialog prefab in the game data: only the look changes
    EXPECT_TRUE(button->ShowsLoggedInLook());
    client().SetLoginOutcome(social::LoginOutcome::Cancel);
    // The login is started directly, as the press opened no dialog that could do it.
    facebook->Login();
    facebook->Update();
    EXPECT_FALSE(button->ShowsLoggedInLook());
    client().SetLoginOutcome(social::LoginOutcome::Succeed);
    facebook->Login();
    facebook->Update();
    EXPECT_TRUE(button->ShowsLoggedInLook());
    button->OnDestroy();
}
} // namespace online_services_tests

#include "game/services/CloudStorage.h"

namespace online_services_tests
{
// A storage service whose requests wait until the test answers them.
struct WaitingStorage : game::Storage
{
    // There is one slot per kind of answer, so a newer request replaces the callbacks of the one
    // before. The failed slot is shared by set and get and belongs to whichever was called last.
    Saved saved;
    Failed failed;
    Conflict conflict;
    Loaded loaded;
    std::vector<std::string> calls;
    void set(const std::string& key, const std::string& value, Saved onSaved, Failed onFailed,
             Conflict onConflict) override
    {
        calls.push_back("set " + key + "=" + value);
        saved = std::move(onSaved);
        failed = std::move(onFailed);
        conflict = std::move(onConflict);
    }
    void get(const std::string& key, Loaded onLoaded, Failed onFailed) override
    {
        calls.push_back("get " + key);
        loaded = std::move(onLoaded);
        failed = std::move(onFailed);
    }
};

std::vector<std::string>& CloudAnswers()
{
    static std::vector<std::string> answers;
    return answers;
}
void OnCloudSaved(rt::String* key)
{
    CloudAnswers().push_back("saved " + Utf8(key));
}
void OnCloudFailed(rt::String* key, int32_t error)
{
    CloudAnswers().push_back("failed " + Utf8(key) + " " + std::to_string(error));
}
void OnCloudLoaded(rt::String* key, rt::String* value)
{
    CloudAnswers().push_back("loaded " + Utf8(key) + "=" + Utf8(value));
}
// Chooses the second value on purpose: without a callback the first is kept, so only this answer
// shows that the callback was really asked.
rt::String* KeepSecond(rt::String*, rt::String*, rt::String* second)
{
    return second;
}

// CloudStorage keeps the service it found in a static, apart from the manager's own pointer. Both
// are cleared around each test, since the storages are local variables and a kept pointer would
// outlive them.
class CloudStorageTest : public testing::Test
{
protected:
    void SetUp() override
    {
        gametest::ResetEngine();
        CloudAnswers().clear();
        CloudStorage::s_service = nullptr;
        OnlineServicesManager::SetStorage(nullptr);
    }
    void TearDown() override
    {
        CloudStorage::s_service = nullptr;
        OnlineServicesManager::SetStorage(nullptr);
        gametest::ResetEngine();
    }
    static void SetAndGet()
    {
        CloudStorage::Set(rt::StringNew("progress"), rt::StringNew("v2"),
                          rt::NewDelegate<CloudSavedCallback, &OnCloudSaved>(),
                          rt::NewDelegate<CloudFailedCallback, &OnCloudFailed>(), nullptr);
        CloudStorage::Get(rt::StringNew("progress"), rt::NewDelegate<CloudLoadedCallback, &OnCloudLoaded>(),
                          rt::NewDelegate<CloudFailedCallback, &OnCloudFailed>());
    }
};

TEST_F(CloudStorageTest, WithoutAServiceNothingIsCalledAndALaterServiceIsPickedUp)
{
    // Asked twice, so that the second round also covers what remains after a lookup that found
    // nothing. The later service is still found, which means that the empty result is not
    // remembered.
    SetAndGet();
    SetAndGet();
    EXPECT_TRUE(CloudAnswers().empty());

    WaitingStorage storage;
    OnlineServicesManager::SetStorage(&storage);
    CloudStorage::Set(rt::StringNew("progress"), rt::StringNew("v3"),
                      rt::NewDelegate<CloudSavedCallback, &OnCloudSaved>(),
                      rt::NewDelegate<CloudFailedCallback, &OnCloudFailed>(), nullptr);
    ASSERT_EQ(storage.calls, std::vector<std::string>{"set progress=v3"});
    // Collects between request and answer. By now the delegates are reachable only through the
    // callbacks held by the storage, so the answers below work only if CloudStorage keeps them
    // alive itself.
    rt::CollectGarbage();
    EXPECT_EQ(storage.conflict("progress", "first", "second"), "first") << "no conflict callback keeps the first";
    storage.saved("progress");
    // A real request would end in one answer; both are given here to check that each one reaches
    // its own callback with the key and the error.
    storage.failed("progress", 7);
    EXPECT_EQ(CloudAnswers(), (std::vector<std::string>{"saved progress", "failed progress 7"}));
}

TEST_F(CloudStorageTest, AnswersReachTheCallersCallbacks)
{
    WaitingStorage storage;
    OnlineServicesManager::SetStorage(&storage);
    // Passing null for a callback is allowed. The storage still receives something it can call for
    // saved, so a service need not check.
    CloudStorage::Set(rt::StringNew("k"), rt::StringNew("v"), nullptr, nullptr,
                      rt::NewDelegate<CloudConflictCallback, &KeepSecond>());
    EXPECT_EQ(storage.conflict("k", "a", "b"), "b");
    storage.saved("k"); // no saved callback: nothing
    CloudStorage::Get(rt::StringNew("k"), rt::NewDelegate<CloudLoadedCallback, &OnCloudLoaded>(),
                      rt::NewDelegate<CloudFailedCallback, &OnCloudFailed>());
    rt::CollectGarbage();
    storage.loaded("k", "v");
    storage.failed("k", 3);
    EXPECT_EQ(CloudAnswers(), (std::vector<std::string>{"loaded k=v", "failed k 3"}));
}
} // namespace online_services_tests

#include "game/services/RateAppAlert.h"
#include "platform/appkit/AlertView.h"

namespace online_services_tests
{
class RateAppAlertTest : public testing::Test
{
protected:
    void SetUp() override
    {
        game::ResetRateAppAlertForTests();
        ak::AlertView::DismissAllForTests();
        Sent().clear();
        m_previousSender = game::GetNativeMessageSender();
        game::SetNativeMessageSender(&RecordMessage);
    }
    void TearDown() override
    {
        game::SetNativeMessageSender(m_previousSender);
        ak::AlertView::DismissAllForTests();
        game::ResetRateAppAlertForTests();
    }
    game::NativeMessageSender m_previousSender = nullptr;
};

// The target object is taken from the first alert and kept for later ones, even though the second
// call names another. The fixture's reset forgets the name between tests.
TEST_F(RateAppAlertTest, EveryAlertReportsToTheObjectTheFirstOneNamed)
{
    ShowRateAppAlert("Rate", "Enjoying it?", "Rate now", "Later", "AppRater");
    ShowRateAppAlert("Rate", "Again?", "Rate now", "Later", "OtherObject");
    const auto alerts = ak::AlertView::VisibleAlerts();
    ASSERT_EQ(alerts.size(), 2u);
    // Pressed in reverse order with different buttons, so each message can be traced to its alert:
    // the first comes from the alert that named "OtherObject", and it still goes to "AppRater".
    ASSERT_TRUE(alerts[1]->PressButton(1));
    ASSERT_TRUE(alerts[0]->PressButton(0));
    ASSERT_EQ(Sent().size(), 2u);
    EXPECT_EQ(Sent()[0].object, "AppRater");
    EXPECT_EQ(Sent()[0].text, "1");
    EXPECT_EQ(Sent()[1].object, "AppRater");
    EXPECT_EQ(Sent()[1].method, "OnButtonPressed");
    EXPECT_EQ(Sent()[1].text, "0");
}
} // namespace online_services_tests

namespace online_services_tests
{
TEST_F(AnalyticsSinksTest, AfterQuitTheServicesAreGoneAndEventsStillReachTheOtherSinks)
{
    WithCloudService();
    WaitingStorage storage;
    OnlineServicesManager::SetStorage(&storage);
    auto* manager = gametest::Create<OnlineServicesManager>();
    // Quitting drops both service pointers held by the manager. The cloud listener stays
    // registered, so its empty list shows that the dropped service alone silences that sink.
    manager->OnApplicationQuit();
    EXPECT_EQ(OnlineServicesManager::get_Analytics(), nullptr);
    EXPECT_EQ(OnlineServicesManager::get_Storage(), nullptr);
    EXPECT_NO_THROW(AnalyticsEvents::LogEvent(rt::StringNew("after_quit"), Parameters({{"k", "v"}})));
    EXPECT_TRUE(m_cloud.records.empty());
    EXPECT_EQ(crashreport::UsageAnalytics::Shared().Events().size(), 1u);
    EXPECT_EQ(ReadAll(AnalyticsEvents::LogPath()), "after_quit: k::v##\n");
    // With no service left the request ends without reaching the storage object, which still
    // exists in this test and would have noted the call.
    CloudStorage::Get(rt::StringNew("k"), nullptr, nullptr);
    EXPECT_TRUE(storage.calls.empty());
}
} // namespace online_services_tests

#include <thread>

namespace online_services_tests
{
int& NotificationsHeard()
{
    static int heard = 0;
    return heard;
}
void OnNotificationHeard()
{
    ++NotificationsHeard();
}

// The first payload arrives with no handler and is not announced later, so the count after the
// second one is 1 and the pending text is the newer payload.
TEST(OnlineServicesManagerTest, APayloadIsKeptAndAnnouncedAndTheMainThreadIsTheWakingOne)
{
    gametest::ResetEngine();
    OnlineServicesManager::s_notificationReceived = nullptr;
    OnlineServicesManager::s_pendingNotification = nullptr;
    NotificationsHeard() = 0;
    OnlineServicesManager::OnNotificationPayload(rt::StringNew("{\"body\":\"dropped\"}")); // nobody listens
    OnlineServicesManager::add_NotificationReceived(rt::NewDelegate<ServicesNotification, &OnNotificationHeard>());
    OnlineServicesManager::OnNotificationPayload(rt::StringNew("{\"body\":\"Race now\"}"));
    EXPECT_EQ(NotificationsHeard(), 1);
    EXPECT_EQ(Utf8(OnlineServicesManager::get_PendingNotification()), "{\"body\":\"Race now\"}");

    auto* manager = gametest::Create<OnlineServicesManager>();
    // Awake remembers the thread it runs on as the main one, so it must be called before
    // IsMainThread is asked.
    manager->Awake();
    EXPECT_TRUE(OnlineServicesManager::IsMainThread());
    // Starts as true, so a false can only have been written by the other thread. The join makes
    // that write complete before it is checked.
    bool elsewhere = true;
    std::thread([&] { elsewhere = OnlineServicesManager::IsMainThread(); }).join();
    EXPECT_FALSE(elsewhere);
    manager->OnDestroy();
    gametest::ForgetServicesSdk();
    OnlineServicesManager::s_notificationReceived = nullptr;
    OnlineServicesManager::s_pendingNotification = nullptr;
    gametest::ResetEngine();
}
int g_sessionsReady = 0;
void CountSessionReady()
{
    ++g_sessionsReady;
}

// Without the SDK the session flag is the started flag: the end of the start-up sets it and raises the
// session-ready event with it.
TEST(OnlineServicesManagerTest, WithoutTheSdkTheStartUpsEndIsTheSessionsReadyEvent)
{
    OnlineServicesManager::s_isStarted = false;
    OnlineServicesManager::s_sessionReady = nullptr;
    g_sessionsReady = 0;
    OnlineServicesManager::add_SessionReady(rt::NewDelegate<ServicesNotification, &CountSessionReady>());
    EXPECT_FALSE(OnlineServicesManager::get_IsSecondaryFlag());
    OnlineServicesManager::NotifyReady();
    EXPECT_TRUE(OnlineServicesManager::get_IsSecondaryFlag());
    EXPECT_EQ(g_sessionsReady, 1);
    // These statics are put back because NotifyReady changed the start-up state and no fixture
    // does it; a later test would otherwise begin with the services already started.
    OnlineServicesManager::s_sessionReady = nullptr;
    OnlineServicesManager::s_isStarted = false;
    OnlineServicesManager::s_remoteConfigEnded = false;
    OnlineServicesManager::s_remoteConfigReceived = nullptr;
    OnlineServicesManager::s_remoteConfigFailed = nullptr;
}

// A network-time service that answers every request at once with its time.
struct AnsweringTime : game::NetworkTimeService
{
    int64_t seconds = 0;
    // The success callback runs inside sync itself, so the whole exchange is over when the caller
    // returns. Nothing is left waiting, and pump therefore has no work.
    void sync(Success onSuccess, Failure) override { onSuccess(seconds); }
    void pump() override {}
};

// The server clock runs on from the last server time that arrived, by real time; before any it answers
// the default date (a Monday of year 1) and 0 seconds.
TEST(ServerClockTest, TheClockRunsOnFromTheLastArrivedServerTimeByRealTime)
{
    gametest::ResetEngine();
    ServerClock::Reset();
    EXPECT_EQ(ServerClock::GetServerTime(), ServerClock::kDefaultDate);
    EXPECT_EQ(ServerClock::GetUnixTime(), 0);
    EXPECT_EQ(ServerClock::Year(ServerClock::GetServerTime()), 1);
    EXPECT_EQ(ServerClock::DayOfWeek(ServerClock::GetServerTime()), 1);

    // Every answer of the network-time service sets the clock before its asker hears it.
    AnsweringTime service;
    service.seconds = 1767225600; // 2026-01-01 00:00 UTC, a Thursday
    // The arrival is stamped with this real time, so it has to be set before Sync; every later
    // time in the table is measured from 10.0.
    gametest::Engine().realtime = 10.0f;
    // A value no clock reading here can have, so a callback that never ran would be noticed.
    int64_t heardClock = -1;
    NetworkTimeBinding::Sync(
        &service, [&](int64_t) { heardClock = ServerClock::GetServerTime(); }, nullptr);
    EXPECT_EQ(heardClock, 1767225600);
    const struct
    {
        float realtime;
        int64_t offset;
        int64_t server, unix;
    } cases[] = {{10.0f, 0, 1767225600, 1767225600},
                 {75.9f, 0, 1767225665, 1767225665},
                 {75.9f, -30, 1767225665, 1767225635},
                 {5.0f, 0, 1767225600, 1767225600}}; // a clock behind the arrival adds nothing
    // Worked through for 75.9: 65.9 seconds have passed since the arrival, the fraction is
    // dropped, and 1767225600 + 65 gives 1767225665. The offset of -30 moves only the Unix time,
    // to 1767225635. At 5.0 the difference is negative and counts as 0.
    for (const auto& c : cases)
    {
        gametest::Engine().realtime = c.realtime;
        ServerClock::s_offset = c.offset;
        EXPECT_EQ(ServerClock::GetServerTime(), c.server) << c.realtime;
        EXPECT_EQ(ServerClock::GetUnixTime(), c.unix) << c.realtime;
    }
    EXPECT_EQ(ServerClock::DayOfWeek(ServerClock::GetServerTime()), 4);
    EXPECT_EQ(ServerClock::Year(ServerClock::GetServerTime()), 2026);
    // Without a service nothing arrives.
    ServerClock::Reset();
    NetworkTimeBinding::Sync(
        nullptr, [](int64_t) {}, nullptr);
    EXPECT_EQ(ServerClock::GetUnixTime(), 0);
    gametest::ResetEngine();
}
} // namespace online_services_tests
