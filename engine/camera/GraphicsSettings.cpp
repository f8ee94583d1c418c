/*
 * Stores which shader and mode each engine-drawn effect uses, along with the per-tier switches,
 * and turns an entry into a usable material. Transfer defines the serialised layout, and the
 * getters map effect types and tier indices onto the members. PrepareBuiltinShaderMaterial works
 * on an entry and a material slot owned by the caller, so effects such as the lens flares keep
 * their own material between frames. Warm-up depends on a handler that must be installed
 * beforehand.
 */
#include "engine/camera/GraphicsSettings.h"

#include <string>

#include "engine/camera/RenderManager.h"
#include "engine/core/utilities/Logging.h"
#include "engine/gfx/GraphicsCaps.h"
#include "engine/objects/ObjectTransfer.h"
#include "engine/objects/PPtrTransfer.h"
#include "engine/shaders/Material.h"
#include "engine/shaders/Shader.h"
#include "engine/shaders/ShaderRuntime.h"

TORVO_IMPLEMENT_CLASS(GraphicsSettings, "GraphicsSettings")

namespace
{
// While this is null, WarmupPreloadedShaders still resolves its collections but warms none of
// them.
ShaderVariantWarmUpHandler g_WarmUpHandler = nullptr;
} // namespace

template <class TransferFunction> void BuiltinShaderSettings::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(m_Mode, "m_Mode");
    transfer.Transfer(m_Shader, "m_Shader");
}

template <class TransferFunction> void PlatformShaderSettings::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(useCascadedShadowMaps, "useCascadedShadowMaps");
    // The single bool leaves the stream off its alignment; this pads it before the next field
    // follows.
    transfer.Align();
}

// The names and the order of these calls form the stored layout, so renaming or moving one changes
// how existing data is read. The base class's fields come first.
template <class TransferFunction> void GraphicsSettings::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(7);
    transfer.Transfer(m_Deferred, "m_Deferred");
    transfer.Transfer(m_DeferredReflections, "m_DeferredReflections");
    transfer.Transfer(m_ScreenSpaceShadows, "m_ScreenSpaceShadows");
    transfer.Transfer(m_LegacyDeferred, "m_LegacyDeferred");
    transfer.Transfer(m_DepthNormals, "m_DepthNormals");
    transfer.Transfer(m_MotionVectors, "m_MotionVectors");
    transfer.Transfer(m_LightHalo, "m_LightHalo");
    transfer.Transfer(m_LensFlare, "m_LensFlare");
    transfer.Transfer(m_AlwaysIncludedShaders, "m_AlwaysIncludedShaders");
    transfer.Transfer(m_PreloadedShaders, "m_PreloadedShaders");
    transfer.Transfer(m_SpritesDefaultMaterial, "m_SpritesDefaultMaterial");
    transfer.Transfer(m_ShaderSettings_Tier1, "m_ShaderSettings_Tier1");
    transfer.Transfer(m_ShaderSettings_Tier2, "m_ShaderSettings_Tier2");
    transfer.Transfer(m_ShaderSettings_Tier3, "m_ShaderSettings_Tier3");
}

TORVO_IMPLEMENT_OBJECT_SERIALIZE(GraphicsSettings)

void GraphicsSettings::Reset()
{
    Super::Reset();
    for (BuiltinShaderSettings* entry : {&m_Deferred, &m_DeferredReflections, &m_ScreenSpaceShadows, &m_LegacyDeferred,
                                         &m_DepthNormals, &m_MotionVectors, &m_LightHalo, &m_LensFlare})
        entry->m_Mode = 1;
    m_ShaderSettings_Tier1.useCascadedShadowMaps = false;
    m_ShaderSettings_Tier2.useCascadedShadowMaps = false;
    m_ShaderSettings_Tier3.useCascadedShadowMaps = false;
}

BuiltinShaderSettings& GraphicsSettings::GetBuiltinShaderSettings(int32_t type)
{
    // Type 7 has no enumerator, so it reaches the default along with 0 and unknown values. The
    // caller therefore gets a valid reference for any number.
    switch (type)
    {
    case kBuiltinShaderDeferredReflections:
        return m_DeferredReflections;
    case kBuiltinShaderLegacyDeferred:
        return m_LegacyDeferred;
    case kBuiltinShaderScreenSpaceShadows:
        return m_ScreenSpaceShadows;
    case kBuiltinShaderDepthNormals:
        return m_DepthNormals;
    case kBuiltinShaderLightHalo:
        return m_LightHalo;
    case kBuiltinShaderLensFlare:
        return m_LensFlare;
    case kBuiltinShaderMotionVectors:
        return m_MotionVectors;
    default:
        return m_Deferred;
    }
}

