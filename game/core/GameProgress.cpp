/*
 * Keeps the player's progress as typed keys, in a local store, in the cloud or in both, as chosen
 * by the bits of a storage argument. Local calls go straight to the current SecureKeyValueStore;
 * cloud reads pack the callback, and mostly a default, into a small completion object whose
 * OnValue or OnError answers the caller. Awake sets the shared statics and calls SetProfile, which
 * opens, fills and upgrades the store of a profile, so local access needs it to have run. From
 * then on Update writes a changed store, with growing waits after failures, and Save writes it at
 * once.
 */
#include "game/core/GameProgress.h"

#include <algorithm>
#include <string>

#include "engine/scripting/api/core/EngineObject.h"
#include "engine/scripting/api/core/GameObject.h"
#include "engine/scripting/api/core/Logging.h"
#include "engine/scripting/api/input/Time.h"
#include "game/core/EventManager.h"
#include "game/core/Events.h"
#include "game/core/GameConstants.h"
#include "game/core/PersistenceConstants.h"
#include "game/core/SecureKeyValueStore.h"
#include "game/flow/GameDataFiles.h"
#include "game/flow/GameSession.h"
#include "game/liveops/DeviceInfo.h"
#include "game/services/BackendSyncComponent.h"
#include "game/services/CloudProgressSync.h"
#include "game/services/OnlineServicesManager.h"
#include "game/ui/GameData.h"
#include "platform/runtime/ClassBuilder.h"
#include "platform/runtime/lib/Files.h"
#include "platform/runtime/lib/Format.h"
#include "platform/runtime/lib/Text.h"

void RegisterProgressKeyMethods(rt::ClassBuilder<GameProgress, TorvoEngine::MonoBehaviour>& b);

namespace
{
bool Local(int32_t storage)
{
    return (storage & GameProgress::kLocal) != 0;
}
bool Cloud(int32_t storage)
{
    return (storage & GameProgress::kCloud) != 0;
}

// Raises NullReferenceException while no profile has been opened, so local access before
// SetProfile fails at once instead of losing a value.
SecureKeyValueStore* Store()
{
    return TorvoEngine::Deref(GameProgress::s_store);
}

std::string Utf8(rt::String* text)
{
    return text ? rt::StringToUtf8(text) : std::string();
}

// Real time since startup goes on while the game's time scale is 0, so a game halted that way
// still reaches its next save attempt.
float Now()
{
    return TorvoEngine::Time::get_realtimeSinceStartup();
}
} // namespace

// --- typed access -----------------------------------------------------------------------------

