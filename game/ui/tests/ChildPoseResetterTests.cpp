// The pose resetter on the test engine (local poses kept per object): the first apply saves and collapses
// (half a turn by the side of world x, a tenth of the size), the next restores before collapsing (no
// accumulation), world x of exactly 0 turns by -180, a child with its collider off is left alone; the
// language row builds the normal set without the fixed language and rebuilds only when the set changes.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "engine/scripting/api/core/GameObject.h"
#include "engine/scripting/api/core/InternalCalls.h"
#include "engine/scripting/api/core/Transform.h"
#include "engine/scripting/api/physics/Colliders.h"
#include "game/core/tests/GameTestClasses.h"
#include "game/core/tests/GameTestNative.h"
#include "game/ui/ChildPoseResetter.h"
#include "game/ui/LocalizationManager.h"

namespace child_pose_tests
{
namespace TE = TorvoEngine;
using TE::icall::Id;

// The local pose the replaced transform calls read and write. The defaults are the identity: no
// offset, no turn, size 1.
struct Pose
{
    TE::Vector3 position{0, 0, 0};
    TE::Quaternion rotation{0, 0, 0, 1};
    TE::Vector3 scale{1, 1, 1};
};
// Keyed by the native object, so every transform reference to one object reaches the same pose.
std::map<gametest::NativeObject*, Pose> g_poses;
// One switch for every collider, since the replaced get_enabled ignores which collider it is asked
// about.
bool g_colliderEnabled = true;

// Looking up an object that has no pose yet creates the identity pose, so a getter never fails.
// The reference stays valid while other poses are added, because a map does not move its elements.
Pose& PoseOf(TE::Transform* t)
{
    return g_poses[gametest::NativeOf(t->get_gameObject())];
}

class ChildPoseTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // The engine and the poses are cleared before the bodies are replaced, so each test starts
        // with no objects, no poses and colliders on.
        gametest::ResetEngine();
        g_poses.clear();
        g_colliderEnabled = true;
        gametest::ReplaceBody<Id::Transform_INTERNAL_get_localPosition>([](TE::Transform* t, TE::Vector3* out)
                                                                        { *out = PoseOf(t).position; });
        gametest::ReplaceBody<Id::Transform_INTERNAL_set_localPosition>([](TE::Transform* t, TE::Vector3* v)
                                                                        { PoseOf(t).position = *v; });
        gametest::ReplaceBody<Id::Transform_INTERNAL_get_localRotation>([](TE::Transform* t, TE::Quaternion* out)
                                                                        { *out = PoseOf(t).rotation; });
        gametest::ReplaceBody<Id::Transform_INTERNAL_set_localRotation>([](TE::Transform* t, TE::Quaternion* q)
                                                                        { PoseOf(t).rotation = *q; });
        gametest::ReplaceBody<Id::Transform_INTERNAL_get_localScale>([](TE::Transform* t, TE::Vector3* out)
                                                                     { *out = PoseOf(t).scale; });
        gametest::ReplaceBody<Id::Transform_INTERNAL_set_localScale>([](TE::Transform* t, TE::Vector3* v)
                                                                     { PoseOf(t).scale = *v; });
        gametest::ReplaceBody<Id::Quaternion_INTERNAL_CALL_AngleAxis>(
            [](float degrees, TE::Vector3* axis, TE::Quaternion* out)
            {
                // A quaternion holds half the angle, so degrees become radians with pi / 360. For
                // 180 degrees the sine is 1 and the cosine about 0, so the axis (0, 0, -1) gives z
                // = -1, and -180 degrees gives z = 1. The axis is used as it is and must have
                // length 1.
                const float half = degrees * 3.14159265f / 360.0f;
                const float s = std::sin(half);
                *out = TE::Quaternion{axis->x * s, axis->y * s, axis->z * s, std::cos(half)};
            });
        gametest::ReplaceBody<Id::Collider_get_enabled>([](TE::Collider*) -> int32_t { return g_colliderEnabled ? 1 : 0; });
    }
    void TearDown() override
    {
        // The replaced bodies are shared by the whole test program, so they must be put back or
        // later tests would read poses from this file's map.
        gametest::PutBackBodies();
        gametest::ResetEngine();
    }
    // Makes a named child under the parent with a known starting pose. Size 2 differs from both
    // the identity and the collapsed 0.1, so a check can tell an untouched child from a collapsed
    // one.
    TE::Transform* Child(TE::Component* parent, const char* name, float worldX)
    {
        auto* child = gametest::Create<gametest::Plain>();
        gametest::Place(child, name, parent);
        // The world position lives in the native object and the local pose in g_poses, and neither
        // follows the other. The side of the turn is decided from world x, so it has to be set
        // here as well.
        gametest::NativeOf(child->get_gameObject())->position = {worldX, 0, 0};
        PoseOf(child->get_transform()) = Pose{{worldX, 1, 2}, {0, 0, 0, 1}, {2, 2, 2}};
        return child->get_transform();
    }
};

