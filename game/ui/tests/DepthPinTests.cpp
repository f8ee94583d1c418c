// The depth pin: one unit in front of the world origin's depth in its parent's space; nothing without a
// parent.
#include <gtest/gtest.h>

#include <map>

#include "engine/scripting/api/core/InternalCalls.h"
#include "engine/scripting/api/core/Transform.h"
#include "game/core/tests/GameTestNative.h"
#include "game/ui/DepthPin.h"

namespace depth_pin_tests
{
namespace TE = TorvoEngine;
using TE::icall::Id;

std::map<gametest::NativeObject*, TE::Vector3> g_local;

TEST(DepthPins, StandOneUnitBeforeTheOriginInTheParentsSpace)
{
    g_local.clear();
    gametest::ReplaceBody<Id::Transform_INTERNAL_set_localPosition>(
        [](TE::Transform* t, TE::Vector3* v) { g_local[gametest::NativeOf(t->get_gameObject())] = *v; });
    // The parent sits at z = 4: the world origin is at z = -4 in its space.
    gametest::ReplaceBody<Id::Transform_INTERNAL_CALL_InverseTransformPoint>(
        [](TE::Transform*, TE::Vector3* point, TE::Vector3* out) {
            *out = TE::Vector3{point->x, point->y, point->z - 4.0f};
        });
    auto* alone = gametest::Create<DepthPin>();
    alone->Awake();
    alone->LateUpdate();
    EXPECT_TRUE(g_local.empty()) << "no parent: nothing";
    auto* parent = gametest::Create<DepthPin>();
    auto* pin = gametest::Create<DepthPin>();
    gametest::Place(pin, "pin", parent);
    pin->Awake();
    pin->LateUpdate();
    const TE::Vector3 at = g_local[gametest::NativeOf(pin->get_gameObject())];
    EXPECT_EQ(at.x, 0.0f);
    EXPECT_EQ(at.y, 0.0f);
    EXPECT_EQ(at.z, -5.0f);
    gametest::ResetEngine();
}
} // namespace depth_pin_tests
