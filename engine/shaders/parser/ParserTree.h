#pragma once
// The parse tree of one shader text: the root ParserShader with its properties, sub-shaders, passes
// (normal, use-pass, grab), render states, texture stages and per-stage lists of compiled sub-programs,
// plus the render state in force at each nesting level while parsing (ParserState).
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "engine/shaders/ShaderKeywords.h"
#include "engine/shaders/ShaderRuntime.h"
#include "engine/shaders/ShaderTags.h"

class ShaderErrors;

namespace Tintwork
{
// A colour operand: four values (each possibly bound) and the property of a bracketed colour.
struct ColorOrProperty
{
    std::string propertyName;
    StateValue r, g, b, a;
    int32_t propertyIndex = -1;
};

// Vertex input bindings of BindChannels blocks and sub-programs.
struct ChannelBindings
{
    int32_t sourceOfTarget[kChannelTargetCount];
    uint32_t targetMask = 0;
    uint32_t sourceMask = 0;

    ChannelBindings() { Clear(); }
    void Clear();
    // With `check`, a pair outside the allowed combinations adds "Invalid channel binding (%d to %d)" at
    // line 0 and answers false.
    bool Bind(int32_t source, int32_t target, bool check, ShaderErrors* errors);
    void Merge(const ChannelBindings& other);
};

// Source channels by name (upper-cased): 0 vertex, 1 normal, 2 colour, 3-6 texcoord 0-3, 7 tangent; -1.
int32_t GetShaderChannelFromName(const std::string& name);

struct ParserState
{
    std::string name;
    StateValue zTest, zWrite;
    int32_t alphaTestFunc = 0;
    StateValue alphaTestRef, shininess, cull, offsetFactor, offsetUnits;
    uint8_t lighting = 0;
    StateValue alphaToMask;
    StateValue srcBlend, dstBlend, srcBlendAlpha, dstBlendAlpha;
    StateValue blendOp, blendOpAlpha;
    StateValue colorMask;
    ColorOrProperty color, diffuse, ambient, specular, emission;
    uint8_t separateSpecular = 0;
    StateValue stencilPass, stencilFail, stencilZFail, stencilComp;
    StateValue stencilPassFront, stencilFailFront, stencilZFailFront, stencilCompFront;
    StateValue stencilPassBack, stencilFailBack, stencilZFailBack, stencilCompBack;
    StateValue stencilReadMask, stencilWriteMask, stencilRef;
    StateValue fogStart, fogEnd, fogDensity;
    ColorOrProperty fogColor;
    int32_t fogMode = -1;
    int32_t gpuProgramID = -1;
    int32_t colorMaterial = 0;
    ChannelBindings bindings;
    ShaderTagMap tags;
    int32_t lod = 0;
};
void SetDefaultState(ParserState& state);

enum ParserPropertyType : int32_t
{
    kPropColor = 0,
    kPropVector = 1,
    kPropFloat = 2,
    kPropRange = 3,
    kPropTexture = 4
};
enum ParserPropertyFlags : uint32_t
{
    kPropFlagHideInInspector = 1,
    kPropFlagPerRendererData = 2,
    kPropFlagNoScaleOffset = 4,
    kPropFlagNormal = 8,
    kPropFlagHDR = 16,
    kPropFlagGamma = 32
};

struct ParserProperty
{
    std::string name;
    std::string description;
    std::vector<std::string> attributes;
    int32_t type = 0;
    uint32_t flags = 0;
    float defaultValue[4] = {0, 0, 0, 0};
    std::string defaultTexture;
    int32_t textureDimension = 6;
    // Sets the flags of known attributes (case-blind) and keeps the others.
    void SetAttributes(const std::vector<std::string>& names);
};

struct ParserTextureStage
{
    int32_t textureProperty = -1;
    uint32_t colorCombine = 0x01010000;
    uint32_t alphaCombine = 0x01050004;
    StateValue constantColor[4];
    int32_t constantColorProperty = -1;
    uint8_t hasConstantColor = 0;
    uint8_t usesLightmapMatrix = 0;
};

struct ParserValueParam
{
    std::string name;
    int32_t index = 0;
    int32_t arraySize = 0;
    int32_t type = 0;
    int32_t count = 0; // columns of a value, rows of a matrix
};
struct ParserTextureParam
{
    std::string name;
    int32_t index = 0;
    int32_t sampler = 0;
    int32_t dimension = 0;
};
struct ParserBindingParam
{
    std::string name;
    int32_t index = 0;
};
struct ParserConstantBuffer
{
    std::string name;
    std::vector<ParserValueParam> matrixParams;
    std::vector<ParserValueParam> valueParams;
    int32_t size = 0;
};

struct ParserSubProgram
{
    int32_t programType = 0;
    std::vector<uint8_t> text;
    int32_t gpuProgramIndex = -1;
    // SubProgramPlatformRank of its platform string.
    int32_t platformRank = 0;
    ChannelBindings bindings;
    ShaderKeywordSet keywords;
    std::vector<ParserValueParam> valueParams, matrixParams;
    std::vector<ParserTextureParam> textureParams;
    std::vector<ParserBindingParam> bufferParams;
    std::vector<ParserConstantBuffer> constantBuffers;
    std::vector<ParserBindingParam> constantBufferBindings;

