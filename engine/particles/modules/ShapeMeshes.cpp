// The mesh shapes of the shape module: finding the mesh (an asset, a mesh renderer's or a skinned mesh
// renderer's), its triangle cache sorted by area, the hold on its shared data and skin pose for one
// update, and the placement on a vertex, an edge or inside a triangle.
#include "engine/meshes/MeshStrips.h"
#include "engine/meshes/SkinnedMeshRenderer.h"
#include "engine/particles/MinMaxCurve.h"
#include "engine/particles/ParticleStore.h"
#include "engine/particles/modules/ShapeModule.h"
#include "engine/shaders/Material.h"

#include <algorithm>
#include <cmath>

namespace
{
// Lets particles start on the surface of a mesh, with larger triangles chosen more often in the
// edge and triangle modes. Prepare must come before StartMesh: it resolves the mesh if needed,
// which also builds the triangle cache, then takes the hold on the vertex data and the skin pose.
// StartMesh reads only that held state and places nothing without it. Release ends the hold but
// keeps mesh and cache, so the next Prepare is cheap and takes a fresh pose.
const ColorRGBA32 kOpaqueWhite(255, 255, 255, 255);

// A channel of the held vertex data; null when absent or not of the format and dimension.
StridedPointer HeldChannel(const VertexData& data, int channel, uint8_t format, uint8_t minDimension)
{
    const ChannelInfo& info = data.GetChannel(channel);
    if (info.dimension == 0 || data.m_Data == nullptr || info.format != format || info.dimension < minDimension)
        return {};
    return {data.m_Data + data.m_Streams[info.stream].offset + info.offset, data.GetChannelStride(channel)};
}

// The sub-mesh's 16-bit indices, or null when it has none or they run past the index bytes.
const uint16_t* SubMeshIndices(const SharedMeshData& data, const SubMesh& sub)
{
    const size_t bytes = data.m_IndexBuffer.size();
    // The first byte is tested before the subtraction, which would otherwise wrap, and the bytes
    // are halved rather than the count doubled, which could overflow. With 100 bytes and firstByte
    // 40, at most 30 indices fit.
    if (sub.indexCount == 0 || sub.firstByte >= bytes || (bytes - sub.firstByte) / 2 < sub.indexCount)
        return nullptr;
    return reinterpret_cast<const uint16_t*>(data.m_IndexBuffer.data() + sub.firstByte);
}

// The colour of material `index` of the renderer: "_Color", else "_TintColor", else none (false).
bool MaterialColour(const Renderer& renderer, int32_t index, ColorRGBA32& out)
{
    // A mesh can have more sub-meshes than the renderer has materials; out is then left as the
    // caller set it.
    if (index >= renderer.GetMaterialCount())
        return false;
    Material* material = PPtr<Material>::FromInstanceID(renderer.GetMaterialID(index)).Dereference();
    if (material == nullptr)
        return false;
    static const FastPropertyName kColor("_Color");
    static const FastPropertyName kTintColor("_TintColor");
    float c[4];
    if (material->HasProperty(kColor))
        material->GetColor(kColor, c);
    else if (material->HasProperty(kTintColor))
        material->GetColor(kTintColor, c);
    else
        return false;
    out = ColorRGBA32::FromColorRGBA(ColorRGBAf(c[0], c[1], c[2], c[3]));
    return true;
}

Vector3f ReadVector3(const StridedPointer& s, uint32_t v)
{
    // The offset is computed in 64 bits so that stride × v cannot wrap. v is not checked here;
    // callers keep it below the vertex count.
    const float* f = reinterpret_cast<const float*>(s.data + uint64_t{s.stride} * v);
    return Vector3f(f[0], f[1], f[2]);
}
} // namespace

// Copies nothing from other. The held data and skin pose are left alone, so a hold taken by
// Prepare still belongs to this object and is still released by it.
ShapeMeshState& ShapeMeshState::operator=(const ShapeMeshState& other)
{
    // A module given new settings resolves its mesh again on its next Prepare.
    if (this != &other)
    {
        user.Unlink();
        mesh = nullptr;
        triangles.clear();
        totalArea = 0.0f;
    }
    return *this;
}

