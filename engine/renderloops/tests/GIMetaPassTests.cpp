// The GI's meta pass on the OpenGL ES device: mesh renderers drawn with their materials' "Meta" pass into
// their rectangles of a system's texture space and read back (rows from v = 0), the emission image's choice
// of materials, the console line of a material without a meta pass, the bridge's albedo through the meta
// pass the player's start-up installed (with the dilation and the reduction), and the GI debug view's UV
// charts drawn with the bundle's chart shader over the view's texture.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "engine/camera/LightmapSettings.h"
#include "engine/core/memory/tests/MemoryTestSupport.h"
#include "engine/gfx/GfxDevice.h"
#include "engine/gi/GIMaterialUpdates.h"
#include "engine/gi/GIMetaPass.h"
#include "engine/gi/GITextureDebugView.h"
#include "engine/interfaces/TextureClasses.h"
#include "engine/meshes/BuiltinMeshes.h"
#include "engine/meshes/Mesh.h"
#include "engine/meshes/RendererClasses.h"
#include "engine/objects/DestroyObject.h"
#include "engine/renderloops/RenderTexturePool.h"
#include "engine/renderloops/tests/ForwardFrameSupport.h"
#include "engine/renderloops/tests/SampleShaderSupport.h"
#include "engine/shaders/Material.h"
#include "engine/shaders/ScriptMapper.h"
#include "engine/shaders/Shader.h"
#include "engine/textures/Texture2D.h"
#include "engine/textures/TextureFormat.h"

namespace
{
// A meta pass that shows what the pass set: (fragment control x, y, vertex control y), laid out by the
// first UV under the realtime lightmap scale-offset.
const char* const kProbeShaderText = R"(Shader "Test/Meta Probe" {
SubShader { Pass { Tags { "LightMode"="Meta" } Cull Off
    Program "vp" { SubProgram "gles3 " { GpuProgramIndex 0 } }
    Program "fp" { SubProgram "gles3 " { GpuProgramIndex 1 } } } }
})";
// The same programs without a meta pass.
const char* const kPlainShaderText = R"(Shader "Test/No Meta" {
SubShader { Pass { Cull Off
    Program "vp" { SubProgram "gles3 " { GpuProgramIndex 0 } }
    Program "fp" { SubProgram "gles3 " { GpuProgramIndex 1 } } } }
})";
const char* const kProbeGlsl = R"(#version 300 es
#ifdef VERTEX
in vec4 _glesMultiTexCoord0;
uniform mat4 glstate_matrix_mvp;
uniform vec4 torvo_DynamicLightmapST;
void main()
{
    vec2 at = _glesMultiTexCoord0.xy * torvo_DynamicLightmapST.xy + torvo_DynamicLightmapST.zw;
    gl_Position = glstate_matrix_mvp * vec4(at, 0.0, 1.0);
}
#endif
#ifdef FRAGMENT
precision mediump float;
uniform vec4 torvo_MetaFragmentControl;
uniform vec4 torvo_MetaVertexControl;
out vec4 fragColor;
void main() { fragColor = vec4(torvo_MetaFragmentControl.xy, torvo_MetaVertexControl.y, 1.0); }
#endif
)";

class GIMetaPass : public ::testing::Test
{
protected:
    void TearDown() override
    {
        for (Object* o : m_Owned)
            DestroyObject(o);
    }

    Mesh* Quad(bool lightmapUVs = false)
    {
        Mesh* mesh = CreateObjectOfClass<Mesh>();
        m_Owned.insert(m_Owned.begin(), mesh);
        EXPECT_TRUE(BuildBuiltinMesh("Quad.fbx", *mesh, lightmapUVs));
        return mesh;
    }
    MeshRenderer* Renderer(Material& material, bool lightmapUVs = false)
    {
        return forward_frame::AddQuadRenderer(*Quad(lightmapUVs), material, Vector3f(0, 0, 0), false, 0,
                                              m_Owned);
    }
    Shader* Own(Shader* shader)
    {
        if (shader != nullptr)
            m_Owned.push_back(shader);
        return shader;
    }
    Material* Lit(float r, float g, float b)
    {
        if (m_Lit == nullptr)
            m_Lit = Own(sample_shaders::Bake(sample_shaders::SampleShader::LitDiffuse));
        if (m_Lit == nullptr)
            return nullptr;
        Material* material = Material::CreateMaterial(m_Lit, 0);
        m_Owned.insert(m_Owned.begin(), material);
        const float colour[4] = {r, g, b, 1.0f};
        material->SetColor(FastPropertyName("_Color"), colour);
        return material;
    }
    Material* Probe(const char* text = kProbeShaderText)
    {
        return forward_frame::MakeGlslShaderMaterialOfSources(text, {kProbeGlsl}, m_Owned, 0x09);
    }
    static gi::MetaPassObject Placed(const MeshRenderer& renderer, float sx, float sy, float ox, float oy)
    {
        gi::MetaPassObject object;
        object.rendererInstanceID = renderer.GetInstanceID();
        const float st[4] = {sx, sy, ox, oy};
        std::copy(st, st + 4, object.scaleOffset);
        return object;
    }
    static const uint8_t* Texel(const std::vector<uint8_t>& image, int32_t width, int32_t x, int32_t y)
    {
        return &image[(size_t(y) * size_t(width) + size_t(x)) * 4];
    }

