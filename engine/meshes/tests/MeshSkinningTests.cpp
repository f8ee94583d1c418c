// CPU deformation: blend-shape weights across a channel's frames, skinning with one, two and four bones in
// packed and strided layouts (the packed routines and the general loops must agree with a plain
// reference), the layouts the packed routines refuse, and area-weighted normals.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "engine/core/math/Matrix4x4.h"
#include "engine/meshes/BlendShapeData.h"
#include "engine/meshes/MeshSkinning.h"
#include "engine/meshes/SharedMeshData.h"

namespace
{
// Three vertices of position, normal and tangent (40 bytes each).
struct PackedVertex
{
    // The fields sit at bytes 0, 12 and 24 without padding. PackedTask repeats these offsets as
    // plain numbers, so a change here has to be made there too.
    float p[3];
    float n[3];
    float t[4];
};

std::vector<PackedVertex> ThreeVertices()
{
    // Vertex 1 is the only one whose tangent w is +1, so a w taken from a neighbour shows up in
    // the tests that read it.
    return {{{0, 0, 0}, {0, 0, 1}, {1, 0, 0, -1}},
            {{1, 0, 0}, {0, 0, 1}, {1, 0, 0, 1}},
            {{0, 1, 0}, {0, 0, 1}, {1, 0, 0, -1}}};
}

// One channel "Smile" whose frames move vertex 1 by (1, 0, 0) and then (0, 2, 0) (with normal deltas), at
// the given full weights; frame 2 (when present) names a vertex past the mesh.
BlendShapeData SmileChannel(const std::vector<float>& fullWeights, bool strayVertex = false)
{
    BlendShapeData data;
    for (size_t f = 0; f < fullWeights.size(); ++f)
    {
        BlendShapeVertex v;
        v.index = 1;
        v.vertex = f == 0 ? Vector3f(1, 0, 0) : Vector3f(0, 2, 0);
        v.normal = Vector3f(0, 1, 0);
        MeshBlendShape shape;
        // Recorded before this frame's entries are appended, so it points at the first of them.
        // The frames start at 0, 1, 2 with one entry each, or at 0, 2, 4 when each also has a
        // stray one.
        shape.firstVertex = static_cast<uint32_t>(data.vertices.size());
        shape.vertexCount = 1;
        shape.hasNormals = true;
        data.vertices.push_back(v);
        if (strayVertex)
        {
            BlendShapeVertex stray = v;
            // At 40 bytes a vertex, applying this entry would touch memory about 40 MB past a
            // three-vertex buffer.
            stray.index = 1000000;
            data.vertices.push_back(stray);
            shape.vertexCount = 2;
        }
        data.shapes.push_back(shape);
        data.fullWeights.push_back(fullWeights[f]);
    }
    MeshBlendShapeChannel channel;
    channel.name.Assign("Smile", kMemDynamicArray);
    channel.nameHash = 0x1234;
    // The frame count has to match the entries added to both shapes and fullWeights, which run in
    // parallel, one per frame.
    channel.frameCount = static_cast<int32_t>(fullWeights.size());
    data.channels.push_back(channel);
    return data;
}

// The task holds raw pointers into both vectors, so they must outlive it and must not be resized
// before it runs. No bones are set, which leaves blend shapes as the only deformation until the
// caller adds more.
SkinningTask PackedTask(std::vector<PackedVertex>& in, std::vector<PackedVertex>& out)
{
    SkinningTask task;
    task.sourceVertices = in.data();
    task.destinationVertices = out.data();
    task.sourceStride = task.destinationStride = sizeof(PackedVertex);
    task.normalOffset = 12;
    task.tangentOffset = 24;
    task.hasNormals = task.hasTangents = true;
    task.vertexCount = static_cast<int32_t>(in.size());
    return task;
}

void ExpectNear3(const float* got, Vector3f want, const std::string& what)
{
    EXPECT_NEAR(got[0], want.x, 1e-4f) << what;
    EXPECT_NEAR(got[1], want.y, 1e-4f) << what;
    EXPECT_NEAR(got[2], want.z, 1e-4f) << what;
}
} // namespace

