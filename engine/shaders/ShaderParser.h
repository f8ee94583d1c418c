#pragma once
// The entry of shader text parsing. The parser itself lives in the shader parser library, which installs
// it when it is linked in: until one is installed, ParseShaderText reports an error and answers null.
#include <cstddef>
#include <cstdint>

class ShaderErrors;

namespace Tintwork
{
struct ParserShader;
}

// The parser proper: parses the text (byte-order mark already skipped) for the device renderer kind,
// adds its messages to `errors` and answers the parse tree, or null on failure (having released what it
// built).
using ShaderTextParserFunc = Tintwork::ParserShader* (*)(const char* text, size_t length, int32_t rendererKind,
                                                         ShaderErrors& errors);
void SetShaderTextParser(ShaderTextParserFunc parser);
ShaderTextParserFunc GetShaderTextParser();

// Skips a leading UTF-8 byte-order mark, runs the installed parser with an error set of its own and
// moves the collected errors into `errors`. Answers the parse tree or null.
Tintwork::ParserShader* ParseShaderText(const char* text, size_t length, int32_t rendererKind, ShaderErrors& errors);
