/*
 * Turns shader text into a runtime shader by parsing it and then walking the tree from sub-shaders
 * through passes and programs to sub-programs. Each level answers null when it cannot be used on
 * this device, and the level above leaves it out, so one unusable part does not end the build. A
 * sub-program comes from the host's binary data when it has an index there, else from the parsed
 * record. The parse lock is held from the parse to the end of the build, because new sub-programs
 * read the current shader name.
 */
#include "engine/shaders/parser/ShaderBuilder.h"

#include <cstring>

#include "engine/core/utilities/Format.h"
#include "engine/core/utilities/Logging.h"
#include "engine/gfx/GfxDevice.h"
#include "engine/gfx/programs/GpuProgram.h"
#include "engine/shaders/FastPropertyName.h"
#include "engine/shaders/GpuProgramParameters.h"
#include "engine/shaders/ShaderErrors.h"
#include "engine/shaders/ShaderHost.h"
#include "engine/shaders/ShaderPropertyLookup.h"
#include "engine/shaders/ShaderRuntime.h"
#include "engine/shaders/ShaderRuntimeGlobals.h"
#include "engine/shaders/ShaderSupportCaps.h"
#include "engine/shaders/parser/ParseShader.h"
#include "engine/shaders/parser/ParserTree.h"

namespace Tintwork
{
namespace
{
std::string ShaderNameForMessages(int32_t shaderID)
{
    // ID 0 or a missing host gives a placeholder, so messages can be written for shaders that have
    // no identity yet.
    ShaderHost* host = GetShaderHost();
    if (shaderID == 0 || host == nullptr)
        return "<unknown shader>";
    return host->GetShaderName(shaderID);
}

bool IsTypeSupported(uint32_t type)
{
    // Type 0 passes without asking the device.
    return type == 0 || IsGpuProgramTypeSupported((int32_t)type);
}

void NoteUsed(std::set<int32_t>* used, FastPropertyName name)
{
    // Built-in names and the invalid index -1 are left out, so the set holds only properties that
    // are not the engine's own. A null set means the caller does not want them.
    if (used != nullptr && name.index != -1 && !name.IsBuiltin())
        used->insert(name.index);
}

struct SpecialBuffer
{
    const char* name;
    int32_t size;
};
constexpr SpecialBuffer kSpecialBuffers[] = {
    {"TorvoStereoGlobals", 1088}, {"TorvoStereoEyeIndex", 16}, {"TorvoDrawCallInfo", 16}};

// The constant-buffer rules: sizes rounded up to 16 bytes, bind points by binding name, the engine's own
// buffers checked for their size, and each buffer declared to the device.
void RegisterConstantBuffers(GpuProgramParameters& params, const std::vector<GpuProgramBlobBinding>& bindings,
                             int32_t shaderID)
{
    auto& buffers = params.GetConstantBuffers();
    for (size_t i = 0; i < buffers.size(); ++i)
    {
        GpuProgramParameters::ConstantBuffer& cb = buffers[i];
        // A size of 20 becomes 35 and then 32; a multiple of 16 stays as it is. The sum is taken
        // in 64 bits so that a size near the 32-bit limit cannot overflow, and the result is
        // capped at the largest multiple of 16 that fits.
        const int64_t rounded = ((int64_t)cb.size + 15) & ~(int64_t)15;
        cb.size = rounded > 0x7FFFFFF0 ? 0x7FFFFFF0 : (int32_t)rounded;
        // A buffer that no binding names keeps -1; otherwise the first binding with its name
        // decides.
        cb.bindPoint = -1;
        for (size_t b = 0; b < bindings.size(); ++b)
        {
            if (bindings[b].name == cb.name)
            {
                cb.bindPoint = (int32_t)b;
                break;
            }
        }
        cb.isBuiltin = false;
        const char* name = cb.name.GetName();
        for (const SpecialBuffer& special : kSpecialBuffers)
        {
            if (std::strcmp(name, special.name) != 0)
                continue;
            // The comparison uses the rounded size, so a declared size of 1080 still matches 1088.
            // On a mismatch the buffer is only warned about and stays an ordinary one, not a
            // built-in.
            if (cb.size == special.size)
                cb.isBuiltin = true;
            else
                TORVO_WARNING_OBJ(
                    Format("Expected size of %s constant buffer is %i, but found %i in shader '%s'. "
                           "Stereo rendering may not work.",
                           special.name, special.size, cb.size, ShaderNameForMessages(shaderID).c_str())
                        .c_str(),
                    shaderID);
        }
        // The size must be final by now: the device is told the rounded size, with no data yet.
        if (IsGfxDevice())
            GetGfxDevice().UpdateConstantBuffer(cb.name.index, cb.size, nullptr);
    }
}

SubProgram* MakeSubProgram(int32_t type, std::vector<uint8_t> code, const ShaderKeywordSet& keywords,
                           std::set<int32_t>* used)
{
    // The current shader name is process-wide state set by the parse, which is why the build runs
    // under the parse lock.
    return new SubProgram(type, std::move(code), keywords, used, GetCurrentShaderName());
}

// Renderer kinds that settle a sub-program right after it is made: 13 creates its GPU program at once and
// drops a sub-program whose program the device refuses; 15 takes the sub-program without bindings and
// parameters.
constexpr int32_t kRendererCreatesProgramsEarly = 13;
constexpr int32_t kRendererWithoutRegistration = 15;

int32_t CurrentRenderer()
{
    // Without a device the null renderer is reported, so callers can compare kinds without testing
    // for a device first.
    return IsGfxDevice() ? GetGfxDevice().GetRenderer() : kGfxRendererNull;
}

enum class EarlyStep
{
    kGoOn,
    kDone,
    kDropped
};

// Takes the pointer by reference because a refused sub-program is deleted here and the caller's
// pointer set to null. Callers can therefore return their pointer for both kDone and kDropped: it
// is either a usable sub-program or null.
EarlyStep RendererEarlyStep(SubProgram*& sp)
{
    const int32_t renderer = CurrentRenderer();
    if (renderer == kRendererCreatesProgramsEarly)
    {
        sp->EnsureGpuProgram(GetGfxDevice());
        GpuProgram* gpu = sp->GetGpuProgram();
        if (gpu != nullptr && !gpu->IsSupported())
        {
            // The GPU program is destroyed through the device before the sub-program that holds it
            // is deleted.
            sp->DestroyGpuProgram(GetGfxDevice());
            delete sp;
            sp = nullptr;
            return EarlyStep::kDropped;
        }
    }
    else if (renderer == kRendererWithoutRegistration)
        return EarlyStep::kDone;
    return EarlyStep::kGoOn;
}

// A GPU program made before the texture parameters were known is checked against the texture units now.
void CheckTextureUnits(SubProgram& sp)
{
    if (GpuProgram* gpu = sp.GetGpuProgram())
        MarkUnsupportedWhenOverTextureUnits(*gpu, sp.GetParameters());
}

void FinishChannels(SubProgram& sp)
{
    // A sub-program that binds no target still gets source 0 on target 0, so its target mask is
    // not left empty.
    if (sp.GetChannels().targetMask == 0)
        sp.GetChannels().Bind(0, 0);
}

// A sub-program from a decoded binary record: the reader filled the parameters already.
SubProgram* CreateFromBinary(const uint8_t* data, size_t size, std::set<int32_t>* used, int32_t shaderID,
                             bool& outRead)
{
    // The parameters are read into a local object because the program kind, needed to make the
    // sub-program, is known only after the record is decoded.
    GpuProgramParameters params;
    GpuProgramBlobProgram blob;
    // outRead separates two kinds of null. False means the record could not be decoded and the
    // caller may try the parsed record; true with a null result means the device does not take
    // this program, and that answer is final.
    outRead = params.ReadBlob(data, size, blob);
    if (!outRead)
        return nullptr;
    if (!IsTypeSupported(blob.programKind))
        return nullptr;
    SubProgram* sp = MakeSubProgram((int32_t)blob.programKind, std::move(blob.code), blob.keywords, used);
    if (RendererEarlyStep(sp) != EarlyStep::kGoOn)
        return sp;
    // Pairs whose source or target lie outside the channel tables are dropped (the assignment checks).
    for (size_t i = 0; i + 1 < blob.channelBindings.size(); i += 2)
        sp->GetChannels().Bind((int32_t)blob.channelBindings[i], (int32_t)blob.channelBindings[i + 1]);
    // Sources the program reads without a target of their own are added straight to the mask; Bind
    // would need a pair.
    sp->GetChannels().sourceMask |= blob.flags;
    FinishChannels(*sp);
    RegisterConstantBuffers(params, blob.constantBufferBindings, shaderID);
    // Names are noted from the local parameters in three passes: values, textures and buffers.
    for (const auto& p : params.GetValueParams())
        NoteUsed(used, p.name);
    for (const auto& t : params.GetTextureParams())
        NoteUsed(used, t.name);
    for (const auto& b : params.GetBufferParams())
        NoteUsed(used, b.name);
    // Buffer sizes, bind points and this final step must all be done before the copy below, since
    // later changes to the local object would not reach the sub-program.
    params.MakeReady();
    sp->GetParameters() = params;
    CheckTextureUnits(*sp);
    return sp;
}

SubProgram* CreateFromRecord(const ParserSubProgram& parsed, std::set<int32_t>* used, int32_t shaderID)
{
    if (!IsTypeSupported((uint32_t)parsed.programType))
        return nullptr;
    // The code is copied here, not moved, because the parse tree is const and may outlive the
    // build in the caller's hands.
    SubProgram* sp = MakeSubProgram(parsed.programType, parsed.text, parsed.keywords, used);
    if (RendererEarlyStep(sp) != EarlyStep::kGoOn)
        return sp;
    ChannelAssignment& channels = sp->GetChannels();
    for (int32_t t = 0; t < kChannelTargetCount; ++t)
    {
        // Only bound targets are passed on; -1 marks a free one.
        if (parsed.bindings.sourceOfTarget[t] != -1)
            channels.Bind(parsed.bindings.sourceOfTarget[t], t);
    }
    // Adds sources that were bound with target -1, which the loop over targets cannot see.
    channels.sourceMask |= parsed.bindings.sourceMask;
    FinishChannels(*sp);

    GpuProgramParameters& params = sp->GetParameters();
    // Every Add call below collects its names here, so they can be noted as used in one go at the
    // end.
    GpuProgramParameters::UsedNames names;
    for (const ParserValueParam& p : parsed.valueParams)
        params.AddVectorParam(FastPropertyName(p.name.c_str()), p.type, p.arraySize, p.index, p.count, 0,
                              &names);
    for (const ParserValueParam& p : parsed.matrixParams)
        params.AddMatrixParam(FastPropertyName(p.name.c_str()), p.type, p.arraySize, p.index, p.count, 0,
                              &names);
    std::vector<GpuProgramBlobBinding> bindings;
    for (const ParserBindingParam& b : parsed.constantBufferBindings)
        bindings.push_back(GpuProgramBlobBinding{FastPropertyName(b.name.c_str()), b.index});
    // Each buffer is added before its parameters, which refer to it by position plus 1: those of
    // the first buffer pass 1, while the loose parameters above pass 0.
    for (size_t i = 0; i < parsed.constantBuffers.size(); ++i)
    {
        const ParserConstantBuffer& cb = parsed.constantBuffers[i];
        params.AddConstantBuffer(FastPropertyName(cb.name.c_str()), cb.size);
        for (const ParserValueParam& p : cb.valueParams)
            params.AddVectorParam(FastPropertyName(p.name.c_str()), p.type, p.arraySize, p.index, p.count,
                                  (int32_t)i + 1, &names);
        for (const ParserValueParam& p : cb.matrixParams)
            params.AddMatrixParam(FastPropertyName(p.name.c_str()), p.type, p.arraySize, p.index, p.count,
                                  (int32_t)i + 1, &names);
    }
    // Runs once all buffers are in the list, since it walks the whole list to round sizes and set
    // bind points.
    RegisterConstantBuffers(params, bindings, shaderID);
    for (const ParserTextureParam& t : parsed.textureParams)
        params.AddTextureParam(FastPropertyName(t.name.c_str()), t.index, t.sampler, t.dimension, &names);
    for (const ParserBindingParam& b : parsed.bufferParams)
        params.AddBufferParam(FastPropertyName(b.name.c_str()), b.index, &names);
    for (FastPropertyName n : names)
        NoteUsed(used, n);
    params.MakeReady();
    CheckTextureUnits(*sp);
    return sp;
}

StateValue Converted(const StateValue& v)
{
    // A bound value keeps only its property and its literal becomes 0, so two states bound to the
    // same property are equal whatever literal they were parsed with.
    return v.property == -1 ? StateValue(v.value, -1) : StateValue(0.0f, v.property);
}
} // namespace

uint32_t PeekBinaryProgramType(const uint8_t* bytes, size_t length)
{
    // The tag and the type take 4 bytes each, so anything shorter cannot hold both.
    if (bytes == nullptr || length < 8)
        return 0;
    uint32_t tag, type;
    // Copied byte by byte because the data may not be aligned for a 32-bit read.
    std::memcpy(&tag, bytes, 4);
    std::memcpy(&type, bytes + 4, 4);
    // The answer 0 covers both data without the tag and a record whose type is 0, so a caller can
    // only act on a type other than 0.
    return tag == kGpuProgramBlobMagic ? type : 0;
}

SubProgram* CreateSubProgram(const ParserSubProgram& parsed, std::set<int32_t>* usedProperties,
                             int32_t shaderID)
{
    // An index of -1 means there is no binary data and the parsed record is used at once.
    if (parsed.gpuProgramIndex != -1)
    {
        ShaderHost* host = GetShaderHost();
        const uint8_t* data = nullptr;
        size_t size = 0;
        // Missing data is only a warning: control leaves this branch and reaches the parsed record
        // at the end.
        if (host == nullptr ||
            !host->GetSubProgramBlob(shaderID, (uint32_t)parsed.gpuProgramIndex, data, size))
        {
            TORVO_WARNING_OBJ(Format("Failed to find expected binary shader data in '%s'.",
                                     ShaderNameForMessages(shaderID).c_str())
                                  .c_str(),
                              shaderID);
        }
        else
        {
            const uint32_t type = PeekBinaryProgramType(data, size);
            // Checking the type from the first 8 bytes avoids decoding a record the device would
            // not take. The parsed record is not tried in this case.
            if (type != 0 && !IsTypeSupported(type))
                return nullptr;
            bool read = false;
            SubProgram* sp = CreateFromBinary(data, size, usedProperties, shaderID, read);
            // Once the record was read its result stands, even if it is null because the renderer
            // dropped the program.
            if (read)
                return sp;
            TORVO_WARNING_OBJ(Format("Failed to load GpuProgram from binary shader data in '%s'.",
                                     ShaderNameForMessages(shaderID).c_str())
                                  .c_str(),
                              shaderID);
        }
    }
    return CreateFromRecord(parsed, usedProperties, shaderID);
}

Program* BuildProgram(const ParserProgramList& list, int32_t kind, int32_t gpuProgramID,
                      std::set<int32_t>* usedProperties, int32_t shaderID)
{
    Program* program = Program::Create((int32_t)list.subPrograms.size(), kind);
    program->SetGpuProgramID(gpuProgramID);
    GfxDevice* device = IsGfxDevice() ? &GetGfxDevice() : nullptr;
    // Every variant first, each with its platform rank: of variants with the same keywords (an ES 2 and an
    // ES 3 program of one pass on an ES 3 device) only the one made for the device is kept.
    std::vector<std::pair<SubProgram*, int32_t>> made;
    for (size_t i = 0; i < list.subPrograms.size(); ++i)
    {
        SubProgram* sp = CreateSubProgram(*list.subPrograms[i], usedProperties, shaderID);
        if (sp == nullptr)
            continue;
        // Without a device the sub-program is still made, which notes its property names in
        // usedProperties, and is then deleted. The program comes back with no variants.
        if (device == nullptr)
        {
            delete sp;
            continue;
        }
        made.emplace_back(sp, list.subPrograms[i]->platformRank);
    }
    // Which to keep is decided before any is deleted: the comparisons read every variant's keywords.
    std::vector<bool> keep(made.size(), true);
    // A variant loses to one with equal keywords and a lower rank, or with the same rank and an
    // earlier place. With ranks 1, 0, 0 the first loses to the second, the third loses to the
    // second by place, and only the second stays. The place rule keeps equal ranks from removing
    // each other.
    for (size_t i = 0; i < made.size(); ++i)
        for (size_t j = 0; j < made.size() && keep[i]; ++j)
            if (j != i && made[j].first->GetKeywords() == made[i].first->GetKeywords() &&
                (made[j].second < made[i].second || (made[j].second == made[i].second && j < i)))
                keep[i] = false;
    bool first = true;
    for (size_t i = 0; i < made.size(); ++i)
    {
        if (!keep[i])
        {
            delete made[i].first;
            continue;
        }
        // Only the first variant kept gets its GPU program made in this loop, before it is added.
        if (first)
            made[i].first->EnsureGpuProgram(*device);
        first = false;
        program->AddSubProgram(made[i].first, *device);
    }
    return program;
}

void FillPassState(PassState& s, const ParserPassStates& p, const Pass& pass,
                   std::set<int32_t>& usedProperties)
{
    s.cull = Converted(p.cull);
    s.depthBias = Converted(p.offsetUnits);
    s.slopeDepthBias = Converted(p.offsetFactor);
    s.blend[PassState::kSrcBlend] = Converted(p.srcBlend);
    s.blend[PassState::kDstBlend] = Converted(p.dstBlend);
    s.blend[PassState::kSrcBlendAlpha] = Converted(p.srcBlendAlpha);
    s.blend[PassState::kDstBlendAlpha] = Converted(p.dstBlendAlpha);
    s.blend[PassState::kBlendOp] = Converted(p.blendOp);
    s.blend[PassState::kBlendOpAlpha] = Converted(p.blendOpAlpha);
    s.blend[PassState::kColorMask] = Converted(p.colorMask);
    s.blend[PassState::kAlphaToMask] = Converted(p.alphaToMask);
    s.depthTest = Converted(p.zTest);
    s.depthWrite = Converted(p.zWrite);
    s.stencilRef = Converted(p.stencilRef);
    s.stencil[PassState::kReadMask] = Converted(p.stencilReadMask);
    s.stencil[PassState::kWriteMask] = Converted(p.stencilWriteMask);
    // The order inside a group is compare, pass, fail, depth fail, and the groups follow as
    // common, front, back. The loop relies on this layout: the back group's pass operation has g 2
    // and i 1 and goes to entry 9 after kStencilGroups.
    const StateValue* groups[3][4] = {
        {&p.stencilComp, &p.stencilPass, &p.stencilFail, &p.stencilZFail},
        {&p.stencilCompFront, &p.stencilPassFront, &p.stencilFailFront, &p.stencilZFailFront},
        {&p.stencilCompBack, &p.stencilPassBack, &p.stencilFailBack, &p.stencilZFailBack},
    };
    for (int32_t g = 0; g < 3; ++g)
        for (int32_t i = 0; i < 4; ++i)
            s.stencil[PassState::kStencilGroups + 4 * g + i] = Converted(*groups[g][i]);
    s.gpuProgramID = p.gpuProgramID;

    // A shadow caster's "Offset 1, 1" is dropped.
    const bool unitOffset = p.offsetUnits.property == -1 && p.offsetUnits.value == 1.0f &&
                            p.offsetFactor.property == -1 && p.offsetFactor.value == 1.0f;
    // Reads the pass's tags, so the caller must have set them before it fills the state. Only
    // literal offsets of 1 count; an offset bound to a property is kept even if it would come to
    // 1.
    if (unitOffset && pass.GetTag(kTagLightMode) == kTagValueShadowCaster)
    {
        s.depthBias = StateValue(0.0f);
        s.slopeDepthBias = StateValue(0.0f);
    }
    // A stencil reference bound to a property with no kind bits in its index is noted as used,
    // like the names of the sub-programs.
    if (p.stencilRef.property != -1 && ((uint32_t)p.stencilRef.property & kShaderPropKindMask) == 0)
        usedProperties.insert(p.stencilRef.property);
    // Stays last so that the offsets dropped above are already final when the entry is asked for.
    if (IsGfxDevice())
        s.EnsureStateEntry(0, nullptr, nullptr, GetGfxDevice());
}

Pass* BuildNormalPass(const ParserPass& parsed, int32_t shaderID)
{
    const int32_t deferredTag = GetShaderTagID("Deferred"); // not kept: a runtime restart renumbers it
    auto light = parsed.tags.find(kTagLightMode);
    // A deferred pass is left out where the device has no deferred shading; the sub-shader is
    // built from its other passes.
    if (!GetShaderSupportCaps().deferredShading && light != parsed.tags.end() && light->second == deferredTag)
        return nullptr;
    auto* pass = new Pass(kPassNormal);
    pass->m_Tags = parsed.tags;
    // A pass with lighting on and no light mode of its own becomes a vertex-lit one. An explicit
    // tag is never replaced.
    if (parsed.states.lighting != 0 && pass->m_Tags.count(kTagLightMode) == 0)
        pass->m_Tags[kTagLightMode] = kTagValueVertex;
    FillPassState(pass->state, parsed.states, *pass, pass->usedProperties);
    pass->name = parsed.name;
    // Kinds run from 1 to 5 as ProgramKindFromName gives them, so slot 0 is not read.
    for (int32_t kind = 1; kind < 6; ++kind)
    {
        const ParserProgramList* list = parsed.programs[kind];
        if (list == nullptr)
            continue;
        Program* program =
            BuildProgram(*list, kind, parsed.states.gpuProgramID, &pass->usedProperties, shaderID);
        // The pass state receives the program before the reference from its creation is given up;
        // the other order could free it in between.
        pass->state.SetProgram(kind, program);
        program->ReleaseReference();
    }
    // Waits until the programs of all stages are set, so the check sees the complete pass.
    if (IsGfxDevice())
        pass->state.RemoveUnsupportedVariants(GetGfxDevice());
    return pass;
}

Pass* BuildGrabPass(const ParserGrabPass& parsed)
{
    auto* pass = new Pass(kPassGrab);
    pass->name = parsed.name;
    pass->m_Tags = parsed.tags;
    // With no texture name the pass keeps its default value, so an empty string is never
    // registered as a property.
    if (!parsed.textureName.empty())
        pass->grabTextureName = FastPropertyName(parsed.textureName.c_str()).index;
    return pass;
}

SubShader* BuildSubShader(const ParserSubShader& parsed, std::vector<int32_t>& dependencies,
                          bool useDependencyList, ShaderErrors& errors, int32_t shaderID)
{
    auto* sub = new SubShader();
    for (const ParserBasePass* base : parsed.passes)
    {
        if (base->kind == kParserPassNormal)
        {
            if (Pass* pass = BuildNormalPass(static_cast<const ParserPass&>(*base), shaderID))
            {
                // The sub-shader gets the pass first and the builder's own reference is released
                // after that. A null pass is simply left out.
                sub->AddPass(pass);
                pass->Release();
            }
        }
        else if (base->kind == kParserPassUse)
        {
            const std::string& full = static_cast<const ParserUsePass&>(*base).passName;
            // The last slash splits the name, since shader names hold slashes themselves:
            // "A/B/SHADOW" gives shader "A/B" and pass "SHADOW". A slash in first place would
            // leave the shader name empty and is refused.
            const size_t slash = full.rfind('/');
            if (slash == std::string::npos || slash == 0)
            {
                errors.AddError("UsePass: unable to separate shader/passname part in '" + full + "'", -1,
                                false);
                // The whole sub-shader is given up, together with the passes already added,
                // because it would be incomplete without the used one.
                delete sub;
                return nullptr;
            }
            const std::string shaderName = full.substr(0, slash), passName = full.substr(slash + 1);
            RuntimeShader* other = nullptr;
            ShaderHost* host = GetShaderHost();
            std::vector<Pass*> found;
            // Passes are collected from the first sub-shader of the other shader only. The lookup
            // may parse that shader while this one is being built, which the recursive parse lock
            // allows.
            if (host != nullptr && host->FindShader(shaderName, dependencies, useDependencyList, other) &&
                other != nullptr && other->GetSubShaderCount() > 0)
                SubShader::CollectPassesByName(other->GetSubShader(0), passName, found);
            // No message is added here: the sub-shader is dropped, and the shader can still be
            // built from its others.
            if (found.empty())
            {
                delete sub;
                return nullptr;
            }
            // One name can match several passes, and all of them are added in the order found.
            for (Pass* pass : found)
            {
                sub->AddPass(pass);
                pass->Release();
            }
        }
        else
        {
            Pass* pass = BuildGrabPass(static_cast<const ParserGrabPass&>(*base));
            sub->AddPass(pass);
            pass->Release();
        }
    }
    sub->tags = parsed.tags;
    sub->lod = parsed.lod;
    return sub;
}

RuntimeShader* BuildShaderFromParseTree(const ParserShader& tree, std::vector<int32_t>& dependencies,
                                        bool useDependencyList, ShaderErrors& errors, int32_t shaderID)
{
    // A list the caller wants used is kept as given; otherwise old entries are removed before the
    // lookups below receive it.
    if (!useDependencyList)
        dependencies.clear();
    auto* shader = new RuntimeShader();
    if (!tree.fallback.empty())
    {
        // A shader that names itself as fallback gets a warning and no fallback name, so it is
        // never resolved to itself.
        if (tree.fallback != tree.name)
            shader->fallbackName = tree.fallback;
        else
            errors.AddError(Format("can't fallback to the same shader name '%s'", tree.fallback.c_str()), 0,
                            true);
    }
    shader->customEditorName = tree.customEditor;
    shader->dependencies = tree.dependencies;
    shader->defaultProperties = new ShaderPropertySheet();
    ShaderPropertySheet& defaults = *shader->defaultProperties;
    for (const ParserProperty& p : tree.properties)
    {
        const FastPropertyName name(p.name.c_str());
        // Zero unless the property is marked Gamma; it is used only for vectors and numbers, as a
        // colour carries the colour flag in any case.
        const uint32_t gamma = (p.flags & kPropFlagGamma) != 0 ? kShaderPropFlagColor : 0u;
        switch (p.type)
        {
        case kPropColor:
            defaults.SetVector(name, p.defaultValue, kShaderPropFlagColor);
            break;
        case kPropVector:
            // A vector or number marked Gamma holds a colour-space value, converted like a colour.
            defaults.SetVector(name, p.defaultValue, gamma);
            break;
        case kPropFloat:
        case kPropRange:
            // A number lives in the first of the four default values; the others are not read.
            defaults.SetFloat(name, p.defaultValue[0], gamma);
            break;
        case kPropTexture:
        {
            ShaderSheetTextureValue value;
            // The dimension takes part along with the name, as a default texture has to fit the
            // slot's declared dimension.
            MakeTextureDefault(p.textureDimension, p.defaultTexture, value);
            defaults.SetTexture(name, value.textureID, value.dimension, value.defaultTextureName);
            break;
        }
        default:
            break;
        }
    }
    for (const ParserSubShader* parsed : tree.subShaders)
    {
        // The order of the text is kept and sub-shaders that came back null are skipped, so
        // positions here can differ from those in the tree.
        if (SubShader* sub = BuildSubShader(*parsed, dependencies, useDependencyList, errors, shaderID))
            shader->subShaders.push_back(sub);
    }
    // The UsePass lookups above, the fallback and the dependencies share one list, in this order.
    // Moving these calls would change the state in which each of them finds it.
    shader->ResolveFallback(dependencies, useDependencyList);
    shader->ResolveDependencies(dependencies, useDependencyList);
    return shader;
}

RuntimeShader* CreateShaderFromSource(const char* text, size_t length, std::vector<int32_t>& dependencies,
                                      bool useDependencyList, ParserShader** outParseTree,
                                      ShaderErrors& errors, int32_t rendererKind, int32_t shaderID)
{
    // ParseShader takes the same lock again, which works because it is recursive. Holding it here
    // as well closes the gap between parse and build, in which another thread's parse could change
    // the current shader name.
    std::lock_guard<std::recursive_mutex> lock(GetShaderParseMutex());
    errors.Clear();
    ParserShader* tree = ParseShader(text, length, rendererKind, errors);
    // Set before any early return, so the caller gets null after a failed parse and the tree even
    // if no shader can be built from it.
    if (outParseTree != nullptr)
        *outParseTree = tree;
    if (tree == nullptr)
        return nullptr;
    RuntimeShader* shader = nullptr;
    // The parser can record errors and still answer a tree; nothing is built from such a tree.
    if (!errors.HasErrors())
    {
        shader = BuildShaderFromParseTree(*tree, dependencies, useDependencyList, errors, shaderID);
        if (shader != nullptr && shader->GetSubShaderCount() == 0)
        {
            // A shader whose text turns its fallback off gets no message when nothing suits the
            // device. The result is null either way.
            if (tree->fallbackOff == 0)
            {
                ShaderHost* host = GetShaderHost();
                // Chooses only the wording. Without an ID or a host the question cannot be asked,
                // and the general text is used.
                const bool persistent =
                    shaderID == 0 || host == nullptr || host->IsShaderPersistent(shaderID);
                errors.AddError(persistent
                                    ? "Shader is not supported on this GPU (none of subshaders/fallbacks are "
                                      "suitable)"
                                    : "Shader is not supported. Are you creating a fixed function shader "
                                      "using Material(string) constructor?",
                                -1, true);
            }
            delete shader;
            shader = nullptr;
        }
        else if (shader != nullptr)
        {
            // Reached only by a shader with at least one sub-shader, after its fallback and
            // dependencies were resolved.
            shader->PostLoad();
        }
    }
    // The tree has one owner: the caller if it asked for the tree, else this function. The runtime
    // shader must therefore not point into it.
    if (outParseTree == nullptr)
        delete tree;
    return shader;
}
} // namespace Tintwork