ShapeMeshState::~ShapeMeshState()
{
    // Covers a state destroyed between Prepare and Release, which would otherwise leak its hold.
    if (data != nullptr)
        data->Release(kMemVertexData);
}

// The vertex streams of one StartMesh call. They point into the held data, so they are valid only
// until Release; a null skin means the vertices are used unskinned.
struct ShapeModule::MeshStreams
{
    StridedPointer positions;
    StridedPointer normals;
    StridedPointer colours; // stride 0: no vertex colours
    const ShapeSkinSnapshot* skin = nullptr;
};

void ShapeModule::ResolveMesh(Object* owner)
{
    Mesh* found = nullptr;
    AABB bounds(Vector3f(0.0f, 0.0f, 0.0f), Vector3f(0.0f, 0.0f, 0.0f));
    if (type == kShapeFromMeshRenderer)
    {
        if (MeshRenderer* renderer = m_MeshRenderer.Dereference())
        {
            found = PPtr<Mesh>::FromInstanceID(renderer->GetSharedMeshID()).Dereference();
            bounds = renderer->GetLocalAABB();
        }
    }
    else if (type == kShapeFromSkinnedMeshRenderer)
    {
        if (SkinnedMeshRenderer* renderer = m_SkinnedMeshRenderer.Dereference())
        {
            found = renderer->GetMesh();
            bounds = renderer->GetLocalAABB();
        }
    }
    else
    {
        found = m_Mesh.Dereference();
        if (found != nullptr)
            bounds = found->GetBounds();
    }
    // A renderer can exist without a mesh; its bounds are dropped then.
    if (found == nullptr)
        bounds = AABB(Vector3f(0.0f, 0.0f, 0.0f), Vector3f(0.0f, 0.0f, 0.0f));
    meshBoundsCentre = bounds.GetCenter();
    meshBoundsExtents = bounds.GetExtent();
    mesh.mesh = found;
    if (found != nullptr)
    {
        // The user link is taken out of the previous mesh's list before it is added to the new
        // one, as the same node serves both.
        mesh.user.Unlink();
        mesh.user.object = owner;
        found->AddObjectUser(mesh.user);
        const int32_t last = int32_t(found->GetSubMeshCount()) - 1;
        // The order of min and max matters for a mesh without sub-meshes: last is −1 and the outer
        // max brings the index back to 0. With 3 sub-meshes, index 5 becomes 2.
        m_MeshMaterialIndex = std::max(std::min(m_MeshMaterialIndex, last), int32_t(0));
    }
    // Also called when no mesh was found, to clear the triangles of the previous one.
    BuildTriangleCache();
}

// Only the pointer is dropped. That is enough to stop StartMesh, while data still held goes at
// Release, and the Prepare after that looks for a mesh again.
void ShapeModule::OnMeshDeleted()
{
    mesh.mesh = nullptr;
}