int32_t GameProgress::GetInt(rt::String* key, int32_t defaultValue, int32_t storage,
                             ProgressIntCallback* callback)
{
    // The local store wins when both bits are set: the cloud is read only for a request without
    // the local bit, and only when there is a callback to take the answer. The direct return value
    // is then 0 whatever defaultValue is, and the cloud's value comes through the callback alone.
    if (!Local(storage))
    {
        if (Cloud(storage) && callback)
        {
            auto* read = rt::NewObject<ProgressCloudIntRead>();
            read->m_default = defaultValue;
            read->m_callback = callback;
            // The last argument picks the completion's type in CloudRead and has to match the
            // object just made: 0 int, 1 bool, 2 float, 3 string, 4 key test.
            CloudRead(key, read, 0);
        }
        return 0;
    }
    const int32_t value = Store()->GetInt(key, defaultValue);
    if (callback)
        callback->Invoke(value);
    return value;
}
bool GameProgress::GetBool(rt::String* key, bool defaultValue, int32_t storage,
                           ProgressBoolCallback* callback)
{
    if (!Local(storage))
    {
        if (Cloud(storage) && callback)
        {
            auto* read = rt::NewObject<ProgressCloudBoolRead>();
            read->m_default = defaultValue;
            read->m_callback = callback;
            CloudRead(key, read, 1);
        }
        // Unlike the int and float readers, a request without the local bit returns the default
        // here.
        return defaultValue;
    }
    const bool value = Store()->GetBool(key, defaultValue);
    if (callback)
        callback->Invoke(value);
    return value;
}
float GameProgress::GetFloat(rt::String* key, float defaultValue, int32_t storage,
                             ProgressFloatCallback* callback)
{
    if (!Local(storage))
    {
        if (Cloud(storage) && callback)
        {
            auto* read = rt::NewObject<ProgressCloudFloatRead>();
            read->m_default = defaultValue;
            read->m_callback = callback;
            CloudRead(key, read, 2);
        }
        return 0.0f;
    }
    const float value = Store()->GetFloat(key, defaultValue);
    if (callback)
        callback->Invoke(value);
    return value;
}
rt::String* GameProgress::GetString(rt::String* key, rt::String* defaultValue, int32_t storage,
                                    ProgressStringCallback* callback)
{
    if (!Local(storage))
    {
        if (Cloud(storage) && callback)
        {
            auto* read = rt::NewObject<ProgressCloudStringRead>();
            read->m_default = defaultValue;
            read->m_callback = callback;
            CloudRead(key, read, 3);
        }
        return defaultValue;
    }
    rt::String* value = Store()->GetString(key, defaultValue);
    if (callback)
        callback->Invoke(value);
    return value;
}
bool GameProgress::HasKey(rt::String* key, int32_t storage, ProgressBoolCallback* callback)
{
    if (!Local(storage))
    {
        if (Cloud(storage) && callback)
        {
            auto* read = rt::NewObject<ProgressCloudHasRead>();
            read->m_callback = callback;
            CloudRead(key, read, 4);
        }
        // A key test has no default: the answer is false here, and false again from OnError when
        // the cloud read fails.
        return false;
    }
    const bool value = Store()->HasKey(key);
    if (callback)
        callback->Invoke(value);
    return value;
}
void GameProgress::SetInt(rt::String* key, int32_t value, int32_t storage)
{
    if (Local(storage))
        Store()->SetInt(key, value);
    // Cloud values travel as text, so the form written here has to be one that
    // ProgressCloudIntRead can parse back. With both bits set the local store is written first.
    if (Cloud(storage))
        CloudWrite(key, rt::Int32ToString(value));
}
void GameProgress::SetBool(rt::String* key, bool value, int32_t storage)
{
    if (Local(storage))
        Store()->SetBool(key, value);
    if (Cloud(storage))
        CloudWrite(key, rt::BooleanToString(value));
}
void GameProgress::SetFloat(rt::String* key, float value, int32_t storage)
{
    if (Local(storage))
        Store()->SetFloat(key, value);
    if (Cloud(storage))
        CloudWrite(key, rt::SingleToString(value));
}
void GameProgress::SetString(rt::String* key, rt::String* value, int32_t storage)
{
    if (Local(storage))
        Store()->SetString(key, value);
    if (Cloud(storage))
        CloudWrite(key, value);
}
void GameProgress::DeleteKey(rt::String* key, int32_t storage)
{
    if (Local(storage))
        Store()->DeleteKey(key);
    // The cloud entry is overwritten with a marker rather than removed; ProgressCloudHasRead
    // recognises the marker and reports the key as absent.
    if (Cloud(storage))
        CloudWrite(key, rt::StringNew(game::kCloudDeletedMarker));
}

// --- cloud ------------------------------------------------------------------------------------

void GameProgress::CloudRead(rt::String* key, rt::Object* completion, int32_t kind)
{
    CloudValueCallback* onValue = nullptr;
    CloudErrorCallback* onError = nullptr;
    switch (kind)
    {
// The completion arrives as a plain object, so kind is what tells which class's handlers to bind;
// a kind that does not match the object would run one class's code on another's fields.
#define PROGRESS_CLOUD_CASE(n, T)                                                                            \
    case n:                                                                                                  \
        onValue = rt::NewDelegate<CloudValueCallback, &T::OnValue>(completion);                              \
        onError = rt::NewDelegate<CloudErrorCallback, &T::OnError>(completion);                              \
        break;
        PROGRESS_CLOUD_CASE(0, ProgressCloudIntRead)
        PROGRESS_CLOUD_CASE(1, ProgressCloudBoolRead)
        PROGRESS_CLOUD_CASE(2, ProgressCloudFloatRead)
        PROGRESS_CLOUD_CASE(3, ProgressCloudStringRead)
        PROGRESS_CLOUD_CASE(4, ProgressCloudHasRead)
#undef PROGRESS_CLOUD_CASE
    }
    OnlineServicesManager::GetCloudValue(key, onValue, onError);
}

