/*
 * Finds shaders by name, for general callers and for the shader parser. The saved map goes from
 * shader to name; a second map from name to shader is derived from it and must be rebuilt after
 * every change, because lookups read only that one. A lookup tries the name as given and then,
 * through a fixed table, the current name of an old one. The parser's entry point adds two duties:
 * it hands back a shader that has been parsed, and it restores the parser's current shader name,
 * which is global state that nested parses share.
 */
#include "engine/shaders/ScriptMapper.h"

#include <algorithm>
#include <cstring>

#include "engine/objects/ClassRegistry.h"
#include "engine/objects/ObjectTransfer.h"
#include "engine/objects/PPtrTransfer.h"
#include "engine/serialize/SerializeTraitsMap.h"
#include "engine/shaders/Shader.h"
#include "engine/shaders/ShaderRuntimeGlobals.h"

TORVO_IMPLEMENT_CLASS(ScriptMapper, "ScriptMapper")

namespace
{
// The shaders' old names, searched in order (several keep a leading space, which is part of the name).
const char* const kOldShaderNames[][2] = {
    {"Diffuse", "Legacy Shaders/Diffuse"},
    {"Bumped Specular", "Legacy Shaders/Bumped Specular"},
    {"Bumped Diffuse", "Legacy Shaders/Bumped Diffuse"},
    {"VertexLit", "Legacy Shaders/VertexLit"},
    {"Parallax Specular", "Legacy Shaders/Parallax Specular"},
    {"Parallax Diffuse", "Legacy Shaders/Parallax Diffuse"},
    {"Specular", "Legacy Shaders/Specular"},
    {"Diffuse Detail", "Legacy Shaders/Diffuse Detail"},
    {"Decal", "Legacy Shaders/Decal"},
    {"Reflective/Bumped Diffuse", "Legacy Shaders/Reflective/Bumped Diffuse"},
    {"Reflective/VertexLit", "Legacy Shaders/Reflective/VertexLit"},
    {"Reflective/Parallax Specular", "Legacy Shaders/Reflective/Parallax Specular"},
    {"Reflective/Parallax Diffuse", "Legacy Shaders/Reflective/Parallax Diffuse"},
    {"Reflective/Specular", "Legacy Shaders/Reflective/Specular"},
    {"Reflective/Diffuse", "Legacy Shaders/Reflective/Diffuse"},
    {"Reflective/Bumped VertexLit", "Legacy Shaders/Reflective/Bumped VertexLit"},
    {"Reflective/Bumped Specular", "Legacy Shaders/Reflective/Bumped Specular"},
    {"Reflective/Bumped Unlit", "Legacy Shaders/Reflective/Bumped Unlit"},
    {"Self-Illumin/Bumped Diffuse", "Legacy Shaders/Self-Illumin/Bumped Diffuse"},
    {"Self-Illumin/Parallax Specular", "Legacy Shaders/Self-Illumin/Parallax Specular"},
    {"Self-Illumin/Parallax Diffuse", "Legacy Shaders/Self-Illumin/Parallax Diffuse"},
    {"Self-Illumin/Specular", "Legacy Shaders/Self-Illumin/Specular"},
    {"Self-Illumin/Diffuse", "Legacy Shaders/Self-Illumin/Diffuse"},
    {"Self-Illumin/Bumped Specular", "Legacy Shaders/Self-Illumin/Bumped Specular"},
    {"Self-Illumin/VertexLit", "Legacy Shaders/Self-Illumin/VertexLit"},
    {"Transparent/Bumped Diffuse", "Legacy Shaders/Transparent/Bumped Diffuse"},
    {"Transparent/VertexLit", "Legacy Shaders/Transparent/VertexLit"},
    {"Transparent/Parallax Specular", "Legacy Shaders/Transparent/Parallax Specular"},
    {"Transparent/Parallax Diffuse", "Legacy Shaders/Transparent/Parallax Diffuse"},
    {"Transparent/Specular", "Legacy Shaders/Transparent/Specular"},
    {"Transparent/Diffuse", "Legacy Shaders/Transparent/Diffuse"},
    {"Transparent/Bumped Specular", "Legacy Shaders/Transparent/Bumped Specular"},
    {"Transparent/Cutout/VertexLit", "Legacy Shaders/Transparent/Cutout/VertexLit"},
    {"Transparent/Cutout/Soft Edge Unlit", "Legacy Shaders/Transparent/Cutout/Soft Edge Unlit"},
    {"Transparent/Cutout/Specular", "Legacy Shaders/Transparent/Cutout/Specular"},
    {"Transparent/Cutout/Diffuse", "Legacy Shaders/Transparent/Cutout/Diffuse"},
    {"Transparent/Cutout/Bumped Specular", "Legacy Shaders/Transparent/Cutout/Bumped Specular"},
    {"Transparent/Cutout/Bumped Diffuse", "Legacy Shaders/Transparent/Cutout/Bumped Diffuse"},
    {"RenderFX/Skybox Cubed", "Skybox/Cubemap"},
    {"RenderFX/Skybox", "Skybox/6 Sided"},
    {" VertexLit", "Legacy Shaders/VertexLit"},
    {" Diffuse", "Legacy Shaders/Diffuse"},
    {" Glossy", "Legacy Shaders/Specular"},
    {" Bumped", "Legacy Shaders/Bumped Diffuse"},
    {" BumpedSpecular", "Legacy Shaders/Bumped Specular"},
    {"ParallaxBump/Diffuse", "Legacy Shaders/Parallax Diffuse"},
    {"ParallaxBump/Specular", "Legacy Shaders/Parallax Specular"},
    {"Alpha/VertexLit", "Legacy Shaders/Transparent/VertexLit"},
    {"Alpha/Diffuse", "Legacy Shaders/Transparent/Diffuse"},
    {"Alpha/Glossy", "Legacy Shaders/Transparent/Specular"},
    {"Alpha/Bumped", "Legacy Shaders/Transparent/Bumped Diffuse"},
    {"Alpha/BumpedSpecular", "Legacy Shaders/Transparent/Bumped Specular"},
    {"ParallaxBump/AlphaDiffuse", "Legacy Shaders/Transparent/Parallax Diffuse"},
    {"ParallaxBump/AlphaSpecular", "Legacy Shaders/Transparent/Parallax Specular"},
    {"Reflective/Glossy", "Legacy Shaders/Reflective/Specular"},
    {"Reflective/Bumped", "Legacy Shaders/Reflective/Bumped Diffuse"},
    {"Reflective/BumpedSpecular", "Legacy Shaders/Reflective/Bumped Specular"},
    {"ParallaxBump/ReflectDiffuse", "Legacy Shaders/Reflective/Parallax Diffuse"},
    {"ParallaxBump/ReflectSpecular", "Legacy Shaders/Reflective/Parallax Specular"},
    {"Lightmapped/Glossy", "Legacy Shaders/Lightmapped/Specular"},
    {"Lightmapped/Bumped", "Legacy Shaders/Lightmapped/Bumped Diffuse"},
    {"Lightmapped/BumpedSpecular", "Legacy Shaders/Lightmapped/Bumped Specular"},
    {"Lightmapped/VertexLit", "Legacy Shaders/Lightmapped/VertexLit"},
    {"Lightmapped/Diffuse", "Legacy Shaders/Lightmapped/Diffuse"},
    {"Lightmapped/Specular", "Legacy Shaders/Lightmapped/Specular"},
    {"Lightmapped/Bumped Diffuse", "Legacy Shaders/Lightmapped/Bumped Diffuse"},
    {"Lightmapped/Bumped Specular", "Legacy Shaders/Lightmapped/Bumped Specular"},
    {"Diffuse Fast", "Legacy Shaders/Diffuse Fast"},
    {"Self-Illumin/Glossy", "Legacy Shaders/Self-Illumin/Specular"},
    {"Self-Illumin/Bumped", "Legacy Shaders/Self-Illumin/Bumped Diffuse"},
    {"Self-Illumin/BumpedSpecular", "Legacy Shaders/Self-Illumin/Bumped Specular"},
    {"ParallaxBump/IlluminDiffuse", "Legacy Shaders/Self-Illumin/Parallax Diffuse"},
    {"ParallaxBump/IlluminSpecular", "Legacy Shaders/Self-Illumin/Parallax Specular"},
    {" DiffuseDetail", "Legacy Shaders/Diffuse Detail"},
    {" Diffuse (fast)", "Legacy Shaders/Diffuse Fast"},
    {" Decal", "Legacy Shaders/Decal"},
    {"Hidden/TerrainEngine/Splatmap/Lightmap-FirstPass", "Nature/Terrain/Diffuse"},
    {"Hidden/TerrainEngine/Splatmap/Lightmap-AddPass", "Hidden/TerrainEngine/Splatmap/Diffuse-AddPass"},
};
// Adding or removing a row stops the build until this number is changed with it.
static_assert(sizeof(kOldShaderNames) / sizeof(kOldShaderNames[0]) == 78);

constexpr uint32_t kEngineHiddenFlags = 61;
constexpr uint32_t kSkipPreloadShadersFlag = 0x02000000u;
} // namespace

