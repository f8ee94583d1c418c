// Meshes built and read by scripts through the channel helpers on the real mesh: a quad round trip, the
// messages of refused edits (each leaving the mesh as it was), channel numbering, sub-mesh topologies,
// meshes without script access and the mesh filter's own copy.
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "engine/gfx/GfxDeviceNull.h"
#include "engine/meshes/Mesh.h"
#include "engine/meshes/MeshEditing.h"
#include "engine/meshes/MeshFilter.h"
#include "engine/meshes/SharedMeshData.h"
#include "engine/objects/AddComponent.h"
#include "engine/objects/DestroyObject.h"
#include "engine/objects/GameObject.h"
#include "engine/objects/tests/support/LogCapture.h"
#include "engine/player/bindings/tests/BindingsTestSupport.h"
#include "engine/scripting/BehaviourModules.h"
#include "engine/scripting/ScriptingObjectWrapper.h"
#include "engine/scripting/api/rendering/Mesh.h"
#include "platform/runtime/ClassBuilder.h"

namespace mesh_binding_tests
{
namespace TE = TorvoEngine;

::Mesh* Native(TE::Mesh* mesh)
{
    // The runtime wrapper type and the native class are unrelated to the compiler, so the cached
    // pointer is fetched through a reinterpret_cast. The static_cast back is unchecked, so callers
    // must pass a wrapper whose native object really is a mesh.
    return static_cast<::Mesh*>(
        Scripting::GetCachedPtrFromScriptingWrapper(reinterpret_cast<ScriptingObjectPtr>(mesh)));
}

// T is named at each call because nested braces such as {{0, 0}, {1, 0}} can't be deduced. An
// empty initializer gives an empty list, not null, which the texture-coordinate test relies on to
// remove a set.
template <class T> rt::List<T>* ListOf(std::initializer_list<T> items)
{
    auto* list = rt::NewObject<rt::List<T>>();
    for (const T& item : items)
        list->Add(item);
    return list;
}

template <class T> rt::Array<T>* ArrayOf(std::initializer_list<T> items)
{
    // An array's length is fixed when it is made, so the size comes from the initializer and the
    // elements are stored by index instead of being added.
    rt::Array<T>* array = rt::NewArray<T>(static_cast<int32_t>(items.size()));
    int32_t i = 0;
    for (const T& item : items)
        (*array)[i++] = item;
    return array;
}

// Copies a runtime array into a vector so that EXPECT_EQ compares elements and prints them on a
// mismatch. A null array records a failure and yields an empty vector, so the calling test goes on
// without dereferencing null.
std::vector<int32_t> Ints(rt::Array<int32_t>* array)
{
    EXPECT_NE(array, nullptr);
    return array == nullptr ? std::vector<int32_t>{} : std::vector<int32_t>(array->begin(), array->end());
}

// Every mesh made through MakeMesh has its instance ID noted in m_Made, and TearDown destroys
// those that still exist. A mesh that comes from elsewhere, such as a filter's copy, has to be
// added to m_Made by the test itself.
class MeshBindingTest : public testing::Test
{
protected:
    // A unit quad in the xy plane: four positions, uvs, colours and two triangles.
    TE::Mesh* MakeQuad()
    {
        TE::Mesh* mesh = MakeMesh();
        // Positions go in first: they set the vertex count that the uvs and colours must match and
        // that the triangle indices are checked against.
        mesh->SetVertices(ListOf<TE::Vector3>({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}));
        mesh->SetUVs(0, ListOf<TE::Vector2>({{0, 0}, {1, 0}, {1, 1}, {0, 1}}));
        mesh->SetColors(
            ListOf<TE::Color32>({{255, 0, 0, 255}, {0, 255, 0, 255}, {0, 0, 255, 255}, {9, 9, 9, 9}}));
        // Both triangles share the diagonal 0-2 and have the same winding. The edges (1,0,0) and
        // (1,1,0) of the first have the cross product (0,0,1), so the quad faces +z.
        mesh->set_triangles(ArrayOf<int32_t>({0, 1, 2, 0, 2, 3}));
        return mesh;
    }
    TE::Mesh* MakeMesh()
    {
        TE::Mesh* mesh = rt::NewObject<TE::Mesh>();
        // The ID is kept instead of the pointer because a test may destroy a mesh itself; a stored
        // pointer would then dangle.
        m_Made.push_back(Native(mesh)->GetInstanceID());
        return mesh;
    }
    void TearDown() override
    {
        // An ID that no longer resolves is skipped, so nothing is destroyed twice. One test also
        // calls this by hand and clears m_Made afterwards.
        for (int32_t id : m_Made)
            if (::Object* object = ::Object::IDToPointer(id))
                DestroyObject(object);
    }
    // As a fixture member the frame is constructed before the test body and destroyed after
    // TearDown, so it spans the work of the helpers as well.
    rt::Frame m_Frame;
    std::vector<int32_t> m_Made;
};

TEST_F(MeshBindingTest, AScriptBuildsAQuadWithTheChannelHelpersAndReadsItBack)
{
    TE::Mesh* mesh = MakeQuad();
    EXPECT_EQ(mesh->get_vertexCount(), 4);
    rt::Array<TE::Vector3>* vertices = mesh->get_vertices();
    ASSERT_EQ(vertices->Length(), 4);
    EXPECT_EQ((*vertices)[2].x, 1.0f);
    EXPECT_EQ((*vertices)[2].y, 1.0f);
    rt::Array<TE::Vector2>* uv = mesh->get_uv();
    ASSERT_EQ(uv->Length(), 4);
    EXPECT_EQ((*uv)[3].y, 1.0f);
    rt::Array<TE::Color32>* colors = mesh->get_packedColors();
    ASSERT_EQ(colors->Length(), 4);
    EXPECT_EQ((*colors)[1].g, 255);
    EXPECT_EQ((*colors)[3].a, 9);
    EXPECT_EQ(Ints(mesh->get_triangles()), (std::vector<int32_t>{0, 1, 2, 0, 2, 3}));
    // No test step recalculates the bounds, so the edits themselves must have updated them. The
    // corners run from 0 to 1 on x and y, giving centre 0.5 and extents of half the size, also
    // 0.5.
    const TE::Bounds bounds = mesh->get_bounds();
    EXPECT_EQ(bounds.m_Center.x, 0.5f);
    EXPECT_EQ(bounds.m_Extents.y, 0.5f);
    // Absent channels read as empty arrays.
    EXPECT_EQ(mesh->get_normals()->Length(), 0);
    EXPECT_EQ(mesh->get_uv2()->Length(), 0);

    // The float and the packed colour forms share channel 2.
    mesh->set_colors(ArrayOf<TE::Color>({{1, 0, 0, 1}, {0, 1, 0, 1}, {0, 0, 1, 1}, {0, 0, 0, 0}}));
    // Float 1 packs to 255. The fourth colour's alpha was 9 from MakeQuad and now reads 0, so the
    // float setter has replaced the packed values.
    EXPECT_EQ((*mesh->get_packedColors())[2].b, 255);
    EXPECT_EQ((*mesh->get_packedColors())[3].a, 0);
}

TEST_F(MeshBindingTest, RefusedEditsLogTheirMessageAndChangeNothing)
{
    // One position more than the 65535 that TheLargestIndexableVertexCountIsAccepted sets
    // successfully. The row's lambda captures this vector by reference, so it has to outlive the
    // loop over the cases.
    std::vector<TE::Vector3> tooMany(65536, TE::Vector3{0, 0, 0});
    // Each row holds a name for the failure trace, one edit on a fresh quad and the full text it
    // must log. A new row has to leave the quad as MakeQuad built it, since the loop checks the
    // same state after every edit.
    const struct
    {
        const char* name;
        std::function<void(TE::Mesh*)> edit;
        const char* message;
    } cases[] = {
        {"more than 65,535 positions",
         [&](TE::Mesh* m)
         {
             auto* list = rt::NewObject<rt::List<TE::Vector3>>();
             for (const TE::Vector3& v : tooMany)
                 list->Add(v);
             m->SetVertices(list);
         },
         "Mesh.vertices is too large. A mesh may not have more than 65000 vertices."},
        {"fewer positions than the triangles use",
         [](TE::Mesh* m) {
             // The quad's triangles use indices up to 3, so two positions would leave indices 2
             // and 3 pointing at nothing.
             m->SetVertices(ListOf<TE::Vector3>({{0, 0, 0}, {1, 0, 0}}));
         },
         "Mesh.vertices is too small. The supplied vertex array has less vertices than are referenced by the "
         "triangles array."},
        {"normals of another length",
         [](TE::Mesh* m) {
             m->SetNormals(ListOf<TE::Vector3>({{0, 0, 1}}));
         },
         "Mesh.normals is out of bounds. The supplied array needs to be the same size as the Mesh.vertices "
         "array."},
        {"uvs of another length",
         [](TE::Mesh* m) {
             m->set_uv(ArrayOf<TE::Vector2>({{0, 0}}));
         },
         "Mesh.uv is out of bounds. The supplied array needs to be the same size as the Mesh.vertices "
         "array."},
        {"four triangle indices",
         [](TE::Mesh* m) {
             // All four indices are valid for four vertices, which leaves the count as the only
             // reason to refuse them.
             m->SetTriangles(ArrayOf<int32_t>({0, 1, 2, 3}), 0);
         },
         "Failed setting triangles. The number of supplied triangle indices must be a multiple of 3."},
        {"an index past the vertices",
         [](TE::Mesh* m) {
             // Three indices pass the multiple-of-3 rule, but four vertices allow only 0 to 3, so
             // index 4 is the first one out of range. The message quotes both counts.
             m->SetTriangles(ArrayOf<int32_t>({0, 1, 4}), 0);
         },
         "Failed setting triangles. Some indices are referencing out of bounds vertices. IndexCount: 3, "
         "VertexCount: 4"},
        {"triangles of sub-mesh subMeshCount",
         [](TE::Mesh* m) {
             // The quad has one sub-mesh, so index 1 equals the count and is the lowest index past
             // the end. The setter reports this with the "Failed getting triangles" wording.
             m->SetTriangles(ArrayOf<int32_t>({0, 1, 2}), 1);
         },
         "Failed getting triangles. Submesh index is out of bounds."},
        {"triangles of sub-mesh -1",
         [](TE::Mesh* m) {
             m->SetTriangles(ArrayOf<int32_t>({0, 1, 2}), -1);
         },
         "Failed getting triangles. Submesh index is out of bounds."},
        {"indices of sub-mesh -1", [](TE::Mesh* m) { EXPECT_EQ(m->GetIndices(-1)->Length(), 0); },
         "Failed getting indices. Submesh index is out of bounds."},
        {"a negative sub-mesh count", [](TE::Mesh* m) { m->set_subMeshCount(-1); },
         "subMeshCount can't be set to negative value"},
        {"texture-coordinate set 4",
         [](TE::Mesh* m) {
             // The valid sets are 0 to 3. The single uv would not fit four vertices either, yet
             // the message expected is the one about the index.
             m->SetUVs(4, ListOf<TE::Vector2>({{0, 0}}));
         },
         "The uv index is invalid. Please use 0, 1, 2, or 3."},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // A new quad for each row keeps one edit from affecting the next. The log capture starts
        // after the quad is built, so it covers the edit and not the setup.
        TE::Mesh* mesh = MakeQuad();
        objects_test::LogCapture log;
        c.edit(mesh);
        EXPECT_EQ(log.CountExact(c.message), 1u);
        EXPECT_EQ(mesh->get_vertexCount(), 4);
        EXPECT_EQ(mesh->get_subMeshCount(), 1);
        EXPECT_EQ(Ints(mesh->get_triangles()), (std::vector<int32_t>{0, 1, 2, 0, 2, 3}));
        // The quad never had normals, so an empty array here shows that the refused one-element
        // normals left no channel behind. The uv length of 4 below does the same for the refused
        // uvs.
        EXPECT_EQ(mesh->get_normals()->Length(), 0);
        EXPECT_EQ(mesh->get_uv()->Length(), 4);
        EXPECT_FALSE(Native(mesh)->GetSharedData().vertexData.HasChannel(kShaderChannelTexCoord1));
    }
}

TEST_F(MeshBindingTest, TheLargestIndexableVertexCountIsAccepted)
{
    TE::Mesh* mesh = MakeMesh();
    // The constructor argument reserves room and adds no elements: the vertex count below is 65535
    // after as many Add calls.
    auto* list = rt::NewObject<rt::List<TE::Vector3>>(65535);
    for (int32_t i = 0; i < 65535; ++i)
        list->Add(TE::Vector3{static_cast<float>(i), 0, 0});
    objects_test::LogCapture log;
    mesh->SetVertices(list);
    EXPECT_EQ(log.Count("too large"), 0u);
    EXPECT_EQ(mesh->get_vertexCount(), 65535);
    // The x values run from 0 to 65534, so the half width is 32767, which a float holds exactly;
    // plain equality therefore works.
    EXPECT_EQ(mesh->get_bounds().m_Extents.x, 65534.0f / 2);
}

// Every channel reads back element for element, whether it is one packed run (copied straight, and
// streamed from the large sizes on, with a tail shorter than a cache line) or strided beside others.
TEST_F(MeshBindingTest, ChannelsOfEverySizeReadBackExactly)
{
    // A packed run of 12-byte positions takes 60 bytes at 5 vertices, less than one 64-byte line.
    // At 21846, 40001 and 65535 vertices it ends 8, 12 and 52 bytes past a multiple of 64, so each
    // large size has a tail to copy.
    for (int32_t count : {5, 21846, 40001, 65535})
    {
        SCOPED_TRACE(count);
        TE::Mesh* mesh = MakeMesh();
        auto* positions = rt::NewObject<rt::List<TE::Vector3>>(count);
        auto* tangents = rt::NewObject<rt::List<TE::Vector4>>(count);
        auto* uvs = rt::NewObject<rt::List<TE::Vector2>>(count);
        for (int32_t i = 0; i < count; ++i)
        {
            // Whole numbers up to 65534, their halves and their doubles are exact in a float, so
            // the read-back can be compared with != and no tolerance.
            const float f = static_cast<float>(i);
            // Each component is a different function of the index, so swapped components or
            // elements shifted by one show up as mismatches.
            positions->Add(TE::Vector3{f, 0.5f * f, -f});
            tangents->Add(TE::Vector4{-f, f, 2.0f * f, 1.0f});
            uvs->Add(TE::Vector2{f, 1.0f - f});
        }
        mesh->SetVertices(positions);
        // The positions serve as normals too. They are mostly far from unit length, so this also
        // requires the channel to store normals as given, without normalising them.
        mesh->SetNormals(positions);
        mesh->SetTangents(tangents);
        // Set numbers start at 0 while the property names start at uv, so set 1 is the one read
        // back through get_uv2.
        mesh->SetUVs(1, uvs);
        rt::Array<TE::Vector3>* vertices = mesh->get_vertices();
        rt::Array<TE::Vector3>* normals = mesh->get_normals();
        rt::Array<TE::Vector4>* readTangents = mesh->get_tangents();
        rt::Array<TE::Vector2>* readUvs = mesh->get_uv2();
        // The lengths are asserted before the loop because it indexes all four arrays up to count.
        ASSERT_EQ(vertices->Length(), count);
        ASSERT_EQ(normals->Length(), count);
        ASSERT_EQ(readTangents->Length(), count);
        ASSERT_EQ(readUvs->Length(), count);
        // Mismatches are counted and checked once, so a broken copy gives one failure instead of
        // many thousands. Each comparison below adds 0 or 1, because || binds tighter than +=.
        int32_t wrong = 0;
        for (int32_t i = 0; i < count; ++i)
        {
            const TE::Vector3 p = (*positions)[i];
            const TE::Vector4 t = (*tangents)[i];
            const TE::Vector2 u = (*uvs)[i];
            for (const TE::Vector3& v : {(*vertices)[i], (*normals)[i]})
                wrong += v.x != p.x || v.y != p.y || v.z != p.z;
            const TE::Vector4 rt4 = (*readTangents)[i];
            wrong += rt4.x != t.x || rt4.y != t.y || rt4.z != t.z || rt4.w != t.w;
            wrong += (*readUvs)[i].x != u.x || (*readUvs)[i].y != u.y;
        }
        EXPECT_EQ(wrong, 0);
    }
}

TEST_F(MeshBindingTest, TextureCoordinateSetsMapToChannelsThreeToSix)
{
    TE::Mesh* mesh = MakeQuad();
    ::Mesh* native = Native(mesh);
    // Set n lives in channel 3 + n, so set 2 lands in channel 5. Channel 4, which belongs to set
    // 1, must stay absent.
    mesh->SetUVs(2, ListOf<TE::Vector2>({{1, 2}, {3, 4}, {5, 6}, {7, 8}}));
    EXPECT_TRUE(native->GetSharedData().vertexData.HasChannel(5));
    EXPECT_FALSE(native->GetSharedData().vertexData.HasChannel(4));
    // Four vertices with two floats each need eight floats. Element 6 is the x of the last vertex,
    // 3 * 2 + 0, which was set to 7.
    std::vector<float> uv3(8);
    ASSERT_TRUE(native->ExtractUVs(2, 2, uv3.data()));
    EXPECT_EQ(uv3[6], 7.0f);
    // An empty list removes the set again.
    mesh->SetUVs(2, ListOf<TE::Vector2>({}));
    EXPECT_FALSE(native->GetSharedData().vertexData.HasChannel(5));
}

TEST_F(MeshBindingTest, SubMeshTopologiesReadBackAsTrianglesAndAsStored)
{
    TE::Mesh* mesh = MakeQuad();
    ::Mesh* native = Native(mesh);
    // The count is raised first so that sub-meshes 1 and 2 exist when their indices are set.
    // Sub-mesh 0 keeps the quad's two triangles, as the combined read below shows.
    mesh->set_subMeshCount(3);
    const uint32_t quad[] = {0, 1, 2, 3};
    const uint32_t line[] = {0, 1};
    // The native helper takes the topology as an argument, which is how lines and quads get into
    // the mesh here.
    ASSERT_TRUE(SetMeshIndices(*native, line, 2, 1, kPrimitiveLines, true));
    ASSERT_TRUE(SetMeshIndices(*native, quad, 4, 2, kPrimitiveQuads, true));
    // Read as triangles, the stored quad 0,1,2,3 is split along its 0-2 diagonal into 0,1,2 and
    // 0,2,3. GetIndices does no such conversion and returns the four stored indices.
    EXPECT_EQ(Ints(mesh->GetTriangles(2)), (std::vector<int32_t>{0, 1, 2, 0, 2, 3}));
    EXPECT_EQ(Ints(mesh->GetIndices(2)), (std::vector<int32_t>{0, 1, 2, 3}));
    {
        objects_test::LogCapture log;
        // The result joins six indices from sub-mesh 0 and six from the split quad in sub-mesh 2.
        // The line sub-mesh between them adds nothing except its one message and does not stop the
        // walk.
        EXPECT_EQ(Ints(mesh->get_triangles()), (std::vector<int32_t>{0, 1, 2, 0, 2, 3, 0, 1, 2, 0, 2, 3}));
        EXPECT_EQ(log.CountExact("Failed getting triangles. Submesh topology is lines or points."), 1u);
    }
    // Setting the whole mesh's triangles leaves one sub-mesh holding them.
    mesh->set_triangles(ArrayOf<int32_t>({2, 1, 0}));
    EXPECT_EQ(mesh->get_subMeshCount(), 1);
    EXPECT_EQ(Ints(mesh->GetIndices(0)), (std::vector<int32_t>{2, 1, 0}));
    // A null array empties the one sub-mesh.
    mesh->set_triangles(nullptr);
    EXPECT_EQ(mesh->get_subMeshCount(), 1);
    EXPECT_EQ(mesh->get_triangles()->Length(), 0);
    EXPECT_EQ(native->GetSharedData().GetIndexCount(), 0u);
}

TEST_F(MeshBindingTest, AMeshWithoutScriptAccessLogsAndAnswersEmptyArrays)
{
    TE::Mesh* mesh = MakeQuad();
    Native(mesh)->SetName("Locked");
    // Access is taken away only after the quad is built and named, because the setters are refused
    // from here on.
    Native(mesh)->m_IsReadable = false;
    objects_test::LogCapture log;
    rt::Array<TE::Vector3>* vertices = mesh->get_vertices();
    ASSERT_NE(vertices, nullptr);
    EXPECT_EQ(vertices->Length(), 0);
    EXPECT_EQ(log.CountExact("Not allowed to access vertices on mesh 'Locked'"), 1u);
    EXPECT_EQ(mesh->get_triangles()->Length(), 0);
    EXPECT_EQ(log.CountExact("Not allowed to access triangles/indices on mesh 'Locked'"), 1u);
    // Four normals match the vertex count, so the missing access is the only reason left to refuse
    // them.
    mesh->SetNormals(ListOf<TE::Vector3>({{0, 0, 1}, {0, 0, 1}, {0, 0, 1}, {0, 0, 1}}));
    EXPECT_EQ(log.CountExact("Not allowed to access normals on mesh 'Locked'"), 1u);
    EXPECT_FALSE(Native(mesh)->GetSharedData().vertexData.HasChannel(kShaderChannelNormal));
    mesh->RecalculateNormals();
    EXPECT_EQ(log.CountExact("Not allowed to call RecalculateNormals() on mesh 'Locked'"), 1u);
    EXPECT_FALSE(Native(mesh)->GetSharedData().vertexData.HasChannel(kShaderChannelNormal));

    // Optimize does nothing on this platform, not even look at its receiver.
    TE::Mesh* gone = MakeMesh();
    // The script wrapper outlives its native mesh here, which gives Optimize a receiver without a
    // live object behind it.
    DestroyObject(Native(gone));
    EXPECT_EQ(bindtest::Raised([&] { gone->Optimize(); }), "no exception");
}

TEST_F(MeshBindingTest, CombinedMeshesTakeTheirMatricesAndOneSubMeshWhenMerged)
{
    TE::Mesh* a = MakeQuad();
    TE::Mesh* b = MakeQuad();
    // The elements are values inside the array, so they are filled in place through (*parts)[i];
    // setting up a copy would leave the array unchanged.
    rt::Array<TE::CombineInstance>* parts = rt::NewArray<TE::CombineInstance>(2);
    (*parts)[0].set_mesh(a);
    (*parts)[0].set_transform(TE::Matrix4x4::get_identity());
    (*parts)[1].set_mesh(b);
    (*parts)[1].set_transform(
        TE::Matrix4x4::TRS(TE::Vector3{10, 0, 0}, TE::Quaternion::get_identity(), TE::Vector3{1, 1, 1}));
    TE::Mesh* merged = MakeMesh();
    // The first flag merges everything into one sub-mesh and the second applies each part's
    // matrix. The second combine below turns both off and gets two sub-meshes with untransformed
    // positions.
    merged->CombineMeshes(parts, true, true);
    EXPECT_EQ(merged->get_vertexCount(), 8);
    EXPECT_EQ(merged->get_subMeshCount(), 1);
    rt::Array<TE::Vector3>* vertices = merged->get_vertices();
    ASSERT_EQ(vertices->Length(), 8);
    EXPECT_EQ((*vertices)[1].x, 1.0f);
    // Vertex 5 is vertex 1 of the second quad: x = 1 moved by 10 gives 11.
    EXPECT_EQ((*vertices)[5].x, 11.0f);
    // The second quad's indices are shifted by 4, the vertex count of the first, so 0,1,2 becomes
    // 4,5,6.
    EXPECT_EQ(Ints(merged->get_triangles()), (std::vector<int32_t>{0, 1, 2, 0, 2, 3, 4, 5, 6, 4, 6, 7}));

    TE::Mesh* separate = MakeMesh();
    separate->CombineMeshes(parts, false, false);
    EXPECT_EQ(separate->get_subMeshCount(), 2);
    EXPECT_EQ((*separate->get_vertices())[5].x, 1.0f); // matrices not applied
}

TEST_F(MeshBindingTest, BoneWeightsBindPosesAndUploadsFollowTheMesh)
{
    TE::Mesh* mesh = MakeQuad();
    ::Mesh* native = Native(mesh);
    objects_test::LogCapture log;
    mesh->set_boneWeights(rt::NewArray<TE::BoneWeight>(3)); // not one per vertex
    EXPECT_EQ(
        log.CountExact("Mesh.boneWeights is out of bounds. The supplied array needs to be the same size as "
                       "the Mesh.vertices array."),
        1u);
    EXPECT_TRUE(native->GetSharedData().m_Skin.empty());
    rt::Array<TE::BoneWeight>* weights = rt::NewArray<TE::BoneWeight>(4);
    for (TE::BoneWeight& w : *weights)
        w.set_weight0(1.0f);
    mesh->set_boneWeights(weights);
    EXPECT_EQ(native->GetSharedData().m_Skin.size(), 4u);
    mesh->set_boneWeights(rt::NewArray<TE::BoneWeight>(0)); // an empty array removes them
    EXPECT_TRUE(native->GetSharedData().m_Skin.empty());
    // Two poses are accepted on a mesh of four vertices: unlike bone weights, bind poses are not
    // tied to the vertex count.
    rt::Array<TE::Matrix4x4>* poses = rt::NewArray<TE::Matrix4x4>(2);
    (*poses)[1] = TE::Matrix4x4::get_identity();
    mesh->set_bindposes(poses);
    EXPECT_EQ(native->GetSharedData().m_BindPose.size(), 2u);

    EXPECT_FALSE(TE::icall::Call<TE::icall::Id::Mesh_HasChannel>(mesh, -1));
    EXPECT_TRUE(TE::icall::Call<TE::icall::Id::Mesh_HasChannel>(mesh, 0));
    // Never raises: a destroyed or missing receiver logs with no object.
    TE::icall::Call<TE::icall::Id::Mesh_PrintErrorBadSubmeshIndexTriangles>(nullptr);
    // Calling back() on an empty vector is undefined, so the test stops here if nothing was
    // logged.
    ASSERT_FALSE(log.Entries().empty());
    EXPECT_EQ(log.Entries().back().instanceID, 0);
    TE::icall::Call<TE::icall::Id::Mesh_PrintErrorBadSubmeshIndexIndices>(mesh);
    EXPECT_EQ(log.Entries().back().instanceID, native->GetInstanceID());

    // Without read access neither marks dynamic nor uploads; with it the upload can end the access.
    native->m_IsReadable = false;
    mesh->MarkDynamic();
    EXPECT_EQ(native->GetMeshFlags() & kMeshDynamic, 0);
    native->m_IsReadable = true;
    mesh->MarkDynamic();
    EXPECT_NE(native->GetMeshFlags() & kMeshDynamic, 0);
    // Passing true gives up the script's read access, so this has to stay the last edit in the
    // test.
    mesh->UploadMeshData(true);
    EXPECT_FALSE(mesh->get_canAccess());
}

TEST_F(MeshBindingTest, RecalculatedNormalsFaceTheWindingSide)
{
    TE::Mesh* mesh = MakeQuad();
    // Both triangles lie in one plane and share a winding, so each face normal is (0,0,1).
    // Vertices 0 and 2 belong to both triangles and still end at exactly 1 on z.
    mesh->RecalculateNormals();
    rt::Array<TE::Vector3>* normals = mesh->get_normals();
    ASSERT_EQ(normals->Length(), 4);
    for (const TE::Vector3& n : *normals)
        EXPECT_EQ(n.z, 1.0f);
}

TEST_F(MeshBindingTest, AFilterCopiesItsSharedMeshOnceAndKeepsTheShared)
{
    static const char* const kComponents[] = {"Transform", "MeshFilter", nullptr};
    ::GameObject* go = CreateGameObject("Shape", kComponents);
    ::MeshFilter* filter = go->QueryComponent<::MeshFilter>();
    ASSERT_NE(filter, nullptr);
    auto* self = reinterpret_cast<TE::MeshFilter*>(Scripting::GetOrCreateScriptingObject(filter));
    TE::Mesh* shared = MakeQuad();
    Native(shared)->SetName("Quad");
    self->set_sharedMesh(shared);
    EXPECT_EQ(self->get_sharedMesh(), shared);

    TE::Mesh* own = self->get_mesh();
    ASSERT_NE(own, nullptr);
    // The filter made this mesh, not MakeMesh, so its ID must be noted here for TearDown to
    // destroy it.
    m_Made.push_back(Native(own)->GetInstanceID());
    EXPECT_NE(own, shared);
    EXPECT_STREQ(Native(own)->GetName(), "Quad Instance");
    EXPECT_EQ(own->get_vertexCount(), 4);
    // The second call returns the first copy instead of making another, and the shared slot now
    // refers to that copy too. The original mesh is only detached from the filter and keeps its
    // four vertices.
    EXPECT_EQ(self->get_mesh(), own);
    EXPECT_EQ(self->get_sharedMesh(), own);
    EXPECT_EQ(Native(shared)->GetVertexCount(), 4u);
    DestroyObject(go);
}
// The filter's own mesh per starting point: a readable shared mesh is copied, one whose vertex data was
// dropped after upload is taken over, none gives a new empty mesh named after the filter; outside play
// mode each reports the leak.
TEST_F(MeshBindingTest, AFilterTakesOverAMeshWithoutVertexDataAndReportsEditModeLeaks)
{
    enum Start
    {
        kReadable,
        kUploaded,
        kNone
    };
    // The copied field tells whether get_mesh must return a mesh other than the shared one. With
    // no shared mesh the new one is compared with null, so that row says true as well.
    struct Case
    {
        const char* what;
        Start start;
        bool playing;
        bool copied;
        const char* name;
        int32_t vertices;
    };
    const Case cases[] = {
        {"readable, playing", kReadable, true, true, "Quad Instance", 4},
        {"vertex data dropped", kUploaded, true, false, "Shape", 4},
        {"no mesh", kNone, true, true, "Shape", 0},
        {"readable, edit mode", kReadable, false, true, "Quad Instance", 4},
    };
    // Uploading drops the vertex data only on a device.
    GfxDeviceNull device;
    // The device is a local object registered globally, so it must be unregistered before this
    // function ends.
    SetGfxDevice(&device);
    const char* const kLeak = "Instantiating mesh due to calling MeshFilter.mesh during edit mode. This will leak "
                              "meshes. Please use MeshFilter.sharedMesh instead.";
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        static const char* const kComponents[] = {"Transform", "MeshFilter", nullptr};
        ::GameObject* go = CreateGameObject("Shape", kComponents);
        auto* self = reinterpret_cast<TE::MeshFilter*>(
            Scripting::GetOrCreateScriptingObject(go->QueryComponent<::MeshFilter>()));
        TE::Mesh* shared = nullptr;
        if (c.start != kNone)
        {
            shared = MakeQuad();
            Native(shared)->SetName("Quad");
            // The upload comes after the mesh is named, and the case expects "Shape" at the end,
            // so taking the mesh over renames it after the filter's object. Its vertex count still
            // reads 4 although the data is gone.
            if (c.start == kUploaded)
                static_cast<::Mesh*>(Native(shared))->UploadMeshData(true);
            self->set_sharedMesh(shared);
        }
        if (!c.playing)
            SetWorldPlayingQuery([] { return false; });
        objects_test::LogCapture log;
        TE::Mesh* own = self->get_mesh();
        // The play-mode override covers just the one get_mesh call. It is removed before any
        // assertion can leave the test, so neither the next case nor another test sees it.
        SetWorldPlayingQuery(nullptr);
        ASSERT_NE(own, nullptr);
        // A mesh that was taken over is the shared one, which MakeQuad has already noted; only a
        // new mesh needs adding.
        if (own != shared)
            m_Made.push_back(Native(own)->GetInstanceID());
        EXPECT_EQ(c.copied, own != shared);
        EXPECT_STREQ(Native(own)->GetName(), c.name);
        EXPECT_EQ(static_cast<int32_t>(static_cast<::Mesh*>(Native(own))->GetVertexCount()), c.vertices);
        EXPECT_EQ(self->get_sharedMesh(), own);
        EXPECT_EQ(self->get_mesh(), own) << "made once";
        EXPECT_EQ(log.Count(kLeak), c.playing ? 0u : 1u);
        DestroyObject(go);
    }
    // The order matters: the meshes are destroyed while the device is registered, the list is
    // cleared so the automatic TearDown finds nothing to do, and the device is unregistered last.
    TearDown(); // the meshes go while their device is there
    m_Made.clear();
    SetGfxDevice(nullptr);
}
} // namespace mesh_binding_tests
