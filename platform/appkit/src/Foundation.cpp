/*
 * Supplies a clock, a main-thread run loop and a notification centre, each keeping its state in a
 * function-local static. Blocks enter through DispatchMainAsync and timers through PerformAfter;
 * both wait in one mutex-guarded state until RunOnce runs what is due and returns how much it ran.
 * Timer due times and the readings they are compared with both come from CurrentMediaTime, so a
 * back end that supplies its own time also drives the timers. Timers, blocks and notification
 * handlers are called with no lock held, so they may schedule, post, add or remove from inside a
 * call.
 */
#include "platform/appkit/Foundation.h"

#include "platform/appkit/Backend.h"
#include "platform/appkit/Notifications.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <deque>
#include <map>
#include <mutex>
#include <thread>
#include <unistd.h>

namespace ak
{
// ---- Clock ----------------------------------------------------------------------------------------------
uint64_t AbsoluteTime()
{
    if (Backend* backend = CurrentBackend())
        return backend->Now();
    // Without a back end, time counts from the first call that gets here, so the first reading is
    // close to zero. It need not share an origin with a back end's clock, so do not compare
    // readings across the two.
    static const auto start = std::chrono::steady_clock::now();
    return (uint64_t)std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() -
                                                                          start)
        .count();
}

double CurrentMediaTime()
{
    // Nanoseconds to seconds: 1,500,000,000 becomes 1.5.
    return (double)AbsoluteTime() * 1e-9;
}

// ---- Run loop and main queue -----------------------------------------------------------------------------
namespace
{
struct Timer
{
    // In seconds on the CurrentMediaTime scale, an absolute moment and not a delay.
    double due;
    // Breaks ties: two timers with the same due time run in the order they were added.
    uint64_t order;
    std::function<void()> fn;
};

struct RunLoopState
{
    mutable std::mutex mutex;
    std::deque<std::function<void()>> queue; // main-queue blocks, any thread may add
    std::vector<Timer> timers;               // main thread only, guarded for NextTimerTime readers
    // Next sequence number for a timer. ResetForTests leaves it running, which is harmless because
    // only the relative order counts.
    uint64_t order = 0;
};

RunLoopState& Loop()
{
    // One state for the process, so RunLoop objects hold nothing themselves. It is built at first
    // use, which also makes it usable from other static initialisers.
    static RunLoopState s;
    return s;
}
} // namespace

void DispatchMainAsync(std::function<void()> fn)
{
    // An empty function is refused here because calling it in RunOnce would throw.
    if (!fn)
        return;
    RunLoopState& s = Loop();
    std::lock_guard<std::mutex> lock(s.mutex);
    s.queue.push_back(std::move(fn));
}

RunLoop& RunLoop::Main()
{
    static RunLoop loop;
    return loop;
}

void RunLoop::PerformAfter(double delaySeconds, std::function<void()> fn)
{
    if (!fn)
        return;
    RunLoopState& s = Loop();
    std::lock_guard<std::mutex> lock(s.mutex);
    // A negative delay counts as zero, so the timer is due on the next turn. The clock is read
    // while the loop's mutex is held, so a back end's Now must not call into the run loop: the
    // mutex is not recursive.
    s.timers.push_back(Timer{CurrentMediaTime() + std::max(0.0, delaySeconds), s.order++, std::move(fn)});
}

int RunLoop::RunOnce()
{
    RunLoopState& s = Loop();
    // Local notifications whose fire date has come reach the delegate first, as the platform's own
    // sources do.
    int ran = this == &Main() ? DeliverDueLocalNotifications() : 0;
    // Timers that are due now, in due order; timers they add wait for the next turn.
    std::vector<Timer> due;
    {
        std::lock_guard<std::mutex> lock(s.mutex);
        const double now = CurrentMediaTime();
        // Waiting timers go to the front and the iterator marks the first due one. With now at 5
        // and due times 7, 3, 9, 4 the vector becomes 7, 9, 3, 4 and the iterator points at 3.
        auto it = std::stable_partition(s.timers.begin(), s.timers.end(),
                                        [&](const Timer& t) { return t.due > now; });
        // The due timers leave the shared vector before any of them runs, so a callback can call
        // PerformAfter without deadlock and without disturbing this loop.
        due.assign(std::make_move_iterator(it), std::make_move_iterator(s.timers.end()));
        s.timers.erase(it, s.timers.end());
    }
    // The partition kept only insertion order, so the due timers still have to be sorted by time.
    std::sort(due.begin(), due.end(),
              [](const Timer& a, const Timer& b)
              { return a.due != b.due ? a.due < b.due : a.order < b.order; });
    for (Timer& t : due)
    {
        t.fn();
        ++ran;
    }
    // Main-queue blocks, including those queued meanwhile; a limit keeps a block that requeues itself from
    // starving the frame.
    for (int guard = 0; guard < 10000; ++guard)
    {
        // Declared outside the locked scope so that the block runs, and is destroyed, after the
        // mutex is released. Blocks are taken one at a time, which lets a block queued by an
        // earlier one run in this same turn; past the limit they wait for the next.
        std::function<void()> fn;
        {
            std::lock_guard<std::mutex> lock(s.mutex);
            if (s.queue.empty())
                break;
            fn = std::move(s.queue.front());
            s.queue.pop_front();
        }
        fn();
        ++ran;
    }
    return ran;
}

void RunLoop::AcceptPendingInput()
{
    if (Backend* backend = CurrentBackend())
        backend->PollInput();
}

