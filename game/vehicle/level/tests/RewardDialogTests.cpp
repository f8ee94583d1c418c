// The reward dialog on the game's test engine: its title filled with the stored reward number less one,
// the two count lines filled and wrapped, the reward's look as the figure's skin (or the stand-in object
// without a reward), the lock that keeps it open, and the reward effect after closing: the effect object
// at the origin handed to the snapshot camera with the count clamped to 1..50, gone after 10 s.
#include <gtest/gtest.h>

#include <string>

#include "engine/scripting/api/text/Text.h"
#include "game/level/SnapshotCamera.h"
#include "game/level/pickups/LevelDecorations.h"
#include "game/level/goals/tests/GoalTestSupport.h"
#include "game/liveops/SkeletonAnimation.h"
#include "game/services/InputLockRegistry.h"
#include "game/vehicle/InputListenerHub.h"
#include "game/vehicle/common/CoroutineRunner.h"
#include "game/vehicle/level/RewardDialog.h"

namespace reward_dialog_tests
{
using namespace TorvoEngine;
using goal_tests::MeshOf;
using TorvoEngine::icall::Id;

class RewardDialogTest : public goal_tests::GoalTest
{
protected:
    void SetUp() override
    {
        goal_tests::GoalTest::SetUp();
        InputLockRegistry::s_lockCount = 0;
        InputListenerHub::s_listeners = nullptr;
        InputListenerHub::s_listenerCount = 0;
        DialogWindow::s_modalOpen = false;
        CoroutineRunner::s_instance = nullptr;
        SnapshotCamera::s_instance = nullptr;
        goal_tests::Override<Id::GameObject_SendMessage>([](GameObject*, rt::String*, rt::Object*, SendMessageOptions) {});
        m_localization = gametest::Create<LocalizationManager>();
        LocalizationManager::s_instance = m_localization;
        Entry("reward_title", "Reward {0}");
        Entry("reward_first", "{0} stars");
        Entry("reward_second", "{0} coins for the next level");
        GameProgress::SetInt(rt::StringNew(RewardDialog::kRewardNumberKey), 4, GameProgress::kLocal);
        m_snapshot = gametest::Create<SnapshotCamera>();
        SnapshotCamera::s_instance = m_snapshot;
        gametest::Engine().timedWaits = true;
    }
    void TearDown() override
    {
        LocalizationManager::s_instance = nullptr;
        SnapshotCamera::s_instance = nullptr;
        CoroutineRunner::s_instance = nullptr;
        goal_tests::GoalTest::TearDown();
    }
    void Entry(const char* key, const char* text)
    {
        m_localization->SetEntry(rt::StringNew(key), LocalizationEntry::Make(rt::StringNew(text), 1.0f, 1.0f));
    }
    TextMesh* Line(const char* name, Component* content)
    {
        auto* holder = gametest::Create<EmptyMarker>();
        gametest::Place(holder, name, content);
        auto* mesh = static_cast<TextMesh*>(gametest::CreateComponent(rt::ClassOf<TextMesh>()));
        gametest::Place(mesh, "Text", holder);
        return mesh;
    }
    RewardDialog* Dialog(bool withFigure = true)
    {
        auto* dialog = gametest::Create<RewardDialog>();
        dialog->m_titleKey = rt::StringNew("reward_title");
        dialog->m_firstCountKey = rt::StringNew("reward_first");
        dialog->m_secondCountKey = rt::StringNew("reward_second");
        auto* content = gametest::Create<EmptyMarker>();
        gametest::Place(content, RewardDialog::kContentName, dialog);
        m_title = Line(RewardDialog::kTitleName, content);
        m_first = Line(RewardDialog::kFirstCountName, content);
        m_second = Line(RewardDialog::kSecondCountName, content);
        dialog->m_openStateObject = gametest::Create<EmptyMarker>()->get_gameObject();
        dialog->m_closedStateObject = gametest::Create<EmptyMarker>()->get_gameObject();
        dialog->m_noRewardObject = gametest::Create<EmptyMarker>()->get_gameObject();
        if (withFigure)
            dialog->m_rewardAnimation = gametest::Create<SkeletonAnimation>();
        dialog->Awake();
        return dialog;
    }
    static bool Active(GameObject* g) { return gametest::NativeOf(g)->active; }

