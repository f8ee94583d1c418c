// Plays arbitrary bytes (at most 64 KiB) as a recorded command stream on the worker, over the null device.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "engine/core/memory/MemoryManager.h"
#include "engine/core/threads/Thread.h"
#include "engine/core/utilities/RegisteredStatic.h"
#include "engine/gfxdevices/threaded/GfxDeviceWorker.h"
#include "fuzz/QuietLog.h"

namespace
{
constexpr size_t kMaxInput = 64 * 1024;
StreamBuffer* g_MainStream = nullptr;
GfxDeviceWorker* g_Worker = nullptr;
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    CurrentThread::SetAsMainThread();
    MemoryManager::AttachThread(0x100000);
    GetStaticCallbackList().RunCreate();
    fuzz::QuietEngineLog();
    GfxThreadableDevice* device = CreateNullGfxDevice();
    device->Init(0);
    g_MainStream = new StreamBuffer();
    g_Worker = new GfxDeviceWorker(4, g_MainStream);
    g_Worker->AttachDevice(device, false);
    g_Worker->SetTrustStreamAddresses(false);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > kMaxInput)
        return 0;
    // Recorded lists live in 16-aligned memory; so do these bytes.
    std::vector<uint64_t> aligned(size / 8 + 2, 0);
    if (size != 0)
        std::memcpy(aligned.data(), data, size);
    StreamBuffer view;
    view.CreateReadOnly(aligned.data(), (int32_t)size);
    g_Worker->ExecuteReadOnlyStream(view);
    return 0;
}
