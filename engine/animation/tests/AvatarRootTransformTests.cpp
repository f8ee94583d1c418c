// The avatar root search over real transforms: Animator -> (Other -> Leg), (Root -> (Arm -> Hand), Leg).
#include <gtest/gtest.h>

#include "engine/objects/tests/support/EngineTestMain.h"

#include "engine/animation/animator/AvatarRootSearch.h"
#include "engine/objects/AddComponent.h"
#include "engine/objects/DestroyObject.h"
#include "engine/objects/GameObject.h"
#include "engine/objects/transform/Transform.h"

#include <cstring>
#include <vector>

namespace
{
const char* const kTransformOnly[] = {"Transform", nullptr};

Transform* MakeTransform(const char* name, Transform* parent)
{
    GameObject* gameObject = CreateGameObject(name, kTransformOnly);
    Transform* transform = gameObject->GetTransform();
    if (parent != nullptr)
        transform->SetParent(parent);
    return transform;
}

uint32_t Hash(const char* text)
{
    return CRC32(text, std::strlen(text));
}

TEST(AvatarRootTransformTest, FindsTheChildThatHoldsTheSkeleton)
{
    const std::vector<int32_t> parents{-1, 0, 1, 0};
    const std::vector<uint32_t> paths{Hash(""), Hash("Arm"), Hash("Arm/Hand"), Hash("Leg")};
    const std::vector<uint32_t> names{Hash("Root"), Hash("Arm"), Hash("Hand"), Hash("Leg")};
    const AvatarSkeletonView skeleton{4, parents.data(), paths.data(), names.data()};

    Transform* animator = MakeTransform("Animator", nullptr);
    Transform* other = MakeTransform("Other", animator);
    MakeTransform("Leg", other);
    Transform* root = MakeTransform("Root", animator);
    Transform* arm = MakeTransform("Arm", root);
    MakeTransform("Hand", arm);
    MakeTransform("Leg", root);

    EXPECT_EQ(FindAvatarRoot(skeleton, *animator, true), root);
    // Reduced to exposed transforms: Root's direct children are named like two skeleton nodes, Arm's like
    // one, Other's like one.
    EXPECT_EQ(FindAvatarRoot(skeleton, *animator, false), root);
    // Below Arm no skeleton path starts: none, and the animator keeps its own transform.
    EXPECT_EQ(FindAvatarRoot(skeleton, *arm, true), nullptr);

    DestroyObject(&animator->GetGameObject());
}
} // namespace

TORVO_ENGINE_TEST_STARTUP()
{
    EngineTestStartup startup;
    startup.registerClasses = [] { RegisterTransformClassCallbacks(); };
    return startup;
}
