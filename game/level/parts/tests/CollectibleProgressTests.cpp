// Custom-part ownership (new, used and collected flags, counts, draws, the per-user choice) and the
// preferred reward draw, over a small game data of two part types and a fresh local progress store.
#include <gtest/gtest.h>

#include <deque>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/scripting/api/core/InternalCalls.h"
#include "game/audio/ExperienceSystem.h"
#include "game/core/GameBehaviour.h"
#include "game/core/GameProgress.h"
#include "game/core/tests/GameTestNative.h"
#include "game/core/tests/ProgressTestSetup.h"
#include "game/level/parts/CollectibleProgress.h"
#include "game/level/parts/PreferredRewardPicker.h"
#include "game/level/parts/RewardPartSequence.h"
#include "game/flow/BuildConfig.h"
#include "game/services/AnalyticsEvents.h"
#include "game/services/OnlineServicesManager.h"
#include "game/services/SocialNetworkManager.h"
#include "game/ui/AchievementManager.h"
#include "game/ui/tests/AchievementSetup.h"
#include "game/ui/CustomPartSet.h"
#include "game/ui/GameConfiguration.h"
#include "game/ui/GameData.h"
#include "game/vehicle/parts/BasePart.h"

using TorvoEngine::icall::Id;

namespace
{
rt::String* S(const char* text)
{
    return rt::StringNew(text);
}

// Random::Range(int, int) answers from this queue (offset into the range); empty: the minimum.
std::deque<int32_t> g_randoms;

struct CollectedProbe : rt::Object
{
    static inline std::vector<std::string>* s_seen = nullptr;
    void OnCollected(BasePart* part) { s_seen->push_back(rt::StringToUtf8(part->get_name())); }
};

class CustomParts : public testing::Test
{
protected:
    void SetUp() override
    {
        m_dir = gametest::FreshProgressFolder();
        gametest::Create<GameProgress>()->Awake();
        gametest::ReplaceBody<Id::Random_RandomRangeInt>(
            [](int32_t min, int32_t max) -> int32_t
            {
                int32_t offset = 0;
                if (!g_randoms.empty())
                {
                    offset = g_randoms.front();
                    g_randoms.pop_front();
                }
                return max > min ? min + offset % (max - min) : min;
            });
        g_randoms.clear();
        GameConfiguration::s_sections = nullptr;
        GameConfiguration::s_isReady = false;
        GameConfiguration::s_ready = nullptr;
        CollectibleProgress::s_collectedCount = -1;
        CollectibleProgress::s_collected = nullptr;
        RewardPartSequence::s_ready = false;
        RewardPartSequence::s_parts = nullptr;
        RewardPartSequence::s_build = nullptr;
        Singleton<PreferredRewardPicker>::s_instance = nullptr;
        Singleton<AchievementManager>::s_instance = nullptr;
        Singleton<ExperienceSystem>::s_instance = nullptr;
        SocialNetworkManager::s_initialized = SocialNetworkManager::s_loggedIn = false;
        OnlineServicesManager::s_session = nullptr;
        m_data = gametest::Create<GameData>();
        m_data->m_partPrefabs->Add(Part("Frame", 5, 0));
        m_data->m_partPrefabs->Add(Part("Wheel", 6, 0));
        m_frames = Set(5);
        m_wheels = Set(6);
        m_frameA = Variant(m_frames, "FrameA", 1);
        m_frameB = Variant(m_frames, "FrameB", 3);
        m_frameC = Variant(m_frames, "FrameC", 1);
        m_wheelA = Variant(m_wheels, "WheelA", 1);
        GameBehaviour::s_gameData = m_data;
    }
    void TearDown() override
    {
        GameBehaviour::s_gameData = nullptr;
        CollectibleProgress::s_collected = nullptr;
        CollectibleProgress::s_collectedCount = -1;
        RewardPartSequence::s_ready = false;
        RewardPartSequence::s_parts = nullptr;
        RewardPartSequence::s_build = nullptr;
        GameConfiguration::s_sections = nullptr;
        GameConfiguration::s_isReady = false;
        GameConfiguration::s_ready = nullptr;
        Singleton<PreferredRewardPicker>::s_instance = nullptr;
        Singleton<AchievementManager>::s_instance = nullptr;
        Singleton<ExperienceSystem>::s_instance = nullptr;
        SocialNetworkManager::s_initialized = SocialNetworkManager::s_loggedIn = false;
        OnlineServicesManager::s_session = nullptr;
        gametest::PutBackBodies();
        gametest::ResetEngine();
        std::error_code ignored;
        std::filesystem::remove_all(m_dir, ignored);
    }
    static BasePart* Part(const char* name, int32_t type, int32_t tier, bool rewardPool = true,
                          bool eventPool = true)
    {
        auto* part = gametest::Create<BasePart>();
        part->set_name(S(name));
        part->m_partType = type;
        part->m_tier = tier;
        part->m_availableA = rewardPool;
        part->m_availableB = eventPool;
        return part;
    }
    CustomPartSet* Set(int32_t type)
    {
        auto* set = rt::NewObject<CustomPartSet>();
        set->m_partType = type;
        m_data->m_customPartSets->Add(set);
        return set;
    }
    static BasePart* Variant(CustomPartSet* set, const char* name, int32_t tier)
    {
        BasePart* part = Part(name, set->m_partType, tier);
        set->m_variants->Add(part);
        return part;
    }
    static std::vector<std::string> Names(rt::List<BasePart*>* parts)
    {
        std::vector<std::string> names;
        for (int32_t i = 0; i < parts->get_Count(); ++i)
            names.push_back(rt::StringToUtf8(parts->get_Item(i)->get_name()));
        return names;
    }
    static void Configure(const char* json) { rt::NewObject<GameConfiguration>()->OnDataFileLoaded(S(json)); }

