// The rewarded video's cooldown: the remaining seconds from the stored watch time, the cooldown and the
// server time in 64 bits (never watched, ending this second, one second left, sums past int32); spans of
// NaN, negative and huge seconds; the timer counting on the real-time clock after a server answer, the
// initialised event raised once; a stored watch time only after a successful answer; the label's three
// forms, rewritten only when a shown number changes.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "engine/scripting/api/core/Behaviour.h"
#include "engine/scripting/api/core/InternalCalls.h"
#include "engine/scripting/api/text/Text.h"
#include "game/audio/InternetReachability.h"
#include "game/core/GameProgress.h"
#include "game/core/tests/GameTestNative.h"
#include "game/flow/ConfigData.h"
#include "game/level/RewardedVideoRequest.h"
#include "game/liveops/ServerTimeRequest.h"
#include "game/liveops/SessionTimerManager.h"
#include "game/liveops/VideoRewardTimer.h"
#include "game/liveops/tests/LiveOpsTestSetup.h"
#include "game/map/FormattedText.h"
#include "game/services/NetworkTimeService.h"
#include "game/services/OnlineServicesManager.h"
#include "game/ui/GameConfiguration.h"
#include "engine/scripting/api/rendering/Camera.h"
#include "game/flow/BuildConfig.h"
#include "game/level/SnapshotCamera.h"
#include "game/services/AnalyticsEvents.h"
#include "game/ui/DialogWindow.h"
#include "game/ui/GameData.h"
#include "platform/runtime/ClassBuilder.h"

