#pragma once
// The delayed calls that coroutines schedule. The engine's delayed-call manager serves them once it is
// installed with SetDelayedCallScheduler; until then no continuation can be scheduled.
#include <cstdint>

class Object;

// Runs with the live object of the call's instance ID; answering 1 runs the cleanup.
typedef int (*DelayedCallFunction)(Object* object, void* userData);
typedef void (*DelayedCallCleanup)(void* userData);
// Selects the calls to cancel by their user data.
typedef bool (*DelayedCallPredicate)(void* userData, void* predicateData);

// Pass bits of the mode: 1 after each fixed step, 2 after the script updates and after the late
// updates, 4 after input, 32 at the end of the frame; 8 means not before the next frame.
enum : int32_t
{
    kDelayedCallFixedStep = 1,
    kDelayedCallScriptUpdate = 2,
    kDelayedCallAfterInput = 4,
    kDelayedCallNotThisFrame = 8,
    kDelayedCallEndOfFrame = 32,
};

class DelayedCallScheduler
{
public:
    virtual ~DelayedCallScheduler() = default;
    virtual void CallDelayed(DelayedCallFunction function, int32_t instanceID, void* userData,
                             DelayedCallCleanup cleanup, int32_t mode, float delaySeconds,
                             float repeatRate) = 0;
    // Removes every call of the instance ID with that function whose user data passes the predicate
    // (every such call without one), running each removed call's cleanup.
    virtual void CancelCallDelayed(int32_t instanceID, DelayedCallFunction function,
                                   DelayedCallPredicate predicate, void* predicateData) = 0;
};

void SetDelayedCallScheduler(DelayedCallScheduler* scheduler);
DelayedCallScheduler* GetDelayedCallScheduler();
