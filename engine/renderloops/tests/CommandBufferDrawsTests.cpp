// Camera frames: a command buffer's mesh and procedural draws with their property blocks.
#include "engine/renderloops/tests/CameraFrameSupport.h"

#include <gtest/gtest.h>

#include <vector>

#include "engine/camera/Camera.h"
#include "engine/camera/GraphicsSettings.h"
#include "engine/camera/Light.h"
#include "engine/camera/QualitySettings.h"
#include "engine/core/utilities/Logging.h"
#include "engine/core/utilities/RegisteredStatic.h"
#include "engine/gfx/GfxDevice.h"
#include "engine/interfaces/TextureClasses.h"
#include "engine/meshes/Mesh.h"
#include "engine/interfaces/PlayerLoop.h"
#include "engine/renderloops/ImageFilters.h"
#include "engine/renderloops/RenderLoopContext.h"
#include "engine/renderloops/RenderingCommandBuffer.h"
#include "engine/renderloops/ShadowMaps.h"
#include "engine/shaders/FastPropertyName.h"
#include "engine/shaders/Material.h"
#include "engine/shaders/Shader.h"
#include "engine/shaders/ShaderPropertySheet.h"
#include "tools/imagediff/ImageDiff.h"

using namespace camera_frames;
using namespace forward_frame;

namespace
{
// Six vertices made from the vertex index alone: a quad over the right half of the target.
const char* const kProceduralGlsl = R"(#version 300 es
#ifdef VERTEX
const vec2 kCorners[6] = vec2[6](vec2(0.2, -0.5), vec2(0.9, -0.5), vec2(0.9, 0.5),
                                 vec2(0.2, -0.5), vec2(0.9, 0.5), vec2(0.2, 0.5));
void main() { gl_Position = vec4(kCorners[gl_VertexID], 0.5, 1.0); }
#endif
#ifdef FRAGMENT
precision mediump float;
uniform vec4 _Color;
out vec4 fragColor;
void main() { fragColor = _Color; }
#endif
)";

// Culling, depth test and depth writes are off, so the quad appears whatever its winding and its
// fixed depth of 0.5.
const char* const kProceduralText = R"(Shader "Test/Procedural" {
SubShader { Pass { Cull Off ZTest Always ZWrite Off
    Program "vp" { SubProgram "gles3 " { GpuProgramIndex 0 } }
    Program "fp" { SubProgram "gles3 " { GpuProgramIndex 1 } } } }
})";

// Flattens a sheet holding just _Color into the byte form that the draw commands take as their
// property block. The vector owns the bytes, so it has to live until the writer has been given
// them.
std::vector<uint8_t> ColorBlock(const float color[4])
{
    ShaderPropertySheet sheet;
    sheet.SetVector(FastPropertyName("_Color"), color);
    // WriteFlat gets a bare pointer and no length, so the buffer must first be sized by
    // GetFlatSize.
    std::vector<uint8_t> bytes(sheet.GetFlatSize());
    sheet.WriteFlat(bytes.data());
    return bytes;
}
} // namespace

// A command buffer's mesh and procedural draws take their property blocks: the white-tinted quad on the
// left is drawn blue by its block, the procedural quad on the right (no vertex buffer) green by its block.
TEST(CommandBufferDraws, MeshAndProceduralDrawsTakeTheirPropertyBlocks)
{
    FrameObjects scene;
    RenderTexture* target = MakeTarget(scene, 64);
    Material* tinted = MakeVertexColorMaterial(false, scene.objects);
    Material* procedural = MakeGlslShaderMaterial(kProceduralText, kProceduralGlsl, scene.objects);
    ASSERT_NE(nullptr, tinted);
    ASSERT_NE(nullptr, procedural);
    const uint8_t white[4] = {255, 255, 255, 255};
    Mesh* quad = MakeQuadMesh(0.3f, 0.5f, white, scene.objects);
    // Blue and green share no lit channel, so a block that reached the other draw would show up in
    // the sampled pixels.
    const float blue[4] = {0, 0, 1, 1}, green[4] = {0, 1, 0, 1}, black[4] = {0, 0, 0, 1};
    const std::vector<uint8_t> blueBlock = ColorBlock(blue), greenBlock = ColorBlock(green);

    RenderingCommandBuffer buffer("blocks");
    CommandBufferWriter writer(buffer);
    writer.SetRenderTarget(TextureTarget(target->GetInstanceID()));
    writer.ClearRenderTarget(kGfxClearColor | kGfxClearDepth, black, 1.0f, 0);
    Matrix4x4f left(Matrix4x4f::kIdentity);
    // Row 0, column 3 is the x translation. With identity view and projection, clip x -0.5 lands
    // on column (-0.5 + 1) / 2 * 64 = 16, the column sampled below.
    left.Get(0, 3) = -0.5f;
    writer.DrawMesh(left, quad->GetInstanceID(), tinted->GetInstanceID(), 0, -1, blueBlock.data(),
                    (int32_t)blueBlock.size());
    // Six vertices, one instance: the count has to match the six corners that the vertex shader
    // indexes by gl_VertexID. They span x 0.2 to 0.9, about columns 38 to 60 of 64, so column 48
    // lies inside.
    writer.DrawProcedural(Matrix4x4f(Matrix4x4f::kIdentity), procedural->GetInstanceID(), -1,
                          kPrimitiveTriangles, 6, 1, greenBlock.data(), (int32_t)greenBlock.size());
    GfxDevice& device = GetGfxDevice();
    // Identity matrices make the mesh's moved positions clip coordinates directly.
    device.SetProjectionMatrix(Matrix4x4f(Matrix4x4f::kIdentity));
    device.SetViewMatrix(Matrix4x4f(Matrix4x4f::kIdentity));
    GlobalShaderState state;
    RenderNodeQueue queue;
    // Prepare comes first with the same state and queue that Execute then uses; temporaries are
    // given back last, once nothing draws with them.
    buffer.Prepare(state, queue);
    buffer.Execute(state, queue);
    buffer.ReleaseTemporaries();

    const imagediff::Image image = Read(*target, 64);
    Compare(image, "CommandBufferPropertyBlocks.png", 2, 0.5);
    // Four bytes per pixel: row 32, column 16. Both samples share the row, and column 48 is the
    // right half's counterpart.
    const uint8_t* meshPixel = &image.rgba[((size_t)32 * 64 + 16) * 4];
    const uint8_t* proceduralPixel = &image.rgba[((size_t)32 * 64 + 48) * 4];
    // The white quad's lower edge is shaded to 0.8: 0.9 at its middle.
    EXPECT_EQ(0, meshPixel[0]);
    EXPECT_EQ(0, meshPixel[1]);
    // Blue is 0.9 * 255 = 229.5, hence the tolerance of 2 for rounding and interpolation. Red and
    // green are exactly 0 because the tint multiplies them away.
    EXPECT_NEAR(229, meshPixel[2], 2);
    EXPECT_EQ(0, proceduralPixel[0]);
    // This shader writes _Color unshaded, so full green is expected exactly.
    EXPECT_EQ(255, proceduralPixel[1]);
    EXPECT_EQ(0, proceduralPixel[2]);
}
