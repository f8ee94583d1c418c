#pragma once
// Material (class 21): a shader together with the values of its properties. The authored values live in
// the saved properties (gamma space, stored in files); the sheet built from the shader's defaults and
// the saved values, the keyword set, the tags and the two hashes live in a reference-counted
// SharedMaterialData that the material copies before every change whenever another holder has it, so
// render loops keep a consistent snapshot.
#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/utilities/ThreadSharedObject.h"
#include "engine/objects/NamedObject.h"
#include "engine/objects/PPtr.h"
#include "engine/shaders/FastPropertyName.h"
#include "engine/shaders/ShaderKeywords.h"
#include "engine/shaders/ShaderPropertySheet.h"

class Shader;
class GfxDevice;
namespace Tintwork
{
class Pass;
struct ChannelAssignment;
} // namespace Tintwork

// The keyword set and property sheet in force for every draw (the material's keywords are added to it
// while a pass is applied).
struct GlobalShaderState
{
    ShaderKeywordSet keywords;
    ShaderPropertySheet properties;
};
GlobalShaderState& GetGlobalShaderState();
using GlobalPassState = GlobalShaderState;

// The quality switches a pass can depend on, as the current quality level has them. The quality settings
// install the query that reads their current level; without one every switch counts as on.
struct PassQualitySwitches
{
    bool softVegetation = true;
};
typedef PassQualitySwitches (*PassQualitySwitchesQuery)();
void SetPassQualitySwitchesQuery(PassQualitySwitchesQuery query);
PassQualitySwitches GetPassQualitySwitches();

struct TorvoColor
{
    float r = 0, g = 0, b = 0, a = 0;
    static const char* GetTypeString() { return "ColorRGBA"; }
    static constexpr bool MightContainPPtr() { return false; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer);
};

struct TorvoTexEnv
{
    float scale[2] = {1, 1};
    float offset[2] = {0, 0};
    int32_t texture = 0; // instance ID of a Texture
    static const char* GetTypeString() { return "TorvoTexEnv"; }
    static constexpr bool MightContainPPtr() { return true; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer);
};

// The saved properties: textures, floats and colours keyed by property name.
struct TorvoPropertySheet
{
    std::map<FastPropertyName, TorvoTexEnv> m_TexEnvs;
    std::map<FastPropertyName, float> m_Floats;
    std::map<FastPropertyName, TorvoColor> m_Colors;

    static const char* GetTypeString() { return "TorvoPropertySheet"; }
    static constexpr bool MightContainPPtr() { return true; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer);
    // Adds the other's entries whose names are absent; never overwrites.
    void AddMissingFrom(const TorvoPropertySheet& other);
    void Assign(const TorvoPropertySheet& other) { *this = other; }
    void Clear();
};

class SharedMaterialData : public ThreadSharedObject
{
public:
    enum Flags : uint8_t
    {
        kBuilt = 1,
        kStateDirty = 2
    };

    SharedMaterialData() = default;
    SharedMaterialData(const SharedMaterialData& other);
    ~SharedMaterialData() override = default;

    // Applies pass `passIndex` of `subShader` of the record's shader with the record's sheet and state
    // key; with `addKeywords` the record's keywords join the global ones for the draw; with
    // `applyStencil` the pass's stencil state is set on the device (otherwise only its reference bits).
    // Null when the pass does not exist.
    const Tintwork::ChannelAssignment* ApplyPass(int32_t passIndex, int32_t subShader,
                                                 GlobalShaderState& state, bool addKeywords,
                                                 bool applyStencil = false) const;

    Shader* shader = nullptr;
    ShaderPropertySheet properties;
    ShaderKeywordSet keywords;
    uint32_t shadowCasterHash = 0;
    uint32_t stateKey = 0;
    uint8_t flags = 0;
    int32_t ownerID = 0;
    std::vector<std::pair<int32_t, int32_t>> tags; // (name ID, value ID), sorted by name ID
};

class Material : public NamedObject
{
    TORVO_DECLARE_CLASS(Material, NamedObject, 21)
    TORVO_DECLARE_OBJECT_SERIALIZE()

public:
    Material(MemoryLabel label, CreationRegistration mode);
    ~Material() override;