TEST(BlendShapes, ChannelWeightsSpreadOverTheChannelsFrames)
{
    struct Case
    {
        const char* name;
        std::vector<float> fullWeights;
        float weight;
        Vector3f position; // of vertex 1, which starts at (1, 0, 0)
        Vector3f normal;
    };
    // Weight 75 lies halfway between full weights 50 and 100, so each frame counts 0.5: (1, 0, 0)
    // + 0.5 * (1, 0, 0) + 0.5 * (0, 2, 0) = (1.5, 1, 0). Below the first frame, 25 / 50 gives half
    // of frame 0 alone. For 70 between 40 and 100 the share is again 0.5, and both of those frames
    // move by (0, 2, 0). The normals expected here are plain sums such as (0, 1, 1), not unit
    // vectors.
    const Case cases[] = {
        {"between two frames", {50, 100}, 75, {1.5f, 1.0f, 0}, {0, 1, 1}},
        {"below the first frame", {50, 100}, 25, {1.5f, 0, 0}, {0, 0.5f, 1}},
        {"at the first frame", {50, 100}, 50, {2, 0, 0}, {0, 1, 1}},
        {"at the last frame", {50, 100}, 100, {1, 2, 0}, {0, 1, 1}},
        {"below the threshold", {50, 100}, 0.00005f, {1, 0, 0}, {0, 0, 1}},
        {"one frame, clamped", {100}, 150, {2, 0, 0}, {0, 1, 1}},
        {"past the last of two frames", {50, 100}, 180, {1, 2, 0}, {0, 1, 1}},
        {"three frames, second pair", {20, 40, 100}, 70, {1, 2, 0}, {0, 1, 1}},
    };
    for (const Case& c : cases)
    {
        std::vector<PackedVertex> in = ThreeVertices(), out(3);
        BlendShapeData shapes = SmileChannel(c.fullWeights);
        SkinningTask task = PackedTask(in, out);
        // The task takes the address of its weights, one per channel, so the value needs a
        // variable that lives until the deform call.
        float weight = c.weight;
        task.blendShapes = &shapes;
        task.blendShapeWeights = &weight;
        task.blendShapeCount = 1;
        DeformSkinnedMesh(task);
        ExpectNear3(out[1].p, c.position, c.name);
        ExpectNear3(out[1].n, c.normal, c.name);
        // No frame names vertex 0, so it must arrive in the output unmoved. This also shows that
        // vertices without deltas are still copied.
        ExpectNear3(out[0].p, Vector3f(0, 0, 0), c.name);
        EXPECT_EQ(out[1].t[3], 1.0f) << c.name;
    }
}

TEST(BlendShapes, FrameVerticesPastTheMeshAreSkipped)
{
    std::vector<PackedVertex> in = ThreeVertices(), out(3);
    BlendShapeData shapes = SmileChannel({100}, true);
    SkinningTask task = PackedTask(in, out);
    float weight = 100;
    task.blendShapes = &shapes;
    task.blendShapeWeights = &weight;
    task.blendShapeCount = 1;
    DeformSkinnedMesh(task);
    // The frame lists the valid entry before the stray one, and the valid one must still count in
    // full: 1 + 1 = 2.
    ExpectNear3(out[1].p, Vector3f(2, 0, 0), "the vertex the mesh has");
}

