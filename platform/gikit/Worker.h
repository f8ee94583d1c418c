#pragma once
// The kit's worker side of solver objects: the systems and probe sets the worker owns (in tables sorted
// by GUID), the commands through which the application changes them, and the worker's command queue. The
// application never changes a worker-owned object directly: it builds a command and either queues it
// (reserve, construct, commit, wake) while the worker runs on its own thread, or runs it at once.
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <mutex>
#include <utility>
#include <vector>

#include "platform/gikit/GeoCore.h"

namespace Enlighten
{
struct LightUpdate;

// What a system's albedo and emission come from: the engine fills two null pointers, its albedo and
// emission buffers, a null word and a true flag.
struct SystemAlbedoData
{
    const void* reserved0 = nullptr;
    const void* reserved1 = nullptr;
    const void* albedo = nullptr;
    const void* emission = nullptr;
    const void* reserved2 = nullptr;
    bool useBuffers = false;
};

// The update flag a system's environment change sets.
constexpr uint32_t kSystemEnvironmentChanged = 2;
// The update flag MarkAllForUpdate sets.
constexpr uint32_t kSystemMarkedForUpdate = 1;

class BaseSystem
{
public:
    explicit BaseSystem(const Geo::GeoGuid& guid) : m_Guid(guid) {}
    virtual ~BaseSystem() = default;

    const Geo::GeoGuid& GetGuid() const { return m_Guid; }
    // Stores the GUID and marks the system changed, when it differs from the stored one.
    void SetEnvironmentGuid(Geo::GeoGuid guid);
    const Geo::GeoGuid& GetEnvironmentGuid() const { return m_Environment; }
    virtual void SetAlbedoData(SystemAlbedoData data) { m_Albedo = data; }
    const SystemAlbedoData& GetAlbedoData() const { return m_Albedo; }
    uint32_t GetUpdateFlags() const { return m_UpdateFlags; }
    void ClearUpdateFlags() { m_UpdateFlags = 0; }
    void MarkForUpdate() { m_UpdateFlags |= kSystemMarkedForUpdate; }
    void SetUpdateCounter(int32_t counter) { m_UpdateCounter = counter; }
    int32_t GetUpdateCounter() const { return m_UpdateCounter; }
    // Destroys and frees the object the way it was made (plain new here; kit memory for the solver's).
    virtual void Destroy() { delete this; }

    // The system's input lighting, one float per input point and channel.
    std::vector<float>& GetInputLighting() { return m_InputLighting; }

private:
    Geo::GeoGuid m_Guid;
    Geo::GeoGuid m_Environment;
    SystemAlbedoData m_Albedo;
    uint32_t m_UpdateFlags = 0;
    int32_t m_UpdateCounter = 0;
    std::vector<float> m_InputLighting;
};

class BaseProbeSet
{
public:
    explicit BaseProbeSet(const Geo::GeoGuid& guid) : m_Guid(guid) {}
    virtual ~BaseProbeSet() = default;
    const Geo::GeoGuid& GetGuid() const { return m_Guid; }
    void SetEnvironmentGuid(Geo::GeoGuid guid) { m_Environment = guid; }
    const Geo::GeoGuid& GetEnvironmentGuid() const { return m_Environment; }
    void SetUpdateCounter(int32_t counter) { m_UpdateCounter = counter; }
    int32_t GetUpdateCounter() const { return m_UpdateCounter; }
    virtual void Destroy() { delete this; }

private:
    Geo::GeoGuid m_Guid;
    Geo::GeoGuid m_Environment;
    int32_t m_UpdateCounter = 0;
};

// Where the worker stores a fresh copy of a system's input lighting (kit memory; the caller frees it with
// Geo::GeoAlignedFree) and its float count.
struct CopyInputLightingBufferInfo
{
    Geo::GeoGuid system;
    float** copy = nullptr;
    size_t* count = nullptr;
};

class Worker;

// A command lives in the worker's queue from its commit until the worker has run it; it owns nothing.
class Command
{
public:
    virtual ~Command() = default;
    virtual void Execute(Worker& worker) = 0;
    // Copy-constructs the command at `memory` (at least Size() bytes, 16-byte aligned).
    virtual Command* CopyTo(void* memory) const = 0;
    virtual size_t Size() const = 0;
};

class Worker
{
public:
    Worker() = default;
    virtual ~Worker();
    Worker(const Worker&) = delete;
    Worker& operator=(const Worker&) = delete;

