// Camera frames: a renderer's property block colours that renderer only.
#include "engine/renderloops/tests/CameraFrameSupport.h"

#include <gtest/gtest.h>

#include "engine/camera/Camera.h"
#include "engine/camera/GraphicsSettings.h"
#include "engine/camera/QualitySettings.h"
#include "engine/core/utilities/Logging.h"
#include "engine/core/utilities/RegisteredStatic.h"
#include "engine/gfx/GfxDevice.h"
#include "engine/interfaces/TextureClasses.h"
#include "engine/meshes/Mesh.h"
#include "engine/meshes/RendererClasses.h"
#include "engine/interfaces/BuildSettings.h"
#include "engine/interfaces/PlayerLoop.h"
#include "engine/renderloops/ImageFilters.h"
#include "engine/shaders/FastPropertyName.h"
#include "engine/shaders/Material.h"
#include "engine/shaders/Shader.h"
#include "engine/shaders/ShaderPropertySheet.h"
#include "tools/imagediff/ImageDiff.h"

using namespace camera_frames;
using namespace forward_frame;

namespace
{
// Drawn back to front, so the order of two quads follows their depth.
const char* const kTintText = R"(Shader "Test/Tint" {
Properties { _Color ("Color", Color) = (1, 1, 1, 1) }
SubShader { Tags { "Queue"="Transparent" }
  Pass { Cull Off ZWrite Off
    Program "vp" { SubProgram "gles3 " { GpuProgramIndex 0 } }
    Program "fp" { SubProgram "gles3 " { GpuProgramIndex 1 } } } }
})";

// One text serves both stages, selected by VERTEX and FRAGMENT. The fragment stage writes _Color
// and reads no light or vertex colour, so a pixel shows exactly which value of _Color was bound
// for its draw.
const char* const kTintGlsl = R"(#version 300 es
#ifdef VERTEX
in vec4 _glesVertex;
uniform mat4 glstate_matrix_mvp;
void main() { gl_Position = glstate_matrix_mvp * _glesVertex; }
#endif
#ifdef FRAGMENT
precision highp float;
uniform vec4 _Color;
out vec4 fragColor;
void main() { fragColor = _Color; }
#endif
)";

// Gives a renderer a property sheet as the renderer's own (the test keeps the sheet alive).
struct RendererSheet : BaseRenderer
{
    static void Set(BaseRenderer& renderer, ShaderPropertySheet* sheet)
    {
        // Naming the protected member through the derived class is what C++ access rules allow
        // here; the resulting pointer to member has the base type, so it works on any
        // BaseRenderer, not just a RendererSheet.
        constexpr BaseRendererData BaseRenderer::*data = &RendererSheet::m_Data;
        (renderer.*data).m_CustomProperties = sheet;
    }
};
} // namespace

// Two quads of one material, the left one farther and drawn first: the one with a property block draws
// the block's colour, the other the material's, with dynamic batching on and off.
TEST(RendererPropertyBlock, TheBlockColoursItsRendererOnly)
{
    BuildSettings* build = GetBuildSettingsPtr();
    ASSERT_NE(nullptr, build);
    // The build settings are shared by the whole process, so the batching switch is saved here and
    // restored after the runs.
    const bool batching = build->enableDynamicBatching;
    FrameObjects scene;
    RenderTexture* target = MakeTarget(scene);
    Camera* camera = MakeOrthographicCamera(5.0f, scene.objects);
    ASSERT_NE(nullptr, camera);
    camera->SetTargetTextureID(target->GetInstanceID());
    Material* tint = MakeGlslShaderMaterial(kTintText, kTintGlsl, scene.objects);
    ASSERT_NE(nullptr, tint);
    const float red[4] = {1.0f, 0.0f, 0.0f, 1.0f};
    tint->SetColor(FastPropertyName("_Color"), red);
    const uint8_t white[4] = {255, 255, 255, 255};
    Mesh* quad = MakeQuadMesh(1.5f, 1.5f, white, scene.objects);
    MeshRenderer* left = AddQuadRenderer(*quad, *tint, Vector3f(-2.5f, 0.0f, 1.0f), false, 0, scene.objects);
    MeshRenderer* right = AddQuadRenderer(*quad, *tint, Vector3f(2.5f, 0.0f, 0.0f), false, 0, scene.objects);
    // The renderer keeps only a pointer to this sheet, so it must outlive every frame drawn with
    // it.
    ShaderPropertySheet block;
    const float green[4] = {0.0f, 1.0f, 0.0f, 1.0f};
    block.SetVector(FastPropertyName("_Color"), green);
    // Runs 0 and 1 have batching off, 2 and 3 have it on; even runs tint the left quad and odd
    // runs the right one. Both draw orders are thus tried in both modes.
    for (int32_t run = 0; run < 4; ++run)
    {
        SCOPED_TRACE(run);
        build->enableDynamicBatching = run >= 2;
        MeshRenderer* tinted = run % 2 == 0 ? left : right;
        MeshRenderer* plain = tinted == left ? right : left;
        RendererSheet::Set(*tinted, &block);
        // The renderer tinted in the previous run still has the block, so it has to be cleared
        // each time.
        RendererSheet::Set(*plain, nullptr);
        PlayerLoop();
        const imagediff::Image image = Read(*target);
        // Reads the green byte in the middle row. World x from -5 to 5 spans the target's width,
        // so -2.5 lands a quarter of the way across, and +1 selects green among four bytes per
        // pixel.
        auto greenAt = [&](float x)
        { return image.rgba[((size_t)(kSize / 2) * kSize + (size_t)((x + 5.0f) * kSize / 10.0f)) * 4 + 1]; };
        const float tintedX = tinted == left ? -2.5f : 2.5f;
        EXPECT_EQ(0, Probe(image, tintedX, 0.0f)) << "the block's colour";
        EXPECT_EQ(255, greenAt(tintedX));
        EXPECT_EQ(255, Probe(image, -tintedX, 0.0f)) << "the material's colour";
        EXPECT_EQ(0, greenAt(-tintedX));
    }
    // Both pointers are cleared before the sheet goes out of scope, and the last frame then runs
    // without any block.
    RendererSheet::Set(*left, nullptr);
    RendererSheet::Set(*right, nullptr);
    build->enableDynamicBatching = batching;
    PlayerLoop();
}
