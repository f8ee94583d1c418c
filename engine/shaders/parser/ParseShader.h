#pragma once
// Parsing one shader text into its parse tree. One parse runs at a time in the process: the entry holds a
// process-wide lock while the scanner, the state stack and the program slots are in use.
#include <cstddef>
#include <cstdint>
#include <mutex>

class ShaderErrors;

namespace Tintwork
{
struct ParserShader;

// Parses `length` bytes of shader text (a leading UTF-8 byte-order mark is skipped). Every message goes
// into `errors` with its line. Answers the tree (the caller owns it), or null when the text does not
// parse. The renderer kind chooses the sub-programs kept.
ParserShader* ParseShader(const char* text, size_t length, int32_t rendererKind, ShaderErrors& errors);

// The lock of the one parse; the builder holds it too while it builds from a fresh tree, so the current
// shader name stays the parsed one.
std::recursive_mutex& GetShaderParseMutex();

// Installs ParseShader as the shader text parser of the shader module.
void InstallShaderParser();
} // namespace Tintwork