TEST(BlendShapes, FramesWithoutNormalsMovePositionsOnly)
{
    std::vector<PackedVertex> in = ThreeVertices(), out(3);
    BlendShapeData shapes = SmileChannel({100});
    // The (0, 1, 0) normal delta stays in the data, so the flag alone has to keep it out. If it
    // were applied, the normal would be (0, 1, 1).
    shapes.shapes[0].hasNormals = false;
    SkinningTask task = PackedTask(in, out);
    float weight = 100;
    task.blendShapes = &shapes;
    task.blendShapeWeights = &weight;
    task.blendShapeCount = 1;
    DeformSkinnedMesh(task);
    ExpectNear3(out[1].p, Vector3f(2, 0, 0), "position");
    ExpectNear3(out[1].n, Vector3f(0, 0, 1), "normal");
}

TEST(BlendShapes, ChannelLookupsByIndexAndHash)
{
    BlendShapeData shapes = SmileChannel({100});
    EXPECT_STREQ(shapes.GetChannelName(0), "Smile");
    // An index outside the channels gives an empty string rather than null, on both sides of the
    // range, while an unknown hash gives -1.
    EXPECT_STREQ(shapes.GetChannelName(1), "");
    EXPECT_STREQ(shapes.GetChannelName(-1), "");
    EXPECT_EQ(shapes.GetChannelIndex(0x1234), 0);
    EXPECT_EQ(shapes.GetChannelIndex(0x4321), -1);
    shapes.Clear();
    EXPECT_TRUE(shapes.vertices.empty() && shapes.shapes.empty() && shapes.channels.empty() &&
                shapes.fullWeights.empty());
}

namespace
{
// The reference: M = sum of weight x bone, p' = M (p, 1), n' = M3 n, t' = (M3 t.xyz, t.w).
void ReferenceSkin(const Matrix4x4f* bones, const float* weights, const int32_t* indices, int bonesPerVertex,
                   const PackedVertex& in, PackedVertex& out)
{
    // Elements are stored column by column, so 0 to 2 are the first column and 12 to 14 the
    // translation. Blending the matrices first and transforming once gives the same result as
    // blending the transformed points.
    float m[16] = {};
    for (int k = 0; k < bonesPerVertex; ++k)
        for (int e = 0; e < 16; ++e)
            m[e] += (bonesPerVertex == 1 ? 1.0f : weights[k]) * bones[indices[k]].GetPtr()[e];
    for (int r = 0; r < 3; ++r)
    {
        out.p[r] = m[r] * in.p[0] + m[4 + r] * in.p[1] + m[8 + r] * in.p[2] + m[12 + r];
        // Directions leave out the translation column. They are neither renormalised nor put
        // through an inverse transpose, so the skinning code is held to the same plain product.
        out.n[r] = m[r] * in.n[0] + m[4 + r] * in.n[1] + m[8 + r] * in.n[2];
        out.t[r] = m[r] * in.t[0] + m[4 + r] * in.t[1] + m[8 + r] * in.t[2];
    }
    out.t[3] = in.t[3];
}

// Writes the vertices into a layout of `stride` bytes with the normal and tangent at the given offsets.
std::vector<uint8_t> Strided(const std::vector<PackedVertex>& v, int group, int stride, int normal,
                             int tangent)
{
    // Gaps between the fields keep the 0xAB fill, so a routine that reads from a wrong offset gets
    // a value far from the expected one. The group says what is written: 0 positions, 1 also
    // normals, 2 also tangents.
    std::vector<uint8_t> bytes(v.size() * stride, 0xAB);
    for (size_t i = 0; i < v.size(); ++i)
    {
        std::memcpy(bytes.data() + i * stride, v[i].p, 12);
        if (group >= 1)
            std::memcpy(bytes.data() + i * stride + normal, v[i].n, 12);
        if (group == 2)
            std::memcpy(bytes.data() + i * stride + tangent, v[i].t, 16);
    }
    return bytes;
}
} // namespace

