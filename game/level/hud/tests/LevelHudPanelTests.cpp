// The level's HUD panel on the test engine: the count texts with and without the purchase manager,
// the highlights on enable with and without a vehicle being built, the slot events while enabled,
// the locks from the level, the show and hide commands and the glue feature of the type-36 parts.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/scripting/api/animation/Animation.h"
#include "engine/scripting/api/animation/AnimationEvent.h"
#include "engine/scripting/api/core/GameObject.h"
#include "engine/scripting/api/core/InternalCalls.h"
#include "game/audio/IntroAnimator.h"
#include "game/core/EventManager.h"
#include "game/core/GameProgress.h"
#include "game/core/tests/GameTestNative.h"
#include "game/core/tests/ProgressTestSetup.h"
#include "game/level/BuildModeController.h"
#include "game/level/CounterWidget.h"
#include "game/level/LevelManager.h"
#include "game/level/cakerace/CakeRaceMode.h"
#include "game/level/hud/LevelHudPanel.h"
#include "game/liveops/DeviceInfo.h"
#include "game/services/PurchaseManager.h"
#include "game/ui/InGameMenu.h"
#include "game/vehicle/contraption/Contraption.h"
#include "game/vehicle/contraption/ContraptionTypes.h"
#include "game/vehicle/parts/BasePart.h"

namespace
{
using namespace TorvoEngine;

// Reads the flag from the test engine's own record of the object, so the checks see what reached
// the engine.
bool NativeActive(GameObject* object)
{
    return gametest::NativeOf(object)->active;
}

std::string TextOf(CounterWidget* widget)
{
    return widget->m_text != nullptr ? rt::StringToUtf8(widget->m_text) : std::string("<none>");
}

// Each test starts with a panel that is awake but not yet enabled by the fixture, over a level
// without a game mode. Tests call OnEnable or Start themselves, after arranging the state those
// methods read.
class LevelHudPanelTest : public testing::Test
{
protected:
    void SetUp() override
    {
        gametest::ResetEngine();
        gametest::FreshProgressFolder();
        m_progress = gametest::Create<GameProgress>();
        m_progress->Awake();
        m_level = gametest::Create<LevelManager>();
        GameBehaviour::s_levelController = m_level;
        m_panel = gametest::Create<LevelHudPanel>();
        // Addresses of the panel's fields, so that the loop stores each new widget in the panel
        // itself and not in a local copy.
        CounterWidget** widgets[] = {&m_panel->m_slot1Widget, &m_panel->m_slot2Widget,
                                     &m_panel->m_slot3Widget, &m_panel->m_slot4Widget,
                                     &m_panel->m_slot5Widget};
        for (CounterWidget** widget : widgets)
        {
            *widget = gametest::Create<CounterWidget>();
            (*widget)->m_lockObject = gametest::Create<GameBehaviour>()->get_gameObject();
        }
        m_panel->m_flagOffObject = gametest::Create<GameBehaviour>()->get_gameObject();
        m_panel->m_flagOnObject = gametest::Create<GameBehaviour>()->get_gameObject();
        m_panel->m_flagOnObject->SetActive(false);
        m_panel->m_hiddenOnEnable = gametest::Create<GameBehaviour>()->get_gameObject();
        // Each counter gets its own value, 11 for counter 1 up to 15 for counter 5, so a slot that
        // reads the wrong counter shows a wrong text.
        for (int32_t counter = 1; counter <= 5; ++counter)
            GameProgress::SetCounter(counter, 10 + counter);
        m_panel->Awake();
    }
    void TearDown() override
    {
        // Takes the panel's handlers away before its objects go. Some tests get here without
        // having enabled the panel, or with it disabled already, so OnDisable must bear being
        // called in both states.
        m_panel->OnDisable();
        m_panel->OnDestroy();
        // Only the tests that called UseMode have a mode to shut down.
        if (m_level->m_gameMode != nullptr)
            m_level->m_gameMode->Shutdown();
        GameBehaviour::s_levelController = nullptr;
        PurchaseManager::s_instance = nullptr;
        m_progress->OnDestroy();
        gametest::ResetEngine();
    }
    // A mode object of the class with a vehicle being built.
    template <class M> Contraption* UseMode()
    {
        auto* mode = rt::NewObject<M>();
        m_level->m_gameMode = mode;
        mode->Initialize(m_level);
        // The vehicle is set by hand on the mode and returned, so that a test can switch its
        // features or add parts before the panel is enabled.
        mode->m_contraptionProto = gametest::Create<Contraption>();
        return mode->m_contraptionProto;
    }
    // The type and the key are set before the vehicle receives the part, so it never sees the part
    // without them.
    static BasePart* AddPart(Contraption* vehicle, int32_t type, int32_t key)
    {
        auto* part = gametest::Create<BasePart>();
        part->m_partType = type;
        part->m_groupKey = key;
        vehicle->AddPart(part);
        return part;
    }
    // Slots count from 1 as in the panel's field names; the argument must be 1 to 5, since it
    // indexes the array directly.
    CounterWidget* Slot(int slot)
    {
        CounterWidget* widgets[] = {m_panel->m_slot1Widget, m_panel->m_slot2Widget, m_panel->m_slot3Widget,
                                    m_panel->m_slot4Widget, m_panel->m_slot5Widget};
        return widgets[slot - 1];
    }

