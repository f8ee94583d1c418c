// Reads arbitrary bytes as a GPU program parameter blob and walks what it produced, then registers the
// same bytes as a binary sub-program record (bindings, constant buffers, resources) on the null device.
#include <cstddef>
#include <cstdint>

#include "engine/core/memory/MemoryManager.h"
#include "engine/core/threads/Thread.h"
#include "engine/core/utilities/RegisteredStatic.h"
#include "engine/gfx/GfxDevice.h"
#include "engine/gfx/programs/GpuProgram.h"
#include "engine/shaders/GpuProgramParameters.h"
#include "engine/shaders/ShaderRuntime.h"
#include "engine/shaders/parser/ParserTree.h"
#include "engine/shaders/parser/ShaderBuilder.h"
#include "fuzz/FuzzShaderHost.h"
#include "fuzz/QuietLog.h"

namespace
{
// Names read from blobs are registered for the whole run, so inputs stay small.
constexpr size_t kMaxInput = 4 * 1024;
fuzz::FuzzShaderHost g_BlobHost;
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    CurrentThread::SetAsMainThread();
    MemoryManager::AttachThread(0x100000);
    fuzz::QuietEngineLog();
    GetStaticCallbackList().RunCreate();
    InstallGpuProgramServices();
    SetGfxDevice(CreateNullGfxDevice());
    Tintwork::SetShaderHost(&g_BlobHost);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > kMaxInput)
        return 0;
    GpuProgramParameters params;
    GpuProgramBlobProgram program;
    if (params.ReadBlob(data, size, program))
    {
        size_t total = program.code.size() + program.channelBindings.size();
        for (const auto& v : params.GetValueParams())
            total += v.name.GetName()[0] != 0;
        for (const auto& t : params.GetTextureParams())
            total += (size_t)(t.samplerIndex + 1);
        if (total == (size_t)-1)
            __builtin_trap();
    }

    g_BlobHost.blob = data;
    g_BlobHost.blobSize = size;
    std::set<int32_t> used;
    Tintwork::ParserSubProgram record;
    record.gpuProgramIndex = 0;
    Tintwork::SubProgram* sub = Tintwork::CreateSubProgram(record, &used, 1);
    if (sub != nullptr)
    {
        sub->EnsureGpuProgram(GetGfxDevice());
        sub->DestroyGpuProgram(GetGfxDevice());
        delete sub;
    }
    g_BlobHost.blob = nullptr;
    return 0;
}
