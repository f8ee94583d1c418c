// Skinning on the OpenGL ES device through transform feedback against the CPU skinning of the same mesh:
// every bone-upload method (uniforms, a uniform buffer, a float texture) under faked limits, the method
// each capacity gets, and the texture method's rotation through its three textures.
#include "engine/core/math/Matrix4x4.h"
#include "engine/gfx/GraphicsCaps.h"
#include "engine/gfxdevices/opengles/CapsGLES.h"
#include "engine/gfxdevices/opengles/GfxDeviceGLES.h"
#include "engine/gfxdevices/opengles/SkinningGLES.h"
#include "engine/meshes/MeshSkinning.h"
#include "engine/meshes/SharedMeshData.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace gpu_skinning_tests
{

// Forty bytes without padding: position at 0, normal at 12, tangent at 24. The comparison passes
// 12 and 24 to the processor's skinning as plain numbers and reads the device's output back as
// this struct, so a change of member order or size has to be followed there.
struct Vertex
{
    float position[3];
    float normal[3];
    float tangent[4];
};

// Influence takes its bone indices modulo this count, and CompareWithCpu uploads exactly this many
// matrices, so no vertex refers to a bone that the pose lacks.
constexpr int32_t kBones = 5;
constexpr int32_t kVertices = 37;

// Bone b: a rotation about z by 0.3 b and about x by 0.2 b, then a translation.
std::vector<Matrix4x4f> Bones(int32_t count)
{
    std::vector<Matrix4x4f> bones;
    for (int32_t b = 0; b < count; ++b)
    {
        const float cz = std::cos(0.3f * (float)b), sz = std::sin(0.3f * (float)b);
        const float cx = std::cos(0.2f * (float)b), sx = std::sin(0.2f * (float)b);
        // Starting from the identity leaves the last row at 0 0 0 1, since the lines below write
        // the upper three rows alone. The translation sits in column 3, for vectors multiplied
        // from the right.
        Matrix4x4f m(Matrix4x4f::identity);
        // Rz * Rx
        m.Get(0, 0) = cz;
        m.Get(0, 1) = -sz * cx;
        m.Get(0, 2) = sz * sx;
        m.Get(1, 0) = sz;
        m.Get(1, 1) = cz * cx;
        m.Get(1, 2) = -cz * sx;
        m.Get(2, 0) = 0.0f;
        m.Get(2, 1) = sx;
        m.Get(2, 2) = cx;
        m.Get(0, 3) = 0.5f * (float)b;
        m.Get(1, 3) = -0.25f * (float)b;
        // Bone 0 has no rotation but still moves by (0, 0, 1), so even its vertices differ from
        // their source after skinning.
        m.Get(2, 3) = 1.0f + 0.1f * (float)b;
        bones.push_back(m);
    }
    return bones;
}

// The mesh depends on the index alone, so each call returns the same vertices and a test may build
// them anew for both sides of a comparison.
std::vector<Vertex> Vertices()
{
    std::vector<Vertex> vertices(kVertices);
    for (int32_t i = 0; i < kVertices; ++i)
    {
        const float t = (float)i * 0.37f;
        Vertex& v = vertices[(size_t)i];
        v.position[0] = std::sin(t) * 2.0f;
        v.position[1] = std::cos(t * 1.3f);
        v.position[2] = (float)i * 0.05f - 1.0f;
        // The length is the square root of 1.25 for each vertex, so the division below never meets
        // zero. The tangent set further down is perpendicular to this vector: -cos t sin t + sin t
        // cos t = 0.
        const float n[3] = {std::cos(t), std::sin(t), 0.5f};
        const float length = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
        for (int k = 0; k < 3; ++k)
            v.normal[k] = n[k] / length;
        v.tangent[0] = -std::sin(t);
        v.tangent[1] = std::cos(t);
        v.tangent[2] = 0.0f;
        // The sign alternates between neighbours, so a tangent w that is dropped, or taken from
        // the next vertex, shows in the comparison.
        v.tangent[3] = (i % 2 == 0) ? 1.0f : -1.0f;
    }
    return vertices;
}

// The skin of vertex i with n influences whose weights add up to 1.
BoneInfluence Influence(int32_t i, int32_t n)
{
    // Only the first n entries are filled here; a reader has to stop at n.
    BoneInfluence skin;
    float total = 0.0f;
    for (int32_t k = 0; k < n; ++k)
    {
        // Steps of 2 modulo 5 give up to four different bones: vertex 3 with n = 4 gets bones 3,
        // 0, 2 and 4.
        skin.boneIndex[k] = (i + k * 2) % kBones;
        // The weights fall with k and vary with the vertex. For i = 4 and n = 2 they are 2.25 and
        // 1.25, which the total of 3.5 turns into about 0.643 and 0.357. With n = 1 the division
        // gives exactly 1, so the one-bone form can do without a weight.
        skin.weight[k] = (float)(n - k) + 0.25f * (float)(i % 3);
        total += skin.weight[k];
    }
    for (int32_t k = 0; k < n; ++k)
        skin.weight[k] /= total;
    return skin;
}

// Scales the first three floats in place, so the w of a tangent passed here keeps its sign. The
// vector must not be zero: the division would give NaN, which fails each EXPECT_NEAR it reaches.
void Normalize3(float* v)
{
    const float length = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    for (int k = 0; k < 3; ++k)
        v[k] /= length;
}

// Positions and one bone index per vertex: vertex i follows bone i mod `bones`.
std::vector<uint8_t> OneBoneStream(const std::vector<Vertex>& vertices, int32_t bones)
{
    // Each record takes 16 bytes, 12 of position and 4 of index, and the callers set their stride
    // to 16 to match. No weight is stored, as a single bone counts in full.
    std::vector<uint8_t> stream;
    for (int32_t i = 0; i < (int32_t)vertices.size(); ++i)
    {
        const auto* v = reinterpret_cast<const uint8_t*>(&vertices[(size_t)i]);
        // Twelve bytes from the start of the vertex are its position only because position is the
        // first member of Vertex.
        stream.insert(stream.end(), v, v + 12);
        const int32_t index = i % bones;
        const auto* b = reinterpret_cast<const uint8_t*>(&index);
        stream.insert(stream.end(), b, b + 4);
    }
    return stream;
}

// Each test gets a device of its own. Tests fake limits by writing through GetDeviceCapsGLES(),
// which is shared state, so the fixture keeps the real values and puts them back afterwards.
class GlesTransformFeedbackSkinning : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The last argument 0 keeps a value that the caller's environment already sets. Both
        // variables have to be in place before Init, because the Mesa driver reads them while it
        // starts.
        setenv("GALLIUM_DRIVER", "llvmpipe", 0);
        setenv("MESA_SHADER_CACHE_DISABLE", "true", 0);
        // Copied before the device exists, so that TearDown can return the capabilities to their
        // state before Init.
        m_Caps = GetGraphicsCaps();
        m_Device = std::make_unique<GfxDeviceGLES>();
        ASSERT_TRUE(m_Device->Init(kContextLevelES30));
        SetGfxDevice(m_Device.get());
        // Taken after Init, when the limits belong to the context just made; the tests derive
        // their faked limits from this copy.
        m_DeviceCaps = GetDeviceCapsGLES();
        // The skip ends SetUp and leaves out the test body, but TearDown still runs and releases
        // the device.
        if (!m_DeviceCaps.hasTransformFeedback)
            GTEST_SKIP() << "not on this machine: an OpenGL ES context with transform feedback";
    }
    void TearDown() override
    {
        // The buffers go first, while the device that made them still exists.
        for (VertexBuffer* b : m_Buffers)
            m_Device->DeleteBuffer(b);
        GetDeviceCapsGLES() = m_DeviceCaps;
        // The global pointer is cleared before the device is destroyed, so it does not point at a
        // dead object in between.
        SetGfxDevice(nullptr);
        m_Device.reset();
        GetGraphicsCaps() = m_Caps;
    }
    // Makes a vertex buffer that the fixture owns: it is deleted in TearDown and a test must not
    // delete it. With null data the buffer only gets its size, which is how the tests make most of
    // their destinations.
    VertexBuffer* Buffer(const void* data, size_t size)
    {
        VertexBuffer* b = m_Device->CreateVertexBuffer();
        m_Device->UpdateBuffer(b, data != nullptr ? 0 : 1, 0, size, data, 0);
        m_Buffers.push_back(b);
        return b;
    }
    // The first `count` values of type T the buffer holds.
    template <class T> std::vector<T> ReadBack(VertexBuffer* buffer, size_t count)
    {
        // T has to be a plain type without padding surprises, since the bytes of the buffer are
        // copied straight over the elements.
        auto* gl = AsBufferGLES<VertexBufferGLES>(buffer);
        std::vector<T> out(count);
        const size_t bytes = out.size() * sizeof(T);
        // The range starts at the buffer's own offset within the GL object, not at 0, so the read
        // also fits a buffer that shares its object.
        const void* mapped = m_Device->Api().MapBufferRange(gl->GLName(), 1, (int64_t)gl->GLOffset(),
                                                            (int64_t)bytes, GL_MAP_READ_BIT);
        // ASSERT_NE needs a function that returns void, so a failed mapping is recorded here and
        // the caller gets value-initialised elements.
        EXPECT_NE(mapped, nullptr);
        if (mapped != nullptr)
            std::memcpy(out.data(), mapped, bytes);
        m_Device->Api().UnmapBuffer(gl->GLName(), 1);
        return out;
    }
    // Skins the mesh with n influences on the GPU and on the CPU and compares every channel. With
    // `separateSkin` the skin lies in a buffer of its own in the mesh's skin form (Mesh::GetSkinBuffer: the
    // 4-, 2- or 1-bone records) and the source stream holds the vertices alone.
    void CompareWithCpu(int32_t n, int32_t expectedKind, bool separateSkin = false)
    {
        const std::vector<Vertex> vertices = Vertices();
        std::vector<Matrix4x4f> bones = Bones(kBones);
        // The GPU stream: each vertex, then its weights and bone indices.
        const size_t stride = sizeof(Vertex) + (size_t)n * 8;
        // A record holds n weights and then n indices of 4 bytes each: for n = 2 the stride is 40
        // + 16 = 56 and the stream takes 56 * 37 = 2072 bytes.
        std::vector<uint8_t> stream(stride * kVertices);
        // The same skin is gathered in all three record forms whatever n is; further down n picks
        // the one form that is read, for the device and for the processor.
        std::vector<BoneInfluence> skins;
        std::vector<BoneInfluence2> skins2;
        std::vector<int32_t> skins1;
        for (int32_t i = 0; i < kVertices; ++i)
        {
            const BoneInfluence skin = Influence(i, n);
            skins.push_back(skin);
            skins1.push_back(skin.boneIndex[0]);
            BoneInfluence2 two;
            for (int k = 0; k < 2; ++k)
            {
                two.weight[k] = skin.weight[k];
                two.boneIndex[k] = skin.boneIndex[k];
            }
            skins2.push_back(two);
            uint8_t* at = stream.data() + stride * (size_t)i;
            std::memcpy(at, &vertices[(size_t)i], sizeof(Vertex));
            std::memcpy(at + sizeof(Vertex), skin.weight, (size_t)n * 4);
            std::memcpy(at + sizeof(Vertex) + (size_t)n * 4, skin.boneIndex, (size_t)n * 4);
        }
        GPUSkinPoseBuffer* pose = m_Device->CreateGPUSkinPoseBuffer();
        ASSERT_NE(pose, nullptr);
        m_Device->UpdateSkinPoseBuffer(pose, bones.data(), kBones);
        // The check comes after the update because the choice depends on the capacity, which
        // follows from the bone count given there. Faked limits must therefore be set before this
        // method is called.
        EXPECT_EQ(static_cast<TransformFeedbackSkinPoseBuffer*>(pose)->Method()->Kind(), expectedKind);
        VertexStreamSource source;
        // The three channels together take 12 + 12 + 16 = 40 bytes, the size of Vertex, so the
        // result can be read back as an array of Vertex.
        VertexBuffer* destination = Buffer(nullptr, sizeof(Vertex) * kVertices);
        const uint32_t channels = kSkinChannelPositions | kSkinChannelNormals | kSkinChannelTangents;
        if (separateSkin)
        {
            source.buffer = Buffer(vertices.data(), sizeof(Vertex) * kVertices);
            source.stride = (uint32_t)sizeof(Vertex);
            // The record form has to agree with the n given to SkinOnGPU: one bone is a bare
            // 32-bit index, two and four carry weights as well.
            VertexBuffer* skin = n == 4   ? Buffer(skins.data(), skins.size() * sizeof(BoneInfluence))
                                 : n == 2 ? Buffer(skins2.data(), skins2.size() * sizeof(BoneInfluence2))
                                          : Buffer(skins1.data(), skins1.size() * sizeof(int32_t));
            m_Device->SkinOnGPU(source, skin, pose, destination, kVertices, n, channels, true);
        }
        else
        {
            source.buffer = Buffer(stream.data(), stream.size());
            source.stride = (uint32_t)stride;
            // The final true makes the queue run now; with false the job would only be queued and
            // the destination read too early.
            m_Device->SkinOnGPU(source, pose, destination, kVertices, n, channels, true);
        }
        const std::vector<Vertex> gpu = ReadBack<Vertex>(destination, kVertices);

        std::vector<Vertex> cpu(kVertices);
        SkinningTask task;
        task.bonesPerVertex = n;
        // The branches have different pointer types, so each is cast to const void*. Which type
        // lies behind the pointer follows from bonesPerVertex, and the two must be changed
        // together.
        task.boneWeights = n == 1   ? (const void*)skins1.data()
                           : n == 2 ? (const void*)skins2.data()
                                    : (const void*)skins.data();
        task.boneCount = kBones;
        task.sourceVertices = vertices.data();
        task.destinationVertices = cpu.data();
        task.sourceStride = task.destinationStride = (int32_t)sizeof(Vertex);
        task.normalOffset = 12;
        task.tangentOffset = 24;
        task.hasNormals = task.hasTangents = true;
        task.vertexCount = kVertices;
        task.boneMatrices = bones.data();
        SkinVerticesGeneric(task, reinterpret_cast<const uint8_t*>(vertices.data()),
                            reinterpret_cast<uint8_t*>(cpu.data()));
        for (int32_t i = 0; i < kVertices; ++i)
        {
            SCOPED_TRACE(i);
            // Blending turned unit vectors shortens them: two at right angles with equal weights
            // give a length of about 0.707. The processor's result is a copy here so that it can
            // be brought to unit length before the comparison.
            Vertex want = cpu[(size_t)i];
            // The skinning program hands out unit normals and tangent directions.
            Normalize3(want.normal);
            Normalize3(want.tangent);
            const Vertex& got = gpu[(size_t)i];
            for (int k = 0; k < 3; ++k)
            {
                EXPECT_NEAR(got.position[k], want.position[k], 1e-5f);
                EXPECT_NEAR(got.normal[k], want.normal[k], 1e-5f);
                EXPECT_NEAR(got.tangent[k], want.tangent[k], 1e-5f);
            }
            // The w is a sign that skinning carries over without arithmetic, so it is compared
            // exactly.
            EXPECT_EQ(got.tangent[3], want.tangent[3]);
        }
        // Pose buffers are not in the fixture's list, so the code that creates one also deletes
        // it.
        m_Device->DeleteGPUSkinPoseBuffer(pose);
    }

    GraphicsCaps m_Caps;
    DeviceCapsGLES m_DeviceCaps;
    std::unique_ptr<GfxDeviceGLES> m_Device;
    std::vector<VertexBuffer*> m_Buffers;
};

