// Mesh colliders on meshes made in code, with the physics module started as the player starts it:
// collision-data extraction and its messages, the shared cooked mesh under a plain scale and the
// private copy under a mirror, ray hits naming their triangle, the concave rules, cooked bytes
// through the module, and the vehicle driving on a mesh terrain.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "engine/core/utilities/CallbackArray.h"
#include "engine/objects/tests/support/LogCapture.h"
#include "engine/physics/IPhysics.h"
#include "engine/physics/MeshCooking.h"
#include "engine/physics/PhysicsModule.h"
#include "engine/core/math/Plane.h"
#include "engine/physics/PhysicsQueries.h"
#include "engine/physics/tests/PhysicsWorldFixture.h"
#include "engine/physics/tests/TestMeshes.h"
#include "engine/physics/tests/VehicleScene.h"
#include "engine/interfaces/ModuleInterfaces.h"

namespace
{
using namespace physics_test;
using namespace physx;
using objects_test::LogCapture;

// The physics module as the player's start-up makes it (it also cooks the meshes' shared meshes).
struct ModuleScope
{
    // RegisterPhysicsModule() runs each time a scope is built, but the initialize callbacks run
    // only while GetPhysicsModule() is still null, so a scope built when a module already exists
    // does not start it a second time.
    ModuleScope()
    {
        RegisterPhysicsModule();
        if (GetPhysicsModule() == nullptr)
            GetEngineInitCallbacks().initialize.Invoke();
    }
};

// The base world is built first, then the module, then the empty mesh list. The destructor body
// runs before any of these go away, so game objects and meshes are destroyed while the world and
// the module scope still exist.
struct MeshWorld : MessageWorld
{
    ModuleScope module;
    std::vector<Object*> meshes;
    ~MeshWorld()
    {
        // Game objects go before the meshes their colliders use, newest first. The list holds
        // instance IDs, so an object that is already gone looks up as null and is skipped.
        for (auto it = objects.rbegin(); it != objects.rend(); ++it)
            if (Object* o = Object::IDToPointer(*it))
                DestroyObject(o);
        // Emptied here so that the base class finds no stale IDs in its list when its own
        // destructor runs.
        objects.clear();
        for (Object* m : meshes)
            DestroyObject(m);
    }
    // Hands the mesh to this world, which destroys it through the raw pointer at the end, so a
    // test must not destroy a kept mesh itself. Returning the pointer lets the call wrap the
    // maker.
    Mesh* Keep(Mesh* mesh)
    {
        meshes.push_back(mesh);
        return mesh;
    }
    // Builds one collider object. By default there is no Rigidbody, so the collider stands alone;
    // with withBody the body is added before the collider.
    GameObject* MeshObject(const char* name, Mesh* mesh, Vector3f at, Vector3f scale, bool convex,
                           bool withBody = false)
    {
        std::vector<const char*> components = {"Transform"};
        if (withBody)
            components.push_back("Rigidbody");
        components.push_back("MeshCollider");
        GameObject* go = Make(name, components, at);
        // Scale and the convex flag are set before the mesh, so by the time the collider gets
        // something to cook it already has its final settings. Set afterwards, each could make it
        // build its shape again.
        go->GetTransform()->SetLocalScale(scale);
        MeshCollider* collider = Get<MeshCollider>(go);
        collider->SetConvex(convex);
        collider->SetSharedMesh(mesh);
        return go;
    }
};

// A unit square in the plane y = 0. Index 1 is (1, 0, 0), the position the welding case repeats as
// vertex 4.
std::vector<Vector3f> Corners()
{
    return {Vector3f(0, 0, 0), Vector3f(1, 0, 0), Vector3f(0, 0, 1), Vector3f(1, 0, 1)};
}

TEST(PhysicsMeshCollider, ExtractionWeldsConvertsStripsAndReportsBadMeshes)
{
    MeshWorld w;
    dynamic_array<Vector3f> positions(kMemTempAlloc);
    dynamic_array<uint16_t> triangles(kMemTempAlloc), remap(kMemTempAlloc);
    // The strip (0, 1, 2, 2, 3): one triangle, the degenerate windows dropped.
    Mesh* strip = w.Keep(MakeMesh(Corners(), {{kPrimitiveTriangleStrip, {0, 1, 2, 2, 3}}}));
    // Five strip indices give three windows: (0, 1, 2), (1, 2, 2) and (2, 2, 3). The last two
    // repeat an index and enclose no area, so three indices remain.
    ASSERT_TRUE(ExtractCollisionMeshData(*strip, positions, triangles, remap));
    EXPECT_EQ(std::vector<uint16_t>(triangles.begin(), triangles.end()), (std::vector<uint16_t>{0, 1, 2}));
    // Equal positions weld; the indices follow.
    std::vector<Vector3f> twice = Corners();
    // Vertex 4 has the same position as vertex 1, so the triangle (0, 4, 2) must come back as (0,
    // 1, 2) and the five vertices as four.
    twice.push_back(Vector3f(1, 0, 0));
    Mesh* welded = w.Keep(MakeMesh(twice, {{kPrimitiveTriangles, {0, 4, 2}}}));
    ASSERT_TRUE(ExtractCollisionMeshData(*welded, positions, triangles, remap));
    EXPECT_EQ(positions.size(), 4u);
    EXPECT_EQ(std::vector<uint16_t>(triangles.begin(), triangles.end()), (std::vector<uint16_t>{0, 1, 2}));
    // Vertex 17 not a number: its message, no data.
    std::vector<Vector3f> many(20, Vector3f(0, 0, 0));
    // The x values all differ, so no two of these vertices can weld. The one triangle uses
    // vertices 0 to 2, which shows that a bad vertex fails the mesh even when no triangle refers
    // to it.
    for (int i = 0; i < 20; ++i)
        many[i] = Vector3f(float(i), 0, float(i % 3));
    many[17] = Vector3f(1, std::numeric_limits<float>::quiet_NaN(), 2);
    Mesh* bad = w.Keep(MakeMesh(many, {{kPrimitiveTriangles, {0, 1, 2}}}));
    {
        // The capture lives in its own block, so its count covers this one extraction and not the
        // failures provoked further down.
        LogCapture log;
        EXPECT_FALSE(ExtractCollisionMeshData(*bad, positions, triangles, remap));
        ASSERT_EQ(log.Entries().size(), 1u);
        EXPECT_EQ(log.Entries()[0].message,
                  "Failed extracting collision mesh because vertex at index 17 contains a non-finite value "
                  "(1.000000, nan, 2.000000). , Mesh asset path \"\" Mesh name \"TestMesh\"");
    }
    // Lines are not triangles; quads get the import hint.
    Mesh* lines = w.Keep(MakeMesh(Corners(), {{kPrimitiveLines, {0, 1}}}));
    Mesh* quads = w.Keep(MakeMesh(Corners(), {{kPrimitiveQuads, {0, 1, 3, 2}}}));
    {
        LogCapture log;
        EXPECT_FALSE(ExtractCollisionMeshData(*lines, positions, triangles, remap));
        EXPECT_FALSE(ExtractCollisionMeshData(*quads, positions, triangles, remap));
        ASSERT_EQ(log.Entries().size(), 2u);
        // rfind with start position 0 can match only at the very beginning, so a result of 0 means
        // the message starts with this text; the mesh details that follow are left open.
        EXPECT_EQ(log.Entries()[0].message.rfind("Failed to extract collision data: Submesh 0 uses unsupported "
                                                 "primitive type \"Lines\". Please use either \"TriangleStrip\" or "
                                                 "\"Triangles\". ",
                                                 0),
                  0u);
        EXPECT_NE(log.Entries()[1].message.find("\"Keep Quads\""), std::string::npos);
    }
    // Indices past the vertices never reach the welding.
    Mesh* outside = w.Keep(MakeMesh(Corners(), {{kPrimitiveTriangles, {0, 1, 9}}}));
    // Four vertices allow the indices 0 to 3, so the 9 makes the whole extraction fail instead of
    // dropping just its triangle.
    EXPECT_FALSE(ExtractCollisionMeshData(*outside, positions, triangles, remap));
}

TEST(PhysicsMeshCollider, PlainScaleSharesTheMeshAndAMirrorCooksAFlippedCopy)
{
    MeshWorld w;
    Mesh* terrain = w.Keep(MakeTerrainMesh(4, 2));
    GameObject* scaled = w.MeshObject("Scaled", terrain, Vector3f(0, 0, 0), Vector3f(2, 3, 4), false);
    MeshCollider* a = Get<MeshCollider>(scaled);
    ASSERT_NE(a->GetShape(), nullptr);
    // A positive scale, even an uneven one such as (2, 3, 4), needs no new cooking: the shape
    // points at the terrain's shared mesh and the scale travels in the geometry.
    EXPECT_TRUE(a->UsesSharedMesh());
    PxTriangleMeshGeometry g;
    ASSERT_TRUE(a->GetShape()->getTriangleMeshGeometry(g));
    EXPECT_EQ(g.triangleMesh, terrain->GetSharedTriangleMesh());
    EXPECT_EQ(g.scale.scale.x, 2.0f);
    EXPECT_EQ(g.scale.scale.y, 3.0f);
    EXPECT_EQ(g.scale.scale.z, 4.0f);
    GameObject* mirrored = w.MeshObject("Mirrored", terrain, Vector3f(20, 0, 0), Vector3f(1, -1, 1), false);
    MeshCollider* b = Get<MeshCollider>(mirrored);
    ASSERT_NE(b->GetShape(), nullptr);
    EXPECT_FALSE(b->UsesSharedMesh());
    PxTriangleMeshGeometry h;
    ASSERT_TRUE(b->GetShape()->getTriangleMeshGeometry(h));
    EXPECT_NE(h.triangleMesh, g.triangleMesh);
    // The mirror is already in the private copy's vertices, so the geometry's y scale is 1.
    // Leaving -1 there would mirror the mesh twice.
    EXPECT_EQ(h.scale.scale.y, 1.0f);
    // Baked mirror: y negated, winding reversed.
    const PxU32* shared = g.triangleMesh->getTriangles();
    const PxU32* flipped = h.triangleMesh->getTriangles();
    // Negating one axis turns each triangle inside out. Swapping the second and third index, (a,
    // b, c) to (a, c, b), makes it face outward again.
    EXPECT_EQ(flipped[0], shared[0]);
    EXPECT_EQ(flipped[1], shared[2]);
    EXPECT_EQ(flipped[2], shared[1]);
    // Back to a plain scale: the shared mesh again, the private copy released with the change.
    const PxU32 live = testhooks::liveObjectCount();
    mirrored->GetTransform()->SetLocalScale(Vector3f(1, 1, 1));
    ASSERT_TRUE(b->GetShape()->getTriangleMeshGeometry(h));
    EXPECT_EQ(h.triangleMesh, terrain->GetSharedTriangleMesh());
    EXPECT_EQ(testhooks::liveObjectCount(), live - 1);
}

TEST(PhysicsMeshCollider, RayHitsNameTheTriangleAndConvexHullsStayUnderTheLimit)
{
    MeshWorld w;
    Mesh* terrain = w.Keep(MakeTerrainMesh(4, 2));
    w.MeshObject("Terrain", terrain, Vector3f(0, 0, 0), Vector3f(1, 1, 1), false);
    RaycastHit hit;
    // Square (0, 0) spans x, z in [-2, -1]: triangles 0 (a, b, c) and 1 (b, d, c).
    ASSERT_TRUE(GetPhysicsManager().Raycast(Ray(Vector3f(-1.1f, 5, -1.1f), Vector3f(0, -1, 0)), hit, ~0u, 0, 10));
    EXPECT_EQ(hit.faceIndex, 1u);
    Mesh* sphere = w.Keep(MakePointSphereMesh(10000));
    GameObject* ball = w.MeshObject("Ball", sphere, Vector3f(10, 3, 0), Vector3f(1, 1, 1), true, true);
    PxConvexMeshGeometry g;
    ASSERT_TRUE(Get<MeshCollider>(ball)->GetShape()->getConvexMeshGeometry(g));
    // 10000 source points must be reduced to a hull of at most 256 vertices, the most a PhysX
    // convex mesh can have.
    EXPECT_LE(g.convexMesh->getNbVertices(), 256u);
}

TEST(PhysicsMeshCollider, ConcaveRulesRefuseTriggersAndMovingBodies)
{
    MeshWorld w;
    Mesh* terrain = w.Keep(MakeTerrainMesh(2, 1));
    GameObject* go = w.MeshObject("Dynamic", terrain, Vector3f(0, 3, 0), Vector3f(1, 1, 1), false, true);
    MeshCollider* c = Get<MeshCollider>(go);
    // The body is dynamic by default and the mesh is not convex, so the collider stays without a
    // shape.
    EXPECT_EQ(c->GetShape(), nullptr);
    {
        LogCapture log;
        // The refusal happened when the mesh was set, before this capture existed. Its message
        // waits for the next step, so the capture still sees it, and sees it once.
        w.Steps(1);
        EXPECT_EQ(log.Count("Non-convex MeshCollider with non-kinematic Rigidbody is no longer supported"),
                  1u);
        ASSERT_EQ(log.Entries().size(), 1u);
        const std::string& text = log.Entries()[0].message;
        EXPECT_TRUE(text.ends_with("the Rigidbody component. Scene hierarchy path \"Dynamic\", Mesh asset path "
                                   "\"\" Mesh name \"TestMesh\""))
            << text;
    }
    {
        LogCapture log;
        // This refusal is logged at once, without a step, and leaves the flag as it was.
        c->SetIsTrigger(true);
        ASSERT_EQ(log.Entries().size(), 1u);
        EXPECT_EQ(log.Entries()[0].message, "Triggers on concave MeshColliders are not supported");
    }
    EXPECT_FALSE(c->GetIsTrigger());
    // Convex has to come first: it gives the collider its shape and also makes the trigger flag
    // acceptable.
    c->SetConvex(true);
    EXPECT_NE(c->GetShape(), nullptr);
    c->SetIsTrigger(true);
    {
        LogCapture log;
        // The same rule from the other side: a trigger may not turn concave, so the call logs one
        // message and the collider stays convex.
        c->SetConvex(false);
        EXPECT_EQ(log.Entries().size(), 1u);
    }
    EXPECT_TRUE(c->GetConvex());
}

// A kinematic body may hold a concave mesh. Turned dynamic, it first makes its hierarchy's colliders
// again: the concave one refuses the body that will move and leaves it, with its message at the next
// step, while the body's other colliders stay on it.
TEST(PhysicsMeshCollider, AKinematicBodyTurnedDynamicLetsGoOfItsConcaveMesh)
{
    MeshWorld w;
    Mesh* terrain = w.Keep(MakeTerrainMesh(2, 1));
    GameObject* go = w.MeshObject("Platform", terrain, Vector3f(0, 3, 0), Vector3f(1, 1, 1), false, true);
    GameObject* child = w.Make("Bumper", {"Transform", "BoxCollider"}, Vector3f(0, 3, 0));
    // The world pose is kept, so the bumper stays at (0, 3, 0) when it joins the platform's
    // hierarchy.
    child->GetTransform()->SetParent(go->GetTransform(), kKeepWorldPose);
    Rigidbody* body = Get<Rigidbody>(go);
    MeshCollider* concave = Get<MeshCollider>(go);
    BoxCollider* box = Get<BoxCollider>(child);
    body->SetIsKinematic(true);
    // The collider was set up while the body was still dynamic and got no shape. Create builds it
    // now that the body is kinematic.
    concave->Create(nullptr);
    ASSERT_NE(concave->GetShape(), nullptr);
    ASSERT_NE(box->GetShape(), nullptr);
    EXPECT_EQ(concave->GetShape()->getActor(), body->GetActor());
    {
        // The earlier refusal must not surface here: by this step the collider has its shape, so
        // there is nothing to report.
        LogCapture log;
        w.Steps(1);
        EXPECT_TRUE(log.Entries().empty());
    }
    body->SetIsKinematic(false);
    EXPECT_FALSE(body->GetIsKinematic());
    EXPECT_EQ(concave->GetShape(), nullptr);
    ASSERT_NE(box->GetShape(), nullptr);
    EXPECT_EQ(box->GetShape()->getActor(), body->GetActor());
    LogCapture log;
    w.Steps(1);
    EXPECT_EQ(log.Count("Non-convex MeshCollider with non-kinematic Rigidbody is no longer supported"), 1u);
}

TEST(PhysicsMeshCollider, CookedBytesThroughTheModule)
{
    MeshWorld w;
    IPhysics* module = GetPhysicsModule();
    ASSERT_NE(module, nullptr);
    Mesh* terrain = w.Keep(MakeTerrainMesh(3, 1));
    std::vector<uint8_t> cooked;
    ASSERT_TRUE(module->CookCollisionMesh(terrain, false, nullptr, cooked));
    // The flag must match the one used for cooking, because the cast to PxTriangleMesh below holds
    // only for bytes cooked as triangles. A 3 x 3 terrain has 9 squares, so 18 triangles.
    PxBase* mesh = module->CreateMeshFromCookedData(false, cooked.data(), static_cast<uint32_t>(cooked.size()));
    ASSERT_NE(mesh, nullptr);
    EXPECT_EQ(static_cast<PxTriangleMesh*>(mesh)->getNbTriangles(), 18u);
    // The mesh made from the bytes belongs to the caller and no collider holds it, so it is
    // released by hand.
    module->ReleaseKitObject(mesh);
    cooked[4] = 9; // another version
    LogCapture log;
    EXPECT_EQ(module->CreateMeshFromCookedData(false, cooked.data(), static_cast<uint32_t>(cooked.size())), nullptr);
    EXPECT_EQ(log.Entries().size(), 1u);
}

// A stored mesh's baked triangle bytes become its shared physics mesh, so a collider on it takes the
// baked triangles rather than cooking the mesh's own; bytes the kit refuses leave the mesh to cook its own.
TEST(PhysicsMeshCollider, AColliderOnABakedMeshUsesTheBakedBytes)
{
    // The triangle count tells which mesh the collider got: 18 is the baked 3 x 3 terrain, 8 is
    // the stored mesh's own 2 x 2 one.
    struct Case
    {
        const char* name;
        bool spoil;
        PxU32 triangles;
        size_t errors;
    };
    const Case cases[] = {
        {"baked bytes of a 3 x 3 terrain", false, 18, 0},
        {"bytes of another version", true, 8, 1},
    };
    for (const Case& c : cases)
    {
        MeshWorld w;
        std::vector<uint8_t> baked;
        ASSERT_TRUE(GetPhysicsModule()->CookCollisionMesh(w.Keep(MakeTerrainMesh(3, 1)), false, nullptr, baked));
        if (c.spoil)
            baked[4] = 9;
        Mesh* stored = w.Keep(MakeTerrainMesh(2, 1));
        // Opened before the bytes are handed over, so the refusal is counted whether it comes then
        // or when the collider first needs the mesh.
        LogCapture log;
        stored->SetBakedCollisionMeshes(nullptr, 0, baked.data(), baked.size());
        GameObject* go = w.MeshObject("Baked", stored, Vector3f(0, 0, 0), Vector3f(1, 1, 1), false);
        MeshCollider* collider = Get<MeshCollider>(go);
        ASSERT_NE(collider->GetShape(), nullptr) << c.name;
        PxTriangleMeshGeometry g;
        ASSERT_TRUE(collider->GetShape()->getTriangleMeshGeometry(g)) << c.name;
        EXPECT_EQ(g.triangleMesh, stored->GetSharedTriangleMesh()) << c.name;
        EXPECT_EQ(g.triangleMesh->getNbTriangles(), c.triangles) << c.name;
        EXPECT_EQ(log.Entries().size(), c.errors) << c.name;
    }
}

TEST(PhysicsMeshCollider, VehicleDrivesOnAMeshTerrain)
{
    MeshWorld w;
    Mesh* terrain = w.Keep(MakeTerrainMesh(20, 10, 0.5f));
    w.MeshObject("Terrain", terrain, Vector3f(0, 0, 0), Vector3f(1, 1, 1), false);
    Vehicle v = BuildVehicle(w, false);
    int passedAt = -1;
    // Stops at the first step that finds the chassis past x = 6. If 500 steps are not enough,
    // passedAt stays -1 and the check below fails with the position reached.
    for (int step = 0; step < 500 && passedAt < 0; ++step)
    {
        w.Steps(1);
        if (v.chassis->GetTransform()->GetPosition().x > 6)
            passedAt = step;
    }
    EXPECT_GE(passedAt, 0) << "chassis at x = " << v.chassis->GetTransform()->GetPosition().x;
}
} // namespace
