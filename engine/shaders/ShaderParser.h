#pragma once
// The entry of shader text parsing. The parser itself lives in the shader parser library, which installs
// it when it is linked in: until one is installed, ParseShaderText reports an error and answers null.
#include <cstddef>
#include <cstdint>
#include <vector>

class ShaderErrors;

namespace Tintwork
{
struct ParserShader;
class RuntimeShader;
} // namespace Tintwork

// The parser proper: parses the text (byte-order mark already skipped) for the device renderer kind,
// adds its messages to `errors` and answers the parse tree, or null on failure (having released what it
// built).
using ShaderTextParserFunc = Tintwork::ParserShader* (*)(const char* text, size_t length,
                                                         int32_t rendererKind, ShaderErrors& errors);
void SetShaderTextParser(ShaderTextParserFunc parser);
ShaderTextParserFunc GetShaderTextParser();

// Skips a leading UTF-8 byte-order mark, runs the installed parser with an error set of its own and
// moves the collected errors into `errors`. Answers the parse tree or null.
Tintwork::ParserShader* ParseShaderText(const char* text, size_t length, int32_t rendererKind,
                                        ShaderErrors& errors);

// Parsing and building a runtime shader from text (the shader builder of the parser library, installed
// with the parser): `dependencies` are the instance IDs a fallback or used pass may name (filled by the
// lookups unless `useDependencyList`). Answers the runtime shader or null, with messages in `errors`.
using ShaderSourceBuilderFunc = Tintwork::RuntimeShader* (*)(const char* text, size_t length,
                                                             std::vector<int32_t>& dependencies,
                                                             bool useDependencyList, ShaderErrors& errors,
                                                             int32_t rendererKind, int32_t shaderID);
void SetShaderSourceBuilder(ShaderSourceBuilderFunc builder);
ShaderSourceBuilderFunc GetShaderSourceBuilder();