TEST_F(GlesTransformFeedbackSkinning, GpuSkinningEqualsCpuSkinningForEveryMethod)
{
    // A bone takes 12 values, three rows of four. Five bones round up to a capacity of 8, or 96
    // values, which 64 components cannot hold; the second and third rows thus push the choice past
    // the uniform array.
    const struct
    {
        const char* what;
        int32_t vertexUniformComponents; // 0: the context's own
        bool uniformBuffers;
        int32_t kind;
    } methods[] = {
        {"a uniform array", 0, true, kSkinMethodUniforms},
        {"a uniform buffer", 64, true, kSkinMethodUniformBuffer},
        {"a float texture", 64, false, kSkinMethodTexture},
    };
    for (const auto& m : methods)
        for (int32_t n : {2, 4})
        {
            SCOPED_TRACE(m.what);
            SCOPED_TRACE(n);
            // Each pass starts again from the context's real limits, so that a fake from the row
            // before does not linger.
            GetDeviceCapsGLES() = m_DeviceCaps;
            if (m.vertexUniformComponents != 0)
                GetDeviceCapsGLES().maxVertexUniformComponents = m.vertexUniformComponents;
            // A fake can only take uniform buffers away; it does not claim them on a context that
            // has none.
            GetDeviceCapsGLES().hasUniformBuffers = m.uniformBuffers && m_DeviceCaps.hasUniformBuffers;
            CompareWithCpu(n, m.kind);
        }
}

