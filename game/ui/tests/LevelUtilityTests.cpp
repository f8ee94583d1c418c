// The level utility components on the test engine: the outline collider's band on the collider child
// (3 points: 6 vertices, 18 indices, the last quad joining back to the first point; pose reset, terrain
// layer; the child made when missing; fewer than two points build nothing), the point gizmos' spheres and
// colour, and the two-renderer reveal (hidden at wake, only pairs with a material shown, a missing child
// skipped).
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "engine/scripting/api/core/GameObject.h"
#include "engine/scripting/api/core/InternalCalls.h"
#include "engine/scripting/api/core/Transform.h"
#include "engine/scripting/api/physics/Colliders.h"
#include "engine/scripting/api/rendering/Material.h"
#include "engine/scripting/api/rendering/Mesh.h"
#include "engine/scripting/api/rendering/Renderer.h"
#include "game/core/tests/GameTestNative.h"
#include "game/terrain/TerrainConstants.h"
#include "game/ui/LevelUtilities.h"

namespace level_utility_tests
{
namespace TE = TorvoEngine;
using TE::icall::Id;

// What the replaced mesh setters were handed, so the geometry can be checked without a real mesh
// behind it.
struct MeshData
{
    std::vector<TE::Vector3> vertices;
    std::vector<int32_t> indices;
};
// Keyed by the managed mesh pointer, because every mesh in these tests carries the same native
// pointer. A lookup runs from the collider's game object through g_colliderMesh to the mesh and
// from there to its data.
std::map<TE::Mesh*, MeshData> g_meshes;
std::map<gametest::NativeObject*, TE::Mesh*> g_colliderMesh;
std::map<gametest::NativeObject*, int32_t> g_layers;
// A text built up by the three pose setters: position, rotation and scale each append their part,
// so a repeated, missing or reordered write changes the string.
std::map<gametest::NativeObject*, std::string> g_poses;
std::map<TE::Renderer*, bool> g_enabled;
std::map<TE::Renderer*, TE::Material*> g_materials;
std::vector<std::pair<float, float>> g_spheres; // radius, red channel of the colour at the time
// Red channel of the current gizmo colour. It starts at 0.5 so that spheres drawn before any
// colour change differ from those drawn in full red.
float g_red = 0.5f;
// Its address serves as a non-null native pointer for meshes and materials; the value is not read.
int g_standIn = 0;

class LevelUtilityTest : public testing::Test
{
protected:
    // The engine is reset first and the recorders emptied, then the bodies are replaced, so what a
    // test finds in the maps comes from its own calls.
    void SetUp() override
    {
        gametest::ResetEngine();
        g_meshes.clear();
        g_colliderMesh.clear();
        g_layers.clear();
        g_poses.clear();
        g_enabled.clear();
        g_materials.clear();
        g_spheres.clear();
        g_red = 0.5f;
        // Creating a mesh would otherwise need the engine; here it just receives a non-null native
        // pointer.
        gametest::ReplaceBody<Id::Mesh_Internal_Create>([](TE::Mesh* m) { m->m_NativePtr = &g_standIn; });
        gametest::ReplaceBody<Id::Mesh_get_canAccess>([](TE::Mesh*) -> bool { return true; });
        gametest::ReplaceBody<Id::Mesh_SetArrayForChannelImpl>(
            [](TE::Mesh* m, int32_t channel, int32_t, int32_t, rt::ArrayBase* values, int32_t count)
            {
                // Only channel 0 is recorded, as vertices. The return has to precede the cast
                // below, which takes the elements to be Vector3.
                if (channel != 0)
                    return;
                auto* array = static_cast<rt::Array<TE::Vector3>*>(values);
                // The passed count bounds the copy, not the array's length, so elements beyond the
                // count are left out. The assign replaces what an earlier call stored.
                g_meshes[m].vertices.assign(array->begin(), array->begin() + count);
            });
        gametest::ReplaceBody<Id::Mesh_SetTrianglesImpl>(
            [](TE::Mesh* m, int32_t, rt::ArrayBase* values, int32_t count, bool)
            {
                auto* array = static_cast<rt::Array<int32_t>*>(values);
                // Same rule as for the vertices: count entries are taken and earlier indices are
                // dropped.
                g_meshes[m].indices.assign(array->begin(), array->begin() + count);
            });
        gametest::ReplaceBody<Id::MeshCollider_set_sharedMesh>(
            [](TE::MeshCollider* c, TE::Mesh* m)
            { g_colliderMesh[gametest::NativeOf(c->get_gameObject())] = m; });
        // One name answers 11 and any other name -1, so finding 11 on an object proves the layer
        // was looked up by the terrain collider's name.
        gametest::ReplaceBody<Id::LayerMask_NameToLayer>(
            [](rt::String* name) -> int32_t
            { return rt::StringToUtf8(name) == terrain::kTerrainColliderLayerName ? 11 : -1; });
        gametest::ReplaceBody<Id::GameObject_set_layer>([](TE::GameObject* g, int32_t layer)
                                                        { g_layers[gametest::NativeOf(g)] = layer; });
        gametest::ReplaceBody<Id::Transform_INTERNAL_set_localPosition>(
            [](TE::Transform* t, TE::Vector3* v) {
                // The sum of the components is written with six decimals: a zero position gives
                // "p0.000000".
                g_poses[gametest::NativeOf(t->get_gameObject())] += "p" + std::to_string(v->x + v->y + v->z);
            });
        // Only w is kept. For a unit quaternion w = 1 leaves no room for x, y or z, so "r1.000000"
        // stands for no rotation.
        gametest::ReplaceBody<Id::Transform_INTERNAL_set_localRotation>(
            [](TE::Transform* t, TE::Quaternion* q)
            { g_poses[gametest::NativeOf(t->get_gameObject())] += " r" + std::to_string(q->w); });
        // The product of the three factors is kept, so a scale of one on each axis gives
        // "s1.000000".
        gametest::ReplaceBody<Id::Transform_INTERNAL_set_localScale>(
            [](TE::Transform* t, TE::Vector3* v) {
                g_poses[gametest::NativeOf(t->get_gameObject())] += " s" + std::to_string(v->x * v->y * v->z);
            });
        // Does nothing, which is what lets NewMaterial construct a material from a null shader.
        gametest::ReplaceBody<Id::Material_Internal_CreateWithShader>([](TE::Material*, TE::Shader*) {});
        // Nothing is recorded until a renderer is switched for the first time, so a missing entry
        // means its enabled state was never set.
        gametest::ReplaceBody<Id::Renderer_set_enabled>([](TE::Renderer* r, bool on) { g_enabled[r] = on; });
        gametest::ReplaceBody<Id::Renderer_set_sharedMaterial>([](TE::Renderer* r, TE::Material* m)
                                                               { g_materials[r] = m; });
        gametest::ReplaceBody<Id::Gizmos_INTERNAL_CALL_DrawWireSphere>(
            [](TE::Vector3*, float radius) {
                // The centre is ignored; the red channel is read at the moment of drawing, which
                // ties each sphere to the colour set before it.
                g_spheres.push_back({radius, g_red});
            });
        gametest::ReplaceBody<Id::Gizmos_INTERNAL_set_color>([](TE::Color* c) { g_red = c->r; });
    }
    void TearDown() override
    {
        gametest::PutBackBodies();
        gametest::ResetEngine();
    }
    // Builds the managed list in the order given; that order decides which points the band joins.
    static rt::List<TE::Vector2>* Points(std::initializer_list<TE::Vector2> points)
    {
        auto* list = rt::NewObject<rt::List<TE::Vector2>>();
        for (TE::Vector2 p : points)
            list->Add(p);
        return list;
    }
    // The replaced constructor body leaves m_NativePtr alone, so it is filled in by hand to give
    // the material something native behind it.
    static TE::Material* NewMaterial()
    {
        auto* material = rt::NewObject<TE::Material>(static_cast<TE::Shader*>(nullptr));
        material->m_NativePtr = &g_standIn;
        return material;
    }
};

// Point i owns vertices 2i in front and 2i + 1 behind. Each of the three edges, the closing one
// included, becomes a quad of two triangles, which makes 3 * 6 = 18 indices.
TEST_F(LevelUtilityTest, TheOutlineBandBecomesTheColliderChildsMeshWithItsPoseResetOnTheTerrainLayer)
{
    auto* terrainPiece = gametest::Create<OutlineCollider>();
    gametest::Place(terrainPiece, "Ground", nullptr);
    auto* collider = gametest::Create<TE::MeshCollider>();
    gametest::Place(collider, terrain::kColliderChildName, terrainPiece);
    // Taken before the build, so the checks below are about the child that already existed and not
    // about one made by the call.
    gametest::NativeObject* child = gametest::NativeOf(collider->get_gameObject());

    OutlineCollider::BuildCollider(terrainPiece->get_gameObject(), Points({{0, 0}, {2, 0}, {1, 3}}));

    // Must stop the test on failure: the lookup in the next line would insert a null mesh for an
    // absent child and then an empty record for it.
    ASSERT_EQ(g_colliderMesh.count(child), 1u);
    const MeshData& mesh = g_meshes[g_colliderMesh[child]];
    ASSERT_EQ(mesh.vertices.size(), 6u);
    ASSERT_EQ(mesh.indices.size(), 18u);
    // Vertex 4 is the front vertex of the third point, (1, 3).
    EXPECT_EQ(mesh.vertices[4].x, 1.0f);
    EXPECT_EQ(mesh.vertices[4].y, 3.0f);
    EXPECT_EQ(mesh.vertices[4].z, -5.0f) << "half the terrain depth in front";
    EXPECT_EQ(mesh.vertices[5].z, 5.0f) << "and behind";
    // The last six indices are the quad from point 2 (vertices 4 and 5) to point 0 (vertices 0 and
    // 1), as the triangles 4-5-0 and 0-5-1.
    const std::vector<int32_t> last(mesh.indices.end() - 6, mesh.indices.end());
    EXPECT_EQ(last, (std::vector<int32_t>{4, 5, 0, 0, 5, 1}))
        << "the last quad joins the last point to the first";
    // The exact text demands one write each, in the order position, rotation, scale.
    EXPECT_EQ(g_poses[child], "p0.000000 r1.000000 s1.000000");
    EXPECT_EQ(g_layers[child], 11);
}

// The guards must come before any side effect: a refused outline may not leave an empty collider
// child behind, while an accepted one has to create it.
TEST_F(LevelUtilityTest, AMissingColliderChildIsMadeAndTooShortAnOutlineBuildsNothing)
{
    auto* bare = gametest::Create<OutlineCollider>();
    gametest::Place(bare, "Bare", nullptr);
    // One point, no list and no object in turn. The last call passes a usable outline, so only the
    // missing object can stop it.
    OutlineCollider::BuildCollider(bare->get_gameObject(), Points({{0, 0}}));
    OutlineCollider::BuildCollider(bare->get_gameObject(), nullptr);
    OutlineCollider::BuildCollider(nullptr, Points({{0, 0}, {1, 0}}));
    EXPECT_TRUE(g_colliderMesh.empty());
    EXPECT_FALSE(TE::Object::op_Implicit(
        bare->get_transform()->FindChild(rt::StringNew(terrain::kColliderChildName))));

    // Two points are the smallest outline accepted. The edge there and the closing edge back are
    // both built, giving 2 * 6 = 12 indices.
    OutlineCollider::BuildCollider(bare->get_gameObject(), Points({{0, 0}, {1, 0}}));
    TE::Transform* made = bare->get_transform()->FindChild(rt::StringNew(terrain::kColliderChildName));
    ASSERT_TRUE(TE::Object::op_Implicit(made));
    ASSERT_EQ(g_colliderMesh.size(), 1u);
    // Reading the first entry is enough because the assertion above fixed the number of collider
    // meshes at one.
    EXPECT_EQ(g_meshes[g_colliderMesh.begin()->second].indices.size(), 12u);
    EXPECT_EQ(g_layers[gametest::NativeOf(made->get_gameObject())], 11);
}

// Order matters as well as size: the colour is changed after the plain points, so the first two
// spheres still carry the 0.5 that was current before the call.
TEST_F(LevelUtilityTest, GizmosDrawSmallSpheresInTheCurrentColourThenLargeRedOnesAtTheMarkedPoints)
{
    auto* gizmos = gametest::Create<PointGizmos>();
    // The lists are used without being created here, so a new component has to come with both
    // already allocated.
    gizmos->m_points->Add(TE::Vector3{0, 0, 0});
    gizmos->m_points->Add(TE::Vector3{1, 0, 0});
    gizmos->m_markedPoints->Add(TE::Vector3{2, 0, 0});
    gizmos->OnDrawGizmos();
    ASSERT_EQ(g_spheres.size(), 3u);
    EXPECT_EQ(g_spheres[0], std::make_pair(0.01f, 0.5f));
    EXPECT_EQ(g_spheres[1], std::make_pair(0.01f, 0.5f));
    // Ten times the radius of the plain points, and red at full strength.
    EXPECT_EQ(g_spheres[2], std::make_pair(0.1f, 1.0f));
}

// Both children are placed under their expected names before Awake, since that is where the
// component looks them up and stores the renderers.
TEST_F(LevelUtilityTest, TheRevealHidesBothAtWakeAndShowsOnlyThePairsThatHaveAMaterial)
{
    auto* reveal = gametest::Create<TwoRendererReveal>();
    gametest::Place(reveal, "Reveal", nullptr);
    auto* first = gametest::Create<TE::Renderer>();
    gametest::Place(first, TwoRendererReveal::kFirstChild, reveal);
    auto* second = gametest::Create<TE::Renderer>();
    gametest::Place(second, TwoRendererReveal::kSecondChild, reveal);
    reveal->Awake();
    EXPECT_EQ(reveal->m_firstRenderer, first);
    EXPECT_EQ(reveal->m_secondRenderer, second);
    // at() throws for a renderer that was never switched, so a missing call cannot pass for
    // "disabled" as a default false from operator[] would.
    EXPECT_FALSE(g_enabled.at(first));
    EXPECT_FALSE(g_enabled.at(second));

    TE::Material* look = NewMaterial();
    // Just the first pair is completed, so the second renderer has nothing to show and must be
    // neither enabled nor given a material.
    reveal->m_firstMaterial = look;
    reveal->Reveal();
    EXPECT_TRUE(g_enabled.at(first));
    EXPECT_EQ(g_materials[first], look);
    EXPECT_FALSE(g_enabled.at(second)) << "no second material: the second stays hidden";
    // count() is used because operator[] would itself create the entry being ruled out.
    EXPECT_EQ(g_materials.count(second), 0u);

    // Only the second child: the first renderer stays empty and the reveal skips it.
    auto* half = gametest::Create<TwoRendererReveal>();
    gametest::Place(half, "Half", nullptr);
    auto* only = gametest::Create<TE::Renderer>();
    gametest::Place(only, TwoRendererReveal::kSecondChild, half);
    // Awake has to get past the missing first child and still find the second.
    half->Awake();
    EXPECT_EQ(half->m_firstRenderer, nullptr);
    // Both materials are set, so the empty renderer is the sole reason for skipping the first
    // pair, and skipping it must not end the reveal early.
    half->m_firstMaterial = look;
    half->m_secondMaterial = look;
    half->Reveal();
    EXPECT_TRUE(g_enabled.at(only));
}
} // namespace level_utility_tests

