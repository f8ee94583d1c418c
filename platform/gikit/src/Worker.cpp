/*
 * Holds GUID-sorted tables of systems and probe sets, and a first-in, first-out queue of commands
 * for them. A producer takes raw memory from Reserve and hands it over with Commit;
 * RunQueuedCommands later executes, destroys and frees each block in that order. One mutex covers
 * the queue, the queueing flag and the wake flag, but not the tables or the pending reservation.
 * The tables own their objects and call Destroy on them when they are replaced, removed or left at
 * the worker's end.
 */
#include "platform/gikit/Worker.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <type_traits>

namespace Enlighten
{
void BaseSystem::SetEnvironmentGuid(Geo::GeoGuid guid)
{
    if (guid == m_Environment)
        return;
    m_Environment = guid;
    m_UpdateFlags |= kSystemEnvironmentChanged;
}

Worker::~Worker()
{
    // Commands never run are destroyed with the worker; they own nothing.
    for (Block& block : m_Queue)
    {
        // The command lives in raw aligned memory, so its destructor is called by hand before the
        // block is freed. The cast from void needs the Command to sit at the very start of the
        // block.
        static_cast<Command*>(block.memory)->~Command();
        Geo::GeoAlignedFree(block.memory);
    }
    Geo::GeoAlignedFree(m_Reserved.memory);
    for (auto& entry : m_Systems)
        entry.second->Destroy();
    for (auto& entry : m_ProbeSets)
        entry.second->Destroy();
}

bool Worker::TakesQueuedCommands() const
{
    std::lock_guard<std::mutex> lock(m_QueueMutex);
    return m_TakesQueued;
}

void Worker::SetTakesQueuedCommands(bool queued)
{
    std::lock_guard<std::mutex> lock(m_QueueMutex);
    m_TakesQueued = queued;
}

void* Worker::Reserve(size_t size)
{
    // One producer: a reservation not committed is dropped by the next one.
    Geo::GeoAlignedFree(m_Reserved.memory);
    m_Reserved.memory = Geo::GeoAlignedMalloc(size, 16);
    return m_Reserved.memory;
}

void Worker::Commit()
{
    // Covers a failed Reserve and a second Commit without a new Reserve: neither may queue a null
    // block.
    if (!m_Reserved.memory)
        return;
    std::lock_guard<std::mutex> lock(m_QueueMutex);
    m_Queue.push_back(m_Reserved);
    // The queue holds the block now; without this reset the next Reserve would free it.
    m_Reserved = Block();
}

void Worker::SignalWake()
{
    {
        std::lock_guard<std::mutex> lock(m_QueueMutex);
        // Set under the mutex, so a waiter cannot miss the signal between testing the flag and
        // going to sleep.
        m_WakePending = true;
    }
    m_Wake.notify_one();
}

bool Worker::WaitForWake(double seconds)
{
    std::unique_lock<std::mutex> lock(m_QueueMutex);
    // The flag makes an earlier signal end the wait at once and a spurious wake-up go on waiting.
    // Several signals before one wait count as one.
    m_Wake.wait_for(lock, std::chrono::duration<double>(seconds), [this] { return m_WakePending; });
    const bool woken = m_WakePending;
    m_WakePending = false;
    return woken;
}

size_t Worker::GetQueuedCommandCount() const
{
    std::lock_guard<std::mutex> lock(m_QueueMutex);
    return m_Queue.size();
}

int Worker::RunQueuedCommands()
{
    int ran = 0;
    for (;;)
    {
        Block block;
        {
            // Held only while taking a block: Execute may then commit more commands without
            // deadlock, and this same loop runs them too.
            std::lock_guard<std::mutex> lock(m_QueueMutex);
            if (m_Queue.empty())
                return ran;
            block = m_Queue.front();
            m_Queue.pop_front();
        }
        Command* command = static_cast<Command*>(block.memory);
        command->Execute(*this);
        command->~Command();
        Geo::GeoAlignedFree(block.memory);
        ++ran;
    }
}

namespace
{
// Works on const and mutable tables alike.
template <class Table>
auto LowerBound(Table& table, const Geo::GeoGuid& guid)
{
    typedef typename std::remove_const_t<Table>::value_type Entry;
    return std::lower_bound(table.begin(), table.end(), guid,
                            [](const Entry& entry, const Geo::GeoGuid& key) { return entry.first < key; });
}

template <class T>
void AddToTable(std::vector<std::pair<Geo::GeoGuid, T*>>& table, T* object)
{
    if (!object)
        return;
    auto it = LowerBound(table, object->GetGuid());
    if (it != table.end() && it->first == object->GetGuid())
    {
        it->second->Destroy();
        it->second = object;
        return;
    }
    // Inserting at the lower bound keeps the order that the binary search needs: 3 goes between 1
    // and 5.
    table.insert(it, {object->GetGuid(), object});
}

template <class T>
T* FindInTable(const std::vector<std::pair<Geo::GeoGuid, T*>>& table, const Geo::GeoGuid& guid)
{
    auto it = LowerBound(table, guid);
    return it != table.end() && it->first == guid ? it->second : nullptr;
}

template <class T>
void RemoveFromTable(std::vector<std::pair<Geo::GeoGuid, T*>>& table, const Geo::GeoGuid& guid)
{
    auto it = LowerBound(table, guid);
    if (it == table.end() || it->first != guid)
        return;
    it->second->Destroy();
    table.erase(it);
}
} // namespace

void Worker::AddSystem(BaseSystem* system)
{
    AddToTable(m_Systems, system);
}

void Worker::AddProbeSet(BaseProbeSet* probeSet)
{
    AddToTable(m_ProbeSets, probeSet);
}

BaseSystem* Worker::FindSystem(const Geo::GeoGuid& guid) const
{
    return FindInTable(m_Systems, guid);
}

BaseProbeSet* Worker::FindProbeSet(const Geo::GeoGuid& guid) const
{
    return FindInTable(m_ProbeSets, guid);
}

void Worker::RemoveSystem(const Geo::GeoGuid& guid)
{
    RemoveFromTable(m_Systems, guid);
}

void Worker::RemoveProbeSet(const Geo::GeoGuid& guid)
{
    RemoveFromTable(m_ProbeSets, guid);
}

void Worker::CopyInputLightingBuffer(CopyInputLightingBufferInfo* info)
{
    if (!info || !info->copy)
        return;
    *info->copy = nullptr;
    // Cleared before the lookups, so an early return leaves a null copy and a count of 0.
    if (info->count)
        *info->count = 0;
    BaseSystem* system = FindSystem(info->system);
    if (!system || system->GetInputLighting().empty())
        return;
    const std::vector<float>& lighting = system->GetInputLighting();
    float* copy = static_cast<float*>(Geo::GeoAlignedMalloc(lighting.size() * sizeof(float), 16));
    if (!copy)
        return;
    std::memcpy(copy, lighting.data(), lighting.size() * sizeof(float));
    *info->copy = copy;
    // Counted in floats, not bytes: a 24-byte copy reports 6.
    if (info->count)
        *info->count = lighting.size();
}
} // namespace Enlighten
