#pragma once
// The Metal device's programs from the GLSL ES 3.00 programs the shader sources come with. The Metal layer
// runs GLSL ES 3.10 in library sections ("#pragma torvo_function NAME vertex|fragment") with explicit
// bindings, so one stage's text becomes a section whose plain uniforms move into one std140 block (binding
// 0 for the vertex stage, 16 for the fragment stage), whose samplers get bindings (from 0, or from 16),
// whose vertex inputs get the locations of the engine's vertex channels and whose fragment output gets
// location 0. The vertex program's library also holds the fragment stage (as "xlatMtlFragment"), so that
// its parameters carry both stages' constants in the one value stream a draw hands the device.
#include <cstdint>
#include <string>
#include <vector>

namespace shader_bake
{
// Both libraries of a whole-file program (stages fenced by "#ifdef VERTEX" and "#ifdef FRAGMENT"), with the
// given names defined. False, with the reason, for a vertex input that is no engine channel or a program
// without both stages.
bool MetalLibrariesFromGlsl(const std::string& glsl, const std::vector<std::string>& defines,
                            std::string& vertexLibrary, std::string& fragmentLibrary, std::string& reason);

// The shader source with a "metal " sub-program after each "gles3 " one: the program record at index k
// (vertex records even, fragment odd, four records per variant) gets the Metal record
// firstMetalRecord + 2 * (k / 4) + k % 2.
std::string AddMetalSubPrograms(const std::string& source, int32_t firstMetalRecord);

// A baked shader whose records are those of BakeShader (no defines) or BakeShaderWithDefines, followed by
// a Metal vertex (type 23) and fragment (type 24) record per variant, with the source naming them. Empty,
// with the reason, when a program does not translate.
std::vector<uint8_t> BakeShaderWithMetal(const std::string& name, const std::string& source,
                                         const std::string& es3, const std::string& es2, uint32_t sourceMask,
                                         const std::vector<std::string>& defines,
                                         const std::vector<std::string>& keywordDefines, std::string& reason);
} // namespace shader_bake
