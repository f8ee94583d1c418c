// The avatar asset: made by its class, it holds the constant a test gives it, tells its users when that
// changes and when it goes away.
#include "engine/animation/animator/Avatar.h"
#include "engine/animation/kinemor/Workspace.h"
#include "engine/animation/tests/AnimationTestStartup.h"
#include "engine/objects/DestroyObject.h"
#include "engine/objects/PPtr.h"
#include <gtest/gtest.h>

namespace avatar_test
{
TEST(AvatarTest, AReferenceResolvesAndUsersHearOfChanges)
{
    Avatar* avatar = CreateObjectOfClass<Avatar>();
    ASSERT_NE(avatar, nullptr);
    avatar->SetName("Hero");
    const PPtr<Avatar> reference(avatar);
    EXPECT_EQ(static_cast<Avatar*>(reference), avatar);
    EXPECT_EQ(avatar->GetAvatarConstant(), nullptr);

    kinemor::AvatarConstant constant;
    DependentList users(nullptr);
    DependentList::LinkBothWays(avatar->GetUsers(), users);
    avatar->SetAvatarConstant(&constant);
    EXPECT_EQ(avatar->GetAvatarConstant(), &constant);
    EXPECT_EQ(users.GetCount(), 1);
    DestroyObject(avatar);
    // Its destruction dissolved the link.
    EXPECT_EQ(users.GetCount(), 0);
    EXPECT_EQ(static_cast<Avatar*>(reference), nullptr);
}
} // namespace avatar_test

TORVO_ENGINE_TEST_STARTUP()
{
    return animation_test::ClipClassesStartup();
}