#include "game/core/EventManager.h"
#include "game/core/Events.h"
#include "game/flow/GameSession.h"
#include "game/terrain/LevelDataLoader.h"

namespace level_utility_tests
{
// The notices received, as value and flag, in the order they arrived.
std::vector<std::pair<int32_t, bool>> g_notices;
// A free function, so the delegate made from it below needs no target object.
void OnNotice(IntFlagPair notice)
{
    g_notices.push_back({notice.m_value, notice.m_flag});
}

// An item marker reports at its start only when the level data marks its item (counted from 1) for the
// session's level set; item 0 is none and without a session nothing is reported.
TEST(LevelItemMarkerTest, AMarkedItemOfTheSessionsLevelSetSendsTheCollectedNoticeAtItsStart)
{
    gametest::ResetEngine();
    // The handler is static and may still hold listeners from earlier tests; emptying it leaves
    // OnNotice as the only receiver.
    EventManager::ListenerHolder<IntFlagPair>::m_handler = nullptr;
    EventManager::AddListener<IntFlagPair>(
        rt::NewDelegate<EventManager::EventHandler<IntFlagPair>, &OnNotice>());
    // The flags are static too, so they are cleared before this test fills them and again at its
    // end.
    LevelDataLoader::s_itemFlags.clear();
    // Flags count items from 0 while markers count from 1: index 2 here is item 3. Index 0, item
    // 1, is set and then cleared, so a cleared flag is covered as well as one never set.
    LevelDataLoader::SetLevelItemFlag(2, 2, true);
    LevelDataLoader::SetLevelItemFlag(2, 0, true);
    LevelDataLoader::SetLevelItemFlag(2, 0, false);
    // Emptied so that the session created next becomes the instance the markers find.
    Singleton<GameSession>::s_instance = nullptr;
    GameSession* session = gametest::Create<GameSession>();
    session->Awake();
    struct Case
    {
        int32_t levelSet, itemIndex;
        bool sent;
    };
    // With set 2, item 3 reads index 2 and sends. Item 1 reads the cleared index 0, item 2 the
    // unset index 1, and item 70 an index far past those set. Item 3 in set 1 shows that flags
    // belong to one level set.
    const Case cases[] = {{2, 3, true},  {2, 0, false}, {2, 1, false},
                          {2, 2, false}, {1, 3, false}, {2, 70, false}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.levelSet) + " " + std::to_string(c.itemIndex));
        g_notices.clear();
        // The marker takes the session's episode index as its level set.
        session->m_episodeIndex = c.levelSet;
        auto* marker = gametest::Create<LevelItemMarker>();
        marker->m_itemIndex = c.itemIndex;
        marker->Start();
        using Notices = std::vector<std::pair<int32_t, bool>>;
        // The full list is compared, so a second notice from the same start would fail as well.
        const Notices expected = c.sent ? Notices{{31, true}} : Notices{};
        EXPECT_EQ(g_notices, expected);
    }
    // Item 3 is still flagged at this point, so the absent session is the only thing that can keep
    // the marker quiet.
    Singleton<GameSession>::s_instance = nullptr;
    g_notices.clear();
    auto* marker = gametest::Create<LevelItemMarker>();
    marker->m_itemIndex = 3;
    marker->Start();
    EXPECT_TRUE(g_notices.empty()) << "no session";
    LevelDataLoader::s_itemFlags.clear();
    // Without this OnNotice would stay registered in the static handler and keep collecting in
    // later tests.
    EventManager::ListenerHolder<IntFlagPair>::m_handler = nullptr;
    gametest::ResetEngine();
}
} // namespace level_utility_tests

