// The build screen over the default mode's grid: drops and their stock, layouts saved and granted,
// snapshots taken while building, power-ups, slot keys, the running copy and the stock intro.
#include <gtest/gtest.h>

#include "game/level/tests/LevelTestFixture.h"
#include "game/vehicle/parts/PlainPart.h"

namespace level_tests
{
// The stock here is one driver (type 10) and two frames (type 5). A drop that succeeds places a
// part and announces what is left of its entry; a refused drop must leave the counts, the
// announcements and the vehicle as they were.
TEST_F(LevelBuildTest, DropsPlaceAndCountStockAndTheMaskedCellIsRefused)
{
    ASSERT_TRUE(m_build->DropEntryAt(m_driver, 0, 0));
    ASSERT_TRUE(m_build->DropEntryAt(m_frame, -1, 0));
    EXPECT_EQ(m_driver->get_Remaining(), 0);
    EXPECT_EQ(m_frame->get_Remaining(), 1);
    ASSERT_EQ(g_placed.size(), 2u);
    EXPECT_EQ(g_placed[0].partType, 10);
    EXPECT_EQ(g_placed[1].partType, 5);
    ASSERT_EQ(g_stock.size(), 2u);
    EXPECT_EQ(g_stock[1].partType, 5);
    EXPECT_EQ(g_stock[1].count, 1);
    EXPECT_EQ(m_vehicle->get_Parts()->get_Count(), 2);

    // One frame is still left, so only the mask can refuse this drop. The next one tries an open
    // cell with an empty entry, so there only the stock can refuse.
    EXPECT_FALSE(m_build->DropEntryAt(m_frame, 1, 1)) << "masked cell";
    EXPECT_FALSE(m_build->DropEntryAt(m_driver, 1, 0)) << "nothing left";
    EXPECT_EQ(m_frame->get_Remaining(), 1);
    EXPECT_EQ(g_stock.size(), 2u);
    EXPECT_EQ(m_vehicle->get_Parts()->get_Count(), 2);
}

TEST_F(LevelBuildTest, ALayoutWithAnUnstockedPartRunsItsIntroToTheEndWithOneLogLine)
{
    Checked(
        [&]
        {
            // Type 33 is not in the stock. The driver is added first on purpose, to show that
            // loading moves the key part behind the other units.
            auto* layout = rt::NewObject<ContraptionDataset>();
            layout->AddUnit(0, 0, 10, 0, 0, false);
            layout->AddUnit(1, 0, 33, 0, 0, false);
            layout->AddUnit(-1, 0, 5, 0, 0, false);
            m_level->LoadLayout(layout);
            EXPECT_EQ(layout->get_Units()->get_Item(2)->partType, 10) << "the key part goes last";
            m_level->set_GameState(LevelState::LayoutIntro);
            // Cleared after the state change, so the count below covers only what the intro's own
            // frames write.
            gametest::LogLines().clear();
            gametest::Engine().deltaTime = 0.05f;
            // The bound of 400 frames, 20 seconds at 0.05 each, turns an intro that hangs on the
            // unstocked part into a failed check instead of an endless loop.
            for (int i = 0; i < 400 && m_level->get_GameState() == LevelState::LayoutIntro; ++i)
                Frame();
            EXPECT_EQ(m_level->get_GameState(), LevelState::Building);
            // An ASSERT, because the next line reads the first log line and there must be one.
            ASSERT_EQ(gametest::LogLines().size(), 1u);
            EXPECT_NE(gametest::LogLines()[0].find("33"), std::string::npos);
            EXPECT_EQ(m_driver->get_Remaining(), 0);
            EXPECT_EQ(m_frame->get_Remaining(), 1);
            EXPECT_EQ(m_vehicle->get_Parts()->get_Count(), 2);
        });
}

// A saved layout of a vehicle with powered parts (piston, rope, grapple, explosive), read back from its
// XML in a level whose stock holds only the driver and frames: the stocked parts are built and counted,
// the others are left out and their cells stay empty.
TEST_F(LevelBuildTest, ASavedLayoutNamingPartsTheLevelLacksLoadsWithoutThem)
{
    Checked(
        [&]
        {
            auto* saved = rt::NewObject<ContraptionDataset>();
            saved->AddUnit(0, 0, 10, 0, 0, false);
            saved->AddUnit(1, 0, 38, 0, 1, false);
            saved->AddUnit(2, 0, 30, 0, 0, false);
            saved->AddUnit(-1, 0, 5, 0, 0, false);
            saved->AddUnit(0, 1, 40, 0, 0, false);
            saved->AddUnit(-2, 0, 47, 0, 0, false);
            // The layout goes through its XML form and back, so the build below works on units
            // that were read, not on the objects added above.
            ContraptionDataset* layout = ContraptionDataset::FromXml(saved->ToXml());
            // Checking the count before building separates the two ways a part can go missing: all
            // six units must survive reading, and only the build may drop the four unstocked ones.
            ASSERT_EQ(layout->get_Units()->get_Count(), 6) << "every named type reads back";
            m_mode->BuildFromDataset(layout);
            EXPECT_EQ(m_vehicle->get_Parts()->get_Count(), 2);
            EXPECT_NE(m_vehicle->FindPartAt(0, 0), nullptr);
            EXPECT_NE(m_vehicle->FindPartAt(-1, 0), nullptr);
            // Each left-out unit is checked at its own cell, because a part count of 2 alone would
            // not show that the right two were built.
            for (auto [x, y] : {std::pair{1, 0}, {2, 0}, {0, 1}, {-2, 0}})
                EXPECT_EQ(m_vehicle->FindPartAt(x, y), nullptr) << x << ", " << y;
            EXPECT_EQ(m_driver->get_Remaining(), 0);
            EXPECT_EQ(m_frame->get_Remaining(), 1);
        });
}

// A unit saved with a custom look comes back with that look from the game data; a look the game data no
// longer has leaves the unit out, and its stock stays unused.
TEST_F(LevelBuildTest, ASavedCustomLookIsBuiltWithThatLookAndAMissingOneIsLeftOut)
{
    auto* data = gametest::Create<GameData>();
    // The game data is a static shared with other tests. It is cleared after Checked, which still
    // happens when an ASSERT fails, since an ASSERT returns from the lambda alone.
    GameBehaviour::s_gameData = data;
    auto* set = rt::NewObject<CustomPartSet>();
    set->m_partType = 5;
    // The custom look is told apart by its component class (the engine's copies keep the classes).
    auto* gold = gametest::Create<PlainPart>();
    gold->m_partType = 5;
    gametest::NativeOf(gold->get_gameObject())->active = false;
    set->m_variants->Add(gold);
    data->m_customPartSets->Add(set);
    Checked(
        [&]
        {
            auto* layout = rt::NewObject<ContraptionDataset>();
            layout->AddUnit(0, 0, 10, 0, 0, false);
            // The fourth argument picks the look: 0 is the plain part, and 1 is the first entry of
            // m_variants. The set holds one variant, so the 2 on the next unit names a look that
            // does not exist.
            layout->AddUnit(-1, 0, 5, 1, 0, false);
            layout->AddUnit(1, 0, 5, 2, 0, false);
            m_mode->BuildFromDataset(layout);
            BasePart* built = m_vehicle->FindPartAt(-1, 0);
            ASSERT_NE(built, nullptr);
            EXPECT_NE(rt::As<PlainPart>(built), nullptr) << "built with the custom look";
            EXPECT_EQ(m_vehicle->FindPartAt(1, 0), nullptr) << "no second custom look";
            // Of two frames one went into the custom-looking part. The unit left out took none,
            // otherwise this would be 0.
            EXPECT_EQ(m_frame->get_Remaining(), 1);
        });
    GameBehaviour::s_gameData = nullptr;
}

TEST_F(LevelBuildTest, GrantedPartsJoinEveryEntryOfTheirType)
{
    Checked(
        [&]
        {
            // A second entry of type 5 with its own limit of 1. One of its parts goes on the grid
            // so that limit and remaining count differ when the grant arrives.
            PartStockEntry* secondFrame = m_build->AddEntry(PartTemplate(5), 1);
            ASSERT_TRUE(m_build->DropEntryAt(secondFrame, 0, 0));
            // Drops announce stock too, so the list is emptied to leave only the announcements of
            // the grant.
            g_stock.clear();
            m_build->AddToLimit(5, 3);
            // Each entry of the type gets the full grant instead of a share: 2 + 3 = 5 here and 1
            // + 3 = 4 for the second entry. The announced count is the limit less the parts in
            // use, so the second entry reports 4 - 1 = 3.
            EXPECT_EQ(m_frame->m_limit, 5);
            EXPECT_EQ(secondFrame->m_limit, 4);
            EXPECT_EQ(m_driver->m_limit, 1) << "other types keep their limits";
            ASSERT_EQ(g_stock.size(), 2u) << "one announcement per entry";
            EXPECT_EQ(g_stock[0].partType, 5);
            EXPECT_EQ(g_stock[0].count, 5);
            EXPECT_EQ(g_stock[1].partType, 5);
            EXPECT_EQ(g_stock[1].count, 3) << "the second entry has one on the grid";
            m_build->AddToLimit(33, 2);
            EXPECT_EQ(g_stock.size(), 2u) << "an unstocked type changes nothing";
        });
}

// Each case puts the level in a state, takes a snapshot and steps the coroutines once. The level
// must then be back in that state with the same running copy, not a new one, and with the game not
// paused.
TEST_F(LevelBuildTest, ASnapshotResumesToTheStateItWasTakenInAndKeepsTheRunningCopy)
{
    struct Case
    {
        int32_t from;
        bool completed;
        bool withCopy;
    } cases[] = {
        {LevelState::Building, false, false},
        {LevelState::Running, false, true},
        {LevelState::Completed, true, true},
    };
    LevelCameraLink::s_controller = nullptr;
    Checked(
        [&]
        {
            for (const Case& c : cases)
            {
                SCOPED_TRACE("from state " + std::to_string(c.from));
                // While building there is no running copy, so that case also checks that resuming
                // does not create one.
                Contraption* copy = c.withCopy ? gametest::Create<Contraption>() : nullptr;
                m_mode->set_ContraptionRunning(copy);
                m_level->set_GameState(c.from);
                m_level->set_Completed(c.completed);
                EventManager::Send<UICommandEvent>(UICommandEvent{LevelCommand::Snapshot});
                EXPECT_EQ(m_level->get_GameState(), LevelState::Snapshot);
                gametest::StepCoroutines();
                EXPECT_EQ(m_level->get_GameState(), c.from);
                EXPECT_EQ(m_mode->get_ContraptionRunning(), copy);
                EXPECT_FALSE(GameTime::s_isPaused);
            }
        });
}

// The item offer hides the in-game menu; its closing brings the menu back, once.
TEST_F(LevelBuildTest, TheItemOfferGivesTheMenuBackWhenItCloses)
{
    auto* host = gametest::Create<ScreenHost>();
    // The screen host is reached through its singleton, which is cleared again after Checked so
    // that later tests do not find this one.
    Singleton<ScreenHost>::s_instance = host;
    auto* menu = gametest::Create<InGameMenu>();
    m_level->m_inGameMenu = menu;
    Checked(
        [&]
        {
            // With no units left the power-up command opens an offer instead of switching anything
            // on.
            GameProgress::SetCounterB(0);
            EventManager::Send<UICommandEvent>(UICommandEvent{LevelCommand::PowerUpA});
            ASSERT_TRUE(host->get_IsOfferShown());
            EXPECT_EQ(rt::StringToUtf8(host->m_offerCode), "44");
            EXPECT_FALSE(menu->get_gameObject()->get_activeSelf());
            host->CloseItemOffer();
            EXPECT_FALSE(host->get_IsOfferShown());
            EXPECT_TRUE(menu->get_gameObject()->get_activeSelf());
            // The menu is hidden by hand before the second close. If closing an offer that is not
            // shown still notified the level, the menu would come back and the check would fail.
            menu->get_gameObject()->SetActive(false);
            host->CloseItemOffer();
            EXPECT_FALSE(menu->get_gameObject()->get_activeSelf()) << "a closed offer tells nobody again";
        });
    Singleton<ScreenHost>::s_instance = nullptr;
}
// The listeners are plain functions with no target object, so what they record lives at namespace
// level. The test empties both lists first to drop events from earlier runs.
std::vector<FeatureStateEventA> g_glueEvents;
std::vector<FeatureStateEventC> g_boostEvents;
void OnGlue(FeatureStateEventA e)
{
    g_glueEvents.push_back(e);
}
void OnBoost(FeatureStateEventC e)
{
    g_boostEvents.push_back(e);
}

// PowerUpA draws on counter B and PowerUpC on counter D. Going on takes one unit, going off
// returns it, and each switch sends an event with the new count and the new state: from 2 units
// the events are (1, on) and (2, off).
TEST_F(LevelBuildTest, PowerUpsTakeAUnitGoingOnGiveItBackGoingOffAndOfferMoreWhenNoneAreLeft)
{
    auto* host = gametest::Create<ScreenHost>();
    Singleton<ScreenHost>::s_instance = host;
    g_glueEvents.clear();
    g_boostEvents.clear();
    EventManager::AddListener<FeatureStateEventA>(
        EventManager::Handler<FeatureStateEventA, &OnGlue>(nullptr));
    EventManager::AddListener<FeatureStateEventC>(
        EventManager::Handler<FeatureStateEventC, &OnBoost>(nullptr));
    Checked(
        [&]
        {
            GameProgress::SetCounterB(0);
            EventManager::Send<UICommandEvent>(UICommandEvent{LevelCommand::PowerUpA});
            EXPECT_EQ(rt::StringToUtf8(host->m_offerCode), "44");
            // A refused power-up must leave no trace: the counter does not go below zero, no event
            // is sent and the vehicle stays unchanged.
            EXPECT_EQ(GameProgress::GetCounterB(), 0);
            EXPECT_TRUE(g_glueEvents.empty());
            EXPECT_FALSE(m_vehicle->HasGlueKind2());

            GameProgress::SetCounterD(2);
            EventManager::Send<UICommandEvent>(UICommandEvent{LevelCommand::PowerUpC});
            EXPECT_TRUE(m_vehicle->get_BoostEnabled());
            EXPECT_EQ(GameProgress::GetCounterD(), 1);
            EventManager::Send<UICommandEvent>(UICommandEvent{LevelCommand::PowerUpC});
            EXPECT_FALSE(m_vehicle->get_BoostEnabled());
            EXPECT_EQ(GameProgress::GetCounterD(), 2) << "switching off gives the unit back";
            ASSERT_EQ(g_boostEvents.size(), 2u);
            EXPECT_EQ(g_boostEvents[0].count, 1);
            EXPECT_EQ(g_boostEvents[0].state, 1);
            EXPECT_EQ(g_boostEvents[1].count, 2);
            EXPECT_EQ(g_boostEvents[1].state, 0);

            // Counter D still holds two units here, so the only thing that can refuse the command
            // is the level's flag.
            m_level->m_counterSlot3Enabled = false;
            EventManager::Send<UICommandEvent>(UICommandEvent{LevelCommand::PowerUpC});
            EXPECT_FALSE(m_vehicle->get_BoostEnabled()) << "a level that does not offer it";
            EXPECT_EQ(g_boostEvents.size(), 2u);
        });
    // Handlers are built again from the same function and null target that were added. They are
    // removed outside the lambda so that a failed ASSERT does not leave them registered for later
    // tests.
    EventManager::RemoveListener<FeatureStateEventA>(
        EventManager::Handler<FeatureStateEventA, &OnGlue>(nullptr));
    EventManager::RemoveListener<FeatureStateEventC>(
        EventManager::Handler<FeatureStateEventC, &OnBoost>(nullptr));
    Singleton<ScreenHost>::s_instance = nullptr;
}

// Changing the slot gives an active power-up back once: the vehicle kept for the next slot has it off,
// so switching it on again takes a unit instead of handing one more back.
TEST_F(LevelBuildTest, ChangingTheSlotGivesAnActivePowerUpBackOnce)
{
    auto* session = gametest::Create<GameSession>();
    Singleton<GameSession>::s_instance = session;
    Checked(
        [&]
        {
            m_level->set_GameState(LevelState::Building);
            GameProgress::SetCounterD(2);
            EventManager::Send<UICommandEvent>(UICommandEvent{LevelCommand::PowerUpC});
            ASSERT_TRUE(m_vehicle->get_BoostEnabled());
            ASSERT_EQ(GameProgress::GetCounterD(), 1);
            // LoadSlot has to return the unit and also switch the boost off on the vehicle it
            // keeps. With the flag left on, the next command would count as switching off and
            // raise the counter from 2 to 3 instead of lowering it to 1.
            m_mode->LoadSlot(1);
            EXPECT_EQ(GameProgress::GetCounterD(), 2) << "given back";
            // The checks after this read m_vehicle, which says something about the new slot only
            // while it is still the vehicle being built.
            ASSERT_EQ(m_mode->get_ContraptionProto(), m_vehicle) << "no prefab: the vehicle is kept";
            EXPECT_FALSE(m_vehicle->get_BoostEnabled());
            EventManager::Send<UICommandEvent>(UICommandEvent{LevelCommand::PowerUpC});
            EXPECT_TRUE(m_vehicle->get_BoostEnabled());
            EXPECT_EQ(GameProgress::GetCounterD(), 1) << "switching it on again takes a unit";
        });
    Singleton<GameSession>::s_instance = nullptr;
}

TEST_F(LevelBuildTest, SlotKeysDifferOnlyOnStockIntroLevels)
{
    auto* session = gametest::Create<GameSession>();
    Singleton<GameSession>::s_instance = session;
    Checked(
        [&]
        {
            // Taken while the level is a plain one, where slots share one key. Both later
            // comparisons use these plain keys as the reference.
            const std::string slot0 = rt::StringToUtf8(m_mode->GetSlotKey(0));
            EXPECT_EQ(rt::StringToUtf8(m_mode->GetSlotKey(1)), slot0);
            // The slot is set directly, because LoadSlot would also save and load vehicles while
            // only the keys are of interest.
            m_mode->m_slot = 1;
            const std::string layout1 = rt::StringToUtf8(m_mode->GetLayoutKey());
            m_mode->m_slot = 0;
            EXPECT_EQ(rt::StringToUtf8(m_mode->GetLayoutKey()), layout1);
            m_level->m_stockIntroLevel = true;
            EXPECT_NE(rt::StringToUtf8(m_mode->GetSlotKey(1)), slot0);
            m_mode->m_slot = 1;
            EXPECT_NE(rt::StringToUtf8(m_mode->GetLayoutKey()), layout1);
        });
    Singleton<GameSession>::s_instance = nullptr;
}

// A cake race keeps its vehicle apart from the level's own and per track: a race's run never overwrites
// the vehicle the player saved for the level.
TEST_F(LevelBuildTest, ACakeRaceKeepsItsLayoutPerTrackApartFromTheLevels)
{
    auto* session = gametest::Create<GameSession>();
    Singleton<GameSession>::s_instance = session;
    // The track index is static, so its value is kept here and put back after the checks.
    const int32_t track = CakeRaceMode::s_trackIndex;
    Checked(
        [&]
        {
            auto* race = rt::NewObject<CakeRaceMode>();
            // The race is not initialized; for its keys it only gets the level manager, the same
            // one the default mode uses, so a difference in the keys comes from the mode and the
            // track.
            race->m_levelManager = m_level;
            const std::string levelSlot = rt::StringToUtf8(m_mode->GetSlotKey(0));
            const std::string levelLayout = rt::StringToUtf8(m_mode->GetLayoutKey());
            CakeRaceMode::s_trackIndex = 1;
            const std::string raceSlot = rt::StringToUtf8(race->GetSlotKey(0));
            const std::string raceLayout = rt::StringToUtf8(race->GetLayoutKey());
            EXPECT_NE(raceSlot, levelSlot);
            EXPECT_NE(raceLayout, levelLayout);
            // The slot number does not enter a race's key, while the track does, both for the slot
            // and for the layout.
            EXPECT_EQ(rt::StringToUtf8(race->GetSlotKey(2)), raceSlot) << "one slot per track";
            CakeRaceMode::s_trackIndex = 2;
            EXPECT_NE(rt::StringToUtf8(race->GetSlotKey(0)), raceSlot);
            EXPECT_NE(rt::StringToUtf8(race->GetLayoutKey()), raceLayout);
        });
    CakeRaceMode::s_trackIndex = track;
    Singleton<GameSession>::s_instance = nullptr;
}

TEST_F(LevelBuildTest, GrantedPartsBecomeExtraEntriesOnlyOnStockIntroLevelsAndAreTakenOnce)
{
    auto* session = gametest::Create<GameSession>();
    Singleton<GameSession>::s_instance = session;
    session->m_mode = 4;
    session->m_currentLevelName = rt::StringNew("L7");
    Checked(
        [&]
        {
            // Two frames granted for every level and one for this level, inside the stock's count of 5.
            GameProgress::SetExtraParts(5, 2);
            GameProgress::SetModeExtraParts(session->m_currentLevelName, 5, 1);
            m_frame->m_limit = 5;
            // A plain level keeps its grants for later.
            m_build->TakeGrantedParts(m_frame);
            EXPECT_EQ(m_frame->m_limit, 5);
            EXPECT_EQ(m_build->get_ExtraEntries()->get_Count(), 0);

            m_level->m_stockIntroLevel = true;
            m_build->TakeGrantedParts(m_frame);
            EXPECT_EQ(m_frame->m_limit, 2) << "the grants leave the main entry until the stock intro";
            ASSERT_EQ(m_build->get_ExtraEntries()->get_Count(), 2);
            // The grant for every level comes first and the one for this level second, each as its
            // own entry of the same part type.
            EXPECT_EQ(m_build->get_ExtraEntries()->get_Item(0)->m_limit, 2);
            EXPECT_EQ(m_build->get_ExtraEntries()->get_Item(1)->m_limit, 1);
            EXPECT_EQ(m_build->get_ExtraEntries()->get_Item(0)->get_PartType(), 5);
            // Both saved grants are cleared as they are taken. If they stayed, the next call would
            // take 3 off again and turn the limit of 2 into -1.
            EXPECT_EQ(GameProgress::GetExtraParts(5), 0);
            EXPECT_EQ(GameProgress::GetModeExtraParts(session->m_currentLevelName, 5), 0);
            // Taken once: a second build finds nothing granted.
            m_build->TakeGrantedParts(m_frame);
            EXPECT_EQ(m_build->get_ExtraEntries()->get_Count(), 2);
            // The driver had no grants.
            m_build->TakeGrantedParts(m_driver);
            EXPECT_EQ(m_driver->m_limit, 1);

            // A cake race keeps the grants.
            GameProgress::SetExtraParts(10, 1);
            // The level is still a stock intro level, so only the mode can hold the grant back.
            // Were it taken, the driver's limit would fall from 1 to 0. The default mode is put
            // back afterwards because the fixture works with it.
            m_level->m_gameMode = rt::NewObject<CakeRaceMode>();
            m_build->TakeGrantedParts(m_driver);
            EXPECT_EQ(m_driver->m_limit, 1);
            EXPECT_EQ(GameProgress::GetExtraParts(10), 1);
            m_level->m_gameMode = m_mode;
        });
    Singleton<GameSession>::s_instance = nullptr;
}
// Play leaves the vehicle being built hidden and runs a separate copy; going back destroys the
// copy and shows the original again, so damage during a run cannot reach the saved build.
TEST_F(LevelBuildTest, PlayMakesARunningCopyAndBuildingAgainShowsTheVehicleBeingBuilt)
{
    Checked(
        [&]
        {
            gametest::AddSibling(m_vehicle, rt::ClassOf<Rigidbody>());
            m_level->set_GameState(LevelState::Building);
            ASSERT_TRUE(m_build->DropEntryAt(m_driver, 0, 0));
            g_positions[gametest::NativeOf(m_vehicle->get_gameObject())] = {4, 2, 0};
            EventManager::Send<UICommandEvent>(UICommandEvent{LevelCommand::Play});
            EXPECT_EQ(m_level->get_GameState(), LevelState::Running);
            Contraption* running = m_level->get_ContraptionRunning();
            ASSERT_NE(running, nullptr);
            EXPECT_NE(running, m_vehicle);
            // Kept now because the level drops its reference on the way back to building, and the
            // object is needed afterwards to see that it was destroyed.
            GameObject* runningObject = running->get_gameObject();
            EXPECT_FALSE(m_vehicle->get_gameObject()->get_activeSelf())
                << "the vehicle being built is hidden";
            EXPECT_TRUE(running->get_gameObject()->get_activeSelf());
            // Starting to play does not start the clock; the run timer is still at zero and not
            // running.
            EXPECT_FALSE(m_level->get_RunTimerStarted());
            EXPECT_EQ(m_level->get_TimerValue(), 0.0f);

            EventManager::Send<UICommandEvent>(UICommandEvent{LevelCommand::BackToBuilding});
            EXPECT_EQ(m_level->get_GameState(), LevelState::Building);
            EXPECT_EQ(m_level->get_ContraptionRunning(), nullptr);
            // A destroyed object's pointer does not turn null by itself, so the check asks the
            // engine's own null test.
            EXPECT_TRUE(Object::RtIsNull(runningObject)) << "the running copy is destroyed";
            EXPECT_TRUE(m_vehicle->get_gameObject()->get_activeSelf());
        });
}
// The extra entry is added by hand with a limit of 3, which keeps the granting itself out of this
// test. It belongs to the same part as the frame entry, whose limit goes from 2 to 5 once the
// grant is handed over.
TEST_F(LevelBuildTest, TheStockIntroWaitsThenHandsEachGrantOverAtOneAndAQuarterSeconds)
{
    Checked(
        [&]
        {
            m_level->m_stockIntroLevel = true;
            auto* grant = rt::NewObject<PartStockEntry>();
            grant->m_part = m_frame->m_part;
            grant->m_limit = 3;
            m_build->m_extraEntries->Add(grant);
            m_level->OnPreviewFinished();
            ASSERT_EQ(m_level->get_GameState(), LevelState::StockIntro);
            ASSERT_EQ(m_level->get_DemoEntries()->get_Count(), 1);

            gametest::Engine().deltaTime = 0.05f;
            auto framesUntilHandedOver = [&]
            {
                int frames = 0;
                // A limit of 2 means the grant has not arrived yet. The cap of 200 frames ends the
                // loop if it never does.
                while (m_frame->m_limit == 2 && frames < 200)
                {
                    Frame();
                    ++frames;
                }
                return frames;
            };
            // 0.6 s of wait (13 frames: the wait ends above 0.6), then 1.25 s for the entry.
            const int frames = framesUntilHandedOver();
            // At 0.05 s a frame, 0.6 s is 12 frames and 1.25 s is 25. Each part may need one frame
            // more from float rounding, which gives the range from 37 to 39.
            EXPECT_GE(frames, 12 + 25);
            EXPECT_LE(frames, 13 + 26);
            EXPECT_EQ(m_frame->m_limit, 5);
            EXPECT_EQ(m_level->get_GameState(), LevelState::Building) << "the last grant ends the intro";

            // Without the flag the end of the preview leads straight to building, with no intro in
            // between.
            m_level->m_stockIntroLevel = false;
            m_level->OnPreviewFinished();
            EXPECT_EQ(m_level->get_GameState(), LevelState::Building);
        });
}

// Nothing has been dropped, so each used count goes from 0 to -1 and what is left rises above the
// limit: 2 + 1 = 3 for the frame, 3 + 1 = 4 for the second entry and 1 + 1 = 2 for the driver.
// Both refunded objects are destroyed as well.
TEST_F(LevelBuildTest, ARefundCountsTheHolderThenItsStackedPartOnEveryEntryOfTheType)
{
    Checked(
        [&]
        {
            PartStockEntry* second = m_build->AddEntry(PartTemplate(5), 3);
            auto* holder = PartTemplate(5);
            auto* stacked = PartTemplate(10);
            // Links the driver as the part stacked on the frame, so one refund has to return two
            // types.
            holder->m_linkedPart = stacked;
            g_stock.clear();
            m_build->RefundPart(holder);
            EXPECT_EQ(m_frame->m_usedCount, -1) << "counts are not clamped";
            EXPECT_EQ(second->m_usedCount, -1);
            EXPECT_EQ(m_driver->m_usedCount, -1);
            const std::vector<std::pair<int32_t, int32_t>> want = {{5, 3}, {5, 4}, {10, 2}};
            std::vector<std::pair<int32_t, int32_t>> seen;
            for (const PartStockChangedEvent& e : g_stock)
                seen.push_back({e.partType, e.count});
            EXPECT_EQ(seen, want) << "holder's entries first, then the stacked part's";
            EXPECT_TRUE(Object::RtIsNull(holder->get_gameObject()));
            EXPECT_TRUE(Object::RtIsNull(stacked->get_gameObject()));
            // Refunding null does nothing: no count is announced.
            m_build->RefundPart(nullptr);
            EXPECT_EQ(g_stock.size(), want.size());
        });
}

TEST_F(LevelBuildTest, ChangingTheSlotSavesTheVehicleBeingBuiltWithEveryPart)
{
    auto* session = gametest::Create<GameSession>();
    Singleton<GameSession>::s_instance = session;
    // Slots have separate layout keys only on stock intro levels. On a plain level both slots
    // would share one file and the test could not tell which slot was saved.
    m_level->m_stockIntroLevel = true;
    Checked(
        [&]
        {
            m_level->set_GameState(LevelState::Building);
            ASSERT_TRUE(m_build->DropEntryAt(m_driver, 0, 0));
            ASSERT_TRUE(m_build->DropEntryAt(m_frame, 1, 0));
            // Taken before the change, since the layout key follows the current slot and would
            // name slot 1 afterwards.
            rt::String* layout = m_mode->GetLayoutKey();
            m_mode->LoadSlot(1);
            ContraptionDataset* saved = Contraption::LoadLayoutFile(layout);
            ASSERT_EQ(saved->get_Units()->get_Count(), 2) << "the slot left keeps its vehicle";
            // Units are saved in the order they were placed, the driver first and then the frame
            // at column 1.
            EXPECT_EQ(saved->get_Units()->get_Item(0)->partType, 10);
            EXPECT_EQ(saved->get_Units()->get_Item(1)->x, 1);
            EXPECT_TRUE(m_mode->HasSavedLayout(0));
        });
    Singleton<GameSession>::s_instance = nullptr;
}
} // namespace level_tests