TEST(Skinning, EveryBoneCountAndLayoutMatchesTheReference)
{
    Matrix4x4f bones[3];
    bones[0].SetTranslate(Vector3f(2, 0, 0));
    bones[1].SetTranslate(Vector3f(0, 2, 0));
    bones[2].SetIdentity();
    bones[2].Get(0, 0) = 0; // a rotation by 90 degrees about z, then up by 3
    bones[2].Get(1, 1) = 0;
    bones[2].Get(0, 1) = -1;
    bones[2].Get(1, 0) = 1;
    // Together these entries give x' = -y, y' = x, z' = z + 3, so the point (1, 2, 3) goes to (-2,
    // 1, 6).
    bones[2].Get(2, 3) = 3;
    const std::vector<PackedVertex> vertices = {{{1, 2, 3}, {0, 0, 1}, {1, 0, 0, -1}},
                                                {{-1, 0.5f, 2}, {0, 1, 0}, {0, 0, 1, 1}},
                                                {{4, -3, 0}, {1, 0, 0}, {0, 1, 0, -1}},
                                                {{0, 0, 0}, {0.6f, 0.8f, 0}, {0.8f, -0.6f, 0, 1}}};
    std::vector<BoneInfluence> four(vertices.size());
    std::vector<BoneInfluence2> two(vertices.size());
    std::vector<int32_t> one(vertices.size());
    for (size_t i = 0; i < vertices.size(); ++i)
    {
        // Some vertices name a bone twice, and its weights must then add up. Vertex 0 uses bones
        // 0, 1, 2, 0, so bone 0 counts 0.4 + 0.1 = 0.5. Each set of weights sums to 1.
        four[i] = {{0.4f, 0.3f, 0.2f, 0.1f}, {int32_t(i % 3), int32_t((i + 1) % 3), 2, 0}};
        two[i] = {{0.75f, 0.25f}, {int32_t((i + 2) % 3), int32_t(i % 3)}};
        one[i] = int32_t(i % 3);
    }
    struct Layout
    {
        const char* name;
        int group;
        int stride, normal, tangent;
        bool packed; // the packed routines take it
    };
    // The packed routines need the fields back to back in the order position, normal, tangent. The
    // last layout has the same 40-byte stride as the packed one with tangents, so the stride alone
    // cannot decide; the offsets have to be looked at too.
    const Layout layouts[] = {
        {"packed positions", 0, 12, 0, 0, true},
        {"packed with normals", 1, 24, 12, 0, true},
        {"packed with tangents", 2, 40, 12, 24, true},
        {"positions with a colour after", 0, 16, 0, 0, false},
        {"normals then tangents, padded", 2, 48, 16, 32, false},
        {"tangent before normal", 2, 40, 28, 12, false},
    };
    for (const Layout& layout : layouts)
    {
        for (int bonesPerVertex : {1, 2, 4})
        {
            const std::string what = std::string(layout.name) + ", bones " + std::to_string(bonesPerVertex);
            std::vector<uint8_t> in =
                Strided(vertices, layout.group, layout.stride, layout.normal, layout.tangent);
            std::vector<uint8_t> out(in.size(), 0xCD);
            SkinningTask task;
            task.sourceVertices = in.data();
            task.destinationVertices = out.data();
            task.sourceStride = task.destinationStride = layout.stride;
            task.normalOffset = layout.normal;
            task.tangentOffset = layout.tangent;
            task.hasNormals = layout.group >= 1;
            task.hasTangents = layout.group == 2;
            task.vertexCount = static_cast<int32_t>(vertices.size());
            task.bonesPerVertex = bonesPerVertex;
            task.boneCount = 3;
            task.boneMatrices = bones;
            // The pointer is untyped, and bonesPerVertex alone tells the skinning code what it
            // points to: one int32_t, one BoneInfluence2 or one BoneInfluence per vertex. A
            // mismatch would read the array with the wrong element size.
            task.boneWeights = bonesPerVertex == 1   ? static_cast<const void*>(one.data())
                               : bonesPerVertex == 2 ? static_cast<const void*>(two.data())
                                                     : static_cast<const void*>(four.data());
            std::vector<uint8_t> fast(in.size(), 0xCD);
            // The return value says whether the layout was taken. On a refusal the fast buffer is
            // not looked at again, and the result of DeformSkinnedMesh is still held to the
            // reference.
            EXPECT_EQ(SkinVerticesFast(task, in.data(), fast.data()), layout.packed) << what;
            DeformSkinnedMesh(task);
            for (size_t i = 0; i < vertices.size(); ++i)
            {
                PackedVertex want;
                if (bonesPerVertex == 1)
                    ReferenceSkin(bones, nullptr, &one[i], 1, vertices[i], want);
                else if (bonesPerVertex == 2)
                    ReferenceSkin(bones, two[i].weight, two[i].boneIndex, 2, vertices[i], want);
                else
                    ReferenceSkin(bones, four[i].weight, four[i].boneIndex, 4, vertices[i], want);
                const uint8_t* got = out.data() + i * layout.stride;
                const std::string at = what + ", vertex " + std::to_string(i);
                ExpectNear3(reinterpret_cast<const float*>(got), Vector3f(want.p[0], want.p[1], want.p[2]),
                            at);
                if (layout.group >= 1)
                    ExpectNear3(reinterpret_cast<const float*>(got + layout.normal),
                                Vector3f(want.n[0], want.n[1], want.n[2]), at + " normal");
                if (layout.group == 2)
                {
                    ExpectNear3(reinterpret_cast<const float*>(got + layout.tangent),
                                Vector3f(want.t[0], want.t[1], want.t[2]), at + " tangent");
                    float w;
                    std::memcpy(&w, got + layout.tangent + 12, 4);
                    EXPECT_EQ(w, want.t[3]) << at;
                }
                if (layout.packed)
                {
                    // This is stricter than the 1e-4 tolerance above: both calls must produce
                    // identical bits. Packed layouts have no gaps, so only skinned values are
                    // compared.
                    EXPECT_EQ(std::memcmp(got, fast.data() + i * layout.stride, layout.stride), 0) << at;
                }
            }
        }
    }
}

