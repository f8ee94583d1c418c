// The player's level and experience: awards against the configured table, the waiting level-up and its
// overflow, the table's last level, the first of duplicate levels, the timed boost, the refresh that
// starts a level-up after the table grew, the queued actions replayed at each table load, and the state
// kept in the local progress store.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "engine/scripting/api/core/InternalCalls.h"
#include "engine/scripting/api/text/Text.h"
#include "game/audio/ExperienceSystem.h"
#include "game/audio/LevelLock.h"
#include "game/core/EventManager.h"
#include "game/core/GameBehaviour.h"
#include "game/core/GameProgress.h"
#include "game/core/tests/GameTestNative.h"
#include "game/core/tests/TextRecorder.h"
#include "game/core/tests/ProgressTestSetup.h"
#include "game/flow/ConfigData.h"
#include "game/liveops/TimedBoost.h"
#include "game/ui/GameConfiguration.h"
#include "platform/runtime/ClassBuilder.h"

namespace
{
rt::String* S(const char* text)
{
    return rt::StringNew(text);
}

// One progress event as the probe received it. An overflow of -1 means that no level-up waits; a
// waiting one carries the points past the threshold.
struct Shown
{
    int32_t level, shown, threshold, overflow;
    // Member-wise equality lets a test compare a whole list of events at once, their order
    // included.
    bool operator==(const Shown&) const = default;
};
// Both records are globals, so they outlast a test and the probe; SetUp empties them. Events sent
// while a system wakes land here too, so a test that compares the full list clears it after Wake.
std::vector<Shown> g_shown;
std::vector<int32_t> g_levelUps;

// The listener behind the tests' event checks. It is a runtime object because the handlers bind to
// an object and a method of a registered class; it holds no state of its own.
struct ExperienceProbe : rt::Object
{
    void OnProgress(RankProgressEvent* e)
    {
        g_shown.push_back({e->rank, e->points, e->pointsNeeded, e->overflow});
    }
    void OnLevelUp(RankUpEvent* e) { g_levelUps.push_back(e->rank); }
};

// Each test gets an empty progress folder, no configuration and a probe that already listens. The
// usual order is Configure, then stored values, then Wake, because the system picks up both as it
// starts.
class ExperienceTest : public testing::Test
{
protected:
    void SetUp() override
    {
        m_dir = gametest::FreshProgressFolder();
        gametest::Create<GameProgress>()->Awake();
        GameConfiguration::s_sections = nullptr;
        GameConfiguration::s_isReady = false;
        GameConfiguration::s_ready = nullptr;
        // The queue is static and is replayed at each table load, so counts left by one test would
        // add experience in the next.
        ExperienceSystem::s_queuedActions = nullptr;
        Singleton<TimedBoost>::s_instance = nullptr;
        g_shown.clear();
        g_levelUps.clear();
        // SetUp runs once per test, but the class may be registered only once per process; the
        // static's initializer runs a single time. The bool exists just to carry it.
        static const bool registered = []
        {
            rt::ClassBuilder<ExperienceProbe>(rt::ImageGetOrCreate("GameTests.dll"), "GameTests",
                                              "ExperienceProbe")
                .TORVO_RT_METHOD(ExperienceProbe, OnProgress)
                .TORVO_RT_METHOD(ExperienceProbe, OnLevelUp);
            return true;
        }();
        (void)registered;
        auto* probe = rt::NewObject<ExperienceProbe>();
        m_probe = probe;
        // Listening starts before any system exists, so even the events of its start are recorded.
        EventManager::AddListener<RankProgressEvent>(
            EventManager::Handler<RankProgressEvent, &ExperienceProbe::OnProgress>(probe));
        EventManager::AddListener<RankUpEvent>(
            EventManager::Handler<RankUpEvent, &ExperienceProbe::OnLevelUp>(probe));
    }
    void TearDown() override
    {
        // The handler to remove is built anew from the same probe and method, which is why the
        // fixture keeps the probe from SetUp on.
        EventManager::RemoveListener<RankProgressEvent>(
            EventManager::Handler<RankProgressEvent, &ExperienceProbe::OnProgress>(m_probe));
        EventManager::RemoveListener<RankUpEvent>(
            EventManager::Handler<RankUpEvent, &ExperienceProbe::OnLevelUp>(m_probe));
        GameConfiguration::s_sections = nullptr;
        GameConfiguration::s_isReady = false;
        GameConfiguration::s_ready = nullptr;
        ExperienceSystem::s_queuedActions = nullptr;
        Singleton<TimedBoost>::s_instance = nullptr;
        Singleton<ExperienceSystem>::s_instance = nullptr;
        // With an error code the removal reports failure instead of throwing, so a file still in
        // use does not break the teardown.
        std::error_code ignored;
        std::filesystem::remove_all(m_dir, ignored);
        gametest::PutBackBodies();
        gametest::ResetEngine();
    }
    // The received configuration: the level table and the awards.
    static void Configure(const char* levels, const char* awards)
    {
        // Both arguments are pasted in as raw JSON, so each must be a complete object, such as
        // {"2": "100"}; "{}" gives an empty section. The load goes through the real entry point,
        // so it also raises the ready event.
        rt::NewObject<GameConfiguration>()->OnDataFileLoaded(S(
            (std::string(R"({"experience_levels": )") + levels + R"(, "experience_awards": )" + awards + "}")
                .c_str()));
    }
    // Runs the start-up calls by hand, in the engine's order. With the configuration already
    // loaded, the threshold table is in place when this returns.
    ExperienceSystem* Wake()
    {
        auto* system = gametest::Create<ExperienceSystem>();
        system->Awake();
        system->Start();
        return system;
    }
    std::filesystem::path m_dir;
    ExperienceProbe* m_probe = nullptr;
};

// Level 1 with 90 of 100: an award of 30 makes the level-up wait with 20 over; the claim gives level 2 and
// the 20 count towards level 3.
TEST_F(ExperienceTest, AnAwardPastTheThresholdWaitsForTheClaimWithItsOverflow)
{
    Configure(R"({"2": "100", "3": "150"})", R"({"LevelCompleted": "30", "PartPlaced": "x"})");
    // Stored before Wake, so the system starts from 90 as if it were kept from an earlier session.
    GameProgress::SetInt(S(ExperienceSystem::kExperienceKey), 90, 1);
    ExperienceSystem* system = Wake();
    g_shown.clear();
    // 90 + 30 = 120 against a threshold of 100 leaves 20 over. The return value is the full award,
    // not the part that fitted, and the event shows a full bar of 100 of 100.
    EXPECT_EQ(system->Award(ExperienceAction::LevelCompleted), 30);
    EXPECT_EQ(g_shown, (std::vector<Shown>{{1, 100, 100, 20}}));
    EXPECT_TRUE(system->get_HasPendingLevelUp());
    EXPECT_EQ(system->get_Experience(), 0);
    EXPECT_EQ(system->Award(ExperienceAction::LevelCompleted), 30) << "while waiting: into the overflow";
    // 20 + 30 = 50: the second award joins the overflow and the experience stays at 0.
    EXPECT_EQ(system->get_PendingOverflow(), 50);
    EXPECT_EQ(system->Award(ExperienceAction::PartPlaced), 0) << "a value that does not parse";
    EXPECT_EQ(system->Award(ExperienceAction::GoalReached), 0) << "not in the award section";
    system->ClaimLevelUp();
    EXPECT_EQ(system->get_Level(), 2);
    EXPECT_EQ(g_levelUps, std::vector<int32_t>{2});
    // The whole overflow of 50 becomes experience at level 2. It is below that level's 150, so no
    // second level-up starts.
    EXPECT_EQ(system->get_Experience(), 50);
    EXPECT_FALSE(system->get_HasPendingLevelUp());
    EXPECT_EQ(g_shown.back(), (Shown{2, 50, 150, -1}));
    system->ClaimLevelUp();
    EXPECT_EQ(system->get_Level(), 2) << "nothing waits";

    // Kept in the local store: a new instance reads the same state.
    Singleton<ExperienceSystem>::s_instance = nullptr;
    ExperienceSystem* again = Wake();
    EXPECT_EQ(again->get_Level(), 2);
    EXPECT_EQ(again->get_Experience(), 50);
    EXPECT_EQ(again->get_PendingOverflow(), -1);
}

TEST_F(ExperienceTest, TheTableGivesEachLevelItsThreshold)
{
    const struct
    {
        // The threshold of a level is the entry of the level after it: level 1 reads "2" and gets
        // 100. In the last row "3" does not parse, so level 2 finds no entry for 3 and gets the
        // 400 of the table's highest level.
        const char* levels;
        int32_t level;
        int32_t threshold;
        const char* why;
    } cases[] = {
        {R"({"2": "100", "3": "150"})", 1, 100, "the next level's entry"},
        {R"({"2": "100", "3": "150"})", 2, 150, "the last level"},
        {R"({"2": "100", "3": "150"})", 7, 150, "beyond the table: the last level's threshold"},
        {R"({"2": "100", "x": "5", "3": "y", "4": "400"})", 2, 400, "entries that do not parse are skipped"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.why);
        Configure(c.levels, "{}");
        ExperienceSystem* system = Wake();
        system->set_Level(c.level);
        EXPECT_EQ(system->GetThreshold(), c.threshold);
    }
    // Without a table no level-up starts: the threshold is the experience held.
    GameConfiguration::s_sections = nullptr;
    // This system is never woken, so it has loaded no table.
    ExperienceSystem* bare = gametest::Create<ExperienceSystem>();
    bare->set_Experience(40);
    EXPECT_EQ(bare->GetThreshold(), 40);
}

TEST_F(ExperienceTest, ADuplicateLevelKeepsItsFirstThreshold)
{
    // The section is filled by hand because its keys and values are parallel lists, which can hold
    // "2" twice, once with 100 and once with 300.
    auto* section = rt::NewObject<ConfigData>(S(ExperienceSystem::kThresholdSection),
                                              static_cast<rt::Hashtable*>(nullptr));
    section->m_keys->Add(S("2"));
    section->m_values->Add(S("100"));
    section->m_keys->Add(S("2"));
    section->m_values->Add(S("300"));
    GameConfiguration::s_sections = rt::NewObject<rt::Dictionary<rt::String*, ConfigData*>>();
    GameConfiguration::s_sections->Add(S(ExperienceSystem::kThresholdSection), section);
    // No data file was loaded here, so the ready flag is set by hand; it must be set before Wake
    // for the table to be read at start.
    GameConfiguration::s_isReady = true;
    ExperienceSystem* system = Wake();
    EXPECT_EQ(system->GetThreshold(), 100);
    EXPECT_EQ(system->get_MaxTableLevel(), 2);
}

// A running boost of kind 1 doubles awards; another kind, or one that has run out, does not.
TEST_F(ExperienceTest, ATimedBoostOfKindOneDoublesAwards)
{
    Configure(R"({"2": "1000"})", R"({"GoalReached": "15"})");
    auto& engine = gametest::Engine();
    engine.realtime = 50.0f;
    const struct
    {
        bool boost;
        int32_t kind;
        float seconds;
        // The award is 15, so only the row with kind 1 and time left gives 30. The first row
        // creates no boost and its kind goes unused; -1 seconds makes a boost that is over as soon
        // as it begins.
        int32_t given;
    } cases[] = {{false, 1, 0, 15}, {true, 1, 60, 30}, {true, 2, 60, 15}, {true, 1, -1, 15}};
    for (const auto& c : cases)
    {
        // Without this the boost of the previous row would still be found by the next one.
        Singleton<TimedBoost>::s_instance = nullptr;
        if (c.boost)
        {
            auto* boost = gametest::Create<TimedBoost>();
            boost->Awake();
            boost->Begin(c.kind, c.seconds);
        }
        EXPECT_EQ(ExperienceSystem::GetActionExperience(ExperienceAction::GoalReached), c.given)
            << "kind " << c.kind << " for " << c.seconds << " s";
    }
}

// A refresh re-checks the stored experience against the table: a table that grew (a lower threshold)
// starts a waiting level-up with no new experience.
TEST_F(ExperienceTest, ARefreshAfterTheTableChangedCanStartALevelUp)
{
    Configure(R"({"2": "100"})", "{}");
    GameProgress::SetInt(S(ExperienceSystem::kExperienceKey), 60, 1);
    ExperienceSystem* system = Wake();
    EXPECT_FALSE(system->get_HasPendingLevelUp());
    Configure(R"({"2": "50"})", "{}");
    system->LoadThresholds();
    EXPECT_TRUE(system->get_HasPendingLevelUp());
    // The stored 60 is over the new threshold of 50 by 10.
    EXPECT_EQ(system->get_PendingOverflow(), 10);
    EXPECT_EQ(g_shown.back(), (Shown{1, 50, 50, 10}));
}

// Actions queued before the table could be read are replayed at every load of the table: at start and
// at each restore.
TEST_F(ExperienceTest, QueuedActionsAreReplayedAtEachTableLoad)
{
    // Maps an action to how often it happened. The count of 0 checks that such an entry adds
    // nothing, although GoalReached has an award of 7.
    auto* counts = rt::NewObject<rt::Dictionary<int32_t, int32_t>>();
    counts->Add(ExperienceAction::PartPlaced, 3);
    counts->Add(ExperienceAction::GoalReached, 0);
    ExperienceSystem::QueueActions(counts);
    auto* system = gametest::Create<ExperienceSystem>();
    system->Awake();
    system->Start(); // the configuration has not come: the table loads when it is ready
    EXPECT_EQ(system->get_Experience(), 0);
    Configure(R"({"2": "1000"})", R"({"PartPlaced": "5", "GoalReached": "7"})");
    // Three times 5 for PartPlaced, awarded by the load that the ready event set off.
    EXPECT_EQ(system->get_Experience(), 15);
    EXPECT_EQ(GameConfiguration::s_ready, nullptr) << "the table load left the ready event";
    system->RestoreState(3, 100, -1);
    EXPECT_EQ(system->get_Level(), 3);
    // The restored 100 plus the same 15 again: a replay does not empty the queue.
    EXPECT_EQ(system->get_Experience(), 115);
    EXPECT_EQ(GameProgress::GetInt(S(ExperienceSystem::kLevelKey), 0, 1, nullptr), 3);
    auto* actions = rt::NewArray<int32_t>(2);
    (*actions)[0] = ExperienceAction::PartPlaced;
    (*actions)[1] = ExperienceAction::GoalReached;
    // The sum of both awards, 5 + 7.
    EXPECT_EQ(system->AwardAll(actions), 12);
}
} // namespace

