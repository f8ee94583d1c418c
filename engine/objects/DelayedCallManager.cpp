/*
 * Keeps delayed calls in a multimap sorted by due time and runs those that are due in the current
 * pass. Add turns mode and delay into a due time, Update walks from the earliest record, and the
 * cancel functions and ClearAll remove records along with their user data. Callbacks may add,
 * cancel or clear while Update is walking, so the position of the walk lives in m_NextIterator,
 * which the removing functions keep valid. Update erases a record before it calls out, and works
 * from a copy.
 */
#include "engine/objects/DelayedCallManager.h"

#include <limits>
#include <utility>
#include <vector>

#include "engine/core/utilities/Logging.h"
#include "engine/objects/DestroyObject.h"
#include "engine/objects/PlayerInterface.h"

TORVO_IMPLEMENT_CLASS(DelayedCallManager, "DelayedCallManager")

DelayedCallManager::~DelayedCallManager()
{
    // Records are freed without calling anything; CleanupBeforeDestroy has run their clean-ups.
    m_Calls.clear();
    m_NextIterator = m_Calls.end();
}

void DelayedCallManager::CleanupBeforeDestroy()
{
    // Runs before the base class's clean-up, as records with kCallOnClearAll still call into live
    // objects here.
    ClearAll();
    Super::CleanupBeforeDestroy();
}

void DelayedCallManager::Add(DelayedCall callback, int32_t instanceID, void* userData,
                             CleanupUserData cleanup, int32_t mode, float delay, float repeatRate)
{
    PlayerServices& player = GetPlayerServices();
    // Only a starting value for the minimum below; each combination of the two rate bits replaces
    // it.
    double time = std::numeric_limits<double>::max();
    if (mode & kRunFixedFrameRate)
        time = player.GetFixedStepTime();
    // With both bits set the earlier clock wins: fixed-step time 2.00, frame time 2.01 and delay
    // 0.5 make the call due at 2.50.
    if (mode & kRunDynamicFrameRate)
        time = std::min(time, player.GetFrameTime());
    if ((mode & (kRunFixedFrameRate | kRunDynamicFrameRate)) == 0)
        time = player.GetCurrentTime();

    Callback record;
    // In frame 100 a waiting call gets 101. The value -1 lies below any frame count, so it never
    // holds a call back.
    record.earliestFrame = (mode & kWaitForNextFrame) ? player.GetFrameCount() + 1 : -1;
    record.repeatRate = repeatRate;
    record.repeat = repeatRate != 0.0f;
    record.userData = userData;
    record.call = callback;
    record.cleanup = cleanup;
    record.instanceID = instanceID;
    record.mode = mode;
    // Lets Update recognise records added by the pass in progress. Without it a callback that adds
    // itself again with no delay could keep the walk going forever.
    record.passAdded = m_PassCounter;
    // A multimap inserts after the records with an equal key.
    m_Calls.insert(Container::value_type(time + static_cast<double>(delay), record));
}

void DelayedCallManager::CallDelayed(DelayedCall callback, int32_t instanceID, void* userData,
                                     CleanupUserData cleanup, int32_t mode, float delay, float repeatRate)
{
    if (DelayedCallManager* manager = GetDelayedCallManagerPtr())
    {
        manager->Add(callback, instanceID, userData, cleanup, mode, delay, repeatRate);
        return;
    }
    // Before the managers are loaded or after tear-down the call cannot run; its clean-up still
    // releases what the user data holds (coroutine continuations, invokes). Reported once.
    ReportLogEntryOnce("A delayed call was dropped because there is no DelayedCallManager.", kLogModeError, 0);
    if (cleanup != nullptr)
        cleanup(userData);
}

void DelayedCallManager::Update(int32_t passMask)
{
    PlayerServices& player = GetPlayerServices();
    const double time = player.GetCurrentTime();
    const int32_t frame = player.GetFrameCount();
    // Advanced before the walk: a record added earlier carries, say, 7 and may run in pass 8,
    // while one added by a callback during pass 8 carries 8 and waits.
    m_PassCounter++;

    Container::iterator it = m_Calls.begin();
    // Records are sorted by due time, so the first one in the future ends the walk.
    while (it != m_Calls.end() && it->first <= time)
    {
        // Held in a member rather than a local so that a callback which cancels the following
        // record moves it on, and ClearAll sets it to the end.
        m_NextIterator = std::next(it);
        Callback& record = it->second;
        // A skipped record stays in the map and remains due, ready for a later pass that matches
        // its mode and frame.
        if ((record.mode & passMask) == 0 || record.passAdded == m_PassCounter ||
            record.earliestFrame > frame)
        {
            it = m_NextIterator;
            continue;
        }

        Object* object = Object::IDToPointer(record.instanceID);
        if (object != nullptr && record.repeat)
        {
            // The record dies with its map node below, so the call has to work from a copy.
            Callback copy = record;
            if (copy.mode & kWaitForNextFrame)
                copy.earliestFrame = frame + 1;
            // Counted from the scheduled time and not from now, so lateness does not add up: due
            // at 10.0 with rate 0.5 and run at 10.3, the next call is due at 10.5.
            const double due = it->first + static_cast<double>(copy.repeatRate);
            m_Calls.insert(Container::value_type(due, copy));
            if (m_NextIterator == it)
                ++m_NextIterator;
            // The successor is already in the map when the callback runs, so a callback can cancel
            // its own repetition.
            m_Calls.erase(it);
            copy.call(object, copy.userData);
        }
        else if (object != nullptr)
        {
            const Callback copy = record;
            if (m_NextIterator == it)
                ++m_NextIterator;
            m_Calls.erase(it);
            const int32_t result = copy.call(object, copy.userData);
            // A result of 1 asks the manager to release the user data; after any other result the
            // manager leaves it alone.
            if (copy.cleanup != nullptr && result == 1)
                copy.cleanup(copy.userData);
        }
        else
        {
            const Callback copy = record;
            if (m_NextIterator == it)
                ++m_NextIterator;
            m_Calls.erase(it);
            // The object is gone, so single and repeating calls both end here; the clean-up still
            // releases the user data.
            if (copy.cleanup != nullptr)
                copy.cleanup(copy.userData);
        }
        it = m_NextIterator;
    }
    // Outside a walk the position is the end, which equals no stored record, so cancelling leaves
    // it as it is.
    m_NextIterator = m_Calls.end();
}