TEST_F(ChildPoseTest, ApplySavesThenRestoresBeforeCollapsingByTheSideOfWorldX)
{
    auto* menu = gametest::Create<ChildPoseResetter>();
    menu->Ctor();
    TE::Transform* left = Child(menu, "Left", -3.0f);
    TE::Transform* middle = Child(menu, "Middle", 0.0f);
    // The last name has no child under the menu; Apply has to pass over it and still handle the
    // others.
    for (const char* name : {"Left", "Middle", "Missing"})
        menu->m_childNames->Add(rt::StringNew(name));
    // The second pass is the one that tests the restore. Turning an already turned child by
    // another 180 degrees would make a full turn, with z near 0 instead of 1 or -1.
    for (int pass = 0; pass < 2; ++pass)
    {
        menu->Apply();
        const struct
        {
            TE::Transform* child;
            float expectedZ; // the quaternion's z after the half turn about (0, 0, -1)
        } cases[] = {{left, -1.0f}, {middle, 1.0f}};
        for (const auto& c : cases)
        {
            const Pose& p = PoseOf(c.child);
            // The children start at size 2, so 0.1 means the size is set to a tenth, not
            // multiplied by it, which would give 0.2.
            EXPECT_FLOAT_EQ(p.scale.x, 0.1f) << pass;
            // A tolerance is needed because the angle goes through sine with a rounded pi.
            EXPECT_NEAR(p.rotation.z, c.expectedZ, 1e-5f) << pass << " a half turn, not two";
            EXPECT_FLOAT_EQ(p.position.y, 1.0f) << "the saved position restored";
        }
    }
    // Two passes over two children still leave two entries, so the second pass adds no further
    // ones.
    EXPECT_EQ(menu->m_savedPoses->get_Count(), 2) << "the missing child saves nothing";
}

TEST_F(ChildPoseTest, AChildWithItsColliderOffKeepsItsPose)
{
    auto* menu = gametest::Create<ChildPoseResetter>();
    menu->Ctor();
    TE::Transform* child = Child(menu, "Off", 4.0f);
    // The children of the test above have no collider and do collapse, so a missing collider does
    // not hold a child back; only one that is switched off does.
    gametest::AddSibling(child, rt::ClassOf<TE::BoxCollider>());
    menu->m_childNames->Add(rt::StringNew("Off"));
    g_colliderEnabled = false;
    menu->Apply();
    EXPECT_FLOAT_EQ(PoseOf(child).scale.x, 2.0f);
    // The child is passed over before its pose is saved, so a later apply has nothing to restore
    // for it.
    EXPECT_EQ(menu->m_savedPoses->get_Count(), 0);
}

TEST_F(ChildPoseTest, TheRowBuildsTheNormalSetAndRebuildsOnlyWhenTheSetChanges)
{
    // The prefabs are registered under the row's own prefix constant, so the row can find them by
    // the full resource name it builds.
    for (const char* name : {"ButtonFacebook", "ButtonTwitter", "ButtonMore", "ButtonLine"})
        gametest::Engine().resources[std::string(LanguageButtonRow::kPrefabPrefix) + name] = name;
    auto* row = gametest::Create<LanguageButtonRow>();
    row->Ctor();
    // No localization manager has been set up by this test yet, and the row then starts with the
    // normal set.
    row->Start();
    EXPECT_FALSE(row->m_alternativeSet);
    EXPECT_EQ(row->get_transform()->get_childCount(), 3);
    row->OnLanguageChanged(LanguageChangedEvent{rt::StringNew("fr")});
    EXPECT_EQ(row->get_transform()->get_childCount(), 3) << "still the normal set: nothing rebuilt";
    auto* localization = gametest::Create<LocalizationManager>();
    // The manager is given the language before the event is sent, so the two agree when the row
    // handles the change.
    localization->m_currentLanguage = rt::StringNew(LanguageButtonRow::kAlternativeLanguage);
    Singleton<LocalizationManager>::s_instance = localization;
    row->OnLanguageChanged(LanguageChangedEvent{rt::StringNew(LanguageButtonRow::kAlternativeLanguage)});
    EXPECT_TRUE(row->m_alternativeSet);
    // Counts only children that still exist, as childCount alone could include destroyed buttons
    // of the set that was replaced.
    int32_t live = 0;
    for (int32_t i = 0; i < row->get_transform()->get_childCount(); ++i)
        live += TE::Object::op_Implicit(row->get_transform()->GetChild(i)->get_gameObject()) ? 1 : 0;
    EXPECT_EQ(live, 2) << "the alternative set: two buttons";
    row->OnLanguageChanged(LanguageChangedEvent{rt::StringNew(LanguageButtonRow::kAlternativeLanguage)});
    EXPECT_TRUE(row->m_alternativeSet);
    // The instance is static and would outlive this test, leaving later tests with a manager from
    // an engine that has been reset. It is cleared before OnDestroy, which therefore runs with no
    // manager present.
    Singleton<LocalizationManager>::s_instance = nullptr;
    row->OnDestroy();
}
} // namespace child_pose_tests