// The skinned mesh renderer's path: the vertices in the mesh's first stream, the skin in the mesh's skin
// buffer for one, two or four bones per vertex.
TEST_F(GlesTransformFeedbackSkinning, TheSkinComesFromTheMeshsSkinBufferInEachForm)
{
    for (int32_t n : {1, 2, 4})
    {
        SCOPED_TRACE(n);
        CompareWithCpu(n, kSkinMethodUniforms, true);
    }
}

// A first stream that holds more than the deformed channels: position, normal, a texture coordinate and a
// colour, then the tangent. The device writes the whole stride: the deformed channels as the processor
// skins them, the other words as they were.
TEST_F(GlesTransformFeedbackSkinning, TheWholeStreamIsWrittenWithTheOtherChannelsCarriedOver)
{
    struct Wide
    {
        float position[3];
        float normal[3];
        float uv[2];
        uint8_t colour[4];
        float tangent[4];
    };
    // Rules out padding: the tangent begins at 12 + 12 + 8 + 4 = 36 and the record ends at 52. The
    // offsets 12 and 36 are written as plain numbers below.
    static_assert(sizeof(Wide) == 52);
    const std::vector<Vertex> vertices = Vertices();
    std::vector<Matrix4x4f> bones = Bones(kBones);
    std::vector<Wide> wide(kVertices);
    std::vector<BoneInfluence2> skins(kVertices);
    for (int32_t i = 0; i < kVertices; ++i)
    {
        Wide& w = wide[(size_t)i];
        std::memcpy(w.position, vertices[(size_t)i].position, 12);
        std::memcpy(w.normal, vertices[(size_t)i].normal, 12);
        std::memcpy(w.tangent, vertices[(size_t)i].tangent, 16);
        // The coordinates differ from vertex to vertex, so values copied from the wrong record are
        // noticed. The colours below do the same and wrap at 256: i = 36 with k = 3 gives 432,
        // stored as 176.
        w.uv[0] = 0.125f * (float)i;
        w.uv[1] = -3.5f + (float)i;
        for (int k = 0; k < 4; ++k)
            w.colour[k] = (uint8_t)(i * 7 + k * 60);
        const BoneInfluence skin = Influence(i, 2);
        for (int k = 0; k < 2; ++k)
        {
            skins[(size_t)i].weight[k] = skin.weight[k];
            skins[(size_t)i].boneIndex[k] = skin.boneIndex[k];
        }
    }
    GPUSkinPoseBuffer* pose = m_Device->CreateGPUSkinPoseBuffer();
    ASSERT_NE(pose, nullptr);
    m_Device->UpdateSkinPoseBuffer(pose, bones.data(), kBones);
    VertexStreamSource source;
    source.buffer = Buffer(wide.data(), sizeof(Wide) * kVertices);
    source.stride = (uint32_t)sizeof(Wide);
    VertexBuffer* skin = Buffer(skins.data(), skins.size() * sizeof(BoneInfluence2));
    VertexBuffer* destination = Buffer(nullptr, sizeof(Wide) * kVertices);
    // The channel bits and the byte offsets of position, normal and tangent travel in one word.
    // The tangent's 36 tells the device about the gap that the coordinate and colour leave after
    // the normal.
    const uint32_t flags =
        kSkinChannelPositions | kSkinChannelNormals | kSkinChannelTangents | SkinChannelOffsets(0, 12, 36);
    m_Device->SkinOnGPU(source, skin, pose, destination, kVertices, 2, flags, true);
    const std::vector<Wide> gpu = ReadBack<Wide>(destination, kVertices);

    // Starts as a copy of the source, so the words that skinning leaves alone hold valid data.
    std::vector<Wide> cpu = wide;
    SkinningTask task;
    task.bonesPerVertex = 2;
    task.boneWeights = skins.data();
    task.boneCount = kBones;
    task.sourceVertices = wide.data();
    task.destinationVertices = cpu.data();
    task.sourceStride = task.destinationStride = (int32_t)sizeof(Wide);
    task.normalOffset = 12;
    task.tangentOffset = 36;
    task.hasNormals = task.hasTangents = true;
    task.vertexCount = kVertices;
    task.boneMatrices = bones.data();
    SkinVerticesGeneric(task, reinterpret_cast<const uint8_t*>(wide.data()),
                        reinterpret_cast<uint8_t*>(cpu.data()));
    for (int32_t i = 0; i < kVertices; ++i)
    {
        SCOPED_TRACE(i);
        Wide want = cpu[(size_t)i];
        Normalize3(want.normal);
        Normalize3(want.tangent);
        const Wide& got = gpu[(size_t)i];
        for (int k = 0; k < 3; ++k)
        {
            EXPECT_NEAR(got.position[k], want.position[k], 1e-5f);
            EXPECT_NEAR(got.normal[k], want.normal[k], 1e-5f);
            EXPECT_NEAR(got.tangent[k], want.tangent[k], 1e-5f);
        }
        EXPECT_EQ(got.tangent[3], want.tangent[3]);
        // Compared bit for bit with the source rather than with the processor's output, so this
        // check does not depend on SkinVerticesGeneric.
        EXPECT_EQ(std::memcmp(got.uv, wide[(size_t)i].uv, 8), 0) << "the texture coordinate is carried over";
        EXPECT_EQ(std::memcmp(got.colour, wide[(size_t)i].colour, 4), 0) << "the colour is carried over";
    }
    m_Device->DeleteGPUSkinPoseBuffer(pose);
}

