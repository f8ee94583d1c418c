// The developer overlay's arithmetic: the grid's size by dpi (below 1 dpi a fixed share of the screen,
// else columns from the width in inches), the device label's long-name rule, the defined float-to-int
// conversion, the empty random range, and the counter buttons' cycles.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "game/core/GameBehaviour.h"
#include "game/core/GameProgress.h"
#include "game/core/tests/GameTestNative.h"
#include "game/flow/EpisodeRecord.h"
#include "game/map/DebugOverlay.h"
#include "game/render/level/LevelReference.h"
#include "game/ui/GameData.h"
#include "engine/scripting/api/core/InternalCalls.h"
#include "engine/scripting/api/platform/GameCenter.h"
#include "game/audio/NotificationScheduler.h"
#include "game/level/parts/CollectibleProgress.h"
#include "game/liveops/DeviceInfo.h"
#include "game/map/VariantConfig.h"
#include "game/flow/BuildConfig.h"
#include "game/core/tests/ProgressTestSetup.h"
#include "game/services/AnalyticsEvents.h"
#include "game/ui/CustomPartSet.h"
#include "game/ui/tests/AchievementSetup.h"
#include "game/vehicle/parts/BasePart.h"
#include "game/liveops/League.h"
#include "game/ui/GameConfiguration.h"
#include "game/ui/menus/LevelPackData.h"
#include "platform/runtime/lib/Time.h"

namespace debug_overlay_tests
{
TEST(DebugOverlaySizing, BelowOneDpiAShareOfTheScreenElseColumnsFromTheInches)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const struct
    {
        float w, h, dpi;
        int32_t columns;
        float width, height;
    } cases[] = {
        {1024, 768, 0.5f, 3, 1024 * 0.3125f, 768 * 0.16666667f}, // kept columns
        {1536, 2048, 264, 3, 1536 / 3.3f, 2048 / 7.7575758f},    // 1536 / 264 / 2 = 2.9: 3 columns
        {2732, 2048, 100, 10, 2732 / 11.0f, 2048 / 10.0f},      // 13.7 held at 10; 20.5 inches held at 10
        {1334, 750, 326, 3, 1334 / 3.3f, 750 / 3.0f},            // 2.3 inches high held at 3
    };
    for (const auto& c : cases)
    {
        const DebugOverlaySizing s = DebugOverlay::ComputeSizing(c.w, c.h, c.dpi, 3);
        EXPECT_EQ(s.columns, c.columns) << c.w << " x " << c.h << " at " << c.dpi;
        EXPECT_NEAR(s.buttonWidth, c.width, 0.01f) << c.w << " x " << c.h << " at " << c.dpi;
        EXPECT_NEAR(s.buttonHeight, c.height, 0.01f) << c.w << " x " << c.h << " at " << c.dpi;
    }
    // Columns set in the scene stay below 1 dpi; a dpi that is no number takes the inches' way with 3.
    EXPECT_EQ(DebugOverlay::ComputeSizing(1024, 768, 0.0f, 5).columns, 5);
    EXPECT_EQ(DebugOverlay::ComputeSizing(1024, 768, nan, 5).columns, 3);
}

