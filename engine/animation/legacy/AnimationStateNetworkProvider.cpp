/*
 * Copies enabled flag, weight and time between a component's states and flat records. Records
 * carry no name and are matched by position alone, so both peers need the same states in the same
 * order.
 */
#include "engine/animation/legacy/AnimationStateNetworkProvider.h"

#include "engine/animation/legacy/Animation.h"

#include <algorithm>

int32_t AnimationStateNetworkProvider::CountStates(Animation& component)
{
    return static_cast<int32_t>(component.GetStateCount());
}

void AnimationStateNetworkProvider::WriteStates(Animation& component, AnimationStateRecord* records, int32_t count)
{
    const std::vector<AnimationState*>& states = component.GetStates();
    // A negative count becomes 0 before the cast, which would otherwise turn -1 into a huge
    // number. With 5 states and a count of 3, the first three are copied.
    const size_t n = std::min(states.size(), static_cast<size_t>(std::max(count, 0)));
    for (size_t i = 0; i < n; ++i)
    {
        records[i].enabled = states[i]->GetEnabled();
        records[i].weight = states[i]->GetWeight();
        records[i].time = static_cast<float>(states[i]->GetTime());
    }
}

void AnimationStateNetworkProvider::ReadStates(Animation& component, const AnimationStateRecord* records,
                                               int32_t count)
{
    const std::vector<AnimationState*>& states = component.GetStates();
    const size_t n = std::min(states.size(), static_cast<size_t>(std::max(count, 0)));
    for (size_t i = 0; i < n; ++i)
    {
        states[i]->SetEnabled(records[i].enabled);
        states[i]->SetWeightValue(records[i].weight);
        states[i]->SetTime(records[i].time);
    }
}
