/*
 * Stores a scene's fog, ambient, halo and reflection settings and turns them into global shader
 * properties, keywords and built-in vectors. Loading fills the fields through Transfer, which also
 * upgrades older data, and Apply then publishes them by running the Update methods in turn. The
 * ambient built-in vectors take a separate path through SetAmbientShaderGlobals. Many setters only
 * store a value, which takes effect at the next matching Update or Apply. The fog mode in force
 * and the two texture lookups are file-wide state shared by every instance, so the lookups must be
 * installed before Apply can bind the default textures.
 */
#include "engine/camera/RenderSettings.h"

#include "engine/camera/Light.h"
#include "engine/camera/LightSetup.h"
#include "engine/camera/StoredFields.h"

#include "engine/camera/LightProbeProxyVolume.h"
#include "engine/camera/ReflectionProbes.h"

#include <algorithm>
#include <cmath>

#include "engine/core/math/Vector3.h"
#include "engine/core/utilities/CallbackArray.h"
#include "engine/gfx/BuiltinShaderParams.h"
#include "engine/gfx/GfxDevice.h"
#include "engine/objects/ObjectTransfer.h"
#include "engine/objects/PPtrTransfer.h"
#include "engine/serialize/MathSerializeTraits.h"
#include "engine/serialize/SafeBinaryReader.h"
#include "engine/shaders/FastPropertyName.h"
#include "engine/shaders/Material.h"
#include "engine/shaders/ShaderKeywords.h"
#include "engine/shaders/ShaderPropertySheet.h"

TORVO_IMPLEMENT_CLASS(RenderSettings, "RenderSettings")

namespace
{
// Written only by UpdateFog, so it reflects whichever instance updated its fog last, not
// necessarily the one a caller holds.
int32_t s_FogModeInUse = 0;

// The reference members are plain PPtr<Object>; these tags supply the concrete type name for their
// stored form.
struct MaterialTag
{
    static constexpr const char* kName = "PPtr<Material>";
};
struct CubemapTag
{
    static constexpr const char* kName = "PPtr<Cubemap>";
};
struct LightTag
{
    static constexpr const char* kName = "PPtr<Light>";
};

bool IsLinear()
{
    return IsShaderColorSpaceLinear();
}

// Alpha is passed through unconverted, since only the three colour channels are gamma encoded.
ColorRGBAf GammaToLinear(const ColorRGBAf& c)
{
    return ColorRGBAf(GammaToLinearSpace(c.r), GammaToLinearSpace(c.g), GammaToLinearSpace(c.b), c.a);
}

// Colours are authored in gamma space, so they are converted only when the shaders work in linear
// space.
ColorRGBAf InActiveColorSpace(const ColorRGBAf& c)
{
    return IsLinear() ? GammaToLinear(c) : c;
}

// A name that is not a built-in vector, or whose index falls outside the table, is dropped
// silently; the check keeps the write within the array.
void WriteVector(GfxDevice& device, const char* name, float x, float y, float z, float w)
{
    const int32_t index = FindBuiltinShaderParam(kBuiltinVector, name);
    if (index < 0 || index >= kBuiltinVectorCount)
        return;
    device.GetBuiltinParamValues().vectors[index] = Vector4f(x, y, z, w);
}

void WriteColor(GfxDevice& device, const char* name, const ColorRGBAf& c)
{
    WriteVector(device, name, c.r, c.g, c.b, c.a);
}

// The ID is tested first so that an unset reference is never dereferenced. An object of another
// type counts as unresolved too.
bool ResolvesToMaterial(const PPtr<Object>& ref)
{
    return ref.GetInstanceID() != 0 &&
           dynamic_instanceID_cast<Material>(DereferencePPtr(ref.GetInstanceID())) != nullptr;
}

constexpr int32_t kTexture2DClassID = 28;

// Both stay null until installed, and LookUp answers 0 for a null lookup, so applying early finds
// no built-in textures but does not fail.
BuiltinTextureLookup s_EngineTextures = nullptr;
BuiltinTextureLookup s_ResourceTextures = nullptr;

int32_t LookUp(BuiltinTextureLookup lookup, const char* name)
{
    return lookup != nullptr ? lookup(name) : 0;
}

// Binds the texture of an instance ID as a global texture; a name the resolver does not know is left
// as it was.
void SetGlobalTexture(ShaderPropertySheet& globals, const char* name, int32_t textureInstanceID)
{
    ShaderTextureInfo info{};
    if (ResolveMaterialTexture(textureInstanceID, info))
        globals.SetTexture(FastPropertyName(name), info.textureID, info.dimension);
}

// The scene arguments are ignored: the active settings are fetched at the time of the call, and
// nothing happens when there are none.
void ApplyActiveRenderSettings(Scene*, Scene*)
{
    if (RenderSettings* settings = GetRenderSettingsPtr())
        settings->Apply();
}
} // namespace

