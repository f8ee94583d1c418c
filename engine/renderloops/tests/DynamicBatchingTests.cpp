// Camera frames: dynamic batching of blended quads that share a material.
#include "engine/renderloops/tests/CameraFrameSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "engine/camera/Camera.h"
#include "engine/core/utilities/Logging.h"
#include "engine/gfx/GfxDevice.h"
#include "engine/interfaces/TextureClasses.h"
#include "engine/meshes/Mesh.h"
#include "engine/interfaces/BuildSettings.h"
#include "engine/interfaces/PlayerLoop.h"
#include "engine/shaders/Material.h"
#include "tools/imagediff/ImageDiff.h"

using namespace camera_frames;
using namespace forward_frame;

// A quad of positions and texture coordinates only: a shader that reads vertex colours gets the
// default white.
Mesh* MakeUncolouredQuadMesh(float half, std::vector<Object*>& owned)
{
    Mesh* mesh = CreateObjectOfClass<Mesh>();
    owned.insert(owned.begin(), mesh);
    const uint32_t channels = ChannelBit(kShaderChannelVertex) | ChannelBit(kShaderChannelTexCoord0);
    // The layout has to be settled first: the channel pointers and the stride below are taken from
    // the resized vertex data.
    mesh->ResizeVertices(4, channels);
    SharedMeshData& data = mesh->GetWritableSharedData();
    const float corners[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
    uint8_t* position = data.vertexData.GetChannelPointer(kShaderChannelVertex);
    uint8_t* uv = data.vertexData.GetChannelPointer(kShaderChannelTexCoord0);
    // Both channels are stepped with the position's stride, which relies on the two being
    // interleaved in one stream.
    const uint32_t stride = data.vertexData.GetChannelStride(kShaderChannelVertex);
    for (int32_t i = 0; i < 4; ++i)
    {
        // With half = 1, corner 0 lands at (-1, -1, 0) with texture coordinate (0, 0), and corner
        // 2 at (1, 1, 0) with (1, 1).
        const float p[3] = {corners[i][0] * half, corners[i][1] * half, 0.0f};
        const float t[2] = {corners[i][0] * 0.5f + 0.5f, corners[i][1] * 0.5f + 0.5f};
        std::memcpy(position + i * stride, p, sizeof(p));
        std::memcpy(uv + i * stride, t, sizeof(t));
    }
    const uint16_t indices[6] = {0, 1, 2, 0, 2, 3};
    // The index buffer holds raw bytes, so the six 16-bit indices go in as twelve. Old contents
    // are dropped first, because the new sub-mesh starts at byte 0.
    data.m_IndexBuffer.clear();
    data.m_SubMeshes.clear();
    const uint8_t* bytes = reinterpret_cast<const uint8_t*>(indices);
    for (size_t i = 0; i < sizeof(indices); ++i)
        data.m_IndexBuffer.push_back(bytes[i]);
    SubMesh sub;
    sub.topology = kPrimitiveTriangles;
    sub.firstByte = 0;
    sub.indexCount = 6;
    data.m_SubMeshes.push_back(sub);
    // The vertex range comes from the sub-mesh's indices, so both must be in place before this
    // call.
    mesh->RecalculateSubMeshVertexRange(0);
    mesh->SetChannelsDirty(channels, true);
    // The second vector is the half-size: the quad reaches from -half to half, with a little
    // thickness in z although it is flat.
    mesh->SetBounds(AABB(Vector3f(0, 0, 0), Vector3f(half, half, 0.01f)));
    return mesh;
}

// Blended quads of their own meshes sharing one material are all drawn, batched or not, with and
// without the colour channel the shader reads.
TEST(DynamicBatching, BlendedQuadsSharingAMaterialAreAllDrawn)
{
    BuildSettings* build = GetBuildSettingsPtr();
    ASSERT_NE(nullptr, build);
    // The build settings are shared with the rest of the process, so the value found here is put
    // back at the end.
    const bool batching = build->enableDynamicBatching;
    for (const bool coloured : {true, false})
    {
        SCOPED_TRACE(coloured ? "coloured meshes" : "meshes without colours");
        // Made anew for each kind of mesh, so the quads of the first round do not show up in the
        // second.
        FrameObjects scene;
        RenderTexture* target = MakeTarget(scene);
        Camera* camera = MakeOrthographicCamera(5.0f, scene.objects);
        ASSERT_NE(nullptr, camera);
        camera->SetTargetTextureID(target->GetInstanceID());
        Material* blended = MakeVertexColorMaterial(true, scene.objects);
        ASSERT_NE(nullptr, blended);
        const float xs[3] = {-3.0f, 0.0f, 3.0f};
        for (float x : xs)
        {
            // Red and the default white both have a full red channel, so one threshold serves both
            // kinds of mesh.
            const uint8_t red[4] = {255, 0, 0, 255};
            Mesh* quad = coloured ? MakeQuadMesh(1.0f, 1.0f, red, scene.objects)
                                  : MakeUncolouredQuadMesh(1.0f, scene.objects);
            ASSERT_NE(nullptr,
                      AddQuadRenderer(*quad, *blended, Vector3f(x, 0.0f, 0.0f), false, 0, scene.objects));
        }
        // The same scene is drawn with batching off and then on, and both frames must pass the
        // same checks.
        for (int32_t run = 0; run < 2; ++run)
        {
            SCOPED_TRACE(run == 1 ? "batched" : "not batched");
            build->enableDynamicBatching = run == 1;
            PlayerLoop();
            const imagediff::Image image = Read(*target);
            // A quad lost from the batch, or drawn at another quad's place, would leave its own
            // position at the clear colour.
            for (float x : xs)
                EXPECT_GT(Probe(image, x, 0.5f), 200) << "the quad at x = " << x;
            // The quads cover -4 to -2, -1 to 1 and 2 to 4 in x, so -1.5 lies in a gap and -4.5
            // outside them all. Equal values there show that a batch does not join its quads
            // together.
            EXPECT_EQ(Probe(image, -4.5f, 4.5f), Probe(image, -1.5f, 0.5f))
                << "between the quads: the clear colour";
        }
    }
    // The last frame runs with the restored setting, after the test's own scenes have gone out of
    // scope.
    build->enableDynamicBatching = batching;
    PlayerLoop();
}
