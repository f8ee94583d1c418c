#pragma once
// Index and vertex buffers of the Metal device. A buffer the CPU rewrites (usage 1 or 2) keeps four Metal
// buffers and moves to the next once per frame at its first write; a copy the GPU may still read is replaced
// by a new buffer made from its bytes instead of being waited for. A static buffer (usage 0) gets a new Metal
// buffer at every update, so a frame still in flight keeps drawing from the old one.
#include <cstddef>
#include <cstdint>

#include "engine/gfx/GfxDeviceTypes.h"
#include "platform/metal/Metal.h"

template <class T> class BufferMetalImpl : public T
{
public:
    static constexpr uint32_t kCopies = 4;
    struct Copy
    {
        mtl::Ref<mtl::Buffer> buffer;
        int64_t writeOffset = -1;
        int64_t writeSize = -1;
        uint32_t frameStamp = 0;
    };

    explicit BufferMetalImpl(mtl::Device* device) : m_Device(device) {}
    ~BufferMetalImpl() override = default;

    // Sets the usage and the contents (size bytes from data, or new storage without data); see the class
    // comment for what each usage keeps.
    void UpdateBuffer(int32_t usage, int32_t mode, size_t size, const void* data);
    // The CPU address to write size bytes at offset of the copy draws read this frame.
    void* BeginBufferWrite(size_t offset, size_t size);
    void EndBufferWrite();
    // Replaces the current copy's Metal buffer by a new one of the buffer's size without data.
    void RecreateStorage();

    // The Metal buffer a draw binds.
    mtl::Buffer* CurrentMetalBuffer() const { return m_Copies[m_Current].buffer.Get(); }
    uint32_t CurrentCopy() const { return m_Current; }
    bool IsMultiBuffered() const { return m_MultiBuffered; }
    const Copy& GetCopy(uint32_t i) const { return m_Copies[i]; }
    size_t Size() const { return m_Size; }
    int32_t Mode() const { return m_Mode; }

private:
    void UploadCopy(Copy& copy, size_t size, const void* data, bool recreate);
    mtl::Buffer* NewBuffer(size_t size, const void* data) const;

    mtl::Device* m_Device;
    int32_t m_MetalUsage = 0;
    int32_t m_Mode = 0;
    size_t m_Size = 0;
    Copy m_Copies[kCopies];
    bool m_MultiBuffered = false;
    uint32_t m_Current = 0;
    uint32_t m_LastWriteFrame = 0;
};

using IndexBufferMetal = BufferMetalImpl<IndexBuffer>;
using VertexBufferMetal = BufferMetalImpl<VertexBuffer>;
