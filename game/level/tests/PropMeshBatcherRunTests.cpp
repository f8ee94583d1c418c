// The prop mesh batcher on the player's engine: a circular and a cone prop give three visuals with their
// backing objects, six bones and one two-sub-mesh mesh whose vertices are the visuals' discs and cone,
// each bound to its own bone; the props are initialised with the bones and radii the batcher gives them;
// the discs keep radius 1 whatever the batcher sets; a scene without props gives an empty mesh of two
// sub-meshes; every frame the visuals follow their props; a second build replaces the visuals; the
// director's rebuild runs a frame later or at once.
#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "engine/objects/BehaviourManager.h"
#include "engine/interfaces/TimeManager.h"
#include "engine/scripting/api/core/GameObject.h"
#include "engine/scripting/api/core/Transform.h"
#include "engine/scripting/api/math/Quaternion.h"
#include "engine/scripting/api/physics/Colliders.h"
#include "engine/scripting/api/rendering/Mesh.h"
#include "engine/scripting/api/rendering/Renderer.h"
#include "game/level/KeyListRequest.h"
#include "game/level/LevelPropDirector.h"
#include "game/level/PropController.h"
#include "game/level/PropMeshBatcher.h"
#include "game/ui/PropTriggerHandler.h"
#include "game/vehicle/tests/PhysicsRunWorld.h"

namespace
{
namespace TE = TorvoEngine;

class PropBatch : public testing::Test
{
protected:
    void SetUp() override
    {
        m_world.emplace();
        m_world->time->ResetTime(true);
        PropMeshBatcher::s_instance = nullptr;
        LevelPropDirector::s_instance = nullptr;
        // The three prefabs, kept out of the scene's props.
        m_prefabs = Make("Prefabs");
        m_prefabs->SetActive(false);
        m_disc = Visual<PropDiscVisual>("Disc");
        m_cone = Visual<PropConeVisual>("Cone");
        m_backing = Make("Backing", m_prefabs->get_transform());
        m_backing->AddComponent<TE::MeshFilter>()->set_sharedMesh(rt::NewObject<TE::Mesh>());
    }
    void TearDown() override
    {
        for (auto it = m_made.rbegin(); it != m_made.rend(); ++it)
            if (TE::Object::op_Implicit(*it))
                TE::Object::DestroyImmediate(*it);
        PropMeshBatcher::s_instance = nullptr;
        LevelPropDirector::s_instance = nullptr;
        m_world.reset();
    }
    TE::GameObject* Make(const char* name, TE::Transform* parent = nullptr)
    {
        m_made.push_back(rt::NewObject<TE::GameObject>(rt::StringNew(name)));
        if (parent != nullptr)
            m_made.back()->get_transform()->SetParent(parent, false);
        return m_made.back();
    }
    template <class V> TE::GameObject* Visual(const char* name)
    {
        TE::GameObject* go = Make(name, m_prefabs->get_transform());
        go->AddComponent<TE::MeshFilter>()->set_sharedMesh(rt::NewObject<TE::Mesh>());
        go->AddComponent<V>();
        return go;
    }
    PropController* Prop(int32_t shape, TE::Vector3 at, float size)
    {
        TE::GameObject* go = Make(shape == PropController::kCone ? "Cone prop" : "Disc prop");
        go->get_transform()->set_position(at);
        auto* prop = go->AddComponent<PropController>();
        prop->m_shape = shape;
        prop->m_size = size;
        prop->m_segments = 12;
        prop->m_useColliders = true;
        return prop;
    }
    PropMeshBatcher* Batcher()
    {
        TE::GameObject* go = Make("Batcher");
        auto* batcher = go->AddComponent<PropMeshBatcher>();
        batcher->m_discPrefab = m_disc;
        batcher->m_conePrefab = m_cone;
        batcher->m_backingPrefab = m_backing;
        return batcher;
    }
    void Frame() { game_test::StepScriptsAndPhysics(m_world->clock); }