    std::filesystem::path m_dir;
    GameData* m_data = nullptr;
    CustomPartSet* m_frames = nullptr;
    CustomPartSet* m_wheels = nullptr;
    BasePart *m_frameA = nullptr, *m_frameB = nullptr, *m_frameC = nullptr, *m_wheelA = nullptr;
};

// Index 0 is the default part, custom parts count from 1 in their type's set, -1 names none; the index
// and the part convert both ways.
TEST_F(CustomParts, TheCustomPartIndexIsItsPlaceInItsTypesSet)
{
    struct Case
    {
        int32_t type;
        const char* name;
        int32_t index;
    };
    const Case cases[] = {{5, "Frame", 0},   {5, "FrameA", 1}, {5, "FrameC", 3},  {6, "WheelA", 1},
                          {5, "WheelA", -1}, {9, "Frame", -1}, {6, "Nothing", -1}};
    for (const Case& c : cases)
    {
        EXPECT_EQ(m_data->GetCustomPartIndex(c.type, S(c.name)), c.index) << c.type << " " << c.name;
        if (c.index >= 0)
        {
            EXPECT_EQ(rt::StringToUtf8(m_data->GetCustomPart(c.type, c.index)->get_name()), c.name);
        }
    }
    EXPECT_EQ(m_data->GetCustomPart(5, 4), nullptr) << "past the set's end";
    EXPECT_EQ(m_data->GetCustomPart(9, 0), nullptr) << "no default part of the type";
}

// An unlock owns the part once: flagged new (the count rises by exactly one), its used key created unset,
// the cached collected count recounted, Collected raised once; a second unlock changes nothing.
TEST_F(CustomParts, AnUnlockOwnsThePartOnceAndFlagsItNewOnce)
{
    static const bool registered = []
    {
        rt::ClassBuilder<CollectedProbe>(rt::ImageGetOrCreate("GameTests.dll"), "GameTests", "CollectedProbe")
            .TORVO_RT_METHOD(CollectedProbe, OnCollected);
        return true;
    }();
    (void)registered;
    std::vector<std::string> seen;
    CollectedProbe::s_seen = &seen;
    CollectibleProgress::add_Collected(
        rt::NewDelegate<CustomPartEvent, &CollectedProbe::OnCollected>(rt::NewObject<CollectedProbe>()));

    EXPECT_EQ(CollectibleProgress::CountCollected(false, 0), 0);
    EXPECT_TRUE(CollectibleProgress::Matches(m_frameA, custompart::kNotCollected));
    CollectibleProgress::Unlock(m_frameA, S("test"));
    CollectibleProgress::Unlock(m_frameA, S("test"));
    EXPECT_TRUE(CollectibleProgress::IsCollected(m_frameA));
    EXPECT_FALSE(CollectibleProgress::Matches(m_frameA, custompart::kNotCollected));
    EXPECT_EQ(CollectibleProgress::GetNewCount(), 1);
    EXPECT_TRUE(CollectibleProgress::IsNew(m_frameA));
    EXPECT_TRUE(CollectibleProgress::HasNewItems());
    EXPECT_FALSE(CollectibleProgress::IsUsed(m_frameA));
    EXPECT_TRUE(GameProgress::HasKey(S("CustomPartUsed_FrameA"), 1, nullptr))
        << "the used key exists from the unlock";
    EXPECT_EQ(CollectibleProgress::CountCollected(false, 0), 1) << "the unlock reset the cached count";
    EXPECT_EQ(CollectibleProgress::CountCollected(true, 3), 0);
    EXPECT_EQ(seen, std::vector<std::string>{"FrameA"});
    CollectedProbe::s_seen = nullptr;
}

// With analytics on, an unlock reports the collection's totals, the part with its source, then the
// unlock itself (its tier, source and fixed pairs) followed by the balances; a second unlock reports
// nothing, and with analytics off nothing goes out.
TEST_F(CustomParts, AnUnlockReportsTotalsThePartAndTheUnlockOnce)
{
    for (bool on : {true, false})
    {
        gametest::InstallBuildConfig(on ? R"({"appVersion":"1.4.0","analyticsEnabled":true})"
                                        : R"({"appVersion":"1.4.0","analyticsEnabled":false})");
        AnalyticsEvents::s_events = nullptr;
        BasePart* part = on ? m_frameA : m_wheelA;
        CollectibleProgress::Unlock(part, S("debug"));
        CollectibleProgress::Unlock(part, S("debug"));
        std::vector<std::string> names;
        const int32_t count = AnalyticsEvents::s_events != nullptr ? AnalyticsEvents::Events()->get_Count() : 0;
        for (int32_t i = 0; i < count; ++i)
        {
            AnalyticsRecord* record = AnalyticsEvents::Events()->get_Item(i);
            std::string text = rt::StringToUtf8(record->m_name);
            if (text == "ObjectEvent" || text == "CustomPartUnlocked")
                for (auto entry : *record->m_parameters)
                    text += " " + rt::StringToUtf8(entry.Key) + "=" + rt::StringToUtf8(entry.Value);
            names.push_back(text);
        }
        if (!on)
        {
            EXPECT_TRUE(names.empty());
            continue;
        }
        const std::vector<std::string> expected = {
            "CollectionCounts", "ObjectEvent object=FrameA value=debug",
            "CustomPartUnlocked tier=" + std::string(custompart::TierName(1)) +
                " category=custom_part action=unlock source=debug currency=none amount=1",
            "Balances"};
        EXPECT_EQ(names, expected);
    }
    Singleton<BuildConfig>::s_instance = nullptr;
    AnalyticsEvents::s_events = nullptr;
}

// The new flag is set at most once in a part's life, and only a set flag lowers the count.
TEST_F(CustomParts, TheNewFlagIsSetAtMostOnceAndOnlyASetFlagLowersTheCount)
{
    struct Step
    {
        bool value;
        int32_t countAfter;
        bool newAfter;
    };
    const std::vector<Step> steps = {
        {false, 0, false}, // never new: nothing changes
        {true, 1, true},   // {true, ...} after the key exists does nothing
        {true, 1, true},   {false, 0, false},
        {false, 0, false}, {true, 0, false}, // flagged before: it never becomes new again
    };
    for (size_t i = 0; i < steps.size(); ++i)
    {
        CollectibleProgress::SetNew(m_frameB, steps[i].value);
        EXPECT_EQ(CollectibleProgress::GetNewCount(), steps[i].countAfter) << "step " << i;
        EXPECT_EQ(CollectibleProgress::IsNew(m_frameB), steps[i].newAfter) << "step " << i;
    }
}

// The first use pays experience once, from the source of the part's tier.
TEST_F(CustomParts, TheFirstUsePaysTheExperienceOfItsTierOnce)
{
    Configure(R"({"experience_levels": {"2": "100000"}, "experience_awards": {"CustomPartFirstUse": "1",
        "RareCustomPartFirstUse": "20", "EpicCustomPartFirstUse": "300", "LegendaryCustomPartFirstUse": "4000"}})");
    auto* levels = gametest::Create<ExperienceSystem>();
    levels->Awake();
    levels->Start();
    Singleton<ExperienceSystem>::s_instance = levels;
    struct Case
    {
        int32_t tier;
        int32_t paid;
    };
    const Case cases[] = {{0, 1}, {1, 1}, {2, 20}, {3, 300}, {4, 4000}, {9, 1}};
    for (const Case& c : cases)
    {
        BasePart* part = Variant(m_wheels, ("Tier" + std::to_string(c.tier)).c_str(), c.tier);
        const int32_t before = levels->get_Experience();
        CollectibleProgress::SetUsed(part, false);
        EXPECT_FALSE(CollectibleProgress::IsUsed(part));
        CollectibleProgress::SetUsed(part, true);
        EXPECT_EQ(levels->get_Experience() - before, c.paid) << "tier " << c.tier;
        CollectibleProgress::SetUsed(part, true);
        CollectibleProgress::SetUsed(part, false);
        EXPECT_EQ(levels->get_Experience() - before, c.paid) << "tier " << c.tier << ": paid once";
        EXPECT_TRUE(CollectibleProgress::IsUsed(part));
    }
}

