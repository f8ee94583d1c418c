#pragma once
// The services the 3D physics kit asks of the engine: labelled memory, the error sink, the CPU task
// dispatcher over the job queue, the task that marks a finished step, and byte streams for cooking.
#include "platform/physics3d/PxPhysicsAPI.h"

#include <atomic>
#include <cstdint>

// Blocks of 16-byte alignment under the memory label Physics; used from any thread.
class NovodexAllocator : public physx::PxAllocatorCallback
{
public:
    void* allocate(size_t size, const char* typeName, const char* filename, int line) override;
    void deallocate(void* ptr) override;
    // Blocks the kit has asked for since start-up (benchmarks check steady states with it).
    static uint64_t GetAllocationCalls();
};

// Debug and performance warnings are dropped; debug info is logged plainly and then as an error;
// every other code is an error with the kit's file and line.
class ErrorStream : public physx::PxErrorCallback
{
public:
    void reportError(physx::PxErrorCode::Enum code, const char* message, const char* file, int line) override;
};

// Runs each kit task as one job of the engine's job queue.
class PhysxJobDispatcher : public physx::PxCpuDispatcher
{
public:
    void submitTask(physx::PxBaseTask& task) override;
    physx::PxU32 getWorkerCount() const override;
};

// Released by the kit when a step has finished: sets done (release order), which the main thread
// reads with acquire order while it helps the job queue.
class CompletionTask : public physx::PxLightCpuTask
{
public:
    void run() override { done.store(true, std::memory_order_release); }
    // It never has a continuation; setting done is the last touch of a step, so the main thread
    // may reset the task as soon as it sees done.
    void release() override {}
    const char* getName() const override { return "Completion Task"; }
    bool IsDone() const { return done.load(std::memory_order_acquire); }
    // Task manager, no continuation, one reference, done cleared.
    void Reset(physx::PxTaskManager& taskManager, physx::PxScene* forScene);

    std::atomic<bool> done{false};
    physx::PxScene* scene = nullptr;
};

// Output and input stream over one buffer. An owned buffer grows as it is written; a buffer
// given at construction is only read, and never written.
class MemoryStream : public physx::PxOutputStream, public physx::PxInputStream
{
public:
    MemoryStream(uint8_t* buffer, uint32_t capacity);
    ~MemoryStream() override;
    MemoryStream(const MemoryStream&) = delete;
    MemoryStream& operator=(const MemoryStream&) = delete;

    uint32_t write(const void* source, uint32_t count) override;
    // Reads at most what was written (or, for a given buffer, its capacity) from readPosition.
    uint32_t read(void* destination, uint32_t count) override;

    uint8_t* GetBuffer() const { return m_Buffer; }
    uint32_t GetLength() const { return m_Length; }
    uint32_t GetCapacity() const { return m_Capacity; }
    uint32_t GetReadPosition() const { return m_ReadPosition; }

private:
    bool m_OwnsBuffer;
    uint32_t m_ReadPosition;
    uint32_t m_Length;
    uint32_t m_Capacity;
    uint8_t* m_Buffer;
};
