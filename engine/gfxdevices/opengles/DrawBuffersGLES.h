#pragma once
// Vertex declarations and draw buffers of the OpenGL ES device: a declaration is a copy of the channel
// layout it was made for; ApplyVertexDeclarationGLES turns a declaration, a program's vertex inputs and the
// vertex streams into GL attribute state; DrawBufferGLES is an index or vertex buffer over a pooled GL
// buffer, written through mappings where the driver has them and through a CPU copy otherwise. A buffer whose
// contents live one frame takes a range of the frame's shared buffer at every write instead: consecutive
// chunks then draw from one GL buffer and differ only in their offsets.
#include "engine/gfx/GfxDeviceTypes.h"
#include "engine/gfx/programs/VertexDeclaration.h"
#include "engine/gfxdevices/opengles/BuffersGLES.h"
#include "engine/gfxdevices/opengles/GlslGpuProgramGLES.h"

#include <cstdint>
#include <type_traits>
#include <typeinfo>
#include <vector>

class FunctionTableGLES;
class GfxDevice;

class VertexDeclarationGLES : public VertexDeclaration
{
public:
    explicit VertexDeclarationGLES(const VertexChannelsLayout& layout) : m_Layout(layout) {}
    const VertexChannelsLayout& Layout() const { return m_Layout; }

private:
    VertexChannelsLayout m_Layout;
};

class VertexDeclarationCacheGLES : public VertexDeclarationCache
{
public:
    ~VertexDeclarationCacheGLES() override;

protected:
    VertexDeclaration* CreateVertexDeclaration(const VertexChannelsLayout& layout) override;
    void DestroyVertexDeclaration(VertexDeclaration* declaration) override;
};

// Pool usage of an engine buffer usage, by buffer kind.
int32_t IndexBufferPoolUsageGLES(int32_t usage);
int32_t VertexBufferPoolUsageGLES(int32_t usage);

// The GL location of a vertex input (-1 for input 3 and inputs outside 0 to 27) and whether it is
// normalised.
int32_t VertexInputLocationGLES(int32_t input, bool* normalized = nullptr);

// Sets every attribute for the next draw; answers the number of attributes set. `device` gives the
// default-value buffers of channels whose stream equals the stream count. `streamByteOffsets` (one per
// stream, or null for none) are added to the attribute offsets of the streams' channels.
int32_t ApplyVertexDeclarationGLES(FunctionTableGLES& table, GfxDevice& device,
                                   const ChannelAssignsGLES& inputs, const VertexDeclarationGLES& declaration,
                                   const VertexStreamSource* streams, int32_t streamCount, int32_t baseVertex,
                                   uint32_t defaultVertexCount, const uint64_t* streamByteOffsets = nullptr);

// Whether every attribute that the inputs read comes from stream 0 of the declaration.
bool ReadsOnlyFirstStreamGLES(const ChannelAssignsGLES& inputs, const VertexDeclarationGLES& declaration);

template <class Base> class DrawBufferGLES : public Base
{
public:
    DrawBufferGLES();
    ~DrawBufferGLES() override;

    void Update(int32_t usage, int32_t mode, size_t size, const void* data);
    // Null (and one error) for a range past the buffer's size; null for a static buffer when mappings
    // exist (such buffers are filled through Update).
    void* BeginWrite(size_t offset, size_t size);
    void EndWrite(size_t written);
    void EnsureBuffer(size_t size);

    // The GL buffer holding the contents: the buffer's own, or for a frame-transient buffer the shared one
    // of its last write (null once that frame is over).
    DataBufferGLES* GLBuffer() const;
    uint32_t GLName() const;
    // Where the contents start in GLBuffer (0 but for frame-transient buffers).
    uint64_t GLOffset() const { return GLBuffer() != nullptr ? (uint64_t)m_Stream.offset : 0; }
    int32_t PoolUsage() const { return m_BufferUsage; }
    void MarkUsedThisFrame();

private:
    static constexpr int32_t kStreamKind = std::is_base_of_v<IndexBuffer, Base> ? 0 : 1;
    void* BeginStreamWrite(size_t offset);

    DataBufferGLES* m_Buffer = nullptr;
    StreamRangeGLES m_Stream;
    int32_t m_BufferUsage;
    std::vector<uint8_t> m_Shadow;
    bool m_Mapped = false;
    size_t m_WriteOffset = 0;
    int32_t m_Mode = 0;
};

using IndexBufferGLES = DrawBufferGLES<IndexBuffer>;
using VertexBufferGLES = DrawBufferGLES<VertexBuffer>;

// The buffer as a buffer of this device of the kind, or null: the target first, then the exact class, the
// full cast only for a class derived from it.
template <class T> T* AsBufferGLES(GfxBuffer* buffer)
{
    constexpr GfxBufferTarget kTarget =
        std::is_base_of_v<IndexBuffer, T> ? kGfxBufferTargetIndex : kGfxBufferTargetVertex;
    if (buffer == nullptr || buffer->GetTarget() != kTarget)
        return nullptr;
    if (typeid(*buffer) == typeid(T))
        return static_cast<T*>(buffer);
    return dynamic_cast<T*>(buffer);
}
template <class T> const T* AsBufferGLES(const GfxBuffer* buffer)
{
    return AsBufferGLES<T>(const_cast<GfxBuffer*>(buffer));
}
