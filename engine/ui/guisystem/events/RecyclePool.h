// guisystem.RecyclePool<T>: a stack of free items. Taking pops the latest returned item, or makes a new
// one (counted) when none is free, then runs the take action; returning runs the return action and
// pushes the item, after logging an error when the item is already the latest free one.
#pragma once

#include "engine/scripting/api/core/Logging.h"
#include "platform/runtime/ClassBuilder.h"
#include "platform/runtime/List.h"

namespace guisystem
{
// Kept by value in static storage (the collector sees C++ statics), so it needs no script class.
template <class T> struct RecyclePool
{
    using Action = void (*)(T*);

    Action takeAction = nullptr;   // may be null
    Action returnAction = nullptr; // may be null
    rt::List<T*>* freeItems = nullptr;
    int32_t createdCount = 0;

    constexpr RecyclePool(Action onTake, Action onReturn) : takeAction(onTake), returnAction(onReturn) {}

    T* Take()
    {
        if (freeItems == nullptr)
            freeItems = rt::NewObject<rt::List<T*>>();
        T* item;
        const int32_t count = freeItems->get_Count();
        if (count == 0)
        {
            item = rt::NewObject<T>();
            ++createdCount;
        }
        else
        {
            item = freeItems->get_Item(count - 1);
            freeItems->RemoveAt(count - 1);
        }
        if (takeAction != nullptr)
            takeAction(item);
        return item;
    }

    void Return(T* item)
    {
        if (freeItems == nullptr)
            freeItems = rt::NewObject<rt::List<T*>>();
        const int32_t count = freeItems->get_Count();
        if (count > 0 && freeItems->get_Item(count - 1) == item)
            TorvoEngine::Debug::LogError(RT_STR("Cannot return an item that is already in the pool."));
        if (returnAction != nullptr)
            returnAction(item);
        freeItems->Add(item);
    }

    int32_t FreeCount() const { return freeItems == nullptr ? 0 : freeItems->get_Count(); }
};
} // namespace guisystem
