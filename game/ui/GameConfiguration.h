// The remote game configuration as far as the game reads it: its sections by name, each a
// ConfigData of text keys and text values. Typed reads go through the one configuration read of the
// game (game::ConfigValue) and give the type's default when a section, key or usable value is missing.
// As a scene component it receives the configuration when it wakes: the data-file loader delivers the
// configuration file's text (a JSON object of sections, each an object of text entries), the
// sections are built from it and the configuration is set ready.
#pragma once

#include "game/core/Singleton.h"
#include "game/flow/AssetBundleRecords.h"
#include "game/flow/ConfigData.h"
#include "platform/runtime/lib/Collections.h"

struct StreamingDataLoader;

struct GameConfiguration : Singleton<GameConfiguration>
{
    StreamingDataLoader* m_loader;

    // The configuration file and the pass phrase of the enciphered data files (a build setting,
    // TORVO_DATA_PASS_PHRASE, whose default is the game's own).
    static constexpr const char* kFileName = "configuration.dat";
#ifdef TORVO_DATA_PASS_PHRASE
    static constexpr const char* kPassPhrase = TORVO_DATA_PASS_PHRASE;
#else
    static constexpr const char* kPassPhrase = "Torvo-Configuration-24";
#endif

    void Ctor()
    {
        Singleton<GameConfiguration>::Ctor();
    }
    // Becomes the persistent instance and starts loading the configuration file.
    void Awake();
    // The received text: the sections are replaced by those it holds (a member that is not an
    // object of text entries is dropped), then the configuration is ready. A text that is not a
    // JSON object leaves the sections empty and the configuration as it was.
    void OnDataFileLoaded(rt::String* text);
    // No configuration could be read: the game goes on with the defaults, not ready.
    void OnDataFileFailed(rt::String*) {}
    void OnDestroy();

    // The sections by name, null until the configuration arrives.
    static inline rt::Dictionary<rt::String*, ConfigData*>* s_sections = nullptr;
    // Whether the configuration has arrived, and the handlers told when it does.
    static inline bool s_isReady = false;
    static inline GameAction* s_ready = nullptr;

    static bool get_IsReady()
    {
        return s_isReady;
    }
    static bool get_IsLoaded()
    {
        return s_isReady;
    }
    // The loaded notification under its other name: raised after each successful reading of the file.
    static void add_Loaded(GameAction* handler)
    {
        add_Ready(handler);
    }
    static void remove_Loaded(GameAction* handler)
    {
        remove_Ready(handler);
    }
    static void add_Ready(GameAction* handler)
    {
        rt::EventAdd(s_ready, handler);
    }
    static void remove_Ready(GameAction* handler)
    {
        rt::EventRemove(s_ready, handler);
    }
    // Marks the configuration as arrived and tells the ready handlers (whoever receives it calls this).
    static void SetReady();

    // The value of (section, key) as T: int32_t, float, bool or rt::String*.
    template <class T> static T GetValue(rt::String* section, rt::String* key)
    {
        return game::ConfigValue<T>(s_sections, section, key);
    }
    // The section of that name, or null.
    static ConfigData* GetSection(rt::String* section);
    static bool HasSection(rt::String* section)
    {
        return GetSection(section) != nullptr;
    }
    // A new table of the section's keys and values (changing it leaves the section alone); null without it.
    static rt::Hashtable* GetSectionTable(rt::String* section);
    static bool HasValue(rt::String* section, rt::String* key);
    // The int of the thresholds section under `name`; -1 when the section or the name is absent.
    static int32_t GetThreshold(rt::String* name);
    // The length of the daily window in seconds: the configured value when it is positive, else a day.
    static constexpr const char* kDailySection = "daily";
    static constexpr const char* kDailyWindowKey = "window_seconds";
    static constexpr int32_t kDefaultDailyWindow = 86400;
    static int32_t GetDailyWindowSeconds();
    // How often the daily prompt may come: the configured count when it is not negative, else 2.
    static constexpr const char* kDailyPromptLimitKey = "prompt_limit";
    static constexpr int32_t kDefaultDailyPromptLimit = 2;
    static int32_t GetDailyPromptLimit();
    static void RegisterClass(rt::Image* image);
};
