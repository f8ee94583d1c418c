/*
 * Turns a shader's source text into the runtime shader that the render queries read, and falls
 * back to one shared parse when that fails. Reading a record or setting a script marks the object;
 * ParseIfNeeded then runs Parse, which builds or falls back, and AfterParse, which finishes the
 * result and caches a shadow caster pass. The error shader's parse becomes the shared default, so
 * code that frees a parse must first compare it with that static. Shaders whose programs fail
 * later are queued and moved to the default by ProcessPendingSupportChanges.
 */
#include "engine/shaders/Shader.h"

#include <algorithm>

#include "engine/core/utilities/Format.h"
#include "engine/core/utilities/Logging.h"
#include "engine/gfx/GfxDevice.h"
#include "engine/objects/ClassRegistry.h"
#include "engine/objects/ObjectTransfer.h"
#include "engine/objects/PPtrTransfer.h"
#include "engine/shaders/ShaderBlob.h"
#include "engine/shaders/ShaderErrors.h"
#include "engine/shaders/ShaderParser.h"
#include "engine/shaders/ShaderRuntime.h"
#include "engine/shaders/ShaderRuntimeGlobals.h"
#include "engine/shaders/ShaderTags.h"

TORVO_IMPLEMENT_CLASS(Shader, "Shader")

namespace
{
// Shared by pointer between the shaders that fell back, and freed in UnloadDefaultShader alone.
Tintwork::RuntimeShader* s_DefaultParsed = nullptr;
Shader* s_ErrorShader = nullptr;
Shader* s_ClearShader = nullptr;
// Set before the first load attempt, so that a failed load is not repeated on each request.
bool s_ErrorShaderTried = false;
bool s_ClearShaderTried = false;
Shader::BuiltinShaderLoader s_Loader = nullptr;
// Instance IDs rather than pointers, since a queued shader can be destroyed before the lists are
// processed.
std::vector<int32_t> s_RecheckList;
std::vector<int32_t> s_UnsupportedList;

int32_t CurrentRendererKind()
{
    return IsGfxDevice() ? GetGfxDevice().GetRenderer() : (int32_t)kGfxRendererNull;
}

void DestroyRuntimeShader(Tintwork::RuntimeShader* shader)
{
    delete shader;
}
} // namespace

Shader::Shader(MemoryLabel label, CreationRegistration mode) : TextAsset(label, mode)
{
    if (s_DefaultParsed == nullptr)
        Tintwork::InitializeShaderGlobalsOnce();
    m_Parsed = s_DefaultParsed;
    if (mode != kRegisterLater)
        AfterParse();
}

int32_t Shader::GetGlobalMaximumLOD()
{
    return Tintwork::GetGlobalMaximumShaderLOD();
}

Shader::~Shader()
{
    // The statics must not outlive the object they point to. Resetting the tried flag as well lets
    // the next getter call load the shader again.
    if (s_ErrorShader == this)
    {
        s_ErrorShader = nullptr;
        s_ErrorShaderTried = false;
    }
    if (s_ClearShader == this)
    {
        s_ClearShader = nullptr;
        s_ClearShaderTried = false;
    }
    ReleaseParsed();
}

void Shader::ReleaseParsed()
{
    // Only a private parse is deleted, as other shaders may still use the default. The shadow
    // caster pass points into the parse and has to be dropped with it.
    if (m_Parsed != nullptr && m_Parsed != s_DefaultParsed)
        DestroyRuntimeShader(m_Parsed);
    m_Parsed = nullptr;
    m_ShadowCasterPass = nullptr;
    m_ShadowCasterIndex = 0;
}

// The test for the default has to come before ReleaseParsed, which nulls m_Parsed and would make
// the condition false.
void Shader::CleanupBeforeDestroy()
{
    // The error shader owns the shared default: every shader still using it lets go of it.
    if (s_ErrorShader == this && m_Parsed != nullptr && m_Parsed == s_DefaultParsed)
        UnloadDefaultShader();
    ReleaseParsed();
}

void Shader::AfterLoad(int32_t awakeMode)
{
    TextAsset::AfterLoad(awakeMode);
    ParseIfNeeded();
}

const char* Shader::GetName() const
{
    return m_ParsedName.empty() ? TextAsset::GetName() : m_ParsedName.c_str();
}

bool Shader::SetScript(const char* text)
{
    TextAsset::SetScript(text);
    // Raised before ParseIfNeeded, which would otherwise keep the parse of the old text.
    m_NeedsParse = true;
    m_ShadowCasterPass = nullptr;
    m_ShadowCasterIndex = 0;
    ParseIfNeeded();
    return m_Parsed != s_DefaultParsed;
}

