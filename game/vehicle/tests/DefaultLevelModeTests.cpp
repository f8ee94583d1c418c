// The default mode's level set-up: desserts put on the level's dessert places (by the progress flag,
// the level's dessert count, kept desserts of an earlier visit, or forced), kept as a text the level
// reads back on the next visit; and the layout of the vehicle being built taken from the saved variant.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "engine/scripting/api/core/GameObject.h"
#include "engine/scripting/api/core/InternalCalls.h"
#include "engine/scripting/api/core/Transform.h"
#include "engine/scripting/api/math/Quaternion.h"
#include "engine/scripting/api/text/Text.h"
#include "game/core/EventManager.h"
#include "game/core/GameProgress.h"
#include "game/core/Singleton.h"
#include "game/core/tests/GameTestNative.h"
#include "game/core/tests/TextRecorder.h"
#include "game/core/tests/ProgressTestSetup.h"
#include "game/flow/GameSession.h"
#include "game/level/BuildModeController.h"
#include "game/level/LevelManager.h"
#include "game/level/LevelObjects.h"
#include "game/level/LevelStates.h"
#include "game/level/ScreenHost.h"
#include "game/liveops/DailyChallenge.h"
#include "game/liveops/tests/ServerClockTestSetup.h"
#include "game/liveops/Dessert.h"
#include "game/services/InputLockRegistry.h"
#include "game/ui/DialogWindow.h"
#include "game/ui/GameConfiguration.h"
#include "game/ui/GameData.h"
#include "game/vehicle/contraption/Contraption.h"
#include "game/vehicle/contraption/ContraptionTypes.h"
#include "game/vehicle/level/DefaultLevelMode.h"
#include "game/vehicle/level/DessertPlace.h"
#include "platform/runtime/Runtime.h"

namespace
{
using namespace TorvoEngine;
using TorvoEngine::icall::Id;
using TorvoEngine::icall::Register;

// Runs a test step and turns a managed exception into a failure that names its class and message.
// Steps are passed as lambdas, so a return or a failed ASSERT inside one ends that step alone, and
// a loop over cases goes on with the next case.
template <class F> void Checked(F step)
{
    try
    {
        step();
    }
    catch (const rt::ManagedException& e)
    {
        FAIL() << rt::ClassGetFullName(e.GetClass()) << ": " << e.Message();
    }
}

// A null string becomes an empty one, so a missing text can be compared without a separate check.
std::string Utf8(rt::String* s)
{
    return s != nullptr ? rt::StringToUtf8(s) : std::string();
}

// The state of the replacement random sequence; SetUp seeds it, so a test draws the same numbers
// on every run.
uint32_t g_draw = 0;

class LevelModeSetUp : public ::testing::Test
{
protected:
    void SetUp() override
    {
        gametest::ResetEngine();
        // Progress is stored in a folder, so values saved by an earlier test would otherwise be
        // read back here.
        gametest::FreshProgressFolder();
        // Every rotation reads as the identity, so the placement does not depend on orientations.
        gametest::ReplaceBody<Id::Transform_INTERNAL_get_rotation>(
            [](Transform*, Quaternion* q) { *q = Quaternion{0, 0, 0, 1}; });
        // Integer draws from a fixed sequence, so the shuffle and the dessert choice vary between draws.
        g_draw = 12345u;
        gametest::ReplaceBody<Id::Random_RandomRangeInt>(
            [](int32_t min, int32_t max) -> int32_t
            {
                // Unsigned arithmetic wraps around by definition, which this generator relies on;
                // signed overflow would be undefined.
                g_draw = g_draw * 1103515245u + 12345u;
                // The upper bound is exclusive: for 0 and 3 the results are 0, 1 or 2. An empty
                // range gives the lower bound and avoids a remainder by zero. The shift drops the
                // lowest bits, which repeat quickly in a generator of this kind.
                return max > min ? min + static_cast<int32_t>((g_draw >> 8) % static_cast<uint32_t>(max - min)) : min;
            });
        m_progress = gametest::Create<GameProgress>();
        m_progress->Awake();
        m_session = gametest::Create<GameSession>();
        Singleton<GameSession>::s_instance = m_session;
        m_level = gametest::Create<LevelManager>();
        m_data = gametest::Create<GameData>();
        GameBehaviour::s_gameData = m_data;
        for (const char* name : {"cake", "pie"})
        {
            auto* prefab = gametest::Create<Dessert>();
            // The dessert's name differs from its object's name, "cake" against "Prefab-cake", so
            // the kept text shows which of the two was written.
            prefab->m_dessertName = rt::StringNew(name);
            gametest::Place(prefab, (std::string("Prefab-") + name).c_str(), nullptr);
            m_data->m_dessertPrefabs->Add(prefab->get_gameObject());
        }
        m_anchor = gametest::Create<GameBehaviour>();
        // The mode gets no reference to the anchor and finds it by this name; the three places
        // hang below it as children.
        gametest::Place(m_anchor, DefaultLevelMode::kDessertAnchorName, nullptr);
        for (const char* name : {"spotA", "spotB", "spotC"})
            gametest::Place(gametest::Create<DessertPlace>(), name, m_anchor);
        m_mode = rt::NewObject<DefaultLevelMode>();
        // Level and mode know each other. The level gets its mode first, and Initialize then hands
        // the level to the mode.
        m_level->m_gameMode = m_mode;
        m_mode->Initialize(m_level);
    }
    void TearDown() override
    {
        // Shutdown answers the Initialize of SetUp and runs first, while the level, the session
        // and the progress it may use still exist.
        m_mode->Shutdown();
        GameBehaviour::s_gameData = nullptr;
        Singleton<GameSession>::s_instance = nullptr;
        m_progress->OnDestroy();
        gametest::ResetEngine();
        gametest::PutBackBodies();
    }
    std::string Kept()
    {
        return Utf8(GameProgress::GetString(m_level->GetDessertKey(), rt::StringNew(""), 1, nullptr));
    }
    // The kept text's entries, each "place:dessert".
    std::vector<std::pair<std::string, std::string>> KeptEntries()
    {
        std::vector<std::pair<std::string, std::string>> entries;
        const std::string text = Kept();
        size_t start = 0;
        // The last piece ends at the text's size, so start moves one past it and the loop stops. A
        // trailing separator would leave start equal to the size and give one more, empty entry,
        // so it would show up in the entry count. An empty text has no entries.
        while (!text.empty() && start <= text.size())
        {
            const size_t end = std::min(text.find(';', start), text.size());
            const std::string piece = text.substr(start, end - start);
            const size_t colon = piece.find(':');
            // For "spotB:cake" this gives "spotB" and "cake"; a piece without a colon counts as a
            // place with an empty dessert.
            entries.emplace_back(piece.substr(0, colon), colon == std::string::npos ? "" : piece.substr(colon + 1));
            start = end + 1;
        }
        return entries;
    }

