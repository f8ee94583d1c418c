// The in-game menu: Escape sends one close-screen command per key and other keys nothing; a command
// button closes the menu, then sends its command; shown, the menu holds the key listener stack until it
// goes; in a regular level its stock button shows item A's stock (not when the stock is 0), outside one
// its marker shows and the button's look stays while pressed.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "engine/scripting/api/animation/Animation.h"
#include "engine/scripting/api/text/Text.h"
#include "game/core/EventManager.h"
#include "game/core/Events.h"
#include "game/core/GameProgress.h"
#include "game/core/tests/GameTestNative.h"
#include "game/core/tests/TextRecorder.h"
#include "game/core/tests/ProgressTestSetup.h"
#include "game/flow/GameSession.h"
#include "game/flow/PressButton.h"
#include "game/level/LevelGameMode.h"
#include "game/level/LevelManager.h"
#include "game/level/cakerace/CakeRaceMode.h"
#include "game/ui/InGameMenu.h"
#include "game/ui/level/HudNeighbours.h"
#include "game/vehicle/InputListenerHub.h"

namespace in_game_menu_tests
{
namespace TE = TorvoEngine;

// Filled by OnCommand in arrival order, so a comparison with a whole vector checks the number of
// commands as well as their order.
std::vector<int32_t> g_commands;
void OnCommand(UICommandEvent event)
{
    g_commands.push_back(event.command);
}
// Keyed by the native object, so the count and its shadow are recorded apart though they carry the
// same text.
std::map<gametest::NativeObject*, std::string> g_texts;

// Builds a menu whose only direct link is the stock button; the marker and the two count texts
// hang under that button and are named by the menu's own child constants. The handlers, listeners
// and singletons are static and outlive a test, so they are cleared both here and in TearDown.
class InGameMenuTest : public testing::Test
{
protected:
    void SetUp() override
    {
        m_dir = gametest::FreshProgressFolder();
        m_progress = gametest::Create<GameProgress>();
        m_progress->Awake();
        gametest::RecordTexts(g_texts);
        g_texts.clear();
        g_commands.clear();
        EventManager::ListenerHolder<IntFlagPair>::m_handler = nullptr;
        // SetUp adds the listener anew for each test, so TearDown must empty this holder or a
        // later test would record every command twice.
        EventManager::AddListener<UICommandEvent>(
            rt::NewDelegate<EventManager::EventHandler<UICommandEvent>, &OnCommand>());
        InputListenerHub::s_listeners = nullptr;
        InputListenerHub::s_event2 = nullptr;
        // The old instance goes before Awake runs, so the new session doesn't meet one from an
        // earlier test.
        Singleton<GameSession>::s_instance = nullptr;
        m_session = gametest::Create<GameSession>();
        m_session->Awake();
        m_level = gametest::Create<LevelManager>();
        m_level->m_gameMode = rt::NewObject<LevelGameMode>();
        GameBehaviour::s_levelController = m_level;
        m_menu = gametest::Create<InGameMenu>();
        m_button = gametest::Create<PressButton>();
        // The names matter here: a child placed under another name or another parent would no
        // longer match the constants of InGameMenu.
        gametest::Place(m_button, "Stock", m_menu);
        m_menu->m_stockButton = m_button->get_gameObject();
        auto* marker = gametest::Create<PressButton>();
        gametest::Place(marker, InGameMenu::kMarkerChild, m_button);
        m_marker = marker->get_gameObject();
        m_count = static_cast<TE::TextMesh*>(gametest::CreateComponent(rt::ClassOf<TE::TextMesh>()));
        gametest::Place(m_count, InGameMenu::kCountChild, m_button);
        m_shadow = static_cast<TE::TextMesh*>(gametest::CreateComponent(rt::ClassOf<TE::TextMesh>()));
        gametest::Place(m_shadow, InGameMenu::kCountShadowChild, m_button);
    }
    void TearDown() override
    {
        EventManager::ListenerHolder<UICommandEvent>::m_handler = nullptr;
        EventManager::ListenerHolder<IntFlagPair>::m_handler = nullptr;
        InputListenerHub::s_listeners = nullptr;
        InputListenerHub::s_event2 = nullptr;
        GameBehaviour::s_levelController = nullptr;
        Singleton<GameSession>::s_instance = nullptr;
        m_progress->OnDestroy();
        gametest::PutBackBodies();
        gametest::ResetEngine();
        std::error_code ignored;
        // The overload with an error code does not throw, so a folder that can't be removed
        // doesn't fail the test.
        std::filesystem::remove_all(m_dir, ignored);
    }
    std::string Text(TE::TextMesh* mesh) { return g_texts.count(gametest::NativeOf(mesh)) ? g_texts[gametest::NativeOf(mesh)] : "<none>"; }

