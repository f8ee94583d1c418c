// Render settings: the fog values and keywords for each mode, the consistency repairs, the ambient
// probe of each ambient mode, the stream round trip with its type-tree flags, and the upgrades of the
// older stored versions.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/camera/GraphicsSettings.h"
#include "engine/camera/QualitySettings.h"
#include "engine/camera/RenderSettings.h"
#include "engine/gfx/BuiltinShaderParams.h"
#include "engine/gfx/GfxDeviceNull.h"
#include "engine/objects/Object.h"
#include "engine/serialize/MemoryCacher.h"
#include "engine/serialize/SafeBinaryReader.h"
#include "engine/serialize/SerializeUtility.h"
#include "engine/serialize/SerializedFileFormat.h"
#include "engine/serialize/StreamedBinaryWriter.h"
#include "engine/serialize/TypeTree.h"
#include "engine/serialize/TypeTreeWriter.h"
#include "engine/shaders/Material.h"
#include "engine/shaders/ShaderKeywords.h"
#include "engine/shaders/ShaderPropertySheet.h"

namespace
{
// Owns one settings object for a scope, so that a fatal assertion that leaves the test early still
// deletes it. Don't copy it: both copies would delete the same object.
struct OwnedSettings
{
    RenderSettings* object = CreateObjectOfClass<RenderSettings>();
    ~OwnedSettings() { Object::DeleteInstance(object); }
    RenderSettings* operator->() { return object; }
};

// Reads back what the device was last given for a built-in vector. The index from the lookup is
// used unchecked, so the name must be an existing built-in vector parameter.
Vector4f Builtin(GfxDevice& device, const char* name)
{
    return device.GetBuiltinParamValues().vectors[FindBuiltinShaderParam(kBuiltinVector, name)];
}

// Reads the global shader state, which outlives a single test; a keyword left on would be seen by
// the tests that follow.
bool KeywordOn(const char* name)
{
    return GetGlobalShaderState().keywords.IsEnabled(ShaderKeywords::GetKeywordIndex(name));
}

// A colour written as four named floats, so that the stored tree has the child nodes r, g, b and a
// for the reader to match.
struct ColorNodes
{
    ColorRGBAf c;
    static const char* GetTypeString() { return "ColorRGBA"; }
    static constexpr bool MightContainPPtr() { return false; }
    template <class T> void Transfer(T& transfer)
    {
        transfer.Transfer(c.r, "r");
        transfer.Transfer(c.g, "g");
        transfer.Transfer(c.b, "b");
        transfer.Transfer(c.a, "a");
    }
};

// The fields the upgrades read, stored under an older version.
struct OldRenderSettings
{
    int32_t version = 1;
    // Picks the stored layout: true writes the single `m_AmbientLight`, false the three sky,
    // equator and ground colours. Only one of the two sets is ever in the record.
    bool writeOldAmbient = true;
    ColorNodes ambientLight{ColorRGBAf(0.25f, 0.5f, 0.125f, 1.0f)};
    ColorNodes sky{ColorRGBAf(0.1f, 0.2f, 0.3f, 1.0f)};
    ColorNodes equator{ColorRGBAf(0.4f, 0.3f, 0.2f, 1.0f)};
    ColorNodes ground{ColorRGBAf(0.05f, 0.05f, 0.05f, 1.0f)};
    // 2 rather than 1, so that an upgrade which multiplies the colours by the intensity shows in
    // the result.
    float intensity = 2.0f;
    int32_t mode = 1;
    float reflectionIntensity = 0.5f;
    // Carries the real class's type name, since the record is read back into a RenderSettings.
    static const char* GetTypeString() { return "RenderSettings"; }
    static constexpr bool MightContainPPtr() { return false; }
    template <class T> void Transfer(T& transfer)
    {
        // The version goes into the tree together with the fields; it is what tells the reader
        // which upgrades to run.
        transfer.SetVersion(version);
        if (writeOldAmbient)
            transfer.Transfer(ambientLight, "m_AmbientLight");
        else
        {
            transfer.Transfer(sky, "m_AmbientSkyColor");
            transfer.Transfer(equator, "m_AmbientEquatorColor");
            transfer.Transfer(ground, "m_AmbientGroundColor");
        }
        transfer.Transfer(intensity, "m_AmbientIntensity");
        transfer.Transfer(mode, "m_AmbientMode");
        transfer.Transfer(reflectionIntensity, "m_ReflectionIntensity");
    }
};

// Turns the old fields into a record and reads it into `settings` by way of the type tree. Tree
// and bytes must come from the same `old` in the same state, because its Transfer branches on
// `writeOldAmbient` and the tree has to describe exactly the bytes written.
void ReadOld(OldRenderSettings& old, RenderSettings& settings)
{
    TypeTree tree;
    GenerateTypeTree(old, "RenderSettings", tree);
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    // The lambda captures nothing; the object reaches it through the void pointer passed as the
    // last argument.
    WriteSerializedBytes(
        bytes, 0, [](StreamedBinaryWriter& w, void* o) { static_cast<OldRenderSettings*>(o)->Transfer(w); }, &old);
    MemoryCacheReader cache(bytes);
    // The reader covers the whole record, from offset 0 to the size of the bytes, and starts at
    // the root of the old layout's tree.
    SafeBinaryReader reader(0, kMemDefault, tree.Root(), 0, (int32_t)bytes.size(), &cache);
    settings.TransferSafeRead(reader);
    reader.EndReading();
}

// Compares channel by channel within 1e-5, which leaves room for rounding in colour conversions
// and products. The alpha counts too, as the upgrades scale it as well.
void ExpectColor(const ColorRGBAf& expected, const ColorRGBAf& actual, const char* what)
{
    EXPECT_NEAR(expected.r, actual.r, 1e-5f) << what;
    EXPECT_NEAR(expected.g, actual.g, 1e-5f) << what;
    EXPECT_NEAR(expected.b, actual.b, 1e-5f) << what;
    EXPECT_NEAR(expected.a, actual.a, 1e-5f) << what;
}
} // namespace

