/*
 * Keeps a material's values in two forms and turns them into the state a draw uses. The saved
 * properties, keyword text and queue are what is stored; the reference-counted SharedMaterialData
 * holds the built property sheet, keyword set, tags and hashes that rendering reads.
 * BuildProperties makes the second from the shader's defaults with the saved values laid on top,
 * and the setters then write to both. A record may be held by others at the same time, so code
 * that changes its contents first calls MakeSharedDataExclusive, which copies it when needed.
 * Changes that can affect render state raise kStateDirty, and SetPass or AcquireSharedData
 * recompute the hashes before the record is used.
 */
#include "engine/shaders/Material.h"
#include "engine/shaders/ShaderVariantCollectionAsset.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

#include "engine/core/utilities/Format.h"
#include "engine/core/utilities/Logging.h"
#include "engine/gfx/GfxDevice.h"
#include "engine/objects/ClassRegistry.h"
#include "engine/objects/ObjectTransfer.h"
#include "engine/objects/PPtrTransfer.h"
#include "engine/scripting/BehaviourModules.h"
#include "engine/scripting/ObjectReferenceTransfer.h"
#include "engine/serialize/MathSerializeTraits.h"
#include "engine/serialize/SerializeTraitsMap.h"
#include "engine/shaders/RenderNodeMaterial.h"
#include "engine/shaders/ScriptMapper.h"
#include "engine/shaders/Shader.h"
#include "engine/shaders/ShaderPropertySheet.h"
#include "engine/shaders/ShaderRuntime.h"
#include "engine/shaders/ShaderTags.h"

TORVO_IMPLEMENT_CLASS(Material, "Material")

namespace
{
// While this is null, ResolveMaterialTexture fails for each ID and slots are bound with texture 0
// and their default texture name.
MaterialTextureResolver s_TextureResolver = nullptr;

// Binds the texture of an instance ID to the sheet's slot `name` with its "_TexelSize" and "_HDR" values
// (the defaults when the ID names no texture). The slot keeps the dimension and default texture given.
void BindMaterialTexture(ShaderPropertySheet& sheet, FastPropertyName name, int32_t textureInstanceID,
                         int32_t dimension, int32_t defaultTextureName)
{
    ShaderTextureInfo info{};
    const bool found = ResolveMaterialTexture(textureInstanceID, info) && info.textureID != 0;
    if (found)
    {
        // The slot's dimension replaces the one the resolver reported, so the texture cannot
        // change what the shader declared.
        info.dimension = dimension;
        sheet.SetTextureWithInfo(name, &info);
    }
    else
        sheet.SetTextureWithInfo(name, nullptr);
    sheet.SetTexture(name, found ? info.textureID : 0u, dimension, defaultTextureName);
}
} // namespace

void SetMaterialTextureResolver(MaterialTextureResolver resolver)
{
    s_TextureResolver = resolver;
}

bool ResolveMaterialTexture(int32_t textureInstanceID, ShaderTextureInfo& info)
{
    // ID 0 means no texture and does not reach the resolver. On false, info may be unfilled and
    // must not be used.
    return textureInstanceID != 0 && s_TextureResolver != nullptr && s_TextureResolver(textureInstanceID, info);
}

namespace
{
Material* s_DefaultMaterial = nullptr;
Material* s_DefaultStandardMaterial = nullptr;
Material* s_StencilWriteMaterial = nullptr;
// The instance IDs of the materials `CreateBuiltinMaterial` made.
std::vector<int32_t> s_BuiltinMaterialIDs;

// Makes a record with default contents, or a copy of `from`. The memory carries the kMemMaterial
// label, and the Release calls on records in this code pass the same label.
SharedMaterialData* NewSharedData(const SharedMaterialData* from)
{
    void* memory = LabeledAllocate(sizeof(SharedMaterialData), 16, kMemMaterial, 0, "", __LINE__);
    return from != nullptr ? new (memory) SharedMaterialData(*from) : new (memory) SharedMaterialData();
}

constexpr uint32_t kTexEnvVectorMetaFlag = 0x200000;

// The texture of a saved texture property: an instance ID stored as a texture reference (the texture
// classes live above this module).
struct TextureReference
{
    int32_t instanceID = 0;
    static const char* GetTypeString() { return "PPtr<Texture>"; }
    static constexpr bool MightContainPPtr() { return true; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        ObjectReference::Transfer(instanceID, transfer);
    }
};

// Names without text compare as empty strings, so strcmp does not see a null pointer.
bool ByNameBytes(FastPropertyName a, FastPropertyName b)
{
    const char* x = a.GetName();
    const char* y = b.GetName();
    return std::strcmp(x != nullptr ? x : "", y != nullptr ? y : "") < 0; // strcmp compares unsigned bytes
}

// A map written in name-byte order (so the file does not depend on run-time name indices), read in
// stored order with a repeated name keeping its first value. The readers empty the map only when the
// stored data holds it: a type-tree read of data without the map keeps the material's own.
template <class TransferFunction, class Value>
void TransferSavedMap(TransferFunction& transfer, std::map<FastPropertyName, Value>& map, const char* name)
{
    if constexpr (TransferFunction::IsWriting())
    {
        // Sorting is done on a copy; the map keeps its own order, which its lookups depend on.
        std::vector<std::pair<FastPropertyName, Value>> sorted(map.begin(), map.end());
        std::stable_sort(sorted.begin(), sorted.end(),
                         [](const auto& a, const auto& b) { return ByNameBytes(a.first, b.first); });
        transfer.Transfer(sorted, name);
    }
    else
        transfer.Transfer(map, name);
}
} // namespace

GlobalShaderState& GetGlobalShaderState()
{
    static GlobalShaderState s_State;
    return s_State;
}

template <class TransferFunction> void TorvoColor::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(r, "r");
    transfer.Transfer(g, "g");
    transfer.Transfer(b, "b");
    transfer.Transfer(a, "a");
}

template <class TransferFunction> void TorvoTexEnv::Transfer(TransferFunction& transfer)
{
    // The ID travels as an object reference, not as a plain number, so a transfer can replace it;
    // the result is taken back afterwards for reading and remapping alike.
    TextureReference ref{texture};
    transfer.Transfer(ref, "m_Texture");
    texture = ref.instanceID;
    if constexpr (!TransferFunction::IsRemapPPtrTransfer())
    {
        // Scale and offset are stored as two-float vectors, marked with the compact-pair meta flag.
        Vector2f s(scale[0], scale[1]), o(offset[0], offset[1]);
        transfer.Transfer(s, "m_Scale", kTexEnvVectorMetaFlag);
        transfer.Transfer(o, "m_Offset", kTexEnvVectorMetaFlag);
        // Copied back for the readers' sake; when writing, this stores the same values again.
        scale[0] = s.x;
        scale[1] = s.y;
        offset[0] = o.x;
        offset[1] = o.y;
    }
}

