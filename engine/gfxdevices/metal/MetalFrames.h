#pragma once
// The Metal device's frame numbers and its recording objects of the current frame. A resource stamped with
// frame F may be overwritten by the CPU only once the completed frame is at least F. Frames are numbered from
// 1, so that nothing recorded is taken for completed before the first completion handler has run.
#include <cstdint>

#include "platform/metal/Metal.h"

// The frame being recorded (1 before the first StartNextFrame).
uint32_t GetMetalFrameNumber();
// Starts the next frame: an atomic increment with a full barrier; answers the new number.
uint32_t AdvanceMetalFrameNumber();
// The number captured by the last command buffer whose completion handler has run (0 before any).
uint32_t GetMetalCompletedFrameNumber();
// A completion handler's store; completions that arrive out of order never move the number back.
void StoreMetalCompletedFrameNumber(uint32_t frame);
// Tests: the numbers as at start.
void ResetMetalFrameNumbersForTests();

// The recording objects of the current frame.
class MetalCommandContext
{
public:
    MetalCommandContext() = default;
    MetalCommandContext(const MetalCommandContext&) = delete;
    MetalCommandContext& operator=(const MetalCommandContext&) = delete;
    ~MetalCommandContext();

    // Takes the display's command queue; makes and enqueues a command buffer when there is none.
    void AcquireCommandBuffer(mtl::CommandQueue* queue);
    // Keeps the descriptor and opens a render (or parallel render) encoder on the command buffer.
    void BeginRenderEncoder(mtl::RenderPassDescriptor* descriptor, bool parallel);
    // Ends and lets go of the open encoder and its descriptor.
    void EndRenderEncoder();
    // Adds the handler that publishes the frame number captured now as completed, then commits.
    void CommitFrame();
    // Commits (waiting for completion when asked) and lets go of the command buffer.
    void CommitCommandBuffer(bool wait);

    mtl::CommandBuffer* GetCurrentCommandBuffer() const { return m_CommandBuffer.Get(); }
    mtl::RenderCommandEncoder* GetRenderEncoder() const { return m_RenderEncoder.Get(); }
    mtl::RenderPassDescriptor* GetPassDescriptor() const { return m_PassDescriptor.Get(); }
    mtl::CommandQueue* GetCommandQueue() const { return m_CommandQueue.Get(); }

private:
    mtl::Ref<mtl::CommandQueue> m_CommandQueue;
    mtl::Ref<mtl::CommandBuffer> m_CommandBuffer;
    mtl::Ref<mtl::RenderCommandEncoder> m_RenderEncoder; // the parallel encoder too (isParallel)
    bool m_IsParallel = false;
    mtl::Ref<mtl::RenderPassDescriptor> m_PassDescriptor;
};