TEST(RenderSettings, FogValuesAndKeywordsPerMode)
{
    GfxDeviceNull device;
    // Installed before the settings are made and changed, so that the fog values land in this
    // device, where Builtin reads them.
    SetGfxDevice(&device);
    struct Case
    {
        const char* name;
        bool fog;
        int32_t mode;
        float start, end, density;
        // The three values are separate built-ins on the device; they share one vector here just
        // to keep the table short.
        Vector4f expectedStartEndDensity; // start, end, density, unused
        Vector4f params;
        const char* keyword;
    };
    const float d = 0.5f;
    // For linear fog the last two lanes are -1/(end - start) and end/(end - start): with 10 and 30
    // that is -1/20 and 30/20, so distance * z + w falls from 1 at 10 to 0 at 30. With start equal
    // to end both are 0 instead of a division by zero. The first two lanes scale the density by
    // 1/sqrt(ln 2) and 1/ln 2, in each mode with fog on. With fog off the stored 10, 30 and 0.5
    // must not reach the device.
    const Case cases[] = {
        {"fog off", false, 1, 10, 30, d, Vector4f(10000, 20000, 0, 0), Vector4f(0, 0, 0, 0), nullptr},
        {"linear", true, 1, 10, 30, d, Vector4f(10, 30, d, 0),
         Vector4f(d * 1.2011224f, d * 1.4426950f, -1.0f / 20.0f, 30.0f / 20.0f), "FOG_LINEAR"},
        {"linear with start = end", true, 1, 10, 10, d, Vector4f(10, 10, d, 0),
         Vector4f(d * 1.2011224f, d * 1.4426950f, 0, 0), "FOG_LINEAR"},
        {"exponential", true, 2, 0, 300, d, Vector4f(0, 300, d, 0), Vector4f(d * 1.2011224f, d * 1.4426950f, 0, 0),
         "FOG_EXP"},
        {"exponential squared", true, 3, 0, 300, 0.01f, Vector4f(0, 300, 0.01f, 0),
         Vector4f(0.01f * 1.2011224f, 0.01f * 1.4426950f, 0, 0), "FOG_EXP2"},
    };
    OwnedSettings settings;
    // One settings object runs through all the cases, so each change of mode must also switch off
    // the keyword of the case before. Apply is never called: the setters alone have to bring the
    // device and the keywords up to date.
    for (const Case& c : cases)
    {
        settings->SetFogMode(c.mode);
        settings->SetLinearFog(c.start, c.end);
        settings->SetFogDensity(c.density);
        settings->SetFogEnabled(c.fog);
        // The mode in use is 0 while fog is off, even though the settings still hold mode 1.
        EXPECT_EQ(c.fog ? c.mode : 0, RenderSettings::GetFogModeInUse()) << c.name;
        // Each of these scalars is repeated in all four lanes of its vector.
        for (int lane = 0; lane < 4; ++lane)
        {
            EXPECT_FLOAT_EQ(c.expectedStartEndDensity.x, Builtin(device, "torvo_FogStart")[lane]) << c.name;
            EXPECT_FLOAT_EQ(c.expectedStartEndDensity.y, Builtin(device, "torvo_FogEnd")[lane]) << c.name;
            EXPECT_FLOAT_EQ(c.expectedStartEndDensity.z, Builtin(device, "torvo_FogDensity")[lane]) << c.name;
        }
        const Vector4f params = Builtin(device, "torvo_FogParams");
        for (int lane = 0; lane < 4; ++lane)
            EXPECT_FLOAT_EQ(c.params[lane], params[lane]) << c.name << " lane " << lane;
        // All three keywords are checked in each case, so a second one left on fails as surely as
        // a missing one.
        for (const char* keyword : {"FOG_LINEAR", "FOG_EXP", "FOG_EXP2"})
            EXPECT_EQ(c.keyword != nullptr && std::string(c.keyword) == keyword, KeywordOn(keyword))
                << c.name << " " << keyword;
        // The factor follows the squared exponential in every mode, linear included. At distance 2
        // a density of 0.5 gives 1 - exp(-1), about 0.632.
        EXPECT_FLOAT_EQ(c.fog ? 1.0f - std::exp(-(c.density * c.density * 4.0f)) : 0.0f, settings->GetFogFactor(2.0f))
            << c.name;
    }
    // Turning fog off clears the global fog keywords for later tests. The device is a local of
    // this test, so the global pointer to it is dropped before it goes out of scope.
    settings->SetFogEnabled(false);
    SetGfxDevice(nullptr);
}