template <class TransferFunction> void TorvoPropertySheet::Transfer(TransferFunction& transfer)
{
    transfer.SetVersion(2);
    if constexpr (TransferFunction::IsRemapPPtrTransfer())
    {
        // Remapping visits only the texture references, in place. Names, floats and colors hold no
        // references.
        for (auto& [name, env] : m_TexEnvs)
            env.Transfer(transfer);
    }
    else
    {
        TransferSavedMap(transfer, m_TexEnvs, "m_TexEnvs");
        TransferSavedMap(transfer, m_Floats, "m_Floats");
        TransferSavedMap(transfer, m_Colors, "m_Colors");
    }
}

// A map insert leaves existing keys alone, so this sheet's own values win: with _Gloss at 0.2 here
// and 0.8 in `other`, 0.2 stays.
void TorvoPropertySheet::AddMissingFrom(const TorvoPropertySheet& other)
{
    m_TexEnvs.insert(other.m_TexEnvs.begin(), other.m_TexEnvs.end());
    m_Floats.insert(other.m_Floats.begin(), other.m_Floats.end());
    m_Colors.insert(other.m_Colors.begin(), other.m_Colors.end());
}

void TorvoPropertySheet::Clear()
{
    m_TexEnvs.clear();
    m_Floats.clear();
    m_Colors.clear();
}

// The base is default-constructed, not copied, so the new record does not take over the holders of
// the old one. A field added to the record must be added to this list too, or copies lose it.
SharedMaterialData::SharedMaterialData(const SharedMaterialData& other)
    : ThreadSharedObject(), shader(other.shader), properties(other.properties), keywords(other.keywords),
      shadowCasterHash(other.shadowCasterHash), stateKey(other.stateKey), flags(other.flags),
      ownerID(other.ownerID), tags(other.tags)
{
}

// Works from the record alone, without its Material, so a holder of a reference can apply a pass.
// Answers null when there is no shader, device or parsed shader, or when either index is out of
// range. The state key must be current: this method does not look at kStateDirty.
const Tintwork::ChannelAssignment* SharedMaterialData::ApplyPass(int32_t passIndex, int32_t subShader,
                                                                 GlobalShaderState& state,
                                                                 bool addKeywords, bool applyStencil) const
{
    if (shader == nullptr || !IsGfxDevice())
        return nullptr;
    Tintwork::RuntimeShader* parsed = shader->GetParsedShader();
    if (parsed == nullptr || subShader < 0 || subShader >= parsed->GetSubShaderCount())
        return nullptr;
    Tintwork::SubShader& sub = parsed->GetSubShader(subShader);
    if (passIndex < 0 || passIndex >= sub.GetPassCount())
        return nullptr;
    Tintwork::DrawContext context;
    context.keywords = state.keywords;
    if (addKeywords)
    {
        // Keywords are the union of global and material ones: global bits 0101 with material bits
        // 0011 give 0111. A material can therefore add a keyword but not switch off a global one.
        // The union is made in the local context, so the global state stays as it was.
        context.keywords.bits[0] |= keywords.bits[0];
        context.keywords.bits[1] |= keywords.bits[1];
    }
    context.globals = &state.properties;
    context.applyStencil = applyStencil;
    Tintwork::SubProgram* chosen[Tintwork::kStageCount] = {};
    GfxDevice& device = GetGfxDevice();
    const Tintwork::ChannelAssignment* applied = Tintwork::Pass::ApplyPass(
        *sub.GetPass(passIndex), stateKey, &properties, context, shader->GetInstanceID(), nullptr, chosen, device);
    // Every pass applied for a material counts, as the render loops' batcher counts its own: image-filter
    // blits, GUI and canvas draws, skies, lights' volumes, command buffers.
    if (applied != nullptr)
        device.GetFrameStats().GetDrawCounters().setPassCalls++;
    return applied;
}

Material::Material(MemoryLabel label, CreationRegistration mode) : NamedObject(label, mode) {}

// The default pointers are cleared when their material dies by whatever route, so that the getters
// make a new one and do not return a dangling pointer.
Material::~Material()
{
    if (m_Shared != nullptr)
        m_Shared->Release(kMemMaterial);
    if (s_DefaultMaterial == this)
        s_DefaultMaterial = nullptr;
    if (s_DefaultStandardMaterial == this)
        s_DefaultStandardMaterial = nullptr;
    if (s_StencilWriteMaterial == this)
        s_StencilWriteMaterial = nullptr;
}

void Material::CleanupBeforeDestroy()
{
    if (m_Shared != nullptr)
    {
        // The built flag is cleared only when nobody else holds the record; other holders still
        // need it as it is.
        if (m_Shared->IsSoleHolder())
            m_Shared->flags &= ~SharedMaterialData::kBuilt;
        m_Shared->Release(kMemMaterial);
        // Cleared so that the destructor does not release the same reference again.
        m_Shared = nullptr;
    }
}

// Creates the record on first use, so callers can dereference the result. It may still be shared
// with other holders: writers call MakeSharedDataExclusive next.
SharedMaterialData& Material::Shared()
{
    if (m_Shared == nullptr)
        m_Shared = NewSharedData(nullptr);
    return *m_Shared;
}

// Copy-on-write: when someone else holds the record, this material moves to a copy and the others
// keep the old contents unchanged. m_Shared may point elsewhere afterwards, so references into the
// record must be taken after this call. It does nothing when there is no record.
void Material::MakeSharedDataExclusive()
{
    if (m_Shared == nullptr || m_Shared->IsSoleHolder())
        return;
    // The copy is made before the release, because the other holders may have let go meanwhile and
    // this release could then be the last one.
    SharedMaterialData* copy = NewSharedData(m_Shared);
    m_Shared->Release(kMemMaterial);
    m_Shared = copy;
}

// The material's own shader, or null. GetShader differs in that it falls back to the error shader;
// code that must tell the two cases apart uses this one.
Shader* Material::ResolveShader() const
{
    return m_Shader;
}

Shader* Material::GetShader() const
{
    Shader* shader = m_Shader;
    return shader != nullptr ? shader : Shader::GetErrorShader();
}

// Rebuilds the run-time record from what was stored: the keyword set from its text, the sheet from
// the saved properties.
void Material::AfterLoad(int32_t awakeMode)
{
    NamedObject::AfterLoad(awakeMode);
    Shared();
    MakeSharedDataExclusive();
    m_Shared->keywords = ShaderKeywords::ParseKeywordSet(m_ShaderKeywords);
    m_Shared->properties.Clear();
    // BuildProperties leaves early when the shader is not parsed yet. With the flag cleared, a
    // later EnsureBuilt tries again.
    m_Shared->flags &= ~SharedMaterialData::kBuilt;
    BuildProperties();
}

void Material::Reset()
{
    NamedObject::Reset();
    ResetToShader(m_Shader);
}

