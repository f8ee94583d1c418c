// The cake race's face of the game backend, two components the backend session adds to its own object:
// `LeaderboardService` writes and reads the player's statistics and the leaderboards (statistics 1 to 6
// are the tracks, each kept as two alternating statistics told apart by the parity of the race's period
// number; 0 is the overall statistic), and `CloudScriptService` runs the race's two backend scripts and
// hands their answers back as text. Neither keeps state; every call takes the caller's callbacks.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/scripting/api/core/Behaviour.h"
#include "platform/backend/GameBackend.h"
#include "platform/runtime/Delegate.h"
#include "platform/runtime/Runtime.h"
#include "platform/runtime/lib/Collections.h"

struct BackendEntry : rt::Object
{
    rt::String* m_playerId;
    rt::String* m_displayName;
    int32_t m_value;
    int32_t m_position;
};
struct StatisticAnswer : rt::TypedDelegate<void(int32_t)>
{
};
struct EntriesAnswer : rt::TypedDelegate<void(rt::List<BackendEntry*>*)>
{
};
struct BackendError : rt::TypedDelegate<void(int32_t)>
{
};
struct BackendNotificationAnswer : rt::TypedDelegate<void()>
{
};
struct ScriptTextAnswer : rt::TypedDelegate<void(rt::String*)>
{
};
struct ScriptPairAnswer : rt::TypedDelegate<void(rt::String*, rt::String*)>
{
};

struct LeaderboardService : TorvoEngine::MonoBehaviour
{
    static constexpr const char* kAlternateFormat = "%s_alt";

    void Ctor() { MonoBehaviour::Ctor(); }
    static int32_t get_FirstTrack() { return 1; }
    static int32_t get_LastTrack() { return 6; }
    // The statistic enumeration's member name ("overall", "track1" .. "track6"; others "statN").
    static rt::String* StatisticMemberName(int32_t statistic);
    // The period number whose parity picks a track's statistic (the race's stored season).
    static int32_t PeriodNumber();
    static rt::String* GetStatisticName(int32_t statistic, bool other);
    static rt::String* StatisticNameFor(int32_t statistic, bool other, int32_t period);
    void UpdateStatistic(int32_t statistic, int32_t value, BackendNotificationAnswer* onResult, BackendError* onError);
    void UpdateStatistic(int32_t statistic, int32_t value) { UpdateStatistic(statistic, value, nullptr, nullptr); }
    void GetStatistic(int32_t statistic, StatisticAnswer* onResult, BackendError* onError);
    void GetLeaderboard(int32_t statistic, EntriesAnswer* onResult, BackendError* onError, bool other,
                        int32_t startPosition, int32_t maxCount);
    void GetLeaderboardAroundPlayer(int32_t statistic, EntriesAnswer* onResult, BackendError* onError, bool other,
                                    int32_t maxCount);
    static void RegisterClass(rt::Image* image);
};

struct CloudScriptService : TorvoEngine::MonoBehaviour
{
    // Set when a numbers answer lacked its value (the race then plays its fallback).
    static inline bool s_raceFallback = false;

    void Ctor() { MonoBehaviour::Ctor(); }
    static void RunNumbersScript(int32_t a, int32_t b, int32_t c, ScriptTextAnswer* callback);
    static void RunStateScript(ScriptPairAnswer* callback);
    // The answers' reading, from the function result's JSON text.
    static std::string NumbersAnswerText(const std::string& functionResult, bool* fallback);
    static void StateAnswerTexts(const std::string& functionResult, std::string* first, std::string* second);
    static void RegisterClass(rt::Image* image);
};

// What the backend's game-side callers share: a managed callback held (by a GC handle) until the client
// answers, the client's failure handed to a managed error handler, its entries as managed entries, and
// whether the backend session is logged in to a client.
namespace backend_services
{
class Held
{
public:
    explicit Held(rt::Object* object) : m_handle(object != nullptr ? rt::GCHandleNew(object) : 0) {}
    ~Held() { rt::GCHandleFree(m_handle); }
    Held(const Held&) = delete;
    Held& operator=(const Held&) = delete;
    template <class T> T* Get() const { return static_cast<T*>(rt::GCHandleGetTarget(m_handle)); }

private:
    uint32_t m_handle;
};
std::shared_ptr<Held> Hold(rt::Object* object);
backend::GameBackend::Failure ErrorTo(BackendError* onError);
rt::List<BackendEntry*>* ToEntries(const std::vector<backend::LeaderboardEntry>& entries);
bool LoggedIn();
} // namespace backend_services