TEST(DebugOverlayValues, ConversionsDeviceTextAndCycles)
{
    const float inf = std::numeric_limits<float>::infinity();
    EXPECT_EQ(DebugOverlay::ToInt(std::numeric_limits<float>::quiet_NaN()), 0);
    EXPECT_EQ(DebugOverlay::ToInt(inf), INT32_MAX);
    EXPECT_EQ(DebugOverlay::ToInt(-inf), INT32_MIN);
    EXPECT_EQ(DebugOverlay::ToInt(3e9f), INT32_MAX);
    EXPECT_EQ(DebugOverlay::ToInt(-2.9f), -2);
    EXPECT_EQ(DebugOverlay::DrawRange(4, 4), 4) << "an empty range gives its low end";
    EXPECT_EQ(DebugOverlay::DrawRange(4, -1), 4);
    // A name of 10 characters stays on the label's line; 11 go on a line of their own; none: the default.
    EXPECT_EQ(rt::StringToUtf8(DebugOverlay::DeviceText(rt::StringNew("0123456789"))), "Device: 0123456789");
    EXPECT_EQ(rt::StringToUtf8(DebugOverlay::DeviceText(rt::StringNew("0123456789A"))), "Device: \n0123456789A");
    EXPECT_EQ(rt::StringToUtf8(DebugOverlay::DeviceText(rt::StringNew(""))), "Device: Unknown device");
    EXPECT_EQ(rt::StringToUtf8(DebugOverlay::DeviceText(nullptr)), "Device: Unknown device");
    const struct
    {
        int32_t (*next)(int32_t);
        int32_t from, to;
    } steps[] = {
        {&DebugOverlay::NextCounterA, 5, 8},    {&DebugOverlay::NextCounterA, 8, 10},
        {&DebugOverlay::NextCounterA, 10, 25},  {&DebugOverlay::NextCounterA, 6, 0},
        {&DebugOverlay::NextCounterA, 503, 0},  {&DebugOverlay::NextCounterB, 99999, -1},
        {&DebugOverlay::NextCounterB, -1, 0},   {&DebugOverlay::NextCounterB, 7, 7},
        {&DebugOverlay::NextCounterB, 4, 9},    {&DebugOverlay::NextExtra, 501, 1},
        {&DebugOverlay::NextExtra, 500, 501},   {&DebugOverlay::NextExtra, 4, 1},
        {&DebugOverlay::NextExtra, 3, 5},
    };
    for (const auto& s : steps)
        EXPECT_EQ(s.next(s.from), s.to) << s.from;
}
TEST(DebugOverlayGrid, RowsBreakEveryColumnsButtonsAndNeverWithNoColumns)
{
    const struct
    {
        int32_t count, columns, step;
    } cases[] = {
        {0, 3, 1}, {1, 3, 0}, {3, 3, 2}, {4, 3, 0}, {6, 3, 2}, {0, 0, 1}, {3, 0, 0}, {10, 10, 2},
    };
    for (const auto& c : cases)
        EXPECT_EQ(DebugOverlay::RowStepBefore(c.count, c.columns), c.step) << c.count << " of " << c.columns;
    // The option button: 0 -> 1 -> the key deleted (read back as 0); an index outside 0..1 hides it.
    EXPECT_EQ(DebugOverlay::NextOption(0), 1);
    EXPECT_EQ(DebugOverlay::NextOption(1), -1);
    EXPECT_TRUE(DebugOverlay::IsOptionShown(1));
    EXPECT_FALSE(DebugOverlay::IsOptionShown(2));
    EXPECT_FALSE(DebugOverlay::IsOptionShown(-1));
}

// The first-episode button: every level of the first episode but its last gets three stars, the level
// value 10 and its entry flag; an episode of one level changes nothing. The stars button clamps to 0..3.
class DebugOverlayLevels : public testing::Test
{
protected:
    void SetUp() override
    {
        gametest::ResetEngine();
        gametest::Engine().persistentDataPath = gametest::ProcessDataFolder();
        GameProgress::s_instance = nullptr;
        GameProgress::s_store = nullptr;
        GameProgress::s_profileName = nullptr;
        gametest::Create<GameProgress>()->Awake();
        GameProgress::DeleteAll();
        m_data = gametest::Create<GameData>();
        m_episode = gametest::Create<EpisodeRecord>();
        m_data->m_episodes->Add(m_episode);
        GameBehaviour::s_gameData = m_data;
    }
    void TearDown() override { GameBehaviour::s_gameData = nullptr; }
    void Levels(int32_t count)
    {
        for (int32_t i = 0; i < count; ++i)
            m_episode->m_levels->Add(rt::NewObject<LevelReference>(
                rt::StringNew(("Levels/E0L" + std::to_string(i) + "_scene.prefab").c_str())));
    }
    static int32_t Stars(const char* name) { return GameProgress::GetSuffixedInt(rt::StringNew(name)); }
    static bool Flag(const char* name) { return GameProgress::GetMark(rt::StringNew(name)); }
    GameData* m_data = nullptr;
    EpisodeRecord* m_episode = nullptr;
};
TEST_F(DebugOverlayLevels, FirstEpisodeButAllItsLastLevelAndNothingForOneLevel)
{
    Levels(1);
    DebugOverlay::MarkFirstLevels();
    EXPECT_EQ(Stars("E0L0"), 0);
    EXPECT_FALSE(Flag("E0L0"));
    EXPECT_FALSE(GameProgress::HasSuffixedFloat(rt::StringNew("E0L0")));

    m_episode->m_levels->Clear();
    Levels(3); // E0L0 to E0L2: the last untouched
    DebugOverlay::MarkFirstLevels();
    EXPECT_EQ(Stars("E0L0"), 3);
    EXPECT_TRUE(Flag("E0L0"));
    EXPECT_FLOAT_EQ(GameProgress::GetSuffixedFloat(rt::StringNew("E0L0")), 10.0f);
    EXPECT_EQ(Stars("E0L1"), 3);
    EXPECT_TRUE(Flag("E0L1"));
    EXPECT_EQ(Stars("E0L2"), 0);
    EXPECT_FALSE(Flag("E0L2"));
}
TEST_F(DebugOverlayLevels, LevelStarsClampAndCompleteTheLevel)
{
    Levels(1);
    auto* entry = m_episode->m_levels->get_Item(0);
    DebugOverlay::SetLevelStars(entry, 7);
    EXPECT_EQ(Stars("E0L0"), 3);
    EXPECT_TRUE(GameProgress::IsSuffixedValueOne(rt::StringNew("E0L0")));
    DebugOverlay::SetLevelStars(entry, -2);
    EXPECT_EQ(Stars("E0L0"), 0);
}

