#pragma once
// The copy of legacy animation states between network peers: networking counts a component's states,
// has them written into records before sending and read back after receiving. The animation module
// publishes one provider through SetAnimationStateNetworkProvider.
#include <cstdint>

class Animation;

// One state as it travels: the enabled byte and two floats.
struct AnimationStateRecord
{
    bool enabled = false;
    float weight = 0.0f;
    float time = 0.0f;
};

class IAnimationStateNetworkProvider
{
public:
    virtual ~IAnimationStateNetworkProvider() = default;
    virtual int32_t CountStates(Animation& component) = 0;
    virtual void WriteStates(Animation& component, AnimationStateRecord* records, int32_t count) = 0;
    virtual void ReadStates(Animation& component, const AnimationStateRecord* records, int32_t count) = 0;
};

class AnimationStateNetworkProvider : public IAnimationStateNetworkProvider
{
public:
    // Builds the states when needed; their number.
    int32_t CountStates(Animation& component) override;
    // Fills `count` records from the first states.
    void WriteStates(Animation& component, AnimationStateRecord* records, int32_t count) override;
    // Gives the first `count` states the records' enabled flag, weight and time; the others stay.
    void ReadStates(Animation& component, const AnimationStateRecord* records, int32_t count) override;
};