void GameProgress::CloudWrite(rt::String* key, rt::String* text)
{
    // Callers learn nothing of the outcome: nothing is returned, and null is passed for the
    // remaining arguments.
    OnlineServicesManager::SetCloudValue(key, text, nullptr, nullptr, nullptr);
}

// An entry that arrives but is not a number gives 0, not the default; the default is for a failed
// read. The callback is invoked without a null test because GetInt makes a completion only when it
// has one.
void ProgressCloudIntRead::OnValue(rt::String*, rt::String* text)
{
    int32_t value = 0;
    if (!rt::Int32TryParse(text, &value))
        value = 0;
    m_callback->Invoke(value);
}
void ProgressCloudIntRead::OnError()
{
    m_callback->Invoke(m_default);
}
// Text that does not parse counts as false, even when the caller's default is true.
void ProgressCloudBoolRead::OnValue(rt::String*, rt::String* text)
{
    bool value = false;
    if (!rt::BooleanTryParse(text, &value))
        value = false;
    m_callback->Invoke(value);
}
void ProgressCloudBoolRead::OnError()
{
    m_callback->Invoke(m_default);
}
void ProgressCloudFloatRead::OnValue(rt::String*, rt::String* text)
{
    float value = 0.0f;
    if (!rt::SingleTryParse(text, &value))
        value = 0.0f;
    m_callback->Invoke(value);
}
void ProgressCloudFloatRead::OnError()
{
    m_callback->Invoke(m_default);
}
void ProgressCloudStringRead::OnValue(rt::String*, rt::String* text)
{
    m_callback->Invoke(text);
}
void ProgressCloudStringRead::OnError()
{
    m_callback->Invoke(m_default);
}
void ProgressCloudHasRead::OnValue(rt::String*, rt::String* text)
{
    // Whatever text the cloud returns counts as a present key, except the marker that DeleteKey
    // writes.
    m_callback->Invoke(!rt::StringEquals(text, rt::StringNew(game::kCloudDeletedMarker)));
}
void ProgressCloudHasRead::OnError()
{
    m_callback->Invoke(false);
}

// --- the store --------------------------------------------------------------------------------

bool GameProgress::Save()
{
    // A failed explicit save switches automatic saving off, and Update stays idle until a later
    // Save succeeds or EnableAutoSave is called. A success also clears the failure count, which
    // ends a running wait.
    s_autoSaveEnabled = Store()->Save();
    if (s_autoSaveEnabled)
        s_failedAutoSaves = 0;
    return s_autoSaveEnabled;
}
void GameProgress::Load()
{
    Store()->Load();
}
void GameProgress::DeleteAll()
{
    Store()->DeleteAll();
}

// The name is encoded to a single file name part before the prefix and suffix go around it, since
// a profile name can hold characters that have a meaning in a path.
rt::String* GameProgress::ProfileFileName(rt::String* profileName)
{
    return rt::StringNew((game::kProgressProfilePrefix + game::SafeFileNameComponent(Utf8(profileName)) +
                          game::kProgressProfileSuffix)
                             .c_str());
}

