// The atlas quad on the test engine, its meshes recording what they are given: the texture coordinates'
// half-texel inset (1024, 768 and 512 pixel sheets; none above 1024, 0 for a sheet of no size), the quad's
// corners at 20 units per 768 pixels and its shown rectangle, a mesh the filter already holds kept by
// Start and replaced by Rebuild; the prefab spawner's copies 100 units behind it under their own names; the
// camera-space follower's child placed and sized through the two cameras.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "engine/scripting/api/core/GameObject.h"
#include "engine/scripting/api/core/InternalCalls.h"
#include "engine/scripting/api/core/Transform.h"
#include "engine/scripting/api/rendering/Camera.h"
#include "engine/scripting/api/rendering/Mesh.h"
#include "engine/scripting/api/rendering/Renderer.h"
#include "game/core/tests/GameTestClasses.h"
#include "game/core/tests/GameTestNative.h"
#include "game/level/AtlasQuadSprite.h"

namespace atlas_quad_tests
{
namespace TE = TorvoEngine;
using TE::icall::Id;

// Swaps the engine's mesh and mesh filter calls for recorders, so the geometry a sprite uploads
// can be read back and compared with numbers worked out by hand. Uploaded data lands in g_meshes
// under the mesh's pointer and a filter's mesh in g_filters; both maps are at namespace scope
// because the replacement bodies are lambdas without captures. Each fixture test begins with empty
// maps, builds its own sprite, spawner or follower and then calls Start itself. The texture
// coordinate test needs none of this, as TexCoord is called without a sprite.
struct MeshRecord
{
    std::vector<TE::Vector3> vertices;
    std::vector<TE::Vector2> uv;
    int32_t indexCount = 0;
};
// Indexing with a mesh that was never uploaded to adds an empty record, so a missing upload shows
// up as a vertex count of 0.
std::map<TE::Mesh*, MeshRecord> g_meshes;
std::map<TE::MeshFilter*, TE::Mesh*> g_filters;
// Only the address is used: it gives a created mesh a native pointer that is not null. The meshes
// share it, so they are told apart by their managed pointers.
int g_nativeStandIn = 0;

class AtlasQuadTest : public testing::Test
{
protected:
    void SetUp() override
    {
        gametest::ResetEngine();
        // The maps outlive a test and are keyed by raw pointers, which a later mesh or filter may
        // get again; an old entry would then pass for a new upload.
        g_meshes.clear();
        g_filters.clear();
        gametest::ReplaceBody<Id::Mesh_Internal_Create>([](TE::Mesh* m) { m->m_NativePtr = &g_nativeStandIn; });
        gametest::ReplaceBody<Id::Mesh_get_canAccess>([](TE::Mesh*) -> bool { return true; });
        // The array arrives without its element type, so the channel decides the cast: positions
        // must come as Vector3 and the first texture coordinates as Vector2. The first count
        // elements are copied, which keeps the record independent of the caller's array. Other
        // channels are dropped.
        gametest::ReplaceBody<Id::Mesh_SetArrayForChannelImpl>(
            [](TE::Mesh* m, int32_t channel, int32_t, int32_t, rt::ArrayBase* values, int32_t count)
            {
                if (channel == TE::Mesh::kVertex)
                {
                    auto* v = reinterpret_cast<rt::Array<TE::Vector3>*>(values);
                    g_meshes[m].vertices.assign(v->Data(), v->Data() + count);
                }
                else if (channel == TE::Mesh::kTexCoord0)
                {
                    auto* v = reinterpret_cast<rt::Array<TE::Vector2>*>(values);
                    g_meshes[m].uv.assign(v->Data(), v->Data() + count);
                }
            });
        // Keeps the number of indices and not their values: 6 means two triangles, while their
        // winding goes unrecorded.
        gametest::ReplaceBody<Id::Mesh_SetTrianglesImpl>([](TE::Mesh* m, int32_t, rt::ArrayBase*, int32_t count, bool)
                                                         { g_meshes[m].indexCount = count; });
        gametest::ReplaceBody<Id::Mesh_RecalculateBounds>([](TE::Mesh*) {});
        gametest::ReplaceBody<Id::Mesh_RecalculateNormals>([](TE::Mesh*) {});
        gametest::ReplaceBody<Id::Object_set_name>([](TE::Object*, rt::String*) {});
        // A filter that was never given a mesh reads as null, so it counts as empty until a test
        // or the sprite sets one.
        gametest::ReplaceBody<Id::MeshFilter_get_sharedMesh>([](TE::MeshFilter* f) -> TE::Mesh* { return g_filters[f]; });
        gametest::ReplaceBody<Id::MeshFilter_set_sharedMesh>([](TE::MeshFilter* f, TE::Mesh* m) { g_filters[f] = m; });
    }
    void TearDown() override
    {
        // The bodies go back first, so that the reset runs on the engine's own calls. The spawner
        // test has already put them back by then, so this call has to bear being repeated.
        gametest::PutBackBodies();
        gametest::ResetEngine();
    }
    // A sprite with a 1024 x 1024 sheet and a 16 x 32 quad. The shown rectangle's size is not set
    // here: the 16 x 16 that the start test expects is what the sprite has after construction.
    static AtlasQuadSprite* Make()
    {
        auto* sprite = gametest::Create<AtlasQuadSprite>();
        sprite->Ctor();
        sprite->m_sheetWidth = 1024;
        sprite->m_sheetHeight = 1024;
        sprite->m_quadWidth = 16;
        sprite->m_quadHeight = 32;
        return sprite;
    }
};

// The low corner (c = -1) gives start / sheet plus the inset, the high corner (c = 1) gives (start
// + size) / sheet minus it. For 0, 16 on a 1024 sheet that is 0.5 / 1024 and 15.5 / 1024. On the
// 512 sheet the inset stays 0.5 / 1024, a quarter of that sheet's own texel, so the high corner of
// 32, 16 is 95.5 / 1024. Size 0 must give 0 and not a division by zero.
TEST(AtlasQuadTexCoord, CornersArePulledHalfATexelOfA1024SheetInwardsAndNotAbove1024)
{
    const struct
    {
        const char* name;
        int32_t start, size;
        float c;
        int32_t sheet;
        float expected;
    } cases[] = {
        {"1024 sheet, low corner", 0, 16, -1.0f, 1024, 0.5f / 1024.0f},
        {"1024 sheet, high corner", 0, 16, 1.0f, 1024, 16.0f / 1024.0f - 0.5f / 1024.0f},
        {"768 sheet: half a texel of 768", 0, 16, -1.0f, 768, 0.5f / 768.0f},
        {"512 sheet: half a texel of 1024", 32, 16, 1.0f, 512, 48.0f / 512.0f - 0.5f / 1024.0f},
        {"2048 sheet: no inset", 0, 16, -1.0f, 2048, 0.0f},
        {"2048 sheet, high corner", 0, 16, 1.0f, 2048, 16.0f / 2048.0f},
        {"a sheet of no size", 0, 16, 1.0f, 0, 0.0f},
    };
    for (const auto& c : cases)
        EXPECT_FLOAT_EQ(AtlasQuadSprite::TexCoord(c.start, c.size, c.c, c.sheet), c.expected) << c.name;
}

TEST_F(AtlasQuadTest, StartBuildsTheQuadAtTwentyUnitsPer768PixelsAndShowsTheRectangle)
{
    AtlasQuadSprite* sprite = Make();
    sprite->m_rectX = 256;
    sprite->m_rectY = 512;
    sprite->Start();
    ASSERT_NE(sprite->GetMesh(), nullptr);
    // The reference stays valid while other meshes are added, since a map does not move its
    // elements. The null check above matters because a null key would quietly add an empty record.
    const MeshRecord& mesh = g_meshes[sprite->GetMesh()];
    ASSERT_EQ(mesh.vertices.size(), 4u);
    EXPECT_EQ(mesh.indexCount, 6);
    const float s = 20.0f / 768.0f;
    // Corners run lower left, upper left, upper right, lower right. In units, x goes from -256 *
    // 20 / 768 = -6.667 to -6.25 and y from 0 to 0.833, so the 16 x 32 pixel quad is 0.417 wide
    // and 0.833 high.
    const float expected[4][2] = {
        {-256 * s, 0}, {-256 * s, 32 * s}, {-240 * s, 32 * s}, {-240 * s, 0}};
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_FLOAT_EQ(mesh.vertices[i].x, expected[i][0]) << i;
        EXPECT_FLOAT_EQ(mesh.vertices[i].y, expected[i][1]) << i;
    }
    // The rectangle covers texels 256 to 272 across and 512 to 528 up. Half a texel off each side
    // leaves 256.5 to 271.5, hence the width of 15 and not 16.
    EXPECT_FLOAT_EQ(sprite->m_uvRect.x, 256.5f / 1024.0f);
    EXPECT_FLOAT_EQ(sprite->m_uvRect.y, 512.5f / 1024.0f);
    EXPECT_FLOAT_EQ(sprite->m_uvRect.width, 15.0f / 1024.0f) << "the 16 x 16 rectangle less a texel";
    EXPECT_FLOAT_EQ(sprite->m_uvRect.height, 15.0f / 1024.0f);
    ASSERT_EQ(mesh.uv.size(), 4u);
    // The upper vertex takes the high coordinate, 527.5 / 1024, so v rises together with the
    // vertex's y.
    EXPECT_FLOAT_EQ(mesh.uv[1].y, (512.0f + 16.0f) / 1024.0f - 0.5f / 1024.0f) << "corner 1 is the upper left";
}

