/*
 * Fills, merges and frees the parse tree and decides which sub-programs suit the device. Ownership
 * runs down from the root: deleting a shader deletes its sub-shaders, their passes, the program
 * lists and the sub-programs. SkipSubProgramForPlatform and SubProgramPlatformRank search the same
 * platform string for the device's names; the first rejects a block, the second gives the rank by
 * which BuildProgram later chooses between variants with equal keywords.
 */
#include "engine/shaders/parser/ParserTree.h"

#include <cstring>

#include "engine/core/utilities/Format.h"
#include "engine/shaders/FastPropertyName.h"
#include "engine/shaders/ShaderErrors.h"
#include "engine/shaders/ShaderSupportCaps.h"

namespace Tintwork
{
void ChannelBindings::Clear()
{
    // The mark for an unbound target is -1 because 0 is a real source, the vertex.
    for (int32_t& s : sourceOfTarget)
        s = -1;
    targetMask = 0;
    sourceMask = 0;
}

bool ChannelBindings::Bind(int32_t source, int32_t target, bool check, ShaderErrors* errors)
{
    if (check)
    {
        // Source 4 to target 5 passes as a texcoord pair and source 1 to target 2 passes, but
        // source 1 to target 3 fits no rule and is refused. Targets 12 to 27 take any source.
        const bool ok = (source == 0 && target == 0) || target == -1 || (target >= 12 && target <= 27) ||
                        (source == 1 && target == 2) || (source == 2 && target == 1) ||
                        (source >= 3 && source <= 7 && target >= 3 && target <= 11);
        if (!ok)
        {
            if (errors != nullptr)
                errors->AddError(Format("Invalid channel binding (%d to %d)", source, target), 0, false);
            return false;
        }
    }
    // Unchecked pairs come from the scanner's channel names and the source-name table, both in range; a
    // pair outside the table is dropped rather than written past it.
    if (target < -1 || target >= kChannelTargetCount || source < -1 || source > 7)
        return false;
    // Target -1 routes nothing; the source is still marked as read in the mask below.
    if (target != -1)
    {
        sourceOfTarget[target] = source;
        targetMask |= 1u << target;
    }
    // Source 3 sets bit 3. The mask with 31 keeps the shift defined for source -1, which lands on
    // bit 31.
    sourceMask |= 1u << ((uint32_t)source & 31u);
    return true;
}

void ChannelBindings::Merge(const ChannelBindings& other)
{
    for (int32_t t = 0; t < kChannelTargetCount; ++t)
    {
        const int32_t s = other.sourceOfTarget[t];
        if (s == -1)
            continue;
        // The other block wins for each target it binds; targets it leaves at -1 keep their
        // present source.
        sourceOfTarget[t] = s;
        targetMask |= 1u << t;
        sourceMask |= 1u << ((uint32_t)s & 31u);
    }
}

int32_t GetShaderChannelFromName(const std::string& name)
{
    static const char* const kNames[] = {"VERTEX",    "NORMAL",    "COLOR",     "TEXCOORD",
                                         "TEXCOORD1", "TEXCOORD2", "TEXCOORD3", "TANGENT"};
    const std::string upper = ToUpperAscii(name);
    for (int32_t i = 0; i < 8; ++i)
    {
        // The whole name must match: "TexCoord1" gives 4, while "TEXCOORD0" is not in the table
        // and gives -1.
        if (upper == kNames[i])
            return i;
    }
    return -1;
}

namespace
{
void SetColor(ColorOrProperty& c, float r, float g, float b, float a)
{
    // The name and index of an earlier property are cleared too, so the colour becomes a plain
    // literal.
    c.propertyName.clear();
    c.r = StateValue(r);
    c.g = StateValue(g);
    c.b = StateValue(b);
    c.a = StateValue(a);
    c.propertyIndex = -1;
}
} // namespace

void SetDefaultState(ParserState& s)
{
    // Starting from a fresh object also empties the name, tags and channel bindings, so a reused
    // state carries nothing over.
    s = ParserState();
    s.zTest = StateValue(4);
    s.zWrite = StateValue(1);
    s.cull = StateValue(2);
    s.srcBlend = StateValue(1);
    s.dstBlend = StateValue(0);
    s.srcBlendAlpha = StateValue(1);
    s.dstBlendAlpha = StateValue(0);
    s.colorMask = StateValue(15);
    SetColor(s.color, 0, 0, 0, 1.1f);
    SetColor(s.diffuse, 0, 0, 0, 1);
    SetColor(s.ambient, 0, 0, 0, 1);
    SetColor(s.specular, 0, 0, 0, 1);
    SetColor(s.emission, 0, 0, 0, 1);
    s.stencilComp = s.stencilCompFront = s.stencilCompBack = StateValue(8);
    s.stencilReadMask = StateValue(255);
    s.stencilWriteMask = StateValue(255);
    // The fog values are bound to global properties by default; the 0 beside each index is only a
    // placeholder for the literal.
    s.fogStart = StateValue(0, FastPropertyName("torvo_FogStart").index);
    s.fogEnd = StateValue(0, FastPropertyName("torvo_FogEnd").index);
    s.fogDensity = StateValue(0, FastPropertyName("torvo_FogDensity").index);
    SetColor(s.fogColor, 0, 0, 0, 0);
    // Must follow SetColor, which resets the index to -1.
    s.fogColor.propertyIndex = FastPropertyName("torvo_FogColor").index;
    s.fogMode = -1;
    s.gpuProgramID = -1;
    s.colorMaterial = 0;
    s.lod = 0;
}

void ParserProperty::SetAttributes(const std::vector<std::string>& names)
{
    for (const std::string& a : names)
    {
        // Flags are only ever added, so a repeated attribute changes nothing and a second call
        // adds to the first.
        if (EqualsNoCase(a, "HideInInspector"))
            flags |= kPropFlagHideInInspector;
        else if (EqualsNoCase(a, "PerRendererData"))
            flags |= kPropFlagPerRendererData;
        else if (EqualsNoCase(a, "NoScaleOffset"))
            flags |= kPropFlagNoScaleOffset;
        else if (EqualsNoCase(a, "Normal"))
            flags |= kPropFlagNormal;
        else if (EqualsNoCase(a, "HDR"))
            flags |= kPropFlagHDR;
        else if (EqualsNoCase(a, "Gamma") || EqualsNoCase(a, "sRGB"))
            flags |= kPropFlagGamma;
        else
            attributes.push_back(a);
    }
}

void ParserSubProgram::AddValueParam(const ParserValueParam& p)
{
    // The list chosen here matters later: CreateFromRecord passes 0 as the buffer number for the
    // sub-program's own lists and the buffer's position plus 1 for the others.
    if (!constantBuffers.empty())
        constantBuffers.back().valueParams.push_back(p);
    else
        valueParams.push_back(p);
}

void ParserSubProgram::AddMatrixParam(const ParserValueParam& p)
{
    if (!constantBuffers.empty())
        constantBuffers.back().matrixParams.push_back(p);
    else
        matrixParams.push_back(p);
}

ParserProgramList::~ParserProgramList()
{
    for (ParserSubProgram* p : subPrograms)
        delete p;
}

ParserPass::~ParserPass()
{
    // Stages without a program hold null, which delete accepts.
    for (ParserProgramList* p : programs)
        delete p;
}

ParserSubShader::~ParserSubShader()
{
    // The passes are of three classes; the virtual destructor of the base frees the right one.
    for (ParserBasePass* p : passes)
        delete p;
}

ParserShader::~ParserShader()
{
    for (ParserSubShader* s : subShaders)
        delete s;
}

bool SkipSubProgramForPlatform(int32_t rendererKind, const char* platform)
{
    if (platform == nullptr)
        return false;
    const std::string text(platform);
    const auto contains = [&](const char* part) { return text.find(part) != std::string::npos; };
    const ShaderSupportCaps caps = GetShaderSupportCaps();
    bool skip = false;
    switch (rendererKind)
    {
    case 0:
        skip = !contains("opengl");
        break;
    case 1:
        skip = !contains("d3d9");
        break;
    case 2:
        skip = !contains("d3d11");
        break;
    case 3:
        skip = !contains("ps3");
        break;
    case 6:
        skip = !contains("xbox360");
        break;
    case 12:
        skip = !contains("psp2");
        break;
    case 13:
        skip = !contains("ps4");
        break;
    case 14:
        skip = !contains("xboxone");
        break;
    case 8:
    case 11:
    case 17:
    {
        bool any = false;
        // One matching name is enough. If the device lists no names, every block is skipped for
        // these renderer kinds.
        for (const std::string& name : caps.shaderPlatformNames)
            any |= contains(name.c_str());
        skip = !any;
        break;
    }
    default:
        break;
    }
    static const char* const kTiers[] = {"hw_tier01", "hw_tier02", "hw_tier03"};
    for (int32_t t = 0; t < 3; ++t)
    {
        // Tiers count from 0, so "hw_tier02" is kept only where hardwareTier is 1. A string that
        // names no tier passes on all of them.
        if (contains(kTiers[t]) && caps.hardwareTier != t)
            skip = true;
    }
    return skip;
}

int32_t SubProgramPlatformRank(int32_t rendererKind, const char* platform)
{
    if (platform == nullptr || (rendererKind != 8 && rendererKind != 11 && rendererKind != 17))
        return 0;
    const std::string text(platform);
    const ShaderSupportCaps caps = GetShaderSupportCaps();
    for (size_t i = 0; i < caps.shaderPlatformNames.size(); ++i)
        if (text.find(caps.shaderPlatformNames[i]) != std::string::npos)
            return (int32_t)i;
    // A string with none of the names ranks behind every match: with two names the ranks are 0 and
    // 1, and no match gives 2.
    return (int32_t)caps.shaderPlatformNames.size();
}

int32_t ProgramKindFromName(const char* name)
{
    static const char* const kNames[] = {"vp", "fp", "gp", "hp", "dp"};
    for (int32_t i = 0; i < 5; ++i)
    {
        // The result is the table position plus 1, so "fp" gives 2 and 0 stays free for an unknown
        // name.
        if (std::strcmp(name, kNames[i]) == 0)
            return i + 1;
    }
    return 0;
}
} // namespace Tintwork