namespace
{
// Counts calls of the initialised event. A delegate takes its target here as a template argument,
// so the handlers are plain functions that write to globals.
int g_initialised = 0;
void CountInitialised()
{
    ++g_initialised;
}

// The network-time service: keeps every request until the test answers or fails it.
class HeldTime : public game::NetworkTimeService
{
public:
    // Success and failure callbacks in the order of the sync calls. Entries stay after an answer,
    // so a test can answer the same request twice and check that the second answer is ignored.
    std::vector<std::pair<Success, Failure>> requests;
    void sync(Success onSuccess, Failure onFailure) override
    {
        requests.emplace_back(std::move(onSuccess), std::move(onFailure));
    }
    void pump() override {}
    void Answer(size_t i, int64_t seconds) { requests.at(i).first(seconds); }
    void Fail(size_t i) { requests.at(i).second(503, "unavailable"); }
};

std::vector<int32_t> g_times;
void RecordTime(int32_t seconds)
{
    g_times.push_back(seconds);
}
std::vector<std::pair<bool, int32_t>> g_answers;
void RecordAnswer(bool success, int32_t seconds)
{
    g_answers.emplace_back(success, seconds);
}

TEST(VideoCooldown, RemainingSecondsInSixtyFourBits)
{
    // The result is stored + cooldown - server, held at 0 from below: 701 + 300 - 1000 = 1, while
    // 100 + 300 - 1000 = -600 gives 0. In the int32 row the sum is 2147483647 + 2147483647 +
    // 2147483648, which needs the 64-bit type; a negative cooldown is simply added, 1000 - 500 -
    // 400 = 100.
    struct Case
    {
        const char* name;
        int32_t stored, cooldown, server;
        int64_t remaining;
    } cases[] = {
        {"never watched", -1, 300, 1000, 0},
        {"stored zero", 0, 300, 1000, 0},
        {"ends this second", 700, 300, 1000, 0},
        {"one second left", 701, 300, 1000, 1},
        {"over", 100, 300, 1000, 0},
        {"sums past int32", INT32_MAX, INT32_MAX, INT32_MIN, 3LL * 2147483647LL + 1LL},
        {"negative cooldown", 1000, -500, 400, 100},
    };
    for (const Case& c : cases)
        EXPECT_EQ(VideoCooldown::Remaining(c.stored, c.cooldown, c.server), c.remaining) << c.name;
}

TEST(VideoCooldown, SpansOfBadSecondsAreDefined)
{
    // Casting NaN or an out-of-range double to an integer is undefined in C++, so these values
    // have to be caught before the conversion to ticks: NaN and negatives become 0, too large ones
    // the greatest tick count.
    EXPECT_EQ(VideoCooldown::SpanOfSeconds(std::numeric_limits<double>::quiet_NaN()).get_Ticks(), 0);
    EXPECT_EQ(VideoCooldown::SpanOfSeconds(-5.0).get_Ticks(), 0);
    EXPECT_EQ(VideoCooldown::SpanOfSeconds(1e300).get_Ticks(), std::numeric_limits<int64_t>::max());
    EXPECT_EQ(VideoCooldown::SpanOfSeconds(std::numeric_limits<double>::infinity()).get_Ticks(),
              std::numeric_limits<int64_t>::max());
    // A tick is 100 ns, so 90.5 s is 90.5 * 10,000,000 ticks.
    EXPECT_EQ(VideoCooldown::SpanOfSeconds(90.5).get_Ticks(), 905000000);
}

TEST(VideoCooldown, APositiveSpanBelowAMinuteTakesTheEmptyHoursAndMinutesText)
{
    // The format is chosen by whether the span is positive, not by whether it fills a minute: 30 s
    // and 3720 s (1 h 2 min) both take hours and minutes, and zero takes the form with seconds.
    const rt::TimeSpan thirty = VideoCooldown::SpanOfSeconds(30.0);
    EXPECT_EQ(rt::StringToUtf8(VideoCooldown::DurationText(thirty)), "") << "as the game has it";
    EXPECT_EQ(rt::StringToUtf8(VideoCooldown::DurationText(thirty)),
              rt::StringToUtf8(TimeSpanText::FormatHoursMinutes(thirty)));
    const rt::TimeSpan zero = rt::TimeSpan::FromTicks(0);
    EXPECT_EQ(rt::StringToUtf8(VideoCooldown::DurationText(zero)),
              rt::StringToUtf8(TimeSpanText::FormatHoursMinutesSeconds(zero)));
    const rt::TimeSpan longer = VideoCooldown::SpanOfSeconds(3720.0);
    EXPECT_EQ(rt::StringToUtf8(VideoCooldown::DurationText(longer)),
              rt::StringToUtf8(TimeSpanText::FormatHoursMinutes(longer)));
    EXPECT_NE(rt::StringToUtf8(VideoCooldown::DurationText(longer)), "");
}

class VideoRewardTimerTest : public testing::Test
{
protected:
    void SetUp() override
    {
        m_store.Open();
        Singleton<VideoRewardTimer>::s_instance = nullptr;
        VideoCooldownLabel::s_instance = nullptr;
        g_initialised = 0;
        // With the clock at 100 and not 0, a point on the clock (110) and a time left (10) are
        // different numbers, so mixing them up fails a test.
        gametest::Engine().realtime = 100.0f;
        m_timer = gametest::Create<VideoRewardTimer>();
        m_timer->Awake();
        // Set after Awake, since Awake can take the cooldown from the configuration, as
        // VideoRewardButtonTest shows.
        m_timer->m_cooldownSeconds = 600;
        m_timer->add_Initialised(rt::NewDelegate<GameAction, &CountInitialised>());
    }
    void TearDown() override
    {
        m_timer->OnDestroy(); // leaves the configuration's loaded event
        Singleton<VideoRewardTimer>::s_instance = nullptr;
        VideoCooldownLabel::s_instance = nullptr;
        m_store.Close();
    }
    gametest::LiveOpsProgress m_store;
    VideoRewardTimer* m_timer = nullptr;
};

TEST_F(VideoRewardTimerTest, AStoredWatchCoolsDownOnTheRealTimeClockAndInitialisesOnce)
{
    constexpr int32_t T = 1700000000;
    EXPECT_FALSE(m_timer->get_IsInitialised());
    EXPECT_FALSE(m_timer->get_IsCoolingDown()) << "no cooldown before the first server time";
    EXPECT_EQ(m_timer->get_SecondsSinceSync(), std::numeric_limits<float>::max());
    VideoRewardTimer::SetVideoWatchTime(T - 600 + 10); // the cooldown ends 10 s after T
    m_timer->OnServerTime(T);
    EXPECT_TRUE(m_timer->get_IsInitialised());
    EXPECT_EQ(g_initialised, 1);
    EXPECT_TRUE(m_timer->get_IsCoolingDown());
    EXPECT_FLOAT_EQ(m_timer->get_SecondsLeft(), 10.0f);
    // From here the real-time clock moves without a new server time. 9.5 and 0.5 are exact in
    // binary, so the clock lands on the end itself, 110, and the cooldown counts as over at that
    // very moment.
    gametest::Engine().realtime += 9.5f;
    EXPECT_TRUE(m_timer->get_IsCoolingDown());
    EXPECT_FLOAT_EQ(m_timer->get_SecondsSinceSync(), 9.5f);
    gametest::Engine().realtime += 0.5f;
    EXPECT_FALSE(m_timer->get_IsCoolingDown());
    // The second server time computes the cooldown again, T - 590 + 600 - (T + 10) = 0, and must
    // not raise the event a second time.
    m_timer->OnServerTime(T + 10);
    EXPECT_EQ(g_initialised, 1) << "raised once";
    EXPECT_FALSE(m_timer->get_IsCoolingDown());
}

TEST_F(VideoRewardTimerTest, NeverWatchedOrEndingThisSecondMeansNoCooldown)
{
    // 400 + 600 - 1000 = 0, so the third value ends in the same second as the server time. In all
    // three cases the end time is -1, which means that no cooldown runs.
    for (int32_t stored : {-1, 0, 1000 - 600})
    {
        VideoRewardTimer::SetVideoWatchTime(stored);
        m_timer->OnServerTime(1000);
        EXPECT_FALSE(m_timer->get_IsCoolingDown()) << stored;
        EXPECT_FLOAT_EQ(m_timer->m_nextAvailableTime, -1.0f) << stored;
    }
    // One second later, 401 + 600 - 1000 = 1. The same timer goes from no cooldown to one, since
    // OnServerTime works from the stored value each time.
    VideoRewardTimer::SetVideoWatchTime(1000 - 600 + 1);
    m_timer->OnServerTime(1000);
    EXPECT_FLOAT_EQ(m_timer->get_SecondsLeft(), 1.0f) << "remaining 1 is one second of real time";
}

TEST_F(VideoRewardTimerTest, AWatchIsStoredOnlyAfterASuccessfulAnswer)
{
    // The seconds that come with a failed answer are ignored: the store keeps -1, its value when
    // nothing was watched, and no cooldown starts.
    m_timer->OnWatchTimeStored(false, 5000);
    EXPECT_EQ(VideoRewardTimer::GetVideoWatchTime(), -1);
    EXPECT_FALSE(m_timer->get_IsCoolingDown());
    // The answer is both the watch time and the present: 5000 + 600 - 5000 leaves the whole 600 s.
    m_timer->OnWatchTimeStored(true, 5000);
    EXPECT_EQ(VideoRewardTimer::GetVideoWatchTime(), 5000);
    EXPECT_FLOAT_EQ(m_timer->get_SecondsLeft(), 600.0f);
}

TEST_F(VideoRewardTimerTest, TheLabelShowsThreeFormsAndRewritesOnlyOnChange)
{
    auto* label = gametest::Create<VideoCooldownLabel>();
    label->Awake();
    // The rows depend on their order, because `rewritten` compares with the row before. Fractions
    // are cut off, so 59.5 and 59.2 both show 59. 3725 is 3600 + 2 * 60 + 5, shown as 1:02:05, and
    // hours go on past a day: 90000 / 3600 = 25.
    struct Case
    {
        float left;
        const char* text;
        bool rewritten;
    } cases[] = {
        {59.5f, "59", true}, {59.2f, "59", false}, {61.0f, "1:01", true},
        {3725.0f, "1:02:05", true}, {3725.4f, "1:02:05", false}, {90000.0f, "25:00:00", true},
    };
    for (const Case& c : cases)
    {
        rt::String* before = label->m_text;
        EXPECT_TRUE(label->Step(c.left)) << c.left;
        EXPECT_EQ(rt::StringToUtf8(label->m_text), c.text) << c.left;
        // Compares pointers, not characters: an equal text built anew would be another string
        // object and count as a rewrite.
        EXPECT_EQ(label->m_text != before, c.rewritten) << c.left;
    }
    EXPECT_FALSE(label->Step(0.0f)) << "nothing left: the label hides";
    // NaN is false in each ordered comparison, so `left <= 0` alone would let it through; Step has
    // to hide the label for it as well.
    EXPECT_FALSE(label->Step(std::numeric_limits<float>::quiet_NaN()));
}
class ServerTimeRequestTest : public testing::Test
{
protected:
    void SetUp() override
    {
        m_store.Open();
        ServerTimeRequest::s_live = nullptr;
        OnlineServicesManager::s_networkTime = &m_service;
        g_times.clear();
        g_answers.clear();
        gametest::Engine().realtime = 50.0f;
    }
    void TearDown() override
    {
        ServerTimeRequest::s_live = nullptr;
        m_store.Close();
    }
    gametest::LiveOpsProgress m_store;
    HeldTime m_service;
};

TEST_F(ServerTimeRequestTest, AnAnswerReachesTheHandlersAndAFailureIsAskedAgainFiveSecondsLater)
{
    auto* request = rt::NewObject<ServerTimeRequest>();
    request->add_TimeReceived(rt::NewDelegate<ServerTimeReceived, &RecordTime>());
    request->Start();
    ASSERT_EQ(m_service.requests.size(), 1u);
    // While a request is out, Start does nothing; after the answer it sends again, as the third
    // request below shows.
    request->Start();
    EXPECT_EQ(m_service.requests.size(), 1u) << "one request at a time";
    // A failure is not passed to the TimeReceived handlers. The next try comes from Poll, at a
    // time on the real-time clock: 4.9 s after the failure nothing is sent, 5.1 s after it the
    // second request goes out.
    m_service.Fail(0);
    EXPECT_TRUE(g_times.empty());
    gametest::Engine().realtime += 4.9f;
    request->Poll();
    EXPECT_EQ(m_service.requests.size(), 1u);
    gametest::Engine().realtime += 0.2f;
    request->Poll();
    ASSERT_EQ(m_service.requests.size(), 2u);
    m_service.Answer(1, 1700000000);
    m_service.Answer(1, 1700000001);
    EXPECT_EQ(g_times, std::vector<int32_t>({1700000000})) << "a second answer of the same request is dropped";
    request->Start();
    ASSERT_EQ(m_service.requests.size(), 3u);
    // 2^40 is about 1.1 * 10^12, far above INT32_MAX, while the handlers take an int32; cutting
    // off the upper bits would give 0.
    m_service.Answer(2, int64_t{1} << 40);
    EXPECT_EQ(g_times.back(), INT32_MAX) << "held to the int32 range";
}

TEST_F(ServerTimeRequestTest, AnAnswerAfterClearHandlersGoesNowhere)
{
    auto* request = rt::NewObject<ServerTimeRequest>();
    request->add_TimeReceived(rt::NewDelegate<ServerTimeReceived, &RecordTime>());
    request->Start();
    // The request is already with the service and cannot be taken back, so its later answer has to
    // find no handler.
    request->ClearHandlers();
    m_service.Answer(0, 1000);
    EXPECT_TRUE(g_times.empty());
    gametest::Engine().realtime += 60.0f;
    request->Poll();
    EXPECT_EQ(m_service.requests.size(), 1u) << "a cleared request stops asking";
}

TEST_F(ServerTimeRequestTest, RequestOnceCallsBackOnceWithTheOutcome)
{
    auto* request = rt::NewObject<ServerTimeRequest>();
    request->RequestOnce(rt::NewDelegate<ServerTimeAnswer, &RecordAnswer>());
    // Unlike Start, RequestOnce sends a request for each call, and each has its own callback.
    request->RequestOnce(rt::NewDelegate<ServerTimeAnswer, &RecordAnswer>());
    ASSERT_EQ(m_service.requests.size(), 2u);
    m_service.Answer(0, 4242);
    m_service.Answer(0, 4343);
    // A failed one-shot request reports (false, 0) to its callback, where a request made with
    // Start stays silent and asks again.
    m_service.Fail(1);
    ASSERT_EQ(g_answers.size(), 2u);
    EXPECT_EQ(g_answers[0], std::make_pair(true, 4242));
    EXPECT_EQ(g_answers[1], std::make_pair(false, 0));
    EXPECT_EQ(ServerTimeRequest::s_live->get_Count(), 0) << "answered one-shot requests leave the live list";
    // With reachability 0 the callback runs inside RequestOnce itself, so a caller has to be ready
    // for the answer before the call returns.
    gametest::Engine().reachability = 0;
    request->RequestOnce(rt::NewDelegate<ServerTimeAnswer, &RecordAnswer>());
    EXPECT_EQ(m_service.requests.size(), 2u) << "nothing is sent without a network";
    EXPECT_EQ(g_answers.back(), std::make_pair(false, 0));
}

// The timer with its placement and the button: a scripted server time, a placement the test moves
// through its ad states, the configured base and extra amounts.
class VideoRewardButtonTest : public testing::Test
{
protected:
    // Each choice of extras has its own sum: 5, 7, 11, 12, 16, 18 or 23. A granted total therefore
    // tells which flags were counted; 56 can only be 40 + 5 + 11.
    static constexpr int32_t kBase = 40, kA = 5, kB = 7, kC = 11;

