// The player's device-local settings (the sound mute flag, a music setting, option switches and small
// values screens remember) in a plain key-value store file of their own, apart from the progress store.
// A script component placed once in the bootstrap scene opens the store when it wakes and keeps its
// object across scene loads; everything else is static typed accessors, so any script reads or writes
// a setting without a reference to the component. A setter writes the value and saves the whole store
// at once; DeleteKey and DeleteAll reach the file with the next Save or setter.
#pragma once

#include "engine/scripting/api/core/Behaviour.h"
#include "game/core/SecureKeyValueStore.h"

struct UserSettings : TorvoEngine::MonoBehaviour
{
    // The store of the process: made by the last component that woke. Before any has woken, the first
    // accessor opens the same file, so a setting read or written early is the one the component sees.
    static inline SecureKeyValueStore* s_store = nullptr;
    // Appended to the persistent data path as it is (the name carries its own separator).
    static constexpr const char* kFileName = "/settings.xml";

    void Ctor() { MonoBehaviour::Ctor(); }
    // Opens a fresh store on the settings file (plain, no pass phrase), loads it (a damaged file falls
    // back to the store's two other copies, then to an empty store) and keeps the object across scenes.
    void Awake();

    static SecureKeyValueStore* Store();
    static void SetInt(rt::String* key, int32_t value);
    static int32_t GetInt(rt::String* key, int32_t defaultValue)
    {
        return Store()->GetInt(key, defaultValue);
    }
    static void SetFloat(rt::String* key, float value);
    static float GetFloat(rt::String* key, float defaultValue)
    {
        return Store()->GetFloat(key, defaultValue);
    }
    static void SetString(rt::String* key, rt::String* value);
    static rt::String* GetString(rt::String* key, rt::String* defaultValue)
    {
        return Store()->GetString(key, defaultValue);
    }
    static void SetBool(rt::String* key, bool value);
    static bool GetBool(rt::String* key, bool defaultValue) { return Store()->GetBool(key, defaultValue); }
    static bool HasKey(rt::String* key) { return Store()->HasKey(key); }
    static void DeleteKey(rt::String* key) { Store()->DeleteKey(key); }
    static void DeleteAll() { Store()->DeleteAll(); }
    static bool Save() { return Store()->Save(); }
    static void Load() { Store()->Load(); }
    // Runs the store's load again (its file, then its two fallback files).
    static void Reload() { Store()->Load(); }

    static void RegisterClass(rt::Image* image);

private:
    static SecureKeyValueStore* Open();
};