// Applying binds the built-in light, shadow and halo textures as globals, and a spot cookie that does not
// resolve falls back to the default resources' "Soft.psd", or to none when that lookup fails.
int32_t g_SoftCookieID = 0;

// Gives the device texture bound under a global name, or 0 when the name has no texture property.
// The tests expect non-zero IDs, so an unbound name cannot pass for a bound one.
uint32_t GlobalTextureID(const char* name)
{
    const ShaderPropertySheet& globals = GetGlobalShaderState().properties;
    const int32_t i = globals.FindProperty(kShaderPropTexture, FastPropertyName(name));
    const auto* value = i >= 0 ? static_cast<const ShaderSheetTextureValue*>(globals.GetValue(i)) : nullptr;
    return value != nullptr ? value->textureID : 0u;
}

TEST(RenderSettings, ApplyBindsTheBuiltinLightTexturesAndFallsBackForTheSpotCookie)
{
    // Texture instance IDs 901 to 909 are device textures 5901 to 5909.
    SetMaterialTextureResolver(
        [](int32_t instanceID, ShaderTextureInfo& info)
        {
            // Refusing every other ID is what makes 0 and 77 references that do not resolve.
            if (instanceID < 901 || instanceID > 909)
                return false;
            info = ShaderTextureInfo{uint32_t(instanceID) + 5000u, 2, {1, 1, 1, 1}, {1, 1, 0, 0}};
            return true;
        });
    // Stands in for the engine's built-in textures: attenuation is 901, white 902 and halo 903,
    // and any other name is answered with 0.
    SetRenderSettingsEngineTextures(
        [](const char* name)
        {
            const std::string n = name;
            return n == "TorvoAttenuation" ? 901 : n == "TorvoWhite" ? 902 : n == "TorvoHalo" ? 903 : 0;
        });
    // The answer comes from a global because the lambda has no captures; each case sets it before
    // applying.
    SetRenderSettingsResourceTextures([](const char* name)
                                      { return std::string(name) == "Soft.psd" ? g_SoftCookieID : 0; });
    struct Case
    {
        const char* what;
        int32_t softCookie;   // what the resource lookup answers
        int32_t haloTexture;  // m_HaloTexture
        uint32_t halo;        // the device texture of "_HaloFalloff"
        int32_t cookieAfter;  // m_SpotCookie after applying
    };
    // The order matters, since the cases share one settings object. Once the second case has
    // stored cookie 904, which resolves, later applies keep it, so the case that expects 0 has to
    // run first. Halo 905 resolves to 5905, while 0 and 77 fall back to the built-in 903 and so
    // give 5903.
    const Case cases[] = {
        {"no resources, no halo texture", 0, 0, 5903, 0},
        {"the default cookie", 904, 0, 5903, 904},
        {"a halo texture of the scene", 904, 905, 5905, 904},
        {"a halo reference that does not resolve", 904, 77, 5903, 904},
    };
    OwnedSettings settings;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        g_SoftCookieID = c.softCookie;
        settings->SetHaloTextureID(c.haloTexture);
        settings->Apply();
        EXPECT_EQ(5901u, GlobalTextureID("_LightTextureB0"));
        EXPECT_EQ(5902u, GlobalTextureID("_LightTexture0"));
        // White serves two names: this one and `_LightTexture0` both get texture 902, thus 5902.
        EXPECT_EQ(5902u, GlobalTextureID("_ShadowMapTexture"));
        EXPECT_EQ(c.halo, GlobalTextureID("_HaloFalloff"));
        EXPECT_EQ(c.cookieAfter, settings->GetSpotCookieID());
    }
    // The hooks are global, so they are taken out again; otherwise later tests would resolve
    // textures through these lambdas.
    SetRenderSettingsEngineTextures(nullptr);
    SetRenderSettingsResourceTextures(nullptr);
    SetMaterialTextureResolver(nullptr);
}