// Drops the saved values as well as the built sheet, unlike SetShader, so the next build starts
// from the shader's defaults. The build takes its shader from GetShader; Reset passes m_Shader,
// which keeps the two in agreement.
void Material::ResetToShader(Shader* shader)
{
    Shared();
    MakeSharedDataExclusive();
    m_Shared->properties.Clear();
    m_Shared->flags &= ~SharedMaterialData::kBuilt;
    m_SavedProperties.Clear();
    m_Shared->shader = shader;
    // With neither a shader nor an error shader there is nothing to build from, and the material
    // stays unbuilt.
    if (shader == nullptr && Shader::GetErrorShader() == nullptr)
        return;
    ApplyShaderChange();
}

// Runs the steps a loaded object goes through, so the material is usable at once; without a shader
// of its own it is built from the error shader when there is one.
Material* Material::CreateEmpty()
{
    Material* material =
        static_cast<Material*>(Object::CreateByClassId(kClassID, 0, kMemBaseObject, kRegisterNow));
    if (material == nullptr)
        return nullptr;
    material->Reset();
    material->AfterLoad(4);
    return material;
}

// With a null shader the material keeps its name and draws with the error shader.
Material* Material::CreateMaterial(Shader* shader, uint32_t hideFlags)
{
    Material* material = CreateEmpty();
    if (material == nullptr)
        return nullptr;
    material->SetHideFlags(hideFlags);
    if (shader != nullptr)
        material->SetName(shader->GetName());
    material->m_Shader = shader;
    material->MakeSharedDataExclusive();
    material->Shared().shader = shader;
    // CreateEmpty already built a sheet before the shader was known, so it has to be built once
    // more.
    material->BuildProperties();
    return material;
}

// Saved values survive the change. A saved _Gloss of 0.3 is ignored while the new shader lacks
// that property, and applies again when a shader that declares it returns.
void Material::SetShader(Shader* shader)
{
    m_Shader = shader;
    ApplyShaderChange();
}

void Material::ApplyShaderChange()
{
    // Overrides chosen for the old shader do not carry over: -1 lets the shader's queue count
    // again, and the empty value removes the RenderType tag.
    m_CustomRenderQueue = -1;
    SetTag("RenderType", "");
    Shared();
    MakeSharedDataExclusive();
    m_Shared->keywords = ShaderKeywords::ParseKeywordSet(m_ShaderKeywords);
    BuildProperties();
}

// The accessors call this before they touch values. If the shader has no parsed form the build
// does nothing, so the material stays unbuilt and the next call tries again.
void Material::EnsureBuilt()
{
    if (m_Shared == nullptr || (m_Shared->flags & SharedMaterialData::kBuilt) == 0 ||
        m_Shared->shader == nullptr)
        BuildProperties();
}

// Order matters here: the defaults replace the whole sheet, the saved properties gain the entries
// they lack, and then the saved values go on top. A value that lives in the sheet alone, such as
// one set for an undeclared name, does not survive this.
void Material::BuildProperties()
{
    Shader* shader = GetShader();
    if (shader == nullptr || shader->GetParsedShader() == nullptr)
        return;
    Shared();
    // The whole sheet is about to be replaced, which other holders of the record must not see.
    MakeSharedDataExclusive();
    const Tintwork::RuntimeShader* parsed = shader->GetParsedShader();
    if (parsed->defaultProperties != nullptr)
    {
        m_Shared->properties = *parsed->defaultProperties;
        AddMissingSavedProperties(*parsed->defaultProperties);
    }
    else
        m_Shared->properties.Clear();
    ApplySavedProperties(m_Shared->properties);
    m_Shared->shader = shader;
    // Set before ComputeHashes, which leaves both hashes at 0 for a record that is not built.
    m_Shared->flags |= SharedMaterialData::kBuilt;
    m_Shared->ownerID = GetInstanceID();
    ComputeHashes();
}

// Gives the saved properties an entry for the floats, vectors and textures the defaults declare,
// keeping values already there; matrices and buffers have no saved form. The setters depend on
// this, since they update only saved entries that exist. Answers whether something was added.
bool Material::AddMissingSavedProperties(const ShaderPropertySheet& defaults)
{
    bool added = false;
    // The sheet keeps its entries grouped by kind, so one kind runs from its own start up to the
    // start of the next.
    for (int32_t i = defaults.GetKindStart(kShaderPropFloat); i < defaults.GetKindStart(kShaderPropFloat + 1);
         ++i)
    {
        const FastPropertyName name = defaults.GetName(i);
        float value = 0;
        if (m_SavedProperties.m_Floats.count(name) == 0 && defaults.GetFloat(name, value))
        {
            m_SavedProperties.m_Floats[name] = value;
            added = true;
        }
    }
    for (int32_t i = defaults.GetKindStart(kShaderPropVector);
         i < defaults.GetKindStart(kShaderPropVector + 1); ++i)
    {
        const FastPropertyName name = defaults.GetName(i);
        // Auxiliary vectors are left out of the saved colors.
        if ((defaults.GetDescriptor(i) & kShaderPropFlagAuxiliary) != 0 ||
            m_SavedProperties.m_Colors.count(name))
            continue;
        float v[4];
        if (defaults.GetVector(name, v))
        {
            m_SavedProperties.m_Colors[name] = TorvoColor{v[0], v[1], v[2], v[3]};
            added = true;
        }
    }
    for (int32_t i = defaults.GetKindStart(kShaderPropTexture);
         i < defaults.GetKindStart(kShaderPropTexture + 1); ++i)
    {
        const FastPropertyName name = defaults.GetName(i);
        if (m_SavedProperties.m_TexEnvs.count(name) == 0)
        {
            // The new entry has no texture ID, so ApplySavedProperties leaves the shader's default
            // texture bound for it.
            m_SavedProperties.m_TexEnvs[name] = TorvoTexEnv();
            added = true;
        }
    }
    return added;
}

// Only names the sheet already has are written. Other saved values, for instance from an earlier
// shader, stay in the saved properties and do not enter the sheet.
void Material::ApplySavedProperties(ShaderPropertySheet& sheet)
{
    for (const auto& [name, value] : m_SavedProperties.m_Floats)
        if (sheet.FindFloatValueOffset(name) >= 0)
            sheet.SetFloat(name, value);
    for (const auto& [name, c] : m_SavedProperties.m_Colors)
    {
        if (sheet.FindVectorValueOffset(name) < 0)
            continue;
        const float v[4] = {c.r, c.g, c.b, c.a};
        sheet.SetVector(name, v);
    }
    for (const auto& [name, env] : m_SavedProperties.m_TexEnvs)
    {
        const int32_t i = sheet.FindProperty(kShaderPropTexture, name);
        if (i < 0)
            continue;
        // ID 0 means nothing was assigned, and the binding from the shader's defaults stays. The
        // scale and offset below are applied in both cases.
        if (env.texture != 0)
        {
            const auto* current = static_cast<const ShaderSheetTextureValue*>(sheet.GetValue(i));
            if (current != nullptr)
                BindMaterialTexture(sheet, name, env.texture, current->dimension,
                                    current->defaultTextureName);
        }
        // Every texture of the sheet carries its "<name>_ST" vector, so shaders that scale their
        // coordinates read (1, 1, 0, 0) rather than zeros when nothing was set.
        sheet.SetTextureScaleOffset(name, env.scale, env.offset);
    }
}

