// The tap collectible on the game's test engine: the hanging motion it adds (its value, offset, pivot and
// anchor), which touch it tests (the last one that began this frame), and what a tap on it or on another
// object does.
#include <gtest/gtest.h>

#include <map>
#include <vector>

#include "engine/scripting/api/core/GameObject.h"
#include "engine/scripting/api/core/InternalCalls.h"
#include "engine/scripting/api/core/ParticleSystem.h"
#include "engine/scripting/api/core/Transform.h"
#include "engine/scripting/api/input/Input.h"
#include "engine/scripting/api/physics/Colliders.h"
#include "engine/scripting/api/physics/Physics.h"
#include "engine/scripting/api/rendering/Camera.h"
#include "engine/scripting/api/tests/ApiTestSupport.h"
#include "game/core/tests/GameTestNative.h"
#include "game/flow/ViewportController.h"
#include "game/level/HangingMotion.h"
#include "game/ui/GameData.h"
#include "game/ui/screens/TapCollectible.h"

namespace
{
namespace TE = TorvoEngine;
using TE::icall::Id;

// The tests run a TapCollectible on an engine whose transform, ray, cast and layer functions are
// replaced for the whole suite. A touch at some x becomes a ray starting at that x, and the cast
// looks the x up in s_colliders, so placing a collider under a finger means calling ColliderOf
// with the same number. The replacements have no captures and share their data through static
// members, which SetUp empties. Awake, Update and Collect are called by hand, and the results are
// read from the motion, the recorded masks and layers, and whether the item still exists.
class TapCollectibleTest : public testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        // Local positions are kept in a map under the native game object. Reading one that was
        // never set gives a zero vector, because the map creates the missing entry.
        gametest::ReplaceBody<Id::Transform_INTERNAL_set_localPosition>(
            [](TE::Transform* t, TE::Vector3* v) { s_local[gametest::NativeOf(t->get_gameObject())] = *v; });
        gametest::ReplaceBody<Id::Transform_INTERNAL_get_localPosition>(
            [](TE::Transform* t, TE::Vector3* v) { *v = s_local[gametest::NativeOf(t->get_gameObject())]; });
        // The ray starts at the screen point; the cast meets whichever collider sits at that x, if any.
        gametest::ReplaceBody<Id::Camera_INTERNAL_CALL_ScreenPointToRay>(
            [](TE::Camera*, TE::Vector3* screen, TE::Ray* ray)
            {
                // Only x matters to the replaced cast; the depth and direction merely complete the
                // ray.
                ray->m_Origin = TE::Vector3{screen->x, screen->y, -10.0f};
                ray->m_Direction = TE::Vector3{0.0f, 0.0f, 1.0f};
            });
        gametest::ReplaceBody<Id::Physics_INTERNAL_CALL_Internal_Raycast>(
            [](TE::Vector3* origin, TE::Vector3*, TE::RaycastHit* hit, float, int32_t mask,
               TE::QueryTriggerInteraction) -> int32_t
            {
                // Recorded before the lookup, so the list counts every cast, including those that
                // hit nothing.
                s_masks.push_back(mask);
                // An exact float lookup. It works because the x of the touch reaches the ray
                // unchanged, so 100.0f finds the collider stored at 100.0f.
                auto found = s_colliders.find(origin->x);
                if (found == s_colliders.end())
                    return 0;
                hit->m_Collider = found->second;
                return 1;
            });
        // Every layer name and every object answers 9, so all objects share one layer and a mask
        // for it must be 1 << 9, which is 512.
        gametest::ReplaceBody<Id::LayerMask_NameToLayer>([](rt::String*) -> int32_t { return 9; });
        gametest::ReplaceBody<Id::GameObject_get_layer>([](TE::GameObject*) -> int32_t { return 9; });
        // Only notes the request: the layer read back stays 9 whatever is set.
        gametest::ReplaceBody<Id::GameObject_set_layer>([](TE::GameObject*, int32_t layer)
                                                        { s_layers.push_back(layer); });
        // No collider belongs to a rigidbody, so a hit leads to the collider's own object.
        gametest::ReplaceBody<Id::Collider_get_attachedRigidbody>([](TE::Collider*) -> TE::Rigidbody*
                                                                  { return nullptr; });
    }
    static void TearDownTestSuite() { gametest::PutBackBodies(); }
    void SetUp() override
    {
        gametest::ResetEngine();
        // The keys and colliders are plain pointers into the engine that was just reset, so the
        // maps must not keep them.
        s_local.clear();
        s_colliders.clear();
        s_masks.clear();
        s_layers.clear();
        ViewportController::s_worldCamera = gametest::Create<TE::Camera>();
        m_item = gametest::Create<TapCollectible>();
        m_item->get_transform()->set_position(TE::Vector3{3.0f, 4.0f, 5.0f});
        m_item->m_motionValue = 0.75f;
    }
    void TearDown() override
    {
        GameBehaviour::s_gameData = nullptr;
        ViewportController::s_worldCamera = nullptr;
        gametest::ResetEngine();
    }
    // Adds a box collider to the owner's object and makes the replaced cast hit it at x = atX. A
    // second collider at the same x would take the place of the first.
    TE::Collider* ColliderOf(TE::Component* owner, float atX)
    {
        auto* collider =
            static_cast<TE::Collider*>(gametest::AddSibling(owner, rt::ClassOf<TE::BoxCollider>()));
        s_colliders[atX] = collider;
        return collider;
    }
    static TE::Touch Touch(float x, TE::TouchPhase phase)
    {
        TE::Touch t{};
        t.m_Position = TE::Vector2{x, 0.0f};
        t.m_Phase = phase;
        return t;
    }
    // Asks the engine whether the object still exists; the C++ pointer stays non-null after the
    // object is destroyed.
    bool Alive() { return TE::Object::op_Implicit(m_item->get_gameObject()); }

    static inline std::map<gametest::NativeObject*, TE::Vector3> s_local;
    static inline std::map<float, TE::Collider*> s_colliders;
    static inline std::vector<int32_t> s_masks;
    static inline std::vector<int32_t> s_layers;
    TapCollectible* m_item = nullptr;
};

