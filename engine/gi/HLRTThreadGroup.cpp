#include "engine/gi/HLRTThreadGroup.h"

#include "engine/core/utilities/Logging.h"

namespace gi
{
HLRTThreadGroup::HLRTThreadGroup(int32_t threadCount) : m_ThreadCount(threadCount < 0 ? 0 : threadCount) {}

HLRTThreadGroup::~HLRTThreadGroup()
{
    Stop();
}

void HLRTThreadGroup::Release()
{
    Geo::GeoDelete(this);
}

void HLRTThreadGroup::Start()
{
    Stop();
    const int32_t count = GetThreadCount();
    m_Threads.resize(size_t(count));
    m_Slots.resize(size_t(count));
    for (int32_t i = 0; i < count; ++i)
    {
        m_Threads[size_t(i)] = std::make_unique<Thread>();
        m_Slots[size_t(i)] = std::make_unique<Slot>();
    }
    LogConsolePrintf("Setting up %d worker threads for Enlighten.\n", count);
    for (int32_t i = 0; i < count; ++i)
    {
        Slot& slot = *m_Slots[size_t(i)];
        slot.task = nullptr;
        slot.thread = m_Threads[size_t(i)].get();
        // The slot's semaphores are new, so they start at count 0: nothing is reset while a thread
        // might be waiting on them.
        slot.thread->SetName("EnlightenWorker");
        // Stored before the thread runs; Run applies it.
        slot.thread->SetPriority(kBelowNormalPriority);
        slot.thread->Run(&HLRTThreadGroup::WorkerEntry, &slot);
    }
    for (int32_t i = 0; i < count; ++i)
        m_Slots[size_t(i)]->ready.WaitForSignal();
}

void HLRTThreadGroup::RunTask(const Enlighten::ThreadGroupTask& task)
{
    while (Enlighten::RunWorkerTask(task.workerContext, task.threadIndex))
    {
        if (task.stopQuery && task.stopQuery->ShouldStop())
            break;
    }
}

void* HLRTThreadGroup::WorkerEntry(void* data)
{
    Slot& slot = *static_cast<Slot*>(data);
    LogConsolePrintf("  Thread -> id: %lx -> priority: %d \n",
                     static_cast<unsigned long>(Thread::GetCurrentThreadId()), int(slot.thread->GetPriority()));
    slot.ready.Signal();
    while (!slot.thread->IsQuitRequested())
    {
        slot.start.WaitForSignal();
        if (slot.thread->IsQuitRequested())
            break;
        if (slot.task)
            RunTask(*slot.task);
        slot.task = nullptr;
        // Execute waits for exactly one done signal per start signal, so the counts stay balanced
        // without resetting a semaphore another thread may be waiting on.
        slot.done.Signal();
    }
    return nullptr;
}

void HLRTThreadGroup::Execute(Enlighten::ThreadGroupTask* tasks, const char* /*phaseName*/)
{
    const size_t count = m_Slots.size();
    if (count == 0 || !tasks)
        return;
    for (size_t i = 0; i < count; ++i)
    {
        m_Slots[i]->task = &tasks[i];
        m_Slots[i]->start.Signal();
    }
    for (size_t i = 0; i < count; ++i)
        m_Slots[i]->done.WaitForSignal();
}

void HLRTThreadGroup::Stop()
{
    for (size_t i = 0; i < m_Threads.size(); ++i)
    {
        if (!m_Threads[i])
            continue;
        m_Threads[i]->RequestQuit(); // with a full barrier: the woken thread sees the flag
        m_Slots[i]->start.Signal();
        m_Threads[i]->WaitForExit();
    }
    m_Threads.clear();
    m_Slots.clear();
}

HLRTThreadGroup* CreateHLRTThreadGroup(int32_t threadCount)
{
    return Geo::GeoNew<HLRTThreadGroup>(threadCount);
}
} // namespace gi