    LocalizationManager* m_localization = nullptr;
    SnapshotCamera* m_snapshot = nullptr;
    TextMesh* m_title = nullptr;
    TextMesh* m_first = nullptr;
    TextMesh* m_second = nullptr;
};

TEST_F(RewardDialogTest, TheTitleCountsAndLookAreShownAndTheDialogUnlocks)
{
    RewardDialog* dialog = Dialog();
    EXPECT_EQ(MeshOf(m_title).text, "Reward 3") << "the stored number less one";
    dialog->SetLocked(true);
    EXPECT_TRUE(Active(dialog->m_openStateObject));
    EXPECT_FALSE(Active(dialog->m_closedStateObject));
    dialog->Setup(3, 12, 250);
    EXPECT_EQ(MeshOf(m_first).text, "12 stars");
    // Wrapped at 15 characters a line.
    EXPECT_EQ(MeshOf(m_second).text, "250 coins for the\nnext level");
    EXPECT_EQ(rt::StringToUtf8(dialog->m_rewardAnimation->initialSkinName), "3");
    EXPECT_TRUE(Active(dialog->m_rewardAnimation->get_gameObject()));
    EXPECT_FALSE(Active(dialog->m_noRewardObject));
    EXPECT_FALSE(dialog->m_locked);
    EXPECT_FALSE(Active(dialog->m_openStateObject));
    EXPECT_TRUE(Active(dialog->m_closedStateObject));
    EXPECT_EQ(dialog->m_rewardCount, 250);
}

TEST_F(RewardDialogTest, WithoutARewardTheStandInShowsAndTheFigureIsNeverTouched)
{
    RewardDialog* dialog = Dialog();
    dialog->m_rewardAnimation->initialSkinName = rt::StringNew("kept");
    dialog->Setup(-1, 0, 0);
    EXPECT_FALSE(Active(dialog->m_rewardAnimation->get_gameObject()));
    EXPECT_TRUE(Active(dialog->m_noRewardObject));
    EXPECT_EQ(rt::StringToUtf8(dialog->m_rewardAnimation->initialSkinName), "kept");
}

TEST_F(RewardDialogTest, ALockedDialogStaysOpenAndClosingWithARewardPlaysTheEffectForTenSeconds)
{
    struct Case
    {
        int32_t count;
        int32_t effectCount; // 0: no effect
    };
    // Every dialog made before any goes (the test engine's child search meets no destroyed parent).
    const Case cases[] = {{7, 7}, {80, 50}, {0, 0}};
    RewardDialog* dialogs[3] = {Dialog(), Dialog(), Dialog()};
    for (int k = 0; k < 3; ++k)
    {
        const Case c = cases[k];
        SCOPED_TRACE(c.count);
        m_snapshot->m_rewardEffects = 0;
        RewardDialog* dialog = dialogs[k];
        dialog->Setup(-1, 1, c.count);
        GameObject* own = dialog->get_gameObject();
        dialog->SetLocked(true);
        dialog->Close();
        EXPECT_TRUE(Object::op_Implicit(own)) << "locked: not closed";
        EXPECT_EQ(m_snapshot->m_rewardEffects, 0);
        dialog->SetLocked(false);
        try
        {
            dialog->Close();
        }
        catch (const rt::ManagedException& e)
        {
            FAIL() << rt::ClassGetFullName(e.GetClass()) << ": " << e.Message();
        }
        EXPECT_FALSE(Object::op_Implicit(own)) << "its object goes";
        if (c.effectCount == 0)
        {
            EXPECT_EQ(m_snapshot->m_rewardEffects, 0);
            continue;
        }
        ASSERT_EQ(m_snapshot->m_rewardEffects, 1);
        EXPECT_EQ(m_snapshot->m_rewardCount, c.effectCount);
        EXPECT_EQ(m_snapshot->m_rewardAmount, static_cast<float>(c.effectCount));
        GameObject* effect = m_snapshot->m_rewardTarget;
        ASSERT_TRUE(Object::op_Implicit(effect));
        EXPECT_EQ(gametest::NativeOf(effect)->name, RewardDialog::kEffectObjectName);
        EXPECT_EQ(gametest::NativeOf(effect)->position.x, 0.0f);
        try
        {
            for (int i = 0; i < 490; ++i)
                gametest::AdvanceFrame();
            EXPECT_TRUE(Object::op_Implicit(effect)) << "9.8 s";
            for (int i = 0; i < 20; ++i)
                gametest::AdvanceFrame();
        }
        catch (const rt::ManagedException& e)
        {
            FAIL() << rt::ClassGetFullName(e.GetClass()) << ": " << e.Message();
        }
        EXPECT_FALSE(Object::op_Implicit(effect)) << "gone after 10 s";
    }
}
} // namespace reward_dialog_tests
