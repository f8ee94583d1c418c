// Camera frames: motion vectors of a moving cube.
#include "engine/renderloops/tests/CameraFrameSupport.h"

#include <gtest/gtest.h>

#include "engine/camera/Camera.h"
#include "engine/camera/GraphicsSettings.h"
#include "engine/camera/QualitySettings.h"
#include "engine/core/utilities/Logging.h"
#include "engine/core/utilities/RegisteredStatic.h"
#include "engine/gfx/GfxDevice.h"
#include "engine/interfaces/TextureClasses.h"
#include "engine/meshes/RendererClasses.h"
#include "engine/interfaces/PlayerLoop.h"
#include "engine/renderloops/ImageFilters.h"
#include "engine/renderloops/MotionVectorRenderLoop.h"
#include "engine/shaders/Material.h"
#include "engine/shaders/Shader.h"
#include "tools/imagediff/ImageDiff.h"

using namespace camera_frames;
using namespace forward_frame;

namespace
{
// The motion-vector shader: pass 0 draws an object's motion (its screen position now minus before, in
// viewport units); passes 1 and 2 the camera's own motion, none for the test's still camera.
const char* const kMotionText = R"(Shader "Test/Motion Vectors" {
SubShader {
  Pass { Tags { "LightMode"="MotionVectors" } Cull Off ZTest LEqual ZWrite Off
    Program "vp" { SubProgram "gles3 " { GpuProgramIndex 0 } }
    Program "fp" { SubProgram "gles3 " { GpuProgramIndex 1 } } }
  Pass { Cull Off ZTest Always ZWrite Off
    Program "vp" { SubProgram "gles3 " { GpuProgramIndex 2 } }
    Program "fp" { SubProgram "gles3 " { GpuProgramIndex 3 } } }
  Pass { Cull Off ZTest Always ZWrite Off
    Program "vp" { SubProgram "gles3 " { GpuProgramIndex 2 } }
    Program "fp" { SubProgram "gles3 " { GpuProgramIndex 3 } } } }
})";

const char* const kObjectMotionGlsl = R"(#version 300 es
#ifdef VERTEX
in vec4 _glesVertex;
uniform mat4 glstate_matrix_mvp;
uniform mat4 torvo_ObjectToWorld;
uniform mat4 _NonJitteredVP;
uniform mat4 _PreviousVP;
uniform mat4 _PreviousM;
out vec4 now;
out vec4 before;
void main()
{
    now = _NonJitteredVP * (torvo_ObjectToWorld * _glesVertex);
    before = _PreviousVP * (_PreviousM * _glesVertex);
    gl_Position = glstate_matrix_mvp * _glesVertex;
}
#endif
#ifdef FRAGMENT
precision highp float;
in vec4 now;
in vec4 before;
out vec4 fragColor;
void main() { fragColor = vec4((now.xy / now.w - before.xy / before.w) * 0.5, 0.0, 1.0); }
#endif
)";

const char* const kCameraMotionGlsl = R"(#version 300 es
#ifdef VERTEX
in vec4 _glesVertex;
uniform mat4 glstate_matrix_mvp;
void main() { gl_Position = glstate_matrix_mvp * _glesVertex; }
#endif
#ifdef FRAGMENT
precision highp float;
out vec4 fragColor;
void main() { fragColor = vec4(0.0, 0.0, 0.0, 1.0); }
#endif
)";

// A transparent quad over the whole view that shows the motion texture: 0.5 + 5 x the motion.
const char* const kMotionViewText = R"(Shader "Test/Motion View" {
SubShader { Tags { "Queue"="Transparent" }
  Pass { Cull Off ZWrite Off ZTest Always
    Program "vp" { SubProgram "gles3 " { GpuProgramIndex 0 } }
    Program "fp" { SubProgram "gles3 " { GpuProgramIndex 1 } } } }
})";

const char* const kMotionViewGlsl = R"(#version 300 es
#ifdef VERTEX
in vec4 _glesVertex;
uniform mat4 glstate_matrix_mvp;
void main() { gl_Position = glstate_matrix_mvp * _glesVertex; }
#endif
#ifdef FRAGMENT
precision highp float;
uniform highp sampler2D _CameraMotionVectorsTexture;
out vec4 fragColor;
void main()
{
    vec2 m = texelFetch(_CameraMotionVectorsTexture, ivec2(gl_FragCoord.xy), 0).xy;
    fragColor = vec4(0.5 + 5.0 * m, 0.0, 1.0);
}
#endif
)";
} // namespace

// A camera with depth and motion-vector texture modes draws the motion of its opaque objects: a quad moved
// by half a unit to the right between two frames reads the screen motion 0.05 in x (a tenth of the
// camera's ten units, halved into viewport units), the still quad beside it and the background read none.
TEST(RenderLoopShareFrame, MotionVectorsMovingCube)
{
    GraphicsSettings* graphics = GetGraphicsSettingsPtr();
    ASSERT_NE(nullptr, graphics);
    FrameObjects scene;
    Material* motion = MakeGlslShaderMaterialOfSources(kMotionText, {kObjectMotionGlsl, kCameraMotionGlsl},
                                                       scene.objects);
    ASSERT_NE(nullptr, motion);
    Material* view = MakeGlslShaderMaterial(kMotionViewText, kMotionViewGlsl, scene.objects);
    ASSERT_NE(nullptr, view);
    Material* opaque = MakeVertexColorMaterial(false, scene.objects);
    ASSERT_NE(nullptr, opaque);
    MeshRenderer* moving = AddQuadPair(scene, *opaque, *opaque, 1.5f, 2.0f).right;
    const uint8_t white[4] = {255, 255, 255, 255};
    AddQuadRenderer(*MakeQuadMesh(5.0f, 5.0f, white, scene.objects), *view, Vector3f(0, 0, -1), false, 0,
                    scene.objects);
    RenderTexture* target = MakeTarget(scene, 64);
    Camera* camera = MakeCameraOnTarget(scene, *target);
    ASSERT_NE(nullptr, camera);
    camera->SetDepthTextureMode(kDepthTextureDepth | kDepthTextureMotionVectors);

    BuiltinShaderSettings& entry = graphics->GetBuiltinShaderSettings(kBuiltinShaderMotionVectors);
    const ShaderObjectRef saved = entry.m_Shader;
    entry.m_Shader.ref = PPtr<Object>(motion->GetShader());
    PlayerLoop();
    moving->GetGameObject().GetTransform()->SetPosition(Vector3f(2.5f, 0, 0));
    PlayerLoop();
    entry.m_Shader = saved;

    const imagediff::Image image = Read(*target, 64);
    Compare(image, "MotionVectorsMovingCube.png", 2, 0.5);
    const uint8_t* still = PixelAtWorldPoint(image.rgba, 64, -2.5f, 0.0f);
    const uint8_t* moved = PixelAtWorldPoint(image.rgba, 64, 2.5f, 0.0f);
    const uint8_t* background = PixelAtWorldPoint(image.rgba, 64, 0.0f, 4.0f);
    for (const uint8_t* pixel : {still, background})
    {
        EXPECT_NEAR(128, pixel[0], 1);
        EXPECT_NEAR(128, pixel[1], 1);
    }
    EXPECT_NEAR(0.75f * 255.0f, moved[0], 1.5f) << "0.5 + 5 x 0.05";
    EXPECT_NEAR(128, moved[1], 1);
    EXPECT_EQ(1u, GetLastMotionVectorObjectCount()) << "the still quad is left to the camera's motion";
}