TEST(Skinning, TwoHalfWeightedBonesMoveAVertexByTheirMean)
{
    Matrix4x4f bones[2];
    bones[0].SetTranslate(Vector3f(2, 0, 0));
    bones[1].SetTranslate(Vector3f(0, 2, 0));
    const BoneInfluence2 influence = {{0.5f, 0.5f}, {0, 1}};
    // The output starts at 9 so that a vertex that was never written cannot pass. The expected
    // point is 0.5 * (2, 0, 0) + 0.5 * (0, 2, 0) = (1, 1, 0).
    float in[3] = {0, 0, 0}, out[3] = {9, 9, 9};
    SkinningTask task;
    task.sourceVertices = in;
    task.destinationVertices = out;
    task.sourceStride = task.destinationStride = 12;
    task.vertexCount = 1;
    task.bonesPerVertex = 2;
    task.boneCount = 2;
    task.boneMatrices = bones;
    task.boneWeights = &influence;
    DeformSkinnedMesh(task);
    ExpectNear3(out, Vector3f(1, 1, 0), "moved");
}

TEST(Skinning, TangentsWithoutNormalsSkinPositionsOnly)
{
    Matrix4x4f bone;
    bone.SetTranslate(Vector3f(0, 0, 5));
    const int32_t influence[2] = {0, 0};
    // Position then a tangent at 12: 28 bytes a vertex.
    float in[14] = {1, 1, 1, 1, 0, 0, 1, 2, 2, 2, 0, 1, 0, -1};
    float out[14] = {};
    SkinningTask task;
    task.sourceVertices = in;
    task.destinationVertices = out;
    task.sourceStride = task.destinationStride = 28;
    task.tangentOffset = 12;
    // hasNormals stays unset, and tangents are handled only together with normals. This
    // combination must be refused by the packed routines and reduced to positions by the general
    // path.
    task.hasTangents = true;
    task.vertexCount = 2;
    task.bonesPerVertex = 1;
    task.boneCount = 1;
    task.boneMatrices = &bone;
    task.boneWeights = influence;
    EXPECT_FALSE(SkinVerticesFast(task, reinterpret_cast<uint8_t*>(in), reinterpret_cast<uint8_t*>(out)));
    DeformSkinnedMesh(task);
    ExpectNear3(out, Vector3f(1, 1, 6), "first");
    // A vertex is 28 / 4 = 7 floats, so the second position starts at float 7.
    ExpectNear3(out + 7, Vector3f(2, 2, 7), "second");
    // These are the four tangent floats of each vertex. They keep the zeros the output began with,
    // so the source tangents are not even copied; a destination that needs them has to be filled
    // some other way.
    for (int i : {3, 4, 5, 6, 10, 11, 12, 13})
        EXPECT_EQ(out[i], 0.0f) << "tangent lane " << i << " left alone";
}