TEST_F(GlesTransformFeedbackSkinning, EachCapacityGetsTheMethodThatHoldsIt)
{
    // In a uniform block a bone takes 48 bytes. Capacity 88 needs 88 * 48 = 4224, so 4223 is one
    // byte short; 344 needs 16512 and misses 16384, while 336 needs 16128 and fits. Of 256 uniform
    // vectors, 80 bones use 240, but 88 would need 264.
    const struct
    {
        const char* what;
        int32_t vertexUniformComponents;
        bool uniformBuffers;
        int32_t blockSize;
        int32_t bones;
        int32_t capacity;
        int32_t kind;
    } cases[] = {
        {"13 bones in uniforms", 1024, true, 16384, 13, 16, kSkinMethodUniforms},
        {"80 bones: the last uniform capacity", 1024, true, 16384, 80, 80, kSkinMethodUniforms},
        {"81 bones move to a uniform buffer", 1024, true, 4224, 81, 88, kSkinMethodUniformBuffer},
        {"a block too small for 88 bones", 1024, true, 4223, 81, 88, kSkinMethodTexture},
        {"341 bones: the last block capacity", 64, true, 16384, 341, 344, kSkinMethodTexture},
        {"336 bones fit a 16384-byte block", 64, true, 16384, 336, 336, kSkinMethodUniformBuffer},
        {"16 vectors hold no bone", 64, false, 16384, 1, 8, kSkinMethodTexture},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        // A local copy is enough, as the choice takes its limits as an argument; the shared limits
        // stay as they are.
        DeviceCapsGLES caps = m_DeviceCaps;
        caps.maxVertexUniformComponents = c.vertexUniformComponents;
        caps.hasUniformBuffers = c.uniformBuffers;
        caps.maxUniformBlockSize = c.blockSize;
        // Rounds up to a multiple of 8: 13 gives 20 / 8 * 8 = 16, 80 stays 80 and 81 becomes 88.
        const int32_t capacity = (c.bones + 7) / 8 * 8;
        EXPECT_EQ(capacity, c.capacity);
        EXPECT_EQ(ChooseSkinMethodKindGLES(caps, capacity), c.kind);
    }
    DeviceCapsGLES caps = m_DeviceCaps;
    caps.maxVertexUniformComponents = 64;
    EXPECT_TRUE(UniformMethodCanHoldGLES(caps, 0));
    caps.maxUniformBlockSize = 16384;
    caps.hasUniformBuffers = true;
    // 341 bones take 16368 bytes and 342 take 16416, on either side of the 16384-byte block. These
    // functions are asked directly, so the count need not be a multiple of 8.
    EXPECT_TRUE(UniformBufferMethodCanHoldGLES(caps, 341));
    EXPECT_FALSE(UniformBufferMethodCanHoldGLES(caps, 342));
    caps.hasUniformBuffers = false;
    // Without uniform buffers the method is refused even for zero bones, where size cannot be the
    // reason.
    EXPECT_FALSE(UniformBufferMethodCanHoldGLES(caps, 0));
}