// The probes are zeroed here because Reset does not touch them; a later Reset therefore keeps the
// probe that was loaded or set.
RenderSettings::RenderSettings(MemoryLabel label, CreationRegistration mode) : LevelGameManager(label, mode)
{
    m_AmbientProbe.SetZero();
    m_AmbientProbeInUse.SetZero();
    Reset();
}

// Restores field defaults only. Nothing is published, so the shader state keeps its earlier values
// until the next Apply.
void RenderSettings::Reset()
{
    Super::Reset();
    m_AmbientSkyColor = ColorRGBAf(0.212f, 0.227f, 0.259f, 1.0f);
    m_AmbientEquatorColor = ColorRGBAf(0.114f, 0.125f, 0.133f, 1.0f);
    m_AmbientGroundColor = ColorRGBAf(0.047f, 0.043f, 0.035f, 1.0f);
    m_AmbientIntensity = 1.0f;
    m_AmbientMode = 0;
    m_HaloStrength = 0.5f;
    m_FlareStrength = 1.0f;
    m_FlareFadeSpeed = 3.0f;
    m_Fog = false;
    m_FogMode = 3;
    m_FogColor = ColorRGBAf(0.5f, 0.5f, 0.5f, 1.0f);
    m_LinearFogStart = 0.0f;
    m_LinearFogEnd = 300.0f;
    m_FogDensity = 0.01f;
    // The spot cookie's built-in default is looked up when the settings are applied.
    m_SpotCookie = PPtr<Object>();
    m_HaloTexture = PPtr<Object>();
    m_ReflectionIntensity = 1.0f;
    m_DefaultReflectionMode = 0;
    m_DefaultReflectionResolution = 128;
    m_ReflectionBounces = 1;
    m_CustomReflection = PPtr<Object>();
    m_IndirectSpecularColor = ColorRGBAf(0.0f, 0.0f, 0.0f, 1.0f);
}

