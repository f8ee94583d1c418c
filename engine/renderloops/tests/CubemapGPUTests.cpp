// Cube render-texture draws on the OpenGL ES device (software rasteriser), through the player's start-up
// of the camera frames: blending two cubes face by face and mip by mip, and the blurred mip chain of the
// convolution, with the hidden shaders the data builder bakes from the sample sources.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "engine/camera/Camera.h"
#include "engine/camera/CubemapGPU.h"
#include "engine/camera/QualitySettings.h"
#include "engine/camera/ReflectionProbes.h"
#include "engine/core/math/Color.h"
#include "engine/core/utilities/CallbackArray.h"
#include "engine/gfx/GfxDevice.h"
#include "engine/interfaces/TextureClasses.h"
#include "engine/objects/AddComponent.h"
#include "engine/objects/DestroyObject.h"
#include "engine/objects/GameObject.h"
#include "engine/objects/transform/Transform.h"
#include "engine/renderloops/Blit.h"
#include "engine/shaders/Material.h"
#include "engine/shaders/ScriptMapper.h"
#include "engine/shaders/Shader.h"
#include "engine/shaders/ShaderBlob.h"
#include "engine/shaders/tests/ShaderObjectSupport.h"

namespace
{
constexpr int32_t kCubeSize = 16;

std::string ReadSampleShader(const std::string& name)
{
    std::ifstream in(std::string(TORVO_SAMPLES) + "/shaders/" + name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class CubemapGPU : public ::testing::Test
{
protected:
    // The three shaders as the data builder bakes them, named in the script mapper the start-up loaded.
    static void SetUpTestSuite()
    {
        ScriptMapper* mapper = GetScriptMapperPtr();
        ASSERT_NE(nullptr, mapper);
        const char* const sources[3][3] = {{"CubeBlend", "cube-blend", "Hidden/CubeBlend"},
                                           {"CubeCopy", "cube-copy", "Hidden/CubeCopy"},
                                           {"CubeBlur", "cube-blur", "Hidden/CubeBlur"}};
        for (const auto& source : sources)
        {
            const std::vector<uint8_t> record = shader_bake::BakeShader(
                source[0], ReadSampleShader(std::string(source[0]) + ".shader"),
                ReadSampleShader(std::string(source[1]) + ".glsl"),
                ReadSampleShader(std::string(source[1]) + ".es2.glsl"), 0x09);
            Shader* shader = static_cast<Shader*>(shader_objects_test::ReadObject(Shader::kClassID, record));
            ASSERT_NE(nullptr, shader) << source[0];
            ASSERT_TRUE(shader->IsSupported()) << source[0];
            mapper->AddShader(PPtr<Shader>(shader), source[2]);
            s_Shaders.push_back(shader);
        }
    }
    static void TearDownTestSuite()
    {
        for (Shader* shader : s_Shaders)
            DestroyObject(shader);
        s_Shaders.clear();
    }
    void TearDown() override
    {
        for (RenderTexture* cube : m_Cubes)
            DestroyObject(cube);
    }

    // A created 16 x 16 cube render texture with its mip chain.
    RenderTexture* MakeCube()
    {
        RenderTexture* cube = CreateObjectOfClass<RenderTexture>();
        cube->SetWidth(kCubeSize);
        cube->SetHeight(kCubeSize);
        cube->SetDimension(Texture::kTextureDimensionCube);
        cube->SetMipMap(true);
        cube->SetGenerateMips(false);
        EXPECT_TRUE(cube->Create());
        m_Cubes.push_back(cube);
        return cube;
    }
    // Every face of mips `firstMip` on of `cube` cleared to colour(face).
    template <typename ColourOf> static void Fill(RenderTexture* cube, ColourOf colour, int32_t firstMip = 0)
    {
        for (int32_t mip = firstMip; (kCubeSize >> mip) > 0; ++mip)
            for (int32_t face = 0; face < 6; ++face)
            {
                ASSERT_TRUE(RenderTexture::SetActive(cube, mip, face));
                const ColorRGBAf c = colour(face);
                const float values[4] = {c.r, c.g, c.b, c.a};
                GetGfxDevice().Clear(kGfxClearColor, values, 1.0f, 0);
            }
        RenderTexture::SetActive(nullptr);
    }
    // The texels of one face and mip, in the texture's row order.
    static std::vector<ColorRGBA32> ReadFace(RenderTexture* cube, int32_t face, int32_t mip)
    {
        const int32_t size = kCubeSize >> mip;
        std::vector<ColorRGBA32> texels((size_t)size * size);
        EXPECT_TRUE(RenderTexture::SetActive(cube, mip, face));
        EXPECT_TRUE(GetGfxDevice().ReadbackImage(0, 0, size, size, reinterpret_cast<uint8_t*>(texels.data())));
        RenderTexture::SetActive(nullptr);
        return texels;
    }
    static void ExpectColour(const ColorRGBA32& actual, const ColorRGBAf& expected, int32_t tolerance,
                             const std::string& what)
    {
        EXPECT_NEAR(expected.r * 255.0f, actual.r, tolerance) << what << " red";
        EXPECT_NEAR(expected.g * 255.0f, actual.g, tolerance) << what << " green";
        EXPECT_NEAR(expected.b * 255.0f, actual.b, tolerance) << what << " blue";
    }

    static std::vector<Shader*> s_Shaders;
    std::vector<RenderTexture*> m_Cubes;
};
std::vector<Shader*> CubemapGPU::s_Shaders;

ColorRGBAf ColourA(int32_t face)
{
    return ColorRGBAf(face * 0.2f, 0.0f, 0.8f, 1.0f);
}
ColorRGBAf ColourB(int32_t face)
{
    return ColorRGBAf(0.0f, 1.0f - face * 0.2f, 0.2f, 1.0f);
}
ColorRGBAf Mix(const ColorRGBAf& a, const ColorRGBAf& b, float t)
{
    return ColorRGBAf(a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, 1.0f);
}

// Each face and mip of the target is the two sources' same face mixed by the value, clamped to 0..1.
TEST_F(CubemapGPU, BlendingMixesEveryFaceAndMipByTheClampedValue)
{
    RenderTexture* a = MakeCube();
    RenderTexture* b = MakeCube();
    RenderTexture* target = MakeCube();
    Fill(a, ColourA);
    Fill(b, ColourB);
    struct Case
    {
        float t;
        float used;
    };
    for (const Case& c : {Case{0.25f, 0.25f}, Case{1.7f, 1.0f}, Case{-0.2f, 0.0f}})
    {
        Fill(target, [](int32_t) { return ColorRGBAf(1, 1, 1, 1); });
        // The world matrix the last renderer left (half size, moved aside) does not reach the face quads.
        Matrix4x4f leftover(Matrix4x4f::kIdentity);
        leftover.Get(0, 0) = 0.5f;
        leftover.Get(0, 3) = 0.6f;
        GetGfxDevice().SetWorldMatrix(leftover);
        ASSERT_TRUE(BlendCubemaps(a, b, target, c.t));
        for (int32_t mip : {0, 2, 4})
            for (int32_t face = 0; face < 6; ++face)
            {
                const std::vector<ColorRGBA32> texels = ReadFace(target, face, mip);
                const std::string what =
                    "t " + std::to_string(c.t) + " face " + std::to_string(face) + " mip " + std::to_string(mip);
                for (const ColorRGBA32& texel : {texels.front(), texels.back(), texels[texels.size() / 2]})
                    ExpectColour(texel, Mix(ColourA(face), ColourB(face), c.used), 2, what);
            }
    }
}

// A copy keeps every texel where it was: a red quarter in one corner of each face of the source comes out
// in the same corner of the same face (the corner directions match the faces' texel order).
TEST_F(CubemapGPU, BlendingKeepsTheTexelOrderOfEveryFace)
{
    RenderTexture* a = MakeCube();
    RenderTexture* target = MakeCube();
    Fill(a, ColourA);
    GfxDevice& device = GetGfxDevice();
    const RectInt corners[4] = {{0, 0, 8, 8}, {8, 0, 8, 8}, {8, 8, 8, 8}, {0, 8, 8, 8}};
    for (int32_t face = 0; face < 6; ++face)
    {
        ASSERT_TRUE(RenderTexture::SetActive(a, 0, face));
        device.SetScissorRect(corners[face % 4]);
        const float red[4] = {1, 0, 0, 1};
        device.Clear(kGfxClearColor, red, 1.0f, 0);
        device.DisableScissor();
    }
    RenderTexture::SetActive(nullptr);
    ASSERT_TRUE(BlendCubemaps(a, a, target, 0.0f));
    for (int32_t face = 0; face < 6; ++face)
    {
        const std::vector<ColorRGBA32> texels = ReadFace(target, face, 0);
        for (int32_t y = 0; y < kCubeSize; y += 5)
            for (int32_t x = 0; x < kCubeSize; x += 5)
            {
                const RectInt& red = corners[face % 4];
                const bool inside = x >= red.x && x < red.x + red.width && y >= red.y && y < red.y + red.height;
                ExpectColour(texels[(size_t)y * kCubeSize + x], inside ? ColorRGBAf(1, 0, 0, 1) : ColourA(face), 2,
                             "face " + std::to_string(face) + " texel (" + std::to_string(x) + ", " +
                                 std::to_string(y) + ")");
            }
    }
}

// The update step (mip 1 only) and the resolve (mip 2 on, finished) leave a complete chain: mip 1 of each
// face keeps the face's colour at its centre (the blur stays inside the face there), the returned value
// says the chain is complete, and the cube samples trilinearly from then on.
TEST_F(CubemapGPU, TheConvolutionBuildsTheBlurredChainOfTheFaces)
{
    RenderTexture* a = MakeCube();
    RenderTexture* b = MakeCube();
    // Only mip 0 holds the faces' colours; the chain below starts black.
    Fill(a, ColourA);
    Fill(a, [](int32_t) { return ColorRGBAf(0, 0, 0, 1); }, 1);
    Fill(b, [](int32_t) { return ColorRGBAf(0, 0, 0, 1); });
    EXPECT_EQ(0, ConvolveCubemap(a, b, 1, 0x3f, 1, 1, false));
    EXPECT_EQ(1, ConvolveCubemap(a, b, 1, 0x3f, 2, -1, true));
    EXPECT_EQ(2, a->GetSettings().m_FilterMode);
    for (int32_t face = 0; face < 6; ++face)
    {
        const std::vector<ColorRGBA32> mip1 = ReadFace(a, face, 1);
        ExpectColour(mip1[4 * 8 + 4], ColourA(face), 8, "face " + std::to_string(face) + " mip 1");
        // The last mips are blurred across the faces: the blue every face shares stays.
        const std::vector<ColorRGBA32> last = ReadFace(a, face, 4);
        EXPECT_NEAR(0.8f * 255.0f, last[0].b, 8) << "face " << face;
    }
}

// A face mask of 0 draws nothing and the chain is not complete; one cube as both buffers is never copied
// into itself and reports 0 while unfinished.
TEST_F(CubemapGPU, ANoFaceMaskOrOneCubeAsBothBuffersReportsAnIncompleteChain)
{
    RenderTexture* a = MakeCube();
    RenderTexture* b = MakeCube();
    Fill(a, ColourA);
    Fill(b, ColourB);
    EXPECT_EQ(0, ConvolveCubemap(a, b, 1, 0, 2, -1, true));
    for (int32_t face = 0; face < 6; ++face)
        for (int32_t mip = 0; mip < 5; ++mip)
        {
            ExpectColour(ReadFace(a, face, mip)[0], ColourA(face), 1, "a face " + std::to_string(face));
            ExpectColour(ReadFace(b, face, mip)[0], ColourB(face), 1, "b face " + std::to_string(face));
        }
    EXPECT_EQ(0, ConvolveCubemap(a, a, 1, 0x3f, 1, 1, false));
    ExpectColour(ReadFace(a, 3, 0)[0], ColourA(3), 1, "mip 0 of the one cube");
}
// The hidden materials of the cube draws and of the copy into a cube face are made once and found again
// by every later use; the stop's clean-up of the built-in materials destroys them (they are kept loaded,
// so the object clean-up leaves them: a player's exit reported them as leaks), and the next use makes
// them again.
TEST_F(CubemapGPU, TheHiddenMaterialsAreMadeOnceAndGoWithTheBuiltinOnes)
{
    RenderTexture* a = MakeCube();
    RenderTexture* b = MakeCube();
    ScriptMapper* mapper = GetScriptMapperPtr();
    Shader* blitCopy = mapper->FindShader("Hidden/BlitCopy");
    ASSERT_NE(nullptr, blitCopy) << "the player's start-up maps the copy shader";
    auto made = [&]()
    {
        dynamic_array<int32_t, alignof(int32_t)> ids;
        Object::FindObjectIdsOfType(Material::kClassID, ids, false);
        int32_t count = 0;
        for (int32_t id : ids)
        {
            const Material* material = dynamic_instanceID_cast<Material>(Object::IDToPointer(id));
            const Shader* shader = material != nullptr ? material->GetShader() : nullptr;
            if (shader != nullptr && (shader == blitCopy || std::count(s_Shaders.begin(), s_Shaders.end(), shader)))
                ++count;
        }
        return count;
    };
    DestroyBuiltinMaterials();
    ASSERT_EQ(0, made());
    Material* copy = nullptr;
    for (int32_t use = 0; use < 3; ++use)
    {
        EXPECT_TRUE(BlendCubemaps(a, a, b, 1.0f));
        EXPECT_EQ(0, ConvolveCubemap(a, b, 1, 0x3f, 1, 1, false));
        Material* again = GetBlitCopyMaterial();
        ASSERT_NE(nullptr, again);
        EXPECT_TRUE(copy == nullptr || copy == again) << "use " << use;
        copy = again;
    }
    EXPECT_EQ(4, made()) << "the blend, copy, blur and face-copy materials, once each";
    const int32_t copyID = copy->GetInstanceID();
    DestroyBuiltinMaterials();
    EXPECT_EQ(0, made());
    EXPECT_EQ(nullptr, Object::IDToPointer(copyID));
    EXPECT_TRUE(BlendCubemaps(a, a, b, 1.0f));
    EXPECT_NE(nullptr, GetBlitCopyMaterial());
    EXPECT_EQ(2, made()) << "made again on the next use";
}
} // namespace

namespace
{
// Makes the current quality level's realtime probes setting on for the test's time.
struct RealtimeProbesOn
{
    QualitySettings* quality = GetQualitySettingsPtr();
    bool previous = quality->GetCurrent().realtimeReflectionProbes;
    RealtimeProbesOn() { Set(true); }
    ~RealtimeProbesOn() { Set(previous); }
    void Set(bool on) { quality->GetLevels()[(size_t)quality->GetCurrentIndex()].realtimeReflectionProbes = on; }
};
} // namespace

// A realtime probe captures what its hidden camera sees (here only the probe's solid background, with no
// layer drawn) into its cube: at once in immediate mode, in three frames with all faces in one step, and in
// eight with one face per frame; each result reaches every face and mip of the probe's texture, which is
// in the device's HDR format for the probe's HDR flag (it is read through a blend into an 8-bit cube).
TEST_F(CubemapGPU, ARealtimeProbeCapturesItsViewAtOnceOrOverSeveralFrames)
{
    RealtimeProbesOn on;
    const char* const names[] = {"Transform", "ReflectionProbe", nullptr};
    GameObject* gameObject = CreateGameObject("Capture Probe", names);
    ASSERT_NE(nullptr, gameObject);
    ReflectionProbe* probe = gameObject->QueryComponent<ReflectionProbe>();
    probe->m_Mode = 1;
    probe->m_Resolution = kCubeSize;
    probe->m_ClearFlags = 2;
    probe->m_CullingMask = 0;
    ReflectionProbes& probes = *GetReflectionProbesPtr();
    const struct
    {
        int32_t timeSlicing;
        int32_t frames;
        ColorRGBAf background;
    } cases[] = {{2, 1, ColorRGBAf(0.8f, 0.2f, 0.4f, 1)},
                 {0, 3, ColorRGBAf(0.1f, 0.7f, 0.3f, 1)},
                 {1, 8, ColorRGBAf(0.5f, 0.5f, 0.9f, 1)}};
    for (const auto& c : cases)
    {
        probe->m_BackgroundColor = c.background;
        probes.RenderProbe(*probe, c.timeSlicing, 0, false);
        int32_t frames = 0;
        while (probe->m_UpdatePending && frames < 9)
        {
            probes.Update();
            ++frames;
        }
        EXPECT_EQ(c.frames, frames) << "time slicing " << c.timeSlicing;
        ASSERT_TRUE(probe->m_RealtimeTextureHoldsResult);
        RenderTexture* texture = dynamic_instanceID_cast<RenderTexture>(Object::IDToPointer(probe->GetTexture()));
        ASSERT_NE(nullptr, texture);
        EXPECT_EQ(Texture::kTextureDimensionCube, texture->GetDimension());
        EXPECT_EQ(GetGfxDevice().GetDefaultHDRRTFormat(), texture->GetColorFormat());
        RenderTexture* readable = MakeCube();
        ASSERT_TRUE(BlendCubemaps(texture, texture, readable, 1.0f));
        for (int32_t face = 0; face < 6; ++face)
            for (int32_t mip = 0; (kCubeSize >> mip) > 0; ++mip)
            {
                const int32_t size = kCubeSize >> mip;
                ExpectColour(ReadFace(readable, face, mip)[(size_t)(size * size / 2 + size / 2)], c.background, 2,
                             "time slicing " + std::to_string(c.timeSlicing) + ", face " + std::to_string(face) +
                                 ", mip " + std::to_string(mip));
            }
    }
    DestroyObject(gameObject);
}

// The textures of an update come from the manager's cache: an update that finished gives its entry back,
// and the next update of that probe, or of another probe of the same key, draws into the same textures;
// a probe updating while another's update runs, or of another resolution or HDR flag, gets an entry of
// its own. A change of the active scene empties the cache and destroys its textures.
TEST_F(CubemapGPU, ProbeUpdatesShareTheCachedTexturesOfTheirKey)
{
    RealtimeProbesOn on;
    ReflectionProbes& probes = *GetReflectionProbesPtr();
    probes.ReleaseRenderData(true);
    std::vector<GameObject*> objects;
    auto makeProbe = [&](const char* name, int32_t resolution, bool hdr)
    {
        const char* const names[] = {"Transform", "ReflectionProbe", nullptr};
        objects.push_back(CreateGameObject(name, names));
        ReflectionProbe* probe = objects.back()->QueryComponent<ReflectionProbe>();
        probe->m_Mode = 1;
        probe->m_Resolution = resolution;
        probe->m_HDR = hdr;
        probe->m_ClearFlags = 2;
        probe->m_CullingMask = 0;
        return probe;
    };
    ReflectionProbe* first = makeProbe("First Probe", kCubeSize, false);
    ReflectionProbe* second = makeProbe("Second Probe", kCubeSize, false);
    const std::vector<ReflectionProbeRenderData*>& cache = probes.GetRenderDataCache();

    probes.RenderProbe(*first, 2, 0, false);
    probes.Update();
    ASSERT_EQ(1u, cache.size());
    EXPECT_TRUE(cache[0]->free) << "the finished update gave its entry back";
    EXPECT_EQ(nullptr, first->m_RenderData);
    const int32_t capture = cache[0]->textures[0], convolution = cache[0]->textures[1];
    RenderTexture* captureTexture = dynamic_instanceID_cast<RenderTexture>(Object::IDToPointer(capture));
    ASSERT_NE(nullptr, captureTexture);
    EXPECT_EQ(Texture::kTextureDimensionCube, captureTexture->GetDimension());
    EXPECT_EQ(kCubeSize, captureTexture->GetDataWidth());
    EXPECT_NE(nullptr, Object::IDToPointer(convolution));

    probes.RenderProbe(*second, 2, 0, false);
    probes.Update();
    ASSERT_EQ(1u, cache.size()) << "the same key reuses the entry";
    EXPECT_EQ(capture, cache[0]->textures[0]);
    EXPECT_TRUE(second->m_RealtimeTextureHoldsResult);

    // The first probe's update renders its faces in this frame and holds its entry until its finish.
    probes.RenderProbe(*first, 0, 0, false);
    probes.Update();
    ASSERT_NE(nullptr, first->m_RenderData);
    EXPECT_FALSE(first->m_RenderData->free);
    probes.RenderProbe(*second, 2, 0, false);
    probes.Update();
    EXPECT_EQ(2u, cache.size()) << "an entry in use is not shared";
    probes.Update();
    EXPECT_FALSE(first->m_UpdatePending);
    EXPECT_TRUE(cache[0]->free && cache[1]->free);

    ReflectionProbe* larger = makeProbe("Larger Probe", kCubeSize * 2, false);
    ReflectionProbe* hdr = makeProbe("HDR Probe", kCubeSize, true);
    for (ReflectionProbe* probe : {larger, hdr})
    {
        probes.RenderProbe(*probe, 2, 0, false);
        probes.Update();
    }
    EXPECT_EQ(4u, cache.size()) << "another resolution and another HDR flag, an entry each";

    std::vector<int32_t> textures;
    for (const ReflectionProbeRenderData* data : cache)
        textures.insert(textures.end(), std::begin(data->textures), std::end(data->textures));
    GetGlobalCallbacks().activeSceneChanged.Invoke(nullptr, nullptr);
    EXPECT_TRUE(cache.empty());
    for (int32_t texture : textures)
        EXPECT_EQ(nullptr, Object::IDToPointer(texture)) << "texture " << texture;
    EXPECT_TRUE(second->m_RealtimeTextureHoldsResult) << "the probes keep their results";
    for (GameObject* object : objects)
        DestroyObject(object);
}

// A card probe captures once, in 2D: the hidden camera stands a near plane in front of the card, looking
// back along it, orthographic over the card's scaled size; its view (here only the background) is
// copied into the probe's 2D texture, and the capture camera is a perspective one again for cubes.
TEST_F(CubemapGPU, ACardProbeCapturesItsOrthographicViewIn2D)
{
    RealtimeProbesOn on;
    const char* const names[] = {"Transform", "ReflectionProbe", nullptr};
    GameObject* gameObject = CreateGameObject("Card Probe", names);
    ASSERT_NE(nullptr, gameObject);
    gameObject->GetTransform()->SetPosition(Vector3f(1, 2, 3));
    gameObject->GetTransform()->SetLocalScale(Vector3f(4, 2, 1));
    ReflectionProbe* probe = gameObject->QueryComponent<ReflectionProbe>();
    probe->m_Type = 1;
    probe->m_Mode = 1;
    probe->m_HDR = false;
    probe->m_Resolution = kCubeSize;
    probe->m_ClearFlags = 2;
    probe->m_CullingMask = 0;
    probe->m_NearClip = 0.5f;
    probe->m_BackgroundColor = ColorRGBAf(0.2f, 0.6f, 0.8f, 1);
    ReflectionProbes& probes = *GetReflectionProbesPtr();
    probes.RenderProbe(*probe, 2, 0, false);
    probes.Update();
    EXPECT_FALSE(probe->m_UpdatePending);
    ASSERT_TRUE(probe->m_RealtimeTextureHoldsResult);
    RenderTexture* texture = dynamic_instanceID_cast<RenderTexture>(Object::IDToPointer(probe->m_RealtimeTexture));
    ASSERT_NE(nullptr, texture);
    EXPECT_EQ(Texture::kTextureDimension2D, texture->GetDimension());
    std::vector<ColorRGBA32> texels((size_t)kCubeSize * kCubeSize);
    ASSERT_TRUE(RenderTexture::SetActive(texture));
    ASSERT_TRUE(GetGfxDevice().ReadbackImage(0, 0, kCubeSize, kCubeSize, reinterpret_cast<uint8_t*>(texels.data())));
    RenderTexture::SetActive(nullptr);
    for (const ColorRGBA32& texel : {texels.front(), texels.back(), texels[texels.size() / 2]})
        ExpectColour(texel, probe->m_BackgroundColor, 2, "card texel");
    Camera* camera = probes.GetCamera();
    ASSERT_NE(nullptr, camera);
    EXPECT_TRUE(camera->GetOrthographic());
    EXPECT_FLOAT_EQ(2.0f, camera->GetOrthographicSize());
    EXPECT_FLOAT_EQ(2.0f, camera->GetAspect());
    const Transform* eye = camera->GetGameObject().GetTransform();
    EXPECT_NEAR(3.5f, eye->GetPosition().z, 1e-5f) << "a near plane in front of the card";
    EXPECT_NEAR(-1.0f, eye->GetLocalToWorldMatrix().GetAxisZ().z, 1e-5f) << "looking back at it";
    EXPECT_EQ(0, camera->GetTargetTextureID());
    DestroyObject(gameObject);
}