void Shader::ParseIfNeeded()
{
    // A null parse forces another attempt even when the flag is down, so a shader emptied by
    // UnloadDefaultShader gets a parse again.
    if (!m_NeedsParse && m_Parsed != nullptr)
        return;
    Parse();
    AfterParse();
}

void Shader::Parse()
{
    m_NeedsParse = false;
    ReleaseParsed();
    std::vector<int32_t> dependencies;
    dependencies.reserve(m_Dependencies.size());
    for (const PPtr<Shader>& d : m_Dependencies)
        dependencies.push_back(d.GetInstanceID());

    ShaderErrors errors;
    Tintwork::RuntimeShader* parsed = nullptr;
    if (ShaderSourceBuilderFunc build = GetShaderSourceBuilder())
        parsed = build(m_Script.c_str(), m_Script.size(), dependencies, m_ShaderIsBaked, errors,
                       CurrentRendererKind(), GetInstanceID());
    // For an unbaked shader the list handed to the builder is written back as references. A baked
    // shader keeps its stored dependencies.
    if (!m_ShaderIsBaked)
    {
        m_Dependencies.clear();
        for (int32_t id : dependencies)
            m_Dependencies.push_back(PPtr<Shader>::FromInstanceID(id));
    }

    // The compiled programs are consumed by the parse.
    std::vector<uint8_t>().swap(m_Blob);
    // Read without going through the result, so that a failed build can still be named in the
    // warning below.
    m_ParsedName = Tintwork::GetCurrentShaderName();
    if (parsed == nullptr)
    {
        LogConsolePrintf("WARNING: Shader ");
        LogConsolePrintf("Unsupported: '%s' - Setting to default shader.\n", m_ParsedName.c_str());
        parsed = s_DefaultParsed;
    }
    m_Parsed = parsed;
}

void Shader::AfterParse()
{
    m_ShadowCasterPass = nullptr;
    m_ShadowCasterIndex = 0;
    if (m_Parsed == nullptr)
        return;
    // PostLoad already ran on the default when the error shader parsed it as its own. Calling it
    // here would repeat it for each shader that falls back.
    if (m_Parsed != s_DefaultParsed)
        m_Parsed->PostLoad();
    FindShadowCasterPass();
}

void Shader::FindShadowCasterPass()
{
    m_ShadowCasterPass = nullptr;
    m_ShadowCasterIndex = 0;
    if (m_Parsed == nullptr)
        return;
    // The search covers all sub-shaders and stops at the first match. The index kept is the
    // position inside the pass's own sub-shader: a match at pass 2 of sub-shader 1 stores 2,
    // whatever sub-shader 0 holds.
    for (int32_t s = 0; s < m_Parsed->GetSubShaderCount(); ++s)
    {
        const Tintwork::SubShader& sub = m_Parsed->GetSubShader(s);
        for (int32_t p = 0; p < sub.GetPassCount(); ++p)
        {
            Tintwork::Pass* pass = sub.GetPass(p);
            const int32_t value = pass->GetTag(Tintwork::kTagLightMode);
            if (value >= 0 && Tintwork::EqualsNoCase(Tintwork::GetShaderTagName(value), "SHADOWCASTER"))
            {
                m_ShadowCasterPass = pass;
                m_ShadowCasterIndex = p;
                return;
            }
        }
    }
}

bool Shader::IsSupported() const
{
    // The error shader itself answers false once its parse has become the default.
    return m_Parsed != nullptr && m_Parsed != s_DefaultParsed;
}

int32_t Shader::GetActiveSubShaderIndex() const
{
    return m_Parsed != nullptr ? m_Parsed->activeSubShader : 0;
}

int32_t Shader::GetPassCount() const
{
    // Removing unsupported sub-shaders can leave none, and then there is no active one to ask.
    if (m_Parsed == nullptr || m_Parsed->GetSubShaderCount() == 0)
        return 0;
    return m_Parsed->GetActiveSubShader().GetPassCount();
}

int32_t Shader::GetRenderQueue() const
{
    return m_Parsed != nullptr ? m_Parsed->queue : 2000;
}

bool Shader::IsBatchingDisabled(float lodFade) const
{
    if (m_Parsed == nullptr)
        return false;
    // A value of 2 disables batching only during a level-of-detail fade: lodFade 0.5 gives true
    // and 0 gives false. A value of 1 disables it regardless.
    return m_Parsed->disableBatching == 1 || (m_Parsed->disableBatching == 2 && lodFade != 0.0f);
}

