#pragma once
// The engine's thread group for the GI kit's solves: a fixed set of "EnlightenWorker" threads, made when
// the kit's worker starts and woken by semaphores for each parallel phase of a solve. Start, Execute and
// Stop all run on the kit's worker thread, one after another, so the group has no lock of its own.
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/core/threads/Semaphore.h"
#include "engine/core/threads/Thread.h"
#include "platform/gikit/ThreadGroup.h"

namespace gi
{
class HLRTThreadGroup final : public Enlighten::IThreadGroup
{
public:
    explicit HLRTThreadGroup(int32_t threadCount);

    // Destroys and frees the group (kit memory).
    void Release() override;
    // Stops the threads of an earlier start, then makes and runs GetThreadCount threads; returns once each
    // has logged its start line (so the lines come at a fixed place of the log).
    void Start() override;
    // Asks every thread to quit, wakes and joins it, and frees the threads and their slots. Does nothing
    // on a group that was never started; may run more than once.
    void Stop() override;
    int32_t GetThreadCount() const override { return m_ThreadCount; }
    void Execute(Enlighten::ThreadGroupTask* tasks, const char* phaseName) override;

    // Threads currently made (0 before Start and after Stop).
    int32_t GetStartedThreadCount() const { return int32_t(m_Threads.size()); }

private:
    ~HLRTThreadGroup() override;
    friend void Geo::GeoDelete<HLRTThreadGroup>(HLRTThreadGroup*);

    struct Slot
    {
        Thread* thread = nullptr;
        Enlighten::ThreadGroupTask* task = nullptr;
        Semaphore start;
        Semaphore done;
        Semaphore ready; // signalled once the thread has said it runs
    };
    static void* WorkerEntry(void* slot);
    static void RunTask(const Enlighten::ThreadGroupTask& task);

    int32_t m_ThreadCount;
    std::vector<std::unique_ptr<Thread>> m_Threads;
    std::vector<std::unique_ptr<Slot>> m_Slots;
};

// The group, not started; null when the allocation fails.
HLRTThreadGroup* CreateHLRTThreadGroup(int32_t threadCount);
} // namespace gi
