// Camera frames: a camera's render into the faces of a cubemap and of a cube render texture.
#include "engine/renderloops/tests/CameraFrameSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <vector>

#include "engine/camera/Camera.h"
#include "engine/camera/GraphicsSettings.h"
#include "engine/camera/QualitySettings.h"
#include "engine/core/math/MathUtility.h"
#include "engine/core/utilities/Logging.h"
#include "engine/core/utilities/RegisteredStatic.h"
#include "engine/gfx/GfxDevice.h"
#include "engine/interfaces/TextureClasses.h"
#include "engine/meshes/RendererClasses.h"
#include "engine/interfaces/PlayerLoop.h"
#include "engine/renderloops/ImageFilters.h"
#include "engine/renderloops/RenderTexturePool.h"
#include "engine/shaders/FastPropertyName.h"
#include "engine/shaders/Material.h"
#include "engine/shaders/Shader.h"
#include "engine/shaders/ShaderPropertySheet.h"
#include "engine/textures/Texture2D.h"
#include "tools/imagediff/ImageDiff.h"

using namespace camera_frames;
using namespace forward_frame;

// The cubemap renders' scene: a perspective camera at the origin with a grey background and a depth
// texture, a green quad in front (+Z) and a blue one behind (-Z).
Camera* MakeCubeScene(FrameObjects& scene)
{
    Camera* camera = MakeOrthographicCamera(5.0f, scene.objects);
    if (camera == nullptr)
        return nullptr;
    camera->SetOrthographic(false);
    camera->SetBackgroundColor(ColorRGBAf(0.2f, 0.2f, 0.2f, 1.0f));
    camera->SetDepthTextureMode(kDepthTextureDepth);
    camera->GetGameObject().GetTransform()->SetPosition(Vector3f(0, 0, 0));
    Material* opaque = MakeVertexColorMaterial(false, scene.objects);
    if (opaque == nullptr)
        return nullptr;
    const uint8_t green[4] = {40, 200, 60, 255};
    const uint8_t blue[4] = {40, 60, 220, 255};
    AddQuadRenderer(*MakeQuadMesh(3.0f, 3.0f, green, scene.objects), *opaque, Vector3f(1.5f, 1.5f, 5.0f),
                    false, 0, scene.objects);
    AddQuadRenderer(*MakeQuadMesh(3.0f, 3.0f, blue, scene.objects), *opaque, Vector3f(0.0f, -1.5f, -5.0f),
                    false, 0, scene.objects);
    return camera;
}

// A created 16 x 16 cube render texture the scene owns (null when it cannot be created).
RenderTexture* MakeCubeTarget(FrameObjects& scene)
{
    RenderTexture* cube = CreateObjectOfClass<RenderTexture>();
    scene.targets.push_back(cube);
    cube->SetWidth(16);
    cube->SetHeight(16);
    cube->SetDimension(Texture::kTextureDimensionCube);
    return cube->Create() ? cube : nullptr;
}

using CubeFace = std::vector<ColorRGBA32>; // 16 x 16, the rows in the texture's order

// The six faces, left to right, against the stored strip; the quads land in faces 4 and 5, the side
// faces show the background.
void ExpectCubeFaces(const std::function<CubeFace(int32_t)>& face)
{
    imagediff::Image strip;
    strip.width = 96;
    strip.height = 16;
    strip.rgba.resize(96 * 16 * 4);
    for (int32_t f = 0; f < 6; ++f)
    {
        const CubeFace pixels = face(f);
        ASSERT_EQ(16u * 16u, pixels.size());
        for (int32_t y = 0; y < 16; ++y)
            for (int32_t x = 0; x < 16; ++x)
            {
                const ColorRGBA32& c = pixels[(size_t)y * 16 + x];
                uint8_t* out = &strip.rgba[((size_t)y * 96 + f * 16 + x) * 4];
                out[0] = c.r;
                out[1] = c.g;
                out[2] = c.b;
                out[3] = 255;
            }
    }
    Compare(strip, "CameraCubemapFaces.png", 8, 0.5);
    auto centre = [&](int32_t f) { return face(f)[8 * 16 + 8]; };
    EXPECT_GT(centre(4).g, 150) << "the quad in front";
    EXPECT_GT(centre(5).b, 150) << "the quad behind";
    for (int32_t f : {0, 1, 2, 3})
        EXPECT_NEAR(51, centre(f).r, 2) << "the background on face " << f;
}