    std::vector<Object*> m_Owned;
    Shader* m_Lit = nullptr;
};
} // namespace

// Two renderers in the lower and upper half of an 8 x 4 image: each half has its material's colour rounded
// half up to the byte step (0.70 is 179, 0.5 is 128), alpha 255; rows run from v = 0. An instance ID that
// is no mesh renderer draws nothing; the device's target, viewport and projection are back afterwards.
TEST_F(GIMetaPass, EachRendererFillsItsLightmapRectangleWithItsAlbedo)
{
    Material* low = Lit(0.70f, 0.2f, 0.5f);
    Material* high = Lit(0.1f, 0.9f, 0.3f);
    ASSERT_NE(low, nullptr);
    ASSERT_NE(high, nullptr);
    MeshRenderer* lower = Renderer(*low);
    MeshRenderer* upper = Renderer(*high);
    gi::MetaPassObject notARenderer;
    notARenderer.rendererInstanceID = low->GetInstanceID();
    const std::vector<gi::MetaPassObject> objects = {Placed(*lower, 1, 0.5f, 0, 0),
                                                     Placed(*upper, 1, 0.5f, 0, 0.5f), notARenderer};
    GfxDevice& device = GetGfxDevice();
    RenderTexture* active = RenderTexture::GetActive();
    const Matrix4x4f projection = device.GetProjectionMatrix();
    const RectInt viewport = device.GetViewport();
    std::vector<uint8_t> image;
    ASSERT_TRUE(gi::RenderMetaPassImage(0, 8, 4, objects, gi::kMetaAlbedo, image));
    ASSERT_EQ(image.size(), 8u * 4u * 4u);
    const uint8_t expected[2][4] = {{179, 51, 128, 255}, {26, 230, 77, 255}};
    for (int32_t y = 0; y < 4; ++y)
        for (int32_t x = 0; x < 8; ++x)
            for (int32_t c = 0; c < 4; ++c)
                ASSERT_EQ(Texel(image, 8, x, y)[c], expected[y / 2][c])
                    << "texel " << x << ", " << y << " channel " << c;
    EXPECT_EQ(RenderTexture::GetActive(), active);
    EXPECT_EQ(device.GetViewport().width, viewport.width);
    EXPECT_EQ(device.GetProjectionMatrix().Get(1, 1), projection.Get(1, 1));
}

// What a material draws: in emission mode only the asked emissive kind whose lightmap flags do not carry 4;
// in albedo mode every material. The pass shows the controls it was given: fragment (x albedo, y emission),
// vertex y (positions from the realtime lightmap UVs unless flag 8).
TEST_F(GIMetaPass, EmissionDrawsOnlyMaterialsOfTheAskedEmissiveKind)
{
    struct Case
    {
        const char* what;
        uint32_t lightmapFlags;
        int32_t mode;
        uint32_t flags;
        uint8_t texel[4]; // all zero: not drawn
    };
    const Case cases[] = {
        {"realtime emissive, realtime asked", 1, 1, gi::kMetaRealtimeEmissive, {0, 255, 255, 255}},
        {"realtime emissive, baked asked", 1, 1, gi::kMetaBakedEmissive, {0, 0, 0, 0}},
        {"baked emissive, baked asked", 2, 1, gi::kMetaBakedEmissive, {0, 255, 255, 255}},
        {"baked emissive, realtime asked", 2, 1, gi::kMetaRealtimeEmissive, {0, 0, 0, 0}},
        {"emissive but flag 4", 5, 1, gi::kMetaRealtimeEmissive | gi::kMetaBakedEmissive, {0, 0, 0, 0}},
        {"not emissive", 0, 1, gi::kMetaRealtimeEmissive | gi::kMetaBakedEmissive, {0, 0, 0, 0}},
        {"albedo and emission asked",
         3,
         1,
         gi::kMetaAlbedo | gi::kMetaRealtimeEmissive,
         {255, 255, 255, 255}},
        {"positions from the first lightmap UVs",
         1,
         1,
         gi::kMetaRealtimeEmissive | gi::kMetaPositionFromUV1,
         {0, 255, 0, 255}},
        {"albedo mode draws any material", 4, 0, 0, {255, 0, 255, 255}},
    };
    Material* probe = Probe();
    ASSERT_NE(probe, nullptr);
    MeshRenderer* renderer = Renderer(*probe);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        probe->m_LightmapFlags = c.lightmapFlags;
        EXPECT_EQ(gi::MetaPassDrawsEmission(*probe, c.flags), c.mode == 1 && c.texel[3] != 0);
        std::vector<uint8_t> image;
        ASSERT_TRUE(gi::RenderMetaPassImage(c.mode, 2, 2, {Placed(*renderer, 1, 1, 0, 0)}, c.flags, image));
        for (int32_t ch = 0; ch < 4; ++ch)
            EXPECT_EQ(Texel(image, 2, 1, 1)[ch], c.texel[ch]) << "channel " << ch;
    }
}