TEST_F(CustomParts, AMaskPassesWhenAllItsBitsAreThePartsOwn)
{
    BasePart* rewardOnly = Variant(m_wheels, "RewardOnly", 1);
    rewardOnly->m_availableB = false;
    CollectibleProgress::Unlock(m_wheelA, S("test"));
    struct Case
    {
        BasePart* part;
        int32_t mask;
        bool passes;
    };
    const Case cases[] = {
        {nullptr, 0, false},    {m_wheelA, 0, true},   {m_wheelA, 1, false},   {m_wheelA, 6, true},
        {rewardOnly, 6, false}, {rewardOnly, 3, true}, {rewardOnly, 4, false}, {m_frameA, 7, true},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(CollectibleProgress::Matches(c.part, c.mask), c.passes)
            << (c.part ? rt::StringToUtf8(c.part->get_name()) : "null") << " mask " << c.mask;
    }
}

// Lists by tier and type, in set and list order; tier 0 lists the default parts for mask 0 only.
TEST_F(CustomParts, ListsFollowTheSetsInOrder)
{
    CollectibleProgress::Unlock(m_frameC, S("test"));
    EXPECT_EQ(Names(CollectibleProgress::GetByTier(0, 0)), (std::vector<std::string>{"Frame", "Wheel"}));
    EXPECT_TRUE(Names(CollectibleProgress::GetByTier(0, 1)).empty());
    EXPECT_EQ(Names(CollectibleProgress::GetByTier(1, 0)),
              (std::vector<std::string>{"FrameA", "FrameC", "WheelA"}));
    EXPECT_EQ(Names(CollectibleProgress::GetByTier(1, 1)), (std::vector<std::string>{"FrameA", "WheelA"}));
    EXPECT_EQ(Names(CollectibleProgress::GetCustomParts(5, 1, false)),
              (std::vector<std::string>{"FrameA", "FrameC"}));
    EXPECT_EQ(Names(CollectibleProgress::GetCustomParts(5, 1, true)), (std::vector<std::string>{"FrameA"}));
    EXPECT_EQ(Names(CollectibleProgress::GetCustomPartsOfType(5, false)),
              (std::vector<std::string>{"FrameA", "FrameB", "FrameC"}));
    EXPECT_TRUE(Names(CollectibleProgress::GetCustomParts(9, 1, false)).empty());
    EXPECT_EQ(CollectibleProgress::CountMatching(1, 1), 2);
    EXPECT_EQ(CollectibleProgress::GetTotal(0), 2);
    EXPECT_EQ(CollectibleProgress::GetTotal(1), 3);
    CollectibleProgress::s_tierTotals[1] = 7;
    EXPECT_EQ(CollectibleProgress::GetTotal(1), 7) << "a fixed total wins over the count";
    CollectibleProgress::s_tierTotals[1] = -1;
}