// Marks the state dirty only when the changed name matters to it: the shadow caster pass uses the
// property, or it is one of the shader's state properties. Other changes leave the hashes valid,
// which keeps frequent setter calls cheap.
void Material::OnPropertyChanged(FastPropertyName name)
{
    Shader* shader = ResolveShader();
    // An unbuilt record needs no mark, because BuildProperties computes the hashes itself.
    if (shader == nullptr || m_Shared == nullptr || (m_Shared->flags & SharedMaterialData::kBuilt) == 0)
        return;
    MakeSharedDataExclusive();
    m_Shared->shader = shader;
    const Tintwork::RuntimeShader* parsed = shader->GetParsedShader();
    if (parsed == nullptr)
        return;
    const auto& stateNames = parsed->statePropertyNames;
    int32_t passIndex = 0;
    Tintwork::Pass* caster = shader->GetShadowCasterPass(passIndex);
    if ((caster != nullptr && caster->usedProperties.count(name.index) != 0) ||
        std::find(stateNames.begin(), stateNames.end(), name.index) != stateNames.end())
        m_Shared->flags |= SharedMaterialData::kStateDirty;
}

void Material::SetColor(FastPropertyName name, const float color[4])
{
    // The build must come first: run later, it would replace the sheet and lose a value that has
    // no saved entry. It also creates the saved entries of declared properties, so the lookup
    // below finds them.
    EnsureBuilt();
    auto it = m_SavedProperties.m_Colors.find(name);
    // An undeclared name has no saved entry and gets none; its value goes into the built sheet
    // alone.
    if (it != m_SavedProperties.m_Colors.end())
        it->second = TorvoColor{color[0], color[1], color[2], color[3]};
    Shared();
    MakeSharedDataExclusive();
    m_Shared->properties.SetVector(name, color);
    OnPropertyChanged(name);
}

// Components 0 to 3 are r, g, b and a; other numbers are ignored. The saved color and the sheet's
// vector both change, so a later rebuild gives the same result.
void Material::SetColorComponent(FastPropertyName name, int32_t component, float value)
{
    EnsureBuilt();
    if (component < 0 || component > 3)
        return;
    auto it = m_SavedProperties.m_Colors.find(name);
    if (it != m_SavedProperties.m_Colors.end())
    {
        TorvoColor& c = it->second;
        (component == 0 ? c.r : component == 1 ? c.g : component == 2 ? c.b : c.a) = value;
    }
    Shared();
    MakeSharedDataExclusive();
    const float initial[4] = {0, 0, 0, 0};
    m_Shared->properties.SetVectorComponent(name, component, initial, 0, value);
    OnPropertyChanged(name);
}

void Material::GetColor(FastPropertyName name, float out[4])
{
    EnsureBuilt();
    // A missing vector reads as four zeros, so the caller need not prepare the array.
    if (m_Shared == nullptr || !m_Shared->properties.GetVector(name, out))
        out[0] = out[1] = out[2] = out[3] = 0.0f;
}

// Follows the same steps as SetColor: build, saved entry if there is one, exclusive record, then
// the dirty check.
void Material::SetFloat(FastPropertyName name, float value)
{
    EnsureBuilt();
    auto it = m_SavedProperties.m_Floats.find(name);
    if (it != m_SavedProperties.m_Floats.end())
        it->second = value;
    Shared();
    MakeSharedDataExclusive();
    m_Shared->properties.SetFloat(name, value);
    OnPropertyChanged(name);
}

float Material::GetFloat(FastPropertyName name)
{
    EnsureBuilt();
    float value = 0.0f;
    if (m_Shared == nullptr || !m_Shared->properties.GetFloat(name, value))
        return 0.0f;
    return value;
}

// Matrices have no place in the saved properties, so the value is neither stored with the material
// nor kept across a rebuild.
void Material::SetMatrix(FastPropertyName name, const float value[16])
{
    EnsureBuilt();
    Shared();
    MakeSharedDataExclusive();
    m_Shared->properties.SetMatrix(name, value);
    OnPropertyChanged(name);
}

// Answers the instance ID from the saved properties, not the device's texture ID in the sheet. For
// a name without a saved entry the answer is 0, even after SetTexture bound a texture to it.
int32_t Material::GetTextureID(FastPropertyName name)
{
    EnsureBuilt();
    auto it = m_SavedProperties.m_TexEnvs.find(name);
    return it != m_SavedProperties.m_TexEnvs.end() ? it->second.texture : 0;
}

// The result is laid out as scale x, scale y, offset x, offset y. SetTextureOffset and
// SetTextureScale rely on this order.
void Material::GetTextureScaleAndOffset(FastPropertyName name, float out[4])
{
    EnsureBuilt();
    // The built sheet's "_ST" first: it holds what was set since the last build, also for names the
    // saved properties lack.
    if (m_Shared != nullptr)
    {
        const ShaderPropertySheet& sheet = m_Shared->properties;
        const int32_t slotOffset = sheet.FindTextureOffset(name);
        if (const ShaderTextureSlot* slot = slotOffset >= 0 ? sheet.GetTextureSlot(slotOffset) : nullptr)
        {
            sheet.GetTextureScaleOffset(slot->scaleOffsetLink, out);
            return;
        }
    }
    auto it = m_SavedProperties.m_TexEnvs.find(name);
    const TorvoTexEnv env = it != m_SavedProperties.m_TexEnvs.end() ? it->second : TorvoTexEnv{};
    out[0] = env.scale[0];
    out[1] = env.scale[1];
    out[2] = env.offset[0];
    out[3] = env.offset[1];
}

void Material::SetTextureScaleOffset(FastPropertyName name, const float scale[2], const float offset[2])
{
    EnsureBuilt();
    // Only an entry the saved properties already have changes: a name the shader does not declare
    // lives in the built sheet alone and is gone at the next build.
    auto it = m_SavedProperties.m_TexEnvs.find(name);
    if (it != m_SavedProperties.m_TexEnvs.end())
    {
        it->second.scale[0] = scale[0];
        it->second.scale[1] = scale[1];
        it->second.offset[0] = offset[0];
        it->second.offset[1] = offset[1];
    }
    Shared();
    MakeSharedDataExclusive();
    m_Shared->properties.SetTextureScaleOffset(name, scale, offset);
    OnPropertyChanged(name);
}

