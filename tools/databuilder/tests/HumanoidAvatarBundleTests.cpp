// The humanoid bundle (samples/humanoid.txt) through the player's own start-up stages and first-scene
// load: the avatar the data builder wrote loads in its stored form and builds a valid human whose node IDs
// are the hashes of the bone objects' paths, and the animator of "Humanoid" maps through it, its human
// skeleton found bone by bone in the scene.
#include <gtest/gtest.h>

#include <string>

#include "engine/animation/animator/Animator.h"
#include "engine/animation/animator/Avatar.h"
#include "engine/animation/kinemor/HumanConstant.h"
#include "engine/animation/kinemor/HumanTraits.h"
#include "engine/animation/kinemor/Skeleton.h"
#include "engine/animation/kinemor/Workspace.h"
#include "engine/core/utilities/DynamicArray.h"
#include "engine/core/utilities/Hash.h"
#include "engine/objects/GameObject.h"
#include "engine/objects/transform/Transform.h"
#include "tools/player/tests/PlayerBundleTestStartup.h"

namespace
{
std::string s_Scratch;

class PlayerEnvironment : public ::testing::Environment
{
public:
    void SetUp() override
    {
        ASSERT_TRUE(
            BuildSampleBundle(TORVO_SAMPLES "/humanoid.txt", s_Scratch, s_Scratch + "/databuilder.log"));
        ASSERT_NO_FATAL_FAILURE(StartPlayerUpToFirstScene(s_Scratch + "/Data", s_Scratch, nullptr));
        LoadFirstSceneEntry();
    }
    void TearDown() override { StopPlayerStages(); }
};

template <class T> T* FindObject(const char* name)
{
    dynamic_array<Object*, alignof(Object*)> found;
    Object::FindObjectsOfType(T::kClassID, found, true);
    for (Object* object : found)
        if (std::string(object->GetName()) == name)
            return static_cast<T*>(object);
    return nullptr;
}

// The path of `transform` below `root` ("" for the root itself).
std::string PathBelow(Transform& transform, Transform& root)
{
    std::string path;
    for (Transform* t = &transform; t != nullptr && t != &root; t = t->GetParent())
        path = path.empty() ? std::string(t->GetName()) : std::string(t->GetName()) + "/" + path;
    return path;
}

TEST(HumanoidAvatarBundle, TheStoredHumanoidLoadsAndItsAnimatorMapsThroughIt)
{
    Avatar* avatar = FindObject<Avatar>("Hero");
    ASSERT_NE(avatar, nullptr);
    const kinemor::AvatarConstant* constant = avatar->GetAvatarConstant();
    ASSERT_NE(constant, nullptr) << "the loaded avatar built no constant";
    ASSERT_NE(constant->m_Human, nullptr);
    EXPECT_TRUE(kinemor::IsHumanConstantValid(constant->m_Human));
    const kinemor::Skeleton* skeleton = constant->m_AvatarSkeleton;
    ASSERT_EQ(skeleton->m_NodeCount, uint32_t(kinemor::kHumanBoneCount + 1));

    GameObject* humanoid = FindObject<GameObject>("Humanoid");
    ASSERT_NE(humanoid, nullptr);
    Transform& root = *humanoid->GetTransform();
    for (int b = 0; b < kinemor::kHumanBoneCount; ++b)
    {
        GameObject* bone = FindObject<GameObject>(kinemor::BoneName(b));
        ASSERT_NE(bone, nullptr) << kinemor::BoneName(b);
        const std::string path = PathBelow(*bone->GetTransform(), root);
        const int32_t node = constant->m_Human->m_HumanBoneIndex[b];
        ASSERT_GE(node, 0) << kinemor::BoneName(b);
        EXPECT_EQ(skeleton->m_IDs.Get()[node], CRC32(path.data(), path.size())) << path;
    }

    Animator* animator = humanoid->QueryComponent<Animator>();
    ASSERT_NE(animator, nullptr);
    EXPECT_EQ(animator->GetAvatar(), avatar);
    EXPECT_EQ(animator->GetAvatarConstant(), constant);
}
} // namespace

constexpr char kScratchTemplate[] = "/tmp/torvo-humanoid-bundle-XXXXXX";

TORVO_ENGINE_TEST_STARTUP()
{
    return PlayerBundleTestStartup<PlayerEnvironment, &s_Scratch, kScratchTemplate>();
}
