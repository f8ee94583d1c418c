// The game's settings store, as far as the game needs it: ints, bools and texts, each written and saved at
// once. The settings live in their own plain store file in the persistent data folder.
#pragma once

#include "game/core/SecureKeyValueStore.h"
#include "game/liveops/DeviceInfo.h"
#include "platform/runtime/lib/Files.h"

struct UserSettings : rt::Object
{
    static inline SecureKeyValueStore* s_store = nullptr;
    static constexpr const char* kFileName = "settings.xml";

    static SecureKeyValueStore* Store()
    {
        if (s_store == nullptr)
        {
            s_store = rt::NewObject<SecureKeyValueStore>(
                rt::Path::Combine(DeviceInfo::get_PersistentDataPath(), rt::StringNew(kFileName)), false,
                rt::StringNew(kFileName));
            s_store->Load();
        }
        return s_store;
    }
    static int32_t GetInt(rt::String* key, int32_t defaultValue)
    {
        return Store()->GetInt(key, defaultValue);
    }
    static void SetInt(rt::String* key, int32_t value)
    {
        Store()->SetInt(key, value);
        Store()->Save();
    }
    static bool GetBool(rt::String* key, bool defaultValue) { return Store()->GetBool(key, defaultValue); }
    static void SetBool(rt::String* key, bool value)
    {
        Store()->SetBool(key, value);
        Save();
    }
    static rt::String* GetString(rt::String* key, rt::String* defaultValue)
    {
        return Store()->GetString(key, defaultValue);
    }
    static void SetString(rt::String* key, rt::String* value)
    {
        Store()->SetString(key, value);
        Save();
    }
    static void Save() { Store()->Save(); }
};