// A material without a meta pass, and an empty material slot, fall back to the default material, which has
// none either: each is left out with the console line, and the next renderer is still drawn.
TEST_F(GIMetaPass, AMaterialWithoutAMetaPassIsLeftOutWithAConsoleLine)
{
    Material* plain = Probe(kPlainShaderText);
    Material* probe = Probe();
    ASSERT_NE(plain, nullptr);
    ASSERT_NE(probe, nullptr);
    EXPECT_EQ(gi::FindMetaPass(*plain), -1);
    EXPECT_EQ(gi::FindMetaPass(*probe), 0);
    MeshRenderer* left = Renderer(*plain);
    left->SetMaterialCount(2);
    MeshRenderer* right = Renderer(*probe);
    std::vector<uint8_t> image;
    {
        ConsoleCapture console;
        ASSERT_TRUE(gi::RenderMetaPassImage(0, 4, 2,
                                            {Placed(*left, 0.5f, 1, 0, 0), Placed(*right, 0.5f, 1, 0.5f, 0)},
                                            gi::kMetaAlbedo, image));
        // Once for each slot in each of the two draws (filled, then wireframe).
        EXPECT_EQ(ConsoleCapture::Count("GI: material does not have Meta pass, and could not find default "
                                        "material. Object will not be affecting GI.\n"),
                  4)
            << ConsoleCapture::All();
    }
    EXPECT_EQ(Texel(image, 4, 0, 0)[3], 0) << "the renderer without a meta pass is drawn";
    EXPECT_EQ(Texel(image, 4, 3, 1)[3], 255) << "the renderer after it is left out";
}

// The start-up installed the meta pass as the bridge's renderer: the albedo of a renderer over the lower
// left quarter of an 8 x 8 image, dilated once (its 4 x 4 block grows to 5 x 5) and halved (2 x 2 means,
// truncated), lands in the 4 x 4 destination: its own texels whole, the dilated edge half covered, the
// texel of the grown corner a quarter, the rest empty.
TEST_F(GIMetaPass, TheBridgeRendersAlbedoThroughTheInstalledMetaPass)
{
    ASSERT_EQ(gi::GetGIMetaPassRenderer(), &gi::RenderMetaPassImage) << "the start-up installed no meta pass";
    Material* material = Lit(0.70f, 0.2f, 0.5f);
    ASSERT_NE(material, nullptr);
    MeshRenderer* renderer = Renderer(*material);
    std::vector<uint8_t> destination(4 * 4 * 4, 99);
    ASSERT_TRUE(gi::RenderGIAlbedo(8, 8, {Placed(*renderer, 0.5f, 0.5f, 0, 0)}, destination.data(), 1, 1,
                                   gi::kMetaAlbedo, true, nullptr));
    const int colour[3] = {179, 51, 128};
    struct Share
    {
        int32_t x, y;
        int quarters; // of the 2 x 2 block covered
    };
    for (const Share& p : {Share{0, 0, 4}, Share{1, 1, 4}, Share{2, 0, 2}, Share{1, 2, 2}, Share{2, 2, 1},
                           Share{3, 0, 0}, Share{3, 3, 0}})
    {
        const uint8_t* texel = Texel(destination, 4, p.x, p.y);
        EXPECT_EQ(texel[3], 255 * p.quarters / 4) << p.x << ", " << p.y;
        for (int32_t c = 0; c < 3; ++c)
            EXPECT_NEAR(texel[c], colour[c] * p.quarters / 4, p.quarters == 4 ? 0 : 1)
                << p.x << ", " << p.y << ": " << c;
    }
}