void Material::SetTextureScaleOffsetComponent(FastPropertyName name, int32_t component, float value)
{
    EnsureBuilt();
    if (component < 0 || component > 3)
        return;
    auto it = m_SavedProperties.m_TexEnvs.find(name);
    // Components 0 and 1 are the scale, 2 and 3 the offset: component 3 writes offset[1].
    if (it != m_SavedProperties.m_TexEnvs.end())
        (component < 2 ? it->second.scale[component] : it->second.offset[component - 2]) = value;
    Shared();
    MakeSharedDataExclusive();
    m_Shared->properties.SetTextureScaleOffsetComponent(name, component, value);
    OnPropertyChanged(name);
}

void Material::SetTextureOffset(FastPropertyName name, const float offset[2])
{
    float current[4];
    GetTextureScaleAndOffset(name, current);
    // The first two floats of `current` are the scale in force, passed back unchanged.
    SetTextureScaleOffset(name, current, offset);
}

void Material::SetTextureScale(FastPropertyName name, const float scale[2])
{
    float current[4];
    GetTextureScaleAndOffset(name, current);
    // The offset starts two floats into `current`, so it is passed on as it was.
    SetTextureScaleOffset(name, scale, current + 2);
}

// The saved ID changes even without a parsed shader, and a later build then binds it. The sheet is
// touched only when the material has its own parsed shader, not while it draws with the error
// shader.
void Material::SetTexture(FastPropertyName name, int32_t textureInstanceID)
{
    EnsureBuilt();
    auto it = m_SavedProperties.m_TexEnvs.find(name);
    if (it != m_SavedProperties.m_TexEnvs.end())
        it->second.texture = textureInstanceID;
    Shader* shader = ResolveShader();
    if (shader != nullptr && shader->GetParsedShader() != nullptr)
    {
        Shared();
        MakeSharedDataExclusive();
        // The slot's dimension and default texture are read before rebinding so that they survive
        // it. A name without a slot gets dimension 2 and no default name (-1). Passing ID 0
        // unbinds the texture but keeps the default name.
        const int32_t i = m_Shared->properties.FindProperty(kShaderPropTexture, name);
        const auto* current =
            i >= 0 ? static_cast<const ShaderSheetTextureValue*>(m_Shared->properties.GetValue(i)) : nullptr;
        BindMaterialTexture(m_Shared->properties, name, textureInstanceID,
                            current != nullptr ? current->dimension : 2,
                            current != nullptr ? current->defaultTextureName : -1);
    }
    OnPropertyChanged(name);
}

bool Material::HasProperty(FastPropertyName name)
{
    EnsureBuilt();
    return m_Shared != nullptr && m_Shared->properties.HasProperty(name);
}

int32_t Material::GetPassCount() const
{
    Shader* shader = GetShader();
    return shader != nullptr ? shader->GetPassCount() : 0;
}

namespace
{
// Until a query is set, GetPassQualitySwitches answers with default-constructed switches.
PassQualitySwitchesQuery g_PassQualitySwitchesQuery = nullptr;
}

void SetPassQualitySwitchesQuery(PassQualitySwitchesQuery query)
{
    g_PassQualitySwitchesQuery = query;
}

PassQualitySwitches GetPassQualitySwitches()
{
    return g_PassQualitySwitchesQuery != nullptr ? g_PassQualitySwitchesQuery() : PassQualitySwitches();
}

// Answers false only for a soft vegetation pass while that quality switch is off. An unparsed
// shader or an index out of range gives true, leaving the error to SetPass. Only the first
// sub-shader is consulted.
bool Material::ShouldRenderPass(int32_t passIndex) const
{
    Shader* shader = GetShader();
    Tintwork::RuntimeShader* parsed = shader != nullptr ? shader->GetParsedShader() : nullptr;
    if (parsed == nullptr || parsed->GetSubShaderCount() <= 0)
        return true;
    const Tintwork::SubShader& sub = parsed->GetSubShader(0);
    if (passIndex < 0 || passIndex >= sub.GetPassCount())
        return true;
    const Tintwork::Pass* pass = sub.GetPass(passIndex);
    if (pass != nullptr && (pass->flags & Tintwork::kPassFlagSoftVegetation) != 0)
        return GetPassQualitySwitches().softVegetation;
    return true;
}

// A custom queue of 0 counts as an override, since only negative values mean none. Without one the
// shader's queue applies, and 2000 when there is not even an error shader.
int32_t Material::GetRenderQueue() const
{
    if (m_CustomRenderQueue >= 0)
        return m_CustomRenderQueue;
    Shader* shader = GetShader();
    return shader != nullptr ? shader->GetRenderQueue() : 2000;
}

const Tintwork::ChannelAssignment* Material::SetPass(int32_t passIndex, GlobalShaderState& state,
                                                     int32_t subShader, bool applyStencil)
{
    Shader* shader = GetShader();
    Tintwork::RuntimeShader* parsed = shader != nullptr ? shader->GetParsedShader() : nullptr;
    const int32_t subShaders = parsed != nullptr ? parsed->GetSubShaderCount() : 0;
    const int32_t passes =
        subShader >= 0 && subShader < subShaders ? parsed->GetSubShader(subShader).GetPassCount() : 0;
    // `passes` is 0 when the shader is not parsed or the sub-shader is out of range, so those
    // cases are reported here too, with whatever pass index was asked for.
    if (passIndex < 0 || passIndex >= passes)
    {
        TORVO_ERROR_OBJ(
            Format("Trying to access pass %d, but material '%s' subshader (%d) has only %d valid passes.",
                   passIndex, GetName(), subShader, passes)
                .c_str(),
            GetInstanceID());
        return nullptr;
    }
    EnsureBuilt();
    if (m_Shared == nullptr)
        return nullptr;
    // ApplyPass hands the state key to the pass as it stands, so a stale key has to be replaced
    // first.
    if ((m_Shared->flags & SharedMaterialData::kStateDirty) != 0)
        ComputeHashes();
    // The record answers for the shader it was built from, which is the material's current one.
    const Tintwork::ChannelAssignment* result = m_Shared->ApplyPass(passIndex, subShader, state, true, applyStencil);
    return result;
}

// Recomputes the shadow caster hash and the state key from the sheet, the keywords and the global
// properties. Both are set to 0 and the dirty flag is cleared up front, so an early return leaves
// defined values.
void Material::ComputeHashes()
{
    Shared();
    MakeSharedDataExclusive();
    m_Shared->flags &= ~SharedMaterialData::kStateDirty;
    m_Shared->shadowCasterHash = 0;
    m_Shared->stateKey = 0;
    Shader* shader = ResolveShader();
    if (shader == nullptr)
        shader = m_Shared->shader; // the error shader the sheet was built from
    if (shader == nullptr || (m_Shared->flags & SharedMaterialData::kBuilt) == 0)
        return;
    Tintwork::RuntimeShader* parsed = shader->GetParsedShader();
    if (parsed == nullptr)
        return;
    GlobalShaderState& global = GetGlobalShaderState();
    int32_t passIndex = 0;
    // This hash needs a device, so without one it stays 0. The state key below is computed either
    // way.
    if (Tintwork::Pass* caster = shader->GetShadowCasterPass(passIndex); caster != nullptr && IsGfxDevice())
        m_Shared->shadowCasterHash = Tintwork::ComputeShadowCasterHash(
            *caster, m_Shared->keywords, &m_Shared->properties, &global.properties, GetGfxDevice());
    m_Shared->stateKey =
        Tintwork::ComputeStateKey(parsed->statePropertyNames, &m_Shared->properties, &global.properties);
    // The shader's entries for this key are made ready here, before a pass is applied with it.
    if (IsGfxDevice())
        parsed->EnsureStateEntries(m_Shared->stateKey, &m_Shared->properties, &global.properties,
                                   GetGfxDevice());
}