void GameProgress::SetProfile(rt::String* profileName)
{
    // Only two non-null names are compared: a call with null goes on even when the current name is
    // null too, and opens the default store again.
    if (s_profileName != nullptr && profileName != nullptr && rt::StringEquals(s_profileName, profileName))
        return;
    const bool isDefault = profileName == nullptr || profileName->m_length == 0;
    rt::String* folder = DeviceInfo::get_PersistentDataPath();
    rt::String* fileName = isDefault ? rt::StringNew(game::kProgressFileName) : ProfileFileName(profileName);
    rt::String* path = rt::Path::Combine(folder, fileName);
    // The encoded name is one component; the check keeps any path outside the folder out.
    if (!rt::StringEquals(rt::Path::GetDirectoryName(rt::Path::GetFullPath(path)),
                          rt::Path::GetFullPath(folder)))
    {
        TorvoEngine::Debug::LogError(rt::StringNew(
            ("Progress: the profile " + Utf8(profileName) + " names no file in the persistent folder")
                .c_str()));
        // Leaves before any static is changed, so the current store and profile name stay in use.
        return;
    }
    // The store being left keeps its unsaved changes.
    if (s_store != nullptr && s_store->get_IsDirty() && !s_store->Save())
        TorvoEngine::Debug::LogError(rt::StringNew(
            ("Progress: the store of profile " + Utf8(s_profileName) + " was left unsaved").c_str()));
    s_profileName = profileName;
    // The default profile and the named ones build their phrase differently. A static override
    // takes the place of its constant only if it is set before this point, since the phrase is
    // handed to the store once, when the store is made.
    std::string phrase;
    if (isDefault)
        phrase = s_defaultPassPhrase ? Utf8(s_defaultPassPhrase) : game::kProgressDefaultPassPhrase;
    else
        phrase = Utf8(profileName) + game::kProgressProfilePassSeparator +
                 (s_profilePassText ? Utf8(s_profilePassText) : game::kProgressProfilePassText);
    s_store = rt::NewObject<SecureKeyValueStore>(path, true, rt::StringNew(phrase.c_str()));
    // Loading comes before the test of the initialised key: on a store not yet loaded the key
    // would be absent, and an existing profile would be set up as new.
    s_store->Load();
    if (!s_store->GetBool(rt::StringNew(game::kProgressInitializedKey), false))
        InitializeNewProgress();
    TorvoEngine::Deref(s_instance);
    UpgradeProgress();
    // Writes the outcome of setup and upgrade before listeners hear of the change, and turns
    // automatic saving on or off according to how the write went.
    Save();
    auto* changed = rt::NewObject<PlayerProfileChangedEvent>();
    changed->profileId = profileName;
    EventManager::Send<PlayerProfileChangedEvent>(changed);
    s_isReady = true;
}

// --- engine messages --------------------------------------------------------------------------

void GameProgress::Awake()
{
    // The game data comes from the game session; without a session there is none, and the totals
    // and the upgrade find no levels.
    GameSession* session = Singleton<GameSession>::get_Instance();
    m_gameData = TorvoEngine::Object::RtIsNull(session) ? nullptr : session->get_GameData();
    // Hooks through which the progress code reaches the level lists of GameData; set before
    // SetProfile because the upgrade there looks for levels.
    s_levelSource = &GameData::LevelListsOfProgress;
    s_episodeObjectNames = &GameData::EpisodeLevelNamesOfProgress;
    // SetProfile dereferences s_instance, so it has to be set first.
    s_instance = this;
    // Forgets a name left by an earlier instance; otherwise SetProfile would find the default name
    // unchanged and return without loading.
    s_profileName = nullptr;
    SetProfile(rt::StringNew(""));
    // The backend synchronisation component lives on the progress object, enabled.
    s_backendSync = get_gameObject()->AddComponent<BackendSyncComponent>();
    if (!TorvoEngine::Object::RtIsNull(s_backendSync))
        s_backendSync->set_enabled(true);
    // So does the cloud progress sync (one the object already carries is kept): it keeps the progress
    // in step with the game backend once the backend session logs in.
    CloudProgressSync* sync = get_gameObject()->GetComponent<CloudProgressSync>();
    if (TorvoEngine::Object::RtIsNull(sync))
        sync = get_gameObject()->AddComponent<CloudProgressSync>();
    if (!TorvoEngine::Object::RtIsNull(sync))
        sync->set_enabled(true);
    TorvoEngine::Object::DontDestroyOnLoad(get_gameObject());
    EventManager::AddListener<ModeChangedEvent>(
        EventManager::Handler<ModeChangedEvent, &GameProgress::OnModeChanged>(this));
    // A session being created re-enables automatic saving.
    OnlineServicesManager::add_SessionStarting(
        rt::NewDelegate<ServicesNotification, &GameProgress::EnableAutoSave>());
    s_isReady = true;
}