// The debug view's charts: the bundle's chart shader draws the renderer's triangles (here their edges: the
// device has no wireframe) at its lightmap UVs over the texture, in the chart colour: UV mode 1 at the
// realtime scale-offset the scene GI mapping gives the renderer (the left half), mode 0 at its lightmap
// scale-offset with the second UV (the right half), mode -1 none.
TEST_F(GIMetaPass, TheDebugViewDrawsTheRenderersChartsOverTheTexture)
{
    ScriptMapper* mapper = GetScriptMapperPtr();
    LightmapSettings* settings = GetLightmapSettingsPtr();
    ASSERT_NE(mapper, nullptr);
    ASSERT_NE(settings, nullptr);
    Shader* charts = Own(sample_shaders::Bake(sample_shaders::SampleShader::GIDebugCharts));
    Shader* textured = Own(sample_shaders::Bake(sample_shaders::SampleShader::GIDebugTexture));
    Material* colour = Probe(kPlainShaderText);
    ASSERT_NE(charts, nullptr);
    ASSERT_NE(textured, nullptr);
    ASSERT_NE(colour, nullptr);
    mapper->AddShader(PPtr<Shader>(charts), "Hidden/GIDebug/UV1sAsPositions");
    mapper->AddShader(PPtr<Shader>(textured), "Hidden/GIDebug/TextureUV");
    mapper->AddShader(PPtr<Shader>(colour->GetShader()), "Unlit/Color");
    Texture2D* texture = CreateObjectOfClass<Texture2D>();
    m_Owned.push_back(texture);
    ASSERT_TRUE(texture->InitTexture(2, 2, kTexFormatRGBA32));
    const ColorRGBA32 black(0, 0, 0, 255);
    const ColorRGBA32 texels[4] = {black, black, black, black};
    ASSERT_TRUE(texture->SetPixels32(0, texels, 4));
    texture->Apply(false, false);
    MeshRenderer* renderer = Renderer(*colour, true);
    renderer->m_LightmapTilingOffset = Vector4f(0.5f, 1, 0.5f, 0);
    EnlightenSceneMapping& mapping = settings->GetEnlightenSceneMapping();
    const std::vector<EnlightenRendererInformation> savedRenderers(mapping.m_Renderers.begin(),
                                                                   mapping.m_Renderers.end());
    EnlightenRendererInformation record;
    record.renderer = renderer->GetInstanceID();
    record.dynamicLightmapSTInSystem = Vector4f(0.5f, 1, 0, 0);
    mapping.m_Renderers.push_back(record);

    struct Case
    {
        int32_t uvMode;
        bool left, right;
    };
    const int32_t size = 64;
    RenderTexturePool* pool = GetRenderTexturePool();
    ASSERT_NE(pool, nullptr);
    GfxDevice& device = GetGfxDevice();
    for (const Case c : {Case{1, true, false}, Case{0, false, true}, Case{-1, false, false}})
    {
        SCOPED_TRACE(c.uvMode);
        RenderTexture* target = pool->GetTempBuffer(size, size, 0, 0, 0, 0, 0, 1);
        ASSERT_NE(target, nullptr);
        ASSERT_TRUE(RenderTexture::SetActive(target));
        device.SetViewport(RectInt{0, 0, size, size});
        const float clear[4] = {0, 0, 0, 1};
        device.Clear(kGfxClearAll, clear, 1.0f, 0);
        EXPECT_TRUE(gi::DrawGIDebugTexture(texture, c.uvMode, renderer, 0, 1.0f));
        std::vector<uint8_t> pixels(size_t(size) * size * 4);
        ASSERT_TRUE(device.ReadbackImage(0, 0, size, size, pixels.data()));
        RenderTexture::SetActive(nullptr);
        pool->ReleaseTempBuffer(target);
        // The texture fills 54 x 54 pixels at (5, 5): the halves' insides are x 7..30 and 34..57.
        int left = 0, right = 0;
        for (int32_t y = 7; y < 57; ++y)
            for (int32_t x = 7; x < 58; ++x)
            {
                const uint8_t* px = Texel(pixels, size, x, y);
                const bool chart = px[0] == 125 && px[1] == 176 && px[2] == 250;
                left += chart && x <= 30;
                right += chart && x >= 34;
            }
        EXPECT_EQ(left > 0, c.left) << left << " chart pixels on the left";
        EXPECT_EQ(right > 0, c.right) << right << " chart pixels on the right";
    }
    mapping.m_Renderers.clear();
    for (const EnlightenRendererInformation& saved : savedRenderers)
        mapping.m_Renderers.push_back(saved);
}