// What a cubemap render gives back: the pool's temporary, the camera's own settings, the culling winding
// and the frame's depth texture global.
struct CubeRenderState
{
    explicit CubeRenderState(Camera& camera)
        : camera(camera), taken(GetRenderTexturePool()->GetTakenCount()),
          fieldOfView(camera.GetFieldOfView()), aspect(camera.GetAspect()),
          implicitAspect(camera.IsAspectImplicit())
    {
        GetGlobalShaderState().properties.SetTexture(kDepthGlobal, 4242u, 2);
    }
    void ExpectRestored() const
    {
        EXPECT_EQ(taken, GetRenderTexturePool()->GetTakenCount()) << "the temporary goes back";
        EXPECT_FALSE(camera.IsRendering());
        EXPECT_EQ(0, camera.GetTargetTextureID()) << "the camera's own settings come back";
        EXPECT_EQ(fieldOfView, camera.GetFieldOfView());
        EXPECT_EQ(aspect, camera.GetAspect());
        EXPECT_EQ(implicitAspect, camera.IsAspectImplicit());
        EXPECT_FALSE(GetGfxDevice().GetUserBackfaceMode()) << "the culling winding comes back";
        const ShaderPropertySheet& sheet = GetGlobalShaderState().properties;
        const int32_t position = sheet.FindProperty(kShaderPropTexture, kDepthGlobal);
        ASSERT_GE(position, 0);
        uint32_t id = 0;
        std::memcpy(&id, sheet.GetValue(position), sizeof(id));
        EXPECT_EQ(4242u, id) << "the frame's depth texture is set back";
    }
    inline static const FastPropertyName kDepthGlobal{"_CameraDepthTexture"};
    Camera& camera;
    size_t taken;
    float fieldOfView, aspect;
    bool implicitAspect;
};

// A readable 16 x 16 ARGB32 cubemap: a mask of 0 renders nothing and still succeeds; all six faces
// render (depth textures too) and the camera and device come back as they were.
TEST(CameraCubemap, RenderToCubemapFillsTheFacesOfTheMask)
{
    FrameObjects scene;
    Camera* camera = MakeCubeScene(scene);
    ASSERT_NE(nullptr, camera);
    Cubemap* cubemap = CreateObjectOfClass<Cubemap>();
    scene.targets.push_back(cubemap);
    ASSERT_TRUE(cubemap->InitTexture(16, 16, 5));
    cubemap->SetIsReadable(true);
    auto face = [&](int32_t index)
    {
        CubeFace pixels(16 * 16);
        EXPECT_TRUE(cubemap->GetPixelsAsColor32(0, 0, 16, 16, 0, pixels.data(), index));
        return pixels;
    };
    const CubeFace untouched = face(0);

    const CubeRenderState before(*camera);
    EXPECT_TRUE(camera->RenderToCubemap(cubemap, 0));
    EXPECT_EQ(0, std::memcmp(untouched.data(), face(0).data(), untouched.size() * sizeof(ColorRGBA32)));
    EXPECT_TRUE(camera->RenderToCubemap(cubemap, 63));
    before.ExpectRestored();
    ExpectCubeFaces(face);
}

// A 16 x 16 cube render texture takes the same faces as the cubemap, each face bound as the render
// target to read it back; a mask renders only its faces and leaves the others as they were.
TEST(CameraCubemap, RenderToCubemapFillsTheFacesOfACubeRenderTexture)
{
    FrameObjects scene;
    Camera* camera = MakeCubeScene(scene);
    ASSERT_NE(nullptr, camera);
    RenderTexture* cube = MakeCubeTarget(scene);
    ASSERT_NE(nullptr, cube);
    GfxDevice& device = GetGfxDevice();
    auto face = [&](int32_t index)
    {
        EXPECT_TRUE(RenderTexture::SetActive(cube, 0, index));
        CubeFace pixels(16 * 16);
        EXPECT_TRUE(device.ReadbackImage(0, 0, 16, 16, reinterpret_cast<uint8_t*>(pixels.data())));
        RenderTexture::SetActive(nullptr);
        return pixels;
    };
    // Each face starts out a colour of its own, cleared with the face bound as the target.
    for (int32_t f = 0; f < 6; ++f)
    {
        ASSERT_TRUE(RenderTexture::SetActive(cube, 0, f));
        const float colour[4] = {1.0f, f / 5.0f, 0.0f, 1.0f};
        device.Clear(kGfxClearColor, colour, 1.0f, 0);
    }
    RenderTexture::SetActive(nullptr);
    for (int32_t f = 0; f < 6; ++f)
    {
        const ColorRGBA32 c = face(f)[8 * 16 + 8];
        EXPECT_EQ(255, c.r) << "face " << f;
        EXPECT_NEAR(f * 51, c.g, 1) << "face " << f;
    }

    const CubeRenderState before(*camera);
    EXPECT_TRUE(camera->RenderToCubemap(cube, 1 << 4));
    before.ExpectRestored();
    EXPECT_GT(face(4)[8 * 16 + 8].g, 150) << "the quad in front";
    for (int32_t f : {0, 1, 2, 3, 5})
    {
        const ColorRGBA32 c = face(f)[8 * 16 + 8];
        EXPECT_EQ(255, c.r) << "face " << f << " is not in the mask";
        EXPECT_NEAR(f * 51, c.g, 1) << "face " << f << " is not in the mask";
    }
    EXPECT_TRUE(camera->RenderToCubemap(cube, 63));
    before.ExpectRestored();
    ExpectCubeFaces(face);
}