namespace
{
std::vector<bool> g_lockTold;
void TellLock(bool unlocked)
{
    g_lockTold.push_back(unlocked);
}

// The level lock: locked below the required level (its locked object shown and its texts showing the
// level), unlocked from it on; a configured level replaces the serialized one (0 included); a claimed
// level-up unlocks at once through the experience event; every change reaches the listener.
TEST_F(ExperienceTest, TheLevelLockOpensAtItsRequiredLevel)
{
    Configure(R"({"2": "100", "3": "100"})", R"({"LevelCompleted": "100"})");
    rt::NewObject<GameConfiguration>()->OnDataFileLoaded(
        S(R"({"experience_levels": {"2": "100", "3": "100"}, "experience_awards": {"LevelCompleted": "100"},
              "level_locks": {"free": "0", "bad": "x"}})"));
    // Static, so that it outlives the test body: replaced engine bodies are put back only in
    // TearDown.
    static std::map<gametest::NativeObject*, std::string> s_texts;
    s_texts.clear();
    gametest::RecordTexts(s_texts, gametest::TextKey::Mesh, "");
    ExperienceSystem* system = Wake();
    auto* lock = gametest::Create<LevelLock>();
    auto* locked = gametest::Create<GameBehaviour>();
    auto* unlocked = gametest::Create<GameBehaviour>();
    auto* label = gametest::Create<TorvoEngine::TextMesh>();
    lock->m_lockedObject = locked->get_gameObject();
    lock->m_unlockedObject = unlocked->get_gameObject();
    lock->m_requiredLevelTexts = rt::NewArray<TorvoEngine::GameObject*>(1);
    (*lock->m_requiredLevelTexts)[0] = label->get_gameObject();
    lock->m_requiredLevel = 2;
    // Set before OnEnable, so that the first apply is recorded too.
    lock->m_onLockChanged = rt::NewDelegate<PermissionAnswerCallback, &TellLock>();
    g_lockTold.clear();
    auto active = [](GameBehaviour* b) { return gametest::NativeOf(b->get_gameObject())->active; };

    lock->OnEnable();
    EXPECT_TRUE(lock->get_IsLocked());
    EXPECT_TRUE(active(locked));
    EXPECT_FALSE(active(unlocked));
    EXPECT_EQ(rt::StringToUtf8(label->get_text()), "2");

    // The award of 100 reaches the threshold of 100, but the level stays 1 until the claim.
    system->Award(ExperienceAction::LevelCompleted);
    EXPECT_TRUE(lock->get_IsLocked()) << "a waiting level-up is not the level";
    system->ClaimLevelUp();
    EXPECT_FALSE(lock->get_IsLocked()) << "the required level itself unlocks";
    EXPECT_FALSE(active(locked));
    EXPECT_TRUE(active(unlocked));
    EXPECT_EQ(rt::StringToUtf8(label->get_text()), "2") << "texts keep the last locked value";
    lock->OnDisable();

    // The player is at level 2 by now. "free" and "bad" both end at 0 in place of 9, the latter
    // because "x" does not parse; the other two have no configured level and keep 9 and 2, and 2
    // is already reached.
    const struct
    {
        const char* key;
        int32_t serialized;
        int32_t required;
        bool isLocked;
    } cases[] = {{"free", 9, 0, false}, {"bad", 9, 0, false}, {"", 9, 9, true}, {"none", 2, 2, false}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.key);
        // These locks have no objects, texts or listener set, so they also show that the fields
        // are optional, and they add nothing to the list checked below.
        auto* other = gametest::Create<LevelLock>();
        other->m_configKey = S(c.key);
        other->m_requiredLevel = c.serialized;
        other->OnEnable();
        EXPECT_EQ(other->get_RequiredLevel(), c.required);
        EXPECT_EQ(other->get_IsLocked(), c.isLocked);
        other->OnDisable();
    }
    // Locked at OnEnable, still locked at the award's event, unlocked at the claim's: the second
    // false shows that an unchanged state is reported as well.
    EXPECT_EQ(g_lockTold, (std::vector<bool>{false, false, true})) << "told at every apply";
}
} // namespace