// A draw from the reward pool walks once round the list from its random start and gives up when no part
// may be drawn, whatever the start; with one drawable part it finds it from every start.
TEST_F(CustomParts, ARewardDrawWalksOnceRoundTheListFromAnyStart)
{
    for (BasePart* part : {m_frameA, m_frameC, m_wheelA})
        part->m_availableA = false;
    for (int32_t start = 0; start < 3; ++start)
    {
        g_randoms = {start};
        EXPECT_EQ(CollectibleProgress::PickFromRewardPool(1, 0), nullptr) << "start " << start;
    }
    m_frameC->m_availableA = true;
    m_wheelA->m_availableB = false;
    for (int32_t start = 0; start < 3; ++start)
    {
        g_randoms = {start};
        EXPECT_EQ(CollectibleProgress::PickFromRewardPool(1, 0), m_frameC) << "start " << start;
        g_randoms = {start};
        EXPECT_EQ(CollectibleProgress::PickFromEventPool(1, 0), start == 2   ? m_frameA
                                                                : start == 0 ? m_frameA
                                                                             : m_frameC)
            << "start " << start;
    }
    EXPECT_EQ(CollectibleProgress::PickFromRewardPool(2, 0), nullptr) << "no part of tier 2";
    g_randoms = {2};
    EXPECT_EQ(CollectibleProgress::PickAny(1, 0), m_wheelA);
    EXPECT_EQ(CollectibleProgress::PickAny(4, 0), nullptr);
}

