// The scenery on the real engine, started and updated by the engine's own frame: the parallax layers
// found by their tags and moved with the driving object, and a path's fill and outline meshes built
// onto child objects with the engine's meshes and renderers.
#include <gtest/gtest.h>

#include <vector>

#include "engine/objects/BehaviourManager.h"
#include "engine/objects/DestroyObject.h"
#include "engine/objects/TagManager.h"
#include "engine/interfaces/TimeManager.h"
#include "engine/player/bindings/tests/BindingsTestSupport.h"
#include "engine/scripting/api/core/Application.h"
#include "engine/scripting/api/core/Transform.h"
#include "engine/scripting/api/math/Random.h"
#include "engine/scripting/api/rendering/Material.h"
#include "engine/scripting/api/rendering/Mesh.h"
#include "engine/scripting/api/rendering/Renderer.h"
#include "game/scenery/BezierPath.h"
#include "game/scenery/Parallax.h"
#include "game/scenery/PathMesh.h"
#include "game/scenery/SceneryConstants.h"
#include "game/scenery/Showcase.h"
#include "game/ui/GameData.h"
#include "game/vehicle/PartFactory.h"
#include "game/vehicle/contraption/Contraption.h"
#include "game/vehicle/parts/BasePart.h"

namespace
{
namespace TE = TorvoEngine;
using TE::Vector3;

// Make records each object in m_made and TearDown destroys what is left, so a test may destroy its
// own objects first and an assertion that ends a test early leaves none of them behind.
class SceneryOnEngine : public testing::Test
{
protected:
    void TearDown() override
    {
        // The list may still hold objects that the test or the components have destroyed, such as
        // the far layer or the dismantled vehicle. op_Implicit is false for those, so only
        // survivors are destroyed.
        for (TE::GameObject* go : m_made)
            if (TE::Object::op_Implicit(go))
                TE::Object::DestroyImmediate(go);
    }
    TE::GameObject* Make(const char* name, Vector3 at)
    {
        m_made.push_back(rt::NewObject<TE::GameObject>(rt::StringNew(name)));
        m_made.back()->get_transform()->set_position(at);
        return m_made.back();
    }
    static float X(TE::GameObject* go) { return go->get_transform()->get_position().x; }
    // One frame with the late pass the player's loop runs after the updates.
    static void Frame()
    {
        bindtest::RunFrame();
        GetLateBehaviourManager().Run();
    }
    rt::Frame m_frame;
    std::vector<TE::GameObject*> m_made;
};

TEST_F(SceneryOnEngine, TaggedLayersFollowTheDrivingObjectByTheirFactors)
{
    TagManager* tags = GetTagManagerPtr();
    ASSERT_NE(tags, nullptr);
    const char* names[] = {game::scenery::kParallaxTagA,   game::scenery::kParallaxTagB,
                           game::scenery::kParallaxTagC,   game::scenery::kParallaxTagD,
                           game::scenery::kParallaxTagFar, game::scenery::kParallaxTagForeground};
    // The tags must be registered before set_tag uses their names. The ids run from 100 to 105
    // above the first user tag; the dismantling test takes 200 in the same manager, so the two do
    // not collide.
    for (int i = 0; i < 6; ++i)
        tags->RegisterTag(kFirstUserTag + 100 + i, names[i]);
    TE::GameObject* a = Make("A", Vector3{3, 1, 0});
    TE::GameObject* far = Make("Far", Vector3{0, 1, 0});
    TE::GameObject* front = Make("Front", Vector3{0, 1, 0});
    a->set_tag(rt::StringNew(game::scenery::kParallaxTagA));
    far->set_tag(rt::StringNew(game::scenery::kParallaxTagFar));
    front->set_tag(rt::StringNew(game::scenery::kParallaxTagForeground));
    TE::GameObject* driver = Make("Driver", Vector3{});
    // The layers already carry their tags here, because the component fills its sets by looking
    // the tags up. Set A must then hold exactly the one object tagged for it.
    auto* parallax = driver->AddComponent<ParallaxBackground>();
    ASSERT_NE(parallax, nullptr);
    Frame(); // the engine starts the component
    ASSERT_NE(parallax->m_setA, nullptr);
    EXPECT_EQ(parallax->m_setA->Length(), 1);
    // Four steps of 2.5 take the driver from x = 0 to 10, with a frame after each step, so the
    // layers' small moves have to add up to the full distance.
    for (int step = 1; step <= 4; ++step)
    {
        driver->get_transform()->set_position(Vector3{2.5f * static_cast<float>(step), 0, 0});
        Frame();
    }
    // With the driver 10 further on, the tag A layer goes from 3 to 10 (factor 0.7), the far layer
    // from 0 to 10 (factor 1) and the foreground from 0 to -4 (factor -0.4, against the driver).
    EXPECT_FLOAT_EQ(X(a), 10.0f);
    EXPECT_FLOAT_EQ(X(far), 10.0f);
    EXPECT_FLOAT_EQ(X(front), -4.0f);
    // A layer object destroyed later is dropped and the others go on moving.
    TE::Object::DestroyImmediate(far);
    driver->get_transform()->set_position(Vector3{20, 0, 0});
    Frame();
    // The driver went another 10 units, so this layer adds 0.7 * 10 to its 10. The far set shrinks
    // during the same frame.
    EXPECT_FLOAT_EQ(X(a), 17.0f);
    EXPECT_EQ(parallax->m_farSet->Length(), 0);
}

TEST_F(SceneryOnEngine, APathBuildsItsFillAndOutlineMeshes)
{
    TE::GameObject* hill = Make("Hill", Vector3{});
    auto* holder = hill->AddComponent<BezierPathComponent>();
    auto* builder = hill->AddComponent<PathMeshBuilder>();
    ASSERT_NE(holder, nullptr);
    ASSERT_NE(builder, nullptr);
    holder->segments = 4;
    holder->path = rt::NewObject<BezierPath>();
    // The nodes go up the left side, across the top and down the right side. The path is not
    // closed, so the bottom edge from (1, 0) back to (0, 0) has no outline.
    for (Vector3 p : {Vector3{0, 0, 0}, Vector3{0, 1, 0}, Vector3{1, 1, 0}, Vector3{1, 0, 0}})
        holder->path->AddNode(p, Vector3{});
    // The material is only compared by identity below, so it needs no shader. It is not a game
    // object in m_made, so the test destroys it itself at the end.
    auto* outline = rt::NewObject<TE::Material>(static_cast<TE::Shader*>(nullptr));
    builder->outlineMaterial = outline;
    builder->outlineWidth = 0.1f;
    // Path, segments and outline settings are all in place before this call, which reaches the
    // builder on the same object and leaves the results in its fillObject and outlineObject.
    holder->RebuildMesh();

    ASSERT_TRUE(TE::Object::op_Implicit(builder->fillObject));
    EXPECT_EQ(builder->fillObject->get_transform()->get_parent(), hill->get_transform());
    TE::Mesh* fill = builder->fillObject->GetComponent<TE::MeshFilter>()->get_sharedMesh();
    ASSERT_NE(fill, nullptr);
    EXPECT_EQ(fill->get_vertexCount(), 4);
    EXPECT_EQ(fill->get_triangles()->Length(), 6); // a clockwise square: two ears
    EXPECT_EQ(rt::StringToUtf8(fill->get_name()), "Hill");

    ASSERT_TRUE(TE::Object::op_Implicit(builder->outlineObject));
    TE::Transform* holderOfOutline = builder->outlineObject->get_transform()->get_parent();
    // The outline hangs two levels below the fill: a holder under the fill object carries the 0.25
    // depth offset, and the outline object sits under that holder.
    EXPECT_FLOAT_EQ(holderOfOutline->get_localPosition().z, 0.25f);
    EXPECT_EQ(holderOfOutline->get_parent(), builder->fillObject->get_transform());
    TE::Mesh* strip = builder->outlineObject->GetComponent<TE::MeshFilter>()->get_sharedMesh();
    ASSERT_NE(strip, nullptr);
    EXPECT_EQ(strip->get_vertexCount(), 10); // 5 pairs for 4 segments of an open path
    // Each of the 4 segments is a quad of two triangles, so there are 8 triangles with 3 indices
    // each, 24 in all.
    EXPECT_EQ(strip->get_triangles()->Length(), 3 * 8);
    EXPECT_EQ(builder->outlineObject->GetComponent<TE::Renderer>()->get_sharedMaterial(), outline);

    // A dry run makes the object without a mesh; a path without nodes makes nothing.
    const MeshObject dry = PathMeshFactory::CreateFilledMesh(holder, hill->get_transform(), 0, true);
    ASSERT_TRUE(TE::Object::op_Implicit(dry.parent));
    EXPECT_EQ(dry.meshFilter->get_sharedMesh(), nullptr);
    EXPECT_TRUE(TE::Object::op_Implicit(dry.meshRenderer));
    TE::Object::DestroyImmediate(dry.parent);
    auto* empty = Make("Empty", Vector3{})->AddComponent<BezierPathComponent>();
    empty->path = rt::NewObject<BezierPath>();
    EXPECT_EQ(PathMeshFactory::CreateFilledMesh(empty, hill->get_transform(), 0, false).parent, nullptr);

    // Building again replaces the meshes' objects.
    TE::GameObject* first = builder->fillObject;
    // The old pointer is kept in first, so the test can see that the old fill object was really
    // destroyed and not just replaced in the field.
    holder->RebuildMesh();
    EXPECT_FALSE(TE::Object::op_Implicit(first));
    EXPECT_TRUE(TE::Object::op_Implicit(builder->fillObject));
    TE::Object::DestroyImmediate(outline);
}
// No particular order is expected, only that one seed repeats its order, so the test does not
// depend on the numbers the engine's generator yields.
TEST_F(SceneryOnEngine, TheLayoutsComeInTheSamePermutationForTheSameSeed)
{
    TE::GameObject* host = Make("Showcase", Vector3{});
    auto* showcase = host->AddComponent<ContraptionShowcase>();
    ASSERT_NE(showcase, nullptr);
    std::vector<TE::TextAsset*> assets;
    for (int i = 0; i < 3; ++i)
        assets.push_back(static_cast<TE::TextAsset*>(rt::ObjectNew(rt::ClassOf<TE::TextAsset>())));
    auto order = [&](int32_t seed)
    {
        // Shuffle works on the list in place. Without refilling it in the original order, the
        // second run would start from the first run's result and give another order for the same
        // seed.
        showcase->layouts->Clear();
        for (TE::TextAsset* a : assets)
            showcase->layouts->Add(a);
        // Seeding comes right before the shuffle so that no other draw can use up numbers in
        // between.
        TE::Random::InitState(seed);
        showcase->Shuffle();
        std::vector<int> out;
        for (int i = 0; i < 3; ++i)
            for (int k = 0; k < 3; ++k)
                if (showcase->layouts->get_Item(i) == assets[static_cast<size_t>(k)])
                    out.push_back(k);
        return out;
    };
    const std::vector<int> first = order(1234);
    ASSERT_EQ(first.size(), 3u);
    // Three indices from 0 to 2 that all differ can only be a permutation, so no layout was lost
    // or doubled.
    EXPECT_NE(first[0], first[1]);
    EXPECT_NE(first[1], first[2]);
    EXPECT_NE(first[0], first[2]);
    EXPECT_EQ(order(1234), first);
}

// Frames of exactly 1/60 s.
class SixtyHertz : public RealTimeClock
{
public:
    double GetTimeSinceStartup() override { return m_now; }
    // Time stands still until the test moves it on, which makes the frame counts below repeatable.
    double m_now = 0.0;
};

TEST_F(SceneryOnEngine, ADismantledVehicleLosesTwentyPartsASecond)
{
    SixtyHertz sixty;
    auto* clock = CreateObjectOfClass<TimeManager>();
    clock->SetClock(&sixty);
    clock->ResetTime(true);
    ::Object* savedClock = GetManagerFromContext(kTimeManager);
    // The test's own time manager stands in for the shared one, so the frame helper alone decides
    // how much time passes: it runs a frame, moves the clock by 1/60 s and updates the manager for
    // the next frame.
    SetManagerPtrInContext(kTimeManager, clock);
    auto frame = [&]
    {
        bindtest::RunFrame();
        sixty.m_now += 1.0 / 60.0;
        clock->Update();
    };
    frame();

    GetTagManagerPtr()->RegisterTag(kFirstUserTag + 200, "Contraption"); // the running vehicle's tag
    Contraption* vehicle = PartFactory::CreateVehiclePrefab();
    m_made.push_back(vehicle->get_gameObject());
    std::vector<BasePart*> parts;
    // Forty parts in one row are twice what a second of dismantling removes, so the count after
    // one second cannot be cut short by running out of parts.
    for (int32_t x = 0; x < 40; ++x)
    {
        BasePart* part = PartFactory::CreatePartTemplate(x == 0 ? 10 : 5);
        part->get_gameObject()->SetActive(true);
        vehicle->PlacePart(x, 0, part, false);
        parts.push_back(part);
    }
    vehicle->AssembleForRun();
    TE::GameObject* host = Make("ShowcaseVehicle", Vector3{});
    auto* dismantler = host->AddComponent<ShowcaseVehicle>();
    dismantler->gameData = host->AddComponent<GameData>();
    dismantler->contraption = vehicle;
    // There must be joints to begin with, or the zero expected once dismantling starts would prove
    // nothing.
    EXPECT_GT(vehicle->m_jointConnections->get_Count(), 0);
    dismantler->ScheduleRemoval(0.5f);
    int frames = 0;
    // The cap of 100 frames ends the loop even if dismantling never begins.
    while (!dismantler->dismantling && frames < 100)
    {
        frame();
        ++frames;
    }
    EXPECT_NEAR(frames, 31, 1);                             // past 0.5 s at 60 frames a second
    EXPECT_EQ(vehicle->m_jointConnections->get_Count(), 0); // the joints went first
    auto removed = [&]
    {
        int n = 0;
        // A removed part is moved far out along x. The row itself ends at x = 39, so 900 separates
        // the two groups clearly; destroyed parts are not counted.
        for (BasePart* p : parts)
            n += TE::Object::op_Implicit(p) && p->get_transform()->get_position().x > 900.0f ? 1 : 0;
        return n;
    };
    // Sixty frames make one second, hence about 20 parts. One part of tolerance covers rounding in
    // the summed frame times.
    for (int i = 0; i < 60; ++i)
        frame();
    EXPECT_NEAR(removed(), 20, 1);
    // The other 20 parts need about 60 more frames. The loop allows 90 and stops as soon as the
    // host object is gone.
    for (int i = 0; i < 90 && TE::Object::op_Implicit(host); ++i)
        frame();
    EXPECT_FALSE(TE::Object::op_Implicit(host));
    EXPECT_FALSE(TE::Object::op_Implicit(vehicle));

    // The saved manager goes back into the context before the test's own is deleted, otherwise the
    // context would point at a deleted object.
    SetManagerPtrInContext(kTimeManager, savedClock);
    ::Object::DeleteInstance(clock);
}
} // namespace