    std::filesystem::path m_dir;
    GameProgress* m_progress = nullptr;
    GameSession* m_session = nullptr;
    LevelManager* m_level = nullptr;
    InGameMenu* m_menu = nullptr;
    PressButton* m_button = nullptr;
    TE::GameObject* m_marker = nullptr;
    TE::TextMesh* m_count = nullptr;
    TE::TextMesh* m_shadow = nullptr;
};

TEST_F(InGameMenuTest, EscapeSendsOneCloseCommandAndAButtonClosesTheMenuBeforeItsCommand)
{
    // Key 13 goes first without a clear after it: had it sent anything, the one-element comparison
    // below would fail.
    m_menu->OnKey(13);
    m_menu->OnKey(InGameMenu::kEscapeKey);
    EXPECT_EQ(g_commands, std::vector<int32_t>{InGameMenu::kCloseScreenCommand});
    g_commands.clear();
    // The menu closes by its object going inactive. The list ends as exactly 4 and 7, so closing
    // this way adds no close-screen command of its own.
    m_menu->SendCommand(4);
    EXPECT_FALSE(gametest::NativeOf(m_menu->get_gameObject())->active);
    m_menu->SendCommandAlt(7);
    EXPECT_EQ(g_commands, (std::vector<int32_t>{4, 7}));
}

TEST_F(InGameMenuTest, ShownTheMenuHoldsTheKeyStackAndItsStockButtonFollowsTheLevel)
{
    // One row of session and level state with the outcome expected from it; `regular` drives three
    // checks: the level test itself, the marker and the button's look.
    struct Case
    {
        const char* levelName; // null: the session has no current level
        bool cakeRace;
        int32_t stock;
        bool regular;
        const char* count;
    };
    // A level is regular when the session names one and the mode is not the cake race: "L3" with
    // CakeRaceMode fails on the mode, a null name fails even with a plain mode. Stock 0 leaves the
    // level regular, so the marker stays hidden, but no count is written.
    const Case cases[] = {{"L3", false, 3, true, "3"},
                          {"L3", false, 0, true, "<none>"},
                          {nullptr, false, 3, false, "<none>"},
                          {"L3", true, 3, false, "<none>"}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.levelName ? c.levelName : "no level") + (c.cakeRace ? " cake race" : "") +
                     " stock " + std::to_string(c.stock));
        // Without this the "3" written in the first row would still be there in the second, where
        // stock 0 must write nothing.
        g_texts.clear();
        m_session->m_currentLevelName = c.levelName ? rt::StringNew(c.levelName) : nullptr;
        m_level->m_gameMode = c.cakeRace ? rt::NewObject<CakeRaceMode>() : rt::NewObject<LevelGameMode>();
        GameProgress::SetCounterA(c.stock);
        m_menu->OnEnable();
        EXPECT_EQ(InGameMenu::IsRegularLevel(m_level), c.regular);
        // The marker and the suppressed look go together, both the opposite of regular, and each
        // row must set them afresh because the button is shared by all rows.
        EXPECT_EQ(gametest::NativeOf(m_marker)->active, !c.regular);
        EXPECT_EQ(m_button->m_suppressLook, !c.regular);
        EXPECT_EQ(Text(m_count), c.count);
        EXPECT_EQ(Text(m_shadow), c.count);
        // An ASSERT, since the next line dereferences the list.
        ASSERT_NE(InputListenerHub::s_listeners, nullptr);
        EXPECT_EQ(InputListenerHub::s_listeners->get_Count(), 1);
        // The key event reaches the menu while it is shown, and no longer once it goes.
        g_commands.clear();
        // Goes through the hub's event rather than OnKey, so it proves the subscription. One
        // command, not two, also shows that earlier rows left no handler behind.
        InputListenerHub::s_event2->Invoke(InGameMenu::kEscapeKey);
        EXPECT_EQ(g_commands.size(), 1u);
        m_menu->OnDisable();
        // The list itself stays and is only emptied, while the event delegate becomes null once
        // its last handler is removed.
        EXPECT_EQ(InputListenerHub::s_listeners->get_Count(), 0);
        EXPECT_EQ(InputListenerHub::s_event2, nullptr);
    }
}
} // namespace in_game_menu_tests

