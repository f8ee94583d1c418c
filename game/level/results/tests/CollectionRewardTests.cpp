// The collection's reward moment and the tier completion display over a small game data of three custom
// parts (one per tier) and a fresh local progress store: which tiers count as complete, the markers and
// the bones pulled once, and the reward sequence's starts, reveal, open step and stored flag.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "engine/scripting/api/core/GameObject.h"
#include "engine/scripting/api/core/InternalCalls.h"
#include "engine/scripting/api/core/Transform.h"
#include "engine/scripting/api/rendering/Renderer.h"
#include "game/audio/ExperienceSystem.h"
#include "game/core/EventManager.h"
#include "game/core/GameBehaviour.h"
#include "game/core/GameProgress.h"
#include "game/core/tests/GameTestNative.h"
#include "game/core/tests/ProgressTestSetup.h"
#include "game/flow/AssetBundleRecords.h"
#include "game/level/parts/CollectibleProgress.h"
#include "game/level/results/CompletionRewardAnimation.h"
#include "game/level/results/TierCompletionDisplay.h"
#include "game/liveops/SkeletonAnimation.h"
#include "game/liveops/SkeletonBoneController.h"
#include "game/ui/AchievementManager.h"
#include "game/ui/CustomPartSet.h"
#include "game/ui/GameData.h"
#include "game/vehicle/common/CoroutineRunner.h"
#include "game/vehicle/parts/BasePart.h"
#include "platform/runtime/ClassBuilder.h"

