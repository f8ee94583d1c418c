#pragma once
// RenderSettings: the per-scene fog, ambient light, skybox material, halo and flare strengths, default
// reflection and sun light, and what they become on the device: the fog and ambient built-in vectors,
// the fog keywords and the ambient spherical harmonics. The manager of context slot 24 is the active
// one; it is applied after it loads and whenever the active scene changes.
#include <algorithm>
#include <cstdint>

#include "engine/core/math/Color.h"
#include "engine/core/math/SphericalHarmonicsL2.h"
#include "engine/objects/GameManager.h"
#include "engine/objects/PPtr.h"

class GfxDevice;
class Light;
class Material;

class RenderSettings : public LevelGameManager
{
    TORVO_DECLARE_CLASS(RenderSettings, LevelGameManager, 104)
    TORVO_DECLARE_OBJECT_SERIALIZE()

public:
    RenderSettings(MemoryLabel label, CreationRegistration mode);
    ~RenderSettings() override {}

    void Reset() override;
    void CheckConsistency() override;
    void AfterLoad(int32_t awakeMode) override;

    // Pushes the whole state to the global shader state and the device.
    void Apply();
    void UpdateAmbientProbe();
    void UpdateFog();
    void UpdateIndirectSpecularColor();
    // The global "_HaloFalloff": the halo texture, else the engine's "TorvoHalo".
    void UpdateHaloTexture();
    // The default cookie of spot lights (a Texture2D), or null when the reference does not resolve.
    Object* GetSpotCookie() const;
    int32_t GetSpotCookieID() const { return m_SpotCookie.GetInstanceID(); }
    void SetHaloTextureID(int32_t instanceID) { m_HaloTexture.SetInstanceID(instanceID); }
    // The ambient built-in vectors; the forward loop calls it each time it runs.
    void SetAmbientShaderGlobals(GfxDevice& device) const;

    const ColorRGBAf& GetAmbientSkyColor() const { return m_AmbientSkyColor; }
    const ColorRGBAf& GetAmbientEquatorColor() const { return m_AmbientEquatorColor; }
    const ColorRGBAf& GetAmbientGroundColor() const { return m_AmbientGroundColor; }
    // The sky colour in the active colour space, all four components halved.
    ColorRGBAf GetLightModelAmbient() const;
    void SetAmbientSkyColor(const ColorRGBAf& color);
    // The gradient's other two colours and the ambient intensity (the realtime GI's environment reads them).
    void SetAmbientEquatorColor(const ColorRGBAf& color) { m_AmbientEquatorColor = color; }
    void SetAmbientGroundColor(const ColorRGBAf& color) { m_AmbientGroundColor = color; }
    void SetAmbientIntensity(float intensity) { m_AmbientIntensity = intensity; }
    int32_t GetAmbientMode() const { return m_AmbientMode; }
    void SetAmbientMode(int32_t mode) { m_AmbientMode = mode; }
    float GetAmbientIntensity() const { return m_AmbientIntensity; }
    const SphericalHarmonicsL2& GetAmbientProbe() const { return m_AmbientProbe; }
    void SetAmbientProbe(const SphericalHarmonicsL2& probe) { m_AmbientProbe = probe; }
    const SphericalHarmonicsL2& GetAmbientProbeInUse() const { return m_AmbientProbeInUse; }
    const ColorRGBAf& GetIndirectSpecularColor() const { return m_IndirectSpecularColor; }

    bool GetFogEnabled() const { return m_Fog; }
    // Sets the flag and refreshes the fog values only.
    void SetFogEnabled(bool enabled);
    int32_t GetFogMode() const { return m_FogMode; }
    void SetFogMode(int32_t mode) { m_FogMode = mode; }
    float GetFogDensity() const { return m_FogDensity; }
    void SetFogDensity(float density) { m_FogDensity = density; }
    float GetLinearFogStart() const { return m_LinearFogStart; }
    float GetLinearFogEnd() const { return m_LinearFogEnd; }
    void SetLinearFog(float start, float end)
    {
        m_LinearFogStart = start;
        m_LinearFogEnd = end;
    }
    const ColorRGBAf& GetFogColor() const { return m_FogColor; }
    void SetFogColor(const ColorRGBAf& color) { m_FogColor = color; }
    // 0 when fog is off, else 1 - exp(-(density^2 * distance^2)).
    float GetFogFactor(float distance) const;

