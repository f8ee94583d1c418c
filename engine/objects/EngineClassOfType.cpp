#include "engine/objects/EngineClassOfType.h"

#include <atomic>
#include <cstring>

#include "engine/core/threads/Mutex.h"
#include "engine/objects/ClassRegistry.h"
#include "engine/objects/Object.h"

namespace
{
// One table for every thread: scripts add the same few engine types again and again, from the main
// thread and from workers alike. A lookup takes no lock and writes nothing: each slot carries a sequence
// number that is odd while the slot is written, and a lookup that sees it odd or changed meanwhile takes
// the locked path. Only the locked path writes, and it never moves an entry: a type keeps its slot until
// the table is cleared, so a lookup that meets a slot being rewritten or cleared only loses time.
constexpr uint32_t kSlotCount = 256; // a power of two
constexpr uint32_t kMaxEntries = kSlotCount * 3 / 4;

struct Entry
{
    ScriptingClassPtr type;
    const char* typeName;
    int32_t classID;
    uint32_t generation; // of the class table the answer came from
};

struct Slot
{
    std::atomic<uint32_t> sequence{0};
    std::atomic<int32_t> classID{-1};
    std::atomic<ScriptingClassPtr> type{nullptr};
    std::atomic<const char*> typeName{nullptr};
    std::atomic<uint32_t> generation{0};
};

// Constant-initialised: no guard on the lookup path, and nothing to destroy at exit (lookups may run
// during static destruction).
Slot s_Slots[kSlotCount];
std::atomic<uint32_t> s_NameLookups{0};

// What the writes share: the mutex every write holds and the count of slots in use.
struct Writer
{
    Mutex mutex;
    uint32_t entries = 0;
};

Writer& TheWriter()
{
    static Writer* s_Writer = new Writer(); // never freed, for the same reason
    return *s_Writer;
}

inline uint32_t FirstSlot(ScriptingClassPtr type)
{
    const uint64_t key = reinterpret_cast<uintptr_t>(type) >> 4;
    return static_cast<uint32_t>((key * 0x9E3779B97F4A7C15ull) >> 32) & (kSlotCount - 1);
}

inline uint32_t NextSlot(uint32_t index)
{
    return (index + 1) & (kSlotCount - 1);
}

// Reads a slot whole, or answers false when it was being written meanwhile.
inline bool ReadSlot(const Slot& slot, Entry& out)
{
    const uint32_t before = slot.sequence.load(std::memory_order_acquire);
    out.type = slot.type.load(std::memory_order_relaxed);
    out.typeName = slot.typeName.load(std::memory_order_relaxed);
    out.classID = slot.classID.load(std::memory_order_relaxed);
    out.generation = slot.generation.load(std::memory_order_relaxed);
    std::atomic_thread_fence(std::memory_order_acquire);
    return (before & 1) == 0 && slot.sequence.load(std::memory_order_relaxed) == before;
}

// Under the writer's mutex.
void WriteSlot(Slot& slot, const Entry& entry)
{
    const uint32_t sequence = slot.sequence.load(std::memory_order_relaxed);
    slot.sequence.store(sequence + 1, std::memory_order_relaxed);
    std::atomic_thread_fence(std::memory_order_release);
    slot.type.store(entry.type, std::memory_order_relaxed);
    slot.typeName.store(entry.typeName, std::memory_order_relaxed);
    slot.classID.store(entry.classID, std::memory_order_relaxed);
    slot.generation.store(entry.generation, std::memory_order_relaxed);
    slot.sequence.store(sequence + 2, std::memory_order_release);
}

// A remembered answer holds while the class table is the one it came from and the type names itself with
// the same text: class names do not change while they are in use, so the same pointer means the same
// name. Another copy of the same name is compared once, on the locked path.
inline bool Holds(const Entry& entry, const char* typeName)
{
    return entry.typeName == typeName && entry.generation == ClassTableGeneration();
}

__attribute__((noinline)) int32_t LookUpLocked(ScriptingClassPtr type, const char* typeName)
{
    Writer& writer = TheWriter();
    ScopedMutexLock lock(writer.mutex);
    const uint32_t generation = ClassTableGeneration();
    // The slot of the type, or the free slot where it goes.
    Slot* slot = nullptr;
    Entry entry{};
    for (uint32_t probe = 0, index = FirstSlot(type); probe < kSlotCount; ++probe, index = NextSlot(index))
    {
        ReadSlot(s_Slots[index], entry); // no write runs beside this one
        if (entry.type == type || entry.type == nullptr)
        {
            slot = &s_Slots[index];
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
        for (Slot& s : s_Slots)
            if (s.type.load(std::memory_order_relaxed) != nullptr)
                WriteSlot(s, Entry{nullptr, nullptr, -1, 0});
        writer.entries = 0;
        slot = &s_Slots[FirstSlot(type)];
    }
    if (!found)
        ++writer.entries;
    WriteSlot(*slot, Entry{type, typeName, classID, generation});
    return classID;
}
} // namespace

int32_t EngineClassIdOfType(ScriptingClassPtr type, const char* typeName)
{
    Entry entry;
    for (uint32_t probe = 0, index = FirstSlot(type); probe < kSlotCount; ++probe, index = NextSlot(index))
    {
        if (!ReadSlot(s_Slots[index], entry) || entry.type == nullptr)
            break;
        if (entry.type != type)
            continue;
        if (Holds(entry, typeName))
            return entry.classID;
        break;
    }
    return LookUpLocked(type, typeName);
}

uint32_t EngineClassOfTypeNameLookups()
{
    return s_NameLookups.load(std::memory_order_relaxed);
}
