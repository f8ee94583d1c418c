// The ads configuration, install tracker, ad requester and tracking sender against the fake cloud: the
// forms they send, what they make of the answers, and hostile answers.
#include "Nimbrel/source/ads/AdsImpl.h"
#include "Nimbrel/source/ads/InstallTracker.h"
#include "Nimbrel/source/ads/TrackingEventSender.h"
#include "Nimbrel/source/ads/tests/AdsTestSupport.h"
#include "Nimbrel/source/core/Services.h"
#include "Vortel/modules/lang/Uptime.h"

#include <optional>

namespace
{

using namespace adstest;

// The games are separate members numbered from zero, with "gameCount" telling how many to read.
// The scheme decides whether a game counts as installed, and the name is what goes into the list.
constexpr const char* kTwoGames = R"({"gameCount":2,"game_0":{"name":"First","scheme":"first"},)"
                                  R"("game_1":{"name":"Second","scheme":"second"},"ttl":3600})";

// Returns the stored record as text, or an empty text when there is none. Comparing two such texts
// is how the tests notice that an answer replaced the record.
std::string storedInstallRecord()
{
    util::RegistryAccessor registry;
    const util::JSON* ads = registry.registry().tryGetObject("ads");
    const util::JSON* record = ads ? ads->tryGet("installTracker") : nullptr;
    return record ? record->toString() : std::string();
}

class AdsConfigE2eTest : public AdsServerTest
{
protected:
    // Refreshes a new tracker and pumps until its callback ran; the list it received.
    std::string refreshedList(hxn::ads::InstallTracker& tracker)
    {
        // An optional, because an empty list is a valid result and must differ from a callback
        // that has not run.
        std::optional<std::string> received;
        tracker.refreshInstalledAppsList([&](const std::string& list) { received = list; });
        // The callback must not run inside the call itself, only during a later pump.
        EXPECT_FALSE(received);
        EXPECT_TRUE(pumpUntil([&] { return received.has_value(); }));
        return received.value_or("<none>");
    }
};

TEST_F(AdsConfigE2eTest, InstallTrackerListsTheGamesThatOpen)
{
    // Only the second game's scheme can be opened, so the first game is in the answer but not in
    // the list.
    ak::Application::Shared().SetURLSchemeAllowList({"second"});
    server().setAdsAnswer(Route::AdsGameList, kTwoGames);
    {
        hxn::ads::InstallTracker tracker(m_session);
        EXPECT_EQ(tracker.getInstalledApps(), "");
        EXPECT_EQ(refreshedList(tracker), "Second");
        const auto sent = server().cloudRequests(Route::AdsGameList);
        ASSERT_EQ(sent.size(), 1u);
        EXPECT_EQ(fields(sent[0]), (Fields{{"did", hxn::Utils::getDeviceId()}}));
        // The game list request goes out without this header, unlike the ad request, which carries
        // the web view's.
        EXPECT_FALSE(sent[0].hasHeader("User-Agent"));
    }
    const std::string stored = storedInstallRecord();
    EXPECT_NE(stored.find(R"("ts":)"), std::string::npos) << stored;
    EXPECT_NE(stored.find(R"("gameCount":2)"), std::string::npos) << stored;

    // The next run starts from the record; both games open now.
    ak::Application::Shared().SetURLSchemeAllowList({"first", "second"});
    // No request is needed for this list: the stored games are tested again against the schemes
    // that open now, which is how "First" joins although the record was written without it being
    // installed.
    hxn::ads::InstallTracker next(m_session);
    EXPECT_EQ(next.getInstalledApps(), "First,Second");

    // Answers that leave the list and the record as they were; the callback still gets the list.
    struct Case
    {
        const char* name;
        Answer answer;
        bool stored; // the answer replaced the record
    };
    // Two things are told apart here. A failed, oversized, cut off or non-object answer changes
    // nothing at all, while a JSON object with status 200 is stored even if its games cannot be
    // used; in both situations the list stays "First,Second".
    const Case cases[] = {
        {"500 with a game list", {500, R"({"gameCount":0,"ttl":1})"}, false},
        {"not JSON", {200, "<html>"}, false},
        {"an array", {200, "[1]"}, false},
        {"a count beyond its games", {200, R"({"gameCount":1000000000,"game_0":{"name":"A","scheme":"first"}})"}, true},
        {"a name that is no string", {200, R"({"gameCount":1,"game_0":{"name":1,"scheme":"first"}})"}, true},
        {"beyond 64 KiB", {200, R"({"gameCount":0,"pad":")" + std::string(70000, 'x') + "\"}"}, false},
        {"dropped mid-body", {200, kTwoGames, 0, true}, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Read anew for each case, since an earlier case may have replaced the record.
        const std::string before = storedInstallRecord();
        server().scriptCloudAnswers(Route::AdsGameList, {c.answer});
        EXPECT_EQ(refreshedList(next), "First,Second");
        EXPECT_EQ(next.getInstalledApps(), "First,Second");
        if (c.stored)
            EXPECT_NE(storedInstallRecord(), before);
        else
            EXPECT_EQ(storedInstallRecord(), before);
    }

    // A list of no games empties it.
    server().scriptCloudAnswers(Route::AdsGameList, {{200, R"({"gameCount":0,"ttl":1})"}});
    // A count of zero is a valid answer, so it clears the list, unlike the malformed ones above,
    // which keep it.
    EXPECT_EQ(refreshedList(next), "");
    EXPECT_EQ(next.getInstalledApps(), "");

    // A list longer than a hundred games is read only that far.
    std::string many = R"({"gameCount":150)";
    // All 150 games share a scheme that opens, so only the limit can shorten the list: 100 names
    // are joined by 99 commas.
    for (int i = 0; i < 150; ++i)
        many += ",\"game_" + std::to_string(i) + R"(":{"name":"G)" + std::to_string(i) + R"(","scheme":"first"})";
    server().scriptCloudAnswers(Route::AdsGameList, {{200, many + "}"}});
    const std::string list = refreshedList(next);
    EXPECT_EQ(std::count(list.begin(), list.end(), ','), 99) << list;
    writeAdsCorpus("game_list");
}

