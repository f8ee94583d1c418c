// Scans, parses and builds arbitrary bytes as shader text on the null device; every problem must end in
// the error list, never in a crash.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/core/memory/MemoryManager.h"
#include "engine/core/threads/Thread.h"
#include "engine/core/utilities/RegisteredStatic.h"
#include "engine/gfx/GfxDevice.h"
#include "engine/gfx/programs/GpuProgram.h"
#include "engine/shaders/ShaderErrors.h"
#include "engine/shaders/ShaderRuntime.h"
#include "engine/shaders/ShaderRuntimeGlobals.h"
#include "engine/shaders/parser/ParseShader.h"
#include "engine/shaders/parser/ParserTree.h"
#include "engine/shaders/parser/ShaderBuilder.h"
#include "fuzz/FuzzShaderHost.h"
#include "fuzz/QuietLog.h"

namespace
{
constexpr size_t kMaxInput = 256 * 1024;
// Handed over by address in LLVMFuzzerInitialize, so it has static lifetime and outlasts every
// input.
fuzz::FuzzShaderHost g_TextHost;
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    // Runs once per process; the null device, parser and host installed here serve all later
    // inputs.
    CurrentThread::SetAsMainThread();
    MemoryManager::AttachThread(0x100000);
    fuzz::QuietEngineLog();
    GetStaticCallbackList().RunCreate();
    InstallGpuProgramServices();
    SetGfxDevice(CreateNullGfxDevice());
    Tintwork::InstallShaderParser();
    Tintwork::SetShaderHost(&g_TextHost);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > kMaxInput)
        return 0;
    ShaderErrors errors;
    std::vector<int32_t> dependencies;
    // Stays null if the call stores no tree, and deleting null does nothing.
    Tintwork::ParserShader* tree = nullptr;
    // The length goes along with the pointer because the input has no terminating NUL and may
    // contain NUL bytes.
    Tintwork::RuntimeShader* shader = Tintwork::CreateShaderFromSource(
        reinterpret_cast<const char*>(data), size, dependencies, false, &tree, errors, 4, 1);
    // A null shader is a normal outcome for bad text, and the collected errors are not inspected.
    if (shader != nullptr)
    {
        Tintwork::DrawContext context;
        ShaderPropertySheet globals;
        // The context only points at the sheet, so the sheet must live until the last pass is
        // applied.
        context.globals = &globals;
        // Applies each pass of every subshader directly, without choosing one subshader first.
        for (int32_t s = 0; s < shader->GetSubShaderCount(); ++s)
            for (int32_t p = 0; p < shader->GetSubShader(s).GetPassCount(); ++p)
                Tintwork::Pass::ApplyPass(*shader->GetSubShader(s).GetPass(p), 0, nullptr, context, 1,
                                          nullptr, nullptr, GetGfxDevice());
    }
    // Both results belong to this function and are released for each input, so memory does not
    // grow over a long run.
    delete shader;
    delete tree;
    return 0;
}
