/*
 * Tracks which frame is being recorded and which the GPU has finished, and owns the command buffer
 * and encoder in use. A frame runs from AcquireCommandBuffer through encoder begin and end pairs
 * to CommitFrame, whose completion handler publishes the finished number. The counters are atomic
 * because Metal runs such handlers on a thread of its own.
 */
#include "engine/gfxdevices/metal/MetalFrames.h"

#include <atomic>

namespace
{
std::atomic<uint32_t> g_MetalFrameNumber{1};
std::atomic<uint32_t> g_MetalCompletedFrameNumber{0};
} // namespace

uint32_t GetMetalFrameNumber()
{
    return g_MetalFrameNumber.load(std::memory_order_acquire);
}

uint32_t AdvanceMetalFrameNumber()
{
    // fetch_add answers the old value, so 1 is added to give the new one.
    return g_MetalFrameNumber.fetch_add(1, std::memory_order_seq_cst) + 1;
}

uint32_t GetMetalCompletedFrameNumber()
{
    return g_MetalCompletedFrameNumber.load(std::memory_order_acquire);
}

void StoreMetalCompletedFrameNumber(uint32_t frame)
{
    uint32_t seen = g_MetalCompletedFrameNumber.load(std::memory_order_relaxed);
    // A failed exchange reloads seen, so the test is repeated against the newest value. With 5
    // stored, a late 3 ends the loop at once.
    while (seen < frame &&
           !g_MetalCompletedFrameNumber.compare_exchange_weak(seen, frame, std::memory_order_acq_rel))
    {
    }
}

void ResetMetalFrameNumbersForTests()
{
    g_MetalFrameNumber.store(1);
    g_MetalCompletedFrameNumber.store(0);
}

MetalCommandContext::~MetalCommandContext()
{
    // Metal does not allow an encoder to be released before endEncoding. An uncommitted command
    // buffer is simply let go.
    if (m_RenderEncoder)
        EndRenderEncoder();
}

void MetalCommandContext::AcquireCommandBuffer(mtl::CommandQueue* queue)
{
    m_CommandQueue = queue;
    if (m_CommandBuffer || queue == nullptr)
        return;
    m_CommandBuffer = queue->commandBuffer();
    // Enqueuing reserves the buffer's place in the queue's execution order before anything is
    // recorded.
    m_CommandBuffer->enqueue();
}

void MetalCommandContext::BeginRenderEncoder(mtl::RenderPassDescriptor* descriptor, bool parallel)
{
    // The caller ends any open encoder first, as a command buffer allows one at a time.
    if (!m_CommandBuffer || descriptor == nullptr)
        return;
    m_PassDescriptor = descriptor;
    m_IsParallel = parallel;
    m_RenderEncoder = parallel ? m_CommandBuffer->parallelRenderCommandEncoderWithDescriptor(descriptor)
                               : m_CommandBuffer->renderCommandEncoderWithDescriptor(descriptor);
}

void MetalCommandContext::EndRenderEncoder()
{
    m_PassDescriptor.Reset();
    if (m_RenderEncoder)
        m_RenderEncoder->endEncoding();
    m_RenderEncoder.Reset();
    m_IsParallel = false;
}

void MetalCommandContext::CommitFrame()
{
    if (!m_CommandBuffer)
        return;
    const uint32_t frame = GetMetalFrameNumber();
    // The number is captured by value, as the current frame may have advanced when the handler
    // runs. Metal takes handlers only before commit.
    m_CommandBuffer->addCompletedHandler([frame](mtl::CommandBuffer*)
                                         { StoreMetalCompletedFrameNumber(frame); });
    CommitCommandBuffer(false);
}

void MetalCommandContext::CommitCommandBuffer(bool wait)
{
    if (!m_CommandBuffer)
        return;
    if (m_RenderEncoder)
        EndRenderEncoder();
    m_CommandBuffer->commit();
    if (wait)
        m_CommandBuffer->waitUntilCompleted();
    // Letting go makes the next AcquireCommandBuffer create a fresh buffer.
    m_CommandBuffer.Reset();
}