namespace collection_reward_tests
{
namespace TE = TorvoEngine;
using TE::icall::Id;

rt::String* S(const char* text)
{
    return rt::StringNew(text);
}

std::map<void*, bool> g_rendererOn;
std::vector<std::string> g_calls;

struct SequenceProbe : rt::Object
{
    void Ctor() {}
    void Started() { g_calls.push_back("started"); }
    void Revealed() { g_calls.push_back("revealed"); }
    void Finished() { g_calls.push_back("finished"); }
};

constexpr const char* kChest = "skeleton chest\nbone lid\nbone lock\nbone gem\nanimation appear 0.5\n"
                               "animation open 1\n";

class CollectionReward : public testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        rt::Image* image = rt::ImageGetOrCreate("Assembly-CSharp.dll");
        rt::ClassBuilder<SequenceProbe>(image, "Tests", "CollectionSequenceProbe", rt::TypeAttr::Public)
            .constructor<&SequenceProbe::Ctor>()
            .TORVO_RT_METHOD(SequenceProbe, Started)
            .TORVO_RT_METHOD(SequenceProbe, Revealed)
            .TORVO_RT_METHOD(SequenceProbe, Finished);
    }
    void SetUp() override
    {
        gametest::ResetEngine();
        m_dir = gametest::FreshProgressFolder();
        gametest::Create<GameProgress>()->Awake();
        EventManager::ListenerHolder<StoredCounterChangedEvent>::m_handler = nullptr;
        EventManager::ListenerHolder<GameplayEvent>::m_handler = nullptr;
        gametest::ReplaceBody<Id::GameObject_SetActive>([](TE::GameObject* g, bool on)
                                                        { gametest::NativeOf(g)->active = on; });
        gametest::ReplaceBody<Id::Renderer_set_enabled>([](TE::Renderer* r, bool on)
                                                        { g_rendererOn[gametest::NativeOf(r)] = on; });
        // Bone controllers map between a skeleton's space and the scene: here objects are unscaled and a
        // point in an object's space is the point less its position (rotations only stored).
        gametest::ReplaceBody<Id::Transform_INTERNAL_CALL_TransformPoint>(
            [](TE::Transform* t, TE::Vector3* point, TE::Vector3* out)
            {
                const TE::Vector3 at = gametest::NativeOf(t->get_gameObject())->position;
                *out = TE::Vector3{point->x + at.x, point->y + at.y, point->z + at.z};
            });
        gametest::ReplaceBody<Id::Transform_INTERNAL_get_rotation>(
            [](TE::Transform* t, TE::Quaternion* q) { *q = gametest::NativeOf(t->get_gameObject())->rotation; });
        g_rendererOn.clear();
        g_calls.clear();
        CollectibleProgress::s_collectedCount = -1;
        CollectibleProgress::s_collected = nullptr;
        Singleton<AchievementManager>::s_instance = nullptr;
        Singleton<ExperienceSystem>::s_instance = nullptr;
        m_data = gametest::Create<GameData>();
        for (int32_t tier = 1; tier <= 3; ++tier)
        {
            auto* set = rt::NewObject<CustomPartSet>();
            set->m_partType = 4 + tier;
            m_data->m_customPartSets->Add(set);
            auto* part = gametest::Create<BasePart>();
            part->set_name(S(("Part" + std::to_string(tier)).c_str()));
            part->m_partType = set->m_partType;
            part->m_tier = tier;
            part->m_availableA = true;
            part->m_availableB = true;
            set->m_variants->Add(part);
            m_parts[tier - 1] = part;
        }
        GameBehaviour::s_gameData = m_data;
    }
    void TearDown() override
    {
        EventManager::ListenerHolder<StoredCounterChangedEvent>::m_handler = nullptr;
        EventManager::ListenerHolder<GameplayEvent>::m_handler = nullptr;
        GameBehaviour::s_gameData = nullptr;
        CollectibleProgress::s_collected = nullptr;
        CollectibleProgress::s_collectedCount = -1;
        Singleton<AchievementManager>::s_instance = nullptr;
        Singleton<ExperienceSystem>::s_instance = nullptr;
        Singleton<CoroutineRunner>::s_instance = nullptr;
        gametest::PutBackBodies();
        gametest::ResetEngine();
        std::error_code ignored;
        std::filesystem::remove_all(m_dir, ignored);
    }
    void Collect(int32_t tier) { CollectibleProgress::Unlock(m_parts[tier - 1], S("test")); }
    void CollectAll()
    {
        for (int32_t tier = 1; tier <= 3; ++tier)
            Collect(tier);
    }
    static SkeletonAnimation* Chest()
    {
        auto* chest = gametest::Create<SkeletonAnimation>();
        chest->Ctor();
        chest->InitializeWithText(S(kChest));
        chest->m_autoUpdate = false;
        return chest;
    }
    TE::GameObject* Object(const char* name)
    {
        auto* holder = gametest::Create<SkeletonBoneController>();
        holder->get_gameObject()->set_name(S(name));
        holder->get_gameObject()->SetActive(true);
        return holder->get_gameObject();
    }
    TierCompletionDisplay* Display(SkeletonAnimation* chest)
    {
        auto* display = gametest::Create<TierCompletionDisplay>();
        display->Ctor();
        auto* root = gametest::Create<SkeletonBoneController>();
        m_boneRoot = root->get_transform();
        display->m_completeMarkers = rt::NewArray<TE::GameObject*>(3);
        display->m_tierBones = rt::NewArray<SkeletonBoneController*>(3);
        const char* bones[3] = {"lid", "lock", "gem"};
        for (int32_t k = 0; k < 3; ++k)
        {
            (*display->m_completeMarkers)[k] = Object(("Marker" + std::to_string(k + 1)).c_str());
            auto* bone = SkeletonBoneController::Create(chest, S(bones[k]), SkeletonBoneController::kFollow,
                                                        true, k != 1, false, m_boneRoot);
            (*display->m_tierBones)[k] = bone;
        }
        return display;
    }
    // The pulled controllers under the bones' parent, by name.
    std::vector<SkeletonBoneController*> Pulled()
    {
        std::vector<SkeletonBoneController*> pulled;
        for (int32_t i = 0; i < m_boneRoot->get_childCount(); ++i)
        {
            auto* controller = m_boneRoot->GetChild(i)->GetComponent<SkeletonBoneController>();
            if (controller != nullptr && controller->m_mode == SkeletonBoneController::kOverride)
                pulled.push_back(controller);
        }
        return pulled;
    }
    static bool Active(TE::GameObject* o) { return gametest::NativeOf(o)->active; }
    CompletionRewardAnimation* Reward(SkeletonAnimation* chest)
    {
        auto* reward = gametest::Create<CompletionRewardAnimation>();
        reward->Ctor();
        reward->m_skeleton = chest;
        reward->m_skeletonRenderer = chest;
        reward->m_appearAnimation = S("appear");
        reward->m_openAnimation = S("open");
        reward->m_rewardSkin = S("golden");
        reward->m_showOnReveal = Object("Shown");
        reward->m_showOnReveal->SetActive(false);
        reward->m_hideOnReveal = Object("Hidden");
        reward->m_revealObject = Object("Reveal");
        reward->m_revealObject->SetActive(false);
        reward->m_revealHidden = rt::NewArray<TE::GameObject*>(1);
        (*reward->m_revealHidden)[0] = Object("AlsoHidden");
        m_probe = rt::NewObject<SequenceProbe>();
        reward->m_onStarted = rt::NewDelegate<GameAction, &SequenceProbe::Started>(m_probe);
        reward->m_onRevealed = rt::NewDelegate<GameAction, &SequenceProbe::Revealed>(m_probe);
        reward->m_onFinished = rt::NewDelegate<GameAction, &SequenceProbe::Finished>(m_probe);
        m_chestRenderer =
            static_cast<TE::Renderer*>(gametest::AddSibling(chest, rt::ClassOf<TE::Renderer>()));
        reward->Awake();
        reward->Start();
        return reward;
    }
    static rt::String* Current(SkeletonAnimation* chest) { return chest->GetCurrentAnimation(0); }

    std::filesystem::path m_dir;
    GameData* m_data = nullptr;
    BasePart* m_parts[3] = {};
    TE::Transform* m_boneRoot = nullptr;
    SequenceProbe* m_probe = nullptr;
    TE::Renderer* m_chestRenderer = nullptr;
};