TEST(Skinning, WithoutBonesTheVerticesAreCopiedAndTurnedByTheRoot)
{
    float in[6] = {1, 0, 0, 0, 1, 0}, out[6] = {};
    SkinningTask task;
    task.sourceVertices = in;
    task.destinationVertices = out;
    task.sourceStride = task.destinationStride = 12;
    task.vertexCount = 2;
    // With neither bones nor a root matrix the result is a plain copy, so it is compared byte for
    // byte.
    DeformSkinnedMesh(task);
    EXPECT_EQ(std::memcmp(in, out, sizeof(in)), 0);

    Matrix4x4f root;
    root.SetIdentity();
    root.Get(0, 0) = 0;
    root.Get(1, 1) = 0;
    root.Get(0, 1) = -1;
    root.Get(1, 0) = 1;
    // If the translation were applied, the first vertex would come out at (10, 1, 0) instead of
    // (0, 1, 0).
    root.Get(0, 3) = 10; // the translation is not applied
    task.boneMatrices = &root;
    // The source was not changed by the first run, so the same task can run again and overwrite
    // the copy with the turned vertices.
    DeformSkinnedMesh(task);
    ExpectNear3(out, Vector3f(0, 1, 0), "x turned");
    ExpectNear3(out + 3, Vector3f(-1, 0, 0), "y turned");
}

TEST(SkinningTask, OneBlockHoldsTheTaskMatricesAndWeights)
{
    SkinningTask* task = SkinningTask::Allocate(3, 2, 1);
    ASSERT_NE(task, nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(task) % 64, 0u);
    EXPECT_TRUE(task->freeAfterRun);
    EXPECT_EQ(task->boneCount, 3);
    EXPECT_EQ(task->blendShapeCount, 2);
    ASSERT_NE(task->boneMatrices, nullptr);
    ASSERT_NE(task->blendShapeWeights, nullptr);
    // The matrices lie somewhere after the task itself, and the weights follow directly after the
    // third matrix. Being parts of one block, they must not be freed on their own, and they end
    // with the task.
    EXPECT_GE(reinterpret_cast<uint8_t*>(task->boneMatrices), reinterpret_cast<uint8_t*>(task + 1));
    EXPECT_EQ(reinterpret_cast<uint8_t*>(task->blendShapeWeights),
              reinterpret_cast<uint8_t*>(task->boneMatrices + 3));
    SharedMeshData* data =
        new (LabeledAllocate(sizeof(SharedMeshData), 16, kMemVertexData, 0, __FILE__, __LINE__))
            SharedMeshData();
    // The new object holds one reference, and this adds the one that the task will own. Free drops
    // that second one, leaving 1, and the Release below gives up the test's own.
    data->AddRef();
    task->meshData = data;
    SkinningTask::Free(task);
    EXPECT_EQ(data->GetRefCount(), 1) << "the task's reference is dropped";
    data->Release(kMemVertexData);

    // Even with no bones the matrix pointer is valid while boneCount stays 0, so code must go by
    // the count, not the pointer, to tell whether there are bones.
    SkinningTask* rootOnly = SkinningTask::Allocate(0, 0, 1);
    EXPECT_NE(rootOnly->boneMatrices, nullptr) << "room for the fallback matrix";
    EXPECT_EQ(rootOnly->blendShapeWeights, nullptr);
    EXPECT_EQ(rootOnly->boneCount, 0);
    SkinningTask::Free(rootOnly);
}

