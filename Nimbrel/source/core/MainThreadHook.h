#pragma once
// The one road of service callables onto the game thread: each is queued as a "RUN" event on queue 0 of
// the default event processor, guarded by its owner's entry in the live-service list, and skipped when
// the owner has been removed before its turn.
//
// An owner is known by a token made at its first installHook, not by its address alone: callables queued
// for a destroyed owner stay dead when a new owner later takes the same address. The token's recursive
// lock is held while the owner's callables run (once for a run of its consecutive posts without a delay,
// with the liveness tested before each), and uninstallHooks takes it, so once uninstallHooks has returned
// on any thread none of the owner's callables is running or will run.
#include "Vortel/modules/lang/EventQueue.h"
#include "Vortel/modules/lang/InlineCallable.h"

#include <atomic>
#include <cstddef>
#include <memory>

namespace hxn::core
{

// The guard of the owner's runs on the game queue: its lock and liveness.
struct HookOwnerToken : lang::event::EventQueue::RunGuard
{
    std::atomic<bool> listed{true}; // cleared under the list lock when the owner is removed
    // Queue 0 of the default processor, found once when the token is made (null without one: posts then
    // take the processor's road, which reports the missing queue).
    lang::event::EventQueue* queue = nullptr;
};

// An owner's token, looked up (or made) once so that a poster can queue many callables without the lookup;
// null once the owner has been removed by uninstallHooks, after which the next lookup makes a new one.
std::shared_ptr<HookOwnerToken> findHookOwnerToken(const void* owner);
bool isHookOwnerTokenListed(const std::shared_ptr<HookOwnerToken>& token);
// The callable is held inside the queue's entry when small (see lang::InlineCallable), so a post of a
// few captured pointers allocates nothing.
void installHook(const std::shared_ptr<HookOwnerToken>& token, lang::InlineCallable&& callable,
                 float delaySeconds);

// The usual post of a service, once per callable: without a delay, under a token it looked up before
// (and keeps alive). False, with the callable untouched, when there is no token, its owner has been
// removed since, or it has no queue.
[[gnu::always_inline]] inline bool postToListedOwner(HookOwnerToken* owner, lang::InlineCallable&& callable)
{
    if (owner == nullptr || !owner->listed.load(std::memory_order_acquire) || owner->queue == nullptr)
        return false;
    owner->queue->addToRun(*owner, std::move(callable));
    return true;
}
// The same for a callable that fits inside the queue's entry, made there in place.
template <class F> [[gnu::always_inline]] inline bool emplaceToListedOwner(HookOwnerToken* owner, F&& f)
{
    if (owner == nullptr || !owner->listed.load(std::memory_order_acquire) || owner->queue == nullptr)
        return false;
    owner->queue->emplaceToRun(*owner, std::forward<F>(f));
    return true;
}

void installHook(const void* owner, lang::InlineCallable callable, float delaySeconds);
void installHook(const void* owner, lang::InlineCallable callable);
// Removes the owner (a null address: every owner). Waits for a callable of the owner that is running on
// another thread; the caller must not hold a lock that such a callable takes.
void uninstallHooks(const void* owner);

// Inspection: whether the owner is live, and the number of live owners.
bool isHookOwnerLive(const void* owner);
size_t getLiveHookOwnerCount();

} // namespace hxn::core
