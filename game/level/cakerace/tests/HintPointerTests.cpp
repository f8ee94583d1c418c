// The cake race's hint pointer: each hint shows until its progress flag is set; the first request sets
// the first flag (a second request shows nothing more), the second hint waits for a won race, the third
// never sets its flag; with all three set the pointer removes its own object at start. A showing hint's
// tap sequence starts again when it has run through.
#include <gtest/gtest.h>

#include "engine/scripting/api/core/GameObject.h"
#include "engine/scripting/api/core/InternalCalls.h"
#include "engine/scripting/api/core/Transform.h"
#include "game/core/GameProgress.h"
#include "game/core/tests/GameTestNative.h"
#include "game/core/tests/ProgressTestSetup.h"
#include "game/flow/PressButton.h"
#include "game/level/cakerace/CakeRaceHub.h"
#include "game/level/cakerace/HintPointer.h"
#include "game/ui/TutorialPointer.h"

namespace hint_pointer_tests
{
namespace TE = TorvoEngine;
using TE::icall::Id;

class HintPointerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        gametest::ResetEngine();
        gametest::FreshProgressFolder();
        gametest::Create<GameProgress>()->Awake();
        gametest::ReplaceBody<Id::Object_Internal_CloneSingle>([](TE::Object* original) { return original; });
        gametest::ReplaceBody<Id::GameObject_SetActive>([](TE::GameObject* g, bool on)
                                                        { gametest::NativeOf(g)->active = on; });
        gametest::ReplaceBody<Id::Transform_INTERNAL_set_localScale>([](TE::Transform*, TE::Vector3*) {});
        CakeRaceHub::s_winCount = 0;
        m_hint = gametest::Create<HintPointer>();
        m_hint->m_pointerPrefab = gametest::Create<PressButton>()->get_gameObject();
        m_hint->m_tapEffectPrefab = gametest::Create<PressButton>()->get_gameObject();
        m_hint->m_firstTarget = gametest::Create<PressButton>()->get_transform();
        m_hint->m_secondHintRoot = gametest::Create<PressButton>()->get_transform();
        auto* button = gametest::Create<PressButton>();
        gametest::Place(button, HintPointer::kSecondTargetName, m_hint->m_secondHintRoot);
    }
    void TearDown() override
    {
        CakeRaceHub::s_winCount = -1;
        gametest::PutBackBodies();
    }
    HintPointer* m_hint = nullptr;
};

TEST_F(HintPointerTest, EachHintShowsUntilItsFlagIsSetAndTheSecondWaitsForAWin)
{
    m_hint->Start();
    ASSERT_NE(m_hint->m_actor, nullptr);
    EXPECT_FALSE(m_hint->m_showing);
    m_hint->ShowNextHint();
    EXPECT_TRUE(m_hint->m_showing);
    EXPECT_TRUE(HintPointer::IsDone(HintPointer::kFirstDoneKey));
    ActionSequence* first = m_hint->m_sequence;
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->m_actions->get_Count(), 7);
    // Asked again: the first is done, no race is won yet: nothing new.
    m_hint->SetShowing(false);
    m_hint->ShowNextHint();
    EXPECT_FALSE(m_hint->m_showing);
    EXPECT_EQ(m_hint->m_sequence, first);
    EXPECT_FALSE(HintPointer::IsDone(HintPointer::kSecondDoneKey));
    // A race won: the second hint shows, once.
    CakeRaceHub::s_winCount = 1;
    m_hint->ShowNextHint();
    EXPECT_TRUE(m_hint->m_showing);
    EXPECT_NE(m_hint->m_sequence, first);
    EXPECT_TRUE(HintPointer::IsDone(HintPointer::kSecondDoneKey));
    // The third shows for the dialog's button and leaves its flag to the dialog.
    m_hint->SetShowing(false);
    m_hint->ShowThirdHint(m_hint->m_firstTarget);
    EXPECT_TRUE(m_hint->m_showing);
    EXPECT_FALSE(HintPointer::IsDone(HintPointer::kThirdDoneKey));
    HintPointer::SetDone(HintPointer::kThirdDoneKey);
    m_hint->SetShowing(false);
    m_hint->ShowThirdHint(m_hint->m_firstTarget);
    EXPECT_FALSE(m_hint->m_showing);
}

TEST_F(HintPointerTest, TheTapRisesFromBelowTheTargetTowardsTheCameraAndRepeats)
{
    m_hint->Start();
    ActionSequence* sequence = m_hint->BuildTapSequence(m_hint->m_firstTarget, 15.0f);
    auto* move = rt::As<MoveAction>(sequence->m_actions->get_Item(1));
    ASSERT_NE(move, nullptr);
    const TE::Vector3 at = m_hint->m_firstTarget->get_position();
    EXPECT_FLOAT_EQ(move->m_path->get_Item(0).y, at.y - 15.0f);
    EXPECT_FLOAT_EQ(move->m_path->get_Item(0).z, at.z - 1.0f);
    EXPECT_FLOAT_EQ(move->m_path->get_Item(1).y, at.y);
    EXPECT_FLOAT_EQ(move->m_duration, 2.5f);
    EXPECT_NE(rt::As<HideAction>(sequence->m_actions->get_Item(6)), nullptr);
    // A finished sequence starts again while the hint shows.
    m_hint->ShowFirstHint();
    m_hint->m_sequence->m_finished = true;
    m_hint->Update();
    EXPECT_FALSE(m_hint->m_sequence->get_IsFinished());
    EXPECT_EQ(m_hint->m_sequence->m_index, 0);
}

TEST_F(HintPointerTest, WithEveryHintDoneThePointerRemovesItselfAtStart)
{
    for (const char* key :
         {HintPointer::kFirstDoneKey, HintPointer::kSecondDoneKey, HintPointer::kThirdDoneKey})
        HintPointer::SetDone(key);
    TE::GameObject* own = m_hint->get_gameObject();
    m_hint->Start();
    EXPECT_EQ(m_hint->m_actor, nullptr);
    EXPECT_FALSE(TE::Object::op_Implicit(own));
}
} // namespace hint_pointer_tests