// The choice per part type is the player's: a sign-in prefixes the key with the session's player, and a
// sign-in without a session neither stores nor reads a choice.
TEST_F(CustomParts, TheChoicePerPartTypeBelongsToTheSignedInPlayer)
{
    EXPECT_EQ(CollectibleProgress::GetSelectedCustomPart(5), 0);
    CollectibleProgress::SetSelectedCustomPart(5, 2);
    EXPECT_EQ(CollectibleProgress::GetSelectedCustomPart(5), 2);
    EXPECT_EQ(CollectibleProgress::GetSelectedCustomPart(4), 0);
    EXPECT_EQ(UserSettings::GetInt(S("SelectedCustomPart_Frame"), -1), 2);

    SocialNetworkManager::s_initialized = SocialNetworkManager::s_loggedIn = true;
    EXPECT_EQ(CollectibleProgress::GetSelectedCustomPart(5), 0) << "signed in without a session";
    CollectibleProgress::SetSelectedCustomPart(5, 3);
    auto* session = rt::NewObject<OnlineSessionInfo>();
    session->m_playerId = S("p7");
    OnlineServicesManager::s_session = session;
    EXPECT_EQ(CollectibleProgress::GetSelectedCustomPart(5), 0) << "the skipped write left nothing";
    CollectibleProgress::SetSelectedCustomPart(5, 1);
    EXPECT_EQ(CollectibleProgress::GetSelectedCustomPart(5), 1);
    EXPECT_EQ(UserSettings::GetInt(S("p7|SelectedCustomPart_Frame"), -1), 1);
    SocialNetworkManager::s_loggedIn = false;
    EXPECT_EQ(CollectibleProgress::GetSelectedCustomPart(5), 2) << "the signed-out choice is kept apart";
}