// A tier is complete when none of its parts is both uncollected and in the reward pool: owning it or
// its leaving the pool both count.
TEST_F(CollectionReward, ATierIsCompleteWhenNoUncollectedPartOfItIsInTheRewardPool)
{
    EXPECT_FALSE(TierCompletionDisplay::IsTier1Complete());
    EXPECT_FALSE(TierCompletionDisplay::IsTier2Complete());
    EXPECT_FALSE(TierCompletionDisplay::IsTier3Complete());
    Collect(1);
    m_parts[2]->m_availableA = false; // tier 3's only part is outside the reward pool
    EXPECT_TRUE(TierCompletionDisplay::IsTier1Complete());
    EXPECT_FALSE(TierCompletionDisplay::IsTier2Complete());
    EXPECT_TRUE(TierCompletionDisplay::IsTier3Complete());
    EXPECT_FALSE(CompletionRewardAnimation::IsCollectionComplete());
    Collect(2);
    EXPECT_TRUE(CompletionRewardAnimation::IsCollectionComplete());
}

// Tier 2 complete and tier 1 not: only the second marker shows and only the second bone is pulled, a
// frame later, by an override controller of the same skeleton and bone with the bone's follow flags, far
// out of view; a second refresh pulls nothing more, and a tier completed later pulls its own bone.
TEST_F(CollectionReward, EachCompleteTierShowsItsMarkerAndPullsItsBoneOnce)
{
    SkeletonAnimation* chest = Chest();
    TierCompletionDisplay* display = Display(chest);
    Collect(2);
    display->Start();
    for (int32_t k = 0; k < 3; ++k)
        EXPECT_EQ(Active((*display->m_completeMarkers)[k]), k == 1) << "marker " << k + 1;
    EXPECT_TRUE(Pulled().empty()) << "the pull waits a frame";
    display->Refresh();
    gametest::StepCoroutines();
    std::vector<SkeletonBoneController*> pulled = Pulled();
    ASSERT_EQ(pulled.size(), 1u) << "two refreshes, one pull";
    EXPECT_EQ(pulled[0]->m_skeleton, chest);
    EXPECT_EQ(rt::StringToUtf8(pulled[0]->m_boneName), "lock");
    EXPECT_TRUE(pulled[0]->m_followPosition);
    EXPECT_FALSE(pulled[0]->m_followRotation);
    EXPECT_FALSE(pulled[0]->m_followScale);
    EXPECT_EQ(rt::StringToUtf8(pulled[0]->get_gameObject()->get_name()),
              std::string("lock") + TierCompletionDisplay::kPulledSuffix);
    EXPECT_EQ(pulled[0]->get_transform()->get_position().x, TierCompletionDisplay::kPulledX);

    // Tier 2 drops back out (a new part of it in the pool): its marker goes, its bone stays pulled.
    auto* extra = gametest::Create<BasePart>();
    extra->set_name(S("Part2b"));
    extra->m_partType = 6;
    extra->m_tier = 2;
    extra->m_availableA = true;
    m_data->m_customPartSets->get_Item(1)->m_variants->Add(extra);
    Collect(1);
    display->Refresh();
    gametest::StepCoroutines();
    EXPECT_TRUE(Active((*display->m_completeMarkers)[0]));
    EXPECT_FALSE(Active((*display->m_completeMarkers)[1]));
    pulled = Pulled();
    ASSERT_EQ(pulled.size(), 2u);
    EXPECT_EQ(rt::StringToUtf8(pulled[1]->m_boneName), "lid");
}