// The state key also depends on global properties, whose changes do not pass through this
// material's setters. This recomputes the key and marks the state dirty only when it differs; the
// hashes are left to the next SetPass or AcquireSharedData.
void Material::RefreshGlobalRenderState()
{
    if (m_Shared == nullptr || (m_Shared->flags & SharedMaterialData::kBuilt) == 0 ||
        (m_Shared->flags & SharedMaterialData::kStateDirty) != 0)
        return;
    Shader* shader = ResolveShader();
    Tintwork::RuntimeShader* parsed = shader != nullptr ? shader->GetParsedShader() : nullptr;
    // Without state properties the shader gives the globals nothing to influence, so the
    // comparison is skipped.
    if (parsed == nullptr || parsed->statePropertyNames.empty())
        return;
    const uint32_t key = Tintwork::ComputeStateKey(parsed->statePropertyNames, &m_Shared->properties,
                                                   &GetGlobalShaderState().properties);
    if (key != m_Shared->stateKey)
        m_Shared->flags |= SharedMaterialData::kStateDirty;
}

void Material::EnableKeyword(const std::string& name)
{
    Shared();
    MakeSharedDataExclusive();
    const int32_t k = ShaderKeywords::GetKeywordIndex(name);
    // An unknown keyword is ignored, and one already enabled changes nothing, which avoids
    // rewriting the text and recomputing the hashes.
    if (k < 0 || m_Shared->keywords.IsEnabled(k))
        return;
    m_Shared->keywords.Enable(k);
    UpdateKeywordText();
}

void Material::DisableKeyword(const std::string& name)
{
    Shared();
    MakeSharedDataExclusive();
    const int32_t k = ShaderKeywords::GetKeywordIndex(name);
    if (k < 0 || !m_Shared->keywords.IsEnabled(k))
        return;
    m_Shared->keywords.Disable(k);
    UpdateKeywordText();
}

// Keeps the text exactly as given, whereas enabling or disabling a keyword regenerates it from the
// set. The state becomes dirty because the shadow caster hash includes the keywords.
void Material::SetShaderKeywords(const std::string& text)
{
    m_ShaderKeywords = text;
    Shared();
    MakeSharedDataExclusive();
    m_Shared->keywords = ShaderKeywords::ParseKeywordSet(text);
    m_Shared->flags |= SharedMaterialData::kStateDirty;
}

ShaderKeywordSet Material::GetKeywordSet()
{
    return Shared().keywords;
}

// Call this after the set has changed. The text is what gets stored and what AfterLoad and
// ApplyShaderChange parse again, so a set that ran ahead of it would be lost there.
void Material::UpdateKeywordText()
{
    m_ShaderKeywords = ShaderKeywords::ToString(m_Shared->keywords);
    MakeSharedDataExclusive();
    m_Shared->flags |= SharedMaterialData::kStateDirty;
}

void Material::SetTag(const std::string& name, const std::string& value)
{
    const int32_t nameID = Tintwork::GetShaderTagID(name);
    // An empty value becomes -1, which SetTagIDs takes as a request to remove the tag.
    const int32_t valueID = value.empty() ? -1 : Tintwork::GetShaderTagID(value);
    SetTagIDs(nameID, valueID);
}

// Keeps the tags sorted by name ID with one entry per name, as the binary search requires.
void Material::SetTagIDs(int32_t nameID, int32_t valueID)
{
    Shared();
    MakeSharedDataExclusive();
    auto& tags = m_Shared->tags;
    auto it = std::lower_bound(tags.begin(), tags.end(), nameID,
                               [](const std::pair<int32_t, int32_t>& e, int32_t id) { return e.first < id; });
    const bool present = it != tags.end() && it->first == nameID;
    if (valueID < 0)
    {
        if (present)
            tags.erase(it);
        return;
    }
    if (present)
        it->second = valueID;
    else
        tags.insert(it, {nameID, valueID});
}

// Reads only the tags set on the material, not those of its shader. A missing tag gives an empty
// string.
std::string Material::GetTag(const std::string& name)
{
    if (m_Shared == nullptr)
        return std::string();
    const int32_t nameID = Tintwork::GetShaderTagID(name);
    for (const auto& [id, value] : m_Shared->tags)
        if (id == nameID)
            return Tintwork::GetShaderTagName(value);
    return std::string();
}

// Returns the record with an added reference, which the caller must release with kMemMaterial.
// While it is held, the material's setters move to a copy, so the holder keeps the values it
// acquired. Building and hashing happen here if they are due.
SharedMaterialData* Material::AcquireSharedData()
{
    EnsureBuilt();
    Shared();
    if ((m_Shared->flags & SharedMaterialData::kStateDirty) != 0)
        ComputeHashes();
    m_Shared->AddRef();
    return m_Shared;
}

// Does no building or hashing: null means the record is not ready and no reference was added. That
// makes it the form for jobs, which AcquireNodeMaterial uses.
SharedMaterialData* Material::AcquireSharedDataIfReady()
{
    if (m_Shared == nullptr || (m_Shared->flags & SharedMaterialData::kBuilt) == 0 ||
        (m_Shared->flags & SharedMaterialData::kStateDirty) != 0)
        return nullptr;
    m_Shared->AddRef();
    return m_Shared;
}

// Copies the keywords, queue, lightmap flags and tags, but neither the shader nor the property
// values; callers copy those themselves. It does not mark the state dirty, which Assign does
// afterwards.
void Material::CopySettingsFrom(Material& source)
{
    EnsureBuilt();
    m_ShaderKeywords = source.m_ShaderKeywords;
    m_CustomRenderQueue = source.m_CustomRenderQueue;
    m_LightmapFlags = source.m_LightmapFlags;
    Shared();
    MakeSharedDataExclusive();
    SharedMaterialData& from = source.Shared();
    m_Shared->keywords = from.keywords;
    // The records are the same only when a material copies from itself, as the call above has
    // separated them otherwise.
    if (&from != m_Shared)
        m_Shared->tags = from.tags;
}