#include "engine/scripting/api/physics/Colliders.h"
#include "game/level/PropController.h"

namespace level_utility_tests
{
// Messages sent, as "receiver: message".
std::vector<std::string> g_sent;

// The relay passes a contact on only while its prop is on, unmuted and relaying; a lasting contact only
// within the prop's reach (half the cone angle around the prop's up axis, or within size plus margin).
TEST(PropMessageRelayTest, ContactsArePassedOnOnlyWhileThePropIsOnAndInItsReach)
{
    gametest::ResetEngine();
    // Records who was sent which message; the argument and the options are dropped.
    gametest::ReplaceBody<TE::icall::Id::GameObject_SendMessage>(
        [](TE::GameObject* g, rt::String* name, rt::Object*, TE::SendMessageOptions)
        { g_sent.push_back(gametest::NativeOf(g)->name + ": " + rt::StringToUtf8(name)); });
    // The prop's up axis depends on its rotation, so the getter has to answer from the test
    // object.
    gametest::ReplaceBody<TE::icall::Id::Transform_INTERNAL_get_rotation>(
        [](TE::Transform* t, TE::Quaternion* q) { *q = gametest::NativeOf(t->get_gameObject())->rotation; });
    auto* prop = gametest::Create<PropController>();
    // These give a near reach of 1.0 + 0.3 = 1.3 and a half cone angle of 45 / 2 = 22.5 degrees.
    prop->m_size = 1.0f;
    prop->m_margin = 0.3f;
    prop->m_coneAngle = 45.0f;
    auto* relay = gametest::Create<PropMessageRelay>();
    relay->set_Prop(prop);
    relay->Awake();
    auto* other = static_cast<TE::Collider*>(gametest::CreateComponent(rt::ClassOf<TE::SphereCollider>()));
    gametest::NativeOf(other->get_gameObject())->name = "Visitor";
    // The position matters for staySends alone; enterSends follows from the three flags.
    struct Case
    {
        bool active, muted, relaying;
        TE::Vector3 at;
        bool enterSends, staySends;
    };
    // Reach passes by either test. The first position lies on the axis, so its distance of 3 does
    // not matter; the second is about 86 degrees off and 3.007 away, so both fail. The 23.4
    // degrees of the fourth come from x and y (1.3 over 3), just past the 22.5 allowed.
    const Case cases[] = {{true, false, true, {0.0f, 3.0f, 0.0f}, true, true},    // along the up axis, far
                          {true, false, true, {3.0f, 0.2f, 0.0f}, true, false},   // far to the side
                          {true, false, true, {1.0f, -0.5f, 0.0f}, true, true},   // near: 1.118 within 1.3
                          {true, false, true, {1.3f, 3.0f, 5.0f}, true, false},   // 23.4 degrees off the axis
                          {false, false, true, {0.0f, 3.0f, 0.0f}, false, false}, // the prop is off
                          {true, true, true, {0.0f, 3.0f, 0.0f}, false, false},   // muted
                          {true, false, false, {0.0f, 3.0f, 0.0f}, false, false}}; // not relaying
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.at.x) + "," + std::to_string(c.at.y));
        prop->m_active = c.active;
        prop->m_relayMuted = c.muted;
        prop->m_relayContacts = c.relaying;
        gametest::NativeOf(other->get_gameObject())->position = c.at;
        g_sent.clear();
        relay->OnTriggerEnter(other);
        EXPECT_EQ(g_sent.size(), c.enterSends ? 1u : 0u);
        // Emptied between the two calls so the message from entering is not counted as one from
        // staying.
        g_sent.clear();
        relay->OnTriggerStay(other);
        const std::vector<std::string> expected =
            c.staySends ? std::vector<std::string>{"Visitor: OnPropRelay"} : std::vector<std::string>{};
        EXPECT_EQ(g_sent, expected);
    }
    // A prop set to come on by itself is switched on at the relay's start; one already on stays as it is.
    prop->m_active = false;
    prop->m_autoOn = true;
    relay->Start();
    EXPECT_TRUE(prop->get_IsActive());
    gametest::PutBackBodies();
    gametest::ResetEngine();
}
} // namespace level_utility_tests
