#include "Nimbrel/source/core/MainThreadHook.h"

#include "Vortel/modules/lang/EventProcessor.h"

#include <memory>
#include <mutex>
#include <utility>
#include <vector>

namespace hxn::core
{

namespace
{

struct HookOwnerToken
{
    std::recursive_mutex lock;
    bool live = true; // written under lock
};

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

} // namespace

void installHook(const void* owner, std::function<void()> callable, float delaySeconds)
{
    LiveList& list = liveList();
    std::lock_guard<std::recursive_mutex> guard(list.mutex);
    std::shared_ptr<HookOwnerToken> token;
    for (const auto& entry : list.owners)
        if (entry.first == owner)
        {
            token = entry.second;
            break;
        }
    if (!token)
    {
        token = std::make_shared<HookOwnerToken>();
        list.owners.emplace_back(owner, token);
    }
    std::function<void()> guarded = [token, fn = std::move(callable)]()
    {
        std::lock_guard<std::recursive_mutex> hold(token->lock);
        if (token->live && fn)
            fn();
    };
    // Queued as the "RUN" event's work itself: the default processor's only "RUN" listener calls its
    // argument, so the callable goes onto queue 0 directly, without copies for the dispatch.
    lang::event::EventProcessor::getDefault().enqueueToQueue(0, std::move(guarded), delaySeconds);
}

void installHook(const void* owner, std::function<void()> callable)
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