// The density is brought into 0 to 1, and the end is kept at least 0.01 past the start. The start
// itself is trusted as given: a range of 50 to 10 becomes 50 to 50.01.
TEST(RenderSettings, CheckConsistencyClampsTheFogRanges)
{
    struct Case
    {
        const char* name;
        float density, start, end;
        float expectedDensity, expectedEnd;
    };
    const Case cases[] = {
        {"in range", 0.5f, 0, 300, 0.5f, 300},
        {"low", -1.0f, 50, 10, 0.0f, 50.01f},
        {"high", 7.0f, 5, 5, 1.0f, 5.01f},
    };
    for (const Case& c : cases)
    {
        // A new object for each case, so no repaired value carries over into the next.
        OwnedSettings settings;
        settings->SetFogDensity(c.density);
        settings->SetLinearFog(c.start, c.end);
        settings->CheckConsistency();
        EXPECT_FLOAT_EQ(c.expectedDensity, settings->GetFogDensity()) << c.name;
        EXPECT_NEAR(c.expectedEnd, settings->GetLinearFogEnd(), 1e-4f) << c.name;
    }
}

namespace
{
// The current layout's fields that CheckConsistency repairs, stored as version 7.
struct ReflectionFields
{
    // The initial values of these three fields are themselves out of range or at an edge; each
    // case below overwrites them all before writing.
    int32_t resolution = 0;
    int32_t bounces = 0;
    float halo = 3.0f;
    static const char* GetTypeString() { return "RenderSettings"; }
    static constexpr bool MightContainPPtr() { return false; }
    template <class T> void Transfer(T& transfer)
    {
        // With the current version no upgrade runs, so the values reach CheckConsistency as
        // stored.
        transfer.SetVersion(7);
        transfer.Transfer(halo, "m_HaloStrength");
        transfer.Transfer(resolution, "m_DefaultReflectionResolution");
        transfer.Transfer(bounces, "m_ReflectionBounces");
    }
};
} // namespace

