// A material drawn on the OpenGL ES device (software rasteriser): baked shaders read from their stored
// records, found through the ScriptMapper, a material's colour applied with SetPass and one triangle over
// a 64 x 64 target, compared with a stored PNG; then the same colour in linear space into an
// sRGB target.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "engine/gfx/GfxDevice.h"
#include "engine/gfxdevices/opengles/GfxDeviceGLES.h"
#include "engine/gfxdevices/opengles/tests/GlesDeviceTest.h"
#include "engine/shaders/Material.h"
#include "engine/shaders/ScriptMapper.h"
#include "engine/shaders/Shader.h"
#include "engine/shaders/ShaderBlob.h"
#include "engine/shaders/ShaderRuntimeGlobals.h"
#include "engine/shaders/ShaderSupportCaps.h"
#include "engine/shaders/parser/ParseShader.h"
#include "engine/shaders/tests/ShaderObjectSupport.h"
#include "tools/imagediff/ImageDiff.h"

using namespace shader_objects_test;

namespace material_draws
{
// Edge length in pixels for the surface, viewport, readback buffer and centre sample. The stored
// PNG has to be regenerated if it changes.
constexpr int32_t kSize = 64;

// Plain handles with no destructor: the test that made the target destroys the colour surface
// through the device. The setup holds the same surface pointer as the color field, so neither is
// usable after that.
struct Target
{
    TextureID texture;
    RenderSurface* color = nullptr;
    RenderTargetSetup setup;
};

// Leaves the new target bound, cleared to opaque black and with identity matrices, so the next
// SetPass and draw go straight into it. Making a second target therefore redirects later drawing
// until Readback or SetRenderTargets binds another.
Target MakeTarget(GfxDeviceGLES& device, uint32_t flags)
{
    Target t;
    t.texture = device.CreateTextureID();
    t.color = device.CreateRenderColorSurface(t.texture, kSize, kSize, 1, 1, 2, 0, flags);
    t.setup.color[0] = t.color;
    t.setup.colorCount = 1;
    device.SetRenderTargets(t.setup);
    device.SetViewport(RectInt{0, 0, kSize, kSize});
    const float clear[4] = {0, 0, 0, 1};
    device.Clear(kGfxClearColor, clear, 1.0f, 0);
    // With identity matrices a shader that multiplies by them leaves the positions unchanged,
    // which lets DrawCoveringTriangle give its corners in clip space.
    Matrix4x4f identity(Matrix4x4f::identity);
    device.SetProjectionMatrix(identity);
    device.SetViewMatrix(identity);
    device.SetWorldMatrix(identity);
    return t;
}

// One triangle that covers the whole target, from a vertex buffer of positions.
void DrawCoveringTriangle(GfxDevice& device)
{
    // The corners are (-1,-1), (3,-1) and (-1,3). The long edge runs along x + y = 2 and just
    // touches the corner (1,1), so the whole -1 to 1 square lies inside one triangle and no inner
    // edge crosses the image.
    const float positions[9] = {-1.0f, -1.0f, 0.5f, 3.0f, -1.0f, 0.5f, -1.0f, 3.0f, 0.5f};
    const uint16_t indices[3] = {0, 1, 2};
    VertexBuffer* vertices = device.CreateVertexBuffer();
    IndexBuffer* index = device.CreateIndexBuffer();
    device.UpdateBuffer(vertices, 0, 0, sizeof(positions), positions, 0);
    device.UpdateBuffer(index, 0, 0, sizeof(indices), indices, 0);
    VertexChannelsLayout layout;
    // Layout, stride and array have to agree: three tightly packed floats make 12 bytes per
    // vertex, 36 bytes for the three.
    layout.channels[kShaderChannelVertex] = ChannelInfo{0, 0, kChannelFormatFloat, 3};
    VertexStreamSource stream;
    stream.buffer = vertices;
    stream.stride = sizeof(float) * 3;
    DrawRange range;
    range.topology = kPrimitiveTriangles;
    range.indexCount = 3;
    range.vertexCount = 3;
    device.DrawBuffers(index, &stream, 1, &range, 1, device.GetVertexDeclaration(layout),
                       ShaderChannelsRecord());
    // The buffers serve this one draw. Pass, property block and target come from whatever the
    // caller has set on the device, and this function leaves them alone.
    device.DeleteBuffer(vertices);
    device.DeleteBuffer(index);
}

// Returns the target as an image with the top row first. A failed read is reported but does not
// stop the test, and the image is then built from whatever the zero-filled buffer holds.
imagediff::Image Readback(GfxDeviceGLES& device, const Target& target)
{
    std::vector<uint8_t> pixels((size_t)kSize * kSize * 4);
    // Another target may be bound by now, so this one is bound again before reading. It stays
    // bound afterwards, so a test can go on drawing into it.
    device.SetRenderTargets(target.setup);
    EXPECT_TRUE(device.ReadbackImage(0, 0, kSize, kSize, pixels.data()));
    imagediff::Image image;
    image.width = image.height = kSize;
    image.rgba.resize(pixels.size());
    // OpenGL hands back the bottom row first, so the rows are reversed: image row 0 comes from
    // pixel row 63 and row 63 from pixel row 0.
    for (int32_t y = 0; y < kSize; ++y)
        std::memcpy(&image.rgba[(size_t)y * kSize * 4], &pixels[(size_t)(kSize - 1 - y) * kSize * 4],
                    (size_t)kSize * 4);
    return image;
}

void CompareWithGolden(const imagediff::Image& actual, const std::string& name)
{
    gles_test::ExpectMatchesGolden(actual, TORVO_SHADERS_TEST_DATA, name, 1, 0.05, "shader-golden-failures");
}

// Samples pixel (32,32), which starts at byte (32 * 64 + 32) * 4 = 8320. One step of tolerance
// absorbs rounding, as 0.5 * 255 = 127.5 may be stored as 127 or 128. Alpha is not compared.
void ExpectCentre(const imagediff::Image& image, int r, int g, int b)
{
    const uint8_t* p = &image.rgba[((size_t)(kSize / 2) * kSize + kSize / 2) * 4];
    EXPECT_NEAR(r, p[0], 1);
    EXPECT_NEAR(g, p[1], 1);
    EXPECT_NEAR(b, p[2], 1);
}

TEST(MaterialDrawsItsColor, SetPassDrawsTheMaterialColour)
{
    GfxDeviceGLES device;
    ASSERT_TRUE(device.Init(kContextLevelES30));
    SetGfxDevice(&device);
    Tintwork::InstallShaderParser();
    Tintwork::InitializeShaderRuntime();
    Tintwork::InitializeShaderGlobalsOnce();
    Tintwork::ClearShaderSupportCaps();
    {
        // The inner block ends the world's lifetime while the device is still installed, so the
        // shaders and materials go before the device does.
        ShaderWorld world;
        ASSERT_NE(nullptr, world.errorShader);
        EXPECT_TRUE(Shader::GetDefaultParsedShader() != nullptr);
        Shader* diffuse = world.ReadShader(shader_bake::WriteShaderRecord(
            "Diffuse.shader", kDiffuseText, TwoProgramBlob(kColorGlsl), {}, true));
        ASSERT_TRUE(diffuse->IsSupported());

        ScriptMapper* mapper = static_cast<ScriptMapper*>(
            Object::CreateByClassId(ScriptMapper::kClassID, 0, kMemBaseObject, kRegisterNow));
        world.objects.push_back(mapper);
        // One registration has to answer both lookups below, the full path and the bare last part
        // of the name, with the same object.
        mapper->AddShader(PPtr<Shader>(diffuse), diffuse->GetName());
        EXPECT_EQ(diffuse, mapper->FindShader("Legacy Shaders/Diffuse"));
        EXPECT_EQ(diffuse, mapper->FindShader("Diffuse"));

        Material* material = Material::CreateMaterial(mapper->FindShader("Diffuse"), 0);
        world.objects.push_back(material);
        const float color[4] = {0.5f, 0.25f, 1.0f, 1.0f};
        material->SetColor(FastPropertyName("_Color"), color);

        // No sRGB flag here, so the stored bytes are the plain colour times 255: 0.25 gives 63.75,
        // stored as 64.
        Target gamma = MakeTarget(device, 0);
        ASSERT_NE(nullptr, material->SetPass(0, GetGlobalShaderState()));
        DrawCoveringTriangle(device);
        const imagediff::Image image = Readback(device, gamma);
        CompareWithGolden(image, "MaterialDrawsItsColor.png");
        ExpectCentre(image, 128, 64, 255);

        // A renderer's property block goes over the pass's values for its draw; the pass applied again
        // brings the material's colour back, and an empty block changes nothing.
        ShaderPropertySheet block;
        const float green[4] = {0.0f, 1.0f, 0.0f, 1.0f};
        block.SetVector(FastPropertyName("_Color"), green);
        // No SetPass comes between this and the draw, so the green centre can only come from the
        // block overriding the value the pass had set.
        device.SetShaderPropertiesCopied(block);
        DrawCoveringTriangle(device);
        ExpectCentre(Readback(device, gamma), 0, 255, 0);
        ASSERT_NE(nullptr, material->SetPass(0, GetGlobalShaderState()));
        device.SetShaderPropertiesCopied(ShaderPropertySheet());
        DrawCoveringTriangle(device);
        ExpectCentre(Readback(device, gamma), 128, 64, 255);

        // Linear space, sRGB target: the sheet holds the linear value and the target turns it back.
        world.host.SetLinearColorSpace(true);
        // A second material is created after the switch to linear space, so its sheet is built
        // under the new setting and the first material's sheet plays no part.
        Material* linear = Material::CreateMaterial(diffuse, 0);
        world.objects.push_back(linear);
        linear->SetColor(FastPropertyName("_Color"), color);
        const ShaderPropertySheet* sheet = linear->GetBuiltSheet();
        float stored[4];
        std::memcpy(stored,
                    sheet->GetValue(sheet->FindProperty(kShaderPropVector, FastPropertyName("_Color"))), 16);
        // The sRGB curve takes 0.5 to ((0.5 + 0.055) / 1.055)^2.4, about 0.2140. In the same way
        // 0.25 becomes about 0.0509, and 1 stays 1. Times 255 these are the 55, 13 and 255
        // expected from the readback further down.
        EXPECT_NEAR(0.2140f, stored[0], 1e-4);
        Target srgb = MakeTarget(device, kSurfaceCreateSRGB);
        // The conversion on write is switched on for this draw alone. Left on, it would be device
        // state carried into the later draw on the plain target.
        device.SetSRGBWrite(true);
        ASSERT_NE(nullptr, linear->SetPass(0, GetGlobalShaderState()));
        DrawCoveringTriangle(device);
        device.SetSRGBWrite(false);
        // What the target stores is read back through the device's sRGB decode: the linear value.
        ExpectCentre(Readback(device, srgb), 55, 13, 255);
        world.host.SetLinearColorSpace(false);

        // The error shader draws its own colour for a material without a shader.
        Material* none = Material::CreateEmpty();
        world.objects.push_back(none);
        Target third = MakeTarget(device, 0);
        // SetPass must still return a pass although the material was given no shader.
        ASSERT_NE(nullptr, none->SetPass(0, GetGlobalShaderState()));
        DrawCoveringTriangle(device);
        ExpectCentre(Readback(device, third), 255, 0, 255);

        // The surfaces are unbound first, so that none is destroyed while it is the current
        // target.
        device.SetRenderTargets(RenderTargetSetup());
        device.DestroyRenderSurface(gamma.color);
        device.DestroyRenderSurface(srgb.color);
        device.DestroyRenderSurface(third.color);
        world.host.ReleaseAllGrabTextures();
    }
    // The device is a local variable, so the global pointer is cleared before it goes out of
    // scope.
    SetGfxDevice(nullptr);
}
// Damaged programs: the first draw finds them unsupported, the pending support changes put the shader on
// the error shader, and the next draw shows the error shader's colour.
TEST(ShaderBlobFallback, DamagedBlobsEndOnTheErrorShaderAfterThePendingChanges)
{
    GfxDeviceGLES device;
    ASSERT_TRUE(device.Init(kContextLevelES30));
    SetGfxDevice(&device);
    Tintwork::InstallShaderParser();
    Tintwork::InitializeShaderRuntime();
    Tintwork::InitializeShaderGlobalsOnce();
    Tintwork::ClearShaderSupportCaps();
    for (DamagedBlobCase& c : DamagedBlobCases())
    {
        // A fresh world per case keeps one damaged shader's support state away from the next case.
        // The device is shared by the whole loop.
        ShaderWorld world;
        Shader* shader = world.ReadShader(c.record);
        Material* material = Material::CreateMaterial(shader, 0);
        world.objects.push_back(material);
        const float color[4] = {0.0f, 1.0f, 0.0f, 1.0f};
        material->SetColor(FastPropertyName("_Color"), color);
        Target probe = MakeTarget(device, 0);
        // The result is not checked, because this pass and draw are only there to make the damaged
        // program fail. The support change stays queued until ProcessPendingSupportChanges runs,
        // so the checks come after that call.
        material->SetPass(0, GetGlobalShaderState());
        DrawCoveringTriangle(device);
        Shader::ProcessPendingSupportChanges();
        EXPECT_FALSE(shader->IsSupported()) << c.name;
        // The shader object itself stays. Only its parsed shader is replaced by the shared default
        // one, so the material needs no new shader pointer.
        EXPECT_EQ(Shader::GetDefaultParsedShader(), shader->GetParsedShader()) << c.name;
        // Clearing to the material's own green wipes what the first draw left. Magenta at the
        // centre then has to come from the second draw; a draw that did nothing would leave 0,
        // 255, 0 and fail.
        device.Clear(kGfxClearColor, color, 1.0f, 0);
        ASSERT_NE(nullptr, material->SetPass(0, GetGlobalShaderState())) << c.name;
        DrawCoveringTriangle(device);
        ExpectCentre(Readback(device, probe), 255, 0, 255);
        device.SetRenderTargets(RenderTargetSetup());
        device.DestroyRenderSurface(probe.color);
    }
    SetGfxDevice(nullptr);
}
} // namespace material_draws
