#pragma once
// Process-wide state of the shader runtime: the name of the shader being parsed or built (used in
// messages), the parser's stack of objects under construction and the global maximum LOD.
#include <cstdint>
#include <string>

namespace Tintwork
{
std::string& GetCurrentShaderName();

void PushParserObject(void* object);
void* PopParserObject();
void* TopParserObject();
size_t ParserObjectCount();
void ClearParserObjects();

// The shader runtime's start-up and clean-up (registered with the static callback list): the keyword
// registry, the tag registry with its built-ins, the parser object stack.
void InitializeShaderRuntime();
void CleanupShaderRuntime();

// The global maximum LOD: 2147483647 from the first initialisation until CleanupShaderGlobals.
void InitializeShaderGlobalsOnce();
void CleanupShaderGlobals();
int32_t GetGlobalMaximumShaderLOD();
void SetGlobalMaximumShaderLOD(int32_t lod);
} // namespace Tintwork