Tintwork::Pass* Shader::GetShadowCasterPassForSubShader(int32_t subShader, int32_t& outIndex) const
{
    outIndex = 0;
    if (m_Parsed == nullptr || subShader < 0 || subShader >= m_Parsed->GetSubShaderCount())
        return nullptr;
    const Tintwork::SubShader& sub = m_Parsed->GetSubShader(subShader);
    if (!sub.castsShadows)
        return nullptr;
    // The stored index has three cases. In a sub-shader of 3 passes, 1 returns its own pass 1, 5
    // is out of range and returns null, and a negative value falls back to the shader-wide pass,
    // which may belong to another sub-shader.
    if (sub.shadowCasterPass >= 0 && sub.shadowCasterPass < sub.GetPassCount())
    {
        outIndex = sub.shadowCasterPass;
        return sub.GetPass(sub.shadowCasterPass);
    }
    if (sub.shadowCasterPass >= 0)
        return nullptr;
    outIndex = m_ShadowCasterIndex;
    return m_ShadowCasterPass;
}

int32_t Shader::FindSubShaderWithTagValue(int32_t tagName, int32_t tagValue) const
{
    if (m_Parsed == nullptr)
        return -1;
    for (int32_t s = 0; s < m_Parsed->GetSubShaderCount(); ++s)
    {
        const auto& tags = m_Parsed->GetSubShader(s).tags;
        auto it = tags.find(tagName);
        if (it != tags.end() && it->second == tagValue)
            return s;
    }
    return -1;
}

ShaderPropertySheet* Shader::MakeProperties() const
{
    return m_Parsed != nullptr ? m_Parsed->CreatePropertySheet() : new ShaderPropertySheet();
}

bool Shader::GetSubProgramData(uint32_t index, const uint8_t*& outData, size_t& outSize) const
{
    // The returned pointer looks into m_Blob, so it is valid only until Parse empties the blob or
    // a new read refills it.
    return FindShaderBlobRecord(m_Blob.data(), m_Blob.size(), index, outData, outSize);
}

void Shader::SetBuiltinShaderLoader(BuiltinShaderLoader loader)
{
    s_Loader = loader;
}

Shader* Shader::GetErrorShader()
{
    if (s_ErrorShader == nullptr && !s_ErrorShaderTried && s_Loader != nullptr)
    {
        // Raised before the loader runs, so a nested request during the load returns null instead
        // of starting a second load.
        s_ErrorShaderTried = true;
        s_ErrorShader = s_Loader("Internal-ErrorShader.shader");
        if (s_ErrorShader != nullptr)
        {
            s_ErrorShader->ParseIfNeeded();
            // The parse is shared, not copied: the error shader and the default hold the same
            // pointer from here on. An error shader that failed to parse stays cached but leaves
            // the default null.
            if (s_DefaultParsed == nullptr && s_ErrorShader->IsSupported())
                s_DefaultParsed = s_ErrorShader->m_Parsed;
        }
    }
    return s_ErrorShader;
}

Shader* Shader::GetClearShader()
{
    if (s_ClearShader == nullptr && !s_ClearShaderTried && s_Loader != nullptr)
    {
        s_ClearShaderTried = true;
        s_ClearShader = s_Loader("Internal-Clear.shader");
    }
    return s_ClearShader;
}

Tintwork::RuntimeShader* Shader::GetDefaultParsedShader()
{
    return s_DefaultParsed;
}

void Shader::UnloadDefaultShader()
{
    // Shaders still using the default let go of it first.
    if (s_DefaultParsed != nullptr)
    {
        dynamic_array<Object*, alignof(Object*)> shaders;
        Object::FindObjectsOfType(Shader::kClassID, shaders, false);
        for (Object* o : shaders)
        {
            Shader* s = static_cast<Shader*>(o);
            // The cached shadow caster pass of such a shader points into the default too, so both
            // are cleared before the delete below.
            if (s->m_Parsed == s_DefaultParsed)
            {
                s->m_Parsed = nullptr;
                s->m_ShadowCasterPass = nullptr;
                s->m_ShadowCasterIndex = 0;
            }
        }
        DestroyRuntimeShader(s_DefaultParsed);
        s_DefaultParsed = nullptr;
    }
    s_ErrorShader = s_ClearShader = nullptr;
    s_ErrorShaderTried = s_ClearShaderTried = false;
    // Swapping with an empty vector also frees the storage, which clear would keep.
    std::vector<int32_t>().swap(s_RecheckList);
    std::vector<int32_t>().swap(s_UnsupportedList);
}

