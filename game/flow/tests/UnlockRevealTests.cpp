// The lock overlay of a button by its progress state: shown while locked (the button's look held
// still unless it is a level item), hidden once unlocked, revealed once when the unlock is pending,
// and hidden at once when the level item's level is already completed.
#include <gtest/gtest.h>

#include <string>

#include "engine/scripting/api/animation/Animation.h"
#include "engine/scripting/api/core/GameObject.h"
#include "engine/scripting/api/core/InternalCalls.h"
#include "game/core/GameProgress.h"
#include "game/core/tests/GameTestNative.h"
#include "game/core/tests/ProgressTestSetup.h"
#include "game/flow/PressButton.h"
#include "game/render/level/LevelReference.h"
#include "game/vehicle/screens/EpisodeView.h"

namespace unlock_reveal_tests
{
using namespace TorvoEngine;
using TorvoEngine::icall::Id;

// Counts the calls that reach the replaced PlayDefaultAnimation body. It is global because that
// body is a lambda without captures and cannot see the fixture.
int g_plays = 0;

rt::String* S(const char* text)
{
    return rt::StringNew(text);
}

class UnlockRevealTest : public testing::Test
{
protected:
    // Each test starts from an empty progress folder, made before GameProgress wakes, so that no
    // state saved by an earlier test can decide what the overlay does.
    void SetUp() override
    {
        gametest::FreshProgressFolder();
        // The replaced body plays nothing: it counts the call and reports success, so a test can
        // tell a reveal from a plain show by the number of plays.
        gametest::ReplaceBody<Id::Animation_PlayDefaultAnimation>(
            [](Animation*, PlayMode) -> bool
            {
                ++g_plays;
                return true;
            });
        g_plays = 0;
        m_progress = gametest::Create<GameProgress>();
        m_progress->Awake();
        m_button = gametest::Create<PressButton>();
        m_reveal = gametest::Create<UnlockReveal>();
        gametest::AddSibling(m_reveal, rt::ClassOf<Animation>());
        // The reveal sits below the button, as the cases check the effect on that button's
        // m_suppressLook.
        gametest::Place(m_reveal, "Lock", m_button);
        m_reveal->m_stateKey = S("pack2_lock");
    }
    void TearDown() override
    {
        m_progress->OnDestroy();
        gametest::ResetEngine();
        gametest::PutBackBodies();
    }
    // Runs the step and turns a managed exception into a test failure that names its class and
    // message. FAIL returns from the enclosing function, which must therefore return void, as this
    // one does.
    template <class F> static void Checked(F step)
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

    GameProgress* m_progress = nullptr;
    PressButton* m_button = nullptr;
    UnlockReveal* m_reveal = nullptr;
};

TEST_F(UnlockRevealTest, TheStateShowsHidesOrRevealsTheOverlayOnce)
{
    // Each row gives the stored state, the expected look and the state left behind. The pending
    // row is the one that changes the store: the overlay is shown, one play is counted, and the
    // state then reads unlocked.
    const struct
    {
        int32_t state;
        bool levelItem;
        bool shown;
        bool suppressLook;
        int32_t plays;
        int32_t stateAfter;
    } cases[] = {
        {UnlockReveal::kLocked, false, true, true, 0, UnlockReveal::kLocked},
        {UnlockReveal::kLocked, true, true, false, 0, UnlockReveal::kLocked},
        {UnlockReveal::kUnlocked, false, false, false, 0, UnlockReveal::kUnlocked},
        {UnlockReveal::kPending, false, true, false, 1, UnlockReveal::kUnlocked},
    };
    Checked(
        [&]
        {
            // A refresh before Start must leave the object as it is, even with no state stored
            // yet.
            m_reveal->Refresh();
            EXPECT_TRUE(m_reveal->get_gameObject()->get_activeSelf()) << "nothing before its start";
            for (const auto& c : cases)
            {
                SCOPED_TRACE("state " + std::to_string(c.state) + (c.levelItem ? " on a level item" : ""));
                // The component is added once and not removed, so the rows after the second run
                // with it too. The locked row without a level item therefore has to come first.
                if (c.levelItem && m_button->GetComponent<LevelSelectItem>() == nullptr)
                    gametest::AddSibling(m_button, rt::ClassOf<LevelSelectItem>());
                // Cleared for each row, so that a true value can only come from this row's
                // refresh.
                m_button->m_suppressLook = false;
                g_plays = 0;
                GameProgress::SetState(m_reveal->m_stateKey, c.state);
                // The first row goes through Start and the later ones through Refresh, so both
                // entry points are covered.
                m_reveal->m_started ? m_reveal->Refresh() : m_reveal->Start();
                EXPECT_EQ(m_reveal->get_gameObject()->get_activeSelf(), c.shown);
                EXPECT_EQ(m_button->m_suppressLook, c.suppressLook);
                EXPECT_EQ(g_plays, c.plays);
                EXPECT_EQ(GameProgress::GetState(m_reveal->m_stateKey), c.stateAfter);
            }
            // The pending row left the state unlocked, so one more refresh takes the hidden
            // branch.
            m_reveal->Refresh();
            EXPECT_FALSE(m_reveal->get_gameObject()->get_activeSelf()) << "the reveal plays once";
        });
}

TEST_F(UnlockRevealTest, APendingUnlockOfACompletedLevelHidesWithoutTheReveal)
{
    auto* item =
        static_cast<LevelSelectItem*>(gametest::AddSibling(m_button, rt::ClassOf<LevelSelectItem>()));
    // Index 1 is the second entry of the list filled below, the E2 level, and the same entry is
    // marked completed later.
    item->m_levelIndex = 1;
    auto* source = gametest::Create<EpisodeView>();
    source->m_levels = rt::NewObject<rt::List<LevelReference*>>();
    for (const char* path : {"Assets/Levels/E1_level.prefab", "Assets/Levels/E2_level.prefab"})
        source->m_levels->Add(rt::NewObject<LevelReference>(S(path)));
    m_reveal->m_levelSource = source;
    Checked(
        [&]
        {
            // The open level has to come first: completion is written to the progress and not
            // taken back within the test.
            for (bool completed : {false, true})
            {
                if (completed)
                    GameProgress::SetSuffixedValueOne(source->m_levels->get_Item(1)->get_LevelName());
                g_plays = 0;
                GameProgress::SetState(m_reveal->m_stateKey, UnlockReveal::kPending);
                m_reveal->Reveal();
                EXPECT_EQ(m_reveal->get_gameObject()->get_activeSelf(), !completed) << completed;
                EXPECT_EQ(g_plays, completed ? 0 : 1) << completed;
                EXPECT_EQ(GameProgress::GetState(m_reveal->m_stateKey), UnlockReveal::kUnlocked);
            }
        });
}
} // namespace unlock_reveal_tests