TEST(RenderSettings, CheckConsistencyClampsReflectionAndHaloValues)
{
    struct Case
    {
        int32_t resolution, bounces;
        float halo;
        int32_t expectedResolution, expectedBounces;
        float expectedHalo;
    };
    // The first case is too low in resolution and bounces and too high in halo, the second the
    // other way round for bounces and halo, and the third must pass unchanged. They show a
    // resolution of at least 2, bounces from 1 to 5 and a halo strength from 0 to 1.
    for (const Case& c : {Case{0, 0, 3.0f, 2, 1, 1.0f}, Case{256, 9, -1.0f, 256, 5, 0.0f}, Case{64, 3, 0.25f, 64, 3, 0.25f}})
    {
        ReflectionFields stored;
        stored.resolution = c.resolution;
        stored.bounces = c.bounces;
        stored.halo = c.halo;
        TypeTree tree;
        GenerateTypeTree(stored, "RenderSettings", tree);
        dynamic_array<uint8_t> bytes(kMemTempAlloc);
        WriteSerializedBytes(
            bytes, 0, [](StreamedBinaryWriter& w, void* o) { static_cast<ReflectionFields*>(o)->Transfer(w); }, &stored);
        OwnedSettings settings;
        MemoryCacheReader cache(bytes);
        SafeBinaryReader reader(0, kMemDefault, tree.Root(), 0, (int32_t)bytes.size(), &cache);
        // The values come in through a stored record, as they would from a damaged or hand-edited
        // file. The record has just three fields, and the rest of the settings play no part in the
        // checks below.
        settings.object->TransferSafeRead(reader);
        reader.EndReading();
        // Called explicitly after reading, so the test does not depend on the read doing any
        // repair itself.
        settings->CheckConsistency();
        EXPECT_EQ(c.expectedResolution, settings->GetDefaultReflectionResolution());
        EXPECT_EQ(c.expectedBounces, settings->GetReflectionBounces());
        EXPECT_FLOAT_EQ(c.expectedHalo, settings->GetHaloStrength());
    }
}

