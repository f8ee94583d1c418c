#pragma once
// The entry of shader text parsing. The parser itself is installed by the shader compiler's module:
// until one is, ParseShaderText reports an error and answers null.
#include <cstddef>

class ShaderErrors;
struct ParsedShaderState;

// The parser proper: parses the text (byte-order mark already skipped), adds its errors to `errors`
// and answers the parsed shader, or null on failure (having released what it built).
using ShaderTextParserFunc = ParsedShaderState* (*)(const char* text, size_t length, ShaderErrors& errors);
void SetShaderTextParser(ShaderTextParserFunc parser);

// Skips a leading UTF-8 byte-order mark, runs the installed parser with an error set of its own and
// moves the collected errors into `errors`. Answers the parsed shader or null.
ParsedShaderState* ParseShaderText(const char* text, size_t length, ShaderErrors& errors);
