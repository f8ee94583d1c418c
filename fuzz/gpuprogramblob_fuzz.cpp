// Reads arbitrary bytes as a GPU program parameter blob and walks what it produced.
#include <cstddef>
#include <cstdint>

#include "engine/core/memory/MemoryManager.h"
#include "engine/core/threads/Thread.h"
#include "engine/core/utilities/RegisteredStatic.h"
#include "engine/shaders/GpuProgramParameters.h"
#include "fuzz/QuietLog.h"

namespace
{
// Names read from blobs are registered for the whole run, so inputs stay small.
constexpr size_t kMaxInput = 4 * 1024;
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    CurrentThread::SetAsMainThread();
    MemoryManager::AttachThread(0x100000);
    fuzz::QuietEngineLog();
    GetStaticCallbackList().RunCreate();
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
    return 0;
}
