#pragma once
// The GLSL text side of the OpenGL ES programs, without GL: the stage split of a program text, the header
// split and the patches the driver needs (precision, Adreno define, cube-lod workaround), the attribute-name
// scan that fixes the vertex input locations, and the program-binary cache key.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

constexpr int32_t kVertexInputCountGLES = 28;

// Which shader channel each vertex input reads (-1 none), and the masks of inputs used and channels read.
struct ChannelAssignsGLES
{
    uint32_t inputMask = 0;
    uint32_t channelMask = 0;
    int8_t channel[kVertexInputCountGLES];
    ChannelAssignsGLES();
    void Bind(int32_t input, int32_t shaderChannel);
    bool IsAssigned(int32_t input) const { return channel[input] >= 0; }
};

// The shader channel of a channel name ("Vertex", "Normal", "Color", "TexCoord", "TexCoord1" to
// "TexCoord3", "Tangent"), -1 for any other.
int32_t ShaderChannelFromName(const char* name);

// The five stage texts of a program text, in stage order vertex, fragment, geometry, hull, domain (an
// absent stage is empty).
struct GlslStageTextsGLES
{
    std::string vertex, fragment, geometry, hull, domain;
};
GlslStageTextsGLES SplitGlslStages(std::string_view source);

// The header of a text: the leading blank-separated "#ext..." and "#ver..." lines; the rest is the body.
size_t GlslHeaderLength(std::string_view text);
// The fragment text as the driver gets it (precision line on ES levels, Adreno define).
std::string PrepareFragmentTextGLES(const std::string& text, int32_t level, bool highPrecision, bool adreno,
                                    bool retry, bool cubeLodWorkaround);
std::string InsertAdrenoDefineGLES(const std::string& text);

// The attribute-name scan of a vertex text: the (location, name) pairs to bind, in order, with the vertex
// inputs they give recorded in `inputs`. False when a location reaches maxAttribs (the pairs before it stay).
struct AttributeBindingGLES
{
    int32_t location;
    const char* name;
};
bool ScanVertexAttributesGLES(const std::string& vertex, int32_t maxAttribs, ChannelAssignsGLES& inputs,
                              std::vector<AttributeBindingGLES>& bindings);

// The cache file name of a program: SpookyHash128 of the five stage texts, 32 hexadecimal characters.
std::string ProgramBinaryKeyGLES(const GlslStageTextsGLES& texts);
