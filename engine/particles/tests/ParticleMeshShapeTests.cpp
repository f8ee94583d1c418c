// The mesh shapes: the triangle cache of a mesh's sub-meshes, area-weighted placement inside and on the
// edges of triangles, vertices with their normal offset and colours, the material index, meshes that
// cannot be sampled, and the mesh's messages reaching the system.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "engine/meshes/RendererClasses.h"
#include "engine/meshes/SkinnedMeshRenderer.h"
#include "engine/objects/DestroyObject.h"
#include "engine/objects/transform/Transform.h"
#include "engine/particles/ParticleSystem.h"
#include "engine/particles/ParticleSystemManager.h"

namespace particle_mesh_shape_tests
{
struct TestSubMesh
{
    std::vector<uint16_t> indices;
    int32_t topology = kPrimitiveTriangles;
};

// A mesh of positions with normals (0, 0, 1) and, when given, one colour per vertex.
Mesh* MakeMesh(const std::vector<Vector3f>& positions, const std::vector<TestSubMesh>& subMeshes,
               const std::vector<ColorRGBA32>& colours = {})
{
    Mesh* mesh = CreateObjectOfClass<Mesh>();
    const uint32_t mask = colours.empty() ? 0x03u : 0x07u;
    mesh->ResizeVertices(uint32_t(positions.size()), mask);
    SharedMeshData& data = mesh->GetWritableSharedData();
    const VertexData& layout = data.vertexData;
    for (size_t v = 0; v < positions.size(); ++v)
    {
        const float p[3] = {positions[v].x, positions[v].y, positions[v].z};
        const float n[3] = {0.0f, 0.0f, 1.0f};
        std::memcpy(layout.GetChannelPointer(kShaderChannelVertex) +
                        size_t(layout.GetChannelStride(kShaderChannelVertex)) * v,
                    p, sizeof(p));
        std::memcpy(layout.GetChannelPointer(kShaderChannelNormal) +
                        size_t(layout.GetChannelStride(kShaderChannelNormal)) * v,
                    n, sizeof(n));
        if (!colours.empty())
            std::memcpy(layout.GetChannelPointer(kShaderChannelColor) +
                            size_t(layout.GetChannelStride(kShaderChannelColor)) * v,
                        &colours[v], 4);
    }
    data.m_IndexBuffer.clear();
    data.m_SubMeshes.clear();
    for (const TestSubMesh& s : subMeshes)
    {
        SubMesh sub;
        sub.firstByte = uint32_t(data.m_IndexBuffer.size());
        sub.indexCount = uint32_t(s.indices.size());
        sub.topology = s.topology;
        for (uint16_t index : s.indices)
        {
            data.m_IndexBuffer.push_back(uint8_t(index & 0xFF));
            data.m_IndexBuffer.push_back(uint8_t(index >> 8));
        }
        data.m_SubMeshes.push_back(sub);
    }
    mesh->SetBounds(AABB(Vector3f(0, 0, 0), Vector3f(20, 20, 1)));
    return mesh;
}

// A triangle of area 3 at the origin and one of area 1 ten units along x.
const std::vector<Vector3f> kTwoTriangles = {{0, 0, 0}, {3, 0, 0}, {0, 2, 0}, {10, 0, 0}, {11, 0, 0}, {10, 2, 0}};

class ParticleMeshShape : public ::testing::Test
{
protected:
    void TearDown() override
    {
        for (Object* object : m_Objects)
            DestroyObject(object);
    }

    // A world-space system at the origin whose shape emits from `mesh` in the placement mode; the
    // particles do not move.
    ParticleSystem& Make(Mesh* mesh, int32_t placement)
    {
        static const char* const kSystem[] = {"Transform", "ParticleSystem", nullptr};
        GameObject* go = CreateGameObject("Mesh System", kSystem);
        m_Objects.push_back(go);
        if (mesh != nullptr)
            m_Objects.push_back(mesh);
        ParticleSystem& system = *go->QueryComponent<ParticleSystem>();
        system.Stop();
        ParticleSystem::EndUpdateAll();
        ParticleSystemModules& m = system.GetModules();
        m.settings.autoRandomSeed = false;
        m.settings.randomSeed = 11;
        m.settings.moveWithTransform = false;
        m.initialModule.maxNumParticles = 100000;
        SetMinMaxConstants(m.initialModule.startSpeed, 0.0f, 0.0f);
        m.shapeModule.enabled = true;
        m.shapeModule.type = kShapeFromMesh;
        m.shapeModule.placementMode = placement;
        m.shapeModule.m_Mesh = mesh;
        return system;
    }

