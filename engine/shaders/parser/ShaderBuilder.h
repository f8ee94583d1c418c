#pragma once
// Building the runtime shader from a parse tree: passes with their states and programs, used passes
// shared from other shaders, the fallback and the dependencies; and the sub-programs made from the
// compiled program records of the shader's binary blob.
#include <cstddef>
#include <cstdint>
#include <set>
#include <vector>

class ShaderErrors;
class GpuProgramParameters;
struct GpuProgramBlobProgram;

namespace Tintwork
{
class RuntimeShader;
class SubShader;
class Pass;
class Program;
class SubProgram;
class PassState;
struct ParserShader;
struct ParserSubShader;
class ParserPass;
class ParserGrabPass;
struct ParserPassStates;
struct ParserProgramList;
struct ParserSubProgram;

// Parses and builds. `dependencies` are instance IDs of shaders a fallback or use-pass may name; with
// `useDependencyList` clear they are cleared first and filled by the lookups. `outParseTree` gets the tree
// (the caller deletes it). Answers the runtime shader, or null (messages in `errors`).
RuntimeShader* CreateShaderFromSource(const char* text, size_t length, std::vector<int32_t>& dependencies,
                                      bool useDependencyList, ParserShader** outParseTree,
                                      ShaderErrors& errors, int32_t rendererKind, int32_t shaderID);
RuntimeShader* BuildShaderFromParseTree(const ParserShader& tree, std::vector<int32_t>& dependencies,
                                        bool useDependencyList, ShaderErrors& errors, int32_t shaderID);
SubShader* BuildSubShader(const ParserSubShader& parsed, std::vector<int32_t>& dependencies,
                          bool useDependencyList, ShaderErrors& errors, int32_t shaderID);
Pass* BuildNormalPass(const ParserPass& parsed, int32_t shaderID);
Pass* BuildGrabPass(const ParserGrabPass& parsed);
void FillPassState(PassState& state, const ParserPassStates& parsed, const Pass& pass,
                   std::set<int32_t>& usedProperties);

Program* BuildProgram(const ParserProgramList& list, int32_t kind, int32_t gpuProgramID,
                      std::set<int32_t>* usedProperties, int32_t shaderID);
SubProgram* CreateSubProgram(const ParserSubProgram& parsed, std::set<int32_t>* usedProperties,
                             int32_t shaderID);

// Field 2 of a record whose first word is the version tag, when at least 8 bytes are there; else 0.
uint32_t PeekBinaryProgramType(const uint8_t* bytes, size_t length);
} // namespace Tintwork