    GameProgress* m_progress = nullptr;
    LevelManager* m_level = nullptr;
    LevelHudPanel* m_panel = nullptr;
};

TEST_F(LevelHudPanelTest, CountTextsShowTheStoredCountsAndAZeroIsEmptyOnlyWithThePurchaseManager)
{
    m_panel->OnEnable();
    // Slots 1 to 5 show the counters of power-ups A, B, C, the flag slot and power-up D.
    const char* expected[] = {"11", "12", "13", "15", "14"};
    // The last two slots cross the counter order: slot 4 shows counter 5, stored as 10 + 5 = 15,
    // and slot 5 shows counter 4, stored as 14.
    for (int slot = 1; slot <= 5; ++slot)
        EXPECT_EQ(TextOf(Slot(slot)), expected[slot - 1]) << slot;
    EXPECT_FALSE(NativeActive(m_panel->m_hiddenOnEnable));

    const struct
    {
        bool purchaseManager;
        int32_t count;
        const char* text;
    } rows[] = {{false, 0, "0"}, {true, 0, ""}, {true, 3, "3"}, {false, -2, "-2"}};
    for (const auto& row : rows)
    {
        // The instance is swapped before each call because the static SetCountText has no panel to
        // ask: the same count of 0 gives "0" without a manager and an empty text with one.
        PurchaseManager::s_instance = row.purchaseManager ? gametest::Create<PurchaseManager>() : nullptr;
        LevelHudPanel::SetCountText(Slot(1), row.count);
        EXPECT_EQ(TextOf(Slot(1)), row.text) << row.purchaseManager << " " << row.count;
    }
}

// The purchase manager's first notification (its ready flag) has the panel among its handlers from
// enable to disable, on platform variant 0 only.
TEST_F(LevelHudPanelTest, ThePanelHearsThePurchaseManagersReadyFlagWhileEnabledOnPlatformZero)
{
    m_panel->OnDisable();
    for (int32_t platform : {0, 1})
    {
        // The platform has to be set before OnEnable, which decides there whether to add the
        // handler. A new manager for each round starts without the handlers of the round before.
        DeviceInfo::s_activePlatform = platform;
        auto* purchases = gametest::Create<PurchaseManager>();
        PurchaseManager::s_instance = purchases;
        m_panel->OnEnable();
        EXPECT_EQ(purchases->m_readyChanged != nullptr, platform == 0) << platform;
        purchases->SetReady(true);
        m_panel->OnDisable();
        // On platform 1 nothing was added, so this also checks that disabling copes with having no
        // handler to remove.
        EXPECT_EQ(purchases->m_readyChanged, nullptr) << platform;
    }
    // The platform is a static that TearDown does not set, so it is put back here for the tests
    // that follow.
    DeviceInfo::s_activePlatform = 0;
    PurchaseManager::s_instance = nullptr;
}

TEST_F(LevelHudPanelTest, HighlightsOnEnableFollowTheVehicleBeingBuiltAndTheProgressFlag)
{
    // No vehicle being built: slots 1, 2, 3 and 5 stay plain; slot 4 follows the stored flag.
    GameProgress::SetBool(rt::StringNew(LevelHudPanel::kFlagSuffix), true, 1);
    // Lit beforehand, so the checks below pass only if OnEnable really clears the highlights.
    Slot(1)->m_highlighted = Slot(3)->m_highlighted = true;
    m_panel->OnEnable();
    for (int slot : {1, 2, 3, 5})
        EXPECT_FALSE(Slot(slot)->m_highlighted) << slot;
    EXPECT_TRUE(Slot(4)->m_highlighted);
    EXPECT_FALSE(NativeActive(m_panel->m_flagOffObject));
    EXPECT_TRUE(NativeActive(m_panel->m_flagOnObject));
    m_panel->OnDisable();

    Contraption* vehicle = UseMode<LevelGameMode>();
    vehicle->SetBoostEnabled(true);
    vehicle->SetCoreAttachmentEnabled(true);
    m_panel->OnEnable();
    const bool lit[] = {false, false, true, true, true};
    // The two features switched on above light slots 3 and 5. Slot 4 is lit by the progress flag
    // stored at the start of the test, not by the vehicle, and slots 1 and 2 stay plain.
    for (int slot = 1; slot <= 5; ++slot)
        EXPECT_EQ(Slot(slot)->m_highlighted, lit[slot - 1]) << slot;
}

TEST_F(LevelHudPanelTest, SlotEventsSetTheirSlotWhileTheCountersAreEnabled)
{
    m_panel->OnEnable();
    // The first number is the count to show and the second the state. The slot takes the event's
    // count over the stored one: slot 1 goes from "11" to "4" and lights up.
    EventManager::Send<FeatureStateEventA>(FeatureStateEventA{4, 1});
    EventManager::Send<FeatureStateEventD>(FeatureStateEventD{7, 1});
    EventManager::Send<ProgressFlagSetEvent>(ProgressFlagSetEvent{2, 5});
    EXPECT_EQ(TextOf(Slot(1)), "4");
    EXPECT_TRUE(Slot(1)->m_highlighted);
    EXPECT_EQ(TextOf(Slot(5)), "7");
    EXPECT_TRUE(Slot(5)->m_highlighted);
    EXPECT_EQ(TextOf(Slot(4)), "2");
    EXPECT_TRUE(Slot(4)->m_highlighted) << "any non-zero state is on";

    // The events changed the widgets but not the stored counters, so a refresh brings back "11",
    // and without a vehicle the highlight goes out.
    m_panel->Refresh();
    EXPECT_EQ(TextOf(Slot(1)), "11");
    EXPECT_FALSE(Slot(1)->m_highlighted);

    m_panel->OnDisable();
    EventManager::Send<FeatureStateEventB>(FeatureStateEventB{9, 1});
    EXPECT_EQ(TextOf(Slot(2)), "12") << "a disabled panel does not listen";
    m_panel->OnEnable();
}

TEST_F(LevelHudPanelTest, StartLocksTheSlotsTheLevelDoesNotOffer)
{
    // Start reads these flags, so they are set first. Slots 1 and 3 keep the level's defaults,
    // which leave them unlocked.
    m_level->m_counterSlot2Enabled = false;
    m_level->m_counterSlot5Enabled = true;
    m_panel->Start();
    // Slot 4 needs a session past the first level; there is none here.
    const bool locked[] = {false, true, false, true, false};
    for (int slot = 1; slot <= 5; ++slot)
        EXPECT_EQ(NativeActive(Slot(slot)->m_lockObject), locked[slot - 1]) << slot;
}

TEST_F(LevelHudPanelTest, CommandsShowAndHideThePanelExceptAShowOnTheCompletedLevel)
{
    GameObject* panel = m_panel->get_gameObject();
    // Command 31 hides and 32 shows. In state 8 the show is refused but the hide still works, and
    // command 5 leaves the panel as it was, shown or hidden.
    const struct
    {
        int32_t state;
        int32_t command;
        bool before;
        bool after;
    } rows[] = {{1, 31, true, false}, {1, 32, false, true}, {8, 32, false, false},
                {8, 31, true, false}, {6, 5, true, true},   {6, 5, false, false}};
    for (const auto& row : rows)
    {
        m_level->m_gameState = row.state;
        panel->SetActive(row.before);
        // The second row sends the show to a hidden panel, so the command handler has to keep
        // working while the panel is inactive; one tied to enable and disable would never bring it
        // back.
        EventManager::Send<UICommandEvent>(UICommandEvent{row.command});
        EXPECT_EQ(NativeActive(panel), row.after) << row.state << " " << row.command;
    }
}

TEST_F(LevelHudPanelTest, TheGlueFeatureStaysOnUntilTheLastType36PartOfKey4Goes)
{
    Contraption* vehicle = UseMode<CakeRaceMode>();
    BasePart* first = AddPart(vehicle, 36, 4);
    BasePart* second = AddPart(vehicle, 36, 4);
    // The parts were added without a placed event, so enabling has to look through the vehicle
    // itself to switch the glue on.
    m_panel->OnEnable();
    EXPECT_TRUE(vehicle->HasGlueKind3());

    // The part leaves the vehicle before the event is sent, because the panel then looks at what
    // is left. In the other order the last removal would still find its part and keep the glue on.
    vehicle->RemovePart(first);
    EventManager::Send<PartRemovedEvent>(PartRemovedEvent{36, Vector3{}});
    EXPECT_TRUE(vehicle->HasGlueKind3()) << "one part of key 4 is left";
    vehicle->RemovePart(second);
    EventManager::Send<PartRemovedEvent>(PartRemovedEvent{10, Vector3{}});
    EXPECT_TRUE(vehicle->HasGlueKind3()) << "only type-36 removals count";
    EventManager::Send<PartRemovedEvent>(PartRemovedEvent{36, Vector3{}});
    EXPECT_FALSE(vehicle->get_GlueEnabled());

    EventManager::Send<PartPlacedEvent>(PartPlacedEvent{36, 3, Vector3{}});
    EXPECT_FALSE(vehicle->get_GlueEnabled()) << "another subtype";
    // No part is added to the vehicle here: the type and subtype in the event are enough to switch
    // the glue on.
    EventManager::Send<PartPlacedEvent>(PartPlacedEvent{36, 4, Vector3{}});
    EXPECT_TRUE(vehicle->HasGlueKind3());
}

TEST_F(LevelHudPanelTest, OnlyTheCakeRaceModeLendsItsVehicleToTheGlueFeature)
{
    Contraption* vehicle = UseMode<LevelGameMode>();
    // The same part and event that switch the glue on in the cake race mode; only the mode's class
    // differs, and both the enable and the event path must ignore it.
    AddPart(vehicle, 36, 4);
    m_panel->OnEnable();
    EXPECT_FALSE(vehicle->get_GlueEnabled());
    EventManager::Send<PartPlacedEvent>(PartPlacedEvent{36, 4, Vector3{}});
    EXPECT_FALSE(vehicle->get_GlueEnabled());
}
TEST_F(LevelHudPanelTest, TheLayoutIntroStartsTheIntroAnimatorTheHudHolds)
{
    auto* build = gametest::Create<BuildModeController>();
    build->m_contraption = gametest::Create<Contraption>();
    m_level->m_buildModeController = build;
    // Without a menu or its panel the intro starts all the same.
    m_level->LoadLayoutAsset(nullptr);
    EXPECT_EQ(m_level->m_layoutDataset->get_Units()->get_Count(), 0)
        << "an unreadable asset is an empty layout";

    // The first object animates (its intro state set, then played); the second has no animation.
    static std::vector<std::string> calls;
    // Static because the replacement bodies are lambdas without captures, and cleared because a
    // static list would keep the entries of an earlier run.
    calls.clear();
    static AnimationState* state = rt::New<AnimationState>();
    gametest::ReplaceBody<icall::Id::Animation_GetState>(
        [](Animation*, rt::String* name) -> AnimationState*
        {
            calls.push_back("state " + rt::StringToUtf8(name));
            return state;
        });
    // The time is cut to three characters: 0.2 is written as "0.200000" and logged as "0.2".
    gametest::ReplaceBody<icall::Id::AnimationState_set_time>(
        [](AnimationState*, float t) { calls.push_back("time " + std::to_string(t).substr(0, 3)); });
    gametest::ReplaceBody<icall::Id::Animation_PlayDefaultAnimation>(
        [](Animation*, PlayMode) -> bool
        {
            calls.push_back("play");
            return true;
        });
    auto* animator = gametest::Create<IntroAnimator>();
    animator->m_first = gametest::Create<Animation>()->get_gameObject();
    animator->m_second = gametest::Create<IntroAnimator>()->get_gameObject();
    // The level reaches the animator through its menu, the menu's HUD panel and this object; the
    // first load above had no menu and so played nothing.
    m_panel->m_object12 = animator->get_gameObject();
    m_level->m_inGameMenu = gametest::Create<InGameMenu>();
    m_level->m_inGameMenu->m_hudPanel = m_panel;
    // A value other than zero, so the check below shows that loading the layout resets the timer.
    m_level->m_introTimer = 3.0f;
    m_level->LoadLayoutAsset(nullptr);
    EXPECT_EQ(animator->m_playCount, 1);
    EXPECT_FLOAT_EQ(animator->m_stateTime, 0.2f);
    ASSERT_NE(animator->m_stateName, nullptr);
    EXPECT_EQ(rt::StringToUtf8(animator->m_stateName), LevelManager::kIntroAnimationState);
    EXPECT_FLOAT_EQ(m_level->m_introTimer, 0.0f);
    // The order matters: the state's time is set before the animation plays. A single "play" also
    // shows that the second object was passed over.
    EXPECT_EQ(calls, (std::vector<std::string>{"state " + std::string(LevelManager::kIntroAnimationState),
                                               "time 0.2", "play"}));
    gametest::PutBackBodies();
}
} // namespace