TEST_F(GlesTransformFeedbackSkinning, TheProgramKeyKeepsCapacitiesFrom128Apart)
{
    // In 32 bits capacity 128 would wrap to the key of capacity 0.
    EXPECT_NE(SkinProgramKeyGLES(2, 131, 128, 0), SkinProgramKeyGLES(2, 131, 0, 0));
    // The capacity is scaled by 2 to the 25th, so 128 lands on bit 32, just outside a 32-bit key.
    // The expected value is worked out in 64 bits for the same reason.
    EXPECT_EQ(SkinProgramKeyGLES(4, 3, 16, 2), 4ull * 65536 + 3 + 16ull * 33554432 + 2ull * 524288);
    EXPECT_GT(SkinProgramKeyGLES(1, 1, 256, 1), 0xFFFFFFFFull);
}

TEST_F(GlesTransformFeedbackSkinning, PosesOfTheSameCapacityKeepTheirMethodAndProgram)
{
    const std::vector<Vertex> vertices = Vertices();
    const std::vector<Matrix4x4f> bones = Bones(16);
    // The indices run from 0 to 12, so both poses drawn below, of 13 and 15 bones, cover them; the
    // later pose of 5 bones is not drawn.
    const std::vector<uint8_t> stream = OneBoneStream(vertices, 13);
    VertexStreamSource source;
    source.buffer = Buffer(stream.data(), stream.size());
    source.stride = 16;
    VertexBuffer* destination = Buffer(nullptr, (size_t)kVertices * 12);
    GPUSkinPoseBuffer* pose = m_Device->CreateGPUSkinPoseBuffer();
    m_Device->UpdateSkinPoseBuffer(pose, bones.data(), 13);
    auto* tf = static_cast<TransformFeedbackSkinPoseBuffer*>(pose);
    EXPECT_EQ(tf->GetBoneCapacity(), 16);
    const TFMethod* method = tf->Method();
    // Queued only: nothing runs until a job asks for the queue to run.
    m_Device->SkinOnGPU(source, pose, destination, kVertices, 1, kSkinChannelPositions, false);
    EXPECT_EQ(m_Device->QueuedSkinJobCount(), 1u);
    // Both 13 and 15 round up to capacity 16, so the method object stays the same even with a job
    // still waiting in the queue.
    m_Device->UpdateSkinPoseBuffer(pose, bones.data(), 15);
    EXPECT_EQ(tf->Method(), method);
    m_Device->SkinOnGPU(source, pose, destination, kVertices, 1, kSkinChannelPositions, true);
    EXPECT_EQ(m_Device->QueuedSkinJobCount(), 0u);
    // The two jobs agree in influences, channels and capacity, so they share one program.
    EXPECT_EQ(m_Device->SkinProgramCount(), 1u);
    // A smaller capacity keeps the uniform method, whose values shrink to it.
    m_Device->UpdateSkinPoseBuffer(pose, bones.data(), 5);
    // An assertion that stops the test, because the cast on the next line relies on this still
    // being the uniform method.
    ASSERT_EQ(tf->Method(), method);
    EXPECT_EQ(static_cast<const UniformTFMethod*>(method)->ValueCount(), (size_t)8 * 12);
    m_Device->DeleteGPUSkinPoseBuffer(pose);
}