// The collection achievements: each tier reports when its count reaches the tracked threshold, the special
// tag reports at once.
TEST_F(CustomParts, CollectingReportsTheTierAchievementsAtTheirThresholds)
{
    const gametest::AchievementSetup achievements = gametest::InstallAchievements();
    achievements.Define(CollectibleProgress::kTier1Achievement, 2);
    achievements.Define(CollectibleProgress::kTier3Achievement, 1);
    m_frameB->m_features = rt::NewObject<rt::List<rt::String*>>();
    m_frameB->m_features->Add(S(CollectibleProgress::kSpecialTag));

    CollectibleProgress::Unlock(m_frameA, S("test"));
    EXPECT_EQ(achievements.Progress(CollectibleProgress::kTier1Achievement), 0.0f) << "1 of 2";
    CollectibleProgress::Unlock(m_wheelA, S("test"));
    EXPECT_EQ(achievements.Progress(CollectibleProgress::kTier1Achievement), 100.0f);
    EXPECT_EQ(achievements.Progress(CollectibleProgress::kSpecialAchievement), 0.0f);
    CollectibleProgress::Unlock(m_frameB, S("test"));
    EXPECT_EQ(achievements.Progress(CollectibleProgress::kTier3Achievement), 100.0f);
    EXPECT_EQ(achievements.Progress(CollectibleProgress::kSpecialAchievement), 100.0f);
    CollectionCounts* counts = CollectibleProgress::ReportAchievements();
    ASSERT_NE(counts, nullptr);
    EXPECT_TRUE(counts->HasTier1(2));
    EXPECT_FALSE(counts->HasTier2(1));
    EXPECT_TRUE(counts->HasTier3(1));
}

// --- the preferred reward draw ---

constexpr const char* kPickerConfig = R"({"reward_preference": {"default": "Wheel"},
    "reward_categories": {"count": "2", "category_0": "Frame", "category_1": "Wheel"}})";

PreferredRewardPicker* WakePicker()
{
    auto* picker = gametest::Create<PreferredRewardPicker>();
    picker->Awake();
    return picker;
}

// Before the first pick only the default category is searched (once per candidate); later picks take
// the listed categories and mark each finished, until the picker is exhausted.
TEST_F(CustomParts, ThePreferredDrawStartsWithTheDefaultCategoryThenFinishesEachListedOne)
{
    Configure(kPickerConfig);
    PreferredRewardPicker* picker = WakePicker();
    ASSERT_TRUE(picker->get_IsLoaded());
    EXPECT_FALSE(picker->IsExhausted());
    BasePart* part = nullptr;
    g_randoms = {0, 0};
    ASSERT_TRUE(picker->TryPick(1, &part));
    EXPECT_EQ(part, m_wheelA) << "the default category";
    EXPECT_TRUE(PreferredRewardPicker::GetStarted());
    EXPECT_EQ(PreferredRewardPicker::GetFinishedCount(), 0);
    CollectibleProgress::Unlock(m_wheelA, S("test"));

    // The walk starts after the random index: start 1 tries Frame (index 0) first.
    part = nullptr;
    g_randoms = {1, 0};
    ASSERT_TRUE(picker->TryPick(1, &part));
    EXPECT_EQ(part, m_frameC) << "the part after the random one";
    EXPECT_TRUE(PreferredRewardPicker::IsCategoryFinished(5));
    EXPECT_EQ(PreferredRewardPicker::GetFinishedCount(), 1);
    EXPECT_FALSE(picker->IsExhausted());
    EXPECT_FALSE(picker->TryPick(1, &part)) << "the wheels are collected";
    EXPECT_EQ(part, nullptr);
    picker->SetCategoryFinished(6, true);
    EXPECT_TRUE(picker->IsExhausted());
    EXPECT_FALSE(picker->TryPick(1, &part)) << "no candidate left";

    // A fresh load leaves the finished categories out.
    PreferredRewardPicker* again = WakePicker();
    EXPECT_EQ(again->m_candidates->get_Count(), 0);
}

// The general reward draw asks the preferred picker first while it is not exhausted.
TEST_F(CustomParts, TheRewardDrawAsksThePreferredPickerFirst)
{
    Configure(kPickerConfig);
    Singleton<PreferredRewardPicker>::s_instance = WakePicker();
    m_wheelA->m_availableA = false; // the default category has nothing the draws may hand out
    g_randoms = {0, 0, 0, 1};       // two searches of the default category, then the general draw from 1
    EXPECT_EQ(CollectibleProgress::PickFromRewardPool(1, 0), m_frameC);
    EXPECT_FALSE(PreferredRewardPicker::GetStarted());
    m_wheelA->m_availableA = true;
    g_randoms = {0, 0};
    EXPECT_EQ(CollectibleProgress::PickFromRewardPool(1, 0), m_wheelA);
    EXPECT_TRUE(PreferredRewardPicker::GetStarted());
}

