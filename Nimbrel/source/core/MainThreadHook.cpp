#include "Nimbrel/source/core/MainThreadHook.h"

#include "Vortel/modules/lang/EventProcessor.h"

#include <atomic>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

namespace hxn::core
{

namespace
{

struct LiveList
{
    std::recursive_mutex mutex;
    // In order of first registration; each owner once.
    std::vector<std::pair<const void*, std::shared_ptr<HookOwnerToken>>> owners;
};

LiveList& liveList()
{
    static LiveList* list = new LiveList; // outlives every service torn down at exit
    return *list;
}

void markDead(const std::vector<std::shared_ptr<HookOwnerToken>>& tokens)
{
    for (const auto& token : tokens)
    {
        std::lock_guard<std::recursive_mutex> guard(token->lock);
        token->live = false;
    }
}

// The queued form of a delayed callable: its owner's token and the callable, run only while the owner is
// live.
struct GuardedCallable
{
    std::shared_ptr<HookOwnerToken> token;
    lang::InlineCallable fn;

    void operator()()
    {
        std::lock_guard<std::recursive_mutex> hold(token->lock);
        if (token->live && fn)
            fn();
    }
};

} // namespace

std::shared_ptr<HookOwnerToken> findHookOwnerToken(const void* owner)
{
    LiveList& list = liveList();
    std::lock_guard<std::recursive_mutex> guard(list.mutex);
    for (const auto& entry : list.owners)
        if (entry.first == owner)
            return entry.second;
    auto token = std::make_shared<HookOwnerToken>();
    token->queue = lang::event::EventProcessor::getDefault().getQueue(0);
    list.owners.emplace_back(owner, token);
    return token;
}

bool isHookOwnerTokenListed(const std::shared_ptr<HookOwnerToken>& token)
{
    return token && token->listed.load(std::memory_order_acquire);
}

void installHook(const std::shared_ptr<HookOwnerToken>& token, lang::InlineCallable&& callable,
                 float delaySeconds)
{
    // Queued as the "RUN" event's work itself: the default processor's only "RUN" listener calls its
    // argument, so the callable goes onto queue 0 directly, without copies for the dispatch. Without a
    // delay it joins the owner's run, which tests the token once for its consecutive posts.
    if (delaySeconds == 0.0f && token->queue != nullptr)
        token->queue->addToRun(*token, std::move(callable));
    else if (delaySeconds == 0.0f)
        lang::event::EventProcessor::getDefault().enqueueToRun(0, *token, std::move(callable));
    else
        lang::event::EventProcessor::getDefault().enqueueToQueue(
            0, GuardedCallable{token, std::move(callable)}, delaySeconds);
}

void installHook(const void* owner, lang::InlineCallable callable, float delaySeconds)
{
    installHook(findHookOwnerToken(owner), std::move(callable), delaySeconds);
}

void installHook(const void* owner, lang::InlineCallable callable)
{
    installHook(owner, std::move(callable), 0.0f);
}

void uninstallHooks(const void* owner)
{
    std::vector<std::shared_ptr<HookOwnerToken>> removed;
    {
        LiveList& list = liveList();
        std::lock_guard<std::recursive_mutex> guard(list.mutex);
        auto& owners = list.owners;
        for (auto it = owners.begin(); it != owners.end();)
        {
            if (owner == nullptr || it->first == owner)
            {
                it->second->listed.store(false, std::memory_order_release);
                removed.push_back(std::move(it->second));
                it = owners.erase(it);
            }
            else
                ++it;
        }
    }
    // The token locks are taken after the list lock is released: a running callable holds its token's
    // lock and may install hooks, which takes the list lock.
    markDead(removed);
}

bool isHookOwnerLive(const void* owner)
{
    LiveList& list = liveList();
    std::lock_guard<std::recursive_mutex> guard(list.mutex);
    for (const auto& entry : list.owners)
        if (entry.first == owner)
            return true;
    return false;
}

size_t getLiveHookOwnerCount()
{
    LiveList& list = liveList();
    std::lock_guard<std::recursive_mutex> guard(list.mutex);
    return list.owners.size();
}

} // namespace hxn::core
