#pragma once
// The delayed-call manager: runs a function for an object once a given time has passed, optionally
// repeating at a fixed rate. Every call names its object by instance ID and is dropped, with its
// clean-up, when the object is gone when the call comes due. The player loop runs the manager in
// several passes of the frame; a call's mode selects the passes it runs in and the clock it uses.
#include <cstdint>
#include <map>

#include "engine/objects/GameManager.h"

// Mode bits of a delayed call.
enum DelayedCallMode : int32_t
{
    kRunFixedFrameRate = 1,      // fixed-step passes; the fixed-step time is a candidate clock
    kRunDynamicFrameRate = 2,    // frame passes; the frame time is a candidate clock
    kRunStartupFrame = 4,        // the pass after input, before the fixed-step loop
    kWaitForNextFrame = 8,       // not before the next frame
    kAfterLoadingCompleted = 16, // the pass after a scene finished loading
    kEndOfFrame = 32,            // the end-of-frame pass, after rendering
    kCallOnClearAll = 64,        // still called for a live object when the manager is cleared
};

class DelayedCallManager : public GlobalGameManager
{
    TORVO_DECLARE_CLASS(DelayedCallManager, GlobalGameManager, 98)

public:
    typedef int32_t (*DelayedCall)(Object* object, void* userData);
    typedef void (*CleanupUserData)(void* userData);
    typedef int32_t (*ShouldCancelCall)(void* userData, void* cancelData);

    DelayedCallManager(MemoryLabel label, CreationRegistration mode) : GlobalGameManager(label, mode) {}
    ~DelayedCallManager() override;

    void CleanupBeforeDestroy() override;

    // Runs the calls that are due in this pass.
    virtual void Update(int32_t passMask);

    // Adds a record to this manager.
    void Add(DelayedCall callback, int32_t instanceID, void* userData, CleanupUserData cleanup, int32_t mode,
             float delay, float repeatRate);
    // Adds a record to the process-wide manager. Without one the call is dropped and its clean-up runs at
    // once; the first such drop of the run is reported.
    static void CallDelayed(DelayedCall callback, int32_t instanceID, void* userData, CleanupUserData cleanup,
                            int32_t mode, float delay, float repeatRate);

    void CancelCallDelayed(int32_t instanceID, DelayedCall callback, ShouldCancelCall predicate,
                           void* predicateData);
    void CancelCallDelayedEither(int32_t instanceID, DelayedCall callbackA, DelayedCall callbackB);
    bool HasDelayedCall(int32_t instanceID, DelayedCall callback, ShouldCancelCall predicate,
                        void* predicateData) const;
    void ClearAll();

    size_t GetCallCount() const { return m_Calls.size(); }
    int32_t GetPassCounter() const { return m_PassCounter; }

private:
    struct Callback
    {
        int32_t earliestFrame;
        float repeatRate;
        bool repeat;
        void* userData;
        DelayedCall call;
        CleanupUserData cleanup;
        int32_t instanceID;
        int32_t mode;
        int32_t passAdded;
    };
    typedef std::multimap<double, Callback> Container;

    void CancelMatching(int32_t instanceID, DelayedCall callbackA, DelayedCall callbackB,
                        ShouldCancelCall predicate, void* predicateData);

    Container m_Calls;
    Container::iterator m_NextIterator = m_Calls.end();
    int32_t m_PassCounter = 0;
};

// The manager in context slot 8, or null.
DelayedCallManager* GetDelayedCallManagerPtr();

// Destroys the object (null allowed) once the delay has passed, in the fixed-step or frame passes,
// and also when the manager is cleared first.
void DestroyObjectDelayed(Object* object, float delay);

void RegisterDelayedCallManagerClassCallbacks();
