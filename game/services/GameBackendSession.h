// The game's one owner of the game-backend connection: it chooses the backend title, logs the player in
// (a custom identifier, or a social token), turns the login's statistics into local progress values and
// its account information into the display name, keeps the login state, and runs two outgoing channels:
// the user-data upload queue (values queued per key, debounced 2 s, sent in batches of at most 10 keys of
// one permission, one batch at a time, a failed batch held 10 s) and the difference report (each changed
// cloud record sent to the backend's merge script, whose answer names the key and the merged value).
// A persistent singleton; it adds the leaderboard and backend-script services to its own object. The
// backend client's answers arrive in this object's per-frame pump, on the main thread.
#pragma once

#include <string>

#include "game/core/Singleton.h"
#include "platform/runtime/Coroutine.h"
#include "platform/runtime/Delegate.h"
#include "platform/runtime/lib/Collections.h"

// A server function's argument record as the JSON object the backend client sends: one member per
// instance field of the record, named as the field (32-bit ints as numbers, texts as texts, null as
// empty).
std::string ServerCallParameter(rt::Object* record);

struct LeaderboardService;
struct CloudScriptService;
struct OnlineSessionInfo;
struct RecordDiff;

struct BackendLoginFinished : rt::TypedDelegate<void(rt::String*, rt::String*)>
{
};
struct BackendNotification : rt::TypedDelegate<void()>
{
};
struct RecordMerged : rt::TypedDelegate<void(rt::String*, rt::String*)>
{
};
struct RecordMergeFailed : rt::TypedDelegate<void(rt::String*, int32_t)>
{
};
struct TitleDataAnswer : rt::TypedDelegate<void(rt::Dictionary<rt::String*, rt::String*>*)>
{
};
struct TitleDataError : rt::TypedDelegate<void(int32_t)>
{
};

// One queued user-data value and its permission.
struct PendingUserData : rt::Object
{
    rt::String* m_value;
    int32_t m_permission;

    void Ctor(rt::String* value, int32_t permission)
    {
        m_value = value;
        m_permission = permission;
    }
    rt::String* get_Value() { return m_value; }
    void set_Value(rt::String* value) { m_value = value; }
    int32_t get_Permission() { return m_permission; }
    void set_Permission(int32_t permission) { m_permission = permission; }
};

// The two callbacks of one difference report and the session generation it was sent in.
struct DiffReportCallbacks : rt::Object
{
    RecordMerged* m_onMerged;
    RecordMergeFailed* m_onFailed;
    int32_t m_generation;
};

struct GameBackendSession : Singleton<GameBackendSession>
{
    rt::String* m_titleIdPrimary;
    rt::String* m_titleIdSecondary;
    bool m_isLoggedIn;
    int32_t m_batchPermission;
    rt::Dictionary<rt::String*, rt::String*>* m_sendingBatch;
    rt::Dictionary<rt::String*, PendingUserData*>* m_pendingUserData;
    BackendLoginFinished* m_loginFinished;
    bool m_uploadLoopRunning; // a routine is waiting out the debounce
    float m_uploadDelay;
    LeaderboardService* m_leaderboards;
    CloudScriptService* m_cloudScripts;
    bool m_uploadInFlight;
    // Counts session replacements (ResetLogin): answers to requests of an older generation are dropped.
    int32_t m_generation;
    // The session of the last Login (the re-login after a session error uses it again).
    OnlineSessionInfo* m_session;

    static constexpr float kUploadDelay = 2.0f;
    static constexpr float kFailedBatchHold = 10.0f;
    static constexpr int32_t kBatchKeys = 10;
    static constexpr int32_t kStatisticCount = 7;
    // The progress keys of the login's statistics: prefix + name, prefix + name + suffix for the version,
    // and the seven stored-statistic keys.
    static constexpr const char* kStatisticPrefix = "backendStat_";
    static constexpr const char* kStatisticVersionSuffix = "_version";
    static constexpr const char* kStoredStatisticFormat = "storedStat_%d";
    static constexpr const char* kDefaultName = "Player";
    static constexpr const char* kDefaultInitial = "P";

    void Ctor();
    void Awake();
    void Update();
    void OnDestroy();

    bool get_IsLoggedIn() { return m_isLoggedIn; }
    bool get_UploadInFlight() { return m_uploadInFlight; }
    void set_UploadInFlight(bool value) { m_uploadInFlight = value; }
    LeaderboardService* get_Leaderboards() { return m_leaderboards; }
    void set_Leaderboards(LeaderboardService* value) { m_leaderboards = value; }
    CloudScriptService* get_CloudScripts() { return m_cloudScripts; }
    void set_CloudScripts(CloudScriptService* value) { m_cloudScripts = value; }
    int32_t get_Generation() { return m_generation; }
    rt::String* get_TitleId();
    void add_LoginFinished(BackendLoginFinished* h) { rt::EventAdd(m_loginFinished, h); }
    void remove_LoginFinished(BackendLoginFinished* h) { rt::EventRemove(m_loginFinished, h); }

    void Login(OnlineSessionInfo* info);
    void LinkFacebook(rt::String* token);
    void Relogin();
    void ResetLogin();
    void UpdateDisplayName(rt::String* name);
    void SetDisplayNameFrom(rt::String* first, rt::String* last);
    // The display name SetDisplayNameFrom asks for (the id is the session's short id).
    static rt::String* DisplayNameFrom(rt::String* first, rt::String* last, rt::String* id);

    void SaveUserData(rt::Dictionary<rt::String*, rt::String*>* data, int32_t permission);
    void QueueUserData(rt::Dictionary<rt::String*, rt::String*>* data, int32_t permission);
    bool FlushPending(int32_t maxKeys, int32_t permission);
    rt::Iterator UploadRoutine(rt::Dictionary<rt::String*, rt::String*>* data, int32_t permission);
    rt::Iterator HoldUploadsRoutine();
    DiffReportCallbacks* ReportDiffs(rt::Dictionary<rt::String*, RecordDiff*>* diffs, RecordMerged* onMerged,
                                     RecordMergeFailed* onFailed);

    // The title-wide key-value read (the cake race's): the keys that exist, or the error's code.
    static void ReadTitleData(rt::List<rt::String*>* keys, TitleDataAnswer* onResult, TitleDataError* onError);

    bool HasStoredStatistics();
    void ClearStoredStatistics();
    static rt::String* StoredStatisticKey(int32_t index);

    // The backend's answers (their generation checked by the callers in the .cpp).
    void OnLoginSuccess(int32_t generation, rt::String* playerId, rt::String* displayName, bool hasTitleInfo,
                        rt::String* socialName, rt::Dictionary<rt::String*, int32_t>* values,
                        rt::Dictionary<rt::String*, int32_t>* versions, rt::List<rt::String*>* order);
    void OnLoginError(int32_t generation, int32_t code);
    void OnFacebookLinked();
    void OnFacebookLinkFailed();
    void OnDisplayNameUpdated(rt::String* name);
    void OnUploadDone(int32_t generation, int32_t dataVersion);
    void OnUploadFailed(int32_t code);
    void RaiseLoginFinished(rt::String* backendId, rt::String* playerId);

    static void RegisterClass(rt::Image* image);
};
