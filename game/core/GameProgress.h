// The game's progress facade: typed reads and writes under string keys with storage flags (bit 0
// the local store, bit 1 the cloud), the open store of the current player profile, the automatic
// save once per frame when something changed, and the backup copy on entering a level.
#pragma once

#include "engine/scripting/api/core/Behaviour.h"
#include "platform/runtime/Delegate.h"

struct SecureKeyValueStore;
struct ModeChangedEvent;

// The callbacks of the typed reads.
struct ProgressIntCallback : rt::TypedDelegate<void(int32_t)>
{
};
struct ProgressBoolCallback : rt::TypedDelegate<void(bool)>
{
};
struct ProgressFloatCallback : rt::TypedDelegate<void(float)>
{
};
struct ProgressStringCallback : rt::TypedDelegate<void(rt::String*)>
{
};
struct ProgressNotification : rt::TypedDelegate<void()>
{
};

struct GameProgress : TorvoEngine::MonoBehaviour
{
    static constexpr int32_t kLocal = 1;
    static constexpr int32_t kCloud = 2;

    static inline ProgressNotification* s_autoSaved = nullptr;
    static inline GameProgress* s_instance = nullptr;
    static inline SecureKeyValueStore* s_store = nullptr;
    static inline rt::String* s_profileName = nullptr;
    static inline bool s_autoSaveEnabled = false;
    static inline bool s_isReady = false;
    // The retry of a failed automatic save: failures in a row and the real time of the next try.
    static inline int32_t s_failedAutoSaves = 0;
    static inline float s_nextAutoSaveTime = 0.0f;
    // Settings: the pass phrase of the default profile and the fixed text in profiles' pass
    // phrases (null: the built-in defaults).
    static inline rt::String* s_defaultPassPhrase = nullptr;
    static inline rt::String* s_profilePassText = nullptr;

    static int32_t GetInt(rt::String* key, int32_t defaultValue, int32_t storage, ProgressIntCallback* callback);
    static bool GetBool(rt::String* key, bool defaultValue, int32_t storage, ProgressBoolCallback* callback);
    static float GetFloat(rt::String* key, float defaultValue, int32_t storage, ProgressFloatCallback* callback);
    static rt::String* GetString(rt::String* key, rt::String* defaultValue, int32_t storage,
                                 ProgressStringCallback* callback);
    static bool HasKey(rt::String* key, int32_t storage, ProgressBoolCallback* callback);
    static void SetInt(rt::String* key, int32_t value, int32_t storage);
    static void SetBool(rt::String* key, bool value, int32_t storage);
    static void SetFloat(rt::String* key, float value, int32_t storage);
    static void SetString(rt::String* key, rt::String* value, int32_t storage);
    static void DeleteKey(rt::String* key, int32_t storage);

    static bool Save();
    static void Load();
    static void DeleteAll();
    static void EnableAutoSave() { s_autoSaveEnabled = true; }
    static void MarkNotReady() { s_isReady = false; }
    static bool get_IsReady() { return s_isReady; }
    static void set_IsReady(bool ready) { s_isReady = ready; }
    static void SetProfile(rt::String* profileName);
    // The store file name of a profile: the name when it is one plain file-name component, else an
    // encoding of it (safe names map unchanged).
    static rt::String* ProfileFileName(rt::String* profileName);
    static void InitializeNewProgress();

    void Awake();
    void Update();
    void OnApplicationPause(bool paused);
    void OnDestroy();
    void OnModeChanged(ModeChangedEvent event);

    static void RegisterClass(rt::Image* image);
};