// The service buttons over a fresh progress store: the test device's answers, the achievements' resets,
// the analytics file log, the custom-part collections and the test notifications.
class DebugOverlayServices : public DebugOverlayLevels
{
protected:
    void SetUp() override
    {
        DebugOverlayLevels::SetUp();
        CollectibleProgress::s_collectedCount = -1;
        CollectibleProgress::s_collected = nullptr;
        DebugOverlay::s_registering = nullptr;
    }
    void TearDown() override
    {
        DebugOverlay::s_registering = nullptr;
        DeviceInfo::s_activePlatform = 0;
        CollectibleProgress::s_collectedCount = -1;
        gametest::RemoveAchievements();
        gametest::PutBackBodies();
        DebugOverlayLevels::TearDown();
        gametest::ResetEngine();
    }
    static bool Registered() { return GameProgress::GetBool(rt::StringNew(DebugOverlay::kRegisteredKey), false, 1, nullptr); }
    BasePart* Variant(CustomPartSet* set, const char* name, int32_t tier, bool rewardPool, bool eventPool)
    {
        auto* part = gametest::Create<BasePart>();
        part->set_name(rt::StringNew(name));
        part->m_partType = set->m_partType;
        part->m_tier = tier;
        part->m_availableA = rewardPool;
        part->m_availableB = eventPool;
        set->m_variants->Add(part);
        return part;
    }
};

// A successful answer stores what the request asked (registered or not); a failed one leaves the flag;
// every answer ends the request. An overlay gone before the answer still has a success stored. Without
// the SDK's service the button asks nothing and starts no request.
TEST_F(DebugOverlayServices, TestDeviceAnswersStoreTheRegistration)
{
    auto* overlay = gametest::Create<DebugOverlay>();
    EXPECT_FALSE(overlay->PressTestDevice(false)) << "no test-device service before the services start";
    EXPECT_FALSE(overlay->m_registering);
    const struct
    {
        bool registering, success, before, after;
        bool overlayGone;
    } cases[] = {
        {true, true, false, true, false},  {true, false, false, false, false}, {false, true, true, false, false},
        {false, false, true, true, false}, {true, true, false, true, true},    {false, true, true, false, true},
    };
    for (const auto& c : cases)
    {
        GameProgress::SetBool(rt::StringNew(DebugOverlay::kRegisteredKey), c.before, 1);
        overlay->m_registering = true;
        DebugOverlay::s_registering = c.overlayGone ? nullptr : overlay;
        DebugOverlay::OnTestDeviceAnswer(c.registering, c.success);
        EXPECT_EQ(Registered(), c.after) << c.registering << c.success << c.overlayGone;
        EXPECT_EQ(overlay->m_registering, c.overlayGone) << "the answer ends the request";
        EXPECT_EQ(DebugOverlay::s_registering, nullptr);
    }
}

