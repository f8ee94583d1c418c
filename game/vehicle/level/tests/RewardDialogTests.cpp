// The reward dialog on the game's test engine: its title filled with the stored reward number less one,
// the two count lines filled and wrapped, the reward's look as the figure's skin (or the stand-in object
// without a reward), the lock that keeps it open, and the reward effect after closing: the effect object
// at the origin handed to the snapshot camera with the count clamped to 1..50, gone after 10 s. A hidden
// part's find opens the dialog made from its prefab once, with the find's number, looks and coins.
#include <gtest/gtest.h>

#include <string>

#include "engine/scripting/api/text/Text.h"
#include "game/level/SnapshotCamera.h"
#include "game/level/parts/CollectibleProgress.h"
#include "game/level/pickups/HiddenPartPickup.h"
#include "game/level/pickups/PartFoundReward.h"
#include "game/level/pickups/LevelDecorations.h"
#include "game/level/goals/tests/GoalTestSupport.h"
#include "game/liveops/SkeletonAnimation.h"
#include "game/services/InputLockRegistry.h"
#include "game/vehicle/InputListenerHub.h"
#include "game/vehicle/common/CoroutineRunner.h"
#include "game/vehicle/level/RewardDialog.h"
#include "game/vehicle/parts/BasePart.h"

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
        gametest::ReplaceBody<Id::GameObject_SendMessage>(
            [](GameObject*, rt::String*, rt::Object*, SendMessageOptions) {});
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

// The dialog the next copy of a prefab gives (the engine's copy wakes it, as the fixture's builder does),
// and the copies asked for.
RewardDialog* g_copy = nullptr;
int g_copies = 0;

// A hidden part's reward: nothing until the pickup's flag turns on while the level runs; then, once, the
// dialog from the prefab in front of the main camera with this reward's number (the stored next number,
// which moves on), the new looks (none for a part owned already) and the coins, which are paid as it opens
// and fly once it is closed. A part found on an earlier visit, or a reward without its dialog, pays nothing.
TEST_F(RewardDialogTest, AHiddenPartsFindOpensTheRewardDialogOnce)
{
    struct Case
    {
        const char* name;
        bool foundBefore;
        bool ownedBefore;
        bool withPrefab;
        const char* first; // the first count's line of the opened dialog; null: no dialog
    };
    const Case cases[] = {
        {"a first find", false, false, true, "1 stars"},
        {"a part owned already", false, true, true, "0 stars"},
        {"found on an earlier visit", true, false, true, nullptr},
        {"no dialog prefab", false, false, false, nullptr},
    };
    constexpr int kCases = 4;
    gametest::ReplaceBody<Id::Object_INTERNAL_CALL_Internal_InstantiateSingle>(
        [](Object*, Vector3* position, Quaternion*) -> Object*
        {
            ++g_copies;
            g_copy->get_transform()->set_position(*position);
            return g_copy->get_gameObject();
        });
    GameBehaviour::s_mainCamera = gametest::Create<Camera>();
    GameBehaviour::s_mainCamera->get_transform()->set_position(Vector3{2.0f, 3.0f, -10.0f});
    rt::String* numberKey = rt::StringNew(RewardDialog::kRewardNumberKey);
    // Every dialog made before any goes (the test engine's child search meets no destroyed parent), each
    // waking with the number the reward stores before it makes its copy.
    GameProgress::SetInt(numberKey, 5, GameProgress::kLocal);
    struct Made
    {
        RewardDialog* dialog;
        TextMesh *title, *first, *second;
    } made[kCases];
    for (Made& m : made)
    {
        m.dialog = Dialog(false);
        m.title = m_title;
        m.first = m_first;
        m.second = m_second;
    }
    for (int k = 0; k < kCases; ++k)
        try
        {
            const Case& c = cases[k];
            SCOPED_TRACE(c.name);
            GameProgress::SetInt(numberKey, 4, GameProgress::kLocal);
            GameProgress::SetBalance(100);
            m_snapshot->m_rewardEffects = 0;
            g_copies = 0;
            g_copy = made[k].dialog;
            auto* pickup = gametest::Create<HiddenPartPickup>();
            pickup->m_progressKey = rt::StringNew((std::string("found ") + c.name).c_str());
            auto* part = gametest::Create<BasePart>();
            part->set_name(rt::StringNew((std::string("Look ") + c.name).c_str()));
            pickup->m_customPart = part;
            if (c.ownedBefore) // owned: the collection's flag under the part's name
                GameProgress::SetBool(part->get_name(), true, GameProgress::kLocal);
            ASSERT_EQ(CollectibleProgress::IsCollected(part), c.ownedBefore);
            if (c.foundBefore)
                GameProgress::SetBool(pickup->m_progressKey, true, GameProgress::kLocal);
            auto* reward =
                static_cast<PartFoundReward*>(gametest::AddSibling(pickup, rt::ClassOf<PartFoundReward>()));
            reward->m_coins = 25;
            reward->m_dialogPrefab = c.withPrefab ? gametest::Create<EmptyMarker>()->get_gameObject() : nullptr;
            reward->Start();
            reward->Update();
            EXPECT_EQ(g_copies, 0) << "nothing before the find";
            GameProgress::SetBool(pickup->m_progressKey, true, GameProgress::kLocal);
            reward->Update();
            reward->Update();
            if (c.first == nullptr)
            {
                EXPECT_EQ(g_copies, 0);
                EXPECT_EQ(GameProgress::GetBalance(), 100) << "nothing paid";
                EXPECT_EQ(GameProgress::GetInt(numberKey, 0, GameProgress::kLocal, nullptr), 4) << "nothing counted";
                continue;
            }
            ASSERT_EQ(g_copies, 1) << "one dialog for one find";
            RewardDialog* dialog = reward->m_dialog;
            ASSERT_EQ(dialog, g_copy);
            EXPECT_TRUE(dialog->get_IsOpen());
            const Vector3 at = gametest::NativeOf(dialog->get_gameObject())->position;
            EXPECT_EQ(at.x, 2.0f);
            EXPECT_EQ(at.z, 0.0f) << "10 in front of the camera";
            EXPECT_EQ(GameProgress::GetInt(numberKey, 0, GameProgress::kLocal, nullptr), 5) << "the next number";
            EXPECT_EQ(MeshOf(made[k].title).text, "Reward 4");
            EXPECT_EQ(MeshOf(made[k].first).text, c.first);
            EXPECT_EQ(MeshOf(made[k].second).text, "25 coins for the\nnext level");
            EXPECT_TRUE(Active(dialog->m_noRewardObject)) << "the stand-in: no figure look";
            EXPECT_FALSE(dialog->m_locked);
            EXPECT_EQ(GameProgress::GetBalance(), 125) << "paid as it opens";
            EXPECT_EQ(m_snapshot->m_rewardEffects, 0);
            dialog->Close();
            EXPECT_EQ(m_snapshot->m_rewardEffects, 1) << "the coins fly once it is closed";
            EXPECT_EQ(m_snapshot->m_rewardCount, 25);
        }
        catch (const rt::ManagedException& e)
        {
            ADD_FAILURE() << cases[k].name << ": " << rt::ClassGetFullName(e.GetClass()) << ": " << e.Message();
        }
    GameBehaviour::s_mainCamera = nullptr;
    gametest::PutBackBodies();
}
} // namespace reward_dialog_tests
