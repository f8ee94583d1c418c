// Runtime shader objects: tag data and sub-shader choice, support checks and trimming, fallbacks,
// dependencies and shared passes.
#include "engine/shaders/ShaderRuntime.h"

#include <algorithm>

#include "engine/core/utilities/Logging.h"
#include "engine/gfx/GfxDevice.h"
#include "engine/shaders/ShaderHost.h"
#include "engine/shaders/ShaderRuntimeGlobals.h"
#include "engine/shaders/ShaderSupportCaps.h"

namespace Tintwork
{
namespace
{
// Null until SetShaderHost is called. The pointer is borrowed: nothing here deletes it, and the
// fallback and dependency lookups treat null as "shader not found".
ShaderHost* g_Host = nullptr;

void PrintSupportWarning(const char* format, const char* a, const char* b = "")
{
    LogConsolePrintf("WARNING: Shader ");
    LogConsolePrintf(format, a, b);
}
} // namespace

void SetShaderHost(ShaderHost* host)
{
    g_Host = host;
}

ShaderHost* GetShaderHost()
{
    return g_Host;
}

// ---- Pass ----

Pass::Pass(int32_t passKind) : kind(passKind) {}

void Pass::Release()
{
    // fetch_sub answers the count before the decrement, so 1 means the last reference has just
    // gone. A caller must not touch the pass after its own Release.
    if (m_RefCount.fetch_sub(1) == 1)
        delete this;
}

int32_t Pass::GetTag(int32_t tag) const
{
    auto it = m_Tags.find(tag);
    return it != m_Tags.end() ? it->second : -1;
}

// Turns the pass's tags into state.lightMode and flags. SubShader::ComputeTagData and the trimming
// in RemoveUnsupportedPasses read those fields, so this has to run before them.
void Pass::ComputeLightModeAndFlags()
{
    // A pass without a LightMode tag counts as Always. An unknown mode name is logged and falls
    // back to the same value, so a typing error does not discard the pass.
    int32_t mode = kLightModeAlways;
    auto it = m_Tags.find(kTagLightMode);
    if (it != m_Tags.end())
    {
        const std::string value = GetShaderTagName(it->second);
        mode = FindLightMode(value);
        if (mode < 0)
        {
            TORVO_ERROR(("Invalid lightMode: " + value).c_str());
            mode = kLightModeAlways;
        }
    }
    // The flags are rebuilt from zero and overwrite the old ones. Each option is found as a
    // substring of the upper-cased tag value, so case does not matter and the value may hold
    // several options.
    uint32_t passFlags = 0;
    it = m_Tags.find(kTagRequireOptions);
    if (it != m_Tags.end() &&
        ToUpperAscii(GetShaderTagName(it->second)).find("SOFTVEGETATION") != std::string::npos)
        passFlags |= kPassFlagSoftVegetation;
    it = m_Tags.find(kTagPassFlags);
    if (it != m_Tags.end() &&
        ToUpperAscii(GetShaderTagName(it->second)).find("ONLYDIRECTIONAL") != std::string::npos)
        passFlags |= kPassFlagOnlyDirectional;
    state.lightMode = mode;
    flags = passFlags;
}

// Checks from cheap to specific: a grab pass needs only render texture caps, other kinds except
// normal are refused, and a normal pass needs both programs, a valid state and a blend setup the
// device can do.
bool Pass::IsSupported() const
{
    const ShaderSupportCaps caps = GetShaderSupportCaps();
    if (kind == kPassGrab)
        return caps.hasRenderTextures && caps.npotRenderTextureLevel > 0;
    if (kind != kPassNormal)
        return false;
    if (state.GetProgram(kStageVertex) == nullptr)
    {
        PrintSupportWarning("Unsupported: '%s' - Pass '%s' has no vertex shader\n",
                            GetCurrentShaderName().c_str(), name.c_str());
        return false;
    }
    if (state.GetProgram(kStageFragment) == nullptr)
    {
        PrintSupportWarning("Unsupported: '%s' - Pass '%s' has no fragment shader\n",
                            GetCurrentShaderName().c_str(), name.c_str());
        return false;
    }
    if (state.IsInvalid())
        return false;
    // Only the blend state of the entry with key 0 is tested. Without that entry or its blend
    // block there is nothing to compare with the caps, and the pass is accepted.
    const StateEntry* entry = state.FindStateEntry(0);
    if (entry == nullptr || entry->blend == nullptr)
        return true;
    const GfxBlendState& b = entry->blend->sourceState;
    const int32_t s = b.srcBlend, d = b.dstBlend, sa = b.srcBlendAlpha, da = b.dstBlendAlpha;
    const int32_t op = b.blendOp, opa = b.blendOpAlpha;
    if ((s == 3 || s == 6 || d == 2 || d == 4) && !caps.extendedBlendFactors)
        return false;
    // Without separate alpha blending, both factors and the operation for alpha must equal those
    // for colour; one difference is enough to refuse the pass.
    if (!caps.separateAlphaBlend && (s != sa || d != da || op != opa))
        return false;
    if (((op >= 1 && op <= 2) || (opa >= 1 && opa <= 2)) && !caps.blendSubtract)
        return false;
    if (((op >= 3 && op <= 4) || (opa >= 3 && opa <= 4)) && !caps.blendMinMax)
        return false;
    if (op >= 5 && op <= 20 && !caps.blendLogicOps)
        return false;
    // Operations 21 to 35 need the cap and the same operation for alpha: 21 with 21 passes when
    // blendAdvanced is set, 21 with 0 is refused even then.
    if (op >= 21 && op <= 35 && (!caps.blendAdvanced || op != opa))
        return false;
    // The mirror case, for an alpha operation in this range beside a different colour one, such as
    // colour 0 with alpha 21. Equal pairs have already been tested against the cap above.
    if (opa >= 21 && opa <= 35 && op != opa)
        return false;
    return true;
}

// ---- SubShader ----

SubShader::SubShader(const SubShader& other)
    : tags(other.tags), lod(other.lod), castsShadows(other.castsShadows),
      shadowCasterPass(other.shadowCasterPass), m_Passes(other.m_Passes), m_PassCount(other.m_PassCount)
{
    // The copy shares the Pass objects instead of cloning them, so it takes a reference to each to
    // balance the Release in its destructor. Fields that ComputeTagData derives, such as
    // renderPathMask and queue, are not copied and must be computed again.
    for (Pass* pass : m_Passes)
        pass->AddRef();
}

SubShader::~SubShader()
{
    for (Pass* pass : m_Passes)
        pass->Release();
}

void SubShader::AddPass(Pass* pass)
{
    // The sub-shader takes a reference of its own; the caller keeps the one it had and still has
    // to release it.
    pass->AddRef();
    m_Passes.push_back(pass);
    m_PassCount = (int32_t)m_Passes.size();
}

void SubShader::RemovePassAt(int32_t index)
{
    // The pointer is saved before the erase and released last, since Release may delete the pass.
    // Later passes move down by one, so a loop that removes at i must not advance i.
    Pass* pass = m_Passes[(size_t)index];
    m_Passes.erase(m_Passes.begin() + index);
    m_PassCount = (int32_t)m_Passes.size();
    pass->Release();
}

int32_t SubShader::FindShadowCasterPass() const
{
    for (int32_t i = 0; i < m_PassCount; ++i)
    {
        // Reads the tag itself rather than state.lightMode, so the search works whether or not the
        // light modes have been computed.
        const int32_t value = m_Passes[(size_t)i]->GetTag(kTagLightMode);
        if (value >= 0 && EqualsNoCase(GetShaderTagName(value), "SHADOWCASTER"))
            return i;
    }
    return -1;
}

// Rebuilds the summary that PostLoad chooses sub-shaders by. It reads each pass's lightMode and
// flags as they stand and does not compute them.
void SubShader::ComputeTagData()
{
    renderPathMask = 0;
    hasForwardAdd = false;
    forwardBaseOnlyDirectional = false;
    forwardAddHasShadows = false;
    hasLitPasses = false;
    bool hasAlways = false;
    for (Pass* pass : m_Passes)
    {
        const int32_t mode = pass->state.lightMode;
        // The range test comes first because shifting a 32-bit value by a negative amount or by 32
        // and more is undefined. A contributing mode sets the bit of its render path.
        if (mode >= 0 && mode < 32 && ((kContributingLightModes >> mode) & 1u) != 0)
            renderPathMask |= 1u << GetLightModeRenderPath(mode);
        // 13 is binary 1101, so paths 0, 2 and 3 count as lit and path 1 does not: a mask of 2
        // leaves this false, a mask of 6 sets it.
        hasLitPasses |= (renderPathMask & 13u) != 0;
        if (mode == kLightModeAlways)
            hasAlways = true;
        if (mode == kLightModeForwardBase && (pass->flags & kPassFlagOnlyDirectional) != 0)
            forwardBaseOnlyDirectional = true;
        if (mode == kLightModeForwardAdd)
        {
            hasForwardAdd = true;
            // The tag alone is enough. Otherwise the stages are searched until one program has
            // shadow variants.
            bool shadows = pass->HasTag(kTagShadowSupport);
            for (int32_t stage = 0; stage < kStageCount && !shadows; ++stage)
            {
                if (Program* program = pass->state.GetProgram(stage))
                    shadows = program->HasShadowVariants();
            }
            forwardAddHasShadows |= shadows;
        }
    }
    // With no contributing pass but at least one Always pass, the sub-shader serves paths 0 and 2
    // (binary 101). hasLitPasses was settled in the loop, so it stays false here.
    if (renderPathMask == 0 && hasAlways)
        renderPathMask = 5;
    shadowCasterPass = FindShadowCasterPass();
    // The tag can only switch shadow casting off; without it castsShadows keeps its earlier value.
    auto it = tags.find(kTagForceNoShadowCasting);
    if (it != tags.end() && it->second == kTagValueTrue)
        castsShadows = false;
    // -1 means the sub-shader has no usable queue of its own, and GetSubShaderQueue then answers
    // the shader's queue.
    queue = -1;
    it = tags.find(kTagQueue);
    if (it != tags.end())
    {
        const std::string value = GetShaderTagName(it->second);
        int32_t parsed = -1;
        if (ParseRenderQueue(value, parsed))
            queue = parsed;
        else
            TORVO_ERROR(("Undefined Queue: '" + value + "'").c_str());
    }
}

// Answers false when the whole sub-shader is unusable. Passes removed before an early false are
// not put back, so the caller is expected to drop the sub-shader.
bool SubShader::RemoveUnsupportedPasses()
{
    if (!m_Passes.empty())
    {
        uint32_t removedModes = 0, removedPaths = 0;
        bool removed = false;
        for (size_t i = 0; i < m_Passes.size();)
        {
            Pass* pass = m_Passes[i];
            pass->ComputeLightModeAndFlags();
            if (pass->IsSupported())
            {
                ++i;
                continue;
            }
            // An unsupported pass without a LightMode tag, or with one of the vertex modes,
            // condemns the whole sub-shader. Other passes can be removed singly.
            const int32_t value = pass->GetTag(kTagLightMode);
            if (value < 0 || value == kTagValueVertex || value == kTagValueVertexLM ||
                value == kTagValueVertexLMRGBM)
                return false;
            const int32_t mode = pass->state.lightMode;
            removedModes |= 1u << mode;
            if (((kContributingLightModes >> mode) & 1u) != 0)
                removedPaths |= 1u << GetLightModeRenderPath(mode);
            RemovePassAt((int32_t)i);
            removed = true;
        }
        if (removed)
        {
            // Second sweep: passes sharing a removed pass's mode or render path go too, so no path
            // is left partly drawn. If a removed pass served path 2, each remaining contributing
            // pass of path 2 is removed; a non-contributing pass goes only when its own mode was
            // removed.
            for (size_t i = 0; i < m_Passes.size();)
            {
                const int32_t mode = m_Passes[i]->state.lightMode;
                const bool contributes = ((kContributingLightModes >> mode) & 1u) != 0;
                const bool samePath =
                    contributes && ((removedPaths >> GetLightModeRenderPath(mode)) & 1u) != 0;
                if (((removedModes >> mode) & 1u) != 0 || samePath)
                    RemovePassAt((int32_t)i);
                else
                    ++i;
            }
            // Removals shift the positions, so a stored index may now name another pass or none.
            // It is searched again only if there was one.
            if (shadowCasterPass >= 0)
                shadowCasterPass = FindShadowCasterPass();
        }
        if (!m_Passes.empty())
            return true;
    }
    LogConsolePrintf("WARNING: Shader ");
    LogConsolePrintf("Unsupported: '%s' - All passes removed\n", GetCurrentShaderName().c_str());
    return false;
}

void SubShader::CollectPassesByName(const SubShader& source, const std::string& name,
                                    std::vector<Pass*>& target)
{
    for (Pass* pass : source.m_Passes)
    {
        // The match is exact, including case. Matches are appended to what the target already
        // holds, each with a reference the receiver must release.
        if (pass->name == name)
        {
            pass->AddRef();
            target.push_back(pass);
        }
    }
}

// ---- RuntimeShader ----

RuntimeShader::~RuntimeShader()
{
    // The shader owns its default sheet and both sub-shader lists. Passes are reference counted,
    // so those shared with another shader's fallback copies outlive this one.
    delete defaultProperties;
    for (SubShader* s : removedSubShaders)
        delete s;
    for (SubShader* s : subShaders)
        delete s;
}

void RuntimeShader::PostLoad()
{
    hasLitPasses = false;
    for (SubShader* s : subShaders)
    {
        s->ComputeTagData();
        hasLitPasses |= s->hasLitPasses;
    }
    // A maximumLOD of -1 means the shader sets no limit and follows the global one.
    const int32_t limit = maximumLOD == -1 ? GetGlobalMaximumShaderLOD() : maximumLOD;
    int32_t active = -1;
    for (int32_t j = 0; j < kRenderPathCount; ++j)
    {
        renderPathSubShader[j] = -1;
        for (int32_t i = 0; i < (int32_t)subShaders.size(); ++i)
        {
            const SubShader& s = *subShaders[(size_t)i];
            if (s.GetPassCount() < 1 || s.lod > limit)
                continue;
            // Set before the path test, so the active sub-shader is the first with passes and an
            // acceptable LOD, whichever paths it serves.
            if (active < 0)
                active = i;
            if ((s.renderPathMask >> j) & 1u)
            {
                renderPathSubShader[j] = i;
                break;
            }
        }
        // A path is dropped when an earlier path found a sub-shader placed higher in the list. If
        // path 0 uses sub-shader 0 and path 2 is first served by sub-shader 1, path 2 becomes -1.
        // Path 1 is exempt from being dropped, but its choice still counts against later paths.
        if (j != 1 && renderPathSubShader[j] != -1)
        {
            for (int32_t m = 0; m < j; ++m)
            {
                if (renderPathSubShader[m] != -1 && renderPathSubShader[m] < renderPathSubShader[j])
                {
                    renderPathSubShader[j] = -1;
                    break;
                }
            }
        }
    }
    // When no sub-shader qualifies, index 0 is used so that the index is not negative; the empty
    // list is handled just below.
    activeSubShader = active < 0 ? 0 : active;
    queue = 2000;
    if (subShaders.empty())
        return;
    const SubShader& a = *subShaders[(size_t)activeSubShader];
    auto it = a.tags.find(kTagQueue);
    if (it != a.tags.end())
    {
        const std::string value = GetShaderTagName(it->second);
        int32_t parsed = 2000;
        if (ParseRenderQueue(value, parsed))
            queue = parsed;
        else
            TORVO_ERROR(("Undefined Queue: '" + value + "'").c_str());
    }
    it = a.tags.find(kTagIgnoreProjector);
    ignoreProjector = it != a.tags.end() && it->second == kTagValueTrue;
    // Looked up on every call: a runtime clean-up and restart hands out new IDs to non-built-in strings.
    const int32_t disableBatchingTag = GetShaderTagID("DisableBatching");
    const int32_t trueTag = kTagValueTrue;
    const int32_t lodFadingTag = GetShaderTagID("LodFading");
    // 1 for the value True, 2 for LodFading; a missing tag or another value leaves 0.
    disableBatching = 0;
    it = a.tags.find(disableBatchingTag);
    if (it != a.tags.end())
    {
        if (it->second == trueTag)
            disableBatching = 1;
        else if (it->second == lodFadingTag)
            disableBatching = 2;
    }
}

int32_t RuntimeShader::GetTag(int32_t tag, bool activeOnly) const
{
    // Also protects the active lookup below, which needs at least one sub-shader. Without
    // activeOnly, the first sub-shader in list order that has the tag decides.
    if (subShaders.empty())
        return -1;
    if (activeOnly)
    {
        const ShaderTagMap& t = GetActiveSubShader().tags;
        auto it = t.find(tag);
        return it != t.end() ? it->second : -1;
    }
    for (const SubShader* s : subShaders)
    {
        auto it = s->tags.find(tag);
        if (it != s->tags.end())
            return it->second;
    }
    return -1;
}

int32_t RuntimeShader::GetSubShaderQueue(int32_t index) const
{
    const int32_t q = subShaders[(size_t)index]->queue;
    return q != -1 ? q : queue;
}

ShaderPropertySheet* RuntimeShader::CreatePropertySheet() const
{
    // The caller owns the new sheet. It can be changed freely without affecting the defaults,
    // because a copied sheet owns its arrays.
    return defaultProperties != nullptr ? new ShaderPropertySheet(*defaultProperties)
                                        : new ShaderPropertySheet();
}

void RuntimeShader::RemoveUnsupportedSubShaders()
{
    // Runs backwards so that erasing at i moves only entries already examined. Rejected
    // sub-shaders are parked in removedSubShaders, not deleted, so pointers to them stay valid.
    for (int32_t i = (int32_t)subShaders.size() - 1; i >= 0; --i)
    {
        SubShader* s = subShaders[(size_t)i];
        if (!s->RemoveUnsupportedPasses())
        {
            removedSubShaders.push_back(s);
            subShaders.erase(subShaders.begin() + i);
        }
    }
}

void RuntimeShader::RemoveUnsupportedSubShadersAtLoad()
{
    RemoveUnsupportedSubShaders();
    // Deletes everything parked so far, including sub-shaders from earlier trimming, so no pointer
    // to a removed sub-shader may be held across this call.
    for (SubShader* s : removedSubShaders)
        delete s;
    removedSubShaders.clear();
}

void RuntimeShader::ResolveFallback(std::vector<int32_t>& dependencyList, bool useDependencyList)
{
    if (fallbackName.empty())
        return;
    RuntimeShader* fallback = nullptr;
    const bool found =
        g_Host != nullptr && g_Host->FindShader(fallbackName, dependencyList, useDependencyList, fallback);
    if (found && fallback != nullptr)
    {
        subShaders.reserve(subShaders.size() + fallback->subShaders.size());
        // Copies go after the shader's own sub-shaders, so PostLoad's first-match choice prefers
        // the own ones. The passes are shared by reference, and either shader can be destroyed
        // first.
        for (const SubShader* s : fallback->subShaders)
            subShaders.push_back(new SubShader(*s));
    }
    else if (found)
    {
        LogConsolePrintf("Shader '%s': failed to set fallback shader '%s'\n", GetCurrentShaderName().c_str(),
                         fallbackName.c_str());
    }
    else
    {
        LogConsolePrintf("Shader '%s': fallback shader '%s' not found\n", GetCurrentShaderName().c_str(),
                         fallbackName.c_str());
    }
}

void RuntimeShader::ResolveDependencies(std::vector<int32_t>& dependencyList, bool useDependencyList)
{
    // A dependency is only looked up through the host; the runtime pointer is not kept here. A
    // missing one is logged and does not stop the load.
    for (const auto& [dependencyName, shaderName] : dependencies)
    {
        RuntimeShader* runtime = nullptr;
        if (g_Host == nullptr || !g_Host->FindShader(shaderName, dependencyList, useDependencyList, runtime))
            LogConsolePrintf("Shader '%s': dependency '%s' shader '%s' not found\n",
                             GetCurrentShaderName().c_str(), dependencyName.c_str(), shaderName.c_str());
    }
    // Trimming comes first so that the loop below collects state properties only from passes that
    // remain.
    RemoveUnsupportedSubShadersAtLoad();
    for (SubShader* s : subShaders)
    {
        for (int32_t p = 0; p < s->GetPassCount(); ++p)
            s->GetPass(p)->state.CollectStateProperties(defaultProperties, statePropertyNames);
    }
}

void RuntimeShader::EnsureStateEntries(uint32_t key, const ShaderPropertySheet* material,
                                       const ShaderPropertySheet* globals, GfxDevice& device)
{
    // Covers the passes of every sub-shader, not just the active one, so a later change of the
    // active sub-shader needs no new call for this key.
    for (SubShader* s : subShaders)
    {
        for (int32_t p = 0; p < s->GetPassCount(); ++p)
            s->GetPass(p)->state.EnsureStateEntry(key, material, globals, device);
    }
}
} // namespace Tintwork
