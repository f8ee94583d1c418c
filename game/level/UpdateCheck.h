// The app update check: the game's version against the maker's update policy (a small file of eight
// key: value pairs in braces), deciding whether the player is up to date (0), may update (1), must update
// after a grace period that is still running (2) or must update now (3); -1 while unknown. The grace
// period's end (the next-prompt time) is kept in the progress store across runs and dropped once the app
// is at least at the minimum version. Class-wide state.
#pragma once

#include <cstdint>
#include <string>

#include <map>

#include "engine/scripting/api/core/Behaviour.h"
#include "platform/runtime/Coroutine.h"
#include "platform/runtime/Delegate.h"
#include "platform/runtime/Runtime.h"
#include "platform/runtime/lib/Time.h"

struct UpdateResultCallback : rt::TypedDelegate<void(int32_t)>
{
};
struct UpdateAnswerCallback : rt::TypedDelegate<void(bool)>
{
};

struct UpdateCheck : rt::Object
{
    // The policy's keys.
    static constexpr const char* kSecondFlagKey = "remind_later";
    static constexpr const char* kFirstFlagKey = "show_prompt";
    static constexpr const char* kEnabledKey = "enabled";
    static constexpr const char* kGraceKey = "grace_hours";
    static constexpr const char* kLatestKey = "latest_version";
    static constexpr const char* kMinimumKey = "minimum_version";
    static constexpr const char* kMinOs0Key = "minimum_os_0";
    static constexpr const char* kMinOs1Key = "minimum_os_1";
    // The progress keys.
    static constexpr const char* kNextPromptKey = "update_next_prompt";
    static constexpr const char* kDebugStateKey = "update_debug_state";
    static constexpr const char* kAnswerKey = "update_answer";
    static constexpr const char* kAnswerDateKey = "update_answer_date";
    static constexpr const char* kValueWarning = "UpdateCheck: the policy value \"";
    static constexpr const char* kValueWarningEnd = "\" does not read, the setting stays";
    static constexpr const char* kObjectWarning = "UpdateCheck: the update policy holds no { ... } object";
    // The operating-system text's version follows this marker (and a space).
    static constexpr const char* kOsMarker = "OS";
    static constexpr const char* kOsFiller = "0";
    static constexpr const char* kDefaultAppVersion = "1.0.0";
    static constexpr int32_t kLocalStore = 1;

    static inline rt::DateTime s_nextPromptTime = rt::DateTime::get_UtcNow();
    static inline bool s_enabled = false;
    static inline std::string s_latestVersion;
    static inline std::string s_minimumVersion;
    static inline int32_t s_graceInterval = -1;
    static inline std::string s_minOs0;
    static inline std::string s_minOs1;
    static inline bool s_firstFlag = true;
    static inline bool s_secondFlag = true;
    static inline int32_t s_state = -1;

    static int32_t get_State() { return s_state; }
    static void SetState(int32_t state) { s_state = state; }
    static rt::String* get_LatestVersion() { return rt::StringNew(s_latestVersion.c_str()); }
    static rt::String* get_MinimumVersion() { return rt::StringNew(s_minimumVersion.c_str()); }
    static bool get_FirstFlag() { return s_firstFlag; }
    static bool get_NotSecondFlag() { return !s_secondFlag; }

    // "a.b.c" -> a * 10000 + b * 100 + c; 0 unless there are exactly three parts; a part that is no int
    // counts as 0 (the number is kept within the int range).
    static int32_t ParseVersion(const std::string& text);
    static int32_t ParseVersionText(rt::String* text);
    // Whole seconds until the next-prompt time, 0 to the largest int.
    static int32_t GetRemainingSeconds();
    static bool IsOsAtLeast(rt::String* version);
    // Reads the policy into the class-wide settings (state -1), then starts or restores the grace period.
    static void ParseConfig(const std::string& text);
    static int32_t Evaluate(rt::String* text);
    // Forgets the policy and the decision (the class-wide start values).
    static void Reset();

    static void RegisterClass(rt::Image* image);
};

// The scene component that fetches the update policy from the content service (30 s of real time at
// most), runs the decision and hands it to the waiting callback once, stores the player's answer to the
// update prompt, and removes its object once a grace period has run out.
struct UpdateChecker : TorvoEngine::MonoBehaviour
{
    static constexpr const char* kPolicyAsset = "update_policy.txt";
    static constexpr float kTimeoutSeconds = 30.0f;

    int32_t m_result;
    bool m_loading;
    bool m_timedOut;
    bool m_answerPending;
    float m_value;
    rt::String* m_assetName;
    UpdateAnswerCallback* m_answerCallback;
    UpdateResultCallback* m_resultCallback;

    void Ctor()
    {
        MonoBehaviour::Ctor();
        m_result = -1;
        m_assetName = rt::StringNew(kPolicyAsset);
    }
    void StartCheck(UpdateResultCallback* callback);
    // The content service's answer: the loaded files by name (their local paths).
    void OnAssetsLoaded(const std::map<std::string, std::string>& files);
    void OnTimeout();
    void OnAnswerAccepted(rt::String* date);
    void OnAnswerDeclined();
    void Update();
    rt::Iterator TimeoutAfter(float seconds);
    void Finish(int32_t result);

    static void RegisterClass(rt::Image* image);
};