    GameProgress* m_progress = nullptr;
    GameSession* m_session = nullptr;
    LevelManager* m_level = nullptr;
    GameData* m_data = nullptr;
    GameBehaviour* m_anchor = nullptr;
    DefaultLevelMode* m_mode = nullptr;
};

TEST_F(LevelModeSetUp, DessertsGoOnShuffledPlacesByFlagCountAndKeptTextAndComeBackOnTheNextVisit)
{
    struct Case
    {
        const char* name;
        bool flag;
        bool force;
        int32_t count; // the level's dessert count
        const char* kept;
        // New desserts are counted apart from those that come back from the kept text, which make
        // clones as well but are not newly kept.
        int placed; // new desserts on places
    };
    const Case cases[] = {
        {"flag off", false, false, 3, "", 0},
        {"forced past the flag and the count", false, true, 1, "", 3},
        {"the level's count", true, false, 2, "", 2},
        {"a count above the places", true, false, 5, "", 3},
        {"kept desserts come back instead", true, false, 3, "spotB:cake", 0},
        {"forced over kept desserts", true, true, 1, "spotB:pie", 3},
    };
    for (const Case& c : cases)
        Checked(
            [&]
            {
                SCOPED_TRACE(c.name);
                GameProgress::SetBool(rt::StringNew(DefaultLevelMode::kDessertsFlagKey), c.flag, 1);
                GameProgress::SetString(m_level->GetDessertKey(), rt::StringNew(c.kept), 1);
                m_level->m_settingInt = c.count;
                // One level serves all the cases, so positions and order left by the previous case
                // are cleared before placing.
                m_level->m_savedPositions->Clear();
                m_level->m_dessertOrder->Clear();
                // The kept text is used when the flag is on and nothing is forced. In the case
                // with "spotB:cake" this gives 1 clone from the kept text and 0 new ones; forced
                // over "spotB:pie" it gives 0 and 3.
                const int reloaded = *c.kept != 0 && !c.force && c.flag ? 1 : 0;
                gametest::Engine().clones = 0;
                m_mode->PlaceDecorations(c.force);
                EXPECT_EQ(gametest::Engine().clones, c.placed + reloaded);
                if (c.placed == 0)
                {
                    // When nothing new is placed the kept text must stay as it was, whether it was
                    // empty or held a dessert of an earlier visit.
                    EXPECT_EQ(Kept(), c.kept) << "nothing new is kept";
                    return;
                }
                const auto entries = KeptEntries();
                ASSERT_EQ(static_cast<int>(entries.size()), c.placed) << Kept();
                std::set<std::string> places;
                for (const auto& [place, dessert] : entries)
                {
                    places.insert(place);
                    EXPECT_TRUE(place == "spotA" || place == "spotB" || place == "spotC") << place;
                    EXPECT_TRUE(dessert == "cake" || dessert == "pie") << dessert;
                }
                // A set drops duplicates, so its size falls below the number placed as soon as two
                // desserts share a place. A count of 5 is therefore limited to the 3 places.
                EXPECT_EQ(static_cast<int>(places.size()), c.placed) << "one dessert per place";
                EXPECT_EQ(m_level->get_SavedPositions()->get_Count(), c.placed);
                // The next visit: the level reads the kept text back into the same places.
                m_level->m_savedPositions->Clear();
                // The clone count starts again from zero, so what follows counts the desserts made
                // from the kept text alone.
                gametest::Engine().clones = 0;
                EXPECT_TRUE(m_level->LoadDesserts(m_anchor->get_transform())) << Kept();
                EXPECT_EQ(gametest::Engine().clones, c.placed);
            });
}

TEST_F(LevelModeSetUp, WithoutTheAnchorOrAnyDessertNothingIsPlacedOrKept)
{
    Checked(
        [&]
        {
            // Even the forced call, which passes over the flag and the count, has nothing to place
            // without a dessert prefab.
            m_data->m_dessertPrefabs->Clear();
            m_mode->PlaceDecorations(true);
            EXPECT_EQ(gametest::Engine().clones, 0);
            EXPECT_EQ(Kept(), "");
            // The anchor is looked up by name, so giving its object another name takes the anchor
            // away.
            gametest::NativeOf(m_anchor->get_gameObject())->name = "Elsewhere";
            m_mode->PlaceDecorations(true);
            EXPECT_EQ(Kept(), "");
            EXPECT_EQ(Utf8(DefaultLevelMode::FormatEntry(rt::StringNew("spotA"), rt::StringNew("cake"))),
                      "spotA:cake");
        });
}

TEST_F(LevelModeSetUp, TheSavedVariantPicksTheSlotWhoseSavedLayoutIsKept)
{
    Checked(
        [&]
        {
            auto* build = gametest::Create<BuildModeController>();
            m_level->m_buildModeController = build;
            // Nothing saved: slot 0 and an empty layout.
            m_mode->SetUpFirst();
            // Slot 0 is the answer when no variant is saved, and the layout is an empty object
            // instead of null, so callers can count its units directly.
            EXPECT_EQ(m_mode->m_slot, 0);
            ASSERT_NE(m_mode->get_SavedLayout(), nullptr);
            EXPECT_EQ(m_mode->get_SavedLayout()->get_Units()->get_Count(), 0);
            // A saved variant 1 whose slot holds a two-part layout.
            GameProgress::SetInt(DefaultLevelMode::GetSavedVariantKey(), 1, 1);
            // The slot is 1 while the layout's key is taken and returns to 0 before the set-up, so
            // the 1 found afterwards must come from the saved variant.
            m_mode->m_slot = 1;
            auto* layout = rt::NewObject<ContraptionDataset>();
            layout->AddUnit(0, 0, 10, 0, 0, false);
            layout->AddUnit(1, 0, 5, 0, 0, false);
            // A second contraption writes the layout, so what the mode loads comes through the
            // stored text and not through a shared object.
            auto* saver = gametest::Create<Contraption>();
            saver->m_dataset = layout;
            saver->SaveLayout(m_mode->GetSlotKey(1), m_mode->GetLayoutKey());
            m_mode->m_slot = 0;
            m_mode->SetUpFirst();
            EXPECT_EQ(m_mode->m_slot, 1);
            ASSERT_NE(m_mode->get_SavedLayout(), nullptr);
            // Two units tell the saved layout apart from the empty one that stands in when nothing
            // is stored.
            EXPECT_EQ(m_mode->get_SavedLayout()->get_Units()->get_Count(), 2);
        });
}
// What passed over the event bus, in order. The listeners are plain functions, so they write into
// these lists, and the tests clear them before the command they look at.
std::vector<int32_t> g_commands;
std::vector<StoredCounterChangedEvent> g_counters;
void OnCommandSent(UICommandEvent e)
{
    g_commands.push_back(e.command);
}
void OnCounter(StoredCounterChangedEvent e)
{
    g_counters.push_back(e);
}

// The layout reveal and the commands around it, sent on the event bus as the HUD sends them.
class LevelModeReveal : public LevelModeSetUp
{
protected:
    void SetUp() override
    {
        // The base set-up comes first because the lines below use the level and the progress it
        // makes.
        LevelModeSetUp::SetUp();
        InputLockRegistry::s_lockCount = 0;
        InputLockRegistry::s_instance = nullptr;
        m_input = gametest::Create<InputLockRegistry>();
        // The input registry is made by hand here, so its Awake is called by hand as well.
        m_input->Awake();
        m_revealObject = gametest::Create<GameBehaviour>();
        m_level->m_revealObject = m_revealObject->get_gameObject();
        // The active flag is written directly into the test engine's record, so a later true can
        // come from the code under test alone.
        gametest::NativeOf(m_level->m_revealObject)->active = false;
        g_commands.clear();
        g_counters.clear();
        // TearDown builds a new handler from the same function to remove this one, so the bus has
        // to recognise a listener by its function and not by the handler object.
        EventManager::AddListener<UICommandEvent>(EventManager::Handler<UICommandEvent, &OnCommandSent>(nullptr));
        EventManager::AddListener<StoredCounterChangedEvent>(
            EventManager::Handler<StoredCounterChangedEvent, &OnCounter>(nullptr));
        // In these tests set_GameState puts the level into a starting state, while SetGameState
        // requests a change and runs what belongs to it.
        m_level->set_GameState(LevelState::Building);
    }
    void TearDown() override
    {
        // The listeners go before the base fixture takes the level down, or they would still be
        // called in later tests and fill the lists there.
        EventManager::RemoveListener<UICommandEvent>(EventManager::Handler<UICommandEvent, &OnCommandSent>(nullptr));
        EventManager::RemoveListener<StoredCounterChangedEvent>(
            EventManager::Handler<StoredCounterChangedEvent, &OnCounter>(nullptr));
        InputLockRegistry::s_instance = nullptr;
        InputLockRegistry::s_lockCount = 0;
        LevelModeSetUp::TearDown();
    }
    // Replaces the reveal list with n new objects; with 0 the list is empty, which the reveal
    // treats as nothing to show.
    void Entries(int n)
    {
        m_level->m_revealList->Clear();
        for (int i = 0; i < n; ++i)
            m_level->m_revealList->Add(gametest::Create<GameBehaviour>()->get_gameObject());
    }
    // The command travels over the bus, so it reaches the game's own listeners as well as
    // OnCommandSent, which notes it.
    void Command(int32_t id) { EventManager::Send<UICommandEvent>(UICommandEvent{id}); }
    bool Seen() { return GameProgress::GetBool(DefaultLevelMode::GetRevealSeenKey(), false, 1, nullptr); }
    int32_t Tokens() { return GameProgress::GetInt(rt::StringNew(DefaultLevelMode::kRevealTokensKey), 0, 1, nullptr); }
    bool Locked() { return InputLockRegistry::s_lockCount > 0; }
    // Looks at the commands since g_commands was last cleared, including those that the game sent
    // in answer to another one.
    bool Sent(int32_t id) { return std::find(g_commands.begin(), g_commands.end(), id) != g_commands.end(); }