// With one part of tier 2 uncollected neither the counter change nor gameplay event 46 starts it; a
// counter change of 2 does nothing either.
TEST_F(CollectionReward, AnIncompleteCollectionIgnoresBothStarts)
{
    Collect(1);
    Collect(3);
    SkeletonAnimation* chest = Chest();
    CompletionRewardAnimation* reward = Reward(chest);
    EXPECT_FALSE(reward->m_listeningToCounter);
    EventManager::Send<StoredCounterChangedEvent>(StoredCounterChangedEvent{0, 1});
    EventManager::Send<GameplayEvent>(GameplayEvent{CompletionRewardAnimation::kStartGameplayId});
    EXPECT_FALSE(reward->get_IsBusy());
    EXPECT_TRUE(g_calls.empty());
    EXPECT_EQ(Current(chest), nullptr);
    EXPECT_FALSE(g_rendererOn[gametest::NativeOf(m_chestRenderer)]) << "the renderers wait, hidden";
    reward->OnDestroy();
}

// The whole sequence on a complete collection: a counter change of 2 is ignored, 1 starts it (and ends
// the counter listening); the appear animation plays and the renderers show a frame later; its
// completion reveals (skin, shown and hidden objects); with no reward sound the open step follows at
// once, and the open animation's completion stores the flag. A new component then no longer listens
// to the counter, though gameplay event 46 is still heard.
TEST_F(CollectionReward, TheSequenceRevealsOpensAndStoresItsFlag)
{
    CollectAll();
    SkeletonAnimation* chest = Chest();
    CompletionRewardAnimation* reward = Reward(chest);
    ASSERT_TRUE(reward->m_listeningToCounter);
    EventManager::Send<StoredCounterChangedEvent>(StoredCounterChangedEvent{0, 2});
    EXPECT_FALSE(reward->get_IsBusy());
    EventManager::Send<StoredCounterChangedEvent>(StoredCounterChangedEvent{0, 1});
    EXPECT_FALSE(reward->m_listeningToCounter);
    EXPECT_TRUE(reward->get_IsBusy());
    EXPECT_EQ(g_calls, std::vector<std::string>{"started"});
    EXPECT_EQ(rt::StringToUtf8(Current(chest)), "appear");
    EXPECT_FALSE(g_rendererOn[gametest::NativeOf(m_chestRenderer)]);
    gametest::StepCoroutines();
    EXPECT_TRUE(g_rendererOn[gametest::NativeOf(m_chestRenderer)]);

    chest->UpdateState(0.6f);
    EXPECT_EQ(rt::StringToUtf8(chest->initialSkinName), "golden");
    EXPECT_TRUE(Active(reward->m_showOnReveal));
    EXPECT_FALSE(Active(reward->m_hideOnReveal));
    EXPECT_TRUE(Active(reward->m_revealObject));
    EXPECT_FALSE(Active((*reward->m_revealHidden)[0]));
    EXPECT_EQ(g_calls, (std::vector<std::string>{"started", "revealed"}));
    EXPECT_EQ(rt::StringToUtf8(Current(chest)), "open") << "no reward sound: no wait";
    EXPECT_FALSE(CompletionRewardAnimation::GetStoredFlag());

    chest->UpdateState(1.1f);
    EXPECT_EQ(g_calls, (std::vector<std::string>{"started", "revealed", "finished"}));
    EXPECT_FALSE(reward->get_IsBusy());
    EXPECT_TRUE(reward->m_done);
    EXPECT_TRUE(CompletionRewardAnimation::GetStoredFlag());
    reward->OnDestroy();

    g_calls.clear();
    CompletionRewardAnimation* again = Reward(Chest());
    EXPECT_FALSE(again->m_listeningToCounter);
    EventManager::Send<GameplayEvent>(GameplayEvent{CompletionRewardAnimation::kStartGameplayId});
    EXPECT_FALSE(again->get_IsBusy()) << "the stored flag keeps it from starting again";
    again->Play();
    EXPECT_TRUE(again->get_IsBusy()) << "Play runs it regardless";
    again->OnDestroy();
}
// A bone controller needs a skeleton and a bone name; a tier whose bone controller is missing pulls nothing.
TEST_F(CollectionReward, ABoneControllerNeedsASkeletonAndABoneName)
{
    SkeletonAnimation* chest = Chest();
    EXPECT_EQ(SkeletonBoneController::Create(nullptr, S("lid"), SkeletonBoneController::kOverride, true, true,
                                             true, nullptr),
              nullptr);
    EXPECT_EQ(SkeletonBoneController::Create(chest, S(""), SkeletonBoneController::kOverride, true, true,
                                             true, nullptr),
              nullptr);
    TierCompletionDisplay* display = Display(chest);
    (*display->m_tierBones)[0] = nullptr;
    Collect(1);
    display->Refresh();
    gametest::StepCoroutines();
    EXPECT_TRUE(Pulled().empty());
    EXPECT_TRUE(display->m_bonePulled1) << "counted as pulled: a later refresh does not try again";
}