// The order of these calls defines the stored layout, so new fields or reordering need care with
// the version and the upgrade steps at the end. Colours and references go through local wrappers
// that give them their stored form.
template <class TransferFunction> void RenderSettings::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(7);
    transfer.Transfer(m_Fog, "m_Fog", kMetaFlagSetting);
    // The flag before this is a single bool; aligning pads the stream so that the colour after it
    // starts on a boundary.
    transfer.Align();
    StoredColor fogColor{m_FogColor};
    transfer.Transfer(fogColor, "m_FogColor", kMetaFlagSetting);
    transfer.Transfer(m_FogMode, "m_FogMode", kMetaFlagSetting);
    transfer.Transfer(m_FogDensity, "m_FogDensity", kMetaFlagSetting);
    transfer.Transfer(m_LinearFogStart, "m_LinearFogStart", kMetaFlagSetting);
    transfer.Transfer(m_LinearFogEnd, "m_LinearFogEnd", kMetaFlagSetting);
    StoredColor sky{m_AmbientSkyColor}, equator{m_AmbientEquatorColor}, ground{m_AmbientGroundColor};
    transfer.Transfer(sky, "m_AmbientSkyColor");
    transfer.Transfer(equator, "m_AmbientEquatorColor");
    transfer.Transfer(ground, "m_AmbientGroundColor");
    transfer.Transfer(m_AmbientIntensity, "m_AmbientIntensity");
    transfer.Transfer(m_AmbientMode, "m_AmbientMode");
    transfer.Align();
    StoredRef<MaterialTag> skybox{m_SkyboxMaterial};
    transfer.Transfer(skybox, "m_SkyboxMaterial", kMetaFlagSetting);
    transfer.Transfer(m_HaloStrength, "m_HaloStrength");
    transfer.Transfer(m_FlareStrength, "m_FlareStrength");
    transfer.Transfer(m_FlareFadeSpeed, "m_FlareFadeSpeed");
    StoredRef<Texture2DTag> halo{m_HaloTexture}, cookie{m_SpotCookie};
    transfer.Transfer(halo, "m_HaloTexture");
    transfer.Transfer(cookie, "m_SpotCookie");
    transfer.Transfer(m_DefaultReflectionMode, "m_DefaultReflectionMode");
    transfer.Transfer(m_DefaultReflectionResolution, "m_DefaultReflectionResolution");
    transfer.Transfer(m_ReflectionBounces, "m_ReflectionBounces");
    transfer.Transfer(m_ReflectionIntensity, "m_ReflectionIntensity");
    StoredRef<CubemapTag> custom{m_CustomReflection}, generated{m_GeneratedSkyboxReflection};
    transfer.Transfer(custom, "m_CustomReflection", kMetaFlagSetting);
    transfer.Transfer(m_AmbientProbe, "m_AmbientProbe");
    transfer.Transfer(generated, "m_GeneratedSkyboxReflection", kMetaFlagSetting);
    StoredRef<LightTag> sun{m_Sun};
    transfer.Transfer(sun, "m_Sun");
    StoredColor specular{m_IndirectSpecularColor};
    transfer.Transfer(specular, "m_IndirectSpecularColor");

    // Upgrades compile only for the reader that can meet older data. They run from oldest to
    // newest and each relies on the one before, so data of version 1 passes through all four
    // blocks.
    if constexpr (TransferFunction::IsSafeBinaryReader())
    {
        if (transfer.IsVersionAtMost(1))
        {
            // One flat ambient colour.
            ColorRGBAf ambient = m_AmbientSkyColor;
            StoredColor old{ambient};
            transfer.Transfer(old, "m_AmbientLight");
            // All three colours take the old value, so the result is the same flat ambient
            // whichever of them later code reads.
            m_AmbientSkyColor = m_AmbientEquatorColor = m_AmbientGroundColor = ambient;
            m_AmbientMode = 3;
        }
        // Older flat-mode data is read from the equator colour, while UpdateAmbientProbe takes the
        // sky colour for mode 3. After the version 1 step the two are already equal and this
        // changes nothing.
        if (transfer.IsVersionAtMost(4) && m_AmbientMode == 3)
            m_AmbientSkyColor = m_AmbientEquatorColor;
        // Must come before the next step, which multiplies the ambient intensity into the colours
        // and needs it already converted.
        if (transfer.IsVersionAtMost(5))
        {
            // Intensities were stored in linear space.
            if (m_AmbientMode != 1 && IsLinear())
                m_AmbientIntensity = LinearToGammaSpace(m_AmbientIntensity);
            m_ReflectionIntensity = LinearToGammaSpace(m_ReflectionIntensity);
        }
        // For example, a sky red of 0.2 with intensity 1.5 becomes 0.3. Alpha is scaled as well,
        // and m_AmbientIntensity itself keeps its value.
        if (transfer.IsVersionAtMost(6))
        {
            // The intensity was applied to the colours on use; it is now part of them.
            for (ColorRGBAf* c : {&m_AmbientSkyColor, &m_AmbientEquatorColor, &m_AmbientGroundColor})
                *c = ColorRGBAf(c->r * m_AmbientIntensity, c->g * m_AmbientIntensity,
                                c->b * m_AmbientIntensity, c->a * m_AmbientIntensity);
        }
    }
}