TEST(RenderSettings, OlderVersionsAreUpgraded)
{
    struct Case
    {
        const char* name;
        int32_t version;
        bool oldAmbient;
        int32_t mode;
        int32_t expectedMode;
        ColorRGBAf sky, equator, ground;
        float expectedReflection;
    };
    // The stored reflection intensity is 0.5. Versions 1 and 4 have it converted from linear to
    // gamma space, while versions 6 and 7 keep it.
    const float gammaHalf = LinearToGammaSpace(0.5f);
    // Colours of versions before 7 are multiplied by the stored intensity of 2, alpha included. In
    // version 1 the light (0.25, 0.5, 0.125, 1) becomes (0.5, 1, 0.25, 2) in all three colours. In
    // version 4 with mode 3 the sky takes the equator's (0.4, 0.3, 0.2), which doubles to (0.8,
    // 0.6, 0.4); with mode 1 it keeps its own colour. The ground's 0.05 becomes 0.1.
    const Case cases[] = {
        // Version 1: one flat colour, copied to all three, flat mode, then times the intensity (version 6).
        {"version 1", 1, true, 1, 3, ColorRGBAf(0.5f, 1.0f, 0.25f, 2.0f), ColorRGBAf(0.5f, 1.0f, 0.25f, 2.0f),
         ColorRGBAf(0.5f, 1.0f, 0.25f, 2.0f), gammaHalf},
        // Version 4 in flat mode: the sky takes the equator colour.
        {"version 4 flat", 4, false, 3, 3, ColorRGBAf(0.8f, 0.6f, 0.4f, 2.0f), ColorRGBAf(0.8f, 0.6f, 0.4f, 2.0f),
         ColorRGBAf(0.1f, 0.1f, 0.1f, 2.0f), gammaHalf},
        {"version 4 gradient", 4, false, 1, 1, ColorRGBAf(0.2f, 0.4f, 0.6f, 2.0f), ColorRGBAf(0.8f, 0.6f, 0.4f, 2.0f),
         ColorRGBAf(0.1f, 0.1f, 0.1f, 2.0f), gammaHalf},
        // Version 6: only the colours are multiplied.
        {"version 6", 6, false, 1, 1, ColorRGBAf(0.2f, 0.4f, 0.6f, 2.0f), ColorRGBAf(0.8f, 0.6f, 0.4f, 2.0f),
         ColorRGBAf(0.1f, 0.1f, 0.1f, 2.0f), 0.5f},
        // Version 7: as stored.
        {"version 7", 7, false, 1, 1, ColorRGBAf(0.1f, 0.2f, 0.3f, 1.0f), ColorRGBAf(0.4f, 0.3f, 0.2f, 1.0f),
         ColorRGBAf(0.05f, 0.05f, 0.05f, 1.0f), 0.5f},
    };
    for (const Case& c : cases)
    {
        // Both the old record and the target are made anew for each case, so nothing from an
        // earlier upgrade can mix in.
        OldRenderSettings old;
        old.version = c.version;
        old.writeOldAmbient = c.oldAmbient;
        old.mode = c.mode;
        OwnedSettings settings;
        ReadOld(old, *settings.object);
        EXPECT_EQ(c.expectedMode, settings->GetAmbientMode()) << c.name;
        ExpectColor(c.sky, settings->GetAmbientSkyColor(), c.name);
        ExpectColor(c.equator, settings->GetAmbientEquatorColor(), c.name);
        ExpectColor(c.ground, settings->GetAmbientGroundColor(), c.name);
        EXPECT_NEAR(c.expectedReflection, settings->GetReflectionIntensity(), 1e-5f) << c.name;
        // Multiplying the intensity into the colours does not reset it: it still reads 2 after
        // each upgrade.
        EXPECT_FLOAT_EQ(2.0f, settings->GetAmbientIntensity()) << c.name << ": gamma space keeps the intensity";
    }
}

