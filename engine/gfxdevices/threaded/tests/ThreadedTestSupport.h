#pragma once
// Test support of the threaded device: a null device that records the calls it receives (with the thread
// each came on) and keeps its buffers in memory, a console capture usable from both threads, and the
// creation environment that makes CreateClientDevice build over a recording device.
#include <atomic>
#include <cstdarg>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "engine/gfx/GfxDeviceNull.h"

class GfxDeviceClient;

namespace threaded_test
{

class MemoryBuffer
{
public:
    std::vector<uint8_t> bytes;
};
class MemoryIndexBuffer : public IndexBuffer, public MemoryBuffer
{
};
class MemoryVertexBuffer : public VertexBuffer, public MemoryBuffer
{
};

class RecordingDevice : public GfxDeviceNull
{
public:
    RecordingDevice();
    ~RecordingDevice() override;

    // The calls so far, one text each ("Clear(3)", "UpdateBuffer(16)", ...).
    std::vector<std::string> Calls() const;
    void ClearCalls();
    size_t Count(const std::string& prefix) const;
    std::thread::id LastCallThread() const;
    // Whether any call arrived on another thread than the one that made the device.
    bool SawOtherThread() const;

    void Clear(uint32_t clearFlags, const float color[4], float depth, int32_t stencil) override;
    DeviceBlendState* CreateBlendState(const GfxBlendState& state) override;
    void SetBlendState(const DeviceBlendState* state) override;
    void SetViewport(const RectInt& rect) override;
    void SetWorldMatrix(const Matrix4x4f& matrix) override;
    IndexBuffer* CreateIndexBuffer() override;
    VertexBuffer* CreateVertexBuffer() override;
    void UpdateBuffer(GfxBuffer* buffer, int32_t usage, int32_t mode, size_t size, const void* data,
                      uint32_t flags) override;
    void* BeginBufferWrite(GfxBuffer* buffer, size_t offset, size_t size) override;
    void EndBufferWrite(GfxBuffer* buffer, size_t bytesWritten) override;
    void DeleteBuffer(GfxBuffer* buffer) override;
    void DrawBuffers(IndexBuffer* indexBuffer, const VertexStreamSource* vertexStreams, int32_t streamCount,
                     const DrawRange* ranges, int32_t rangeCount, VertexDeclaration* declaration,
                     const ShaderChannelsRecord& channels) override;
    void UploadTexture2D(TextureID texture, int32_t dimension, const uint8_t* data, size_t dataSize,
                         int32_t width, int32_t height, int32_t format, int32_t mipCount, uint32_t flags,
                         int32_t usage, int32_t colorSpace) override;
    void SetTextureName(TextureID texture, const char* name) override;
    // Records the source's stride and offset, which buffers are given and the numbers, and remembers the
    // buffers given (LastSkin).
    void SkinOnGPU(const VertexStreamSource& source, VertexBuffer* skin, GPUSkinPoseBuffer* poses,
                   VertexBuffer* destination, int32_t vertexCount, int32_t bonesPerVertex,
                   uint32_t channelFlags, bool lastInBatch) override;
    struct SkinBuffers
    {
        VertexBuffer* source = nullptr;
        VertexBuffer* skin = nullptr;
        VertexBuffer* destination = nullptr;
    };
    SkinBuffers LastSkin() const;
    // Records the stream's words up to the end of its first list.
    void SetProgramValues(const uint8_t* stream) override;
    void BeginFrame() override;
    void EndFrame() override;
    void PresentFrame() override;
    void AcquireThreadOwnership() override;
    void ReleaseThreadOwnership() override;
    void OnDeviceCreated() override;
    GpuProgram* CreateGpuProgram(int32_t programType, const std::string& source,
                                 GpuProgramParameters& outParams) override;
    void DestroyGpuProgramVariant(GpuProgram* program) override;
    void SetTextures(int32_t shaderStage, int32_t count, const GfxTextureBinding* textures) override;
    // Records the sheet's property count and the x of its "_Color" vector.
    void SetShaderPropertiesCopied(const ShaderPropertySheet& properties) override;
    // A dynamic vertex buffer over the memory buffers, one buffer per chunk.
    DynamicVBO* CreateDynamicVBO() override;
    bool IsValidState() override { return !lost.load() && GfxDeviceNull::IsValidState(); }
    // Set: the device answers as a lost one.
    std::atomic<bool> lost{false};

    // The checksum of the bytes of the last UpdateBuffer (FNV-1a), for large data.
    uint64_t LastUpdateChecksum() const;

    void Record(std::string call);

private:
    mutable std::mutex m_Mutex;
    std::vector<std::string> m_Calls;
    std::thread::id m_Maker;
    std::thread::id m_LastThread;
    bool m_SawOtherThread = false;
    uint64_t m_LastChecksum = 0;
    SkinBuffers m_LastSkin;
};

uint64_t Checksum(const void* data, size_t size);

// Console lines while it lives (both threads may write).
class CapturedConsole
{
public:
    CapturedConsole();
    ~CapturedConsole();
    std::string Text() const;
    bool Contains(const std::string& part) const { return Text().find(part) != std::string::npos; }
    void Clear();
};

// CreateRealGfxDevice answers a new RecordingDevice for every renderer while it lives; the last one made is
// kept here.
class RecordingDeviceEnvironment
{
public:
    RecordingDeviceEnvironment();
    ~RecordingDeviceEnvironment();
    static RecordingDevice* Last();
    static int32_t Made();
    // Makes the next creation fail (null).
    static void FailNext();
};

// A client over the devices the environment makes: serial (every call straight to the real device) or
// threaded.
GfxDeviceClient* MakeClient(bool threaded);

} // namespace threaded_test