// Works in two passes, one that counts and checks and one that fills, so the array is sized once.
// Areas come from the unskinned positions, so a skinned mesh's pose does not change how often a
// triangle is chosen.
void ShapeModule::BuildTriangleCache()
{
    mesh.triangles.clear();
    mesh.totalArea = 0.0f;
    Mesh* source = mesh.mesh;
    if (source == nullptr)
        return;
    const SharedMeshData& data = source->GetSharedData();
    const uint32_t subMeshCount = data.GetSubMeshCount();
    auto used = [&](uint32_t i) { return !m_UseMeshMaterialIndex || int32_t(i) == m_MeshMaterialIndex; };
    // Clearing the mesh pointer as well makes the next Prepare resolve and build again, so a mesh
    // that has become usable is picked up.
    auto fail = [&] {
        mesh.mesh = nullptr;
        mesh.triangles.clear();
        mesh.totalArea = 0.0f;
    };

    // Counting pass: a used sub-mesh without indices or of another topology fails the whole build.
    size_t total = 0;
    for (uint32_t i = 0; i < subMeshCount; ++i)
    {
        if (!used(i))
            continue;
        const SubMesh& sub = data.m_SubMeshes[i];
        const uint16_t* indices = SubMeshIndices(data, sub);
        if (indices == nullptr || (sub.topology != kPrimitiveTriangles && sub.topology != kPrimitiveTriangleStrip))
            return fail();
        // Must count exactly as the filling pass does, or that pass would write past the array.
        // One or two left-over indices of a triangle list are ignored: 100 indices make 33
        // triangles.
        total += sub.topology == kPrimitiveTriangles
                     ? sub.indexCount / 3
                     : size_t(CountStripTriangles(indices, int32_t(sub.indexCount)));
    }
    const StridedPointer positions = HeldChannel(data.vertexData, kShaderChannelVertex, kChannelFormatFloat, 3);
    // Unlike a failed build, this keeps the mesh pointer; the empty cache alone stops StartMesh.
    if (positions.data == nullptr)
        return;
    // The entries hold garbage until AddTriangles has filled them; a failure on the way clears the
    // array.
    mesh.triangles.resize_uninitialized(total);
    // Remembered so that StartMesh can tell whether the data it holds still covers the cached
    // corners.
    mesh.cacheVertexCount = data.vertexData.GetVertexCount();

    const Renderer* renderer = nullptr;
    if (type == kShapeFromMeshRenderer)
        renderer = m_MeshRenderer.Dereference();
    else if (type == kShapeFromSkinnedMeshRenderer)
        renderer = m_SkinnedMeshRenderer.Dereference();
    size_t at = 0;
    dynamic_array<uint16_t> strip(kMemTempAlloc);
    for (uint32_t i = 0; i < subMeshCount; ++i)
    {
        if (!used(i))
            continue;
        const SubMesh& sub = data.m_SubMeshes[i];
        ColorRGBA32 colour = kOpaqueWhite;
        // The result can be ignored, because the colour stays opaque white when the material gives
        // none. Sub-mesh i takes material i.
        if (m_UseMeshColors && renderer != nullptr)
            MaterialColour(*renderer, int32_t(i), colour);
        const uint16_t* indices = SubMeshIndices(data, sub);
        size_t count = sub.indexCount / 3;
        if (sub.topology == kPrimitiveTriangleStrip)
        {
            count = size_t(CountStripTriangles(indices, int32_t(sub.indexCount)));
            strip.resize_uninitialized(count * 3);
            ConvertStripToTriangles(indices, int32_t(sub.indexCount), strip.data());
            // From here on strips and lists look the same, so the corner check and AddTriangles
            // need only one form.
            indices = strip.data();
        }
        // A corner past the vertices would be read outside the streams: no emission from this mesh.
        const uint32_t vertexCount = data.vertexData.GetVertexCount();
        for (size_t k = 0; k < count * 3; ++k)
            if (indices[k] >= vertexCount)
                return fail();
        mesh.totalArea += AddTriangles(at, positions, indices, count, colour);
        at += count;
    }
    // Largest first, so the linear search in SampleMeshTriangle ends early: with areas 6, 3 and 1,
    // about 60% of the picks stop at the first entry.
    std::sort(mesh.triangles.begin(), mesh.triangles.end(),
              [](const ShapeTriangle& a, const ShapeTriangle& b) { return a.area > b.area; });
}

