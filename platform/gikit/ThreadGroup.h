#pragma once
// How the kit's worker spreads one phase of a solve over the application's threads: the application gives
// the kit an IThreadGroup; for each parallel phase the kit's worker calls Execute with one task record per
// thread, and each thread calls RunWorkerTask with its record until it answers false.
#include <cstdint>

#include "platform/gikit/GeoCore.h"

namespace Enlighten
{
// The kit's side of a phase: hands out pieces of work to the thread that asks.
class IWorkerTaskContext
{
public:
    // Runs one piece for the thread; false when there is no more for this phase.
    virtual bool RunTask(int32_t threadIndex) = 0;

protected:
    ~IWorkerTaskContext() = default;
};

// Asked between pieces: true ends the thread's share early.
class ITaskStopQuery
{
public:
    virtual bool ShouldStop() = 0;

protected:
    ~ITaskStopQuery() = default;
};

struct ThreadGroupTask
{
    IWorkerTaskContext* workerContext = nullptr;
    ITaskStopQuery* stopQuery = nullptr; // may be null
    int32_t threadIndex = 0;
};

// Runs one task of the current phase on the calling thread; false when there may be no more.
bool RunWorkerTask(IWorkerTaskContext* context, int32_t threadIndex);

class IThreadGroup : public Geo::IGeoReleasable
{
public:
    virtual void Start() = 0;
    virtual void Stop() = 0;
    virtual int32_t GetThreadCount() const = 0;
    // Runs tasks[i] on thread i for every thread and returns when all are done. The phase name is for
    // profiling only.
    virtual void Execute(ThreadGroupTask* tasks, const char* phaseName) = 0;
};

// The phase names the kit's worker passes to Execute.
extern const char* const kPhaseInputLighting;    // "Enlighten Input Lighting"
extern const char* const kPhaseSolvers;          // "Enlighten Solvers"
extern const char* const kPhaseDynamicObjects;   // "Enlighten Dynamic Object Interpolation"
} // namespace Enlighten