TORVO_IMPLEMENT_OBJECT_SERIALIZE(RenderSettings)

void RenderSettings::CheckConsistency()
{
    Super::CheckConsistency();
    // Out-of-range values move to the nearest bound, so a stored density of 1.5 becomes 1.
    m_FogDensity = std::clamp(m_FogDensity, 0.0f, 1.0f);
    m_HaloStrength = std::clamp(m_HaloStrength, 0.0f, 1.0f);
    m_DefaultReflectionResolution = std::max(m_DefaultReflectionResolution, 2);
    // Keeps the linear range from being empty or reversed: start 50 with end 20 gives end 50.01.
    // SetLinearFog does not pass through here, so UpdateFog makes its own check before dividing.
    if (m_LinearFogEnd < m_LinearFogStart + 0.01f)
        m_LinearFogEnd = m_LinearFogStart + 0.01f;
    m_ReflectionBounces = std::clamp(m_ReflectionBounces, 1, 5);
}

// Only the active settings may write the global state; those of another scene wait for the
// active-scene-changed callback. Other awake modes load the fields without publishing them.
void RenderSettings::AfterLoad(int32_t awakeMode)
{
    Super::AfterLoad(awakeMode);
    if (awakeMode == 0 && GetRenderSettingsPtr() == this)
        Apply();
}

// Only stores the lookup. Textures already bound stay as they are until the settings are applied
// again.
void SetRenderSettingsEngineTextures(BuiltinTextureLookup engineTextures)
{
    s_EngineTextures = engineTextures;
}

void SetRenderSettingsResourceTextures(BuiltinTextureLookup resources)
{
    s_ResourceTextures = resources;
}

int32_t LookUpEngineTexture(const char* name)
{
    return LookUp(s_EngineTextures, name);
}

// Can be run repeatedly, since each step overwrites global state from the current fields. The
// textures and light vectors set first are neutral defaults, and the Update calls then publish the
// scene's own values.
void RenderSettings::Apply()
{
    ShaderPropertySheet& globals = GetGlobalShaderState().properties;
    // Lights bind their own attenuation, cookie and shadow map; these are what a draw without one reads.
    SetGlobalTexture(globals, "_LightTextureB0", LookUp(s_EngineTextures, "TorvoAttenuation"));
    const int32_t white = LookUp(s_EngineTextures, "TorvoWhite");
    SetGlobalTexture(globals, "_LightTexture0", white);
    SetGlobalTexture(globals, "_ShadowMapTexture", white);
    globals.SetFloat(FastPropertyName("_LightAsQuad"), 0.0f);
    // The fourth component is 1 for the position and 0 for the direction, the usual homogeneous
    // form of a point and a vector.
    const float lightPos[4] = {0, 0, 0, 1}, lightDir[4] = {0, 0, 1, 0}, zero[4] = {0, 0, 0, 0};
    globals.SetVector(FastPropertyName("_LightPos"), lightPos);
    globals.SetVector(FastPropertyName("_LightDir"), lightDir);
    globals.SetVector(FastPropertyName("_LightColor"), zero);
    globals.SetVector(FastPropertyName("torvo_Lightmap_HDR"), zero);
    globals.SetVector(FastPropertyName("torvo_DynamicLightmap_HDR"), zero);
    // The default is written into the member itself, so GetSpotCookieID returns it afterwards. If
    // the lookup finds nothing, the reference becomes 0.
    if (GetSpotCookie() == nullptr)
        m_SpotCookie.SetInstanceID(LookUp(s_ResourceTextures, "Soft.psd"));
    UpdateAmbientProbe();
    UpdateFog();
    UpdateHaloTexture();
    // Every light's halo and flare take the strengths and fade speed just applied.
    if (const LightManager* lights = GetLightManagerPtr())
        for (Light* light = lights->First(); light != nullptr; light = lights->Next(*light))
            light->UpdateHaloAndFlare();
    // Mode 0 selects the reflection generated from the skybox; every other value selects the
    // custom cubemap. Only the instance ID is handed over, without checking here that it resolves.
    if (ReflectionProbes* probes = GetReflectionProbesPtr())
        probes->SetDefaultReflection(m_DefaultReflectionMode == 0
                                         ? m_GeneratedSkyboxReflection.GetInstanceID()
                                         : m_CustomReflection.GetInstanceID(),
                                     m_ReflectionIntensity);
    UpdateIndirectSpecularColor();
}