const PlatformShaderSettings& GraphicsSettings::GetTierSettings(int32_t tier) const
{
    // Out-of-range tiers fall to the nearest end: -1 reads the first entry and 5 reads the third.
    return tier <= 0 ? m_ShaderSettings_Tier1 : tier == 1 ? m_ShaderSettings_Tier2 : m_ShaderSettings_Tier3;
}

PlatformShaderSettings& GraphicsSettings::GetTierSettingsForEdit(int32_t tier)
{
    // Reuses the clamping of the const getter. Casting the const away is allowed because this
    // method is itself called on a non-const object.
    return const_cast<PlatformShaderSettings&>(GetTierSettings(tier));
}

void GraphicsSettings::WarmupPreloadedShaders()
{
    for (const VariantCollectionObjectRef& entry : m_PreloadedShaders)
    {
        // A null reference gives nothing; others resolve through the instance-ID map or a load.
        Object* collection = entry.ref.GetInstanceID() != 0 ? DereferencePPtr(entry.ref.GetInstanceID()) : nullptr;
        // The handler is tested after the lookup, so a collection may be loaded by this loop even
        // when there is nothing to warm it up.
        if (collection != nullptr && g_WarmUpHandler != nullptr)
            g_WarmUpHandler(*collection);
    }
}

// The shader-variant collection's warm-up, installed by the player's graphics start.
void SetShaderVariantWarmUpHandler(ShaderVariantWarmUpHandler handler)
{
    g_WarmUpHandler = handler;
}

GraphicsSettings* GetGraphicsSettingsPtr()
{
    return dynamic_instanceID_cast<GraphicsSettings>(GetManagerFromContext(kGraphicsSettings));
}

bool UsesCascadedShadowMaps()
{
    const GraphicsSettings* settings = GetGraphicsSettingsPtr();
    // Without a settings object the answer is false, and the tier is not looked up.
    return settings != nullptr &&
           settings->GetTierSettings(GetGraphicsCaps().activeTier).useCascadedShadowMaps;
}

void RegisterGraphicsSettingsClassCallbacks()
{
    // The class initialisation and clean-up create and destroy the render manager, which makes its
    // renderer scene and then the halo manager, and destroys the halo manager first.
    RegisterClassCallbacks(GraphicsSettings::kClassID, &GraphicsSettings::RegisterClassInfoStatic,
                           &RenderManager::Create, nullptr, &RenderManager::Destroy);
}

// The slot is a reference to the caller's pointer and is written only when a new material is made.
// On the null returns it keeps its value, so the caller must use the result, not the slot, to
// decide whether it can draw.
Material* PrepareBuiltinShaderMaterial(const BuiltinShaderSettings& entry, Material*& slot, int32_t minimumPasses,
                                       uint32_t hideFlags)
{
    const int32_t shaderID = entry.m_Shader.ref.GetInstanceID();
    Shader* shader = shaderID != 0 ? dynamic_instanceID_cast<Shader>(DereferencePPtr(shaderID)) : nullptr;
    if (shader == nullptr)
        return nullptr;
    Tintwork::RuntimeShader* parsed = shader->GetParsedShader();
    // The order of the tests matters: the sub-shader count is checked before the active sub-shader
    // is asked for its passes. The lens flares ask for 1 pass, so a shader with none ends here
    // with the error.
    if (parsed == nullptr || parsed->GetSubShaderCount() == 0 ||
        parsed->GetActiveSubShader().GetPassCount() < minimumPasses)
    {
        const std::string message =
            "This custom render path shader needs to have at least " + std::to_string(minimumPasses) + " passes.";
        ReportLogEntry(message, __LINE__, kLogModeError, shader->GetInstanceID());
        return nullptr;
    }
    if (slot != nullptr)
    {
        // The shader is assigned only when it differs, so repeated calls with unchanged settings
        // leave the material alone. The hideFlags argument plays no part for an existing material;
        // it counts only at creation.
        if (slot->GetShader() != shader)
            slot->SetShader(shader);
        return slot;
    }
    // A hidden, unsaved material (61) belongs to the engine: the stop destroys it with the other built-in
    // materials, and the next use makes it again.
    slot = hideFlags == 61 ? CreateBuiltinMaterial(shader) : Material::CreateMaterial(shader, hideFlags);
    return slot;
}