    InputLockRegistry* m_input = nullptr;
    GameBehaviour* m_revealObject = nullptr;
};

TEST_F(LevelModeReveal, TheRevealOpensWhenSeenOrByOneTokenAndOtherwiseLocksInputForTheOffer)
{
    struct Case
    {
        const char* name;
        int entries;
        int32_t state;
        bool seen;
        int32_t tokens;
        bool shown; // the reveal object shows and the next-entry command goes out
        int32_t tokensAfter;
        bool offer; // the input lock and the offer dialog
    };
    const Case cases[] = {
        {"seen before", 2, LevelState::Building, true, 3, true, 3, false},
        {"one token spent", 2, LevelState::Building, false, 2, true, 1, false},
        {"neither: the offer", 1, LevelState::Building, false, 0, false, 0, true},
        {"not while running", 2, LevelState::Running, true, 3, false, 3, false},
        {"nothing to reveal", 0, LevelState::Building, true, 3, false, 3, false},
    };
    for (const Case& c : cases)
        Checked(
            [&]
            {
                SCOPED_TRACE(c.name);
                Entries(c.entries);
                GameProgress::SetBool(DefaultLevelMode::GetRevealSeenKey(), c.seen, 1);
                GameProgress::SetInt(rt::StringNew(DefaultLevelMode::kRevealTokensKey), c.tokens, 1);
                gametest::NativeOf(m_level->m_revealObject)->active = false;
                m_level->set_GameState(c.state);
                m_level->m_openedDialog = 0;
                g_commands.clear();
                g_counters.clear();
                Command(37);
                // In the cases where nothing may show, the comparison demands that the object
                // stays hidden and also that the next-entry command was not sent.
                EXPECT_EQ(gametest::NativeOf(m_level->m_revealObject)->active || Sent(38), c.shown);
                EXPECT_EQ(Sent(38), c.shown);
                EXPECT_EQ(Tokens(), c.tokensAfter);
                // Spending a token also stores the reveal as seen, so the next opening is free.
                // With 2 tokens and not seen, 1 token is left and seen is true; with seen already
                // true, all 3 tokens stay.
                EXPECT_EQ(Seen(), c.seen || c.tokensAfter < c.tokens);
                // The counter event goes out when a token was spent and carries the new amount. A
                // free opening changes no amount and sends none.
                EXPECT_EQ(g_counters.size(), c.tokensAfter < c.tokens ? 1u : 0u);
                if (!g_counters.empty()) {
                    EXPECT_EQ(g_counters[0].value, c.tokensAfter);
                }
                EXPECT_EQ(Locked(), c.offer);
                EXPECT_EQ(m_level->m_openedDialog, c.offer ? DefaultLevelMode::kRevealOfferDialog : 0);
                // The bus delivers at once: when Command(37) returns, the next-entry command it
                // sent has already been handled and the state has changed.
                if (c.shown) {
                    EXPECT_EQ(m_level->get_GameState(), LevelState::LayoutIntroReplay)
                        << "the next-entry command steps the reveal";
                }
                // Building again from the offer gives the lock back.
                Command(30);
                // This also holds for the cases that took no lock, so going back to building must
                // not push the count below what was taken.
                EXPECT_FALSE(Locked());
                EXPECT_EQ(m_level->get_GameState(), LevelState::Building);
                EXPECT_TRUE(m_level->m_flagA) << "the build flag";
            });
}

TEST_F(LevelModeReveal, AnOfferAskedTwiceHoldsOneLockThatOneReturnReleases)
{
    Checked(
        [&]
        {
            // With an empty list the command back to building takes the lock itself, so a lock is
            // already held when the offer is asked for below.
            Entries(0);
            Command(39);
            EXPECT_EQ(InputLockRegistry::s_lockCount, 1) << "no reveal entries: back to building, locked";
            Entries(1);
            Command(37);
            Command(37);
            // Two more requests leave the count at 1. The mode has to remember that it holds the
            // lock, because the registry counts and one release would not undo two locks.
            EXPECT_EQ(InputLockRegistry::s_lockCount, 1);
            // The same command that locked with an empty list unlocks now that there is an entry,
            // and it raises the reveal flag.
            Command(39);
            EXPECT_EQ(InputLockRegistry::s_lockCount, 0);
            EXPECT_TRUE(m_level->m_revealFlag);
        });
}

TEST_F(LevelModeReveal, TheRevealCommandMarksASingleEntrySeenAndRequestsTheLayoutIntro)
{
    struct Case
    {
        int entries;
        bool allowed;
        // With a single entry the reveal has shown all there is, so it is marked seen at once.
        // With two entries it stays unseen, as another one is still to come.
        bool seen;
        int32_t state;
    } cases[] = {
        {1, true, true, LevelState::LayoutIntro},
        {2, true, false, LevelState::LayoutIntro},
        {1, false, false, LevelState::Building},
    };
    for (const Case& c : cases)
        Checked(
            [&]
            {
                // The trace number puts the entry count in the tens and the permission in the
                // units: 11, 21 and 10 for the three cases.
                SCOPED_TRACE(c.entries * 10 + c.allowed);
                Entries(c.entries);
                GameProgress::SetBool(DefaultLevelMode::GetRevealSeenKey(), false, 1);
                GameProgress::SetBool(rt::StringNew(DefaultLevelMode::kRevealAllowedKey), c.allowed, 1);
                // The flag is lowered first, so a raised flag afterwards comes from this command.
                // Without the permission the flag, the seen mark and the state all stay as they
                // were.
                m_level->m_revealFlag = false;
                m_level->set_GameState(LevelState::Building);
                Command(9);
                EXPECT_EQ(Seen(), c.seen);
                EXPECT_EQ(m_level->m_revealFlag, c.allowed);
                EXPECT_EQ(m_level->get_GameState(), c.state);
            });
}

TEST_F(LevelModeReveal, TheFirstPromptOnTheThirdReturnShowsTheHintThroughTheHintCommand)
{
    Checked(
        [&]
        {
            // The level is placed in the running state and then asked to go back to building. That
            // counts as a return, and the third one raises the prompt.
            for (int i = 0; i < 3; ++i)
            {
                m_level->set_GameState(LevelState::Running);
                m_level->SetGameState(LevelState::Building);
            }
            ASSERT_TRUE(m_mode->m_promptA);
            g_commands.clear();
            // The return merely raises a flag, and the next Update acts on it: it lowers the flag
            // and sends the hint command, so the prompt shows once.
            m_level->Update();
            EXPECT_FALSE(m_mode->m_promptA);
            EXPECT_TRUE(Sent(LevelCommand::ShowHint));
            EXPECT_EQ(m_level->get_GameState(), LevelState::Hint) << "the base table shows the hint";
        });
}
// Every state that switches the building screen tells the screen's host which controller owns it.
TEST_F(LevelModeReveal, SwitchingTheBuildingScreenTellsItsHostTheOwner)
{
    Checked(
        [&]
        {
            auto* build = gametest::Create<BuildModeController>();
            m_level->m_buildModeController = build;
            for (int32_t state : {LevelState::Building, LevelState::PreviewStart, LevelState::PreviewFlight,
                                  LevelState::BuildOverlay, LevelState::Running})
            {
                SCOPED_TRACE(state);
                // Each state gets a new host, so an owner set during the previous state cannot
                // satisfy the check.
                auto* host = gametest::Create<ScreenHost>();
                build->m_screenHost = host;
                // The level starts from building each time, which makes the first case a request
                // for the state it is already in; even then the host has to learn its owner.
                m_level->set_GameState(LevelState::Building);
                m_level->SetGameState(state);
                EXPECT_EQ(host->get_Owner(), build);
            }
            build->m_screenHost = nullptr;
            m_level->SetGameState(LevelState::Building);
            EXPECT_EQ(m_level->get_GameState(), LevelState::Building) << "no host: nothing to tell";
        });
}

// The finish and leave notices name the session's mode; command 1 also takes the building screen and
// the running copy back to the level's start position.
TEST_F(LevelModeReveal, NoticesCarryTheModeIdentifierAndCommandOneReturnsTheScreenAndTheCopyToTheStart)
{
    struct Case
    {
        int32_t command;
        int32_t state;
        // The same command gives different notices depending on whether the run or the building is
        // paused, and outside a pause commands 1 and 14 give none.
        const char* notice; // null: none
    } cases[] = {
        {1, LevelState::RunPaused, DefaultLevelMode::kFinishNoticeA},
        {1, LevelState::BuildPaused, DefaultLevelMode::kFinishNoticeB},
        {1, LevelState::Running, nullptr},
        {14, LevelState::RunPaused, DefaultLevelMode::kLeaveNotice},
        {14, LevelState::BuildPaused, DefaultLevelMode::kBuildNotice},
        {14, LevelState::Building, nullptr},
        {8, LevelState::Building, DefaultLevelMode::kBuildingNotice},
    };
    Checked(
        [&]
        {
            // A mode is chosen whose identifier is not empty; otherwise a notice that left the
            // mode out could still match.
            m_session->m_mode = 10;
            const std::string mode = Utf8(m_session->GetModeIdentifier());
            ASSERT_FALSE(mode.empty());
            auto* build = gametest::Create<BuildModeController>();
            m_level->m_buildModeController = build;
            // The fifth and sixth arguments put the level's start at x 4 and y 1, the position
            // expected after command 1.
            m_level->SetUpGrid(3, 2, -1, 1, 4.0f, 1.0f, 0.0f);
            auto* running = gametest::Create<Contraption>();
            m_mode->set_ContraptionRunning(running);
            // Two vehicles take part: the running copy, and the one being built, which stays on
            // the grid. Each is checked on its own.
            auto* proto = gametest::Create<Contraption>();
            m_mode->set_ContraptionProto(proto);
            for (const Case& c : cases)
            {
                SCOPED_TRACE(std::to_string(c.command) + " in state " + std::to_string(c.state));
                m_level->m_noticeCount = 0;
                m_level->m_lastNotice = m_level->m_lastNoticeMode = nullptr;
                // All three objects begin away from the start position, so finding one there means
                // that the command moved it.
                build->get_transform()->set_position(Vector3{9, 9, 0});
                running->get_transform()->set_position(Vector3{20, 3, 0});
                proto->get_transform()->set_position(Vector3{9, 9, 0});
                m_level->set_GameState(c.state);
                // The mode is called directly and not over the bus, so its return value can be
                // checked as well; it is false for all of these commands.
                EXPECT_FALSE(m_mode->OnCommand(c.command));
                EXPECT_EQ(m_level->m_noticeCount, c.notice != nullptr ? 1 : 0);
                if (c.notice != nullptr)
                {
                    EXPECT_EQ(Utf8(m_level->m_lastNotice), c.notice);
                    EXPECT_EQ(Utf8(m_level->m_lastNoticeMode), mode);
                }
                const Vector3 screen = build->get_transform()->get_position();
                const Vector3 copy = running->get_transform()->get_position();
                const Vector3 built = proto->get_transform()->get_position();
                const bool home = c.command == 1;
                // Comparing with home checks both directions: command 1 must bring the object to
                // the start, and the other commands must leave it where it was. The depth is not
                // compared.
                EXPECT_EQ(screen.x == 4.0f && screen.y == 1.0f, home) << screen.x << ", " << screen.y;
                EXPECT_EQ(copy.x == 4.0f && copy.y == 1.0f, home) << copy.x << ", " << copy.y;
                EXPECT_EQ(built.x == 4.0f && built.y == 1.0f, home)
                    << "the vehicle being built stays on the grid";
            }
        });
}

// Recorded texts by the native object of the game object that owns the text component.
std::map<gametest::NativeObject*, std::string> g_texts;

// A plain copy of an object (the daily prompt dialog is made so), as the test engine's positioned one.
void PlainCopiesAsPositioned()
{
    // Both kinds of copy run through the same positioned call, so the test engine's clone count
    // includes the plain ones too.
    gametest::ReplaceBody<Id::Object_Internal_CloneSingle>(
        [](Object* original) -> Object* {
            return Object::Instantiate(original, Vector3{0, 0, 0}, Quaternion{0, 0, 0, 1});
        });
}

// Command 38 steps the reveal index over the list and shows it in both of the reveal object's texts.
TEST_F(LevelModeReveal, TheNextRevealCommandStepsTheIndexCyclicallyAndWritesItIntoBothTexts)
{
    gametest::RecordTexts(g_texts, gametest::TextKey::GameObject, "");
    struct Case
    {
        int entries;
        int32_t index;
        const char* shown; // the first text before the command
        // The index moves to (index + 1) modulo the number of entries: from 2 of 3 it goes to 3
        // mod 3 = 0, and a single entry stays at 0. An empty first text overrides this and gives
        // 0, even when the stored index is 1.
        int32_t next;
    } cases[] = {
        {3, 0, "0", 1}, {3, 1, "1", 2}, {3, 2, "2", 0}, // past the end: back to the first
        {3, 1, "", 0},                                  // nothing shown yet: the first
        {1, 0, "0", 0},
    };
    Checked(
        [&]
        {
            auto* textA = gametest::Create<TextMesh>();
            auto* textB = gametest::Create<TextMesh>();
            m_level->m_revealTextA = textA;
            m_level->m_revealTextB = textB;
            for (const Case& c : cases)
            {
                SCOPED_TRACE(std::to_string(c.entries) + " entries from " + std::to_string(c.index) + " '" +
                             c.shown + "'");
                Entries(c.entries);
                g_texts.clear();
                // The first text is written straight into the recording, since the command reads
                // it to decide whether an entry was shown before. The second text starts without a
                // record, so its value must come from the command.
                g_texts[gametest::NativeOf(textA->get_gameObject())] = c.shown;
                m_level->m_revealIndex = c.index;
                // The raised flag stands for a reveal already begun, and it is what makes the
                // reveal object visible further down.
                m_level->m_revealFlag = true;
                m_level->set_GameState(LevelState::Building);
                Command(38);
                EXPECT_EQ(m_level->m_revealIndex, c.next);
                EXPECT_EQ(g_texts[gametest::NativeOf(textA->get_gameObject())], std::to_string(c.next));
                EXPECT_EQ(g_texts[gametest::NativeOf(textB->get_gameObject())], std::to_string(c.next));
                EXPECT_EQ(m_level->get_GameState(), LevelState::LayoutIntroReplay);
                // The focus must follow the new index; showing the number while focusing the
                // previous entry would pass the text checks.
                EXPECT_EQ(m_level->m_focusedObject, m_level->m_revealList->get_Item(c.next));
                EXPECT_TRUE(gametest::NativeOf(m_level->m_revealObject)->active)
                    << "shown by the reveal flag";
            }
        });
    // The map is keyed by pointers to objects that belong to this test, so it is emptied before
    // they go away.
    g_texts.clear();
}

// The prompts of the returns to building: the first on the third, the daily one on every fifth.
TEST_F(LevelModeReveal, ThePromptsOfTheReturnsToBuildingFollowTheFlagsThePromptObjectAndTheConfiguredLimit)
{
    // The two prompts are decided separately: a hint already shown stops the first but not the
    // daily one, a missing dialog does the reverse, and a stock-intro level stops both.
    struct Case
    {
        const char* name;
        bool hintShown;    // the mode showed the level's hint already
        bool stockIntro;   // the level's flag
        bool prompt;       // the game data has the daily prompt dialog
        const char* limit; // the configured daily prompt limit (none when null)
        int32_t dailyShown;
        bool firstPrompt, dailyPrompt;
    } cases[] = {
        {"both due", false, false, true, nullptr, 0, true, true},
        {"the hint was shown", true, false, true, nullptr, 0, false, true},
        {"a stock-intro level", false, true, true, nullptr, 0, false, false},
        {"no prompt dialog", false, false, false, nullptr, 0, true, false},
        {"the default limit of two reached", false, false, true, nullptr, 2, true, false},
        {"a configured limit of three", false, false, true, "3", 2, true, true},
        {"a configured limit of none", false, false, true, "0", 0, true, false},
    };
    // The daily prompt is made with a plain copy, so this has to be in place before the fifth
    // return asks for it.
    PlainCopiesAsPositioned();
    auto* dialog = gametest::Create<GameBehaviour>();
    for (const Case& c : cases)
        Checked(
            [&]
            {
                SCOPED_TRACE(c.name);
                // With no sections at all the limit falls back to its default of two; the cases
                // with a limit build the one section that holds it.
                GameConfiguration::s_sections = nullptr;
                if (c.limit != nullptr)
                {
                    auto* section =
                        rt::NewObject<ConfigData>(rt::StringNew(GameConfiguration::kDailySection), nullptr);
                    section->Add(rt::StringNew(GameConfiguration::kDailyPromptLimitKey),
                                 rt::StringNew(c.limit));
                    GameConfiguration::s_sections = rt::NewObject<rt::Dictionary<rt::String*, ConfigData*>>();
                    GameConfiguration::s_sections->Add(rt::StringNew(GameConfiguration::kDailySection),
                                                       section);
                }
                // The prompt is kept in a static once made. Dropping it makes this case decide
                // from its own prefab instead of reusing the previous dialog.
                DefaultLevelMode::s_dailyPrompt = nullptr;
                m_data->m_dailyPromptPrefab = c.prompt ? dialog->get_gameObject() : nullptr;
                GameProgress::DeleteKey(DefaultLevelMode::GetDailyKeyA(), 1);
                GameProgress::SetInt(rt::StringNew(DefaultLevelMode::kFirstPromptCountKey), 0, 1);
                GameProgress::SetInt(DefaultLevelMode::GetDailyKeyB(), c.dailyShown, 1);
                // The return count runs on across cases, so it starts at 0 again to make the
                // loop's fifth entry the fifth return.
                m_mode->m_transitionCount = 0;
                m_mode->m_promptA = m_mode->m_promptB = false;
                m_mode->m_hintShown = c.hintShown;
                m_level->m_stockIntroLevel = c.stockIntro;
                bool first = false;
                for (int entry = 1; entry <= 5; ++entry)
                {
                    m_level->set_GameState(LevelState::Running);
                    m_level->SetGameState(LevelState::Building);
                    // The first prompt is noted and lowered again in each pass, so the daily
                    // prompt on the fifth return is judged without one still waiting.
                    first = first || m_mode->m_promptA;
                    m_mode->m_promptA = false;
                    // Checked after each return, so a daily prompt that comes too early fails as
                    // well as one that is missing on the fifth.
                    EXPECT_EQ(m_mode->m_promptB, entry == 5 && c.dailyPrompt) << entry;
                }
                EXPECT_EQ(first, c.firstPrompt);
                // The loop runs no Update, so no dialog has opened yet: the count goes up when the
                // prompt is raised. With 2 shown and a limit of 3 it becomes 3.
                EXPECT_EQ(GameProgress::GetInt(DefaultLevelMode::GetDailyKeyB(), 0, 1, nullptr),
                          c.dailyShown + (c.dailyPrompt ? 1 : 0));
            });
    // The configuration and the prompt are static and TearDown does not touch them, so later tests
    // would see the values of the last case.
    GameConfiguration::s_sections = nullptr;
    DefaultLevelMode::s_dailyPrompt = nullptr;
    m_level->m_stockIntroLevel = false;
}

// The daily prompt state shows the prompt and opens its dialog; closing the dialog hides the prompt and
// brings the level back to building (not when the level left the state meanwhile). Without a prompt the
// request stays in building.
TEST_F(LevelModeReveal, TheDailyPromptStateShowsThePromptUntilItsDialogClosesBackToBuilding)
{
    struct Case
    {
        const char* name;
        bool prompt, dialog;
        // This lets the level leave the prompt state while the dialog is still open. Closing must
        // then hide the prompt and release the input, but leave the level's new state alone.
        int32_t stateAtClose; // the state the level is in when the dialog closes (0: it stays)
        int32_t entered, afterClose;
    } cases[] = {
        {"no prompt", false, false, 0, LevelState::Building, LevelState::Building},
        {"a prompt with its dialog", true, true, 0, LevelState::DailyPrompt, LevelState::Building},
        {"the level paused meanwhile", true, true, LevelState::BuildPaused, LevelState::DailyPrompt,
         LevelState::BuildPaused},
        {"a prompt without a dialog stays shown", true, false, 0, LevelState::DailyPrompt,
         LevelState::DailyPrompt},
    };
    for (const Case& c : cases)
        Checked(
            [&]
            {
                SCOPED_TRACE(c.name);
                DefaultLevelMode::s_dailyPrompt = nullptr;
                // Without a prefab no prompt can be made on demand, so the case without a prompt
                // really has none and the others use the object placed below.
                m_data->m_dailyPromptPrefab = nullptr;
                DialogWindow* dialog = c.dialog ? gametest::Create<DialogWindow>() : nullptr;
                if (c.prompt)
                {
                    // The dialog component sits on the prompt object itself, so showing and hiding
                    // the prompt works on the same object that the dialog opens and closes on.
                    GameObject* prompt = dialog != nullptr
                                             ? dialog->get_gameObject()
                                             : gametest::Create<GameBehaviour>()->get_gameObject();
                    gametest::NativeOf(prompt)->active = false;
                    DefaultLevelMode::s_dailyPrompt = prompt;
                }
                m_level->set_GameState(LevelState::Building);
                // The request is raised directly instead of through five returns, and Update then
                // turns it into the state change.
                m_mode->m_promptB = true;
                m_level->Update();
                EXPECT_EQ(m_level->get_GameState(), c.entered);
                // Without a prompt the state was not entered, so there is nothing to show or
                // close.
                if (!c.prompt)
                    return;
                GameObject* prompt = DefaultLevelMode::s_dailyPrompt;
                EXPECT_TRUE(gametest::NativeOf(prompt)->active) << "shown";
                if (dialog == nullptr)
                    return;
                EXPECT_TRUE(dialog->m_isOpen);
                EXPECT_TRUE(Locked()) << "the prompt holds the input while open";
                if (c.stateAtClose != 0)
                    m_level->set_GameState(c.stateAtClose);
                dialog->Close();
                EXPECT_EQ(m_level->get_GameState(), c.afterClose);
                EXPECT_FALSE(gametest::NativeOf(prompt)->active) << "hidden";
                // The lock taken when the prompt opened has to go even when the level moved on
                // meanwhile, or the input would stay blocked.
                EXPECT_FALSE(Locked());
                // Shown twice, the dialog has one listener: one close, one return.
                m_level->set_GameState(LevelState::Building);
                // The second request arrives while the dialog is open. Adding another listener
                // each time would bring the level back to building more than once for one close.
                m_level->SetGameState(LevelState::DailyPrompt);
                m_level->SetGameState(LevelState::DailyPrompt);
                EXPECT_EQ(rt::DelegateGetInvocationCount(dialog->m_closed), 1);
                dialog->Close();
                EXPECT_EQ(m_level->get_GameState(), LevelState::Building);
            });
    DefaultLevelMode::s_dailyPrompt = nullptr;
}

// The set-up runs the daily reset: once the daily window has passed since the first daily key was
// written, both keys go, so the prompt may show again as often as its limit allows.
TEST_F(LevelModeSetUp, TheSetUpStartsANewDailyWindowOnceTheLastHasPassed)
{
    struct Case
    {
        const char* name;
        int32_t firstShown;
        int64_t now;
        // The window is 86400 seconds and has to be exceeded: at exactly 1000 + 86400 the keys
        // stay, and one second later they go.
        bool cleared;
    } cases[] = {
        {"never shown", 0, 200000, false},
        {"within the window", 1000, 1000 + 86400, false},
        {"past the window", 1000, 1000 + 86401, true},
    };
    for (const Case& c : cases)
        Checked(
            [&]
            {
                SCOPED_TRACE(c.name);
                DefaultLevelMode::s_dailyPrompt = nullptr;
                GameProgress::DeleteKey(DefaultLevelMode::GetDailyKeyA(), 1);
                // The first case writes no start time. Without it no window can have passed, so
                // the count of 2 stays although the clock reads 200000.
                if (c.firstShown > 0)
                    GameProgress::SetInt(DefaultLevelMode::GetDailyKeyA(), c.firstShown, 1);
                GameProgress::SetInt(DefaultLevelMode::GetDailyKeyB(), 2, 1);
                // The window is measured with the server's clock, so that is the one set before
                // the set-up runs.
                gametest::SyncServerClock(c.now);
                m_mode->SetUpFirst();
                EXPECT_EQ(GameProgress::GetInt(DefaultLevelMode::GetDailyKeyB(), 0, 1, nullptr),
                          c.cleared ? 0 : 2);
                // The start time goes together with the count; keeping it would make every later
                // set-up see a window long past.
                EXPECT_EQ(GameProgress::HasKey(DefaultLevelMode::GetDailyKeyA(), 1, nullptr),
                          c.firstShown > 0 && !c.cleared);
            });
    // The synchronised clock is shared beyond this fixture, so it is cleared once the cases are
    // done.
    gametest::ClearServerClock();
}

TEST_F(LevelModeSetUp, TheSetUpClearsTheLevelsCounterAndTheDailyResetHidesThePromptDialog)
{
    Checked(
        [&]
        {
            // A value other than 0 is needed, or a set-up that left the counter alone would pass
            // too.
            m_level->m_modeCounter = 7;
            m_mode->SetUpFirst();
            EXPECT_EQ(m_level->m_modeCounter, 0);

            PlainCopiesAsPositioned();
            DefaultLevelMode::s_dailyPrompt = nullptr;
            // Null is the answer when the game data has no prefab, so callers have to be ready for
            // it.
            EXPECT_EQ(DefaultLevelMode::GetDailyPrompt(), nullptr) << "no dialog in the game data";
            m_data->m_dailyPromptPrefab = gametest::Create<GameBehaviour>()->get_gameObject();
            gametest::Engine().clones = 0;
            DefaultLevelMode::ResetDailyCounters();
            GameObject* dialog = DefaultLevelMode::GetDailyPrompt();
            ASSERT_NE(dialog, nullptr);
            // The reset already made the dialog in order to hide it, and the request after it got
            // the same one; a second clone would mean two dialogs.
            EXPECT_EQ(gametest::Engine().clones, 1) << "made once, on first use";
            EXPECT_FALSE(gametest::NativeOf(dialog)->active);
            DefaultLevelMode::s_dailyPrompt = nullptr;
        });
}
} // namespace

