// One value of the remote configuration, as JSON text under a key: the values the configuration
// service delivered (installed by whoever receives them, and by tests), else the copy the game ships
// (the text asset "RemoteConfig/<key>"), else the default.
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

    static constexpr const char* kFolder = "RemoteConfig";
    // The delivered values by key (null: none delivered).
    static inline rt::Dictionary<rt::String*, rt::String*>* s_values = nullptr;

    void Ctor(rt::String* key, rt::String* defaultValue);
    // Hands the value's text to the callback at once (no sign-in to wait for).
    void Load(RemoteConfigCallback* callback);
    rt::String* GetText();
    static void Install(rt::String* key, rt::String* text);

    static void RegisterClass(rt::Image* image);
};