    // True while the worker runs on its own thread: commands are then queued instead of run at once.
    bool TakesQueuedCommands() const;
    void SetTakesQueuedCommands(bool queued);

    // The queue: room for a command of `size` bytes, made visible to the worker by Commit (issue order).
    void* Reserve(size_t size);
    void Commit();
    void SignalWake();
    // Runs every committed command in order on the calling thread (the worker's); answers how many ran.
    int RunQueuedCommands();
    // Waits until woken or until `seconds` pass; answers whether a wake-up was pending.
    bool WaitForWake(double seconds);
    size_t GetQueuedCommandCount() const;

    // The tables, sorted by GUID (unsigned words, first word first). Adding a GUID already there replaces
    // its entry; the worker owns what it holds.
    void AddSystem(BaseSystem* system);
    void AddProbeSet(BaseProbeSet* probeSet);
    BaseSystem* FindSystem(const Geo::GeoGuid& guid) const;
    BaseProbeSet* FindProbeSet(const Geo::GeoGuid& guid) const;
    void RemoveSystem(const Geo::GeoGuid& guid);
    void RemoveProbeSet(const Geo::GeoGuid& guid);

    virtual void CopyInputLightingBuffer(CopyInputLightingBufferInfo* info);
    // The light-update operation of the light commands (Lights.h); the plain worker keeps no lights.
    virtual void UpdateLight(LightUpdate* update) { (void)update; }

protected:
    // The tables in GUID order, for the solver that walks them.
    const std::vector<std::pair<Geo::GeoGuid, BaseSystem*>>& Systems() const { return m_Systems; }
    const std::vector<std::pair<Geo::GeoGuid, BaseProbeSet*>>& ProbeSets() const { return m_ProbeSets; }

private:
    struct Block
    {
        void* memory = nullptr;
    };
    mutable std::mutex m_QueueMutex;
    std::condition_variable m_Wake;
    bool m_WakePending = false;
    bool m_TakesQueued = false;
    std::deque<Block> m_Queue;
    Block m_Reserved;
    std::vector<std::pair<Geo::GeoGuid, BaseSystem*>> m_Systems;
    std::vector<std::pair<Geo::GeoGuid, BaseProbeSet*>> m_ProbeSets;
};

// Finds the target of a parameter command in the worker's table for its class.
template <class Target>
Target* FindCommandTarget(const Worker& worker, const Geo::GeoGuid& guid);
template <>
inline BaseSystem* FindCommandTarget<BaseSystem>(const Worker& worker, const Geo::GeoGuid& guid)
{
    return worker.FindSystem(guid);
}
template <>
inline BaseProbeSet* FindCommandTarget<BaseProbeSet>(const Worker& worker, const Geo::GeoGuid& guid)
{
    return worker.FindProbeSet(guid);
}

// Calls `operation` with a copy of the value on the worker's object with the GUID; nothing when the
// worker has no such object.
template <class Target, class Param>
class SetParameterCommand final : public Command
{
public:
    typedef void (Target::*Operation)(Param);
    SetParameterCommand(const Geo::GeoGuid& target, const Param& value, Operation operation)
        : m_Target(target), m_Value(value), m_Operation(operation)
    {
    }
    void Execute(Worker& worker) override
    {
        if (Target* target = FindCommandTarget<Target>(worker, m_Target))
            (target->*m_Operation)(m_Value);
    }
    Command* CopyTo(void* memory) const override { return new (memory) SetParameterCommand(*this); }
    size_t Size() const override { return sizeof(SetParameterCommand); }

private:
    Geo::GeoGuid m_Target;
    Param m_Value;
    Operation m_Operation;
};

// Calls `operation` on the worker with the address of the command's parameter.
template <class Param>
class WorkerFunctionParameterCommand final : public Command
{
public:
    typedef void (Worker::*Operation)(Param*);
    WorkerFunctionParameterCommand(Operation operation, const Param& value) : m_Operation(operation), m_Value(value) {}
    void Execute(Worker& worker) override { (worker.*m_Operation)(&m_Value); }
    Command* CopyTo(void* memory) const override { return new (memory) WorkerFunctionParameterCommand(*this); }
    size_t Size() const override { return sizeof(WorkerFunctionParameterCommand); }

private:
    Operation m_Operation;
    Param m_Value;
};
} // namespace Enlighten
