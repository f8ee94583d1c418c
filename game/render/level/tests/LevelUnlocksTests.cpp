// The unlock and completion rules over the session's game data and the progress store: the previous
// level of each index, ordinary levels by completion (exactly 1), fifth levels by the stars of the four
// levels before them, the debug flags and build options, and the all-completed walks.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "engine/scripting/api/core/GameObject.h"
#include "engine/scripting/api/core/Transform.h"
#include "game/core/EventManager.h"
#include "game/core/Events.h"
#include "game/core/GameConstants.h"
#include "game/core/GameProgress.h"
#include "game/core/ProgressKeys.h"
#include "game/core/SecureKeyValueStore.h"
#include "game/core/tests/GameTestNative.h"
#include "game/core/tests/ProgressTestSetup.h"
#include "game/flow/EpisodeRecord.h"
#include "game/flow/GameSession.h"
#include "game/level/BuildModeController.h"
#include "game/render/level/LevelDataHelper.h"
#include "game/render/level/LevelReference.h"
#include "game/render/level/LevelUnlocks.h"
#include "game/ui/GameData.h"
#include "platform/runtime/Corlib.h"

namespace unlock_tests
{
namespace fs = std::filesystem;

rt::String* S(const std::string& text)
{
    return rt::StringNew(text.c_str());
}
// The level name that AddEpisode's asset paths yield and that the progress keys are built from, so
// both sides must use this one format: Name(1, 5) is "E1L5".
std::string Name(int episode, int level)
{
    return "E" + std::to_string(episode) + "L" + std::to_string(level);
}

// Gives each test a session with empty game data and a progress store in a fresh folder. The
// helpers add episodes and write progress through GameProgress, the same way the rules read it.
class LevelUnlocksTest : public testing::Test
{
protected:
    void SetUp() override
    {
        m_dir = gametest::FreshProgressFolder();
        // A configuration without options: the build options 04 and 08 count as off until a test
        // installs another one.
        gametest::InstallBuildConfig(R"({"appVersion":"1"})");
        // The singleton is cleared before the new session wakes, so that a session left by an
        // earlier test does not stand in its way.
        Singleton<GameSession>::s_instance = nullptr;
        m_session = gametest::Create<GameSession>();
        m_session->Awake();
        m_data = gametest::Create<GameData>();
        m_session->m_gameData = m_data;
        m_progress = gametest::Create<GameProgress>();
        m_progress->Awake();
    }
    void TearDown() override
    {
        // The progress object is shut down while its folder still exists; the folder is removed
        // last.
        m_progress->OnDestroy();
        Singleton<GameSession>::s_instance = nullptr;
        Singleton<BuildConfig>::s_instance = nullptr;
        gametest::ResetEngine();
        // The error_code overload does not throw, so a folder that cannot be removed does not fail
        // the test.
        std::error_code ignored;
        fs::remove_all(m_dir, ignored);
    }
    // An episode of `count` levels named E<e>L<i>, one star limit per group of five.
    EpisodeRecord* AddEpisode(int count, int starLimit = 9)
    {
        // Read before the record is added, so the number in the level names equals the episode's
        // index in the list.
        const int e = m_data->m_episodes->get_Count();
        auto* record = gametest::Create<EpisodeRecord>();
        for (int i = 0; i < count; ++i)
            record->m_levels->Add(rt::NewObject<LevelReference>(S("Levels/" + Name(e, i) + "_scene.prefab")));
        // The number of groups is count / 5 rounded up: 3 levels give one limit, 6 or 10 give two.
        // GetStarRequirement reads element levelIndex / 5, so a partial last group needs a limit
        // too.
        for (int group = 0; group * 5 < count; ++group)
            record->m_pageStarRequirements->Add(starLimit);
        m_data->m_episodes->Add(record);
        return record;
    }
    // The value is a parameter so that tests can store 0 (not completed) or 2, which must not
    // count as completed.
    static void Complete(const std::string& name, int value = 1)
    {
        GameProgress::SetInt(S(name + game::kCompletionSuffix), value, GameProgress::kLocal);
    }
    static void Stars(const std::string& name, int stars)
    {
        GameProgress::SetInt(S(name + game::kStarsSuffix), stars, GameProgress::kLocal);
    }
    static void Flag(const char* key, bool on) { GameProgress::SetBool(S(key), on, GameProgress::kLocal); }
    void AddSpecial(const char* identifier, const std::string& levelName)
    {
        m_data->m_setB->m_records->Add(rt::NewObject<LevelSetRecord>(S(identifier), S(levelName)));
    }
    // Runs the body and returns the class name of the managed exception it raises, or "none", so a
    // missing exception shows up as a plain mismatch. The body is a plain function pointer, so the
    // lambdas passed here cannot capture and use literal indices.
    static std::string ExceptionClass(void (*body)())
    {
        try
        {
            body();
        }
        catch (const rt::ManagedException& e)
        {
            return rt::ClassGetName(e.GetClass());
        }
        return "none";
    }

