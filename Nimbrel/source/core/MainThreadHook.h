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
#include <cstddef>
#include <functional>
#include <memory>

namespace hxn::core
{

struct HookOwnerToken;
// An owner's token, looked up (or made) once so that a poster can queue many callables without the lookup;
// null once the owner has been removed by uninstallHooks, after which the next lookup makes a new one.
std::shared_ptr<HookOwnerToken> findHookOwnerToken(const void* owner);
bool isHookOwnerTokenListed(const std::shared_ptr<HookOwnerToken>& token);
void installHook(const std::shared_ptr<HookOwnerToken>& token, std::function<void()>&& callable,
                 float delaySeconds);

void installHook(const void* owner, std::function<void()> callable, float delaySeconds);
void installHook(const void* owner, std::function<void()> callable);
// Removes the owner (a null address: every owner). Waits for a callable of the owner that is running on
// another thread; the caller must not hold a lock that such a callable takes.
void uninstallHooks(const void* owner);

// Inspection: whether the owner is live, and the number of live owners.
bool isHookOwnerLive(const void* owner);
size_t getLiveHookOwnerCount();

} // namespace hxn::core