void Shader::QueueForRecheck(const Shader* shader)
{
    s_RecheckList.push_back(shader != nullptr ? shader->GetInstanceID() : 0);
}

void Shader::QueueAsUnsupported(const Shader* shader)
{
    s_UnsupportedList.push_back(shader != nullptr ? shader->GetInstanceID() : 0);
}

void Shader::ProcessPendingSupportChanges()
{
    if (s_RecheckList.empty() && s_UnsupportedList.empty())
        return;
    std::vector<int32_t> recheck;
    // Taken over into a local list, so that a shader queued while the loop runs cannot disturb the
    // iteration.
    recheck.swap(s_RecheckList);
    for (int32_t id : recheck)
    {
        Shader* shader = dynamic_instanceID_cast<Shader>(Object::IDToPointer(id));
        if (shader == nullptr || shader->m_Parsed == nullptr || shader->m_Parsed == s_DefaultParsed)
            continue;
        shader->m_Parsed->RemoveUnsupportedSubShaders();
        // The cached pass may belong to a sub-shader that was just removed, so it is searched
        // again. A null cache needs no search, because removal cannot add a pass.
        if (shader->m_ShadowCasterPass != nullptr)
            shader->FindShadowCasterPass();
        // Joins the list that the next loop takes over, so a shader that lost its last sub-shader
        // is replaced within the same call. That is why the rechecks run first.
        if (shader->m_Parsed->GetSubShaderCount() == 0)
            s_UnsupportedList.push_back(id);
    }
    std::vector<int32_t> unsupported;
    unsupported.swap(s_UnsupportedList);
    for (int32_t id : unsupported)
    {
        Shader* shader = dynamic_instanceID_cast<Shader>(Object::IDToPointer(id));
        // An ID queued twice is handled once: after the first round m_Parsed is the default or
        // null, and the second entry stops here.
        if (shader == nullptr || shader->m_Parsed == nullptr || shader->m_Parsed == s_DefaultParsed)
            continue;
        shader->ReleaseParsed();
        shader->m_Parsed = s_DefaultParsed;
    }
}

template <class TransferFunction> void Shader::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    // Remapping concerns object references only, so the sizes, blob and flags stay out of it.
    if constexpr (TransferFunction::IsRemapPPtrTransfer())
    {
        transfer.Transfer(m_Dependencies, "m_Dependencies");
    }
    else
    {
        transfer.SetVersion(2);
        // A running shader has no blob after its first parse: nothing is stored, and the dependency list
        // the parse completed makes the written shader baked.
        uint32_t decompressedSize = 0;
        std::vector<uint8_t> compressed;
        transfer.Transfer(decompressedSize, "decompressedSize");
        transfer.Transfer(compressed, "m_SubProgramBlob");
        transfer.Align();
        if constexpr (TransferFunction::IsReading())
        {
            // An empty blob or a zero size means that none was stored. DecompressShaderBlob
            // answers false for both, which would wrongly count as damage.
            if (!compressed.empty() && decompressedSize != 0)
            {
                m_DamagedBlob =
                    !DecompressShaderBlob(compressed.data(), compressed.size(), decompressedSize, m_Blob);
                if (m_DamagedBlob)
                    TORVO_WARNING_OBJ(Format("The compiled programs of shader '%s' are damaged (%u bytes "
                                             "compressed, %u stored as decompressed) and were dropped",
                                             TextAsset::GetName(), (unsigned)compressed.size(),
                                             decompressedSize)
                                          .c_str(),
                                      GetInstanceID());
            }
        }
        transfer.Transfer(m_Dependencies, "m_Dependencies");
        // A local copy, so that writing marks the record as baked without changing the live
        // object.
        bool baked = m_ShaderIsBaked;
        if constexpr (TransferFunction::IsWriting())
            baked = true;
        transfer.Transfer(baked, "m_ShaderIsBaked");
        if constexpr (TransferFunction::IsReading())
            m_ShaderIsBaked = baked;
        transfer.Align();
        // Reading only marks the shader; the parse waits for AfterLoad, when the base class has
        // finished its own step.
        if constexpr (TransferFunction::IsReading())
            m_NeedsParse = true;
    }
}

TORVO_IMPLEMENT_OBJECT_SERIALIZE(Shader)

void RegisterShaderClassCallbacks()
{
    RegisterClassCallbacks(Shader::kClassID, &Shader::RegisterClassInfoStatic, nullptr, nullptr, nullptr);
}
