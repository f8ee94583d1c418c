// The cake a cake race places in the level, one per cake location of the track. A collectible that
// only the running race (level state 6) collects; it numbers itself as it wakes (0, 1, 2 ... among the
// cakes awake at once), never turns into a free body when the run starts, and raises `Collected` with
// itself for the race mode.
#pragma once

#include "game/scenery/CollectibleItem.h"
#include "platform/runtime/Delegate.h"

struct RaceCake;

struct RaceCakeCollectedHandler : rt::TypedDelegate<void(RaceCake*)>
{
};

struct RaceCake : CollectibleItem
{
    static constexpr int32_t kRunningState = 6;
    static constexpr const char* kIdentifierFormat = "cake_%d";

    int32_t m_number;
    bool m_ignored;
    RaceCakeCollectedHandler* m_onCollected;

    // Cakes awake at this moment, shared by every cake.
    static inline int32_t s_awakeCount = 0;

    void Ctor() { CollectibleItem::Ctor(); }
    void Awake();
    void Start();
    void OnDestroy();
    void CollectBody();
    void OnCollectedBody();
    rt::String* BuildKeyBody();
    // Shows the cake again for a new run.
    void ResetCake();
    rt::String* get_Identifier() { return BuildKeyBody(); }
    int32_t get_Number() { return m_number; }
    bool get_Ignored() { return m_ignored; }
    void set_Ignored(bool value) { m_ignored = value; }
    void add_Collected(rt::Delegate* handler);
    void remove_Collected(rt::Delegate* handler);

    static void RegisterClass(rt::Image* image);
};
