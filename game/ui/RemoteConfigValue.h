// One value of the remote configuration, as JSON text under a key: the values the configuration
// service delivered (installed by whoever receives them, and by tests), else the copy the game ships
// (the text asset "RemoteConfig/<key>"), else the default. While the online services are signing in an
// identity they already know, a load waits for that sign-in to end (linked or given up), so the value
// the service delivers for the player is the one handed on.
#pragma once

#include "platform/runtime/Delegate.h"
#include "platform/runtime/lib/Collections.h"

struct RemoteConfigCallback : rt::TypedDelegate<void(rt::String*)>
{
};

struct RemoteConfigValue : rt::Object
{
    rt::String* m_key;
    rt::String* m_default;
    // The callback of a load that waits for the sign-in (null when none waits).
    RemoteConfigCallback* m_pending;

    static constexpr const char* kFolder = "RemoteConfig";
    // The delivered values by key (null: none delivered).
    static inline rt::Dictionary<rt::String*, rt::String*>* s_values = nullptr;

    void Ctor(rt::String* key, rt::String* defaultValue);
    // Hands the value's text to the callback: at once, unless the online services are signing in a
    // known identity; then when that sign-in ends. A second load while one waits replaces its callback.
    void Load(RemoteConfigCallback* callback);
    // The sign-in ended: the waiting callback gets the text.
    void OnSignInEnded();
    rt::String* GetText();
    static void Install(rt::String* key, rt::String* text);

    static void RegisterClass(rt::Image* image);
};