TEST_F(AdsConfigE2eTest, RequestParametersOfAFreshConfiguration)
{
    hxn::ads::Config config(m_session);
    // Before a session starts and before custom entries are set, the form has neither "sd" nor
    // "cs"; "si" starts at 1.
    const hxn::StringPairs fresh = config.getRequestParameters("banner");
    EXPECT_EQ(fresh, withDeviceFields({{"si", "1"}}));
    EXPECT_FALSE(config.isSessionStarted());

    config.startSession();
    // The session length is sent in whole seconds, rounded down, so 2500 milliseconds give "2".
    lang::advanceUptime(2500);
    EXPECT_EQ(field(config.getRequestParameters("banner"), "sd"), "2");

    // Custom entries before the merge: the first value of a key stays.
    config.setCustomParameters({{"level", "5"}});
    config.setCustomParameters({{"level", "6"}, {"mode", "x"}});
    EXPECT_EQ(field(config.getRequestParameters("banner"), "cs"), R"({"level":"5","mode":"x"})");
    // An empty map is no reset at this stage: the entries collected so far stay.
    config.setCustomParameters({});
    EXPECT_EQ(field(config.getRequestParameters("banner"), "cs"), R"({"level":"5","mode":"x"})");
    // "cs" joined at the end, after "ia", and keeps its place.
    const auto order = names(config.getRequestParameters("banner"));
    // The order is part of what is checked: "sd" stands behind "cs", and "si" comes last.
    EXPECT_EQ(order, (std::vector<std::string>{"did", "mn", "sw", "sh", "nt", "sdk", "ia", "cs", "sd", "si"}));

    // Adds the device's values to the custom entries already there. The JSON text has its keys in
    // alphabetical order, so the expected text does not depend on the order in which they were
    // set.
    config.mergeDeviceParameters();
    const std::string merged = R"({"advertisingId":"AD-ID-1","advertisingTracking":"true",)"
                               R"("bundleId":"com.torvo.adstest","level":"5","mode":"x","ppi":"320"})";
    EXPECT_EQ(field(config.getRequestParameters("banner"), "cs"), merged);
    // After the merge a new call drops the earlier custom entries; a custom "ppi" loses to the device's.
    config.setCustomParameters({{"ppi", "1"}, {"stage", "2"}});
    EXPECT_EQ(field(config.getRequestParameters("banner"), "cs"),
              R"({"advertisingId":"AD-ID-1","advertisingTracking":"true","bundleId":"com.torvo.adstest",)"
              R"("ppi":"320","stage":"2"})");

    // Targeting replaces "cs" for its placement only and wins over custom entries.
    config.setTargetingParameters("banner", {{"zone", "z"}, {"stage", "9"}});
    EXPECT_EQ(field(config.getRequestParameters("banner"), "cs"),
              R"({"advertisingId":"AD-ID-1","advertisingTracking":"true","bundleId":"com.torvo.adstest",)"
              R"("ppi":"320","stage":"9","zone":"z"})");
    EXPECT_EQ(field(config.getRequestParameters("other"), "cs").find("zone"), std::string::npos);
    // Here an empty map does remove the placement's entries, in contrast to the custom parameters
    // above.
    config.setTargetingParameters("banner", {});
    EXPECT_EQ(field(config.getRequestParameters("banner"), "cs").find("zone"), std::string::npos);

    // Raises "si" from 1 to 2.
    config.countDirectAd();
    EXPECT_EQ(field(config.getRequestParameters("banner"), "si"), "2");
}