TEST_F(GlesTransformFeedbackSkinning, TheTextureMethodRotatesAndFitsItsTextureToThePose)
{
    // With 64 components no bone fits in uniforms, and the next line removes the uniform buffers,
    // which leaves the texture method. TearDown restores both limits.
    GetDeviceCapsGLES().maxVertexUniformComponents = 64;
    GetDeviceCapsGLES().hasUniformBuffers = false;
    // One bone per vertex: vertex i follows bone i mod 4.
    const std::vector<Vertex> vertices = Vertices();
    const std::vector<uint8_t> stream = OneBoneStream(vertices, 4);
    VertexStreamSource source;
    source.buffer = Buffer(stream.data(), stream.size());
    source.stride = 16;
    VertexBuffer* destination = Buffer(nullptr, sizeof(Vertex) * kVertices);
    GPUSkinPoseBuffer* pose = m_Device->CreateGPUSkinPoseBuffer();
    auto* tf = static_cast<TransformFeedbackSkinPoseBuffer*>(pose);
    // Bone counts per draw: the fourth draw is back on texture 0, last filled for 32 bones.
    const int32_t counts[] = {32, 16, 16, 16};
    // Each update moves on to the next of three textures and the fourth wraps round to texture 0.
    const int32_t textures[] = {0, 1, 2, 0};
    for (int32_t draw = 0; draw < 4; ++draw)
    {
        SCOPED_TRACE(draw);
        const std::vector<Matrix4x4f> bones = Bones(counts[draw]);
        m_Device->UpdateSkinPoseBuffer(pose, bones.data(), counts[draw]);
        auto* method = static_cast<TextureTFMethod*>(tf->Method());
        ASSERT_EQ(method->Kind(), kSkinMethodTexture);
        EXPECT_EQ(method->Current(), textures[draw]);
        // The fourth draw is the telling one: texture 0 was 32 rows high and has to be 16 now. The
        // counts are multiples of 8, so rounding up does not change them.
        EXPECT_EQ(method->Height(method->Current()), (uint32_t)counts[draw]);
        // The rows array never shrinks.
        EXPECT_EQ(method->ValueCount(), (size_t)32 * 12);
        m_Device->SkinOnGPU(source, pose, destination, kVertices, 1, kSkinChannelPositions, true);
        // The captured positions are packed 12 bytes apart.
        const std::vector<float> out = ReadBack<float>(destination, (size_t)kVertices * 3);
        for (int32_t i = 0; i < kVertices; ++i)
        {
            // The expected position comes straight from the matrix rather than from the
            // processor's skinning; one bone of full weight needs no blend.
            const Matrix4x4f& m = bones[(size_t)(i % 4)];
            const float* p = vertices[(size_t)i].position;
            for (int r = 0; r < 3; ++r)
            {
                const float want = m.Get(r, 0) * p[0] + m.Get(r, 1) * p[1] + m.Get(r, 2) * p[2] + m.Get(r, 3);
                EXPECT_NEAR(out[(size_t)i * 3 + r], want, 1e-5f) << "vertex " << i << " row " << r;
            }
        }
    }
    m_Device->DeleteGPUSkinPoseBuffer(pose);
}
} // namespace gpu_skinning_tests

