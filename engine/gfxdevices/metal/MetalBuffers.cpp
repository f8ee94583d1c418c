/*
 * Allocates, refills and rotates the Metal buffers behind an index or vertex buffer. UpdateBuffer
 * decides from the usage how many copies exist and whether they are remade, and a write then moves
 * m_Current, the copy that draws bind. Frame numbers tell whether a copy can be written in place.
 */
#include "engine/gfxdevices/metal/MetalBuffers.h"

#include <cstring>

#include "engine/gfxdevices/metal/MetalFrames.h"

template <class T> mtl::Buffer* BufferMetalImpl<T>::NewBuffer(size_t size, const void* data) const
{
    // The result carries a reference that the caller must adopt.
    if (m_Device == nullptr)
        return nullptr;
    return data != nullptr ? m_Device->newBufferWithBytes(data, size, 0)
                           : m_Device->newBufferWithLength(size, 0);
}

template <class T>
void BufferMetalImpl<T>::UploadCopy(Copy& copy, size_t size, const void* data, bool recreate)
{
    // Storage is reused only at an identical size; without data, its old bytes then stay.
    if (!copy.buffer || copy.buffer->length() != size || recreate)
        copy.buffer = mtl::Ref<mtl::Buffer>::Adopt(NewBuffer(size, data));
    else if (data != nullptr && size > 0)
        std::memcpy(copy.buffer->contents(), data, size);
    m_Size = copy.buffer ? copy.buffer->length() : 0;
}

template <class T>
void BufferMetalImpl<T>::UpdateBuffer(int32_t usage, int32_t mode, size_t size, const void* data)
{
    const int32_t previous = m_MetalUsage;
    m_MultiBuffered = usage != 0;
    // Going from usage 0 to 1 remakes the buffers, while a second update with usage 1 and the same
    // size copies into them.
    const bool recreate = usage != previous || (usage != 1 && usage != 2);
    const uint32_t used = m_MultiBuffered ? kCopies : 1;
    for (uint32_t i = 0; i < used; ++i)
        UploadCopy(m_Copies[i], size, data, recreate);
    if (!m_MultiBuffered)
    {
        // Only copy 0 was filled, so the others are released and draws must point back to it.
        for (uint32_t i = 1; i < kCopies; ++i)
            m_Copies[i] = Copy();
        m_Current = 0;
    }
    m_MetalUsage = usage;
    m_Mode = mode;
    this->SetUsage(usage);
    this->SetBufferSize(m_Size);
}

template <class T> void* BufferMetalImpl<T>::BeginBufferWrite(size_t offset, size_t size)
{
    const uint32_t frame = GetMetalFrameNumber();
    // Later writes in the same frame stay on the copy chosen by the first.
    if (m_MultiBuffered && m_LastWriteFrame != frame)
    {
        m_LastWriteFrame = frame;
        m_Current = (m_Current + 1) % kCopies;
        Copy& copy = m_Copies[m_Current];
        // A copy stamped 7 is replaced while frame 5 is the last completed, and reused once 7 is.
        if (copy.buffer && GetMetalCompletedFrameNumber() < copy.frameStamp)
        {
            // The GPU may still read this copy: a new one with its bytes, so that what the caller does not
            // rewrite keeps its value.
            const mtl::Ref<mtl::Buffer> old = copy.buffer;
            copy.buffer = mtl::Ref<mtl::Buffer>::Adopt(NewBuffer(old->length(), old->contents()));
        }
        copy.frameStamp = frame;
    }
    Copy& copy = m_Copies[m_Current];
    copy.writeOffset = int64_t(offset);
    copy.writeSize = int64_t(size);
    // An offset equal to the length passes and gives the end address, where no byte can be
    // written.
    if (!copy.buffer || offset > copy.buffer->length())
        return nullptr;
    return static_cast<uint8_t*>(copy.buffer->contents()) + offset;
}

template <class T> void BufferMetalImpl<T>::EndBufferWrite()
{
    // Shared storage needs no flush.
    m_Copies[m_Current].writeOffset = -1;
    m_Copies[m_Current].writeSize = -1;
}

template <class T> void BufferMetalImpl<T>::RecreateStorage()
{
    m_Copies[m_Current].buffer = mtl::Ref<mtl::Buffer>::Adopt(NewBuffer(m_Size, nullptr));
}

// The template bodies are in this source file, so both instantiations must be named here for other
// files to link.
template class BufferMetalImpl<IndexBuffer>;
template class BufferMetalImpl<VertexBuffer>;
