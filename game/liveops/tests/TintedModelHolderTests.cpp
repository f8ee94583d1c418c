// The model holder: a model shown twice leaves one model under the holder, in the holder's layer;
// clearing removes it.
#include <gtest/gtest.h>

#include "engine/scripting/api/core/GameObject.h"
#include "engine/scripting/api/core/InternalCalls.h"
#include "engine/scripting/api/core/Transform.h"
#include "game/core/tests/GameTestNative.h"
#include "game/liveops/TintedModelHolder.h"

namespace
{
namespace TE = TorvoEngine;
using Id = TE::icall::Id;

// The layer from the latest set_layer call on whichever object; -1 means no call yet.
int32_t g_lastLayer = -1;

class TintedModelHolderTest : public testing::Test
{
protected:
    void SetUp() override
    {
        gametest::ResetEngine();
        g_lastLayer = -1;
        // Sends the plain clone through the Instantiate overload with a position and rotation, at
        // the origin and with the identity quaternion.
        gametest::ReplaceBody<Id::Object_Internal_CloneSingle>(
            [](TE::Object* original) -> TE::Object*
            { return TE::Object::Instantiate(original, TE::Vector3{}, TE::Quaternion{0, 0, 0, 1}); });
        gametest::ReplaceBody<Id::Transform_INTERNAL_set_localPosition>([](TE::Transform*, TE::Vector3*) {});
        gametest::ReplaceBody<Id::Transform_INTERNAL_set_localScale>([](TE::Transform*, TE::Vector3*) {});
        gametest::ReplaceBody<Id::Transform_INTERNAL_set_localRotation>([](TE::Transform*, TE::Quaternion*) {});
        // Every object reports layer 9, so a 9 arriving in set_layer shows that a layer was read
        // and passed on.
        gametest::ReplaceBody<Id::GameObject_get_layer>([](TE::GameObject*) -> int32_t { return 9; });
        gametest::ReplaceBody<Id::GameObject_set_layer>([](TE::GameObject*, int32_t layer) { g_lastLayer = layer; });
    }
    void TearDown() override
    {
        gametest::PutBackBodies();
        gametest::ResetEngine();
    }
};

TEST_F(TintedModelHolderTest, ShowingTwiceLeavesOneModel)
{
    auto* holder = gametest::Create<TintedModelHolder>();
    TE::GameObject* prefab = gametest::Create<TintedModelHolder>()->get_gameObject();
    holder->ShowModel(prefab);
    TE::GameObject* first = holder->m_instance;
    ASSERT_FALSE(TE::Object::RtIsNull(first));
    EXPECT_EQ(g_lastLayer, 9) << "the holder's layer";
    holder->ShowModel(prefab);
    // The pointer itself has not changed; RtIsNull reports the engine object behind it as
    // destroyed.
    EXPECT_TRUE(TE::Object::RtIsNull(first)) << "the earlier model is gone";
    // Counted straight after the call with no frame in between: the old model must have left the
    // holder by the time ShowModel returns, or the count would be 2.
    EXPECT_EQ(holder->get_transform()->get_childCount(), 1);
    holder->ClearModel();
    EXPECT_EQ(holder->get_transform()->get_childCount(), 0);
}
} // namespace
