#include "engine/objects/EngineClassOfType.h"

#include <atomic>
#include <cstring>

#include "engine/core/threads/Mutex.h"
#include "engine/objects/Object.h"

namespace engine_class_of_type_detail
{
Slot g_Slots[kSlotCount];

constexpr uint32_t kMaxEntries = kSlotCount * 3 / 4;
std::atomic<uint32_t> s_NameLookups{0};

// What the writes share: the mutex every write holds and the count of slots in use.
struct Writer
{
    Mutex mutex;
    uint32_t entries = 0;
};

Writer& TheWriter()
{
    static Writer* s_Writer = new Writer(); // never freed: lookups may run during static destruction
    return *s_Writer;
}

// Under the writer's mutex.
void WriteSlot(Slot& slot, const Entry& entry)
{
    const uint32_t sequence = slot.sequence.load(std::memory_order_relaxed);
    slot.sequence.store(sequence + 1, std::memory_order_relaxed);
    slot.type.store(entry.type, std::memory_order_release);
    slot.typeName.store(entry.typeName, std::memory_order_release);
    slot.classID.store(entry.classID, std::memory_order_release);
    slot.generation.store(entry.generation, std::memory_order_release);
    slot.sequence.store(sequence + 2, std::memory_order_release);
}

int32_t LookUpLocked(ScriptingClassPtr type, const char* typeName)
{
    Writer& writer = TheWriter();
    ScopedMutexLock lock(writer.mutex);
    const uint32_t generation = ClassTableGeneration();
    // The slot of the type, or the free slot where it goes.
    Slot* slot = nullptr;
    Entry entry{};
    for (uint32_t probe = 0, index = FirstSlot(type); probe < kSlotCount; ++probe, index = NextSlot(index))
    {
        ReadSlot(g_Slots[index], entry); // no write runs beside this one
        if (entry.type == type || entry.type == nullptr)
        {
            slot = &g_Slots[index];
            break;
        }
    }
    const bool found = slot != nullptr && entry.type == type;
    if (found && Holds(entry, typeName))
        return entry.classID;
    if (found && entry.generation == generation && typeName != nullptr)
    {
        const char* className = Object::ClassIdToName(entry.classID);
        if (className != nullptr && std::strcmp(className, typeName) == 0)
        {
            WriteSlot(*slot, Entry{type, typeName, entry.classID, generation});
            return entry.classID;
        }
    }
    s_NameLookups.fetch_add(1, std::memory_order_relaxed);
    const int32_t classID = Object::ClassNameToId(typeName);
    if (classID < 0)
        return classID;
    if (!found && (slot == nullptr || writer.entries >= kMaxEntries))
    {
        // Full: types of runtimes that have gone fill it over many engine runs. It starts again.
        for (Slot& s : g_Slots)
            if (s.type.load(std::memory_order_relaxed) != nullptr)
                WriteSlot(s, Entry{nullptr, nullptr, -1, 0});
        writer.entries = 0;
        slot = &g_Slots[FirstSlot(type)];
    }
    if (!found)
        ++writer.entries;
    WriteSlot(*slot, Entry{type, typeName, classID, generation});
    return classID;
}
} // namespace engine_class_of_type_detail

uint32_t EngineClassOfTypeNameLookups()
{
    return engine_class_of_type_detail::s_NameLookups.load(std::memory_order_relaxed);
}