TEST_F(AtlasQuadTest, StartKeepsTheFiltersMeshAndRebuildReplacesIt)
{
    AtlasQuadSprite* sprite = Make();
    auto* filter = static_cast<TE::MeshFilter*>(gametest::AddSibling(sprite, rt::ClassOf<TE::MeshFilter>()));
    // Only this mesh's identity matters. It goes into the filter before Start, which must then
    // leave it alone and make no mesh of its own, so GetMesh stays null until Rebuild.
    auto* kept = rt::NewObject<TE::Mesh>();
    g_filters[filter] = kept;
    sprite->Start();
    EXPECT_EQ(g_filters[filter], kept);
    EXPECT_EQ(sprite->GetMesh(), nullptr);
    sprite->Rebuild();
    EXPECT_NE(g_filters[filter], kept);
    EXPECT_EQ(g_filters[filter], sprite->GetMesh());
}

TEST_F(AtlasQuadTest, TheSpawnerPutsEveryCopyAHundredUnitsBehindItUnderThePrefabsName)
{
    // The fixture's replacement for set_name drops what it is given, so with it in place the
    // copies' names could not be checked.
    gametest::PutBackBodies(); // the engine's own names
    auto* spawner = gametest::Create<ChildPrefabSpawner>();
    gametest::NativeOf(spawner->get_gameObject())->position = {1.0f, 2.0f, 3.0f};
    spawner->m_prefabs = rt::NewObject<rt::List<TE::GameObject*>>();
    for (const char* name : {"Cloud", "Hill"})
    {
        auto* prefab = gametest::Create<gametest::Plain>();
        gametest::Place(prefab, name, nullptr);
        // Far from the spawner on all three axes, so a copy that kept its prefab's position would
        // fail each check. The expected place is the spawner's own (1, 2, 3) with 100 taken off z,
        // which gives -97.
        gametest::NativeOf(prefab->get_gameObject())->position = {50.0f, 60.0f, 70.0f};
        spawner->m_prefabs->Add(prefab->get_gameObject());
    }
    spawner->Start();
    TE::Transform* own = spawner->get_transform();
    ASSERT_EQ(own->get_childCount(), 2);
    const char* names[2] = {"Cloud", "Hill"};
    for (int32_t i = 0; i < 2; ++i)
    {
        TE::Transform* copy = own->GetChild(i);
        EXPECT_EQ(rt::StringToUtf8(copy->get_gameObject()->get_name()), names[i]);
        const TE::Vector3 at = copy->get_position();
        EXPECT_FLOAT_EQ(at.x, 1.0f);
        EXPECT_FLOAT_EQ(at.y, 2.0f);
        EXPECT_FLOAT_EQ(at.z, -97.0f);
    }
}
} // namespace atlas_quad_tests