void RunLoop::ResetForTests()
{
    // The callables are destroyed while the mutex is held, so the destructor of something they
    // captured must not call back into the run loop.
    RunLoopState& s = Loop();
    std::lock_guard<std::mutex> lock(s.mutex);
    s.queue.clear();
    s.timers.clear();
}

double RunLoop::NextTimerTime() const
{
    RunLoopState& s = Loop();
    std::lock_guard<std::mutex> lock(s.mutex);
    // Negative means that no timer is waiting, and callers get -1 in that case. The result may
    // also lie in the past, when a timer is due but has not been run yet.
    double next = -1.0;
    for (const Timer& t : s.timers)
        if (next < 0 || t.due < next)
            next = t.due;
    return next;
}

bool RunLoop::HasPendingWork() const
{
    RunLoopState& s = Loop();
    std::lock_guard<std::mutex> lock(s.mutex);
    // A timer counts however far off it is, so true does not mean that RunOnce would run something
    // now.
    return !s.queue.empty() || !s.timers.empty();
}

// ---- Notification centre ----------------------------------------------------------------------------------
namespace
{
// One registration. An empty name matches any notification name and a null object matches any
// sender; the object pointer is only compared, not followed.
struct Observer
{
    NotificationCenter::Token token;
    std::string name;
    const void* object;
    // Shared so that a post in progress keeps the handler alive even if the handler removes its
    // own registration.
    std::shared_ptr<NotificationCenter::Handler> handler;
};
struct CenterState
{
    mutable std::mutex mutex;
    std::vector<Observer> observers;
    // Tokens start at 1 and are not reused, not even after RemoveAllObservers, so an old token
    // cannot remove a newer observer.
    NotificationCenter::Token next = 1;
};
CenterState& Center()
{
    static CenterState s;
    return s;
}
} // namespace

NotificationCenter& NotificationCenter::Default()
{
    static NotificationCenter c;
    return c;
}

NotificationCenter::Token NotificationCenter::AddObserver(const std::string& name, const void* object,
                                                          Handler handler)
{
    CenterState& s = Center();
    std::lock_guard<std::mutex> lock(s.mutex);
    const Token token = s.next++;
    s.observers.push_back(Observer{token, name, object, std::make_shared<Handler>(std::move(handler))});
    return token;
}

void NotificationCenter::RemoveObserver(Token token)
{
    CenterState& s = Center();
    std::lock_guard<std::mutex> lock(s.mutex);
    s.observers.erase(std::remove_if(s.observers.begin(), s.observers.end(),
                                     [&](const Observer& o) { return o.token == token; }),
                      s.observers.end());
}

void NotificationCenter::Post(const std::string& name, const void* object, Value userInfo)
{
    const Notification n{name, object, std::move(userInfo)};
    // Copy of the matching observers in registration order, taken under the lock and called
    // without it. Handlers run synchronously on the posting thread, and one added during the post
    // first hears the next post.
    std::vector<std::pair<Token, std::shared_ptr<Handler>>> targets;
    {
        CenterState& s = Center();
        std::lock_guard<std::mutex> lock(s.mutex);
        for (const Observer& o : s.observers)
            if ((o.name.empty() || o.name == name) && (o.object == nullptr || o.object == object))
                targets.emplace_back(o.token, o.handler);
    }
    for (auto& [token, handler] : targets)
    {
        // An observer removed by an earlier handler of this post is not called.
        bool live = false;
        {
            CenterState& s = Center();
            std::lock_guard<std::mutex> lock(s.mutex);
            for (const Observer& o : s.observers)
                if (o.token == token)
                    live = true;
        }
        // AddObserver accepts an empty handler; it is registered and counted but skipped here.
        if (live && *handler)
            (*handler)(n);
    }
}

size_t NotificationCenter::ObserverCount() const
{
    CenterState& s = Center();
    std::lock_guard<std::mutex> lock(s.mutex);
    return s.observers.size();
}

void NotificationCenter::RemoveAllObservers()
{
    CenterState& s = Center();
    std::lock_guard<std::mutex> lock(s.mutex);
    s.observers.clear();
}

// Post compares names by their text, so a string with the same characters reaches the same
// observers as the constant does.
const char* const kApplicationDidFinishLaunchingNotification = "UIApplicationDidFinishLaunchingNotification";
const char* const kApplicationDidBecomeActiveNotification = "UIApplicationDidBecomeActiveNotification";
const char* const kApplicationWillResignActiveNotification = "UIApplicationWillResignActiveNotification";
const char* const kApplicationDidEnterBackgroundNotification = "UIApplicationDidEnterBackgroundNotification";
const char* const kApplicationWillEnterForegroundNotification =
    "UIApplicationWillEnterForegroundNotification";
const char* const kApplicationWillTerminateNotification = "UIApplicationWillTerminateNotification";
const char* const kApplicationDidReceiveMemoryWarningNotification =
    "UIApplicationDidReceiveMemoryWarningNotification";
const char* const kApplicationSignificantTimeChangeNotification =
    "UIApplicationSignificantTimeChangeNotification";
const char* const kApplicationWillChangeStatusBarFrameNotification =
    "UIApplicationWillChangeStatusBarFrameNotification";
const char* const kApplicationWillChangeStatusBarOrientationNotification =
    "UIApplicationWillChangeStatusBarOrientationNotification";
const char* const kScreenDidConnectNotification = "UIScreenDidConnectNotification";
const char* const kScreenDidDisconnectNotification = "UIScreenDidDisconnectNotification";
const char* const kDeviceOrientationDidChangeNotification = "UIDeviceOrientationDidChangeNotification";

} // namespace ak