    std::vector<Object*> m_Objects;
};

Vector3f Position(const ParticleStore& store, size_t i)
{
    return Vector3f(store.positionX[i], store.positionY[i], store.positionZ[i]);
}

// Inside and on the edges, three quarters of the particles land on the triangle of three quarters of the
// area; on edges each of the three edges of a triangle is reached and nothing lies off them.
TEST_F(ParticleMeshShape, TrianglePlacementIsWeightedByAreaAndEdgesLieOnTheTriangle)
{
    for (int32_t placement : {int32_t(kPlacementOnTriangle), int32_t(kPlacementOnEdge)})
    {
        SCOPED_TRACE(placement);
        Mesh* mesh = MakeMesh(kTwoTriangles, {{{0, 1, 2, 3, 4, 5}}});
        ParticleSystem& system = Make(mesh, placement);
        system.Emit(4000);
        const ShapeModule& shape = system.GetModules().shapeModule;
        ASSERT_EQ(shape.GetTriangleCache().size(), 2u);
        EXPECT_FLOAT_EQ(shape.GetTriangleCache()[0].area, 3.0f); // largest first
        EXPECT_FLOAT_EQ(shape.GetTotalArea(), 4.0f);
        EXPECT_FALSE(shape.HoldsMeshData()); // held only for the emission
        const ParticleStore& store = system.GetStore();
        ASSERT_EQ(store.array_size(), 4000u);
        int onLarge = 0, edges[3] = {0, 0, 0};
        for (size_t i = 0; i < store.array_size(); ++i)
        {
            const Vector3f p = Position(store, i);
            EXPECT_EQ(p.z, 0.0f);
            if (p.x >= 5.0f)
                continue;
            ++onLarge;
            EXPECT_GE(p.x, -1e-5f);
            EXPECT_GE(p.y, -1e-5f);
            EXPECT_LE(2.0f * p.x + 3.0f * p.y, 6.0f + 1e-4f);
            if (placement != kPlacementOnEdge)
                continue;
            const bool bottom = std::fabs(p.y) < 1e-4f;
            const bool left = std::fabs(p.x) < 1e-4f;
            const bool slope = std::fabs(2.0f * p.x + 3.0f * p.y - 6.0f) < 1e-3f;
            EXPECT_TRUE(bottom || left || slope) << p.x << " " << p.y;
            edges[0] += bottom, edges[1] += left, edges[2] += slope;
        }
        EXPECT_NEAR(onLarge / 4000.0, 0.75, 0.03);
        if (placement == kPlacementOnEdge)
        {
            for (int e : edges)
                EXPECT_GT(e, 300);
        }
    }
}

// On vertices the corners are picked uniformly (a vertex of two triangles twice as often) and moved one
// unit along their normals by an offset of 1; vertex colours tint the particles unless the colours are off.
TEST_F(ParticleMeshShape, VertexPlacementPicksCornersUniformlyOffsetsAlongNormalsAndTints)
{
    const std::vector<Vector3f> square = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
    const ColorRGBA32 red(255, 0, 0, 255);
    for (bool useColours : {true, false})
    {
        SCOPED_TRACE(useColours);
        Mesh* mesh = MakeMesh(square, {{{0, 1, 2, 0, 2, 3}}}, {red, red, red, red});
        ParticleSystem& system = Make(mesh, kPlacementOnVertex);
        ShapeModule& shape = system.GetModules().shapeModule;
        shape.m_MeshNormalOffset = 1.0f;
        shape.m_UseMeshColors = useColours;
        system.Emit(6000);
        const ParticleStore& store = system.GetStore();
        ASSERT_EQ(store.array_size(), 6000u);
        int corner[4] = {0, 0, 0, 0};
        for (size_t i = 0; i < store.array_size(); ++i)
        {
            const Vector3f p = Position(store, i);
            EXPECT_FLOAT_EQ(p.z, 1.0f);
            corner[(p.x > 0.5f ? 1 : 0) + (p.y > 0.5f ? 2 : 0)]++;
            const ColorRGBA32 expected = useColours ? ModulateColor32(ColorRGBA32(255, 255, 255, 255), red)
                                                    : ColorRGBA32(255, 255, 255, 255);
            EXPECT_TRUE(store.color[i] == expected);
        }
        // Corners 0 and 2 (at (0,0) and (1,1)) belong to both triangles.
        EXPECT_NEAR(corner[0] / 6000.0, 1.0 / 3.0, 0.03);
        EXPECT_NEAR(corner[3] / 6000.0, 1.0 / 3.0, 0.03);
        EXPECT_NEAR(corner[1] / 6000.0, 1.0 / 6.0, 0.03);
        EXPECT_NEAR(corner[2] / 6000.0, 1.0 / 6.0, 0.03);
    }
}

// The material index selects one sub-mesh (beyond the count: the last); strips are expanded without their
// degenerate triangles.
TEST_F(ParticleMeshShape, TheMaterialIndexSelectsASubMeshAndStripsAreExpanded)
{
    Mesh* mesh = MakeMesh(kTwoTriangles, {{{0, 1, 2}}, {{3, 4, 5, 5}, kPrimitiveTriangleStrip}});
    ParticleSystem& system = Make(mesh, kPlacementOnTriangle);
    ShapeModule& shape = system.GetModules().shapeModule;
    shape.m_UseMeshMaterialIndex = true;
    shape.m_MeshMaterialIndex = 7;
    system.Emit(200);
    EXPECT_EQ(shape.m_MeshMaterialIndex, 1);
    ASSERT_EQ(shape.GetTriangleCache().size(), 1u);
    EXPECT_FLOAT_EQ(shape.GetTotalArea(), 1.0f);
    const ParticleStore& store = system.GetStore();
    for (size_t i = 0; i < store.array_size(); ++i)
        EXPECT_GE(store.positionX[i], 10.0f - 1e-5f);
}

// A mesh that cannot be sampled gives no placement: the particles stay at the emitter and the mesh is
// dropped (another topology, indices past the index bytes or past the vertices, no triangles).
TEST_F(ParticleMeshShape, AMeshThatCannotBeSampledLeavesTheParticlesAtTheEmitter)
{
    struct Case
    {
        const char* name;
        TestSubMesh sub;
        bool resolved;
    };
    const Case cases[] = {
        {"lines", {{0, 1, 2, 3}, 3}, false},
        {"corner past the vertices", {{0, 1, 9}}, false},
        {"no triangles", {{0, 1}}, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Mesh* mesh = MakeMesh(kTwoTriangles, {c.sub});
        ParticleSystem& system = Make(mesh, kPlacementOnTriangle);
        system.GetGameObject().QueryComponent<Transform>()->SetPosition(Vector3f(0.0f, 0.0f, 5.0f));
        system.Emit(10);
        const ShapeModule& shape = system.GetModules().shapeModule;
        EXPECT_EQ(shape.GetResolvedMesh() != nullptr, c.resolved);
        EXPECT_TRUE(shape.GetTriangleCache().empty());
        const ParticleStore& store = system.GetStore();
        ASSERT_EQ(store.array_size(), 10u);
        for (size_t i = 0; i < store.array_size(); ++i)
            EXPECT_EQ(Position(store, i), Vector3f(0.0f, 0.0f, 5.0f));
    }
    // Index data that runs past the index bytes.
    Mesh* mesh = MakeMesh(kTwoTriangles, {{{0, 1, 2}}});
    mesh->GetWritableSharedData().m_SubMeshes[0].indexCount = 300;
    ParticleSystem& system = Make(mesh, kPlacementOnTriangle);
    system.Emit(3);
    EXPECT_EQ(system.GetModules().shapeModule.GetResolvedMesh(), nullptr);
}

// The system is one of the mesh's users: a change rebuilds the cache, a deletion stops the mesh emission
// at once; a shape of a mesh renderer emits from the renderer's mesh and from nothing once it is gone.
TEST_F(ParticleMeshShape, TheMeshsMessagesReachTheSystemAndRenderersLendTheirMeshes)
{
    Mesh* mesh = MakeMesh(kTwoTriangles, {{{0, 1, 2}}});
    ParticleSystem& system = Make(mesh, kPlacementOnTriangle);
    system.Emit(1);
    ShapeModule& shape = system.GetModules().shapeModule;
    ASSERT_EQ(shape.GetResolvedMesh(), mesh);
    SharedMeshData& data = mesh->GetWritableSharedData();
    for (uint16_t index : {uint16_t(3), uint16_t(4), uint16_t(5)})
        data.m_IndexBuffer.push_back(uint8_t(index)), data.m_IndexBuffer.push_back(0);
    data.m_SubMeshes[0].indexCount = 6;
    mesh->SetChannelsDirty(0x01, true);
    EXPECT_EQ(shape.GetTriangleCache().size(), 2u);

    // A mesh that grows while an update holds its older, smaller data places nothing from that data.
    shape.Prepare(&system, Matrix4x4f(Matrix4x4f::kIdentity));
    ASSERT_TRUE(shape.HoldsMeshData());
    std::vector<Vector3f> grown = kTwoTriangles;
    grown.push_back(Vector3f(50, 0, 0));
    Mesh* bigger = MakeMesh(grown, {{{3, 4, 6}}});
    m_Objects.push_back(bigger);
    shape.m_Mesh = bigger;
    shape.ResolveMesh(&system);
    system.Clear(false);
    system.Emit(5);
    for (size_t i = 0; i < system.GetStore().array_size(); ++i)
        EXPECT_EQ(Position(system.GetStore(), i), Vector3f(0.0f, 0.0f, 0.0f));
    shape.Release();
    shape.m_Mesh = mesh;
    shape.ResolveMesh(&system);

    m_Objects.erase(std::find(m_Objects.begin(), m_Objects.end(), mesh));
    DestroyObject(mesh);
    EXPECT_EQ(shape.GetResolvedMesh(), nullptr);
    system.Clear(false);
    system.Emit(5);
    const ParticleStore& store = system.GetStore();
    for (size_t i = 0; i < store.array_size(); ++i)
        EXPECT_EQ(Position(store, i), Vector3f(0.0f, 0.0f, 0.0f));

    static const char* const kRenderer[] = {"Transform", "MeshRenderer", nullptr};
    GameObject* rendererObject = CreateGameObject("Renderer", kRenderer);
    Mesh* lent = MakeMesh(kTwoTriangles, {{{3, 4, 5}}});
    m_Objects.push_back(lent);
    MeshRenderer* renderer = rendererObject->QueryComponent<MeshRenderer>();
    renderer->SetSharedMeshID(lent->GetInstanceID());
    ParticleSystem& fromRenderer = Make(nullptr, kPlacementOnTriangle);
    fromRenderer.GetModules().shapeModule.type = kShapeFromMeshRenderer;
    fromRenderer.GetModules().shapeModule.m_MeshRenderer = renderer;
    fromRenderer.Emit(20);
    EXPECT_EQ(fromRenderer.GetModules().shapeModule.GetResolvedMesh(), lent);
    for (size_t i = 0; i < fromRenderer.GetStore().array_size(); ++i)
        EXPECT_GE(fromRenderer.GetStore().positionX[i], 10.0f - 1e-5f);
    DestroyObject(rendererObject);
    fromRenderer.Emit(1);
    EXPECT_EQ(fromRenderer.GetModules().shapeModule.GetResolvedMesh(), nullptr);
}
// A skinned renderer's shape places the particles on the mesh in the pose of its bones now: one bone moved
// seven units up carries the triangle with it; without bones the mesh is read as it is.
TEST_F(ParticleMeshShape, ASkinnedRendererEmitsFromTheMeshInItsBonesPose)
{
    Mesh* mesh = MakeMesh(kTwoTriangles, {{{0, 1, 2}}});
    SharedMeshData& data = mesh->GetWritableSharedData();
    data.m_BindPose.push_back(Matrix4x4f(Matrix4x4f::kIdentity));
    for (size_t v = 0; v < kTwoTriangles.size(); ++v)
    {
        BoneInfluence influence;
        influence.weight[0] = 1.0f;
        data.m_Skin.push_back(influence);
    }
    static const char* const kBone[] = {"Transform", nullptr};
    static const char* const kSkinned[] = {"Transform", "SkinnedMeshRenderer", nullptr};
    GameObject* bone = CreateGameObject("Bone", kBone);
    GameObject* skinnedObject = CreateGameObject("Skinned", kSkinned);
    m_Objects.push_back(bone);
    m_Objects.push_back(skinnedObject);
    bone->QueryComponent<Transform>()->SetPosition(Vector3f(0.0f, 7.0f, 0.0f));
    SkinnedMeshRenderer* renderer = skinnedObject->QueryComponent<SkinnedMeshRenderer>();
    renderer->SetMesh(mesh->GetInstanceID());
    renderer->SetQuality(4);
    for (bool withBones : {false, true})
    {
        SCOPED_TRACE(withBones);
        renderer->SetBones(withBones ? std::vector<int32_t>{bone->QueryComponent<Transform>()->GetInstanceID()}
                                     : std::vector<int32_t>{});
        ParticleSystem& system = Make(withBones ? nullptr : mesh, kPlacementOnTriangle);
        ShapeModule& shape = system.GetModules().shapeModule;
        shape.type = kShapeFromSkinnedMeshRenderer;
        shape.m_SkinnedMeshRenderer = renderer;
        system.Emit(50);
        EXPECT_EQ(shape.GetResolvedMesh(), mesh);
        const ParticleStore& store = system.GetStore();
        ASSERT_EQ(store.array_size(), 50u);
        for (size_t i = 0; i < store.array_size(); ++i)
        {
            const float y = store.positionY[i] - (withBones ? 7.0f : 0.0f);
            EXPECT_GE(y, -1e-4f);
            EXPECT_LE(2.0f * store.positionX[i] + 3.0f * y, 6.0f + 1e-3f);
        }
    }
}
} // namespace particle_mesh_shape_tests