    void CleanupBeforeDestroy() override;
    void AfterLoad(int32_t awakeMode) override;
    // Reset empties the saved properties and rebuilds for the current shader.
    void Reset() override;
    // Clears the built sheet and the saved properties, then builds for `shader` (none: the error shader;
    // nothing is built when there is no error shader either).
    void ResetToShader(Shader* shader);

    static Material* CreateEmpty();
    static Material* CreateMaterial(Shader* shader, uint32_t hideFlags);

    // The shader, or the error shader when there is none.
    Shader* GetShader() const;
    void SetShader(Shader* shader);
    int32_t GetShaderInstanceID() const { return m_Shader.GetInstanceID(); }

    void SetColor(FastPropertyName name, const float color[4]);
    // One component (0..3 for r, g, b, a) of a colour: the saved entry's when there is one, and the built
    // sheet's (a new vector starts at (0, 0, 0, 0)).
    void SetColorComponent(FastPropertyName name, int32_t component, float value);
    // (0, 0, 0, 0) when the sheet has no such vector.
    void GetColor(FastPropertyName name, float out[4]);
    void SetFloat(FastPropertyName name, float value);
    float GetFloat(FastPropertyName name);
    void SetMatrix(FastPropertyName name, const float value[16]);
    void SetTexture(FastPropertyName name, int32_t textureInstanceID);
    bool HasProperty(FastPropertyName name);
    // The texture of a texture property (instance ID, 0 for none) and its scale (x, y) and offset (z, w):
    // the built sheet's "<name>_ST" when the sheet has the texture, else the saved entry's, else
    // (1, 1, 0, 0).
    int32_t GetTextureID(FastPropertyName name);
    void GetTextureScaleAndOffset(FastPropertyName name, float out[4]);
    // Scale and offset together, into the saved entry when there is one and the built sheet's
    // "<name>_ST" (added when absent); in the sheet a scale near (1, 1) or an offset near (0, 0) is
    // snapped to it. SetTexture likewise changes only an existing saved entry.
    void SetTextureScaleOffset(FastPropertyName name, const float scale[2], const float offset[2]);
    // One component of the pair (0, 1 scale x, y; 2, 3 offset x, y); others are ignored.
    void SetTextureScaleOffsetComponent(FastPropertyName name, int32_t component, float value);
    // Each keeps the other half of the pair.
    void SetTextureOffset(FastPropertyName name, const float offset[2]);
    void SetTextureScale(FastPropertyName name, const float scale[2]);

    // Applies pass `passIndex` of sub-shader `subShader`; null (with an error) for a pass or sub-shader
    // out of range. With `applyStencil` the pass's stencil state goes to the device too (the canvas's
    // draws, whose masks write and test the stencil through their materials).
    const Tintwork::ChannelAssignment* SetPass(int32_t passIndex, GlobalShaderState& state,
                                               int32_t subShader = 0, bool applyStencil = false);
    int32_t GetPassCount() const;
    // False for a pass of sub-shader 0 flagged as needing a quality switch that the current quality level
    // has off (soft vegetation); true otherwise, also for a pass out of range (the caller checks those).
    bool ShouldRenderPass(int32_t passIndex) const;
    int32_t GetRenderQueue() const;
    void SetRenderQueue(int32_t queue) { m_CustomRenderQueue = queue; }
    int32_t GetCustomRenderQueue() const { return m_CustomRenderQueue; }

    void EnableKeyword(const std::string& name);
    void DisableKeyword(const std::string& name);
    const std::string& GetShaderKeywords() const { return m_ShaderKeywords; }
    void SetShaderKeywords(const std::string& text);
    ShaderKeywordSet GetKeywordSet();

    void SetTag(const std::string& name, const std::string& value);
    // The tag's value text, empty when absent.
    std::string GetTag(const std::string& name);

    // A counted reference to the built record with fresh hashes (release it with kMemMaterial).
    SharedMaterialData* AcquireSharedData();
    // The same only when built and not dirty; otherwise null.
    SharedMaterialData* AcquireSharedDataIfReady();
    SharedMaterialData* AcquireSharedMaterialData() { return AcquireSharedData(); }
    SharedMaterialData* AcquireSharedMaterialDataFromJob() { return AcquireSharedDataIfReady(); }