// A backend that counts its resets (every other operation does nothing).
struct ResetCounter : rt::Object
{
    static inline int s_resets = 0;
    void Ctor() {}
    bool get_IsAvailable() { return true; }
    void Nothing() {}
    void NothingBool(bool) {}
    void NothingProgress(rt::String*, double) {}
    void NothingScore(rt::String*, int64_t, TorvoEngine::SocialPlatforms::BoolCallback*) {}
    void ResetAchievements() { ++s_resets; }
    rt::Object* get_Achievements() { return nullptr; }
};
AchievementBackend* MakeResetCounter()
{
    static bool registered = false;
    if (!registered)
    {
        registered = true;
        constexpr uint32_t V = rt::MethodAttr::Public | rt::MethodAttr::Virtual | rt::MethodAttr::Final;
        using R = ResetCounter;
        rt::ClassBuilder<R>(rt::ImageGetOrCreate("DebugOverlayTests.dll"), "DebugOverlayTests", "ResetCounter",
                            rt::TypeAttr::Public)
            .implements<AchievementBackend>()
            .constructor<&R::Ctor>()
            .TORVO_RT_METHOD(R, get_IsAvailable, V)
            .method<&R::Nothing>("Authenticate", V)
            .method<&R::Nothing>("ShowAchievements", V)
            .method<&R::Nothing>("ShowLeaderboards", V)
            .method<&R::Nothing>("LoadAchievements", V)
            .method<&R::Nothing>("LoadLeaderboardScores", V)
            .method<&R::NothingBool>("OnResetFinished", V)
            .method<&R::NothingProgress>("ReportProgress", V)
            .method<&R::NothingScore>("ReportScore", V)
            .TORVO_RT_METHOD(R, ResetAchievements, V)
            .method<&R::Nothing>("ShowSignInPrompt", V)
            .method<&R::Nothing>("Shutdown", V)
            .TORVO_RT_METHOD(R, get_Achievements, V);
    }
    return static_cast<AchievementBackend*>(static_cast<rt::Object*>(rt::NewObject<ResetCounter>()));
}

// The reset button resets the achievement backend on platform 0 only, and the game centre's achievements
// with it (the overlay takes the answer); the reset of all progress leaves the game centre alone.
TEST_F(DebugOverlayServices, AchievementResetsReachTheBackendAndTheGameCentre)
{
    static int s_gameCentreResets = 0;
    gametest::ReplaceBody<TorvoEngine::icall::Id::GameCenterPlatform_Internal_ResetAllAchievements>(
        [] { ++s_gameCentreResets; });
    gametest::InstallAchievements().manager->m_backend = MakeResetCounter();
    using GameCentre = TorvoEngine::SocialPlatforms::GameCenter::GameCenterPlatform;
    const struct
    {
        int32_t platform;
        bool gameCentre;
        int backendResets, gameCentreResets;
    } cases[] = {{0, true, 1, 1}, {0, false, 1, 0}, {1, true, 0, 1}, {2, false, 0, 0}};
    for (const auto& c : cases)
    {
        s_gameCentreResets = 0;
        ResetCounter::s_resets = 0;
        GameCentre::resetCallback = nullptr;
        DeviceInfo::s_activePlatform = c.platform;
        DebugOverlay::ResetAchievements(c.gameCentre);
        EXPECT_EQ(ResetCounter::s_resets, c.backendResets) << c.platform << c.gameCentre;
        EXPECT_EQ(s_gameCentreResets, c.gameCentreResets) << c.platform << c.gameCentre;
        EXPECT_EQ(GameCentre::resetCallback != nullptr, c.gameCentre) << "the game centre answers the overlay";
    }
    GameCentre::resetCallback = nullptr;
}

