/*
 * Builds a name table and a parameter-count table from the call list and finds a call's function
 * address when it is first needed. Both tables are indexed by the numeric id, which works because
 * the enum and the tables expand the same list in the same order.
 */
#include "engine/scripting/api/core/InternalCalls.h"

#include "engine/scripting/api/math/Color.h"
#include "engine/scripting/api/math/Matrix4x4.h"
#include "engine/scripting/api/math/Quaternion.h"

namespace TorvoEngine::icall
{
namespace
{
template <class Sig> struct ArityOf;
template <class R, class... A> struct ArityOf<R(A...)>
{
    // For a signature such as void(int, float) the pack A holds two types, so value is 2.
    static constexpr int value = static_cast<int>(sizeof...(A));
};

constexpr const char* kNames[kCount] = {
#define TORVO_ICALL(id, name, signature) name,
#include "engine/scripting/api/core/InternalCalls.def"
#undef TORVO_ICALL
};

constexpr int kArity[kCount] = {
#define TORVO_ICALL(id, name, signature) ArityOf<Traits<Id::id>::Signature>::value,
#include "engine/scripting/api/core/InternalCalls.def"
#undef TORVO_ICALL
};
} // namespace

std::atomic<const void*> g_slots[kCount];

const void* ResolveSlot(Id id)
{
    const int index = static_cast<int>(id);
    const void* found = rt::LookupInternalCall(kNames[index]);
    // Raising before the store keeps the slot null, so a later call looks the name up again.
    if (found == nullptr)
        rt::RaiseMissingMethodException(kNames[index]);
    // Two threads resolving at once store the same address; release pairs with the callers' acquire.
    g_slots[index].store(found, std::memory_order_release);
    return found;
}

const char* Name(Id id)
{
    return kNames[static_cast<int>(id)];
}

bool IsResolved(Id id)
{
    return g_slots[static_cast<int>(id)].load(std::memory_order_acquire) != nullptr;
}

int SignatureArity(Id id)
{
    return kArity[static_cast<int>(id)];
}

std::vector<const char*> ListUnregistered()
{
    // Asks the runtime and not the slots, so calls that were never made are checked too.
    std::vector<const char*> missing;
    for (const char* name : kNames)
        if (rt::LookupInternalCall(name) == nullptr)
            missing.push_back(name);
    return missing;
}
} // namespace TorvoEngine::icall
