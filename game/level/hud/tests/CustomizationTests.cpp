// The customization button and the binder of the customization panel's buttons, over a small game data
// (a frame with two custom parts) and a fresh local progress store.
#include <gtest/gtest.h>
#include <utility>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "engine/scripting/api/core/GameObject.h"
#include "engine/scripting/api/core/InternalCalls.h"
#include "engine/scripting/api/core/Transform.h"
#include "engine/scripting/api/physics/Colliders.h"
#include "game/core/EventManager.h"
#include "game/core/GameBehaviour.h"
#include "game/core/GameProgress.h"
#include "game/core/tests/GameTestNative.h"
#include "game/core/tests/ProgressTestSetup.h"
#include "game/flow/PressButton.h"
#include "game/level/LevelGameMode.h"
#include "game/level/LevelManager.h"
#include "game/level/MethodReference.h"
#include "game/level/hud/ConstructionScreen.h"
#include "game/level/hud/CustomizationButton.h"
#include "game/level/hud/CustomizationPanel.h"
#include "game/level/parts/CollectibleProgress.h"
#include "game/ui/CustomPartSet.h"
#include "game/ui/GameData.h"
#include "game/vehicle/parts/BasePart.h"
#include "platform/runtime/ClassBuilder.h"

namespace customization_tests
{
namespace TE = TorvoEngine;
using TE::icall::Id;

rt::String* S(const char* text)
{
    return rt::StringNew(text);
}

std::map<const void*, bool> g_colliders;
std::vector<std::pair<int32_t, int32_t>> g_changes;

struct ChangeProbe : rt::Object
{
    static void OnChanged(CustomPartChangedEvent event)
    {
        g_changes.push_back({event.partType, event.customPartIndex});
    }
};

std::vector<int32_t> g_calls;

struct CallbackProbe : rt::Object
{
    void OnChoice(int32_t partType) { g_calls.push_back(partType); }
};

class Customization : public testing::Test
{
protected:
    void SetUp() override
    {
        m_dir = gametest::FreshProgressFolder();
        gametest::Create<GameProgress>()->Awake();
        g_colliders.clear();
        g_changes.clear();
        gametest::ReplaceBody<Id::Collider_set_enabled>(
            [](TE::Collider* c, int32_t on)
            { g_colliders[gametest::NativeOf(c->get_gameObject())] = on != 0; });
        CollectibleProgress::s_collectedCount = -1;
        m_data = gametest::Create<GameData>();
        GameBehaviour::s_gameData = m_data;
        m_standard = Part("Frame", 0);
        m_data->m_partPrefabs->Add(m_standard);
        auto* set = rt::NewObject<CustomPartSet>();
        set->m_partType = 5;
        m_owned = Part("Frame Oak", 1);
        m_locked = Part("Frame Gold", 3);
        set->m_variants->Add(m_owned);
        set->m_variants->Add(m_locked);
        m_data->m_customPartSets->Add(set);
        CollectibleProgress::Unlock(m_owned, S("test"));
        // The panel and its three buttons, one per look.
        m_panel = gametest::Create<CustomizationPanel>();
        CustomizationPanel::s_instance = m_panel;
        for (BasePart* look : {m_standard, m_owned, m_locked})
        {
            auto* button = gametest::Create<PressButton>();
            gametest::Place(button, rt::StringToUtf8(look->get_name()).c_str(), m_panel);
            gametest::AddSibling(button, rt::ClassOf<TE::BoxCollider>());
            m_buttons.push_back(button);
        }
        static const bool registered = []
        {
            rt::ClassBuilder<ChangeProbe>(rt::ImageGetOrCreate("GameTests.dll"), "GameTests",
                                          "CustomizationChangeProbe")
                .TORVO_RT_METHOD(ChangeProbe, OnChanged,
                                                 rt::MethodAttr::Public | rt::MethodAttr::Static);
            rt::ClassBuilder<CallbackProbe>(rt::ImageGetOrCreate("GameTests.dll"), "GameTests",
                                            "CustomizationCallbackProbe")
                .TORVO_RT_METHOD(CallbackProbe, OnChoice);
            return true;
        }();
        (void)registered;
        EventManager::AddListener<CustomPartChangedEvent>(
            rt::NewDelegate<EventManager::EventHandler<CustomPartChangedEvent>, &ChangeProbe::OnChanged>());
    }
    void TearDown() override
    {
        EventManager::RemoveListener<CustomPartChangedEvent>(
            rt::NewDelegate<EventManager::EventHandler<CustomPartChangedEvent>, &ChangeProbe::OnChanged>());
        GameBehaviour::s_gameData = nullptr;
        CustomizationPanel::s_instance = nullptr;
        CollectibleProgress::s_collectedCount = -1;
        gametest::PutBackBodies();
        gametest::ResetEngine();
        std::error_code ignored;
        std::filesystem::remove_all(m_dir, ignored);
    }
    static BasePart* Part(const char* name, int32_t tier)
    {
        auto* part = gametest::Create<BasePart>();
        part->set_name(S(name));
        part->m_partType = 5;
        part->m_tier = tier;
        return part;
    }
    std::string m_dir;
    GameData* m_data = nullptr;
    BasePart* m_standard = nullptr;
    BasePart* m_owned = nullptr;
    BasePart* m_locked = nullptr;
    CustomizationPanel* m_panel = nullptr;
    std::vector<PressButton*> m_buttons;
};

// Binding enables the standard look always and a custom part only when owned; each enabled button calls
// the binder's choice with its part type and index.
TEST_F(Customization, TheBinderEnablesTheStandardLookAndOwnedPartsAndWiresEachToItsChoice)
{
    auto* binder = gametest::Create<CustomizationPanelBinder>();
    binder->Bind(m_panel, nullptr);
    const bool enabled[] = {true, true, false};
    for (size_t i = 0; i < m_buttons.size(); ++i)
    {
        EXPECT_EQ(g_colliders[gametest::NativeOf(m_buttons[i]->get_gameObject())], enabled[i]) << i;
        MethodReference* target = m_buttons[i]->get_Target();
        EXPECT_EQ(rt::StringToUtf8(target->m_methodName), CustomizationPanelBinder::kSelectMethod) << i;
        EXPECT_EQ(target->GetArgument<int32_t>(0), 5) << i;
        EXPECT_EQ(target->GetArgument<int32_t>(1), static_cast<int32_t>(i)) << i;
    }
    m_buttons[1]->get_Target()->Invoke();
    EXPECT_EQ(CollectibleProgress::GetSelectedCustomPart(5), 1) << "the owned part's button chose it";
}

// A press after a scroll of more than 1.5 units chooses nothing; the first choice of a part pays its first
// use and clears its new flag, a later one only stores it and tells the game. The opening's callback hears
// each choice of that binding, and the button lets go of it after the first.
TEST_F(Customization, AChoiceIsStoredAndToldAndItsFirstUseComesOnce)
{
    auto* button = gametest::Create<CustomizationButton>();
    auto* binder = gametest::Create<CustomizationPanelBinder>();
    binder->m_owner = button;
    g_calls.clear();
    button->m_choiceCallback = rt::NewDelegate<CustomizationChoiceCallback, &CallbackProbe::OnChoice>(
        rt::NewObject<CallbackProbe>());
    binder->Bind(m_panel, button->m_choiceCallback);
    ASSERT_TRUE(CollectibleProgress::IsNew(m_owned));

    m_panel->m_dragDistance = 1.6f;
    binder->SelectCustomPart(5, 1);
    EXPECT_EQ(CollectibleProgress::GetSelectedCustomPart(5), 0) << "a scroll, not a choice";
    EXPECT_TRUE(g_changes.empty());

    m_panel->m_dragDistance = 1.5f;
    binder->SelectCustomPart(5, 1);
    EXPECT_EQ(CollectibleProgress::GetSelectedCustomPart(5), 1);
    EXPECT_EQ(m_panel->m_firstUses, 1);
    EXPECT_TRUE(CollectibleProgress::IsUsed(m_owned));
    EXPECT_FALSE(CollectibleProgress::IsNew(m_owned));
    EXPECT_EQ(rt::StringToUtf8(m_panel->m_appliedName), "Frame Oak");
    EXPECT_EQ(button->m_choiceCallback, nullptr) << "the button lets go of the opening's callback";

    binder->SelectCustomPart(5, 1);
    EXPECT_EQ(m_panel->m_firstUses, 1) << "the first use is paid once";
    EXPECT_EQ(CollectibleProgress::GetSelectedCustomPart(5), 1);
    EXPECT_EQ(g_changes, (std::vector<std::pair<int32_t, int32_t>>{{5, 1}, {5, 1}}));
    EXPECT_EQ(g_calls, (std::vector<int32_t>{5, 5}));
}

// Opening hides the construction screen and puts a level into state 20; the panel's closing shows the
// screen again and brings the level's state back. Without a level only the screen hides and shows.
TEST_F(Customization, OpeningHidesTheConstructionScreenAndTheLevelWaitsInStateTwentyUntilTheClose)
{
    auto* screen = gametest::Create<ConstructionScreen>();
    for (bool withLevel : {false, true})
    {
        LevelManager* level = withLevel ? gametest::Create<LevelManager>() : nullptr;
        if (level != nullptr)
        {
            level->m_gameMode = rt::NewObject<LevelGameMode>();
            level->m_gameMode->Initialize(level);
            level->m_gameState = 1;
        }
        auto* button = gametest::Create<CustomizationButton>();
        button->m_constructionScreen = screen;
        button->m_panel = m_panel;
        button->m_availablePartTypes = rt::NewObject<rt::List<int32_t>>();
        button->Open();
        EXPECT_FALSE(screen->m_shown) << withLevel;
        EXPECT_FALSE(screen->m_inputEnabled) << withLevel;
        if (level != nullptr)
        {
            EXPECT_EQ(level->get_GameState(), CustomizationButton::kPanelState);
        }
        m_panel->Close();
        EXPECT_TRUE(screen->m_shown) << withLevel;
        if (level != nullptr)
        {
            EXPECT_EQ(level->get_GameState(), 1);
        }
        if (level != nullptr)
            gametest::Destroy(level);
    }
}

// While its construction screen is hidden (the level runs, or the screen was switched off), the button's
// press opens nothing: the screen stays as it was and the level keeps its state.
TEST_F(Customization, TheButtonOpensNothingWhileItsConstructionScreenIsHidden)
{
    auto* screen = gametest::Create<ConstructionScreen>();
    auto* level = gametest::Create<LevelManager>();
    level->m_gameMode = rt::NewObject<LevelGameMode>();
    level->m_gameMode->Initialize(level);
    level->m_gameState = 2;
    auto* button = gametest::Create<CustomizationButton>();
    button->m_constructionScreen = screen;
    button->m_panel = m_panel;
    button->m_availablePartTypes = rt::NewObject<rt::List<int32_t>>();
    screen->m_building = 0;
    button->Open();
    EXPECT_TRUE(screen->m_shown);
    EXPECT_EQ(level->get_GameState(), 2);
    screen->m_building = 1;
    button->Open();
    EXPECT_FALSE(screen->m_shown) << "building: the panel opens";
    EXPECT_EQ(level->get_GameState(), CustomizationButton::kPanelState);
    m_panel->Close();
    gametest::Destroy(level);
}

// The badge shows a new custom part only of the part types the level offers.
// The panel's current row is a part type of the level's: another, or any before the level's types are
// known, leaves it as it was.
TEST_F(Customization, ThePanelsCurrentPartTypeIsOnlyOneOfTheAllowedTypes)
{
    const int32_t start = m_panel->m_currentPartType;
    m_panel->SetCurrentPartType(22);
    EXPECT_EQ(m_panel->m_currentPartType, start) << "no allowed types yet";
    auto* allowed = rt::NewObject<rt::List<int32_t>>();
    allowed->Add(5);
    allowed->Add(22);
    m_panel->SetAllowedPartTypes(allowed);
    for (const auto& [type, current] : {std::pair{22, 22}, std::pair{9, 22}, std::pair{5, 5}})
    {
        m_panel->SetCurrentPartType(type);
        EXPECT_EQ(m_panel->m_currentPartType, current) << type;
    }
}

TEST_F(Customization, TheBadgeIgnoresNewPartsOfPartTypesTheLevelDoesNotOffer)
{
    auto* button = gametest::Create<CustomizationButton>();
    auto* badge = gametest::Create<BasePart>();
    button->m_newBadge = badge->get_gameObject();
    button->m_availablePartTypes = rt::NewObject<rt::List<int32_t>>();
    button->m_availablePartTypes->Add(15);
    button->RefreshBadge();
    EXPECT_FALSE(badge->get_gameObject()->get_activeSelf()) << "the new frame is not the level's";
    button->m_availablePartTypes->Add(5);
    button->RefreshBadge();
    EXPECT_TRUE(badge->get_gameObject()->get_activeSelf());
}

// The panel's rows: the frame's looks on top, a second part type's row 3 units below. Opening on a part
// type brings its row to the top; a drag scrolls the rows within their range, and the press's drag distance
// is the largest scroll it made, until the next press. Rows outside the view hide; the selector shows the
// listed part types while the panel has a list.
TEST_F(Customization, ThePanelsRowsScrollByDragsOpenOnTheCurrentRowAndTheSelectorFollowsTheList)
{
    // The test engine's objects have world places only: the panel stands at the origin.
    gametest::ReplaceBody<Id::Transform_INTERNAL_set_localPosition>([](TE::Transform* t, TE::Vector3* v)
                                                                    { t->set_position(*v); });
    gametest::ReplaceBody<Id::Transform_INTERNAL_get_localPosition>([](TE::Transform* t, TE::Vector3* out)
                                                                    { *out = t->get_position(); });
    BasePart* wheel = Part("Wheel", 0);
    wheel->m_partType = 2;
    m_data->m_partPrefabs->Add(wheel);
    auto* wheelButton = gametest::Create<PressButton>();
    gametest::Place(wheelButton, "Wheel", m_panel);
    wheelButton->get_transform()->set_localPosition(TE::Vector3{0.0f, -3.0f, 0.0f});
    auto* selector = gametest::Create<PressButton>();
    gametest::Place(selector, "Types", m_panel);
    for (int32_t type : {5, 2, 7})
        gametest::Place(gametest::Create<PressButton>(), vehicle::PartTypeName(type), selector);
    m_panel->m_partTypeSelector = selector->get_gameObject();
    m_panel->m_viewHeight = 2.0f;
    auto height = [](PressButton* button) { return button->get_transform()->get_localPosition().y; };
    auto shown = [](PressButton* button) { return button->get_gameObject()->get_activeSelf(); };

    auto* types = rt::NewObject<rt::List<int32_t>>();
    types->Add(5);
    types->Add(2);
    m_panel->SetAllowedPartTypes(types);
    EXPECT_TRUE(selector->get_gameObject()->get_activeSelf());
    TE::Transform* tabs = selector->get_transform();
    EXPECT_TRUE(tabs->GetChild(0)->get_gameObject()->get_activeSelf());
    EXPECT_TRUE(tabs->GetChild(1)->get_gameObject()->get_activeSelf());
    EXPECT_FALSE(tabs->GetChild(2)->get_gameObject()->get_activeSelf()) << "a part type not listed";
    EXPECT_FLOAT_EQ(m_panel->MaxScroll(), 3.0f);

    m_panel->SetCurrentPartType(2);
    m_panel->Open(nullptr);
    EXPECT_FLOAT_EQ(m_panel->m_scroll, 3.0f) << "the current row on top";
    EXPECT_FLOAT_EQ(height(wheelButton), 0.0f);
    EXPECT_FLOAT_EQ(height(m_buttons[0]), 3.0f);
    EXPECT_TRUE(shown(wheelButton));
    EXPECT_FALSE(shown(m_buttons[0])) << "scrolled out of the view";

    struct Step
    {
        bool down, held, up;
        float y, scroll, drag;
    } const steps[] = {
        {true, true, false, 0.0f, 3.0f, 0.0f},   // a press: nothing moves yet
        {false, true, false, -1.0f, 2.0f, 1.0f}, // down by 1: the rows follow
        {false, true, false, -5.0f, 0.0f, 3.0f}, // past the first row: held at the start
        {false, true, false, -2.5f, 0.5f, 3.0f}, // back a little: the drag keeps its largest scroll
        {false, false, true, -2.5f, 0.5f, 3.0f}, // let go: the choice a release makes reads 3
        {true, true, false, 2.0f, 0.5f, 0.0f},   // the next press starts afresh
        {false, true, false, 9.0f, 3.0f, 2.5f},  // up past the last row: held at the end
    };
    for (const Step& step : steps)
    {
        m_panel->OnPointer(step.down, step.held, step.up, step.y);
        EXPECT_FLOAT_EQ(m_panel->m_scroll, step.scroll) << step.y;
        EXPECT_FLOAT_EQ(m_panel->GetDragDistance(), step.drag) << step.y;
        EXPECT_FLOAT_EQ(height(wheelButton), step.scroll - 3.0f) << step.y;
    }

    m_panel->SetAllowedPartTypes(nullptr);
    EXPECT_FALSE(selector->get_gameObject()->get_activeSelf());
    EXPECT_FLOAT_EQ(height(wheelButton), -3.0f) << "without a list the rows are back in place";
    EXPECT_FLOAT_EQ(height(m_buttons[0]), 0.0f);
}
} // namespace customization_tests