// Scans the table from the top and answers the first match, comparing whole strings, so "Diffuse"
// and " Diffuse" need a row each. One step only: the answer is not looked up again, so each row
// has to hold the final name. The pointer is to a string literal and stays valid.
const char* LookUpOldShaderName(const std::string& name)
{
    for (const auto& pair : kOldShaderNames)
        if (name == pair[0])
            return pair[1];
    return nullptr;
}

// Several shaders may share a name, hence the multimap. Entries of equal name keep the order in
// which they are inserted here, which is the key order of m_ObjectToName; FindInRange depends on
// that order when it chooses between them.
void NameToObjectMap::RebuildIndex()
{
    m_NameToObject.clear();
    for (const auto& [shader, name] : m_ObjectToName)
        m_NameToObject.emplace(name, shader);
}

template <class TransferFunction> void NameToObjectMap::Transfer(TransferFunction& transfer)
{
    // A read starts from an empty map, so entries held before it cannot mix with the ones read.
    if constexpr (TransferFunction::IsReading())
        m_ObjectToName.clear();
    transfer.Transfer(m_ObjectToName, "m_ObjectToName");
    // The index is not transferred itself; without this step, lookups after a read would still
    // answer from the old entries.
    if constexpr (TransferFunction::IsReading())
        RebuildIndex();
}