namespace
{
// The set-up scores the level's scored objects: those of a positive score add their points in list
// order; the best is the first one seen (threshold 0) or one whose scaled score (points x score) exceeds
// the threshold, which then takes that scaled score.
TEST_F(LevelModeSetUp, SetUpScoresTheLevelsScoredObjectsAndKeepsTheBest)
{
    // Inside this test the name means a plain row of case data and hides the engine's type of the
    // same name.
    struct Object
    {
        float score;
        int32_t points;
    };
    struct Case
    {
        const char* name;
        std::vector<Object> objects; // a negative points value stands for an entry whose object is gone
        std::vector<int32_t> scores;
        int32_t best;
        // The threshold is the scaled score of the best object and not its points: 10 points with
        // a score of 2 give 20. Another 15 points with a score of 1 give 15 and lose, although 15
        // points are more. At 10 against 10 the earlier one stays, because the comparison is
        // strict.
        float threshold;
    };
    const Case cases[] = {
        {"no objects", {}, {}, 0, 0.0f},
        {"non-positive scores are skipped", {{0.0f, 10}, {-1.0f, 20}}, {}, 0, 0.0f},
        {"the first scoring object sets an empty threshold", {{0.0f, 7}, {2.0f, 10}}, {10}, 10, 20.0f},
        {"a higher scaled score becomes the best", {{1.0f, 10}, {0.5f, 30}}, {10, 30}, 30, 15.0f},
        {"a lower scaled score keeps the best", {{2.0f, 10}, {1.0f, 15}}, {10, 15}, 10, 20.0f},
        {"an equal scaled score keeps the best", {{1.0f, 10}, {2.0f, 5}}, {10, 5}, 10, 10.0f},
        {"an entry whose object is gone is skipped", {{1.0f, -1}, {1.0f, 4}}, {4}, 4, 4.0f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Each case has a level of its own instead of the fixture's, so the object list, the
        // scores and the threshold start out empty.
        auto* level = gametest::Create<LevelManager>();
        for (const Object& o : c.objects)
        {
            auto* object = gametest::Create<ScoredObject>();
            object->m_score = o.score;
            object->m_scoreValue = o.points;
            // The object is destroyed before it goes into the list, so the entry is a pointer that
            // is not null while the engine counts its object as gone. A plain null check would not
            // skip it.
            if (o.points < 0)
                gametest::Destroy(object);
            level->m_scoredObjects->Add(object);
        }
        auto* mode = rt::NewObject<DefaultLevelMode>();
        level->m_gameMode = mode;
        Checked(
            [&]
            {
                // The mode must know its level before the set-up, which reads the scored objects
                // from it.
                mode->Initialize(level);
                mode->SetUpFirst();
            });
        std::vector<int32_t> scores;
        for (int32_t i = 0; i < level->get_Scores()->get_Count(); ++i)
            scores.push_back(level->get_Scores()->get_Item(i));
        // The vectors are compared in order, so the points must appear in list order with no gaps
        // for skipped entries.
        EXPECT_EQ(scores, c.scores);
        EXPECT_EQ(level->get_BestScore(), c.best);
        EXPECT_FLOAT_EQ(level->get_ScoreThreshold(), c.threshold);
        // The fixture's TearDown shuts down its own mode alone, so the mode made for this case is
        // shut down here.
        mode->Shutdown();
    }
}
} // namespace