// Finishing a category that is not a candidate still counts; a malformed or missing category key stops the
// load with nothing loaded.
TEST_F(CustomParts, ThePickerLoadStopsAtABadCategoryAndCountsEveryFinish)
{
    Configure(R"({"reward_preference": {"default": "Frame"},
        "reward_categories": {"count": "3", "category_0": "Frame", "category_1": "NoSuchPart"}})");
    PreferredRewardPicker* picker = WakePicker();
    EXPECT_FALSE(picker->get_IsLoaded());
    EXPECT_EQ(picker->m_candidates->get_Count(), 1);
    picker->SetCategoryFinished(30, true);
    EXPECT_EQ(PreferredRewardPicker::GetFinishedCount(), 1);
    EXPECT_EQ(picker->m_candidates->get_Count(), 1);

    Configure(R"({"reward_preference": {"default": "NotAPart"}, "reward_categories": {"count": "1"}})");
    EXPECT_FALSE(WakePicker()->get_IsLoaded());
    Configure(R"({"reward_preference": {"default": "Frame"}, "reward_categories": {"count": "x"}})");
    EXPECT_TRUE(WakePicker()->get_IsLoaded()) << "a count that is not a number leaves an empty list";
}

// With one candidate the start index is also the first one tried after wrapping.
TEST_F(CustomParts, WithOneCandidateThePickerTriesItFirst)
{
    Configure(R"({"reward_preference": {"default": "Frame"},
        "reward_categories": {"count": "1", "category_0": "Frame"}})");
    PreferredRewardPicker* picker = WakePicker();
    PreferredRewardPicker::SetStarted(true);
    BasePart* part = nullptr;
    g_randoms = {0, 1};
    ASSERT_TRUE(picker->TryPick(3, &part));
    EXPECT_EQ(part, m_frameB);
    EXPECT_TRUE(picker->IsExhausted());
}
// --- the reward part order ---

// Keys "0", "1" and "3" make three keys: only "0" to "2" are read, so "3" never counts and the missing "2"
// is skipped; a name of no tier-4 reward part adds nothing, a name of two adds the first.
TEST_F(CustomParts, TheRewardPartOrderReadsAsManyKeysAsTheSectionHolds)
{
    BasePart* gold = Variant(m_frames, "Gold", 4);
    BasePart* silver = Variant(m_wheels, "Silver", 4);
    BasePart* goldTwin = Variant(m_wheels, "Gold", 4);
    BasePart* outOfPool = Variant(m_wheels, "Bronze", 4);
    outOfPool->m_availableA = false;
    BasePart* next = nullptr;

    RewardPartSequence::Initialise();
    EXPECT_FALSE(RewardPartSequence::get_IsReady());
    EXPECT_EQ(RewardPartSequence::CountUncollected(), 0) << "before the configuration";
    EXPECT_FALSE(RewardPartSequence::TryGetNext(&next));
    EXPECT_EQ(next, nullptr);

    Configure(R"({"reward_part_order": {"0": "Silver", "1": "Gold", "3": "Bronze"}})");
    ASSERT_TRUE(RewardPartSequence::get_IsReady()) << "built when the configuration arrived";
    ASSERT_EQ(RewardPartSequence::s_parts->get_Count(), 2);
    EXPECT_EQ(RewardPartSequence::s_parts->get_Item(0), silver);
    EXPECT_EQ(RewardPartSequence::s_parts->get_Item(1), gold);
    (void)goldTwin;
    EXPECT_EQ(RewardPartSequence::CountUncollected(), 2);
    ASSERT_TRUE(RewardPartSequence::TryGetNext(&next));
    EXPECT_EQ(next, silver);
    CollectibleProgress::Unlock(silver, S("test"));
    ASSERT_TRUE(RewardPartSequence::TryGetNext(&next));
    EXPECT_EQ(next, gold);
    CollectibleProgress::Unlock(gold, S("test"));
    EXPECT_FALSE(RewardPartSequence::HasUncollected());
    EXPECT_FALSE(RewardPartSequence::TryGetNext(&next));
    EXPECT_EQ(RewardPartSequence::get_MeterCapacity(), 3000);
}
} // namespace