// Takes over the source's saved values and built sheet, then its settings. This material's shader
// is left as it is.
void Material::Assign(Material& source)
{
    if (&source != this)
        m_SavedProperties.Assign(source.m_SavedProperties);
    Shared();
    MakeSharedDataExclusive();
    source.EnsureBuilt();
    if (source.m_Shared != nullptr && source.m_Shared != m_Shared)
        m_Shared->properties = source.m_Shared->properties;
    // Set before CopySettingsFrom, whose EnsureBuilt would otherwise rebuild and overwrite the
    // sheet just copied.
    m_Shared->flags |= SharedMaterialData::kBuilt;
    CopySettingsFrom(source);
    MakeSharedDataExclusive();
    // The hashes still describe the old values, so they have to be computed again before the next
    // use.
    m_Shared->flags |= SharedMaterialData::kStateDirty;
}

// Gives a renderer its own copy of a material. Renderer 42 passing a shared material gets a copy
// marked with owner 42; passing that copy again returns it unchanged, so repeated calls do not
// pile up copies. A null source means the default standard material.
Material* Material::GetInstantiatedMaterial(Material* source, const Object& renderer, uint32_t flags)
{
    if (source == nullptr)
        source = GetDefaultStandardMaterial();
    if (source == nullptr)
        return nullptr;
    const int32_t rendererID = renderer.GetInstanceID();
    if (source->m_InstanceOwner == rendererID && rendererID != 0)
        return source;
    // Bit 0 of the flags silences the message. The copy is made in either case.
    if ((flags & 1u) == 0 && !IsWorldPlayingForScripts())
        TORVO_ERROR_OBJ("Instantiating material due to calling renderer.material during edit mode. This will leak "
                        "materials into the scene. You most likely want to use renderer.sharedMaterial instead.",
                        rendererID);
    source->EnsureBuilt();
    Material* copy = CreateEmpty();
    if (copy == nullptr)
        return nullptr;
    copy->SetName((std::string(source->GetName()) + " (Instance)").c_str());
    copy->m_Shader = source->m_Shader;
    copy->m_InstanceOwner = rendererID;
    // A fresh record copied from the source's, owned by the copy.
    if (copy->m_Shared != nullptr)
        copy->m_Shared->Release(kMemMaterial);
    // The record CreateEmpty built did not come from this source, so it is released and replaced.
    // The copied record still names the source as its owner, hence the new ownerID.
    copy->m_Shared = NewSharedData(&source->Shared());
    copy->m_Shared->ownerID = copy->GetInstanceID();
    copy->CopySettingsFrom(*source);
    // Copied as well, so that a later rebuild or save of the copy gives the source's values and
    // not the shader's defaults.
    copy->m_SavedProperties.Assign(source->m_SavedProperties);
    return copy;
}

// Empties the built sheet but keeps the saved properties, from which the next EnsureBuilt makes it
// again. Values that were in the sheet alone are gone.
void Material::ClearPropertySheet()
{
    if (m_Shared == nullptr)
        return;
    MakeSharedDataExclusive();
    m_Shared->properties = ShaderPropertySheet();
    m_Shared->flags &= ~SharedMaterialData::kBuilt;
}

template <class TransferFunction> void Material::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    if constexpr (TransferFunction::IsRemapPPtrTransfer())
    {
        // Remapping needs only the object references: the shader and the textures of the saved
        // properties.
        transfer.Transfer(m_Shader, "m_Shader");
        m_SavedProperties.Transfer(transfer);
        return;
    }
    else
    {
        transfer.SetVersion(6);
        if constexpr (TransferFunction::IsWriting())
        {
            // A saved material lists every property its shader declares.
            if (m_Shared == nullptr || (m_Shared->flags & SharedMaterialData::kBuilt) == 0)
                if (Shader* shader = ResolveShader(); shader != nullptr &&
                                                      shader->GetParsedShader() != nullptr &&
                                                      shader->GetParsedShader()->defaultProperties != nullptr)
                    AddMissingSavedProperties(*shader->GetParsedShader()->defaultProperties);
        }
        // The sequence of these transfers is the stored layout, so a reader without type
        // information depends on it staying the same.
        transfer.Transfer(m_Shader, "m_Shader");
        transfer.Transfer(m_ShaderKeywords, "m_ShaderKeywords");
        transfer.Align();
        transfer.Transfer(m_LightmapFlags, "m_LightmapFlags");
        transfer.Transfer(m_CustomRenderQueue, "m_CustomRenderQueue");

        // Tag IDs are handed out at run time, so the tags are stored as text. The map also orders
        // them by name, which makes the output independent of the IDs.
        std::map<std::string, std::string> tags;
        if constexpr (TransferFunction::IsWriting())
        {
            if (m_Shared != nullptr)
                for (const auto& [name, value] : m_Shared->tags)
                    tags.emplace(Tintwork::GetShaderTagName(name), Tintwork::GetShaderTagName(value));
        }
        transfer.Transfer(tags, "stringTagMap");
        if constexpr (TransferFunction::IsReading())
        {
            Shared();
            MakeSharedDataExclusive();
            // Tags read are added to those the record has: a name already present gets the new
            // value, and others remain.
            for (const auto& [name, value] : tags)
                SetTagIDs(Tintwork::GetShaderTagID(name), Tintwork::GetShaderTagID(value));
        }
        // Reading fills only the saved side; AfterLoad builds the sheet from it.
        transfer.Transfer(m_SavedProperties, "m_SavedProperties");
    }
}

TORVO_IMPLEMENT_OBJECT_SERIALIZE(Material)

Material* GetDefaultMaterial()
{
    // Made on first use and kept until destroyed. It has no shader of its own, so GetShader
    // answers the error shader for it.
    if (s_DefaultMaterial == nullptr)
    {
        s_DefaultMaterial = Material::CreateEmpty();
        if (s_DefaultMaterial != nullptr)
            s_DefaultMaterial->SetHideFlags(61);
    }
    return s_DefaultMaterial;
}

Material* GetDefaultStandardMaterial()
{
    if (s_DefaultStandardMaterial == nullptr)
    {
        ScriptMapper* mapper = GetScriptMapperPtr();
        Shader* shader = mapper != nullptr ? mapper->FindShader("Standard") : nullptr;
        // Without a mapper or the named shader the error shader takes its place. The choice is
        // made once, when the material is created.
        if (shader == nullptr)
            shader = Shader::GetErrorShader();
        s_DefaultStandardMaterial = Material::CreateMaterial(shader, 61);
    }
    return s_DefaultStandardMaterial;
}

// Follows the same pattern as the standard material: created once, with the error shader as the
// fallback.
Material* GetStencilWriteMaterial()
{
    if (s_StencilWriteMaterial == nullptr)
    {
        ScriptMapper* mapper = GetScriptMapperPtr();
        Shader* shader = mapper != nullptr ? mapper->FindShader("Hidden/Internal-StencilWrite") : nullptr;
        if (shader == nullptr)
            shader = Shader::GetErrorShader();
        s_StencilWriteMaterial = Material::CreateMaterial(shader, 61);
    }
    return s_StencilWriteMaterial;
}