TEST(RenderSettings, AmbientProbePerMode)
{
    OwnedSettings settings;
    settings->SetAmbientMode(3);
    settings->SetAmbientSkyColor(ColorRGBAf(1.0f, 0.5f, 0.0f, 1.0f));
    // Read without a call to UpdateAmbientProbe: in flat mode, setting the sky colour is enough
    // for the probe in use to follow.
    const SphericalHarmonicsL2 flat = settings->GetAmbientProbeInUse();
    // Coefficients are addressed by channel, then by index. The probe holds linear colour, so red
    // 1 must survive the conversion exactly, while green 0.5 is compared with its linear value.
    EXPECT_FLOAT_EQ(1.0f, flat.GetCoefficient(0, 0)) << "a colour of exactly 1 stays 1";
    EXPECT_NEAR(GammaToLinearSpace(0.5f), flat.GetCoefficient(1, 0), 1e-6f);
    for (int k = 1; k < 9; ++k)
        EXPECT_FLOAT_EQ(0.0f, flat.GetCoefficient(0, k)) << "flat use has no directional part";
    // Mode 0 without a skybox material is the flat sky colour; modes 1 and 2 build one gradient.
    settings->SetAmbientMode(0);
    // In the other modes the test asks for an update after each switch, before it reads the probe.
    settings->UpdateAmbientProbe();
    EXPECT_EQ(flat, settings->GetAmbientProbeInUse());
    settings->SetAmbientMode(1);
    settings->UpdateAmbientProbe();
    const SphericalHarmonicsL2 gradient = settings->GetAmbientProbeInUse();
    // Guards the next comparison: if the gradient equalled the flat probe, modes 1 and 2 could
    // agree without any gradient being built.
    EXPECT_NE(flat, gradient);
    settings->SetAmbientMode(2);
    settings->UpdateAmbientProbe();
    EXPECT_EQ(gradient, settings->GetAmbientProbeInUse());
    // Mode 4 takes the baked probe unchanged; no skybox leaves the indirect specular colour black.
    SphericalHarmonicsL2 baked;
    // Clears every coefficient first, so that the whole-probe comparison below rests on defined
    // values and the single 0.75.
    baked.SetZero();
    baked.sh[0] = 0.75f;
    settings->SetAmbientProbe(baked);
    settings->SetAmbientMode(4);
    settings->UpdateAmbientProbe();
    EXPECT_EQ(baked, settings->GetAmbientProbeInUse());
    settings->UpdateIndirectSpecularColor();
    ExpectColor(ColorRGBAf(0, 0, 0, 1), settings->GetIndirectSpecularColor(), "no skybox");
    // An unresolvable skybox reference counts as none.
    settings->SetSkyboxMaterialID(987654);
    // The ID names no object made here; the lookup has to answer null.
    EXPECT_EQ(nullptr, settings->GetSkyboxMaterial());
}

// The chosen values are read into a second object, and then the tree of the same class is checked
// for its version and for the flags of single fields.
TEST(RenderSettings, StreamRoundTripKeepsTheFieldsAndTypeTreeFlags)
{
    OwnedSettings settings;
    settings->SetFogMode(2);
    settings->SetFogDensity(0.25f);
    settings->SetFogColor(ColorRGBAf(0.1f, 0.2f, 0.3f, 0.4f));
    settings->SetAmbientSkyColor(ColorRGBAf(0.9f, 0.8f, 0.7f, 1.0f));
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    ASSERT_TRUE(SerializeObjectToBytes(*settings.object, bytes, 0));
    OwnedSettings read;
    // Reading into a separate object means the values can only have come from the bytes.
    ASSERT_TRUE(DeserializeObjectFromBytes(*read.object, bytes, 0));
    EXPECT_EQ(2, read->GetFogMode());
    EXPECT_FLOAT_EQ(0.25f, read->GetFogDensity());
    ExpectColor(ColorRGBAf(0.1f, 0.2f, 0.3f, 0.4f), read->GetFogColor(), "fog colour");
    ExpectColor(ColorRGBAf(0.9f, 0.8f, 0.7f, 1.0f), read->GetAmbientSkyColor(), "sky colour");

    TypeTree tree;
    GenerateTypeTree(*settings.object, "RenderSettings", tree);
    EXPECT_EQ(7, tree.Root()->m_Version);
    // Counts the fields actually checked. Without it, a renamed or missing field would be skipped
    // by the name tests and the loop would pass.
    int found = 0;
    for (TypeTreeIterator it = tree.Root().FirstChild(); !it.IsNull(); it = it.Next())
    {
        const std::string name = it.Name();
        if (name == "m_Fog" || name == "m_FogColor" || name == "m_SkyboxMaterial")
        {
            // Only this one bit is tested, so other flags on the field do not matter. Three fields
            // must have it and the two below must not.
            EXPECT_EQ(2048u, it->m_MetaFlag & 2048u) << name;
            ++found;
        }
        if (name == "m_AmbientProbe" || name == "m_Sun")
        {
            EXPECT_EQ(0u, it->m_MetaFlag & 2048u) << name;
            ++found;
        }
    }
    // Three fields with the flag and two without.
    EXPECT_EQ(5, found);
}