// Fills count entries from at onwards and returns their summed area. Corners must already be
// checked against the vertex count, as the positions are read directly.
float ShapeModule::AddTriangles(size_t at, const StridedPointer& positions, const uint16_t* indices, size_t count,
                                ColorRGBA32 colour)
{
    float sum = 0.0f;
    for (size_t k = 0; k < count; ++k)
    {
        ShapeTriangle& t = mesh.triangles[at + k];
        t.colour = colour;
        t.corners[0] = indices[3 * k];
        t.corners[1] = indices[3 * k + 1];
        t.corners[2] = indices[3 * k + 2];
        const Vector3f p0 = ReadVector3(positions, t.corners[0]);
        const Vector3f p1 = ReadVector3(positions, t.corners[1]);
        const Vector3f p2 = ReadVector3(positions, t.corners[2]);
        // Half the length of the cross product of two sides: corners (0, 0, 0), (2, 0, 0) and (0,
        // 3, 0) give 6 / 2 = 3. A degenerate triangle has area 0.
        t.area = 0.5f * Magnitude(Cross(p1 - p0, p2 - p0));
        sum += t.area;
    }
    return sum;
}

void ShapeModule::Prepare(Object* owner, const Matrix4x4f& worldToLocal)
{
    // Data already held means an earlier Prepare has not been released; its data and pose are kept
    // rather than acquired twice.
    if (!IsMeshType() || mesh.data != nullptr)
        return;
    if ((type == kShapeFromMeshRenderer && m_MeshRenderer.Dereference() == nullptr) ||
        (type == kShapeFromSkinnedMeshRenderer && m_SkinnedMeshRenderer.Dereference() == nullptr))
    {
        mesh.mesh = nullptr;
        meshBoundsCentre = meshBoundsExtents = Vector3f(0.0f, 0.0f, 0.0f);
    }
    if (mesh.mesh == nullptr)
        ResolveMesh(owner);
    if (mesh.mesh == nullptr)
        return;
    // This hold must be paired with Release. The returns below keep it and only leave out the skin
    // pose, so particles then start on the unskinned mesh.
    mesh.data = mesh.mesh->AcquireSharedMeshData();
    if (type != kShapeFromSkinnedMeshRenderer)
        return;
    // The renderer's matrices are built for the mesh it has taken up; another mesh has no pose here.
    SkinnedMeshRenderer* renderer = m_SkinnedMeshRenderer.Dereference();
    if (renderer == nullptr || renderer->GetCachedMesh() != mesh.mesh)
        return;
    // The pose now, relative to the system: no snapshot when the skin does not fit the bones.
    const int32_t boneCount = renderer->GetBoneCount();
    const int32_t bonesPerVertex = renderer->GetBonesPerVertex();
    // ReadMeshVertex looks up bones by these indices without a check, so they have to be validated
    // before the pose is stored.
    if (boneCount <= 0 || int32_t(mesh.mesh->GetSharedData().m_BindPose.size()) < boneCount ||
        !mesh.mesh->ValidateBoneIndices(boneCount))
        return;
    const void* influence = mesh.mesh->GetSkinInfluence(bonesPerVertex);
    // The influences are read per vertex, so there must be at least one entry for each.
    if (influence == nullptr || mesh.data->m_Skin.size() < mesh.data->vertexData.GetVertexCount())
        return;
    auto skin = std::make_unique<ShapeSkinSnapshot>();
    skin->bonesPerVertex = bonesPerVertex;
    skin->influence = influence;
    skin->bones.resize_uninitialized(size_t(boneCount));
    // The pose is built in a local and stored only after this succeeds, so a half-filled one is
    // never used.
    if (!renderer->CalculateSkinMatrices(worldToLocal, skin->bones.data(), boneCount))
        return;
    mesh.skin = std::move(skin);
}

void ShapeModule::Release()
{
    // The null test makes a call without a hold harmless, so Release may follow a Prepare that
    // found no mesh.
    if (mesh.data != nullptr)
        mesh.data->Release(kMemVertexData);
    mesh.data = nullptr;
    mesh.skin.reset();
}