TEST_F(TapCollectibleTest, ItHangsFromANewPivotBelowItOrFromTheOneItIsGiven)
{
    m_item->Awake();
    HangingMotion* motion = m_item->m_motion;
    ASSERT_NE(motion, nullptr);
    // The value SetUp gave the item, handed on to the motion that Awake added.
    EXPECT_EQ(motion->m_value, 0.75f);
    EXPECT_EQ(motion->m_offset.y, -0.5f);
    EXPECT_EQ(motion->m_offset.z, 1.1f);
    ASSERT_NE(motion->m_pivot, nullptr);
    EXPECT_EQ(rt::StringToUtf8(motion->m_pivot->get_gameObject()->get_name()), TapCollectible::kPivotName);
    EXPECT_EQ(motion->m_pivot->get_parent(), m_item->get_transform());
    // The new pivot is a child of the item, so this is its height relative to the item: 2.5 below
    // it.
    EXPECT_EQ(s_local[gametest::NativeOf(motion->m_pivot->get_gameObject())].y, -2.5f);

    // A second item at the same place, this time with a pivot assigned before Awake, which must be
    // used as it is and not replaced.
    auto* other = gametest::Create<TapCollectible>();
    other->get_transform()->set_position(TE::Vector3{3.0f, 4.0f, 5.0f});
    auto* pivot = rt::NewObject<TE::GameObject>(rt::StringNew("Hook"));
    pivot->get_transform()->set_position(TE::Vector3{1.0f, 1.0f, 1.0f});
    other->m_pivot = pivot->get_transform();
    other->Awake();
    EXPECT_EQ(other->m_motion->m_pivot, pivot->get_transform());
    // The item in the pivot's space, without its height.
    EXPECT_EQ(other->m_motion->m_anchor.x, 2.0f);
    EXPECT_EQ(other->m_motion->m_anchor.y, 0.0f);
    // Item (3, 4, 5) less pivot (1, 1, 1) is (2, 3, 4), as the pivot is neither turned nor scaled.
    // With the height set to zero the anchor is (2, 0, 4).
    EXPECT_EQ(other->m_motion->m_anchor.z, 4.0f);
}

TEST_F(TapCollectibleTest, OnlyTheLastTouchThatBeganIsCastAndOnlyAHitOnTheItemCollectsIt)
{
    ColliderOf(m_item, 100.0f);
    auto* front = gametest::Create<TapCollectible>();
    ColliderOf(front, 200.0f);

    // No touch began: nothing is cast.
    gametest::Engine().touches = {Touch(100.0f, TE::TouchPhase::Moved)};
    // The finger lies right over the item's collider, so only its phase can be the reason that no
    // ray is cast.
    m_item->Update();
    EXPECT_TRUE(s_masks.empty());

    // Two touches began: the later, on another object of the layer, is the one tested.
    gametest::Engine().touches = {Touch(100.0f, TE::TouchPhase::Began), Touch(200.0f, TE::TouchPhase::Began)};
    m_item->Update();
    // Two touches but a single cast: the first is not tried as a fallback, or the item at x = 100
    // would have been collected.
    ASSERT_EQ(s_masks.size(), 1u);
    EXPECT_EQ(s_masks[0], 1 << 9);
    EXPECT_TRUE(Alive());

    // The same two touches in the opposite order. Now the item's touch is the last one, so the
    // order alone decides the outcome.
    gametest::Engine().touches = {Touch(200.0f, TE::TouchPhase::Began), Touch(100.0f, TE::TouchPhase::Began)};
    m_item->Update();
    EXPECT_FALSE(Alive()) << "the tap on the item collects it";
    gametest::Engine().touches.clear();
}
TEST_F(TapCollectibleTest, ACollectionPlaysACopyOfTheCollectEffectWhereTheItemWas)
{
    auto* data = gametest::Create<GameData>();
    // The original effect is itself a live object in this engine, so the search below meets it
    // along with the copy and has to skip it.
    data->m_collectEffect = gametest::Create<TE::ParticleSystem>()->get_gameObject();
    GameBehaviour::s_gameData = data;
    // The engine's clone counter is compared with its value before the call, so earlier clones do
    // not matter.
    const int clonesBefore = gametest::Engine().clones;
    ASSERT_EQ(apitest::Raised([&] { m_item->Collect(); }), "no exception");
    EXPECT_EQ(gametest::Engine().clones, clonesBefore + 1);
    TE::ParticleSystem* played = nullptr;
    rt::Array<TE::ParticleSystem*>* systems = TE::Object::FindObjectsOfType<TE::ParticleSystem>();
    for (int32_t i = 0; i < systems->Length(); ++i)
        if ((*systems)[i]->get_gameObject() != data->m_collectEffect)
            played = (*systems)[i];
    ASSERT_NE(played, nullptr);
    EXPECT_TRUE(played->get_isPlaying());
    // The item stood at x = 3 and z = 5; the height of the copy is not checked here.
    EXPECT_EQ(played->get_transform()->get_position().x, 3.0f);
    EXPECT_EQ(played->get_transform()->get_position().z, 5.0f);
    // Without this check the loop below would pass even if no layer had been set at all.
    EXPECT_FALSE(s_layers.empty());
    for (int32_t layer : s_layers)
        EXPECT_EQ(layer, 9) << "the effect takes the item's layer";
    EXPECT_FALSE(Alive());
}
} // namespace