// The settings records in one object file with type trees, read back through the file reader; with
// TORVO_WRITE_FUZZ_CORPUS=<folder> the file is written there (fuzz/corpus/serializedfile/).
TEST(RenderSettings, WriterRecordsMakeAFileForTheSerializedFileCorpus)
{
    OwnedSettings render;
    render->SetFogEnabled(true);
    render->SetFogMode(1);
    render->SetLinearFog(5.0f, 50.0f);
    // No skybox reference, so the record names no object outside the file.
    render->SetSkyboxMaterialID(0);
    QualitySettings* quality = CreateObjectOfClass<QualitySettings>();
    GraphicsSettings* graphics = CreateObjectOfClass<GraphicsSettings>();
    // The position in this array ties everything together: entry i uses `trees[i]` and `data[i]`
    // and is stored under the ID i + 1.
    Object* objects[] = {render.object, quality, graphics};
    SerializedFileWriter writer(17, false);
    writer.SetWriteTypeTrees(true);
    // Sized once and never grown, because AddType is given the addresses of its elements.
    std::vector<TypeTree> trees(3);
    std::vector<dynamic_array<uint8_t>> data;
    for (int i = 0; i < 3; ++i)
    {
        {
            // The inner scope ends the tree writer before its tree is used any further.
            TypeTreeWriter typeWriter(trees[(size_t)i]);
            objects[i]->TransferTypeTree(typeWriter);
        }
        // Growing this vector may move its arrays, which is harmless here, as their data pointers
        // are taken only after the loop.
        data.emplace_back(kMemTempAlloc);
    }
    ASSERT_TRUE(SerializeObjectToBytes(*render.object, data[0], kNoTransferInstructionFlags));
    ASSERT_TRUE(SerializeObjectToBytes(*quality, data[1], kNoTransferInstructionFlags));
    ASSERT_TRUE(SerializeObjectToBytes(*graphics, data[2], kNoTransferInstructionFlags));
    for (int i = 0; i < 3; ++i)
    {
        const int32_t classID = objects[i]->GetClassID();
        const int32_t type = writer.AddType(classID, &trees[(size_t)i]);
        // Object IDs start at 1. The type index comes from the AddType call just before, so each
        // type is added ahead of its object.
        writer.AddObject(i + 1, type, static_cast<int16_t>(classID), data[(size_t)i].data(), data[(size_t)i].size(), -1);
    }
    const dynamic_array<uint8_t> bytes = writer.Write();
    MemoryCacheReader reader(bytes);
    SerializedFileFormat file;
    // ReadHeader returns 0 on success. It is fatal here, since the object list means nothing after
    // a failed read.
    ASSERT_EQ(0, file.ReadHeader(reader, "v17_le_rendersettings", 0, 0, -1));
    EXPECT_EQ(3u, file.GetObjects().size());
    // Without the variable the test writes nothing to disk and ends with the checks above.
    if (const char* folder = std::getenv("TORVO_WRITE_FUZZ_CORPUS"))
    {
        const std::string path = std::string(folder) + "/v17_le_rendersettings";
        // Binary mode, so that no platform translates newline bytes inside the file.
        FILE* out = std::fopen(path.c_str(), "wb");
        ASSERT_NE(nullptr, out);
        EXPECT_EQ(bytes.size(), std::fwrite(bytes.data(), 1, bytes.size(), out));
        std::fclose(out);
    }
    // These two are plain pointers, unlike the render settings, which their owner deletes.
    Object::DeleteInstance(quality);
    Object::DeleteInstance(graphics);
}