// Bone controllers on the skeleton's pose: a shoulder at (1, 0) turned 90 degrees holds an elbow 2 along
// it, so the elbow sits at (1, 2). Following puts an object on the bone (through the skeleton object's
// place); overriding puts the bone where the object is, relative to its parent, and what follows the bone
// goes along; the override ends with its controller.
TEST_F(CollectionReward, BoneControllersFollowAndDriveTheSkeletonsBones)
{
    SkeletonAnimation* arm = gametest::Create<SkeletonAnimation>();
    arm->Ctor();
    arm->InitializeWithText(S("skeleton arm\nbone shoulder - 1 0 90\nbone elbow shoulder 2 0 0\n"
                              "bone hand elbow 1 0 0\n"));
    arm->get_transform()->set_position(TE::Vector3{10.0f, 0.0f, 0.0f});
    auto near = [](TE::Vector3 a, TE::Vector3 b) {
        return std::abs(a.x - b.x) < 1e-4f && std::abs(a.y - b.y) < 1e-4f && std::abs(a.z - b.z) < 1e-4f;
    };
    EXPECT_TRUE(near(arm->GetBoneWorld(S("elbow")), TE::Vector3{1.0f, 2.0f, 90.0f}));
    EXPECT_TRUE(near(arm->GetBoneWorld(S("nothing")), TE::Vector3{}));

    SkeletonBoneController* hand =
        SkeletonBoneController::Create(arm, S("hand"), SkeletonBoneController::kFollow, true, true, true, nullptr);
    hand->Apply();
    EXPECT_TRUE(near(hand->get_transform()->get_position(), TE::Vector3{11.0f, 3.0f, 0.0f}));
    const TE::Quaternion turn = hand->get_transform()->get_rotation();
    EXPECT_NEAR(turn.z, std::sqrt(0.5f), 1e-5f) << "a quarter turn about z";
    EXPECT_NEAR(turn.w, std::sqrt(0.5f), 1e-5f);

    SkeletonBoneController* puller = SkeletonBoneController::Create(arm, S("elbow"), SkeletonBoneController::kOverride,
                                                                    true, false, false, nullptr);
    puller->get_transform()->set_position(TE::Vector3{11.0f, 5.0f, 0.0f});
    puller->Apply();
    EXPECT_TRUE(arm->HasBoneOverride(S("elbow")));
    EXPECT_TRUE(near(arm->GetBoneWorld(S("elbow")), TE::Vector3{1.0f, 5.0f, 90.0f})) << "5 along the shoulder";
    hand->Apply();
    EXPECT_TRUE(near(hand->get_transform()->get_position(), TE::Vector3{11.0f, 6.0f, 0.0f})) << "the hand goes along";
    arm->initialSkinName = S("plain");
    arm->InitializeWithText(S("skeleton arm\nbone shoulder - 1 0 90\nbone elbow shoulder 2 0 0\n"
                              "bone hand elbow 1 0 0\n"));
    EXPECT_TRUE(near(arm->GetBoneWorld(S("elbow")), TE::Vector3{1.0f, 5.0f, 90.0f}))
        << "a new state of the same skeleton keeps the override";

    puller->OnDestroy();
    EXPECT_FALSE(arm->HasBoneOverride(S("elbow")));
    EXPECT_TRUE(near(arm->GetBoneWorld(S("elbow")), TE::Vector3{1.0f, 2.0f, 90.0f}));
    SkeletonBoneController* ghost = SkeletonBoneController::Create(arm, S("tail"), SkeletonBoneController::kOverride,
                                                                   true, true, true, nullptr);
    ghost->Apply();
    EXPECT_FALSE(arm->HasBoneOverride(S("tail"))) << "a bone the skeleton lacks is left alone";
}