void DelayedCallManager::CancelMatching(int32_t instanceID, DelayedCall callbackA, DelayedCall callbackB,
                                        ShouldCancelCall predicate, void* predicateData)
{
    // The clean-ups run after the walk: a clean-up that cancels or adds calls of its own must not
    // invalidate the position the walk holds.
    std::vector<std::pair<CleanupUserData, void*>> cleanups;
    Container::iterator it = m_Calls.begin();
    while (it != m_Calls.end())
    {
        Container::iterator next = std::next(it);
        const Callback& record = it->second;
        if (record.instanceID == instanceID && (record.call == callbackA || record.call == callbackB) &&
            (predicate == nullptr || predicate(record.userData, predicateData) != 0))
        {
            if (record.cleanup != nullptr)
                cleanups.emplace_back(record.cleanup, record.userData);
            // When an Update is in progress and was about to visit this record, its walk is moved
            // past it before the node is erased.
            if (m_NextIterator == it)
                m_NextIterator = next;
            m_Calls.erase(it);
        }
        it = next;
    }
    for (const auto& cleanup : cleanups)
        cleanup.first(cleanup.second);
}

void DelayedCallManager::CancelCallDelayed(int32_t instanceID, DelayedCall callback,
                                           ShouldCancelCall predicate, void* predicateData)
{
    // Naming the callback twice reduces the test for either function to a test for one.
    CancelMatching(instanceID, callback, callback, predicate, predicateData);
}

void DelayedCallManager::CancelCallDelayedEither(int32_t instanceID, DelayedCall callbackA,
                                                 DelayedCall callbackB)
{
    CancelMatching(instanceID, callbackA, callbackB, nullptr, nullptr);
}

bool DelayedCallManager::HasDelayedCall(int32_t instanceID, DelayedCall callback, ShouldCancelCall predicate,
                                        void* predicateData) const
{
    for (const auto& entry : m_Calls)
    {
        const Callback& record = entry.second;
        if (record.instanceID == instanceID && record.call == callback &&
            (predicate == nullptr || (predicate(record.userData, predicateData) & 1) != 0))
            return true;
    }
    return false;
}

void DelayedCallManager::ClearAll()
{
    // Take the records first, so callbacks and clean-ups that touch the manager see it empty.
    Container calls;
    calls.swap(m_Calls);
    // The swap took the nodes away, so the position is set to the end of the now empty map; an
    // Update that is in progress stops there.
    m_NextIterator = m_Calls.end();
    for (auto& entry : calls)
    {
        const Callback& record = entry.second;
        if (record.mode & kCallOnClearAll)
            if (Object* object = Object::IDToPointer(record.instanceID))
                record.call(object, record.userData);
        // Runs for each record that has a clean-up, whether or not the call was made and whatever
        // it returned.
        if (record.cleanup != nullptr)
            record.cleanup(record.userData);
    }
}

DelayedCallManager* GetDelayedCallManagerPtr()
{
    return dynamic_instanceID_cast<DelayedCallManager>(GetManagerFromContext(kDelayedCallManager));
}

namespace
{
int32_t DestroyDelayedObject(Object* object, void*)
{
    DestroyObject(object);
    return 0;
}
} // namespace

void DestroyObjectDelayed(Object* object, float delay)
{
    // Only the ID is kept, so an object destroyed in some other way first simply lets the record
    // lapse.
    const int32_t instanceID = object != nullptr ? object->GetInstanceID() : 0;
    // Both rate bits make the call eligible in fixed-step and frame passes, whichever comes first
    // after the delay. There is no user data and hence no clean-up.
    DelayedCallManager::CallDelayed(&DestroyDelayedObject, instanceID, nullptr, nullptr,
                                    kRunFixedFrameRate | kRunDynamicFrameRate | kCallOnClearAll, delay, 0.0f);
}

void RegisterDelayedCallManagerClassCallbacks()
{
    RegisterClassCallbacks(DelayedCallManager::kClassID, &DelayedCallManager::RegisterClassInfoStatic,
                           nullptr, nullptr, nullptr);
}