// A one-sided quad in front of face 4 (+Z) and one behind, in front of face 5, both turned to the
// camera: a render of all six faces in one call draws each face with the mirrored winding of a cube
// face, so both quads show, as they do when their faces render alone (a render that set the winding back
// after the first face left the later faces drawing back faces only).
TEST(CameraCubemap, EveryFaceOfOneRenderDrawsTheFrontFaces)
{
    FrameObjects scene;
    Camera* camera = MakeOrthographicCamera(5.0f, scene.objects);
    ASSERT_NE(nullptr, camera);
    camera->SetOrthographic(false);
    camera->SetBackgroundColor(ColorRGBAf(0.2f, 0.2f, 0.2f, 1.0f));
    camera->GetGameObject().GetTransform()->SetPosition(Vector3f(0, 0, 0));
    Material* culled = MakeVertexColorShaderMaterial(R"(Shader "Test/Culled Vertex Color" {
Properties { _Color ("Color", Color) = (1, 1, 1, 1) }
SubShader { Pass { Cull Back
  Program "vp" { SubProgram "gles3 " { GpuProgramIndex 0 } }
  Program "fp" { SubProgram "gles3 " { GpuProgramIndex 1 } } } }
})",
                                                     scene.objects);
    ASSERT_NE(nullptr, culled);
    const uint8_t green[4] = {40, 200, 60, 255};
    const uint8_t blue[4] = {40, 60, 220, 255};
    MeshRenderer* front = AddQuadRenderer(*MakeQuadMesh(3.0f, 3.0f, green, scene.objects), *culled,
                                          Vector3f(0, 0, 5), false, 0, scene.objects);
    front->GetGameObject().GetTransform()->SetLocalRotation(
        AxisAngleToQuaternion(Vector3f(0, 1, 0), 180.0f * kDeg2Rad));
    AddQuadRenderer(*MakeQuadMesh(3.0f, 3.0f, blue, scene.objects), *culled, Vector3f(0, 0, -5), false, 0,
                    scene.objects);
    RenderTexture* cube = MakeCubeTarget(scene);
    ASSERT_NE(nullptr, cube);
    auto centre = [&](int32_t face)
    {
        EXPECT_TRUE(RenderTexture::SetActive(cube, 0, face));
        CubeFace pixels(16 * 16);
        EXPECT_TRUE(GetGfxDevice().ReadbackImage(0, 0, 16, 16, reinterpret_cast<uint8_t*>(pixels.data())));
        RenderTexture::SetActive(nullptr);
        return pixels[8 * 16 + 8];
    };
    for (int32_t mask : {(1 << 4) | (1 << 5), 63})
    {
        const float black[4] = {0, 0, 0, 1};
        for (int32_t face = 0; face < 6; ++face)
        {
            ASSERT_TRUE(RenderTexture::SetActive(cube, 0, face));
            GetGfxDevice().Clear(kGfxClearColor, black, 1.0f, 0);
        }
        RenderTexture::SetActive(nullptr);
        EXPECT_TRUE(camera->RenderToCubemap(cube, mask));
        EXPECT_GT(centre(4).g, 150) << "the quad in front, mask " << mask;
        EXPECT_GT(centre(5).b, 150) << "the quad behind, mask " << mask;
        EXPECT_NEAR(mask == 63 ? 51 : 0, centre(2).r, 2) << "face 2, mask " << mask;
    }
    EXPECT_FALSE(GetGfxDevice().GetUserBackfaceMode()) << "the culling winding comes back";
}