void ShapeModule::ReadMeshVertex(const MeshStreams& streams, uint32_t v, Vector3f& point, Vector3f& normal,
                                 ColorRGBA32& colour) const
{
    point = ReadVector3(streams.positions, v);
    // Without normals the vector is zero, so the normal offset moves nothing.
    normal = streams.normals.data != nullptr ? ReadVector3(streams.normals, v) : Vector3f(0.0f, 0.0f, 0.0f);
    colour = streams.colours.stride != 0
                 ? *reinterpret_cast<const ColorRGBA32*>(streams.colours.data + uint64_t{streams.colours.stride} * v)
                 : kOpaqueWhite;
    const ShapeSkinSnapshot* skin = streams.skin;
    if (skin == nullptr)
        return;
    // The bone matrices are blended first, so point and normal need one transform each. With
    // weights 0.75 and 0.25, each element is 0.75 of the first bone's plus 0.25 of the second's;
    // the weights are not normalised here.
    Matrix4x4f B;
    auto blend = [&](const float* w, const int32_t* b, int n) {
        for (int e = 0; e < 16; ++e)
        {
            float sum = 0.0f;
            for (int k = 0; k < n; ++k)
                sum += w[k] * skin->bones[size_t(b[k])].m_Data[e];
            B.m_Data[e] = sum;
        }
    };
    // The bone count decides how the untyped influence pointer is read. Counts other than 4 and 2
    // are taken as one bone index per vertex, without weights.
    if (skin->bonesPerVertex == 4)
    {
        const BoneInfluence& s = static_cast<const BoneInfluence*>(skin->influence)[v];
        blend(s.weight, s.boneIndex, 4);
    }
    else if (skin->bonesPerVertex == 2)
    {
        const BoneInfluence2& s = static_cast<const BoneInfluence2*>(skin->influence)[v];
        blend(s.weight, s.boneIndex, 2);
    }
    else
        B = skin->bones[size_t(static_cast<const int32_t*>(skin->influence)[v])];
    point = B.MultiplyPoint3(point);
    normal = B.MultiplyVector3(normal);
}

// Picks among triangle corners, not vertices, so a vertex shared by six triangles is six times as
// likely as one used once. Area plays no part. The cache must not be empty.
void ShapeModule::SampleMeshVertex(const MeshStreams& streams, Vector3f& point, Vector3f& normal,
                                   ColorRGBA32& colour)
{
    const uint32_t n = uint32_t(3 * mesh.triangles.size());
    // With 4 triangles n is 12; k = 7 means triangle 7 / 3 = 2 and its corner 7 % 3 = 1.
    const uint32_t k = n >= 1 ? random.Get() % n : 0;
    const ShapeTriangle& t = mesh.triangles[k / 3];
    ReadMeshVertex(streams, t.corners[k % 3], point, normal, colour);
    if (streams.colours.stride == 0)
        colour = t.colour;
    point += normal * m_MeshNormalOffset;
}

