#pragma once
// The engine class that a script type names, as AddComponent looks it up for a type that is not a script.
#include <atomic>
#include <cstdint>

#include "engine/objects/ClassTableGeneration.h"

typedef struct ScriptingClass* ScriptingClassPtr;

// How many lookups so far went to the class table by name (answers not remembered yet, or no longer
// holding), on any thread.
uint32_t EngineClassOfTypeNameLookups();

namespace engine_class_of_type_detail
{
// One table for every thread: scripts add the same few engine types again and again, from the main
// thread and from workers alike. A lookup takes no lock and writes nothing: each slot carries a sequence
// number that is odd while the slot is written, and a lookup that sees it odd or changed meanwhile takes
// the locked path. Only the locked path writes, and it never moves an entry: a type keeps its slot until
// the table is cleared, so a lookup that meets a slot being rewritten or cleared only loses time.
constexpr uint32_t kSlotCount = 256; // a power of two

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
extern Slot g_Slots[kSlotCount];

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
    // The field loads acquire and the writer's field stores release (plain moves on x86): a load that sees a
    // new value also sees the odd sequence stored before it, so the second sequence load tells. No fences,
    // which the thread sanitizer cannot follow.
    const uint32_t before = slot.sequence.load(std::memory_order_acquire);
    out.type = slot.type.load(std::memory_order_acquire);
    out.typeName = slot.typeName.load(std::memory_order_acquire);
    out.classID = slot.classID.load(std::memory_order_acquire);
    out.generation = slot.generation.load(std::memory_order_acquire);
    return (before & 1) == 0 && slot.sequence.load(std::memory_order_relaxed) == before;
}

// A remembered answer holds while the class table is the one it came from and the type names itself with
// the same text: class names do not change while they are in use, so the same pointer means the same
// name. Another copy of the same name is compared once, on the locked path.
inline bool Holds(const Entry& entry, const char* typeName)
{
    return entry.typeName == typeName && entry.generation == ClassTableGeneration();
}

// The locked path: the answer not remembered yet, no longer holding, or met while its slot was written.
int32_t LookUpLocked(ScriptingClassPtr type, const char* typeName);
} // namespace engine_class_of_type_detail

// The class ID whose class carries typeName (-1 for none). Answers are remembered per type in one table
// that every thread reads without a lock; a remembered answer stands while the class of that number
// still carries the type's name.
inline int32_t EngineClassIdOfType(ScriptingClassPtr type, const char* typeName)
{
    using namespace engine_class_of_type_detail;
    Entry entry;
    for (uint32_t probe = 0, index = FirstSlot(type); probe < kSlotCount; ++probe, index = NextSlot(index))
    {
        if (!ReadSlot(g_Slots[index], entry) || entry.type == nullptr)
            break;
        if (entry.type != type)
            continue;
        if (Holds(entry, typeName))
            return entry.classID;
        break;
    }
    return LookUpLocked(type, typeName);
}