ProgressLevelNameSelector* GameProgress::GetLevelNameSelector()
{
    // Made on first use and shared afterwards, so later callers get the same delegate.
    if (s_levelNameSelector == nullptr)
        s_levelNameSelector = rt::NewDelegate<ProgressLevelNameSelector, &GameProgress::SelectLevelName>();
    return s_levelNameSelector;
}

rt::String* GameProgress::SelectLevelName(LevelSetRecord* record)
{
    return TorvoEngine::Deref(record)->get_LevelName();
}

namespace
{
// Unlike the OnValue handlers, the completions below accept a null completion or a null callback
// and then do nothing.
void CallBack(ProgressBoolCallback* callback, bool value)
{
    if (callback != nullptr)
        callback->Invoke(value);
}
} // namespace

void GameProgress::CompleteBoolReadTrue(ProgressCloudBoolRead* completion)
{
    if (completion != nullptr)
        CallBack(completion->m_callback, true);
}
void GameProgress::CompleteBoolReadFalse(ProgressCloudBoolRead* completion)
{
    if (completion != nullptr)
        CallBack(completion->m_callback, false);
}
void GameProgress::CompleteKeyTestTrue(ProgressCloudHasRead* completion)
{
    if (completion != nullptr)
        CallBack(completion->m_callback, true);
}
void GameProgress::CompleteKeyTestFalse(ProgressCloudHasRead* completion)
{
    if (completion != nullptr)
        CallBack(completion->m_callback, false);
}

bool GameProgress::get_IsAvailable()
{
    // The instance is tested first because the second test reads one of its fields. The answer is
    // also false when Awake found no session, as there is then no game data.
    return !TorvoEngine::Object::RtIsNull(s_instance) && !TorvoEngine::Object::RtIsNull(s_instance->m_gameData);
}

void GameProgress::Update()
{
    // Runs once per frame, so an unchanged store stops here. After a failed explicit Save
    // automatic saving is off, and a changed store stops here as well.
    if (!s_isReady || s_store == nullptr || !s_store->get_IsDirty() || !s_autoSaveEnabled)
        return;
    // The wait time has a meaning only after a failure; with none on record a changed store is
    // written on the next update.
    if (s_failedAutoSaves > 0 && Now() < s_nextAutoSaveTime)
        return;
    // A failed save is logged by the store and keeps the store dirty; the next try waits twice as
    // long each time, up to the longest wait.
    if (s_store->Save())
        s_failedAutoSaves = 0;
    else
    {
        // The count still holds the earlier failures only: with none the wait is the first wait,
        // with three it is eight times that, before the cap. The loop stops once the longest wait
        // is reached, so a long row of failures cannot overflow the float. Calling the store
        // directly, unlike Save, leaves s_autoSaveEnabled on after a failure, which keeps the
        // retries going.
        float wait = game::kAutoSaveRetryFirst;
        for (int32_t i = 0; i < s_failedAutoSaves && wait < game::kAutoSaveRetryLongest; ++i)
            wait *= 2.0f;
        ++s_failedAutoSaves;
        s_nextAutoSaveTime = Now() + std::min(wait, game::kAutoSaveRetryLongest);
    }
    // Follows an attempt whether or not it succeeded; a nonzero s_failedAutoSaves tells that it
    // failed.
    if (s_autoSaved != nullptr)
        s_autoSaved->Invoke();
}

void GameProgress::OnApplicationPause(bool paused)
{
    // Saves at once because the system may end a paused app without another Update. Resuming needs
    // no action.
    if (paused)
        Save();
}