namespace gpu_skinning_tests
{
TEST_F(GlesTransformFeedbackSkinning, AJobWhoseProgramDoesNotBuildIsSkipped)
{
    // Limits faked far past the context's: the uniform array of 2000 bones does not build.
    GetDeviceCapsGLES().maxVertexUniformComponents = 1 << 20;
    // 2000 bones need 24000 values, well below the faked limit of 1048576, so the choice settles
    // on uniforms and the failure comes only when the program is built.
    const std::vector<Matrix4x4f> bones = Bones(2000);
    GPUSkinPoseBuffer* pose = m_Device->CreateGPUSkinPoseBuffer();
    m_Device->UpdateSkinPoseBuffer(pose, bones.data(), 2000);
    ASSERT_EQ(static_cast<TransformFeedbackSkinPoseBuffer*>(pose)->Method()->Kind(), kSkinMethodUniforms);
    // All zeros is a valid stream: each vertex lies at the origin and follows bone 0. Had the job
    // run, it would have written (0, 0, 1), which differs from the 7s in the destination.
    std::vector<uint8_t> stream((size_t)kVertices * 16, 0);
    VertexStreamSource source;
    source.buffer = Buffer(stream.data(), stream.size());
    source.stride = 16;
    const std::vector<float> before((size_t)kVertices * 3, 7.0f);
    VertexBuffer* destination = Buffer(before.data(), before.size() * 4);
    m_Device->SkinOnGPU(source, pose, destination, kVertices, 1, kSkinChannelPositions, true);
    // The skipped job leaves the queue instead of waiting for another try, and the failed program
    // is not counted among the built ones.
    EXPECT_EQ(m_Device->QueuedSkinJobCount(), 0u);
    EXPECT_EQ(m_Device->SkinProgramCount(), 0u);
    const std::vector<float> after = ReadBack<float>(destination, before.size());
    // Exact equality is right here, since the floats should be the very bytes uploaded.
    EXPECT_EQ(after, before);
    m_Device->DeleteGPUSkinPoseBuffer(pose);
}
} // namespace gpu_skinning_tests