namespace atlas_quad_tests
{
TEST_F(AtlasQuadTest, AFollowerWithoutItsTargetCameraRemovesItsObject)
{
    auto* follower = gametest::Create<CameraSpaceFollower>();
    // Taken before Start, because Start is expected to destroy this object and the follower's own
    // link to it should not be relied on afterwards. No camera exists in this test.
    TE::GameObject* object = follower->get_gameObject();
    follower->Start();
    EXPECT_FALSE(TE::Object::op_Implicit(object));
}

// The follower puts its child where the target camera shows the spot at which the source camera sees
// the owner, sized by how far one unit right of the owner lands there, and hides the owner's own look
// for the child's.
TEST_F(AtlasQuadTest, AFollowerPlacesItsChildWhereTheTargetCameraShowsItsOwner)
{
    // The source camera sees world (x, y, z) at screen (10 x, 10 y, 5); the target camera shows screen
    // (sx, sy, sz) at world (sx / 2 + 100, sy / 2, sz).
    gametest::ReplaceBody<Id::Camera_INTERNAL_CALL_WorldToScreenPoint>(
        [](TE::Camera*, TE::Vector3* world, TE::Vector3* out)
        { *out = TE::Vector3{world->x * 10, world->y * 10, 5}; });
    gametest::ReplaceBody<Id::Camera_INTERNAL_CALL_ScreenToWorldPoint>(
        [](TE::Camera*, TE::Vector3* screen, TE::Vector3* out)
        { *out = TE::Vector3{screen->x * 0.5f + 100.0f, screen->y * 0.5f, screen->z}; });
    // Static because the replacement lambdas capture nothing. The map keeps its contents between
    // runs of the test, so it is cleared before use.
    static std::map<TE::Renderer*, bool> s_enabled;
    s_enabled.clear();
    gametest::ReplaceBody<Id::Renderer_set_enabled>([](TE::Renderer* r, bool on) { s_enabled[r] = on; });
    gametest::ReplaceBody<Id::Renderer_get_enabled>([](TE::Renderer* r) -> bool { return s_enabled[r]; });
    static std::map<TE::Transform*, TE::Vector3> s_scales;
    s_scales.clear();
    // Records each scale that is set. The count check further down tells a scale that was never
    // set from one of zero, which plain indexing would mix up.
    gametest::ReplaceBody<Id::Transform_INTERNAL_set_localScale>(
        [](TE::Transform* t, TE::Vector3* v) { s_scales[t] = *v; });
    static TE::Renderer* s_ownLook = nullptr;
    static TE::Renderer* s_childLook = nullptr;
    // Answers by object and ignores the type asked for: the owner gets its own renderer and any
    // other object the child's. Both pointers must be set before Start, since the owner's is
    // dereferenced here.
    gametest::ReplaceBody<Id::GameObject_GetComponentInChildren>(
        [](TE::GameObject* g, rt::Object*, bool) -> TE::Component*
        { return g == s_ownLook->get_gameObject() ? s_ownLook : s_childLook; });
    auto* target = gametest::Create<TE::Camera>();
    gametest::Place(target, CameraSpaceFollower::kTargetCameraName, nullptr);
    auto* source = gametest::Create<TE::Camera>();
    gametest::Place(source, CameraSpaceFollower::kSourceCameraName, nullptr);
    auto* follower = gametest::Create<CameraSpaceFollower>();
    // Traced through the two cameras, (2, 3, 0) becomes screen (20, 30, 5) and then world (110,
    // 15, 5), where the child must stand. One unit right, (3, 3, 0), ends at (115, 15, 5), a
    // distance of 5.
    follower->get_transform()->set_position(TE::Vector3{2.0f, 3.0f, 0.0f});
    s_ownLook = static_cast<TE::Renderer*>(gametest::AddSibling(follower, rt::ClassOf<TE::Renderer>()));
    auto* child = gametest::Create<TE::Renderer>();
    gametest::Place(child, CameraSpaceFollower::kChildName, follower);
    s_childLook = child;
    // Both start opposite to what is expected at the end, so each check passes only if Start
    // really switched that renderer.
    s_ownLook->set_enabled(true);
    s_childLook->set_enabled(false);
    try
    {
        follower->Start();
    }
    catch (const rt::ManagedException& e)
    {
        // Reports the managed exception's class and message as the test's failure, which says more
        // than an exception leaving the test body.
        FAIL() << rt::ClassGetFullName(e.GetClass()) << ": " << e.Message();
    }
    const TE::Vector3 at = child->get_transform()->get_position();
    EXPECT_FLOAT_EQ(at.x, 110.0f);
    EXPECT_FLOAT_EQ(at.y, 15.0f);
    EXPECT_FLOAT_EQ(at.z, 5.0f);
    // One unit right lands 5 units on: a tenth of that is the scale.
    ASSERT_EQ(s_scales.count(child->get_transform()), 1u);
    EXPECT_FLOAT_EQ(s_scales[child->get_transform()].x, 0.5f);
    EXPECT_FLOAT_EQ(s_scales[child->get_transform()].z, 0.5f);
    EXPECT_FALSE(s_ownLook->get_enabled());
    EXPECT_TRUE(s_childLook->get_enabled());
}
} // namespace atlas_quad_tests