namespace in_game_menu_tests
{
// What each hint's animation was asked to do, by the hint's object.
std::map<gametest::NativeObject*, std::vector<std::string>> g_animationCalls;

// Puts a hint and the animation it drives on the object of `on`. The id and clip are set before
// OnEnable, so the hint is complete by the time it is switched on.
HintAnimation* AddHint(TE::Component* on, int32_t id)
{
    auto* hint = static_cast<HintAnimation*>(gametest::AddSibling(on, rt::ClassOf<HintAnimation>()));
    gametest::AddSibling(on, rt::ClassOf<TE::Animation>());
    hint->m_id = id;
    hint->m_clipName = rt::StringNew("Nudge");
    hint->OnEnable();
    return hint;
}

// Outside a regular level the menu's start stops every hint that shares the stock button's hint id and
// plays the hint object's; in a regular level it leaves the hints alone.
TEST_F(InGameMenuTest, OutsideARegularLevelTheStartStopsTheStockButtonsHintsAndPlaysTheHintObjects)
{
    using Id = TE::icall::Id;
    // Calls are filed under the animation's game object, because the hints here all use the clip
    // "Nudge" and could not be told apart by name.
    gametest::ReplaceBody<Id::Animation_Play>(
        [](TE::Animation* animation, rt::String* clip, TE::PlayMode)
        {
            g_animationCalls[gametest::NativeOf(animation->get_gameObject())].push_back(
                "play " + rt::StringToUtf8(clip));
            return true;
        });
    gametest::ReplaceBody<Id::Animation_INTERNAL_CALL_Stop>(
        [](TE::Animation* animation)
        { g_animationCalls[gametest::NativeOf(animation->get_gameObject())].push_back("stop"); });
    AddHint(m_button, 7);
    auto* sameId = gametest::Create<PressButton>();
    // This button is not placed under the menu, so a stop that reaches it can only have come
    // through the shared id 7, not through the hierarchy.
    AddHint(sameId, 7);
    auto* otherId = gametest::Create<PressButton>();
    AddHint(otherId, 8);
    auto* hintObject = gametest::Create<PressButton>();
    // Id 9 keeps this hint out of the stop for id 7, so its expected calls are the play alone.
    HintAnimation* played = AddHint(hintObject, 9);
    m_menu->m_hintObject = hintObject->get_gameObject();
    using Calls = std::vector<std::string>;
    struct Case
    {
        const char* levelName;
        Calls stock, sameId, otherId, hintObject;
    };
    // With "L3" nothing is called. With no level name, both hints of id 7 stop, id 8 hears nothing
    // and the hint object plays its own clip.
    const Case cases[] = {{"L3", {}, {}, {}, {}}, {nullptr, {"stop"}, {"stop"}, {}, {"play Nudge"}}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.levelName ? c.levelName : "no level");
        g_animationCalls.clear();
        m_session->m_currentLevelName = c.levelName ? rt::StringNew(c.levelName) : nullptr;
        m_menu->Start();
        // Here operator[] is welcome: an object with no calls yields an empty vector, which equals
        // the {} in the table.
        EXPECT_EQ(g_animationCalls[gametest::NativeOf(m_button->get_gameObject())], c.stock);
        EXPECT_EQ(g_animationCalls[gametest::NativeOf(sameId->get_gameObject())], c.sameId);
        EXPECT_EQ(g_animationCalls[gametest::NativeOf(otherId->get_gameObject())], c.otherId);
        EXPECT_EQ(g_animationCalls[gametest::NativeOf(hintObject->get_gameObject())], c.hintObject);
    }
    // A hint that went no longer hears the stop notice.
    g_animationCalls.clear();
    // The hint is given the id being stopped before it is disabled, so its silence must come from
    // OnDisable and not from an id that doesn't match.
    played->m_id = 7;
    played->OnDisable();
    m_button->GetComponent<HintAnimation>()->SendStop();
    EXPECT_TRUE(g_animationCalls[gametest::NativeOf(hintObject->get_gameObject())].empty());
}
} // namespace in_game_menu_tests