// Each call makes a new material. Its instance ID is remembered, not its pointer, because the
// material may be destroyed elsewhere before DestroyBuiltinMaterials runs.
Material* CreateBuiltinMaterial(Shader* shader)
{
    Material* material = Material::CreateMaterial(shader, 61);
    if (material != nullptr)
        s_BuiltinMaterialIDs.push_back(material->GetInstanceID());
    return material;
}

void DestroyBuiltinMaterials()
{
    // Each one's destructor clears its pointer.
    for (Material* material : {s_DefaultMaterial, s_DefaultStandardMaterial, s_StencilWriteMaterial})
        if (material != nullptr)
            Object::DeleteInstance(material);
    // Their users find the IDs no longer resolve and make them again.
    const std::vector<int32_t> made = std::move(s_BuiltinMaterialIDs);
    // A moved-from vector has an unspecified state, so it is emptied explicitly. The loop walks
    // the local list, which deletions cannot change.
    s_BuiltinMaterialIDs.clear();
    for (int32_t id : made)
        if (Material* material = dynamic_instanceID_cast<Material>(Object::IDToPointer(id)))
            Object::DeleteInstance(material);
}

namespace
{
// Registered as the Material class's cleanup callback, so the built-in materials go when the class
// is cleaned up.
void CleanupMaterialClass()
{
    DestroyBuiltinMaterials();
}
} // namespace

namespace
{
// A material entry of a render node: the shared data, one reference held, and the material's queue.
bool AcquireNodeMaterial(int32_t materialID, bool fromJob, RenderNodeMaterial& out)
{
    // Jobs never load: only a registered material counts.
    Object* object = fromJob ? Object::IDToPointer(materialID) : DereferencePPtrOfClass(materialID, Material::kClassID);
    Material* material = dynamic_instanceID_cast<Material>(object);
    if (material == nullptr)
        return false;
    // A job accepts only a record that is already built and hashed; elsewhere the work is done on
    // the spot. On failure `out` is left untouched and no reference is held.
    SharedMaterialData* shared = fromJob ? material->AcquireSharedDataIfReady() : material->AcquireSharedData();
    if (shared == nullptr)
        return false;
    out.sharedMaterialData = shared;
    out.customRenderQueue = material->GetCustomRenderQueue();
    return true;
}

// The entry is reset first, so without a placeholder it holds default values and no stale pointer.
// Otherwise it holds one reference, given back by ReleaseNodeMaterial.
void AcquireNodePlaceholderMaterial(RenderNodeMaterial& out)
{
    out = RenderNodeMaterial();
    if (Material* placeholder = GetPlaceholderMaterial())
        out.sharedMaterialData = placeholder->AcquireSharedData();
}

void ReleaseNodeMaterial(RenderNodeMaterial& entry)
{
    if (entry.sharedMaterialData != nullptr)
        static_cast<SharedMaterialData*>(entry.sharedMaterialData)->Release(kMemMaterial);
    // Cleared so that releasing the same entry again has no effect.
    entry.sharedMaterialData = nullptr;
}

// The byte-wise FNV-1a step: xor, then multiply by the 32-bit FNV prime. Passing the previous
// result as `hash` continues it over several pieces of data. It reads raw bytes, so equal values
// must be stored identically to match.
uint32_t HashWords(uint32_t hash, const void* data, size_t bytes)
{
    const unsigned char* p = static_cast<const unsigned char*>(data);
    for (size_t i = 0; i < bytes; ++i)
        hash = (hash ^ p[i]) * 16777619u;
    return hash;
}

// The renderer owns its sheet for as long as it is in the scene, and the frame's nodes die before the
// renderer can be destroyed (pending removals apply after the queue is gone), so the node borrows it; the
// hashes let the batcher compare sheets without reading them.
void AcquireNodePropertySheet(ShaderPropertySheet* sheet, uint32_t& hash, uint32_t& layoutHash)
{
    // The number of 32-bit words in one element, indexed by property kind. It must match how the
    // sheet stores its values, because the hash reads that many words.
    static const uint32_t kWordsPerKind[kShaderPropKindCount] = {1, 4, 16, 4, 1};
    // Both hashes start from the FNV offset basis, and a null sheet leaves them there.
    uint32_t layout = 2166136261u;
    uint32_t values = 2166136261u;
    if (sheet != nullptr)
    {
        for (uint32_t kind = 0; kind < kShaderPropKindCount; ++kind)
        {
            const int32_t start = sheet->GetKindStart(kind);
            const int32_t count = sheet->GetKindCount(kind);
            for (int32_t i = start; i < start + count; ++i)
            {
                const int32_t nameIndex = sheet->GetName(i).index;
                const uint32_t descriptor = sheet->GetDescriptor(i);
                // The layout hash covers names and descriptors, the other hash only values. Two
                // sheets that differ just in one color share a layout hash but normally not a
                // value hash.
                layout = HashWords(layout, &nameIndex, sizeof(nameIndex));
                layout = HashWords(layout, &descriptor, sizeof(descriptor));
                if (const void* value = sheet->GetValue(i))
                    values = HashWords(values, value,
                                       sizeof(uint32_t) * kWordsPerKind[kind] *
                                           (size_t)ShaderPropertySheet::DescriptorArraySize(descriptor));
            }
        }
    }
    hash = values;
    layoutHash = layout;
}

// Does nothing because the node only borrowed the sheet; deleting it here would free memory the
// renderer still uses.
void ReleaseNodePropertySheet(ShaderPropertySheet*) {}
} // namespace

// Hands out the functions through which render nodes reach materials without knowing the class.
// What `acquire` or `acquirePlaceholder` stored must go back through `release`, which drops the
// reference.
void FillRenderNodeMaterialHooks(RenderNodeMaterialHooks& hooks)
{
    hooks.acquire = &AcquireNodeMaterial;
    hooks.acquirePlaceholder = &AcquireNodePlaceholderMaterial;
    hooks.release = &ReleaseNodeMaterial;
    hooks.acquirePropertySheet = &AcquireNodePropertySheet;
    hooks.releasePropertySheet = &ReleaseNodePropertySheet;
}

// The bases (named object, text asset, global game manager) are registered before, with the object model
// and scripting classes.
void RegisterShadersClassCallbacks()
{
    // Renderers own their property sheets; this module knows how to free them.
    g_DeleteRendererPropertySheet = [](ShaderPropertySheet* sheet) { delete sheet; };
    // CleanupMaterialClass is passed along with the class so that the cached and built-in
    // materials are deleted on class cleanup.
    RegisterClassCallbacks(Material::kClassID, &Material::RegisterClassInfoStatic, nullptr, nullptr,
                           &CleanupMaterialClass);
    RegisterShaderClassCallbacks();
    RegisterShaderVariantCollectionClassCallbacks();
    RegisterScriptMapperClassCallbacks();
}
