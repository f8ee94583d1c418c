/*
 * Turns vertex declarations into GL attribute state and moves index and vertex data into GL
 * buffers. Contents arrive whole through Update or in a BeginWrite and EndWrite pair; the pair
 * shares m_WriteOffset and m_Mapped, so each EndWrite must close the latest BeginWrite of the same
 * buffer. Frame-transient buffers keep their contents in m_Stream, the others in m_Buffer, and
 * GLBuffer picks between the two. At draw time ApplyVertexDeclarationGLES asks the stream buffers
 * for their GL names and skips those that have none.
 */
#include "engine/gfxdevices/opengles/DrawBuffersGLES.h"

#include "engine/core/utilities/Logging.h"
#include "engine/gfx/GfxDevice.h"
#include "engine/gfxdevices/opengles/BuffersGLES.h"
#include "engine/gfxdevices/opengles/CapsGLES.h"
#include "engine/gfxdevices/opengles/FunctionTableGLES.h"

#include <algorithm>
#include <bit>
#include <cstring>

VertexDeclarationCacheGLES::~VertexDeclarationCacheGLES() = default;

VertexDeclaration* VertexDeclarationCacheGLES::CreateVertexDeclaration(const VertexChannelsLayout& layout)
{
    return new VertexDeclarationGLES(layout);
}

// Pairs with the new in CreateVertexDeclaration, so only declarations made there may come here.
void VertexDeclarationCacheGLES::DestroyVertexDeclaration(VertexDeclaration* declaration)
{
    delete declaration;
}

// Index buffers take pool usages 4 to 6 and vertex buffers 0 to 3, so the two kinds never ask the
// pool with the same value. Usage 3 has no case here and becomes 5, which keeps index buffers out
// of the usage 3 branches of EnsureBuffer.
int32_t IndexBufferPoolUsageGLES(int32_t usage)
{
    switch (usage)
    {
    case 0:
        return 4;
    case 2:
        return 6;
    default:
        return 5;
    }
}

int32_t VertexBufferPoolUsageGLES(int32_t usage)
{
    switch (usage)
    {
    case 0:
        return 0;
    case 2:
        return 2;
    case 3:
        return 3;
    default:
        return 1;
    }
}

// Two ranges of inputs fold onto the same locations: 4 to 11 give 3 to 10, and 12 to 27 give 0 to
// 15. Inputs 0 and 12 therefore both land on location 0, and only the second is normalised.
int32_t VertexInputLocationGLES(int32_t input, bool* normalized)
{
    bool norm = false;
    int32_t location;
    if (input == 0 || input == 1 || input == 2)
    {
        location = input;
        norm = input == 1;
    }
    else if (input >= 4 && input <= 11)
        location = input - 1;
    else if (input >= 12 && input < kVertexInputCountGLES)
    {
        location = input - 12;
        norm = true;
    }
    else
        location = -1;
    if (normalized != nullptr)
        *normalized = norm;
    return location;
}

