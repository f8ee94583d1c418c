/*
 * Holds the shader runtime's process-wide state and ties its lifetime to the static callback list.
 * A static initialiser registers a start-up and a clean-up callback: the first fills the keyword
 * and tag registries and makes the parser stack, the second resets or frees these and the shader
 * name. The name and the stack are also created on first use, so they work without start-up. The
 * maximum LOD and the initialised flag are atomic; the name and the stack take no lock.
 */
#include "engine/shaders/ShaderRuntimeGlobals.h"

#include <atomic>
#include <deque>

#include "engine/core/utilities/RegisteredStatic.h"
#include "engine/shaders/ShaderKeywords.h"
#include "engine/shaders/ShaderTags.h"

namespace Tintwork
{
namespace
{
std::string* g_CurrentShaderName = nullptr;
std::deque<void*>* g_ParserObjects = nullptr;
std::atomic<int32_t> g_GlobalMaximumLOD{2147483647};
std::atomic<bool> g_GlobalsInitialized{false};

void RuntimeStaticInitialize(void*)
{
    InitializeShaderRuntime();
}
void RuntimeStaticCleanup(void*)
{
    CleanupShaderRuntime();
    CleanupShaderGlobals();
}
const bool g_RuntimeRegistered =
    GetStaticCallbackList().Register(true, RuntimeStaticInitialize, RuntimeStaticCleanup, 1, nullptr);
} // namespace

std::string& GetCurrentShaderName()
{
    (void)g_RuntimeRegistered;
    if (g_CurrentShaderName == nullptr)
        g_CurrentShaderName = new std::string();
    return *g_CurrentShaderName;
}

// The stack stores bare pointers: popping, clearing or freeing it never deletes an object, so
// ownership stays with the caller.
void PushParserObject(void* object)
{
    if (g_ParserObjects == nullptr)
        g_ParserObjects = new std::deque<void*>();
    g_ParserObjects->push_back(object);
}

void* PopParserObject()
{
    if (g_ParserObjects == nullptr || g_ParserObjects->empty())
        return nullptr;
    void* top = g_ParserObjects->back();
    g_ParserObjects->pop_back();
    return top;
}

void* TopParserObject()
{
    return g_ParserObjects == nullptr || g_ParserObjects->empty() ? nullptr : g_ParserObjects->back();
}

size_t ParserObjectCount()
{
    return g_ParserObjects == nullptr ? 0 : g_ParserObjects->size();
}

void ClearParserObjects()
{
    // Swapping with an empty temporary also gives back the deque's storage, which clear() need not
    // do.
    if (g_ParserObjects != nullptr)
        std::deque<void*>().swap(*g_ParserObjects);
}

void InitializeShaderRuntime()
{
    ShaderKeywords::GetKeywordCount(); // registers the built-in keywords first
    RegisterBuiltinShaderTags();
    if (g_ParserObjects == nullptr)
        g_ParserObjects = new std::deque<void*>();
}

void CleanupShaderRuntime()
{
    delete g_ParserObjects;
    g_ParserObjects = nullptr;
    ShaderKeywords::ResetToBuiltins();
    CleanupShaderTags();
}

void InitializeShaderGlobalsOnce()
{
    bool expected = false;
    // Only the call that flips the flag stores the default, so later calls keep a limit set in
    // between, until CleanupShaderGlobals lowers the flag.
    if (g_GlobalsInitialized.compare_exchange_strong(expected, true))
        g_GlobalMaximumLOD.store(2147483647);
}

void CleanupShaderGlobals()
{
    g_GlobalsInitialized.store(false);
    delete g_CurrentShaderName;
    g_CurrentShaderName = nullptr;
}

int32_t GetGlobalMaximumShaderLOD()
{
    return g_GlobalMaximumLOD.load();
}

void SetGlobalMaximumShaderLOD(int32_t lod)
{
    g_GlobalMaximumLOD.store(lod);
}
} // namespace Tintwork