template <class TransferFunction> void ScriptMapper::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    // The map is left out only when the flag is set and m_PreloadShaders is false; either an unset
    // flag or a true m_PreloadShaders is enough to include it.
    if (!transfer.HasFlag(static_cast<TransferInstructionFlags>(kSkipPreloadShadersFlag)) || m_PreloadShaders)
    {
        if constexpr (TransferFunction::IsRemapPPtrTransfer())
        {
            // Remapped keys change the order: rebuild the map from the remapped entries.
            std::vector<std::pair<PPtr<Shader>, std::string>> entries(m_Shaders.m_ObjectToName.begin(),
                                                                      m_Shaders.m_ObjectToName.end());
            // Map keys are const and ordered by their value, so a reference cannot be remapped in
            // place; the copies are remapped instead.
            for (auto& entry : entries)
                transfer.Transfer(entry.first, "first");
            m_Shaders.m_ObjectToName.clear();
            // If two references were remapped to the same one, emplace keeps the first entry and
            // drops the later name.
            for (auto& entry : entries)
                m_Shaders.m_ObjectToName.emplace(entry.first, entry.second);
            m_Shaders.RebuildIndex();
        }
        else
            transfer.Transfer(m_Shaders, "m_Shaders");
    }
    // A bool holds no reference, so a remap has nothing to do here. The field comes after the map
    // in the transfer order, so on a read the condition above sees the value held before the read.
    if constexpr (!TransferFunction::IsRemapPPtrTransfer())
        transfer.Transfer(m_PreloadShaders, "m_PreloadShaders");
}

TORVO_IMPLEMENT_OBJECT_SERIALIZE(ScriptMapper)

void ScriptMapper::AddShader(PPtr<Shader> shader, const std::string& name)
{
    // A shader that is already in the map keeps its earlier name, since emplace does not
    // overwrite. The whole index is then rebuilt, so each call costs time in proportion to the
    // size of the map.
    m_Shaders.m_ObjectToName.emplace(shader, name);
    m_Shaders.RebuildIndex();
}

