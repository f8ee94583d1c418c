// The yes/no prompt over a scene: which answer hands over to the menu controller, replays its intro or
// loads the main menu, by the session's mode; the bus hears the opening and the closing; every way of
// closing removes the dialog's object.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "engine/scripting/api/core/GameObject.h"
#include "engine/scripting/api/core/Transform.h"
#include "game/core/EventManager.h"
#include "game/core/GameConstants.h"
#include "game/core/GameProgress.h"
#include "game/core/tests/GameTestClasses.h"
#include "game/core/tests/GameTestNative.h"
#include "game/core/tests/ProgressTestSetup.h"
#include "game/flow/FlowConstants.h"
#include "game/flow/GameSession.h"
#include "game/ui/SceneLoader.h"
#include "game/ui/ScenePromptDialog.h"
#include "game/ui/menus/MenuSceneController.h"
#include "game/vehicle/common/CoroutineRunner.h"

namespace scene_prompt_tests
{
namespace TE = TorvoEngine;

// Puts a live session, scene loader and menu controller around the prompt and reads afterwards
// what each was left with. A test sets the session's mode and, where wanted, creates the
// controller, then opens the dialog and answers with OnYes or Finish. The dialog is never handed
// the controller, so it has to exist before the answer. The statics these tests lean on, namely
// the command handler, the singletons and the loading flag, are emptied before and after each
// test.
std::vector<int32_t> g_commands;
void OnCommand(UICommandEvent event)
{
    g_commands.push_back(event.command);
}

class ScenePromptTest : public testing::Test
{
protected:
    void SetUp() override
    {
        m_dir = gametest::FreshProgressFolder();
        m_progress = gametest::Create<GameProgress>();
        m_progress->Awake();
        g_commands.clear();
        // The handler is static, so one left by an earlier suite would stay in the chain and could
        // record a command twice; it is emptied before OnCommand joins.
        EventManager::ListenerHolder<UICommandEvent>::m_handler = nullptr;
        EventManager::AddListener<UICommandEvent>(
            rt::NewDelegate<EventManager::EventHandler<UICommandEvent>, &OnCommand>());
        Singleton<GameSession>::s_instance = nullptr;
        Singleton<SceneLoader>::s_instance = nullptr;
        Singleton<CoroutineRunner>::s_instance = nullptr;
        SceneLoader::s_isLoading = false;
        m_session = gametest::Create<GameSession>();
        m_session->Awake();
        m_loader = gametest::Create<SceneLoader>();
        m_loader->Awake();
    }
    void TearDown() override
    {
        EventManager::ListenerHolder<UICommandEvent>::m_handler = nullptr;
        Singleton<GameSession>::s_instance = nullptr;
        Singleton<SceneLoader>::s_instance = nullptr;
        Singleton<CoroutineRunner>::s_instance = nullptr;
        SceneLoader::s_isLoading = false;
        // The static pointers are dropped first, so none is left pointing into the engine state
        // being reset.
        gametest::ResetEngine();
        std::error_code ignored;
        std::filesystem::remove_all(m_dir, ignored);
    }
    ScenePromptDialog* OpenDialog()
    {
        auto* dialog = gametest::Create<ScenePromptDialog>();
        dialog->Ctor();
        dialog->Awake();
        dialog->OpenModal();
        return dialog;
    }
    MenuSceneController* Controller()
    {
        auto* controller = gametest::Create<MenuSceneController>();
        controller->Ctor();
        auto* target = gametest::Create<gametest::Plain>();
        gametest::NativeOf(target->get_gameObject())->position = TE::Vector3{4.0f, 2.0f, 0.0f};
        // Starts inactive, so that an active target after the answer proves that the hand-over
        // switched it on.
        target->get_gameObject()->SetActive(false);
        controller->m_target = target->get_gameObject();
        return controller;
    }
    // Steps a frame so that a pending destroy takes effect, then asks the engine's bool
    // conversion, which is false for a destroyed object although the C++ pointer stays non-null.
    bool Gone(ScenePromptDialog* dialog)
    {
        gametest::AdvanceFrame();
        return !TE::Object::op_Implicit(dialog->get_gameObject());
    }

    std::filesystem::path m_dir;
    GameProgress* m_progress = nullptr;
    GameSession* m_session = nullptr;
    SceneLoader* m_loader = nullptr;
};

TEST_F(ScenePromptTest, YesInTheMenuModeHandsOverToTheControllerAndLoadsNothing)
{
    m_session->m_mode = ScenePromptDialog::kMenuMode;
    MenuSceneController* controller = Controller();
    ScenePromptDialog* dialog = OpenDialog();
    dialog->OnYes();
    EXPECT_EQ(controller->m_handOvers, 1);
    EXPECT_TRUE(gametest::NativeOf(controller->m_target)->active);
    EXPECT_TRUE(controller->m_introShowing);
    EXPECT_FALSE(SceneLoader::get_IsLoading());
    // An exact list: one opening and one closing in that order, so a second close code would fail
    // it as well.
    EXPECT_EQ(g_commands, (std::vector<int32_t>{ScenePromptDialog::kOpenedCommand, ScenePromptDialog::kClosedCommand}));
    EXPECT_TRUE(Gone(dialog));
}

TEST_F(ScenePromptTest, YesOutsideTheMenuModeLoadsTheMainMenuEvenWithAController)
{
    m_session->m_mode = 4;
    // The controller is present, so it is the mode, not a missing controller, that keeps the
    // hand-over count at 0.
    MenuSceneController* controller = Controller();
    ScenePromptDialog* dialog = OpenDialog();
    dialog->OnYes();
    EXPECT_EQ(controller->m_handOvers, 0);
    // No coroutine is stepped here, so the load is still under way and the loader still holds the
    // requested name.
    EXPECT_TRUE(SceneLoader::get_IsLoading());
    EXPECT_EQ(rt::StringToUtf8(m_loader->get_SceneName()), game::kSceneHome);
    EXPECT_TRUE(Gone(dialog));
}

TEST_F(ScenePromptTest, NoReplaysTheIntroOnlyInTheMenuModeAndAlwaysCloses)
{
    for (const int32_t mode : {ScenePromptDialog::kMenuMode, 4})
    {
        m_session->m_mode = mode;
        MenuSceneController* controller = Controller();
        ScenePromptDialog* dialog = OpenDialog();
        dialog->Finish();
        EXPECT_EQ(controller->m_introShowing, mode == ScenePromptDialog::kMenuMode) << mode;
        EXPECT_EQ(controller->m_handOvers, 0);
        EXPECT_FALSE(SceneLoader::get_IsLoading());
        EXPECT_TRUE(Gone(dialog)) << mode;
        // The controller goes and a frame passes, so the next round finds only its own and the
        // dialog after the loop finds none.
        TE::Object::Destroy(controller->get_gameObject());
        gametest::AdvanceFrame();
    }
    // In the menu mode without a controller no is a close and nothing more.
    m_session->m_mode = ScenePromptDialog::kMenuMode;
    ScenePromptDialog* dialog = OpenDialog();
    dialog->Finish();
    EXPECT_TRUE(Gone(dialog));
}
} // namespace scene_prompt_tests