    std::optional<game_test::PhysicsRunWorld> m_world;
    std::vector<TE::GameObject*> m_made;
    TE::GameObject* m_prefabs = nullptr;
    TE::GameObject* m_disc = nullptr;
    TE::GameObject* m_cone = nullptr;
    TE::GameObject* m_backing = nullptr;
};

TEST_F(PropBatch, ACircularAndAConePropGiveThreeVisualsSixBonesAndOneTwoPartMesh)
{
    PropController* disc = Prop(PropController::kCircle, TE::Vector3{2, 1, 0}, 1.5f);
    PropController* cone = Prop(PropController::kCone, TE::Vector3{-3, 0, 0}, 2.0f);
    PropMeshBatcher* batcher = Batcher();
    batcher->Build();

    ASSERT_EQ(batcher->m_props->get_Count(), 2);
    ASSERT_EQ(batcher->m_visuals->get_Count(), 3) << "the cone's second disc and its cone, and the disc";
    TE::Mesh* mesh = batcher->get_Mesh();
    ASSERT_NE(mesh, nullptr);
    EXPECT_EQ(mesh->get_subMeshCount(), 2);
    // Discs of 12 segments: 13 vertices each, 36 indices; the cone: 14 vertices; the backings the same.
    EXPECT_EQ(mesh->get_vertexCount(), 2 * (13 + 13 + 14));
    EXPECT_EQ(mesh->GetTriangles(0)->Length(), 3 * 36);
    EXPECT_EQ(mesh->GetTriangles(1)->Length(), 3 * 36);
    // The vertices in order of the visuals and then of their backings, each visual's triangles within its
    // own vertices (sub-mesh 0 the visuals, 1 the backings).
    const int32_t counts[6] = {13, 14, 13, 13, 14, 13};
    int32_t first = 0;
    for (int32_t part = 0; part < 6; ++part)
    {
        rt::Array<int32_t>* indices = mesh->GetTriangles(part / 3);
        for (int32_t t = 0; t < 36; ++t)
        {
            const int32_t index = (*indices)[(part % 3) * 36 + t];
            EXPECT_GE(index, first) << "part " << part;
            EXPECT_LT(index, first + counts[part]) << "part " << part;
        }
        first += counts[part];
    }
    // The disc prop: its bone the visual, scaled to its size; the disc itself stays of radius 1.
    PropDiscVisual* discVisual = batcher->m_visuals->get_Item(2);
    EXPECT_EQ(disc->m_mainBone, discVisual->get_transform());
    EXPECT_EQ(discVisual->m_radius, 1.0f);
    EXPECT_EQ(disc->m_mainBone->get_localScale().x, 1.5f);
    EXPECT_FLOAT_EQ(disc->m_activeRadius, 1.5f + 0.3f);
    // The cone prop: its cone and its second disc (radius 0.5 + 0.5 first, then the cone's own reach).
    auto* coneVisual = rt::As<PropConeVisual>(batcher->m_visuals->get_Item(1));
    ASSERT_NE(coneVisual, nullptr);
    EXPECT_EQ(cone->m_mainBone, coneVisual->get_transform());
    EXPECT_EQ(cone->m_secondBone, batcher->m_visuals->get_Item(0)->get_transform());
    EXPECT_EQ(cone->m_secondBone->get_localScale().x, 0.5f);
    EXPECT_FLOAT_EQ(cone->m_activeRadius, coneVisual->m_activeRadius);
    EXPECT_FLOAT_EQ(cone->m_colliderCenter.y, (2.0f + 0.5f) * 0.5f);
    // Both props initialised: each has its collider child with its trigger handler.
    for (PropController* prop : {disc, cone})
        EXPECT_NE(prop->m_triggerHandler, nullptr);
    EXPECT_EQ(batcher->m_renderer->get_sharedMaterials()->Length(), 2);
}

TEST_F(PropBatch, ASceneWithoutPropsGivesAnEmptyMeshOfTwoSubMeshes)
{
    PropMeshBatcher* batcher = Batcher();
    batcher->Build();
    TE::Mesh* mesh = batcher->get_Mesh();
    ASSERT_NE(mesh, nullptr);
    EXPECT_EQ(mesh->get_subMeshCount(), 2);
    EXPECT_EQ(mesh->get_vertexCount(), 0);
    EXPECT_EQ(batcher->m_visuals->get_Count(), 0);
}

TEST_F(PropBatch, TheVisualsFollowTheirPropsAndASecondBuildReplacesThem)
{
    PropController* disc = Prop(PropController::kCircle, TE::Vector3{2, 1, 0}, 1.5f);
    PropMeshBatcher* batcher = Batcher();
    batcher->Build();
    disc->get_transform()->set_position(TE::Vector3{4, -2, 7});
    disc->get_transform()->set_rotation(TE::Quaternion::Euler(TE::Vector3{0, 0, 30}));
    batcher->FollowProps();
    PropDiscVisual* v = batcher->m_visuals->get_Item(0);
    const TE::Vector3 p = v->get_transform()->get_position();
    EXPECT_FLOAT_EQ(p.x, 4.0f);
    EXPECT_FLOAT_EQ(p.y, -2.0f);
    EXPECT_NEAR(p.z, 0.0f, 1e-5f) << "the visual keeps its own z";
    EXPECT_NEAR(v->get_transform()->get_eulerAngles().z, 30.0f, 1e-3f);
    TE::Transform* backing = v->m_backing->get_transform();
    EXPECT_NEAR(backing->get_position().z, p.z + 0.5f, 1e-5f);
    EXPECT_NEAR(backing->get_localScale().x, 1.5f + 0.3f, 1e-5f) << "the disc's scale and its margin";

    // A second build: the old visuals go (at the end of the frame), new ones follow the same prop.
    TE::Transform* root = batcher->m_root->get_transform();
    batcher->Build();
    Frame();
    Frame();
    EXPECT_EQ(root->get_childCount(), 2) << "one visual and its backing";
    EXPECT_EQ(batcher->m_visuals->get_Count(), 1);
    EXPECT_EQ(disc->m_mainBone, batcher->m_visuals->get_Item(0)->get_transform());
}

// Moved from the unit tests when the batcher became real: a rebuild request asks the director for a
// deferred rebuild, which the batcher runs one frame after the request starts, once.
TEST_F(PropBatch, TheDirectorsRebuildRunsAFrameLaterOnceOrAtOnce)
{
    // Without a director a request does nothing.
    Make("Request")->AddComponent<PropRebuildRequest>();
    Frame();
    PropMeshBatcher* batcher = Batcher();
    auto* director = batcher->get_gameObject()->AddComponent<LevelPropDirector>();
    EXPECT_EQ(LevelPropDirector::get_Instance(), director);
    Frame(); // the batcher's own first build on start
    const int32_t builds = batcher->m_builds;
    EXPECT_EQ(builds, 1);
    director->RebuildProps(true);
    EXPECT_EQ(batcher->m_builds, builds) << "deferred";
    Frame();
    Frame();
    EXPECT_EQ(batcher->m_builds, builds + 1);
    Frame();
    EXPECT_EQ(batcher->m_builds, builds + 1);
    director->RebuildProps(false);
    EXPECT_EQ(batcher->m_builds, builds + 2) << "at once";
}
} // namespace
