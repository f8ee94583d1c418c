// The badge of items that arrived since the player last looked: a counter label whose count is the
// received items minus the count at the last look. Count events of kinds 2, 3 and 4 carry a new look;
// a boost that starts (or ends, when one runs at wake) refreshes it. The last badge woken is reachable
// statically.
#pragma once

#include "game/core/Events.h"
#include "game/ui/CounterLabelBase.h"

struct NewItemsBadge : CounterLabelBase
{
    // The received items' counter and the count at the player's last look (local store).
    static constexpr const char* kItemsKey = "items_received";
    static constexpr const char* kSeenKey = "items_seen";

    static inline NewItemsBadge* s_instance = nullptr;

    int32_t m_seenCount;

    void Ctor();
    static NewItemsBadge* get_Instance() { return s_instance; }
    void Awake();
    void OnEnable();
    void OnDisable();
    void OnDestroy();
    int32_t GetCountBody();
    void SetSeenCount(int32_t value);
    void OnCountEvent(CountEvent event);
    void OnBoostChanged();
    static void RegisterClass(rt::Image* image);
};