// Channels that are skipped for whatever reason leave their location out of the used mask, and the
// loop at the end then disables it. A frame-transient buffer's GLOffset is not added here; it
// counts only when the caller passes it in streamByteOffsets.
int32_t ApplyVertexDeclarationGLES(FunctionTableGLES& table, GfxDevice& device,
                                   const ChannelAssignsGLES& inputs, const VertexDeclarationGLES& declaration,
                                   const VertexStreamSource* streams, int32_t streamCount, int32_t baseVertex,
                                   uint32_t defaultVertexCount, const uint64_t* streamByteOffsets)
{
    const int32_t maxAttribs = std::min(GetDeviceCapsGLES().maxVertexAttribs, kMaxVertexAttribsGLES);
    uint32_t used = 0;
    int32_t set = 0;
    // The shift ends the loop as soon as no higher input bit is left. Inputs go upward, so where
    // two share a location the higher one is set last.
    for (int32_t input = 0; input < kVertexInputCountGLES && (inputs.inputMask >> input) != 0; ++input)
    {
        if ((inputs.inputMask & (1u << input)) == 0 || inputs.channel[input] < 0)
            continue;
        const int32_t channel = inputs.channel[input];
        const ChannelInfo& ch = declaration.Layout().channels[channel];
        // Dimension 0 means the layout lacks the channel. With two streams, a channel on stream 2
        // reads the default-value buffer, which needs a vertex count; a channel on stream 3 is
        // dropped.
        if (ch.dimension == 0 || ch.stream > streamCount ||
            (ch.stream == streamCount && defaultVertexCount == 0))
            continue;
        const GfxBuffer* source = nullptr;
        uint32_t stride;
        uint64_t streamOffset = 0;
        if (ch.stream < streamCount)
        {
            source = streams[ch.stream].buffer;
            stride = streams[ch.stream].stride;
            if (streamByteOffsets != nullptr)
                streamOffset = streamByteOffsets[ch.stream];
        }
        else
            source = device.GetDefaultVertexBuffer(channel == 1 || channel == 7 ? 1 : 0, defaultVertexCount,
                                                   &stride);
        const auto* buffer = AsBufferGLES<VertexBufferGLES>(source);
        if (buffer == nullptr || buffer->GLName() == 0)
            continue;
        bool normalized = false;
        const int32_t location = VertexInputLocationGLES(input, &normalized);
        // Tested before the location, because input 3 also maps to -1 and would otherwise be
        // dropped without the warning.
        if (input == 3)
        {
            LogConsolePrintf("Warning: unspecified texcoord bound\n");
            continue;
        }
        if (location < 0)
            continue;
        if (location >= maxAttribs)
        {
            LogConsolePrintf("Warning: Exceeds maximum vertex attributes.\n");
            continue;
        }
        // The colour format counts as four components whatever dimension the channel states.
        // Integer data keeps its kind even on an input that is otherwise normalised.
        const int32_t components = ch.format == kChannelFormatColor ? 4 : ch.dimension;
        const int32_t kind = ch.format == kChannelFormatUInt32                ? kVertexAttribInteger
                             : normalized || ch.format == kChannelFormatColor ? kVertexAttribNormalized
                                                                              : kVertexAttribFloat;
        // The base vertex becomes part of the byte offset. A negative one works through unsigned
        // wrap-around: stream offset 64, channel offset 12, stride 16 and base vertex -2 give 64 +
        // 12 - 32 = 44. The sum itself must not be negative.
        const uint64_t offset =
            streamOffset + (uint64_t)ch.offset + (uint64_t)stride * (uint64_t)(int64_t)baseVertex;
        if (table.SetVertexAttribute((uint32_t)location, buffer->GLName(), kind, components, ch.format,
                                     (int32_t)stride, offset))
        {
            used |= 1u << location;
            ++set;
        }
    }
    // Location 0 stays as it is. With the state cache on, only the locations it holds enabled need a call.
    const uint32_t below = maxAttribs <= 0 ? 0u : maxAttribs >= 32 ? 0xFFFFFFFFu : (1u << maxAttribs) - 1u;
    // With 16 attributes and locations 0 and 2 used, the stale mask is 0xFFFA; if the cache holds
    // 0x0D enabled, only 0x8 remains and location 3 is disabled. The mask treats 32 attributes
    // apart because shifting a 32-bit value by 32 is undefined.
    uint32_t stale = below & ~used & ~1u;
    if (table.Cache().on)
        stale &= table.Cache().enabledAttribs;
    for (; stale != 0; stale &= stale - 1)
        table.DisableVertexAttribute((uint32_t)std::countr_zero(stale));
    return set;
}

// Channels of dimension 0 are ignored, since they are never fetched from a stream. The answer is
// also true when no input is mapped at all.
bool ReadsOnlyFirstStreamGLES(const ChannelAssignsGLES& inputs, const VertexDeclarationGLES& declaration)
{
    for (int32_t input = 0; input < kVertexInputCountGLES && (inputs.inputMask >> input) != 0; ++input)
    {
        if ((inputs.inputMask & (1u << input)) == 0 || inputs.channel[input] < 0)
            continue;
        const ChannelInfo& ch = declaration.Layout().channels[inputs.channel[input]];
        if (ch.dimension != 0 && ch.stream != 0)
            return false;
    }
    return true;
}

namespace
{
template <class Base> int32_t PoolUsageOf(int32_t usage);
template <> int32_t PoolUsageOf<IndexBuffer>(int32_t usage)
{
    return IndexBufferPoolUsageGLES(usage);
}
template <> int32_t PoolUsageOf<VertexBuffer>(int32_t usage)
{
    return VertexBufferPoolUsageGLES(usage);
}
} // namespace