// The collections: every custom part of a tier passing the filter becomes owned (filter 7 for a whole
// kind: uncollected parts in both pools); "all but last" leaves each tier's last such part.
TEST_F(DebugOverlayServices, CollectionsByTierAndFilter)
{
    auto* frames = rt::NewObject<CustomPartSet>();
    frames->m_partType = 5;
    m_data->m_customPartSets->Add(frames);
    BasePart* both1 = Variant(frames, "FrameA", 1, true, true);
    BasePart* rewardOnly1 = Variant(frames, "FrameB", 1, true, false);
    BasePart* eventOnly1 = Variant(frames, "FrameC", 1, false, true);
    BasePart* both1b = Variant(frames, "FrameD", 1, true, true);
    BasePart* both2 = Variant(frames, "FrameE", 2, true, true);
    BasePart* both2b = Variant(frames, "FrameF", 2, true, true);
    BasePart* both3 = Variant(frames, "FrameG", 3, true, true);
    auto owned = [](std::initializer_list<BasePart*> parts)
    {
        std::string text;
        for (BasePart* p : parts)
            text += CollectibleProgress::IsCollected(p) ? "1" : "0";
        return text;
    };
    const auto all = {both1, rewardOnly1, eventOnly1, both1b, both2, both2b, both3};
    DebugOverlay::CollectAllButLast();
    EXPECT_EQ(owned(all), "1000100") << "tiers 1 and 2 keep their last; tier 3 has one only";
    DebugOverlay::CollectMatching(1, 3);
    EXPECT_EQ(owned(all), "1101100") << "uncollected tier-1 parts in the reward pool";
    DebugOverlay::CollectAllOfKind(2);
    EXPECT_EQ(owned(all), "1101110");
    DebugOverlay::CollectAllOfKind(1);
    EXPECT_EQ(owned(all), "1101110") << "the event-only part is in one pool only";
    DebugOverlay::CollectMatching(1, 0);
    EXPECT_EQ(owned(all), "1111110");
}

// The analytics file log flips; a test notification is number 0 at now plus its seconds, with the test
// texts, once notifications are permitted.
TEST_F(DebugOverlayServices, AnalyticsLogAndTestNotifications)
{
    const bool before = AnalyticsEvents::get_DebugLogging();
    DebugOverlay::ToggleAnalyticsLog();
    EXPECT_EQ(AnalyticsEvents::get_DebugLogging(), !before);
    DebugOverlay::ToggleAnalyticsLog();
    EXPECT_EQ(AnalyticsEvents::get_DebugLogging(), before);

    static std::vector<ScheduledNotification*>* s_posted = nullptr;
    std::vector<ScheduledNotification*> posted;
    s_posted = &posted;
    NotificationScheduler::s_post = [](ScheduledNotification* n) { s_posted->push_back(n); };
    auto* scheduler = gametest::Create<NotificationScheduler>();
    Singleton<NotificationScheduler>::s_instance = scheduler;
    DebugOverlay::ScheduleTestNotification(60);
    EXPECT_TRUE(posted.empty()) << "notifications not permitted";
    GameProgress::SetBool(rt::StringNew(NotificationScheduler::kPermissionKey), true, 1);
    const rt::DateTime now = rt::DateTime::get_Now();
    for (int32_t seconds : {60, 90, 120})
        DebugOverlay::ScheduleTestNotification(seconds);
    ASSERT_EQ(posted.size(), 3u);
    for (size_t i = 0; i < posted.size(); ++i)
    {
        const double ahead = posted[i]->m_fireDate.Subtract(now).get_TotalSeconds();
        EXPECT_NEAR(ahead, 60.0 + 30.0 * static_cast<double>(i), 2.0);
        EXPECT_EQ(posted[i]->m_number, 0);
        EXPECT_EQ(rt::StringToUtf8(posted[i]->m_title), DebugOverlay::kNotificationTitle);
    }
    NotificationScheduler::s_post = nullptr;
    NotificationScheduler::s_scheduled = nullptr;
    Singleton<NotificationScheduler>::s_instance = nullptr;
}

