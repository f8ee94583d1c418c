/*
 * Decides, for each key the cloud store holds, whether this device's value or the cloud's
 * survives, with the base telling which side moved. Entry fetches the three values, Same compares
 * them by content, and Merged settles the case where neither side can be shown to be unchanged.
 * Only a value that replaces the local one is written.
 */
#include "game/services/CloudProgressMerge.h"

#include <algorithm>

#include "game/core/SecureKeyValueStore.h"
#include "platform/runtime/lib/Collections.h"

namespace services_sdk
{
namespace
{
// Null stands alike for a missing store, a missing key and a stored null.
rt::Object* Entry(SecureKeyValueStore* store, rt::String* key)
{
    rt::Object* value = nullptr;
    if (store == nullptr || !store->m_entries->TryGetValue(key, &value))
        return nullptr;
    return value;
}

template <class T> bool IsA(rt::Object* value)
{
    return value != nullptr && rt::ObjectGetClass(value) == rt::ClassOf<T>();
}

// Values from two stores are separate objects even when equal, so numbers, switches and text are
// compared by content. Types not listed here are equal only when they are the same object.
bool Same(rt::Object* a, rt::Object* b)
{
    if (a == nullptr || b == nullptr)
        return a == b;
    if (rt::ObjectGetClass(a) != rt::ObjectGetClass(b))
        return false;
    if (IsA<int32_t>(a))
        return rt::UnboxValue<int32_t>(a) == rt::UnboxValue<int32_t>(b);
    if (IsA<bool>(a))
        return rt::UnboxValue<bool>(a) == rt::UnboxValue<bool>(b);
    if (IsA<float>(a))
        return rt::UnboxValue<float>(a) == rt::UnboxValue<float>(b);
    if (IsA<rt::String>(a))
        return rt::StringEquals(static_cast<rt::String*>(a), static_cast<rt::String*>(b));
    return a == b;
}

// Both sides changed the entry: the value that keeps the progress of both.
rt::Object* Merged(rt::Object* local, rt::Object* cloud)
{
    if (local == nullptr)
        return cloud;
    if (IsA<int32_t>(local) && IsA<int32_t>(cloud))
        return rt::UnboxValue<int32_t>(local) >= rt::UnboxValue<int32_t>(cloud) ? local : cloud;
    if (IsA<bool>(local) && IsA<bool>(cloud))
        return rt::UnboxValue<bool>(local) ? local : cloud;
    return local;
}
} // namespace

std::string ProgressMerge::Described() const
{
    return std::to_string(taken) + " from the cloud, " + std::to_string(merged) + " merged, " +
           std::to_string(kept) + " kept from this device";
}

ProgressMerge MergeProgress(SecureKeyValueStore* local, SecureKeyValueStore* cloud, SecureKeyValueStore* base)
{
    ProgressMerge result;
    if (local == nullptr || cloud == nullptr)
        return result;
    // The keys first: setting entries while walking the dictionary would disturb the walk.
    auto* keys = rt::NewList<rt::String*>();
    for (auto kv : *cloud->m_entries)
        keys->Add(kv.Key);
    for (int32_t i = 0; i < keys->get_Count(); ++i)
    {
        rt::String* key = keys->get_Item(i);
        rt::Object* theirs = Entry(cloud, key);
        rt::Object* mine = Entry(local, key);
        if (theirs == nullptr || Same(mine, theirs))
            continue;
        const bool haveBase = base != nullptr;
        rt::Object* before = Entry(base, key);
        rt::Object* chosen;
        // With base 10, local 15 and cloud 10 the local 15 stays. This test comes before the one
        // for a missing local value, so an entry that is gone here but unchanged in the cloud is
        // not brought back.
        if (haveBase && Same(theirs, before))
        {
            // Only this device changed it since the two agreed.
            ++result.kept;
            continue;
        }
        // With base 10 and local 10 the cloud's value is taken even when it is smaller, say 7. The
        // larger number wins only in the branch below: base 10, local 12, cloud 15 gives 15.
        if (mine == nullptr || (haveBase && Same(mine, before)))
        {
            chosen = theirs;
            ++result.taken;
        }
        else
        {
            chosen = Merged(mine, theirs);
            // Comparing pointers is enough, since Merged returns one of its two arguments.
            if (chosen == mine)
            {
                ++result.kept;
                continue;
            }
            ++result.merged;
        }
        local->SetValue(key, chosen);
    }
    return result;
}
} // namespace services_sdk