template <class Base> DrawBufferGLES<Base>::DrawBufferGLES() : m_BufferUsage(PoolUsageOf<Base>(0)) {}

// Only the pooled buffer is given back; nothing is released for a range held in m_Stream.
template <class Base> DrawBufferGLES<Base>::~DrawBufferGLES()
{
    if (m_Buffer != nullptr)
        m_Buffer->Release();
}

template <class Base> DataBufferGLES* DrawBufferGLES<Base>::GLBuffer() const
{
    if (this->IsFrameTransient())
        return m_Stream.buffer != nullptr ? BufferManagerGLES::Get().StreamBuffer(m_Stream) : nullptr;
    return m_Buffer;
}

template <class Base> uint32_t DrawBufferGLES<Base>::GLName() const
{
    const DataBufferGLES* buffer = GLBuffer();
    return buffer != nullptr ? buffer->GetName() : 0;
}

template <class Base> void DrawBufferGLES<Base>::MarkUsedThisFrame()
{
    if (DataBufferGLES* buffer = GLBuffer())
        buffer->MarkUsedThisFrame();
}

// Leaves m_Buffer with room for size bytes and not in flight, or null if the pool gives none. A
// replaced buffer's contents are not copied over.
template <class Base> void DrawBufferGLES<Base>::EnsureBuffer(size_t size)
{
    if (this->IsFrameTransient())
        return;
    if (m_Buffer != nullptr)
    {
        // Swapping a buffer that is in flight avoids writing over data still in use. A 1024-byte
        // buffer is also swapped for a request of 1500, but kept for one of 800 when idle.
        if ((size_t)m_Buffer->GetSize() < size || m_Buffer->IsInFlight())
        {
            m_Buffer->Release();
            m_Buffer = nullptr;
        }
        else
        {
            if (m_BufferUsage == 3)
                m_Buffer->EnsureSize((int32_t)size);
            return;
        }
    }
    m_Buffer = BufferManagerGLES::Get().AcquireBuffer((int32_t)size, m_BufferUsage, false);
    if (m_Buffer != nullptr && (m_BufferUsage == 3 || !m_Buffer->IsAllocated()))
        m_Buffer->EnsureSize((int32_t)size);
}

template <class Base>
void DrawBufferGLES<Base>::Update(int32_t usage, int32_t mode, size_t size, const void* data)
{
    m_Mode = mode;
    // The held buffer was acquired for the old pool usage, so a change of usage gives it back
    // before anything is written.
    if (usage != this->GetUsage())
    {
        this->SetUsage(usage);
        m_BufferUsage = PoolUsageOf<Base>(usage);
        if (m_Buffer != nullptr)
        {
            m_Buffer->Release();
            m_Buffer = nullptr;
        }
    }
    // Set before any write, because BeginWrite and BeginStreamWrite take their limits from the
    // stored size.
    this->SetBufferSize(size);
    if (this->IsFrameTransient())
    {
        // Re-created contents: the range of the last write is dropped; given data takes a new one.
        if (m_Buffer != nullptr)
        {
            m_Buffer->Release();
            m_Buffer = nullptr;
        }
        // Clearing the range first makes GLBuffer answer null when there is no data or no range
        // could be had, instead of showing the previous contents.
        m_Stream = StreamRangeGLES();
        if (data != nullptr && size != 0 &&
            BufferManagerGLES::Get().AllocateStreamRange(kStreamKind, (int32_t)size, m_Stream))
            m_Stream.buffer->Update(m_Stream.offset, (int32_t)size, data);
        return;
    }
    EnsureBuffer(size);
    if (m_Buffer != nullptr && data != nullptr)
        m_Buffer->Update(0, (int32_t)size, data);
}

template <class Base> void* DrawBufferGLES<Base>::BeginStreamWrite(size_t offset)
{
    // Every write takes a new range for the whole buffer (the earlier contents are given up, as an orphaned
    // buffer's are). The bytes go to the range's CPU copy and are sent at the end of the write: writes of
    // several buffers may be open at once, and they share one GL buffer, which maps only once at a time.
    m_Mapped = false;
    // The range spans the whole buffer even for a partial write. For 4096 bytes and offset 1024 it
    // takes 4096, and the caller gets the address 1024 bytes into the CPU copy.
    if (!BufferManagerGLES::Get().AllocateStreamRange(kStreamKind, (int32_t)this->GetBufferSize(), m_Stream))
        return nullptr;
    m_WriteOffset = offset;
    return m_Stream.bytes + offset;
}