void GameProgress::OnDestroy()
{
    // Removal is given a newly made handler, so it depends on delegates with the same target and
    // method counting as equal. Left registered, the handler would still be called for a destroyed
    // component.
    EventManager::RemoveListener<ModeChangedEvent>(
        EventManager::Handler<ModeChangedEvent, &GameProgress::OnModeChanged>(this));
    OnlineServicesManager::remove_SessionStarting(
        rt::NewDelegate<ServicesNotification, &GameProgress::EnableAutoSave>());
}

void GameProgress::OnModeChanged(ModeChangedEvent event)
{
    if (event.mode == game::kLevelEnterMode)
        Store()->CreateBackup();
}

void GameProgress::RegisterClass(rt::Image* image)
{
    const char* ns = game::kGameNamespace;
    rt::RegisterDelegate<ProgressIntCallback>(image, ns, "ProgressIntCallback");
    rt::RegisterDelegate<ProgressBoolCallback>(image, ns, "ProgressBoolCallback");
    rt::RegisterDelegate<ProgressFloatCallback>(image, ns, "ProgressFloatCallback");
    rt::RegisterDelegate<ProgressStringCallback>(image, ns, "ProgressStringCallback");
    rt::RegisterDelegate<ProgressNotification>(image, ns, "ProgressNotification");
    rt::RegisterDelegate<ProgressLevelNameSelector>(image, ns, "ProgressLevelNameSelector");
// For the read classes that have both a default and a callback. ProgressCloudHasRead has no
// m_default and is therefore registered by itself.
#define PROGRESS_CLOUD_CLASS(T)                                                                              \
    rt::ClassBuilder<T>(image, ns, #T, rt::TypeAttr::Public)                                                 \
        .TORVO_RT_FIELD(T, m_default, rt::FieldAttr::Public)                                            \
        .TORVO_RT_FIELD(T, m_callback, rt::FieldAttr::Public)                                          \
        .TORVO_RT_METHOD(T, OnValue)                                                                      \
        .TORVO_RT_METHOD(T, OnError);
    PROGRESS_CLOUD_CLASS(ProgressCloudIntRead)
    PROGRESS_CLOUD_CLASS(ProgressCloudBoolRead)
    PROGRESS_CLOUD_CLASS(ProgressCloudFloatRead)
    PROGRESS_CLOUD_CLASS(ProgressCloudStringRead)
#undef PROGRESS_CLOUD_CLASS
    rt::ClassBuilder<ProgressCloudHasRead>(image, ns, "ProgressCloudHasRead", rt::TypeAttr::Public)
        .TORVO_RT_FIELD(ProgressCloudHasRead, m_callback, rt::FieldAttr::Public)
        .TORVO_RT_METHOD(ProgressCloudHasRead, OnValue)
        .TORVO_RT_METHOD(ProgressCloudHasRead, OnError);
    rt::ClassBuilder<ProgressLevelLists>(image, ns, "ProgressLevelLists", rt::TypeAttr::Public)
        .TORVO_RT_FIELD(ProgressLevelLists, m_episodes, rt::FieldAttr::Public)
        .TORVO_RT_FIELD(ProgressLevelLists, m_sandbox, rt::FieldAttr::Public)
        .TORVO_RT_FIELD(ProgressLevelLists, m_third, rt::FieldAttr::Public)
        .TORVO_RT_FIELD(ProgressLevelLists, m_sandboxIds, rt::FieldAttr::Public)
        .TORVO_RT_FIELD(ProgressLevelLists, m_sandboxItemCounts, rt::FieldAttr::Public);
    using G = GameProgress;
    constexpr uint32_t S = rt::MethodAttr::Public | rt::MethodAttr::Static;
    constexpr uint32_t P = rt::FieldAttr::Private;
    // The builder is a named variable because RegisterProgressKeyMethods adds further methods to
    // the same class at the end.
    rt::ClassBuilder<G, TorvoEngine::MonoBehaviour> b(image, ns, "GameProgress",
                                                      rt::TypeAttr::Public | rt::TypeAttr::Serializable);
    b.TORVO_RT_FIELD(G, m_gameData, P)
        .TORVO_RT_STATIC_FIELD(G, s_secondBalanceChanged, rt::FieldAttr::Public)
        .TORVO_RT_STATIC_FIELD(G, s_progressChanged, rt::FieldAttr::Public)
        .TORVO_RT_STATIC_FIELD(G, s_autoSaved, rt::FieldAttr::Public)
        .TORVO_RT_STATIC_FIELD(G, s_instance, P)
        .TORVO_RT_STATIC_FIELD(G, s_store, P)
        .TORVO_RT_STATIC_FIELD(G, s_profileName, P)
        .TORVO_RT_STATIC_FIELD(G, s_autoSaveEnabled, P)
        .TORVO_RT_STATIC_FIELD(G, s_isReady, P)
        .TORVO_RT_STATIC_FIELD(G, s_backendSync, P)
        .TORVO_RT_STATIC_FIELD(G, s_levelNameSelector, P)
        .TORVO_RT_STATIC_FIELD(G, s_failedAutoSaves, P)
        .TORVO_RT_STATIC_FIELD(G, s_nextAutoSaveTime, P)
        .TORVO_RT_STATIC_FIELD(G, s_defaultPassPhrase, rt::FieldAttr::Public)
        .TORVO_RT_STATIC_FIELD(G, s_profilePassText, rt::FieldAttr::Public)
        .TORVO_RT_METHOD(G, GetInt, S)
        .TORVO_RT_METHOD(G, GetBool, S)
        .TORVO_RT_METHOD(G, GetFloat, S)
        .TORVO_RT_METHOD(G, GetString, S)
        .TORVO_RT_METHOD(G, GetLevelItemState, S)
        .TORVO_RT_METHOD(G, CollectLevelItem, S)
        .TORVO_RT_METHOD(G, IsLevelItemCollected, S)
        .TORVO_RT_METHOD(G, GetLevelItemCount, S)
        .TORVO_RT_METHOD(G, HasKey, S)
        .TORVO_RT_METHOD(G, SetInt, S)
        .TORVO_RT_METHOD(G, SetBool, S)
        .TORVO_RT_METHOD(G, SetFloat, S)
        .TORVO_RT_METHOD(G, SetString, S)
        .TORVO_RT_METHOD(G, DeleteKey, S)
        .TORVO_RT_METHOD(G, Save, S)
        .TORVO_RT_METHOD(G, Load, S)
        .TORVO_RT_METHOD(G, DeleteAll, S)
        .TORVO_RT_METHOD(G, EnableAutoSave, S)
        .TORVO_RT_METHOD(G, MarkNotReady, S)
        .TORVO_RT_METHOD(G, get_IsReady, S)
        .TORVO_RT_METHOD(G, set_IsReady, S)
        .TORVO_RT_METHOD(G, get_IsAvailable, S)
        .TORVO_RT_METHOD(G, get_BackendSync, S)
        .TORVO_RT_METHOD(G, set_BackendSync, S)
        .TORVO_RT_METHOD(G, GetLevelNameSelector, S)
        .TORVO_RT_METHOD(G, SelectLevelName, S)
        .TORVO_RT_METHOD(G, CompleteBoolReadTrue, S)
        .TORVO_RT_METHOD(G, CompleteBoolReadFalse, S)
        .TORVO_RT_METHOD(G, CompleteKeyTestTrue, S)
        .TORVO_RT_METHOD(G, CompleteKeyTestFalse, S)
        .TORVO_RT_METHOD(G, SetProfile, S)
        .TORVO_RT_METHOD(G, InitializeNewProgress, S)
        .TORVO_RT_METHOD(G, Awake)
        .TORVO_RT_METHOD(G, Update)
        .TORVO_RT_METHOD(G, OnApplicationPause)
        .TORVO_RT_METHOD(G, OnDestroy)
        .TORVO_RT_METHOD(G, OnModeChanged);
    RegisterProgressKeyMethods(b);
}