// The test accepts classes derived from Texture2D as well, and returns null for an unset reference
// or another kind of object.
Object* RenderSettings::GetSpotCookie() const
{
    Object* cookie =
        m_SpotCookie.GetInstanceID() != 0 ? DereferencePPtr(m_SpotCookie.GetInstanceID()) : nullptr;
    return cookie != nullptr && cookie->IsDerivedFromClass(kTexture2DClassID) ? cookie : nullptr;
}

// The halo is resolved once just to choose between it and the engine texture; SetGlobalTexture
// then resolves the chosen ID for the binding.
void RenderSettings::UpdateHaloTexture()
{
    const int32_t halo = m_HaloTexture.GetInstanceID();
    ShaderTextureInfo info{};
    SetGlobalTexture(GetGlobalShaderState().properties, "_HaloFalloff",
                     ResolveMaterialTexture(halo, info) ? halo : LookUp(s_EngineTextures, "TorvoHalo"));
}

// Rebuilds the probe in use from the stored probe or the three colours, never changing
// m_AmbientProbe. Colours are converted to linear whatever the active colour space is.
void RenderSettings::UpdateAmbientProbe()
{
    // The stored probe serves mode 4, and mode 0 while a skybox material resolves. Mode 0 without
    // one falls through and is treated as a flat colour.
    if ((m_AmbientMode == 0 && ResolvesToMaterial(m_SkyboxMaterial)) || m_AmbientMode == 4)
    {
        m_AmbientProbeInUse = m_AmbientProbe;
        return;
    }
    const ColorRGBAf sky = GammaToLinear(m_AmbientSkyColor);
    const ColorRGBAf equator = GammaToLinear(m_AmbientEquatorColor);
    const ColorRGBAf ground = GammaToLinear(m_AmbientGroundColor);
    // A gradient starts from the equator and adds the differences as lights from above and below.
    // With linear sky 0.5, equator 0.3 and ground 0.1, the base is 0.3, the upper light +0.2 and
    // the lower one -0.2. For a flat colour both differences are zero, leaving just the sky
    // colour.
    const bool gradient = m_AmbientMode != 0 && m_AmbientMode != 3;
    const ColorRGBAf base = gradient ? equator : sky;
    const ColorRGBAf upper = gradient ? sky : sky;
    const ColorRGBAf lower = gradient ? ground : sky;
    m_AmbientProbeInUse.SetZero();
    m_AmbientProbeInUse.AddAmbient(base);
    m_AmbientProbeInUse.AddDirectionalLight(
        Vector3f(0, 1, 0), ColorRGBAf(upper.r - base.r, upper.g - base.g, upper.b - base.b, 0.0f));
    m_AmbientProbeInUse.AddDirectionalLight(
        Vector3f(0, -1, 0), ColorRGBAf(lower.r - base.r, lower.g - base.g, lower.b - base.b, 0.0f));
}