// The pose shows the component's initial skin when the data has it, else the data's first.
TEST_F(CollectionReward, ThePoseShowsTheInitialSkinTheDataHas)
{
    const struct
    {
        const char* initial;
        const char* shown;
    } cases[] = {{nullptr, "plain"}, {"", "plain"}, {"golden", "golden"}, {"rusty", "plain"}};
    for (const auto& c : cases)
    {
        SkeletonAnimation* chest = gametest::Create<SkeletonAnimation>();
        chest->Ctor();
        chest->initialSkinName = c.initial != nullptr ? S(c.initial) : nullptr;
        chest->InitializeWithText(S("skeleton chest\nbone lid\nskin plain\nskin golden\n"));
        EXPECT_EQ(rt::StringToUtf8(chest->GetSkin()), c.shown) << (c.initial != nullptr ? c.initial : "none");
    }
    // Only a name the skins lack is worth a warning: none for an empty name or a skeleton without skins.
    gametest::LogLines().clear();
    for (const char* initial : {"", "golden"})
    {
        SkeletonAnimation* bare = gametest::Create<SkeletonAnimation>();
        bare->Ctor();
        bare->initialSkinName = S(initial);
        bare->InitializeWithText(S("skeleton box\nbone lid\n"));
        EXPECT_EQ(bare->GetSkin(), nullptr);
    }
    for (const std::string& line : gametest::LogLines())
        EXPECT_EQ(line.find("no skin"), std::string::npos) << line;
}

// The tier's pull takes the bone itself far out of view at once, and the bone's own follower with it.
TEST_F(CollectionReward, APulledTiersBoneLeavesTheViewWithWhatFollowsIt)
{
    SkeletonAnimation* chest = Chest();
    TierCompletionDisplay* display = Display(chest);
    Collect(1);
    display->Refresh();
    gametest::StepCoroutines();
    EXPECT_TRUE(chest->HasBoneOverride(S("lid")));
    EXPECT_FALSE(chest->HasBoneOverride(S("lock")));
    EXPECT_NEAR(chest->GetBoneWorld(S("lid")).x, TierCompletionDisplay::kPulledX, 1e-2f);
    SkeletonBoneController* follower = (*display->m_tierBones)[0];
    follower->Apply();
    EXPECT_NEAR(follower->get_transform()->get_position().x, TierCompletionDisplay::kPulledX, 1e-2f);
}
} // namespace collection_reward_tests