TEST(SkinningTask, TheJobUsesTheDevicesDestinationAndFreesTheTask)
{
    float in[3] = {1, 2, 3}, ignored[3] = {}, device[3] = {};
    SkinningTask* task = SkinningTask::Allocate(0, 0, 0);
    task->sourceVertices = in;
    task->destinationVertices = ignored;
    // When this pointer is set it takes the place of destinationVertices, which then must not be
    // written at all.
    task->alternativeDestination = device;
    task->sourceStride = task->destinationStride = 12;
    task->vertexCount = 1;
    // The task pointer is dangling after this call. The checks below read only the local arrays.
    DeformSkinnedMeshJob(task); // frees the task: the address sanitizer reports a leak otherwise
    EXPECT_EQ(std::memcmp(device, in, 12), 0);
    EXPECT_EQ(ignored[0], 0.0f);
}

TEST(Normals, AreaWeightedNormalsOfAFlatQuad)
{
    // Two counter-clockwise triangles seen from +z, a vertex no triangle uses, and one that names a
    // vertex past the count.
    const float positions[] = {0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0, 5, 5, 5};
    // The third triangle names vertex 9 of 5 and must be skipped as a whole.
    const uint32_t indices[] = {0, 1, 2, 0, 2, 3, 0, 1, 9};
    float normals[15];
    // Bytes of 0x7F make huge floats, so old contents that were added to instead of cleared would
    // spoil the results.
    std::memset(normals, 0x7F, sizeof(normals));
    CalculateAreaWeightedNormals(reinterpret_cast<const uint8_t*>(positions), 12, indices, 5, 3,
                                 reinterpret_cast<uint8_t*>(normals), 12);
    for (int v = 0; v < 4; ++v)
        ExpectNear3(normals + 3 * v, Vector3f(0, 0, 1), "vertex " + std::to_string(v));
    // A vertex without triangles has a zero sum, which must stay zero instead of being divided by
    // its zero length.
    ExpectNear3(normals + 12, Vector3f(0, 0, 0), "unreferenced");
}

TEST(Normals, LargerTrianglesWeighMore)
{
    // A big triangle in the xy plane and a small one in the xz plane share vertex 0.
    const float positions[] = {0, 0, 0, 4, 0, 0, 0, 4, 0, 0, 0, 1, 1, 0, 0};
    // The cross products are (4, 0, 0) x (0, 4, 0) = (0, 0, 16) and (0, 0, 1) x (1, 0, 0) = (0, 1,
    // 0). Their lengths are twice the triangle areas, 8 and 0.5, which is where the weighting
    // comes from.
    const uint32_t indices[] = {0, 1, 2, 0, 3, 4};
    float normals[15];
    CalculateAreaWeightedNormals(reinterpret_cast<const uint8_t*>(positions), 12, indices, 5, 2,
                                 reinterpret_cast<uint8_t*>(normals), 12);
    // (0, 0, 16) + (0, 1, 0), normalised.
    const float length = std::sqrt(16.0f * 16.0f + 1.0f);
    // The length is sqrt(257), about 16.03, so the normal is about (0, 0.062, 0.998). Equal
    // weights would give (0, 0.707, 0.707), far outside the tolerance.
    ExpectNear3(normals, Vector3f(0, 1 / length, 16 / length), "shared vertex");
}