TEST_F(AdsConfigE2eTest, DeviceFactsAndTheInstalledGames)
{
    struct Case
    {
        const char* name;
        DeviceSettings device;
        const char* sw;
        const char* sh;
        const char* nt;
        const char* deviceValues;
    };
    // The pixel size is points times scale, with the sides swapped in landscape: 568 x 2 = 1136 by
    // 320 x 2 = 640, against 375 x 3 = 1125 by 667 x 3 = 2001 in portrait. "ppi" is 160 times the
    // scale. An empty advertising id leaves out the tracking flag as well, and an unknown network
    // leaves out "nt".
    const Case cases[] = {
        {"landscape", {320, 568, 2.0, ak::kOrientationLandscapeLeft, "carrier", "", true}, "1136", "640",
         "cellular", R"({"bundleId":"com.torvo.adstest","ppi":"320"})"},
        {"unknown network", {375, 667, 3.0, ak::kOrientationPortrait, "bad", "X", false}, "1125", "2001",
         "<absent>", R"({"advertisingId":"X","advertisingTracking":"false","bundleId":"com.torvo.adstest","ppi":"480"})"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Applied before the configuration is built, so that nothing it reads at construction
        // comes from the previous case.
        applyDeviceSettings(c.device);
        hxn::ads::Config config(m_session);
        const hxn::StringPairs p = config.getRequestParameters("x");
        EXPECT_EQ(field(p, "sw"), c.sw);
        EXPECT_EQ(field(p, "sh"), c.sh);
        EXPECT_EQ(field(p, "nt"), c.nt);
        EXPECT_EQ(hxn::ads::mapToJsonText(hxn::ads::Config::getDeviceParameters()), c.deviceValues);
    }

    // "ia" takes the tracker's fresh list, and the tracker goes at a later pump.
    ak::Application::Shared().SetURLSchemeAllowList({"first"});
    server().setAdsAnswer(Route::AdsGameList, kTwoGames);
    hxn::ads::Config config(m_session);
    // A new configuration starts with a tracker of its own, which is let go once its list has
    // arrived.
    EXPECT_TRUE(config.hasInstallTracker());
    ASSERT_TRUE(pumpUntil([&] { return !config.hasInstallTracker(); }));
    EXPECT_EQ(field(config.getRequestParameters("x"), "ia"), "First");
    const auto order = names(config.getRequestParameters("x"));
    EXPECT_EQ(order[order.size() - 2], "ia"); // its place kept, before "si"
}

bool conversionRecorded()
{
    util::RegistryAccessor registry;
    const util::JSON* ads = registry.registry().tryGetObject("ads");
    const util::JSON* flag = ads ? ads->tryGet("conversionTracked") : nullptr;
    // Only a stored true counts; a missing section, a missing entry or a value of another type
    // reads as not recorded.
    return flag && *flag == util::JSON(true);
}

TEST_F(AdsConfigE2eTest, TheConversionCountsOnlyWhenTheServerTookIt)
{
    roadtest::LogRecorder log;
    // Only the first attempt is scripted to fail, so the second one gets the server's ordinary
    // answer.
    server().scriptCloudAnswers(Route::AdsTrackDownload, {{503, "{}"}});
    {
        hxn::Ads ads(m_session);
        // Creating the object is enough to send the conversion; no session has been started yet.
        ASSERT_TRUE(waitForRequests(Route::AdsTrackDownload, 1));
        // The failed attempt returns the state to 0, from which a later trigger may try again.
        // State 2, checked below, is final and goes together with the stored flag.
        ASSERT_TRUE(pumpUntil([&] { return ads.getImpl()->getConversionState() == 0; }));
        EXPECT_FALSE(conversionRecorded());
        EXPECT_TRUE(log.has("Ads/ConversionTracking", "Failed: HTTP status 503"));
        const auto sent = server().cloudRequests(Route::AdsTrackDownload);
        EXPECT_EQ(fields(sent[0]), (Fields{{"did", hxn::Utils::getDeviceId()},
                                           {"cs", hxn::ads::mapToJsonText(hxn::ads::Config::getDeviceParameters())}}));
        EXPECT_FALSE(sent[0].hasHeader("User-Agent"));
        // Tried again at the next trigger, and done.
        ads.startSession();
        ASSERT_TRUE(pumpUntil([&] { return ads.getImpl()->getConversionState() == 2; }));
        EXPECT_TRUE(conversionRecorded());
    }
    hxn::Ads later(m_session);
    // The state comes from the stored flag, so a new object starts out as done.
    EXPECT_EQ(later.getImpl()->getConversionState(), 2);
    later.startSession();
    // The condition is never true, so this pumps for the whole time and gives an unwanted third
    // request the chance to arrive. The two counted below are the failed attempt and its repeat.
    hxn::Services::pumpUntil([] { return false; }, 100);
    EXPECT_EQ(server().cloudRequests(Route::AdsTrackDownload).size(), 2u);
}

class AdRequesterE2eTest : public AdsServerTest
{
protected:
    void SetUp() override
    {
        AdsServerTest::SetUp();
        m_config = std::make_shared<hxn::ads::Config>(m_session);
        m_requester = new hxn::ads::AdRequester("banner", m_config, &m_service);
        // Both event listeners write into the fixture's members and keep running until their links
        // are dropped in TearDown.
        auto& processor = lang::event::EventProcessor::getDefault();
        m_stateLink = processor.doListen(
            m_requester->stateChangedEvent,
            std::function<void(std::string, hxn::ads::AdRequester::State, hxn::ads::AdDescription)>(
                [this](std::string, hxn::ads::AdRequester::State s, hxn::ads::AdDescription d)
                {
                    states.push_back(s);
                    last = d;
                }),
            true);
        m_trackLink = processor.doListen(
            m_requester->trackingResultEvent,
            std::function<void(std::string, std::string, bool, std::string, int)>(
                [this](std::string, std::string path, bool ok, std::string voucher, int unseen)
                { tracked.push_back(path + " " + (ok ? "ok" : "failed") + " " + voucher + " " + std::to_string(unseen)); }),
            true);
        // The tracker's own request first, so that the ads routes see only the requester's.
        ASSERT_TRUE(pumpUntil([&] { return !m_config->hasInstallTracker(); }));
    }
    void TearDown() override
    {
        // The thread stops first, so no job is still using the requester when it is released. The
        // links go next, because their callbacks write to this fixture, and the base is torn down
        // last.
        m_service.stopThread();
        m_stateLink = nullptr;
        m_trackLink = nullptr;
        m_requester = nullptr;
        m_config.reset();
        AdsServerTest::TearDown();
    }
    // Fetches and pumps until the answer was read; the fields sent.
    Fields fetchOnce(int w, int h, bool passback, bool shown, const std::vector<std::string>& cad = {})
    {
        const size_t before = server().cloudRequests(Route::AdsAd).size();
        // Taken before the fetch, which posts two states: Loading and then the outcome. Waiting
        // for two more therefore means that the answer has been read.
        const size_t events = states.size();
        m_requester->fetch(w, h, passback, shown, cad);
        EXPECT_TRUE(pumpUntil([&] { return states.size() >= events + 2; }));
        const auto sent = server().cloudRequests(Route::AdsAd);
        // Empty fields tell the caller that no request was sent, instead of handing back those of
        // an earlier one.
        return sent.size() > before ? fields(sent.back()) : Fields();
    }

    roadtest::PlainService m_service;
    std::shared_ptr<hxn::ads::Config> m_config;
    lang::Ptr<hxn::ads::AdRequester> m_requester;
    lang::Ptr<lang::event::Link> m_stateLink, m_trackLink;
    std::vector<hxn::ads::AdRequester::State> states;
    hxn::ads::AdDescription last;
    std::vector<std::string> tracked;
};

TEST_F(AdRequesterE2eTest, AdFormsAndAnswers)
{
    using State = hxn::ads::AdRequester::State;
    EXPECT_EQ(hxn::ads::AdRequester::getUserAgentHeader(), std::string("User-Agent: ") + wv::kUserAgent);
    server().scriptCloudAnswers(Route::AdsAd, {{200, R"({"type":"ad","passback":"pb1","category":"direct-ad"})"}});
    // A width of 0 keeps both sizes out of the form, even though a height is given. The requester
    // has also merged the device's values, so "cs" is there from the first request.
    const Fields first = fetchOnce(0, 50, false, false);
    const std::string merged = hxn::ads::mapToJsonText(hxn::ads::Config::getDeviceParameters());
    // "si" is still 1 here: the direct ad is counted when its answer is read, after this form was
    // sent.
    EXPECT_EQ(first, withDeviceFields({{"cs", merged}, {"si", "1"}, {"ctx", "banner"}}));
    EXPECT_EQ(server().cloudRequests(Route::AdsAd).back().header("User-Agent"), wv::kUserAgent);
    EXPECT_EQ(states, (std::vector<State>{State::Loading, State::Loaded}));
    EXPECT_EQ(last.at("passback"), "pb1");

    // The passback answer: "pi" and "ps", then sizes and cached ids; the direct ad raised "si".
    const Fields second = fetchOnce(320, 50, true, true, {"a1", "a2", "a3"});
    // The last nine fields hold the part that varies; eight are compared as a block and the ninth,
    // the last cached id, on its own. Each cached id is sent as a separate "cad" field, so the
    // order and the repeated names matter.
    const Fields tail(second.end() - 9, second.end() - 1);
    EXPECT_EQ(tail, (Fields{{"si", "2"},
                            {"ctx", "banner"},
                            {"pi", "pb1"},
                            {"ps", "true"},
                            {"vw", "320"},
                            {"vh", "50"},
                            {"cad", "a1"},
                            {"cad", "a2"}}));
    EXPECT_EQ(second.back(), (std::pair<std::string, std::string>{"cad", "a3"}));
    // The empty answer cleared the passback, yet "pi" sticks until a usePassback fetch.
    EXPECT_EQ(states.back(), State::Failed);
    EXPECT_TRUE(last.empty());
    const Fields third = fetchOnce(0, 0, false, false);
    EXPECT_EQ(field(third, "pi"), "pb1");
    EXPECT_EQ(field(third, "ps"), "false");
    EXPECT_EQ(field(third, "vw"), "<absent>");
    // Targeting entries replace the placement's "cs".
    m_config->setTargetingParameters("banner", {{"zone", "z1"}});
    // The expected text joins the placement's entry with the device's values, so targeting does
    // not push those out.
    EXPECT_EQ(field(fetchOnce(0, 0, false, false), "cs"), hxn::ads::mapToJsonText({{"zone", "z1"}}, hxn::ads::Config::getDeviceParameters()));
    m_config->setTargetingParameters("banner", {});

    struct Case
    {
        const char* name;
        Answer answer;
        State state;
        bool emptyDescription;
    };
    // The state depends on whether "type" is present and not on its content: an empty one counts
    // as Loaded. An object without it fails but its description is kept, whereas an answer that is
    // no usable object leaves the description empty.
    const Case cases[] = {
        {"500 with a type", {500, R"({"type":"ad"})"}, State::Failed, true},
        {"no type", {200, R"({"nextAvailableSeconds":"5"})"}, State::Failed, false},
        {"empty type", {200, R"({"type":""})"}, State::Loaded, false},
        {"category in other letters", {200, R"({"type":"ad","category":"Direct-Ad"})"}, State::Loaded, false},
        {"array", {200, "[]"}, State::Failed, true},
        {"10 MiB description", {200, R"({"type":"ad","content":")" + std::string(10 << 20, 'x') + "\"}"},
         State::Failed, true},
        {"dropped", {200, R"({"type":"ad"})", 0, true}, State::Failed, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Two answers are queued because each case fetches twice: the empty object for the first
        // fetch and the case's own for the second.
        server().scriptCloudAnswers(Route::AdsAd, {{200, "{}"}, c.answer});
        fetchOnce(0, 0, false, false); // Failed first, so that every case is a change
        fetchOnce(0, 0, false, false);
        EXPECT_EQ(states.back(), c.state);
        EXPECT_EQ(last.empty(), c.emptyDescription);
    }
    // Still 2, as only the exact category "direct-ad" is counted; "Direct-Ad" in the cases above
    // was not.
    EXPECT_EQ(field(m_config->getRequestParameters("banner"), "si"), "2");

    // A second fetch while one is outstanding sends nothing and posts nothing.
    server().scriptCloudAnswers(Route::AdsAd, {{200, R"({"type":"ad"})", 300}});
    const size_t sentBefore = server().cloudRequests(Route::AdsAd).size();
    const size_t eventsBefore = states.size();
    m_requester->fetch(0, 0, false, false, {});
    m_requester->fetch(0, 0, false, false, {});
    // Two new states in all, Loading and the outcome, both from the first call.
    ASSERT_TRUE(pumpUntil([&] { return states.size() == eventsBefore + 2; }));
    EXPECT_EQ(server().cloudRequests(Route::AdsAd).size(), sentBefore + 1);
    writeAdsCorpus("ad");
}

TEST_F(AdRequesterE2eTest, TrackingFormsAndAnswers)
{
    // Two of these names are also the device's own. The device's values win, so "width" is sent as
    // 1080 and "ppi" as 320, and only "tier" gets through as given.
    m_requester->setPlacementParameters({{"width", "1"}, {"ppi", "9"}, {"tier", "gold"}});
    m_requester->trackImpression("", 3);
    m_requester->trackImpression("ad1", 3);
    m_requester->trackClick("link1");
    m_requester->trackClick("link1", 40);
    m_requester->trackVideo("ad1", 100);
    // Five calls are made but four results are awaited, since the impression with an empty id is
    // dropped without posting one.
    ASSERT_TRUE(pumpUntil([&] { return tracked.size() == 4; }));
    const std::string cs = R"({"advertisingId":"AD-ID-1","advertisingTracking":"true","bundleId":"com.torvo.adstest",)"
                           R"("height":"1920","ppi":"320","tier":"gold","width":"1080"})";
    const std::string did = hxn::Utils::getDeviceId();
    EXPECT_EQ(fields(server().cloudRequests(Route::AdsTrackImage).at(0)),
              (Fields{{"ctx", "banner"}, {"did", did}, {"adId", "ad1"}, {"unseenAds", "3"}, {"cs", cs}, {"sdk", "3.5.2"}}));
    const auto links = server().cloudRequests(Route::AdsTrackLink);
    ASSERT_EQ(links.size(), 2u);
    // The two clicks are sent at once: the server may see either first.
    const bool plainFirst = field(fields(links[0]), "percentComplete") == "<absent>";
    EXPECT_EQ(fields(links[plainFirst ? 0 : 1]),
              (Fields{{"ctx", "banner"}, {"did", did}, {"linkId", "link1"}, {"cs", cs}, {"sdk", "3.5.2"}}));
    EXPECT_EQ(field(fields(links[plainFirst ? 1 : 0]), "percentComplete"), "40");
    EXPECT_EQ(fields(server().cloudRequests(Route::AdsTrackVideo).at(0)),
              (Fields{{"ctx", "banner"}, {"did", did}, {"adId", "ad1"}, {"percentComplete", "100"}, {"cs", cs},
                      {"sdk", "3.5.2"}}));
    EXPECT_EQ(server().cloudRequests(Route::AdsTrackImage).size(), 1u); // the empty id sent nothing

    struct Case
    {
        Answer answer;
        const char* outcome;
    };
    // The status alone decides between ok and failed: an unreadable body with 200 is still ok, and
    // a voucher sent with 503 is ignored. A missing unseen count is reported as -1, and so is one
    // sent as text instead of a number.
    const Case cases[] = {
        {{200, "OK"}, "track/image ok  -1"},
        {{200, R"({"voucher":{"id":"v7"},"unseenAds":3})"}, "track/image ok v7 3"},
        {{200, R"({"unseenAds":"3"})"}, "track/image ok  -1"},
        {{200, "garbage"}, "track/image ok  -1"},
        {{503, R"({"voucher":{"id":"v7"}})"}, "track/image failed  -1"},
        {{500, "OK"}, "track/image failed  -1"},
    };
    for (const Case& c : cases)
    {
        tracked.clear();
        server().scriptCloudAnswers(Route::AdsTrackImage, {c.answer});
        // With -1 the count is left out of the form, as the check after the loop confirms.
        m_requester->trackImpression("ad1", -1);
        ASSERT_TRUE(pumpUntil([&] { return tracked.size() == 1; }));
        EXPECT_EQ(tracked[0], c.outcome) << c.answer.body;
    }
    EXPECT_EQ(field(fields(server().cloudRequests(Route::AdsTrackImage).back()), "unseenAds"), "<absent>");
    writeAdsCorpus("tracking");
}

TEST_F(AdRequesterE2eTest, ThirdPartyTrackingSendsTheUrlAsGiven)
{
    roadtest::LogRecorder log;
    hxn::ads::DefaultTrackingEventSender sender;
    // The address holds raw brackets as well as escaped ones. Escaping it again or decoding it
    // would change one of the two, so the query must arrive exactly as written.
    const std::string url = server().httpUrl("/thirdparty/imp?c=[CACHEBUSTER]&t=%5BTS%5D");
    sender.track3rdParty(url);
    // The same address is sent a second time on purpose: repeated events are not merged.
    sender.track3rdParty(url);
    ASSERT_TRUE(pumpUntil([&] { return server().requests("/thirdparty/imp").size() == 2; }));
    const auto got = server().requests("/thirdparty/imp");
    EXPECT_EQ(got[0].query, "c=[CACHEBUSTER]&t=%5BTS%5D");
    EXPECT_EQ(got[0].header("User-Agent"), wv::kUserAgent);

    // Only http and https: a file URL is refused, nothing is read, one error line names it.
    const std::string file = "file://" + m_dir + "/secret.txt";
    sender.track3rdParty(file);
    const std::string line = "Failed to send 3rd party tracking event: ";
    // The refusal is not reported before the call returns for certain, so the test pumps until a
    // line with this beginning shows up in the log.
    ASSERT_TRUE(pumpUntil(
        [&]
        {
            for (const auto& e : log.entries())
                if (e.tag == "Ads/DefaultTrackingEventSender" && e.message.rfind(line, 0) == 0)
                    return true;
            return false;
        }));
    int lines = 0;
    // All entries under this tag are counted, so a total of one also shows that the two web
    // requests above logged nothing here.
    for (const auto& e : log.entries())
        if (e.tag == "Ads/DefaultTrackingEventSender")
        {
            ++lines;
            EXPECT_NE(e.message.find(". URI: " + file), std::string::npos) << e.message;
        }
    EXPECT_EQ(lines, 1);
}

} // namespace