    void SetUp() override
    {
        m_store.Open();
        ServerTimeRequest::s_live = nullptr;
        RewardedVideoRequest::s_live = nullptr;
        Singleton<InternetReachability>::s_instance = nullptr;
        Singleton<VideoRewardTimer>::s_instance = nullptr;
        OnlineServicesManager::s_networkTime = &m_service;
        OnlineServicesManager::s_isStarted = true;
        // The section has to be in place and marked ready before the timer's Awake below, which
        // reads the cooldown and the base amount from it.
        auto* section = rt::NewObject<ConfigData>(rt::StringNew(VideoRewardTimer::kConfigSection),
                                                  static_cast<rt::Hashtable*>(nullptr));
        const std::pair<const char*, int32_t> values[] = {{VideoRewardTimer::kCooldownKey, 600},
                                                          {VideoRewardTimer::kRewardKey, kBase},
                                                          {VideoRewardButton::kExtraKeys[0], kA},
                                                          {VideoRewardButton::kExtraKeys[1], kB},
                                                          {VideoRewardButton::kExtraKeys[2], kC}};
        // Keys and values are two parallel lists, so each pass adds to both; the numbers are
        // stored as text.
        for (const auto& [key, value] : values)
        {
            section->m_keys->Add(rt::StringNew(key));
            section->m_values->Add(rt::StringNew(std::to_string(value).c_str()));
        }
        GameConfiguration::s_sections = rt::NewObject<rt::Dictionary<rt::String*, ConfigData*>>();
        GameConfiguration::s_sections->Add(rt::StringNew(VideoRewardTimer::kConfigSection), section);
        GameConfiguration::s_isReady = true;
        gametest::Engine().realtime = 10.0f;
        m_timer = gametest::Create<VideoRewardTimer>();
        m_timer->Awake();
    }
    void TearDown() override
    {
        m_timer->OnDestroy();
        Singleton<VideoRewardTimer>::s_instance = nullptr;
        Singleton<InternetReachability>::s_instance = nullptr;
        ServerTimeRequest::s_live = nullptr;
        RewardedVideoRequest::s_live = nullptr;
        OnlineServicesManager::s_isStarted = false;
        m_store.Close();
    }
    // The states the tests send: 3 a video is ready, 4 closed before the end, 6 watched to the
    // end, 8 no video can be shown. The placement's name links the change to the timer.
    static void Ad(int32_t state)
    {
        RewardedVideoRequest::RaiseState(VideoRewardTimer::get_PlacementName(), state);
    }
    gametest::LiveOpsProgress m_store;
    HeldTime m_service;
    VideoRewardTimer* m_timer = nullptr;
};

TEST_F(VideoRewardButtonTest, TheTimerReadsItsConfigurationAsksTheServerAndFollowsThePlacement)
{
    EXPECT_EQ(m_timer->m_cooldownSeconds, 600);
    EXPECT_EQ(m_timer->get_RewardAmount(), kBase);
    EXPECT_TRUE(m_timer->get_IsRequesting()) << "no video listed yet: the placement fetches one";
    ASSERT_EQ(m_service.requests.size(), 1u);
    EXPECT_FALSE(m_timer->get_IsInitialised());
    m_service.Answer(0, 1700000000);
    EXPECT_TRUE(m_timer->get_IsInitialised());
    Ad(3);
    EXPECT_TRUE(m_timer->get_IsVideoAvailable());
    EXPECT_FALSE(m_timer->get_IsRequesting());
    Ad(8);
    EXPECT_FALSE(m_timer->get_IsVideoAvailable());
}

TEST_F(VideoRewardButtonTest, TwoPressesStartOneVideoAndOwnerFlags101GrantBasePlusAAndC)
{
    m_service.Answer(0, 1700000000);
    Ad(3);
    auto* owner = gametest::Create<VideoRewardOwner>();
    // Bit 0 adds kA and bit 2 adds kC: 40 + 5 + 11 = 56.
    owner->set_RewardFlags(0b101);
    auto* button = gametest::Create<VideoRewardButton>();
    button->Awake();
    button->set_Owner(owner);
    const int32_t before = GameProgress::GetBalance();
    button->Press();
    EXPECT_TRUE(button->m_busy);
    // The button is still busy from the first press, so this one must not add handlers or start
    // another video; a second grant would show as 112.
    button->Press();
    Ad(6); // watched to the end
    EXPECT_EQ(button->m_granted, kBase + kA + kC);
    EXPECT_EQ(GameProgress::GetBalance() - before, kBase + kA + kC) << "granted once";
    EXPECT_FALSE(button->m_busy);
    EXPECT_EQ(m_timer->m_completedEvent, nullptr) << "the completed event is one-shot";

    // The watch time is the server's answer after the video: stored, and the cooldown starts.
    ASSERT_EQ(m_service.requests.size(), 2u);
    // Request 0 was the timer's first sync; request 1 was sent because the video was completed.
    m_service.Answer(1, 1700000100);
    EXPECT_EQ(VideoRewardTimer::GetVideoWatchTime(), 1700000100);
    EXPECT_FLOAT_EQ(m_timer->get_SecondsLeft(), 600.0f);
    Ad(6);
    EXPECT_EQ(GameProgress::GetBalance() - before, kBase + kA + kC) << "no handler left to grant twice";
}

// A watched video shows each amount it grants from where it is shown (the base from the button, an
// extra from its own target) through the reward presenter, and reports the total to analytics.
TEST_F(VideoRewardButtonTest, AWatchedVideoShowsEachAmountAndReportsTheTotal)
{
    Singleton<BuildConfig>::get_Instance()->Data()->m_analyticsEnabled = true;
    AnalyticsEvents::s_events = nullptr;
    auto* presenter = gametest::Create<SnapshotCamera>();
    SnapshotCamera::s_instance = presenter;
    m_service.Answer(0, 1700000000);
    auto* owner = gametest::Create<VideoRewardOwner>();
    // Bit 1 adds kB, so the total is 47.
    owner->set_RewardFlags(0b010);
    auto* button = gametest::Create<VideoRewardButton>();
    // Both targets are set although one extra is granted, so an effect at m_extraTarget2 shows
    // that bit 1 goes with target 2 and not 1.
    button->m_extraTarget1 = gametest::Create<VideoRewardOwner>()->get_gameObject();
    button->m_extraTarget2 = gametest::Create<VideoRewardOwner>()->get_gameObject();
    button->Awake();
    button->set_Owner(owner);
    Ad(3);
    button->Press();
    Ad(6);
    EXPECT_EQ(presenter->m_rewardEffects, 2) << "the base and extra B";
    // The presenter keeps the latest effect, so these two values belong to the extra, shown after
    // the base.
    EXPECT_EQ(presenter->m_rewardTarget, button->m_extraTarget2);
    EXPECT_EQ(presenter->m_rewardCount, kB);
    rt::List<AnalyticsRecord*>* events = AnalyticsEvents::Events();
    ASSERT_GT(events->get_Count(), 0);
    AnalyticsRecord* last = events->get_Item(events->get_Count() - 1);
    EXPECT_EQ(rt::StringToUtf8(last->m_name), VideoRewardButton::kRewardEvent);
    EXPECT_EQ(rt::StringToUtf8(last->m_parameters->get_Item(rt::StringNew("amount"))), std::to_string(kBase + kB));
    // The fixture's TearDown does not name these statics, so the test clears them itself.
    SnapshotCamera::s_instance = nullptr;
    AnalyticsEvents::s_events = nullptr;
}

// The dialogs are made from the game data's prefabs in front of the main camera: the unavailable one when
// the button wakes (closed), the failure one when a video first closes unwatched (then open); a second
// unwatched close makes no second dialog.
TEST_F(VideoRewardButtonTest, TheDialogsAreMadeFromTheGameDataPrefabs)
{
    auto* data = gametest::Create<GameData>();
    data->m_videoUnavailableDialogPrefab = gametest::Create<DialogWindow>()->get_gameObject();
    data->m_videoFailedDialogPrefab = gametest::Create<DialogWindow>()->get_gameObject();
    // Game data and camera have to be set before the button's Awake, which makes the unavailable
    // dialog from them.
    GameBehaviour::s_gameData = data;
    GameBehaviour::s_mainCamera = gametest::Create<TorvoEngine::Camera>();
    GameBehaviour::s_mainCamera->get_transform()->set_position(TorvoEngine::Vector3{2.0f, 3.0f, -10.0f});
    // A clone of a dialog prefab is a new dialog where it was asked for.
    gametest::ReplaceBody<TorvoEngine::icall::Id::Object_INTERNAL_CALL_Internal_InstantiateSingle>(
        [](TorvoEngine::Object*, TorvoEngine::Vector3* position, TorvoEngine::Quaternion*) -> TorvoEngine::Object*
        {
            auto* dialog = gametest::Create<DialogWindow>();
            dialog->get_transform()->set_position(*position);
            return dialog->get_gameObject();
        });
    m_service.Answer(0, 1700000000);
    auto* button = gametest::Create<VideoRewardButton>();
    button->Awake();
    ASSERT_TRUE(TorvoEngine::Object::op_Implicit(button->m_unavailableDialog));
    EXPECT_NE(button->m_unavailableDialog->get_gameObject(), data->m_videoUnavailableDialogPrefab) << "a copy";
    EXPECT_FALSE(button->m_unavailableDialog->get_IsOpen());
    const TorvoEngine::Vector3 at = button->m_unavailableDialog->get_transform()->get_position();
    EXPECT_FLOAT_EQ(at.x, 2.0f);
    // One unit in front of the camera along z: -10 + 1 = -9.
    EXPECT_FLOAT_EQ(at.z, -9.0f);
    EXPECT_EQ(button->m_failureDialog, nullptr) << "made on first use";
    Ad(3);
    button->Press();
    Ad(4); // closed without being watched
    ASSERT_TRUE(TorvoEngine::Object::op_Implicit(button->m_failureDialog));
    EXPECT_TRUE(button->m_failureDialog->get_IsOpen());
    // Kept and closed so that the second unwatched view has to open this same object again; a new
    // dialog would differ by pointer.
    DialogWindow* failure = button->m_failureDialog;
    failure->Close();
    Ad(3);
    button->Press();
    Ad(4);
    EXPECT_EQ(button->m_failureDialog, failure);
    EXPECT_TRUE(failure->get_IsOpen());
    // A video that cannot be shown opens the unavailable dialog, and the failure dialog stays shut then.
    failure->Close();
    Ad(3);
    button->Press();
    Ad(8);
    EXPECT_TRUE(button->m_unavailableDialog->get_IsOpen());
    // After state 8 the close still arrives. It must not count as an unwatched view, or two
    // dialogs would be open together.
    Ad(4);
    EXPECT_FALSE(failure->get_IsOpen());
    GameBehaviour::s_gameData = nullptr;
    GameBehaviour::s_mainCamera = nullptr;
    gametest::PutBackBodies();
}

// A skipped view (closed early) and a failed one leave the button's handlers on the timer; the next press
// must not add them twice, so the completed view after them grants once.
TEST_F(VideoRewardButtonTest, AfterASkippedAndAFailedViewTheCompletedOneGrantsOnce)
{
    m_service.Answer(0, 1700000000);
    auto* button = gametest::Create<VideoRewardButton>();
    button->Awake();
    const int32_t before = GameProgress::GetBalance();
    // Neither ending removes the handlers, so by the last press there were three chances to add
    // them. One set grants 40; three would grant 120. No owner is set, so no extras are added.
    for (int32_t end : {4, 8})
    {
        Ad(3);
        button->Press();
        Ad(end);
        EXPECT_EQ(GameProgress::GetBalance(), before) << end;
    }
    Ad(3);
    button->Press();
    Ad(6);
    EXPECT_EQ(GameProgress::GetBalance() - before, kBase);
}

TEST_F(VideoRewardButtonTest, APressWithoutAVideoOpensNothingAndGrantsNothing)
{
    m_service.Answer(0, 1700000000);
    auto* button = gametest::Create<VideoRewardButton>();
    button->Awake();
    const int32_t before = GameProgress::GetBalance();
    // No state 3 came before this press, so the button does not wait for a video, and the later
    // state 6 finds no handler that grants.
    button->Press();
    EXPECT_FALSE(button->m_busy) << "no video: the press ends at once";
    Ad(6);
    EXPECT_EQ(GameProgress::GetBalance(), before);
}

TEST_F(VideoRewardButtonTest, ActivateWaitsForTheFirstServerTime)
{
    auto* button = gametest::Create<VideoRewardButton>();
    button->Awake();
    // The button remembers the activation: its refresh runs when the first server time arrives,
    // and it then subscribes to the one-shot availability event.
    button->Activate();
    EXPECT_EQ(m_timer->m_availabilityEvent, nullptr) << "no refresh before the first server time";
    m_service.Answer(0, 1700000000);
    EXPECT_NE(m_timer->m_availabilityEvent, nullptr) << "refreshed: waits for a video";
    Ad(3);
    EXPECT_EQ(m_timer->m_availabilityEvent, nullptr) << "the availability result is one-shot";
}
} // namespace