template <class Base> void* DrawBufferGLES<Base>::BeginWrite(size_t offset, size_t size)
{
    const size_t total = this->GetBufferSize();
    // Comparing with total - offset rather than adding offset and size keeps a huge size from
    // wrapping past the check.
    if (offset > total || (size != 0 && size > total - offset))
    {
        ReportLogEntry("GLES: buffer write past the end of the buffer", __LINE__, kLogModeError);
        return nullptr;
    }
    if (size == 0)
        size = total - offset;
    if (this->IsFrameTransient())
        return size != 0 ? BeginStreamWrite(offset) : nullptr;
    if (GetDeviceCapsGLES().hasMapBufferRange)
    {
        GLbitfield access;
        // Usage 1 discards the old contents at each write. EnsureBuffer has already replaced a
        // buffer in flight, so the unsynchronised mapping has nothing to wait for.
        if (this->GetUsage() == 1)
        {
            EnsureBuffer(offset + size);
            access = GL_MAP_WRITE_BIT | GL_MAP_INVALIDATE_BUFFER_BIT | GL_MAP_FLUSH_EXPLICIT_BIT |
                     GL_MAP_UNSYNCHRONIZED_BIT;
        }
        else if (this->GetUsage() == 2)
        {
            // Usage 2 appends: only a write at offset 0 may change the buffer, and later offsets
            // continue in the same one with the earlier bytes kept. As the mapping is
            // unsynchronised, the caller must not rewrite a range that submitted draws still read.
            if (offset == 0)
                EnsureBuffer(total);
            access = GL_MAP_WRITE_BIT | GL_MAP_FLUSH_EXPLICIT_BIT | GL_MAP_UNSYNCHRONIZED_BIT;
        }
        else
            return nullptr;
        if (m_Buffer == nullptr || size == 0)
            return nullptr;
        m_Mapped = true;
        m_WriteOffset = offset;
        return m_Buffer->Map((int32_t)offset, (int32_t)size, access);
    }
    m_Mapped = false;
    m_Shadow.resize(total);
    m_WriteOffset = offset;
    return m_Shadow.data() + offset;
}

// The written count starts at the offset given to BeginWrite, not at the start of the buffer.
template <class Base> void DrawBufferGLES<Base>::EndWrite(size_t written)
{
    if (this->IsFrameTransient())
    {
        // The CPU copy lasts as long as the range is valid.
        DataBufferGLES* buffer = GLBuffer();
        // A write whose frame has ended finds no buffer here and is dropped, as is one that runs
        // past the buffer's size.
        if (buffer != nullptr && written != 0 && m_WriteOffset + written <= this->GetBufferSize())
            buffer->Update(m_Stream.offset + (int32_t)m_WriteOffset, (int32_t)written,
                           m_Stream.bytes + m_WriteOffset);
        return;
    }
    if (m_Mapped)
    {
        if (m_Buffer != nullptr)
        {
            // The mapping began at the write offset, so the flush starts at 0: with offset 256 and
            // 64 bytes written, bytes 256 to 319 of the buffer are flushed. Explicit-flush
            // mappings leave unflushed bytes undefined.
            m_Buffer->FlushMapped(0, (int32_t)written);
            m_Buffer->Unmap();
        }
        m_Mapped = false;
        return;
    }
    if (m_WriteOffset + written > m_Shadow.size())
        return;
    EnsureBuffer(m_WriteOffset + written);
    if (m_Buffer != nullptr)
        m_Buffer->Update((int32_t)m_WriteOffset, (int32_t)written, m_Shadow.data() + m_WriteOffset);
    // Usage 0 gives up its CPU copy after the upload; swapping with an empty vector frees the
    // memory, which clear would not. Other usages keep it for the next write.
    if (this->GetUsage() == 0)
        std::vector<uint8_t>().swap(m_Shadow);
}

// The member definitions live in this source file, so other units can link only against the two
// kinds instantiated here.
template class DrawBufferGLES<IndexBuffer>;
template class DrawBufferGLES<VertexBuffer>;