void RenderSettings::UpdateFog()
{
    s_FogModeInUse = m_Fog ? m_FogMode : 0;
    // With fog off, the range starts far away and the density and parameters are zero, so values
    // from an earlier scene do not linger.
    float start = 10000.0f, end = 20000.0f, density = 0.0f;
    float params[4] = {0, 0, 0, 0};
    if (s_FogModeInUse != 0)
    {
        start = m_LinearFogStart;
        end = m_LinearFogEnd;
        density = m_FogDensity;
        params[0] = density * 1.2011224f;
        params[1] = density * 1.4426950f;
        const float d = end - start;
        // Makes distance * params[2] + params[3] fall from 1 at the start to 0 at the end. With
        // start 0 and end 300 the pair is about -0.00333 and 1. A nearly empty range leaves both
        // at 0 instead of dividing by a tiny number.
        if (s_FogModeInUse == 1 && std::fabs(d) > 0.0001f)
        {
            params[2] = -1.0f / d;
            params[3] = end / d;
        }
    }
    // Without a device just the vectors are skipped; the keywords below are still brought up to
    // date.
    if (IsGfxDevice())
    {
        GfxDevice& device = GetGfxDevice();
        WriteVector(device, "torvo_FogStart", start, start, start, start);
        WriteVector(device, "torvo_FogEnd", end, end, end, end);
        WriteVector(device, "torvo_FogDensity", density, density, density, density);
        WriteVector(device, "torvo_FogParams", params[0], params[1], params[2], params[3]);
        WriteColor(device, "torvo_FogColor", InActiveColorSpace(m_FogColor));
    }
    ShaderKeywordSet& keywords = GetGlobalShaderState().keywords;
    const int32_t fogKeywords[3] = {ShaderKeywords::GetKeywordIndex("FOG_LINEAR"),
                                    ShaderKeywords::GetKeywordIndex("FOG_EXP"),
                                    ShaderKeywords::GetKeywordIndex("FOG_EXP2")};
    // All three are cleared first so that at most one fog variant is on after a mode change.
    for (int32_t keyword : fogKeywords)
        if (keyword >= 0)
            keywords.Disable(keyword);
    // Modes 1, 2 and 3 map to FOG_LINEAR, FOG_EXP and FOG_EXP2 by subtracting one. The range test
    // comes first because it guards the array index; a mode outside it enables no keyword.
    if (s_FogModeInUse >= 1 && s_FogModeInUse <= 3 && fogKeywords[s_FogModeInUse - 1] >= 0)
        keywords.Enable(fogKeywords[s_FogModeInUse - 1]);
}

// Derives the colour from the constant term of the stored probe, not the probe in use, so it does
// not depend on UpdateAmbientProbe having run. Any value loaded for m_IndirectSpecularColor is
// replaced here.
void RenderSettings::UpdateIndirectSpecularColor()
{
    if (!ResolvesToMaterial(m_SkyboxMaterial))
    {
        m_IndirectSpecularColor = ColorRGBAf(0.0f, 0.0f, 0.0f, 1.0f);
        return;
    }
    float c[3];
    for (int channel = 0; channel < 3; ++channel)
    {
        // Scaling happens in linear space, before any gamma conversion: a coefficient of 0.4 at
        // intensity 0.5 gives 0.2, which is then encoded if the shaders work in gamma space.
        c[channel] = m_AmbientProbe.GetCoefficient(channel, 0) * m_ReflectionIntensity;
        if (!IsLinear())
            c[channel] = LinearToGammaSpace(c[channel]);
    }
    m_IndirectSpecularColor = ColorRGBAf(c[0], c[1], c[2], m_ReflectionIntensity);
}

// Conversion comes before halving, because halving a gamma value and then converting it would give
// a darker result.
ColorRGBAf RenderSettings::GetLightModelAmbient() const
{
    const ColorRGBAf c = InActiveColorSpace(m_AmbientSkyColor);
    return ColorRGBAf(c.r * 0.5f, c.g * 0.5f, c.b * 0.5f, c.a * 0.5f);
}

