// One day of the daily reward calendar: a bundle flag and its rewards (type 0 to 4, amount). A bundle
// day gives every reward of its list; any other day gives one of them, drawn with the engine's random
// generator seeded from the day's index through the calendar's seed.
#pragma once

#include <cstdint>

#include "platform/runtime/List.h"
#include "platform/runtime/Runtime.h"

struct DailyReward
{
    int32_t m_type;
    int32_t m_amount;

    static DailyReward Make(int32_t type, int32_t amount) { return DailyReward{type, amount}; }
    int32_t get_Type() const { return m_type; }
    int32_t get_Amount() const { return m_amount; }
};

struct DailyRewardDay : rt::Object
{
    bool m_bundle;
    rt::List<DailyReward>* m_rewards;

    void Ctor() { m_rewards = rt::NewObject<rt::List<DailyReward>>(); }
    bool get_IsBundle() { return m_bundle; }
    rt::List<DailyReward>* get_Rewards() { return m_rewards; }
    void Add(int32_t type, int32_t amount) { m_rewards->Add(DailyReward::Make(type, amount)); }

    // The rewards the day gives: the whole list for a bundle day; otherwise a new list with the one
    // reward drawn by `TorvoEngine.Random::Range` (0, count) after seeding the generator with
    // `DailyRewardManager::GetDaySeed` (day index). Null for a missing day; an empty list for a day
    // without rewards. The global random state is changed.
    static rt::List<DailyReward>* GetRewards(DailyRewardDay* day, int32_t dayIndex);

    static void RegisterClass(rt::Image* image);
};