    void EnsureBuilt();
    void BuildProperties();
    void ComputeHashes();
    void UpdateHashes() { ComputeHashes(); }
    // Render state that names a property only the global sheet holds (ZTest [torvo_GUIZTestMode]) was
    // resolved when the hashes were computed: marks the state for recomputing when those values changed
    // since, so the next pass follows the global's current value.
    void RefreshGlobalRenderState();
    // Copies saved properties, sheet and settings from another material; the shader stays.
    void Assign(Material& source);
    void CopyPropertiesFromMaterial(Material& source) { Assign(source); }
    void CopyFrom(Material& source) { Assign(source); }
    void CopySettingsFrom(Material& source);
    // The renderer's own copy of `source` (the default "Standard" material for none), named with
    // " (Instance)" appended and made once per renderer: a source that already belongs to the renderer is
    // answered itself. Outside play mode it reports the leak unless flags bit 0 is set.
    static Material* GetInstantiatedMaterial(Material* source, const Object& renderer, uint32_t flags = 0);
    static Material* InstantiateForRenderer(Material* source, const Object& renderer, uint32_t flags = 0)
    {
        return GetInstantiatedMaterial(source, renderer, flags);
    }
    // The renderer whose copy this material is; 0 for a material of its own.
    int32_t GetInstanceOwner() const { return m_InstanceOwner; }
    // Frees the built sheet (before the shaders go at shutdown).
    void ClearPropertySheet();

    TorvoPropertySheet& GetSavedProperties() { return m_SavedProperties; }
    const ShaderPropertySheet* GetBuiltSheet() const
    {
        return m_Shared != nullptr ? &m_Shared->properties : nullptr;
    }
    const SharedMaterialData* PeekSharedData() const { return m_Shared; }
    uint32_t m_LightmapFlags = 5;

private:
    SharedMaterialData& Shared();
    void MakeSharedDataExclusive();
    void ApplyShaderChange();
    bool AddMissingSavedProperties(const ShaderPropertySheet& defaults);
    void ApplySavedProperties(ShaderPropertySheet& sheet);
    void OnPropertyChanged(FastPropertyName name);
    void SetTagIDs(int32_t nameID, int32_t valueID);
    void UpdateKeywordText();
    Shader* ResolveShader() const;

    PPtr<Shader> m_Shader;
    int32_t m_CustomRenderQueue = -1;
    TorvoPropertySheet m_SavedProperties;
    std::string m_ShaderKeywords;
    SharedMaterialData* m_Shared = nullptr;
    int32_t m_InstanceOwner = 0;
};

// The built-in material without a shader (built from the error shader), made on first use.
Material* GetDefaultMaterial();
inline Material* GetPlaceholderMaterial()
{
    return GetDefaultMaterial();
}

// The built-in material over the "Standard" shader (the error shader when none is mapped), made on first use.
Material* GetDefaultStandardMaterial();

// The built-in material over "Hidden/Internal-StencilWrite" (the error shader when none is mapped), made on
// first use with hide flags 61.
Material* GetStencilWriteMaterial();

// A hidden material over `shader` (hide flags 61) that belongs to the engine, as the three above do: the
// module that uses it caches it by instance ID, and the stop destroys it with them.
Material* CreateBuiltinMaterial(Shader* shader);

// Destroys the three built-in materials above and those made by `CreateBuiltinMaterial`. They are made at
// run time with hide flags that keep them loaded, so the object cleanup leaves them, and their shaders may
// go at the stop: the engine's stop destroys them, and the next use makes them again.
void DestroyBuiltinMaterials();

// Fills the render-node material entry points with the material code: nodes then hold counted
// references to the materials' shared data and to the renderers' property sheets. Start-up installs them
// with the shader system.
struct RenderNodeMaterialHooks;
void FillRenderNodeMaterialHooks(RenderNodeMaterialHooks& hooks);

// A material keeps its textures by instance ID; its property sheet holds the device texture of each, with
// the texture's texel size and HDR decode values. The texture classes install the mapping when they
// register: it fills `info` and answers false for an ID that names no texture.
struct ShaderTextureInfo;
typedef bool (*MaterialTextureResolver)(int32_t textureInstanceID, ShaderTextureInfo& info);
void SetMaterialTextureResolver(MaterialTextureResolver resolver);
// The installed resolver's answer for a texture instance ID; false when none is installed or the ID names
// no texture.
bool ResolveMaterialTexture(int32_t textureInstanceID, ShaderTextureInfo& info);

void RegisterShadersClassCallbacks();