    // The skybox material, or null when the reference does not resolve.
    Material* GetSkyboxMaterial() const;
    int32_t GetSkyboxMaterialID() const { return m_SkyboxMaterial.GetInstanceID(); }
    void SetSkyboxMaterialID(int32_t instanceID) { m_SkyboxMaterial.SetInstanceID(instanceID); }

    float GetHaloStrength() const { return m_HaloStrength; }
    void SetHaloStrength(float strength) { m_HaloStrength = std::clamp(strength, 0.0f, 1.0f); }
    float GetFlareStrength() const { return m_FlareStrength; }
    float GetFlareFadeSpeed() const { return m_FlareFadeSpeed; }
    float GetReflectionIntensity() const { return m_ReflectionIntensity; }
    int32_t GetDefaultReflectionResolution() const { return m_DefaultReflectionResolution; }
    int32_t GetReflectionBounces() const { return m_ReflectionBounces; }
    int32_t GetSunID() const { return m_Sun.GetInstanceID(); }
    void SetSunID(int32_t lightInstanceID) { m_Sun.SetInstanceID(lightInstanceID); }
    // The sun light; when the reference does not resolve to a light, the brightest directional light of
    // the light manager (null without one).
    Light* GetSun() const;

    // The fog mode in force: 0 when fog is off.
    static int32_t GetFogModeInUse();

private:
    ColorRGBAf m_AmbientSkyColor;
    ColorRGBAf m_AmbientEquatorColor;
    ColorRGBAf m_AmbientGroundColor;
    SphericalHarmonicsL2 m_AmbientProbe;
    SphericalHarmonicsL2 m_AmbientProbeInUse;
    float m_AmbientIntensity;
    int32_t m_AmbientMode;
    float m_HaloStrength;
    float m_FlareStrength;
    float m_FlareFadeSpeed;
    bool m_Fog;
    int32_t m_FogMode;
    ColorRGBAf m_FogColor;
    float m_LinearFogStart;
    float m_LinearFogEnd;
    float m_FogDensity;
    PPtr<Object> m_SpotCookie;
    PPtr<Object> m_HaloTexture;
    PPtr<Object> m_SkyboxMaterial;
    float m_ReflectionIntensity;
    int32_t m_DefaultReflectionMode;
    int32_t m_DefaultReflectionResolution;
    int32_t m_ReflectionBounces;
    PPtr<Object> m_CustomReflection;
    PPtr<Object> m_GeneratedSkyboxReflection;
    PPtr<Object> m_Sun;
    ColorRGBAf m_IndirectSpecularColor;
};

// The manager of context slot 24, or null.
RenderSettings* GetRenderSettingsPtr();

// Instance IDs of built-in textures by name, 0 when there is none. Applying the settings binds the
// engine's own ("TorvoAttenuation", "TorvoWhite", "TorvoHalo"; the texture classes install that lookup)
// and takes the spot cookie's default from the Texture2D resources of the default resource file
// ("Soft.psd"; the player installs that one).
using BuiltinTextureLookup = int32_t (*)(const char* name);
void SetRenderSettingsEngineTextures(BuiltinTextureLookup engineTextures);
void SetRenderSettingsResourceTextures(BuiltinTextureLookup resources);
// The installed engine-texture lookup's answer (0 without one).
int32_t LookUpEngineTexture(const char* name);

// The engine-wide lists the render settings' class owns: the light list (Light.h), the proxy volumes
// (LightProbeProxyVolume.h) and the reflection probes (ReflectionProbes.h).
class LightManager;
LightManager* GetLightManagerPtr();
void CreateLightManager();
void DestroyLightManager();



// Registers the class with its start-up (the three managers, the older field names, the
// active-scene-changed apply) and clean-up.
void RegisterRenderSettingsClassCallbacks();
