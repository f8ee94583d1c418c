// Prepares and executes arbitrary bytes (at most 64 KiB) as a command buffer on the null device.
#include <cstddef>
#include <cstdint>

#include "engine/camera/RenderNode.h"
#include "engine/core/utilities/Logging.h"
#include "engine/gfx/GfxDevice.h"
#include "engine/interfaces/TextureClasses.h"
#include "engine/renderloops/RenderTexturePool.h"
#include "engine/renderloops/RenderingCommandBuffer.h"
#include "engine/shaders/Material.h"
#include "fuzz/EngineObjects.h"

namespace
{
constexpr size_t kMaxInput = 64 * 1024;
RenderTexture* g_CameraTarget = nullptr;
RenderTexture* g_DepthNormals = nullptr;

bool HasCamera()
{
    return true;
}
RenderTexture* CameraBuiltin(int32_t type)
{
    if (type == kBuiltinTargetCameraTarget)
        return g_CameraTarget;
    if (type == kBuiltinTargetDepthNormals)
        return g_DepthNormals;
    return nullptr;
}
RenderTexture* MakeTarget(int32_t width, int32_t height)
{
    RenderTexture* texture = CreateObjectOfClass<RenderTexture>();
    texture->SetWidth(width);
    texture->SetHeight(height);
    return texture;
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz::StartEngineObjects({&RegisterTextureClassCallbacks});
    GfxThreadableDevice* device = CreateNullGfxDevice();
    device->Init(0);
    SetGfxDevice(device);
    CreateRenderTexturePool();
    g_CameraTarget = MakeTarget(64, 64);
    g_DepthNormals = MakeTarget(64, 64);
    CommandBufferHost& host = GetCommandBufferHost();
    host.hasCurrentCamera = &HasCamera;
    host.getBuiltinTarget = &CameraBuiltin;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0 || size > kMaxInput)
        return 0;
    // Each input is a run of its own: its once-only reports start afresh (and the set stays small).
    ClearReportedOnceMessages();
    RenderingCommandBuffer* buffer = new RenderingCommandBuffer("fuzz");
    buffer->SetRenderNodeCount(data[0]);
    buffer->GetStream().assign(data + 1, data + size);
    RenderNodeQueue queue;
    GlobalShaderState state;
    buffer->Prepare(state, queue);
    buffer->Execute(state, queue);
    buffer->SetLightStateFlag(true);
    buffer->ExecuteStateOnly(state, nullptr);
    buffer->ReleaseTemporaries();
    buffer->Release();
    // A fresh pool per input, so the run does not grow: the old one destroys every texture it made.
    DestroyRenderTexturePool();
    CreateRenderTexturePool();
    return 0;
}
