#pragma once
// GraphicsSettings: the project-wide graphics manager in context slot 6: the shader of each
// engine-drawn effect with its mode, the always-included shaders, the shader-variant collections
// warmed up at graphics start, the default sprite material and the per-tier shader settings.
#include <cstdint>
#include <vector>

#include "engine/objects/GameManager.h"
#include "engine/objects/PPtr.h"

// An object reference stored under the type name of the class it points to. Used where that class
// is not registered in this build yet (shaders, shader-variant collections).
struct ShaderObjectRef
{
    PPtr<Object> ref;
    static const char* GetTypeString() { return "PPtr<Shader>"; }
    static constexpr bool MightContainPPtr() { return true; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer) { ref.Transfer(transfer); }
};
struct VariantCollectionObjectRef
{
    PPtr<Object> ref;
    static const char* GetTypeString() { return "PPtr<ShaderVariantCollection>"; }
    static constexpr bool MightContainPPtr() { return true; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer) { ref.Transfer(transfer); }
};
struct MaterialObjectRef
{
    PPtr<Object> ref;
    static const char* GetTypeString() { return "PPtr<Material>"; }
    static constexpr bool MightContainPPtr() { return true; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer) { ref.Transfer(transfer); }
};

struct BuiltinShaderSettings
{
    // 0 switches the effect off where the effect consults the mode.
    int32_t m_Mode = 1;
    ShaderObjectRef m_Shader;
    static const char* GetTypeString() { return "BuiltinShaderSettings"; }
    static constexpr bool MightContainPPtr() { return true; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer);
};

struct PlatformShaderSettings
{
    bool useCascadedShadowMaps = false;
    static const char* GetTypeString() { return "PlatformShaderSettings"; }
    static constexpr bool MightContainPPtr() { return false; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer);
};

enum BuiltinShaderType : int32_t
{
    kBuiltinShaderDeferred = 0,
    kBuiltinShaderDeferredReflections = 1,
    kBuiltinShaderLegacyDeferred = 2,
    kBuiltinShaderScreenSpaceShadows = 3,
    kBuiltinShaderDepthNormals = 4,
    kBuiltinShaderLightHalo = 5,
    kBuiltinShaderLensFlare = 6,
    kBuiltinShaderMotionVectors = 8,
};

// Warms up one shader-variant collection; installed by the player's graphics start.
typedef void (*ShaderVariantWarmUpHandler)(Object& collection);
void SetShaderVariantWarmUpHandler(ShaderVariantWarmUpHandler handler);

class GraphicsSettings : public GlobalGameManager
{
    TORVO_DECLARE_CLASS(GraphicsSettings, GlobalGameManager, 30)
    TORVO_DECLARE_OBJECT_SERIALIZE()

public:
    GraphicsSettings(MemoryLabel label, CreationRegistration mode) : GlobalGameManager(label, mode) {}
    ~GraphicsSettings() override {}

    // Sets the eight modes to 1 and the tier flags to false; references and lists stay.
    void Reset() override;

    // Any type other than the eight listed selects the deferred entry.
    BuiltinShaderSettings& GetBuiltinShaderSettings(int32_t type);
    PPtr<Object> GetSpritesDefaultMaterial() const { return m_SpritesDefaultMaterial.ref; }
    // The tier settings for graphics tier index 0, 1 or 2 (others clamp).
    const PlatformShaderSettings& GetTierSettings(int32_t tier) const;

    // Resolves each preloaded collection in list order and asks the handler to warm it up.
    void WarmupPreloadedShaders();

    std::vector<ShaderObjectRef>& GetAlwaysIncludedShaders() { return m_AlwaysIncludedShaders; }
    std::vector<VariantCollectionObjectRef>& GetPreloadedShaders() { return m_PreloadedShaders; }
    void SetSpritesDefaultMaterial(PPtr<Object> material) { m_SpritesDefaultMaterial.ref = material; }
    PlatformShaderSettings& GetTierSettingsForEdit(int32_t tier);

private:
    BuiltinShaderSettings m_Deferred;
    BuiltinShaderSettings m_DeferredReflections;
    BuiltinShaderSettings m_ScreenSpaceShadows;
    BuiltinShaderSettings m_LegacyDeferred;
    BuiltinShaderSettings m_DepthNormals;
    BuiltinShaderSettings m_MotionVectors;
    BuiltinShaderSettings m_LightHalo;
    BuiltinShaderSettings m_LensFlare;
    std::vector<ShaderObjectRef> m_AlwaysIncludedShaders;
    std::vector<VariantCollectionObjectRef> m_PreloadedShaders;
    MaterialObjectRef m_SpritesDefaultMaterial;
    PlatformShaderSettings m_ShaderSettings_Tier1;
    PlatformShaderSettings m_ShaderSettings_Tier2;
    PlatformShaderSettings m_ShaderSettings_Tier3;
};

GraphicsSettings* GetGraphicsSettingsPtr();
// The current tier's cascaded shadow maps switch: the graphics settings' tier entry that the device's
// tier index (GraphicsCaps::activeTier) picks.
bool UsesCascadedShadowMaps();

class Material;
// The material of a built-in effect, kept in the caller's slot and built from the entry's shader: null
// when the shader does not resolve or has fewer than `minimumPasses` passes (with an error); the slot's
// material is given the entry's shader when it has another, or a new one is made.
Material* PrepareBuiltinShaderMaterial(const BuiltinShaderSettings& entry, Material*& slot, int32_t minimumPasses,
                                       uint32_t hideFlags);

void RegisterGraphicsSettingsClassCallbacks();