// The button's delayed text: the provider's text written into the mesh at once, then a wait of 0.1 s
// before the routine ends; without a provider the mesh is emptied.
namespace video_reward_text_tests
{
namespace TE = TorvoEngine;

std::string g_text;
rt::String* ProvidedText()
{
    return rt::StringNew("Watch a video");
}

TEST(VideoRewardButtonText, TheProvidersTextGoesInAtOnceAndTheRoutineThenWaitsATenthOfASecond)
{
    gametest::ResetEngine();
    g_text = "unset";
    gametest::ReplaceBody<TE::icall::Id::TextMesh_set_text>([](TE::TextMesh*, rt::String* t)
                                                            { g_text = rt::StringToUtf8(t); });
    gametest::ReplaceBody<TE::icall::Id::TextMesh_get_text>([](TE::TextMesh*) -> rt::String*
                                                            { return rt::StringNew(g_text.c_str()); });
    auto* button = gametest::Create<VideoRewardButton>();
    auto* mesh = static_cast<TE::TextMesh*>(gametest::CreateComponent(rt::ClassOf<TE::TextMesh>()));
    rt::IEnumerator* routine = button->SetTextDelayed(rt::NewDelegate<TextProvider, &ProvidedText>(), mesh);
    // The first step runs up to the wait, so the text is already in the mesh when the caller
    // begins to wait; the second step ends the routine.
    ASSERT_TRUE(routine->MoveNext());
    EXPECT_EQ(g_text, "Watch a video");
    auto* wait = rt::As<TE::WaitForSeconds>(routine->get_Current());
    ASSERT_NE(wait, nullptr);
    EXPECT_FLOAT_EQ(wait->seconds, 0.1f);
    EXPECT_FALSE(routine->MoveNext());
    rt::IEnumerator* empty = button->SetTextDelayed(nullptr, mesh);
    ASSERT_TRUE(empty->MoveNext());
    EXPECT_EQ(g_text, "");
    gametest::PutBackBodies();
    gametest::ResetEngine();
}
} // namespace video_reward_text_tests