// Draws in a fixed order: the triangle, two weights, then the edge if asked for. Another order or
// number of draws would change each later particle for the same seed.
void ShapeModule::SampleMeshTriangle(const MeshStreams& streams, bool onEdge, Vector3f& point, Vector3f& normal,
                                     ColorRGBA32& colour)
{
    const float r1 = Rand::ToFloat(random.Get());
    // Picks in proportion to area. With areas 6, 3 and 1 and r1 = 0.25 the target is 7.5; the
    // running sum goes 6, 9 and stops at the second triangle.
    const float target = 0.0f * r1 + (1.0f - r1) * mesh.totalArea;
    // Stays at the largest triangle if the sum never reaches the target, which rounding can cause
    // because totalArea was added up before the sort.
    size_t chosen = 0;
    float running = 0.0f;
    for (size_t j = 0; j < mesh.triangles.size(); ++j)
    {
        running += mesh.triangles[j].area;
        if (running >= target)
        {
            chosen = j;
            break;
        }
    }
    const ShapeTriangle& t = mesh.triangles[chosen];
    Vector3f p[3], nrm[3];
    ColorRGBA32 c[3];
    for (int k = 0; k < 3; ++k)
        ReadMeshVertex(streams, t.corners[k], p[k], nrm[k], c[k]);
    float a = Rand::ToFloat(random.Get());
    float b = Rand::ToFloat(random.Get());
    // Folds the far half of the square back into the triangle, which keeps the points evenly
    // spread and cw from going negative: a = 0.8, b = 0.7 become 0.2 and 0.3, leaving cw = 0.5.
    if (a + b > 1.0f)
    {
        a = 1.0f - a;
        b = 1.0f - b;
    }
    const float cw = 1.0f - a - b;
    float w[3] = {a, b, cw};
    if (onEdge)
    {
        // Odd draws take the edge between corners 0 and 2; the even ones alternate between the other two.
        const uint32_t d4 = random.Get();
        // The dropped corner's weight is split equally between the other two, so the sum stays 1:
        // weights 0.2, 0.3 and 0.5 become 0.35, 0 and 0.65.
        if (d4 & 1u)
            w[0] = a + b * 0.5f, w[1] = 0.0f, w[2] = cw + b * 0.5f;
        else if (d4 & 2u)
            w[0] = 0.0f, w[1] = b + a * 0.5f, w[2] = cw + a * 0.5f;
        else
            w[0] = a + cw * 0.5f, w[1] = b + cw * 0.5f, w[2] = 0.0f;
    }
    point = p[0] * w[0] + p[1] * w[1] + p[2] * w[2];
    normal = nrm[0] * w[0] + nrm[1] * w[1] + nrm[2] * w[2];
    // Vertex colours replace the triangle's material colour; the two are not combined.
    if (streams.colours.stride != 0)
    {
        float blended[4] = {0.0f, 0.0f, 0.0f, 0.0f};
        for (int k = 0; k < 3; ++k)
        {
            const uint8_t channels[4] = {c[k].r, c[k].g, c[k].b, c[k].a};
            for (int e = 0; e < 4; ++e)
                blended[e] += w[k] * (float(channels[e]) / 255.0f);
        }
        colour = ColorRGBA32::FromColorRGBA(ColorRGBAf(blended[0], blended[1], blended[2], blended[3]));
    }
    else
        colour = t.colour;
    // The blended normal is not normalised, so where the corner normals diverge the offset is
    // shorter than m_MeshNormalOffset.
    point += normal * m_MeshNormalOffset;
}

void ShapeModule::StartMesh(const Vector3f& emitterScale, ParticleStore& store, const Matrix4x4f& emitter,
                            size_t first, bool computeAxis)
{
    // Particles keep the position and direction they already have when there is nothing to sample.
    if (mesh.mesh == nullptr || mesh.data == nullptr || mesh.triangles.empty())
        return;
    const VertexData& vertices = mesh.data->vertexData;
    MeshStreams streams;
    streams.positions = HeldChannel(vertices, kShaderChannelVertex, kChannelFormatFloat, 3);
    streams.normals = HeldChannel(vertices, kShaderChannelNormal, kChannelFormatFloat, 3);
    if (m_UseMeshColors)
        streams.colours = HeldChannel(vertices, kShaderChannelColor, kChannelFormatColor, 4);
    if (streams.colours.data == nullptr)
        streams.colours = {};
    streams.skin = mesh.skin.get();
    // The held data can be older than the cache (the mesh changed while it was held): with fewer vertices
    // the cache's corners would be read past the streams.
    if (streams.positions.data == nullptr || vertices.GetVertexCount() < mesh.cacheVertexCount)
        return;
    const size_t count = store.array_size();
    for (size_t i = first; i < count; ++i)
    {
        Vector3f q, n;
        ColorRGBA32 c;
        if (placementMode == kPlacementOnVertex)
            SampleMeshVertex(streams, q, n, c);
        else
            SampleMeshTriangle(streams, placementMode == kPlacementOnEdge, q, n, c);
        PlaceParticle(emitter, emitterScale, store, i, q, n, randomDirection, computeAxis);
        // Multiplies into the colour already in the store, so the mesh colour tints it rather than
        // replacing it.
        store.color[i] = ModulateColor32(store.color[i], c);
    }
}