// The three ambient colours are converted here on each call, while the specular colour is written
// as it is, since UpdateIndirectSpecularColor has already put it in the active colour space.
void RenderSettings::SetAmbientShaderGlobals(GfxDevice& device) const
{
    WriteColor(device, "glstate_lightmodel_ambient", GetLightModelAmbient());
    WriteColor(device, "torvo_AmbientSky", InActiveColorSpace(m_AmbientSkyColor));
    WriteColor(device, "torvo_AmbientEquator", InActiveColorSpace(m_AmbientEquatorColor));
    WriteColor(device, "torvo_AmbientGround", InActiveColorSpace(m_AmbientGroundColor));
    WriteColor(device, "torvo_IndirectSpecColor", m_IndirectSpecularColor);
}

// Rebuilds the probe at once. The equator and ground setters only store, so calling this after
// them brings their change into the probe as well.
void RenderSettings::SetAmbientSkyColor(const ColorRGBAf& color)
{
    m_AmbientSkyColor = color;
    UpdateAmbientProbe();
}

// UpdateFog publishes all the fog fields, so earlier changes to mode, colour, density or range
// take effect here too.
void RenderSettings::SetFogEnabled(bool enabled)
{
    m_Fog = enabled;
    UpdateFog();
}

// Works from this instance's own fields, not the published state. At density 0.01 and distance 100
// the exponent is -1, giving a factor of about 0.63.
float RenderSettings::GetFogFactor(float distance) const
{
    if (!m_Fog)
        return 0.0f;
    return 1.0f - std::exp(-(m_FogDensity * m_FogDensity * distance * distance));
}

Material* RenderSettings::GetSkyboxMaterial() const
{
    if (m_SkyboxMaterial.GetInstanceID() == 0)
        return nullptr;
    return dynamic_instanceID_cast<Material>(DereferencePPtr(m_SkyboxMaterial.GetInstanceID()));
}

Light* RenderSettings::GetSun() const
{
    // Without a sun of its own the scene is lit by its brightest directional light.
    Light* sun = m_Sun.GetInstanceID() != 0
                     ? dynamic_instanceID_cast<Light>(DereferencePPtr(m_Sun.GetInstanceID()))
                     : nullptr;
    return sun != nullptr ? sun : FindMainLight();
}

int32_t RenderSettings::GetFogModeInUse()
{
    return s_FogModeInUse;
}

// Looked up afresh on each call, as the active manager can change with the scene.
RenderSettings* GetRenderSettingsPtr()
{
    return dynamic_instanceID_cast<RenderSettings>(GetManagerFromContext(kRenderSettings));
}

// The first lambda runs at start-up and the second at clean-up; whatever one creates or registers,
// the other must release.
void RegisterRenderSettingsClassCallbacks()
{
    RegisterClassCallbacks(
        RenderSettings::kClassID, &RenderSettings::RegisterClassInfoStatic,
        []
        {
            // Data saved under the older name is matched to the current one. This one feeds the
            // version 1 step in Transfer, which reads m_AmbientLight.
            RegisterRenamedField("RenderSettings", "m_Ambient", "m_AmbientLight");
            RegisterRenamedField("RenderSettings", "m_AmbientSkyboxAmount", "m_AmbientIntensity");
            CreateLightManager();
            ReflectionProbes::Create();
            LightProbeProxyVolumeManager::Create();
            GetGlobalCallbacks().activeSceneChanged.Register(&ApplyActiveRenderSettings);
        },
        nullptr,
        []
        {
            DestroyLightManager();
            ReflectionProbes::Destroy();
            LightProbeProxyVolumeManager::Destroy();
            // Must name the same function that was registered, so that no scene change calls it
            // after clean-up.
            GetGlobalCallbacks().activeSceneChanged.Unregister(&ApplyActiveRenderSettings);
        });
}