    ParserSubProgram()
    {
        valueParams.reserve(8);
        matrixParams.reserve(4);
        textureParams.reserve(4);
    }
    // Into the latest constant buffer once there is one, else the sub-program's own lists.
    void AddValueParam(const ParserValueParam& p);
    void AddMatrixParam(const ParserValueParam& p);
};

struct ParserProgramList
{
    std::vector<ParserSubProgram*> subPrograms;
    ~ParserProgramList();
};

enum ParserPassKind : int32_t
{
    kParserPassNormal = 0,
    kParserPassUse = 1,
    kParserPassGrab = 2
};

class ParserBasePass
{
public:
    explicit ParserBasePass(int32_t passKind) : kind(passKind) {}
    virtual ~ParserBasePass() = default;
    int32_t kind;
};

// The state block a pass copies from its ParserState (zTest through bindings).
struct ParserPassStates
{
    StateValue zTest, zWrite;
    int32_t alphaTestFunc = 0;
    StateValue alphaTestRef, shininess, cull, offsetFactor, offsetUnits;
    uint8_t lighting = 0;
    StateValue alphaToMask;
    StateValue srcBlend, dstBlend, srcBlendAlpha, dstBlendAlpha;
    StateValue blendOp, blendOpAlpha;
    StateValue colorMask;
    ColorOrProperty color;
    StateValue stencilPass, stencilFail, stencilZFail, stencilComp;
    StateValue stencilPassFront, stencilFailFront, stencilZFailFront, stencilCompFront;
    StateValue stencilPassBack, stencilFailBack, stencilZFailBack, stencilCompBack;
    StateValue stencilReadMask, stencilWriteMask, stencilRef;
    int32_t gpuProgramID = -1;
    int32_t colorMaterial = 0;
    ChannelBindings bindings;
};

class ParserPass : public ParserBasePass
{
public:
    ParserPass() : ParserBasePass(kParserPassNormal) {}
    ~ParserPass() override;
    std::string name;
    ParserPassStates states;
    ShaderTagMap tags;
    int32_t lod = 0;
    std::vector<ParserTextureStage> textureStages;
    ParserProgramList* programs[6] = {};
};

class ParserUsePass : public ParserBasePass
{
public:
    ParserUsePass() : ParserBasePass(kParserPassUse) {}
    std::string passName;
};

class ParserGrabPass : public ParserBasePass
{
public:
    ParserGrabPass() : ParserBasePass(kParserPassGrab) {}
    std::string name;
    std::string textureName;
    ShaderTagMap tags;
};

struct ParserSubShader
{
    std::vector<ParserBasePass*> passes;
    ShaderTagMap tags;
    int32_t lod = 0;
    ~ParserSubShader();
};

struct ParserShader
{
    std::vector<ParserProperty> properties;
    std::vector<ParserSubShader*> subShaders;
    std::string name;
    std::string customEditor;
    std::string fallback;
    std::vector<std::pair<std::string, std::string>> dependencies;
    uint8_t fallbackOff = 0;
    ~ParserShader();
};

// Whether a SubProgram block of `platform` is dropped on this device (null: never).
bool SkipSubProgramForPlatform(int32_t rendererKind, const char* platform);
// How well a kept sub-program's platform string fits the device: the position in the device's platform
// names of the first one the string contains (0 is the device's own, "gles3 " on OpenGL ES 3); 0 for
// renderer kinds that test no names. Of two variants with the same keywords the lower rank is built.
int32_t SubProgramPlatformRank(int32_t rendererKind, const char* platform);

// The program kind of a Program block's name ("vp" 1 ... "dp" 5, exact), else 0.
int32_t ProgramKindFromName(const char* name);
} // namespace Tintwork