    fs::path m_dir;
    GameSession* m_session = nullptr;
    GameData* m_data = nullptr;
    GameProgress* m_progress = nullptr;
};

// Pure index arithmetic, hence no fixture. Level 0 is left out of the previous-level pairs, as it
// has no previous level and IsLevelUnlocked answers for it before asking.
TEST(LevelUnlocksRules, PreviousLevelPassesOverTheFifthLevel)
{
    // Level 5 gives 5 - 2 = 3, passing over fifth level 4, while level 4 itself gives 3 and level
    // 6 gives 5.
    const std::pair<int, int> cases[] = {{1, 0}, {2, 1}, {4, 3}, {5, 3}, {6, 5}, {9, 8}, {10, 8}, {15, 13}};
    for (auto [level, previous] : cases)
        EXPECT_EQ(LevelUnlocks::GetPreviousLevelIndex(level), previous) << level;
    const std::pair<int, bool> fifth[] = {{0, false}, {3, false}, {4, true},
                                          {5, false}, {9, true},  {14, true}};
    for (auto [level, isFifth] : fifth)
        EXPECT_EQ(LevelUnlocks::IsFifthLevel(level), isFifth) << level;
}

// The unlock rule over one episode of 10 levels (star limit 9 per group), case by case from no progress.
TEST_F(LevelUnlocksTest, UnlockRuleTable)
{
    // A short episode comes first so that the tested one has index 1; a rule that ignored the
    // episode index would read the wrong names.
    AddEpisode(3);
    AddEpisode(10);
    struct Case
    {
        const char* what;
        const char* config;
        // Values left out of an initializer are 0, so {1} means that level 0 alone is completed.
        int completed[10]; // completion values of levels 0..9 of episode 1
        int stars[10];     // star values
        bool unlockAllA, unlockAllB;
        int level;
        bool unlocked;
    };
    const char* plain = R"({"appVersion":"1"})";
    const char* opt04 = R"({"appVersion":"1","option04":true})";
    const char* opt08 = R"({"appVersion":"1","option08":true})";
    // The star cases sit on both sides of the limit of 9: 1+2+3+3 = 9 opens level 4 and 1+2+2+3 =
    // 8 does not. In the case with level 4's own stars, 0+2+3+3 = 8 stays short, though adding its
    // own 3 would reach 11.
    const Case cases[] = {
        {"level 0 without progress", plain, {}, {}, false, false, 0, true},
        {"level 1 without progress", plain, {}, {}, false, false, 1, false},
        {"level 1 after level 0", plain, {1}, {}, false, false, 1, true},
        {"a completion value of 2 does not count", plain, {2}, {}, false, false, 1, false},
        {"level 5 opens by level 3", plain, {0, 0, 0, 1, 0}, {}, false, false, 5, true},
        {"level 5 ignores level 4", plain, {1, 1, 1, 0, 1}, {}, false, false, 5, false},
        {"level 4: 3+3+2+1 stars against 9", plain, {}, {1, 2, 3, 3}, false, false, 4, true},
        {"level 4: 8 stars against 9", plain, {1, 1, 1, 1}, {1, 2, 2, 3}, false, false, 4, false},
        {"level 4: stars of level 4 itself do not count", plain, {}, {0, 2, 3, 3, 3}, false, false, 4, false},
        {"option 08 opens ordinary levels", opt08, {}, {}, false, false, 7, true},
        {"option 08 leaves fifth levels to stars", opt08, {}, {}, false, false, 9, false},
        {"level 9 by the stars of 5..8", plain, {}, {0, 0, 0, 0, 0, 3, 3, 3, 0}, false, false, 9, true},
        {"unlock-all A", plain, {}, {}, true, false, 9, true},
        {"unlock-all B needs option 04", plain, {}, {}, false, true, 8, false},
        {"unlock-all B with option 04", opt04, {}, {}, false, true, 8, true},
    };
    for (const Case& c : cases)
    {
        gametest::InstallBuildConfig(c.config);
        // Writes the values of the whole episode, zeros included, so nothing that an earlier case
        // stored can leak into this one. The two flags below are rewritten for the same reason.
        for (int i = 0; i < 10; ++i)
        {
            Complete(Name(1, i), c.completed[i]);
            Stars(Name(1, i), c.stars[i]);
        }
        Flag(game::kUnlockAllAKey, c.unlockAllA);
        Flag(game::kUnlockAllBKey, c.unlockAllB);
        EXPECT_EQ(LevelUnlocks::IsLevelUnlocked(1, c.level), c.unlocked) << c.what;
    }
}

TEST_F(LevelUnlocksTest, StarSumsAndRequirementsOfAGroup)
{
    EpisodeRecord* episode = AddEpisode(10);
    // The second group gets a limit of its own, 10 against 9, so that reading the wrong element of
    // the list is noticed.
    episode->m_pageStarRequirements->set_Item(1, 10);
    // Level 4 sums levels 0 to 3, 3+2+1+0 = 6; level 9 sums levels 5 to 8, 1+1+1+1 = 4. The 3
    // stars of level 4 belong to neither sum and would expose a range that is off by one.
    const int stars[] = {3, 2, 1, 0, 3, 1, 1, 1, 1, 0};
    for (int i = 0; i < 10; ++i)
        Stars(Name(0, i), stars[i]);
    const struct
    {
        int level, sum, required;
    } cases[] = {{4, 6, 9}, {9, 4, 10}};
    for (const auto& c : cases)
    {
        // Starting from -1, a value the function does not store, shows that both outputs were
        // written.
        int32_t sum = -1;
        int32_t required = -1;
        EXPECT_EQ(LevelUnlocks::GetStarSums(0, c.level, &sum, &required), c.required) << c.level;
        EXPECT_EQ(sum, c.sum) << c.level;
        EXPECT_EQ(required, c.required) << c.level;
        EXPECT_EQ(LevelUnlocks::GetStarRequirement(0, c.level), c.required) << c.level;
    }
}

// The unlock answers keep what they read of the store only until the store changes: every kind of
// write (set, delete, clear, load from the file), another store in its place and a read that raised.
TEST_F(LevelUnlocksTest, TheKeptProgressFollowsEveryChangeOfTheStore)
{
    AddEpisode(10);
    SecureKeyValueStore* store = GameProgress::s_store;
    ASSERT_NE(store, nullptr);
    const auto unlocked = [](int level) { return LevelUnlocks::IsLevelUnlocked(0, level); };
    // This first question fills the cache with level 0 as not completed, so the next answer is
    // right only if the write made the cache start afresh.
    EXPECT_FALSE(unlocked(1));
    Complete(Name(0, 0));
    EXPECT_TRUE(unlocked(1)) << "a set";
    EXPECT_TRUE(LevelUnlocks::IsLevelCompleted(0, 0));
    // Deleted on the store itself, not through GameProgress: the cache has to follow the store's
    // version, whoever changes it.
    store->DeleteKey(S(Name(0, 0) + game::kCompletionSuffix));
    EXPECT_FALSE(unlocked(1)) << "a delete";
    EXPECT_FALSE(LevelUnlocks::IsLevelCompleted(0, 0));

    // A fifth level by the stars of the four before it, each star value changed in turn.
    const int stars[] = {3, 3, 2, 1};
    // 3+3+2+1 = 9 just meets the limit, so setting level 3 to 0 below leaves 8 and closes level 4
    // again.
    for (int i = 0; i < 4; ++i)
        Stars(Name(0, i), stars[i]);
    EXPECT_TRUE(unlocked(4));
    Stars(Name(0, 3), 0);
    EXPECT_FALSE(unlocked(4)) << "a changed star value";
    // The flag overrides the 8 stars, and clearing it must bring the star rule back, which shows
    // that the kept flags are dropped together with the stars.
    Flag(game::kUnlockAllAKey, true);
    EXPECT_TRUE(unlocked(4)) << "the debug flag set";
    Flag(game::kUnlockAllAKey, false);
    EXPECT_FALSE(unlocked(4)) << "the debug flag cleared";

    // Saved with level 0 completed, changed, then loaded back.
    Complete(Name(0, 0));
    ASSERT_TRUE(store->Save());
    // Empties the store in memory after the save, so the answer after the load can come from the
    // file alone.
    store->DeleteAll();
    EXPECT_FALSE(unlocked(1)) << "a clear";
    store->Load();
    EXPECT_TRUE(unlocked(1)) << "a load";

    // Another store in its place answers for itself, and the first one again for itself.
    auto* other = rt::NewObject<SecureKeyValueStore>(S((m_dir / "other.xml").string()), false, nullptr);
    // A store on a file of its own, with no progress in it. The cache tells stores apart by their
    // version number, so swapping the pointer must be enough to drop the answers kept for the
    // first one.
    GameProgress::s_store = other;
    EXPECT_FALSE(unlocked(1)) << "another store";
    GameProgress::s_store = store;
    EXPECT_TRUE(unlocked(1)) << "the first store again";

    // A value of the wrong type raises on every question until it is set right.
    store->SetString(S(Name(0, 1) + game::kCompletionSuffix), S("yes"));
    // Asked twice because the first read has already made a cache entry for the name. The
    // exception leaves that entry marked as unread, so the second question goes to the store and
    // raises again instead of answering from a half-filled entry.
    for (int ask = 0; ask < 2; ++ask)
        EXPECT_EQ(ExceptionClass([] { LevelUnlocks::IsLevelUnlocked(0, 2); }), "InvalidCastException") << ask;
    Complete(Name(0, 1));
    EXPECT_TRUE(unlocked(2));
    // Level 2 was just answered as unlocked; without a store that kept answer must not be used,
    // and the direct read raises instead.
    GameProgress::s_store = nullptr;
    EXPECT_EQ(ExceptionClass([] { LevelUnlocks::IsLevelUnlocked(0, 2); }), "NullReferenceException")
        << "no store: nothing kept answers";
    // Put back before TearDown shuts the progress object down.
    GameProgress::s_store = store;
}

TEST_F(LevelUnlocksTest, NamesAndIndexChecks)
{
    AddEpisode(2);
    AddEpisode(6);
    rt::List<rt::String*>* names = LevelUnlocks::GetLevelNames(1);
    ASSERT_EQ(names->get_Count(), 6);
    EXPECT_EQ(rt::StringToUtf8(names->get_Item(5)), "E1L5") << "the text after the last '/' up to the '_'";
    EXPECT_TRUE(LevelUnlocks::IsEpisodeIndexValid(1));
    // One index below the range and one just past the last of the two episodes.
    const int badEpisodes[] = {-1, 2};
    for (int e : badEpisodes)
        EXPECT_FALSE(LevelUnlocks::IsEpisodeIndexValid(e)) << e;
    const std::pair<int, bool> levels[] = {{-1, false}, {0, true}, {5, true}, {6, false}};
    for (auto [level, valid] : levels)
        EXPECT_EQ(LevelUnlocks::IsLevelIndexValid(1, level), valid) << level;
    // Only the validity checks test indices: the others raise the list's index error.
    EXPECT_EQ(ExceptionClass([] { LevelUnlocks::IsLevelCompleted(1, 6); }), "ArgumentOutOfRangeException");
    EXPECT_EQ(ExceptionClass([] { LevelUnlocks::GetEpisode(2); }), "ArgumentOutOfRangeException");
    // Level 1 is asked, not level 0: level 0 is unlocked before the game data is looked at and
    // would raise nothing.
    m_session->m_gameData = nullptr;
    EXPECT_EQ(ExceptionClass([] { LevelUnlocks::IsLevelUnlocked(1, 1); }), "NullReferenceException");
}

// The all-completed walks, with fifth levels unfinished, special levels with and without stars, and
// empty episode lists.
TEST_F(LevelUnlocksTest, AllCompletedChecksTable)
{
    struct Case
    {
        const char* what;
        int episodes;        // episodes of 10 levels
        bool fifthDone;      // levels 4 and 9 completed too (the others always are)
        // Index 0 belongs to "other" and index 1 to the required identifier. {0, 2} therefore
        // fails AreAllLevelsCompleted, which wants stars on both, but passes AreAllLevelsDone.
        int specialStars[2]; // stars of the special levels "other" and the required identifier
        bool ordinary, all, done;
    };
    // Without episodes the walk over the levels finds nothing unfinished and passes, so the first
    // three cases depend on the special levels alone.
    const Case cases[] = {
        {"no episodes, specials with stars", 0, false, {1, 1}, true, true, true},
        {"no episodes, the required special without stars", 0, false, {1, 0}, true, false, false},
        {"no episodes, another special without stars", 0, false, {0, 2}, true, false, true},
        {"fifth levels unfinished", 2, false, {1, 1}, true, false, false},
        {"everything done", 2, true, {1, 1}, true, true, true},
        {"everything but another special", 2, true, {0, 1}, true, false, true},
    };
    for (const Case& c : cases)
    {
        // Fresh lists let AddEpisode count from 0 again, so each case reuses the same level names
        // and overwrites their stored values.
        m_data->m_episodes = rt::NewObject<rt::List<EpisodeRecord*>>();
        m_data->m_setB = rt::NewObject<LevelSetCollection>();
        AddSpecial("other", "S0");
        AddSpecial(LevelUnlocks::kRequiredSpecialIdentifier, "S1");
        Stars("S0", c.specialStars[0]);
        Stars("S1", c.specialStars[1]);
        for (int e = 0; e < c.episodes; ++e)
        {
            AddEpisode(10);
            // Fifth levels get a stored 0 when they are meant to be unfinished, which replaces a 1
            // that an earlier case may have left.
            for (int i = 0; i < 10; ++i)
                Complete(Name(e, i), LevelUnlocks::IsFifthLevel(i) && !c.fifthDone ? 0 : 1);
        }
        EXPECT_EQ(LevelUnlocks::AreAllOrdinaryLevelsCompleted(), c.ordinary) << c.what;
        EXPECT_EQ(LevelUnlocks::AreAllLevelsCompleted(), c.all) << c.what;
        EXPECT_EQ(LevelUnlocks::AreAllLevelsDone(), c.done) << c.what;
    }
    // A level completed with value 2 is not completed.
    Complete(Name(0, 3), 2);
    EXPECT_FALSE(LevelUnlocks::AreAllOrdinaryLevelsCompleted());
}
// Outside the fixture because OnCommand is a free function, bound to the delegate as a template
// argument, and has no test object to write to.
std::vector<int32_t> g_commands;
void OnCommand(UICommandEvent event)
{
    g_commands.push_back(event.command);
}
// The camera that the replaced tag search hands out; global because that lambda captures nothing.
// Null stands for a scene without a camera.
TorvoEngine::GameObject* g_camera = nullptr;

// The gating rule's hint (its unlock notice): the popup in front of the camera while the progressive unlock
// is on, the UI command otherwise; a popup that does not load shows nothing.
TEST_F(LevelUnlocksTest, ThePendingNoticeShowsTheHintPopupInFrontOfTheCameraOrSendsTheUICommand)
{
    namespace TE = TorvoEngine;
    using TE::icall::Id;
    // Cloning returns the original, so the popup under test is the loaded object itself, and
    // without a camera it keeps that object's position.
    gametest::ReplaceBody<Id::Object_Internal_CloneSingle>([](TE::Object* original) { return original; });
    // Answers for the main camera tag alone, so a search by another tag would find nothing and the
    // position check would fail.
    gametest::ReplaceBody<Id::GameObject_FindGameObjectWithTag>(
        [](rt::String* tag) -> TE::GameObject*
        { return rt::StringToUtf8(tag) == game::kMainCameraTag ? g_camera : nullptr; });
    EventManager::AddListener<UICommandEvent>(
        rt::NewDelegate<EventManager::EventHandler<UICommandEvent>, &OnCommand>());
    // The last case has both a prefab and a camera, so the missing popup there is due to the
    // option alone. The popup cases expect an empty command list: the two responses exclude each
    // other.
    struct Case
    {
        const char* what;
        bool progressive, prefab, camera;
        bool shown;
        TE::Vector3 position;
        std::vector<int32_t> commands;
    } cases[] = {
        {"in front of the camera", true, true, true, true, {3, 4, 5}, {}},
        {"no camera: where the prefab is", true, true, false, true, {0, 0, 0}, {}},
        {"no prefab", true, false, true, false, {}, {}},
        {"progressive unlock off", false, true, true, false, {}, {LevelDataHelper::kHintCommand}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        gametest::InstallBuildConfig(c.progressive ? R"({"appVersion":"1","option08":true})"
                                                   : R"({"appVersion":"1"})");
        gametest::Engine().resources.clear();
        // Without this entry the load finds nothing, which is the "no prefab" case: null is
        // returned and no command is sent.
        if (c.prefab)
            gametest::Engine().resources[LevelDataHelper::kHintPopupPath] = "Hint";
        g_camera = c.camera ? rt::NewObject<TE::GameObject>(S("Camera")) : nullptr;
        // Off the origin in x and y, so the expected (3, 4, 5) shows that the camera's position
        // was added to the distance of 5 and not replaced by it.
        if (g_camera != nullptr)
            g_camera->get_transform()->set_position(TE::Vector3{3, 4, 0});
        // Cleared per case so that the comparison sees the commands of this call alone.
        g_commands.clear();
        TE::GameObject* popup = LevelDataHelper::ShowPendingNotice();
        EXPECT_EQ(popup != nullptr, c.shown);
        if (popup != nullptr)
        {
            EXPECT_EQ(rt::StringToUtf8(popup->get_name()), LevelDataHelper::kHintPopupName);
            const TE::Vector3 at = popup->get_transform()->get_position();
            EXPECT_FLOAT_EQ(at.x, c.position.x);
            EXPECT_FLOAT_EQ(at.y, c.position.y);
            EXPECT_FLOAT_EQ(at.z, c.position.z);
        }
        EXPECT_EQ(g_commands, c.commands);
    }
    // The unlock notice of the rule and of the construction controller is the same hint.
    gametest::InstallBuildConfig(R"({"appVersion":"1"})");
    g_commands.clear();
    LevelUnlocks::ShowUnlockNotice();
    BuildModeController::ShowUnlockNotice();
    // One command from each of the two calls.
    EXPECT_EQ(g_commands,
              (std::vector<int32_t>{LevelDataHelper::kHintCommand, LevelDataHelper::kHintCommand}));
    // The handler, the camera pointer and the replaced engine bodies are global state that the
    // fixture's own members do not cover, so they are undone here before other tests run.
    EventManager::ListenerHolder<UICommandEvent>::m_handler = nullptr;
    g_camera = nullptr;
    gametest::PutBackBodies();
}
} // namespace unlock_tests