// The variant cycles through its five values only in a build with the variant option (else it goes back
// to 0), is stored and marks the instance changed; the pair is stored as drawn; the gifts add 1 to 5 to
// the counts of items drawn from the game data's reward items (nothing without items); the prompt button
// sees a stored prompt count.
TEST_F(DebugOverlayServices, VariantsGiftsAndTheStoredPrompt)
{
    static std::vector<int32_t> s_draws;
    gametest::ReplaceBody<TorvoEngine::icall::Id::Random_RandomRangeInt>(
        [](int32_t min, int32_t max) -> int32_t
        {
            const int32_t next = s_draws.empty() ? 0 : s_draws.front();
            if (!s_draws.empty())
                s_draws.erase(s_draws.begin());
            return max > min ? min + next % (max - min) : min;
        });
    BuildConfig* config = gametest::InstallBuildConfig();
    auto* variants = gametest::Create<VariantConfig>();
    variants->Awake();
    EXPECT_EQ(VariantConfig::get_Current(), 0);
    variants->CycleCurrent();
    EXPECT_EQ(VariantConfig::get_Current(), 0) << "no variant option";
    EXPECT_TRUE(variants->m_changed);
    config->Data()->m_option12 = true;
    std::string seen;
    for (int i = 0; i < 6; ++i)
    {
        variants->CycleCurrent();
        seen += VariantConfig::VariantName(VariantConfig::get_Current());
    }
    EXPECT_EQ(seen, "BCDEAB");
    EXPECT_EQ(GameProgress::GetInt(rt::StringNew(VariantConfig::kVariantKey), -1, 1, nullptr), 1);
    EXPECT_EQ(VariantConfig::VariantName(5), nullptr);
    s_draws = {4, 2};
    DebugOverlay::DrawVariantPair();
    EXPECT_EQ(GameProgress::GetInt(rt::StringNew(VariantConfig::kPairKeys[0]), -1, 1, nullptr), 4);
    EXPECT_EQ(GameProgress::GetInt(rt::StringNew(VariantConfig::kPairKeys[1]), -1, 1, nullptr), 3);

    DebugOverlay::GiveRandomGifts(); // no items: nothing drawn
    m_data->m_rewardItems = rt::NewObject<rt::List<TorvoEngine::GameObject*>>();
    DebugOverlay::GiveRandomGifts();
    for (const char* name : {"Crate", "Wheel Pack", "Gem"})
    {
        auto* item = gametest::Create<DebugOverlay>()->get_gameObject();
        item->set_name(rt::StringNew(name));
        m_data->m_rewardItems->Add(item);
    }
    s_draws = {1, 2, 4, 0, 0}; // two gifts: Gem +5, Crate +1
    DebugOverlay::GiveRandomGifts();
    EXPECT_EQ(GameProgress::GetItemCountOf(rt::StringNew("Gem")), 5);
    EXPECT_EQ(GameProgress::GetItemCountOf(rt::StringNew("Crate")), 1);
    EXPECT_EQ(GameProgress::GetItemCountOf(rt::StringNew("Wheel Pack")), 0);

    EXPECT_FALSE(NotificationScheduler::HasStoredPrompt());
    GameProgress::SetInt(rt::StringNew(NotificationScheduler::kPromptCountKey), 2, 1);
    EXPECT_TRUE(NotificationScheduler::HasStoredPrompt());
    Singleton<VariantConfig>::s_instance = nullptr;
    VariantConfig::s_current = 0;
    Singleton<BuildConfig>::s_instance = nullptr;
}
// The pack buttons walk the game data's level table: every item of every pack collected without its
// reward (keys item00 to item09, then item10 on), every pack's flag but the two special entries', and
// entry 20's state 0 made 2 (a state already set stays). No table: nothing.
TEST_F(DebugOverlayLevels, PackButtonsCollectTheItemsAndOpenTheEntries)
{
    DebugOverlay::CollectLevelItems();
    DebugOverlay::OpenEveryEntry();
    EXPECT_EQ(GameProgress::GetEntryState(rt::StringNew(DebugOverlay::kOpenEntryName)), 2);

    auto* table = gametest::Create<LevelTable>();
    table->m_levels->Add(LevelPackEntry::Make("dash", 12, "Packs/Dash_Pack.asset"));
    table->m_levels->Add(LevelPackEntry::Make("a", 1, "Packs/SpecialEntryA_Pack.asset"));
    table->m_levels->Add(LevelPackEntry::Make("lift", 0, "Packs/Lift_Pack.asset"));
    m_data->m_levelTable = table;
    GameProgress::SetInt(rt::StringNew((std::string(GameProgress::kEntryStatePrefix) + DebugOverlay::kOpenEntryName).c_str()), 5, 1);
    DebugOverlay::CollectLevelItems();
    auto item = [](const char* level, const char* key)
    { return GameProgress::GetLevelItemState(rt::StringNew(level), rt::StringNew(key)); };
    EXPECT_EQ(item("Dash", "item00"), 1) << "collected without its reward";
    EXPECT_EQ(item("Dash", "item09"), 1);
    EXPECT_EQ(item("Dash", "item10"), 1);
    EXPECT_EQ(item("Dash", "item11"), 1);
    EXPECT_EQ(item("Dash", "item12"), 0) << "twelve items: 0 to 11";
    EXPECT_EQ(item("SpecialEntryA", "item00"), 1);
    EXPECT_EQ(GameProgress::GetLevelItemCount(rt::StringNew("Dash")), 12);
    DebugOverlay::OpenEveryEntry();
    EXPECT_EQ(GameProgress::GetEntryState(rt::StringNew(DebugOverlay::kOpenEntryName)), 5);
    EXPECT_TRUE(GameProgress::GetPrefixedFlag(rt::StringNew("Dash")));
    EXPECT_TRUE(GameProgress::GetPrefixedFlag(rt::StringNew("Lift")));
    EXPECT_FALSE(GameProgress::GetPrefixedFlag(rt::StringNew("SpecialEntryA")));
}