// Goes through all shaders indexed under the name, without stopping at the first, since a later
// one may take its place.
Shader* ScriptMapper::FindInRange(const std::string& name)
{
    Shader* result = nullptr;
    auto range = m_Shaders.m_NameToObject.equal_range(name);
    for (auto it = range.first; it != range.second; ++it)
    {
        Shader* shader = it->second; // resolves, loading when needed
        if (shader == nullptr)
            continue;
        // All bits of 61 must be set for a shader to count as hidden: flags 61 do, flags 60 do
        // not. With flags 61, 0, 0 in index order, the first is taken, then replaced by the second
        // and finally by the third. With 0, 61 the first stays, and with 61, 61 the first stays as
        // well.
        if (result == nullptr || (shader->GetHideFlags() & kEngineHiddenFlags) != kEngineHiddenFlags)
            result = shader;
    }
    return result;
}

Shader* ScriptMapper::FindShader(const std::string& name)
{
    Shader* result = FindInRange(name);
    // The table is consulted only after the name itself has failed, so a shader that really bears
    // an old name wins over the renamed one. " Glossy", for example, is first sought as it stands
    // and then as "Legacy Shaders/Specular".
    if (result == nullptr)
        if (const char* current = LookUpOldShaderName(name))
            result = FindInRange(current);
    return result;
}

ScriptMapper* GetScriptMapperPtr()
{
    return dynamic_instanceID_cast<ScriptMapper>(GetManagerFromContext(kScriptMapper));
}

void EnsureShaderParsed(Shader* shader)
{
    if (shader == nullptr || !shader->NeedsParse())
        return;
    // Taken as a copy, because the function returns a reference to the global string, and a
    // reference would follow whatever the parse assigns to it.
    const std::string saved = Tintwork::GetCurrentShaderName();
    shader->ParseIfNeeded();
    Tintwork::GetCurrentShaderName() = saved;
}

Shader* FindShaderForParser(const std::string& name, std::vector<int32_t>& dependencies, bool baked)
{
    const std::string saved = Tintwork::GetCurrentShaderName();
    Shader* result = nullptr;
    if (baked)
    {
        // Null when the name is not an old one; the loop then compares with the given name alone.
        const char* current = LookUpOldShaderName(name);
        for (size_t i = 0; i < dependencies.size() && result == nullptr; ++i)
        {
            Shader* shader = dynamic_instanceID_cast<Shader>(PPtr<Shader>::FromInstanceID(dependencies[i]));
            if (shader == nullptr)
                continue;
            // The parse has to come before GetName, as the comparison is meant for the name known
            // after parsing.
            EnsureShaderParsed(shader);
            const char* parsed = shader->GetName();
            // Either name is accepted in the same pass, so the first dependency that matches wins:
            // for "Specular", one named "Legacy Shaders/Specular" is taken even if a later one is
            // named "Specular". FindShader, by contrast, exhausts the given name first.
            if (name == parsed || (current != nullptr && std::strcmp(current, parsed) == 0))
                result = shader;
        }
    }
    else if (ScriptMapper* mapper = GetScriptMapperPtr())
        result = mapper->FindShader(name);
    // Resolving a shader may load it, so the name is put back before the next parse, which saves
    // and restores whatever it finds here.
    Tintwork::GetCurrentShaderName() = saved;
    if (result != nullptr)
    {
        EnsureShaderParsed(result);
        Tintwork::GetCurrentShaderName() = saved;
        // A baked result came out of the list itself. Otherwise the ID is added only when absent,
        // so repeated lookups of one shader leave a single entry.
        if (!baked && std::find(dependencies.begin(), dependencies.end(), result->GetInstanceID()) ==
                          dependencies.end())
            dependencies.push_back(result->GetInstanceID());
    }
    return result;
}

void RegisterScriptMapperClassCallbacks()
{
    RegisterClassCallbacks(ScriptMapper::kClassID, &ScriptMapper::RegisterClassInfoStatic, nullptr, nullptr,
                           nullptr);
}
