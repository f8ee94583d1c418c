// The cloud key-value storage as the game sees it. `game::Storage` is the storage service's shape (a value
// saved under a key, with a conflict answer choosing between two values, and a value read by key);
// `OnlineServicesManager::get_Storage` holds the service: the SDK's cloud storage when a server is named
// (the services make it, and the progress's cloud copy, CloudSave.h, writes through it), none offline.
// `CloudStorage` is the static facade over it: each call keeps the caller's callbacks for the life of its
// request and returns at once, calling nothing, while there is no service.
#pragma once

#include <functional>
#include <string>

#include "platform/runtime/Delegate.h"

namespace game
{
class Storage
{
public:
    using Saved = std::function<void(const std::string& key)>;
    using Failed = std::function<void(const std::string& key, int32_t error)>;
    // Returns the value to keep of the two in conflict.
    using Conflict =
        std::function<std::string(const std::string& key, const std::string& first, const std::string& second)>;
    using Loaded = std::function<void(const std::string& key, const std::string& value)>;

    virtual ~Storage() = default;
    virtual void set(const std::string& key, const std::string& value, Saved onSaved, Failed onFailed,
                     Conflict onConflict) = 0;
    virtual void get(const std::string& key, Loaded onLoaded, Failed onFailed) = 0;
};
} // namespace game

struct CloudSavedCallback : rt::TypedDelegate<void(rt::String*)>
{
};
struct CloudFailedCallback : rt::TypedDelegate<void(rt::String*, int32_t)>
{
};
struct CloudConflictCallback : rt::TypedDelegate<rt::String*(rt::String*, rt::String*, rt::String*)>
{
};
struct CloudLoadedCallback : rt::TypedDelegate<void(rt::String*, rt::String*)>
{
};

struct CloudStorage : rt::Object
{
    // The service (native, owned by whoever set it up; null = none), taken again while it is null.
    static inline game::Storage* s_service = nullptr;

    static void Set(rt::String* key, rt::String* value, CloudSavedCallback* onSaved, CloudFailedCallback* onFailed,
                    CloudConflictCallback* onConflict);
    static void Get(rt::String* key, CloudLoadedCallback* onLoaded, CloudFailedCallback* onFailed);

    static void RegisterClass(rt::Image* image);
};