// The kind counters add one each; the tier from the rules is the highest configured threshold the
// star total (0 here) reaches, 1 without one, and replaces the override and its extra.
TEST_F(DebugOverlayLevels, KindCountersAndTheTierFromTheRules)
{
    GameProgress::AddToKindCounter(1, 1);
    GameProgress::AddToKindCounter(1, 1);
    GameProgress::AddToKindCounter(2, 1);
    EXPECT_EQ(GameProgress::GetKindCounter(0), 0);
    EXPECT_EQ(GameProgress::GetKindCounter(1), 2);
    EXPECT_EQ(GameProgress::GetKindCounter(2), 1);

    auto configure = [](std::vector<std::pair<const char*, const char*>> values)
    {
        auto* data = rt::NewObject<ConfigData>(rt::StringNew(LeagueRules::kTierThresholdSection),
                                               static_cast<rt::Hashtable*>(nullptr));
        for (const auto& [key, value] : values)
        {
            data->m_keys->Add(rt::StringNew(key));
            data->m_values->Add(rt::StringNew(value));
        }
        if (GameConfiguration::s_sections == nullptr)
            GameConfiguration::s_sections = rt::NewObject<rt::Dictionary<rt::String*, ConfigData*>>();
        GameConfiguration::s_sections->set_Item(rt::StringNew(LeagueRules::kTierThresholdSection), data);
        GameConfiguration::s_isReady = true;
    };
    auto tier = [] { return GameProgress::GetInt(rt::StringNew(DebugOverlay::kTierKey), -1, 1, nullptr); };
    configure({});
    GameProgress::SetInt(rt::StringNew(DebugOverlay::kTierOverrideKey), 4, 1);
    GameProgress::SetInt(rt::StringNew(DebugOverlay::kExtraKey), 10, 1);
    DebugOverlay::TierFromRules();
    EXPECT_EQ(tier(), 1);
    EXPECT_FALSE(GameProgress::HasKey(rt::StringNew(DebugOverlay::kTierOverrideKey), 1, nullptr));
    EXPECT_FALSE(GameProgress::HasKey(rt::StringNew(DebugOverlay::kExtraKey), 1, nullptr));
    configure({{"2", "0"}, {"3", "0"}, {"4", "1"}});
    DebugOverlay::TierFromRules();
    EXPECT_EQ(tier(), 3);
    configure({{"6", "0"}, {"1", "9"}});
    DebugOverlay::TierFromRules();
    EXPECT_EQ(tier(), 6);
    GameConfiguration::s_sections->Remove(rt::StringNew(LeagueRules::kTierThresholdSection));
}

} // namespace debug_overlay_tests
