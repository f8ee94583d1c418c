#include "Classes/GameCenter.h"

#include <deque>
#include <map>
#include <mutex>
#include <optional>

#include "engine/core/utilities/Format.h"
#include "engine/core/utilities/Logging.h"
#include "engine/scripting/Scripting.h"
#include "engine/scripting/ScriptingInvocation.h"
#include "platform/appkit/Foundation.h"
#include "platform/gamekit/GameKit.h"

namespace
{
constexpr const char* kPlatformNamespace = "TorvoEngine.SocialPlatforms.GameCenter";
constexpr const char* kPlatformClass = "GameCenterPlatform";

struct QueueEntry
{
    const char* method;
    int32_t argument;
};

std::mutex& QueueMutex()
{
    static std::mutex* m = new std::mutex;
    return *m;
}

std::deque<QueueEntry>& Queue()
{
    static std::deque<QueueEntry>* q = new std::deque<QueueEntry>;
    return *q;
}

// The script side's delivery: static methods of GameCenterPlatform found by name. Results that carry
// records need the script record classes; without them the result is dropped with one log line.
class ScriptDelivery : public GameCenterDelivery
{
public:
    void Call(const char* method, int32_t argument) override
    {
        ScriptingClassPtr klass = Scripting::ClassFromName(kPlatformNamespace, kPlatformClass);
        if (klass == nullptr)
        {
            ReportMissing();
            return;
        }
        ScriptingInvocation invocation(klass, method);
        if (!invocation.HasMethod())
        {
            TORVO_ERROR(Format("GameCenterPlatform has no method %s", method).c_str());
            return;
        }
        if (argument != GameCenterCallbackQueue::kNoArgument)
            invocation.AddInt(argument);
        invocation.InvokeIgnoringException();
    }
    void Scores(const char*, const std::vector<GcScoreRecord>&) override { ReportMissing(); }
    void Achievements(const char*, const std::vector<GcAchievementRecord>&) override { ReportMissing(); }
    void LeaderboardLoaded(void*, const std::vector<GcScoreRecord>&, const GcScoreRecord*, uint32_t,
                           const std::string&) override
    {
        ReportMissing();
    }

private:
    void ReportMissing()
    {
        std::call_once(
            m_Once,
            [] {
                TORVO_ERROR(
                    "The script classes of the game centre platform are missing; its results are dropped");
            });
    }
    std::once_flag m_Once;
};

std::mutex g_DeliveryMutex;
std::shared_ptr<GameCenterDelivery> g_Delivery;

std::shared_ptr<GameCenterDelivery> Delivery()
{
    std::lock_guard<std::mutex> lock(g_DeliveryMutex);
    if (!g_Delivery)
        g_Delivery = std::make_shared<ScriptDelivery>();
    return g_Delivery;
}

// Runs on the main thread: at once when already there, else on the next run-loop turn.
template <class F> void OnMain(F&& fn)
{
    if (ak::IsMainThread())
        fn();
    else
        ak::DispatchMainAsync(std::forward<F>(fn));
}

GcScoreRecord ToRecord(const gk::Score& score)
{
    GcScoreRecord r;
    r.leaderboardID = score.leaderboardIdentifier;
    const uint64_t value = static_cast<uint64_t>(score.value);
    r.valueLow = static_cast<int32_t>(static_cast<uint32_t>(value & 0xFFFFFFFFu));
    r.valueHigh = static_cast<int32_t>(static_cast<uint32_t>(value >> 32));
    r.date = static_cast<int32_t>(score.date);
    r.formattedValue = score.formattedValue;
    r.playerID = score.playerID;
    r.rank = static_cast<int32_t>(score.rank);
    return r;
}

std::vector<GcScoreRecord> ToRecords(const std::vector<gk::Score>& scores)
{
    std::vector<GcScoreRecord> records;
    records.reserve(scores.size());
    for (const gk::Score& s : scores)
        records.push_back(ToRecord(s));
    return records;
}

// The achievement cache: absent until the first successful load; touched by the main thread and the
// service's worker.
struct AchievementCache
{
    std::mutex mutex;
    std::optional<std::map<std::string, gk::Achievement>> entries;
    bool defaultBanner = false;
};

AchievementCache& Cache()
{
    static AchievementCache* c = new AchievementCache;
    return *c;
}

void FillCache(const std::vector<gk::Achievement>& list, bool replace)
{
    AchievementCache& c = Cache();
    std::lock_guard<std::mutex> lock(c.mutex);
    if (c.entries && !replace)
        return;
    c.entries.emplace();
    for (const gk::Achievement& a : list)
        (*c.entries)[a.identifier] = a;
}

void ReportWithCache(const std::string& identifier, double progress)
{
    std::optional<gk::Achievement> report;
    {
        AchievementCache& c = Cache();
        std::lock_guard<std::mutex> lock(c.mutex);
        std::map<std::string, gk::Achievement>& entries = *c.entries;
        auto it = entries.find(identifier);
        if (it != entries.end())
        {
            gk::Achievement& a = it->second;
            if (a.percentComplete < 100.0 && progress > a.percentComplete)
            {
                a.showsCompletionBanner = c.defaultBanner;
                a.percentComplete = progress;
                report = a;
            }
        }
        else
        {
            gk::Achievement a;
            a.identifier = identifier;
            a.percentComplete = progress;
            a.showsCompletionBanner = c.defaultBanner;
            entries[identifier] = a;
            report = a;
        }
    }
    if (!report)
    {
        GameCenterCallbackQueue::Push("ProgressCallbackWrapper", 0);
        return;
    }
    gk::ReportAchievement(*report,
                          [](const gk::Error& error) {
                              GameCenterCallbackQueue::Push("ProgressCallbackWrapper", error.empty() ? 1 : 0);
                          });
}
} // namespace

void GameCenterCallbackQueue::Push(const char* method, int32_t argument)
{
    std::lock_guard<std::mutex> lock(QueueMutex());
    Queue().push_back(QueueEntry{method, argument});
}

bool GameCenterCallbackQueue::RunOne()
{
    QueueEntry entry;
    {
        std::lock_guard<std::mutex> lock(QueueMutex());
        if (Queue().empty())
            return false;
        entry = Queue().front();
        Queue().pop_front();
    }
    if (entry.method != nullptr)
        Delivery()->Call(entry.method, entry.argument);
    return true;
}

size_t GameCenterCallbackQueue::Count()
{
    std::lock_guard<std::mutex> lock(QueueMutex());
    return Queue().size();
}

void GameCenterCallbackQueue::ClearForTests()
{
    std::lock_guard<std::mutex> lock(QueueMutex());
    Queue().clear();
}

void GameCenterRunOneCallback()
{
    GameCenterCallbackQueue::RunOne();
}

void SetGameCenterDelivery(std::shared_ptr<GameCenterDelivery> delivery)
{
    std::lock_guard<std::mutex> lock(g_DeliveryMutex);
    g_Delivery = std::move(delivery);
}

namespace GameCenter
{
void Authenticate()
{
    if (!gk::IsInstalled())
    {
        OnMain([] { Delivery()->Call("AuthenticateCallbackWrapper", 0); });
        return;
    }
    if (gk::LocalPlayer().authenticated)
    {
        OnMain([] { Delivery()->Call("AuthenticateCallbackWrapper", 1); });
        return;
    }
    gk::Authenticate(
        [](const gk::Error& error)
        {
            const bool signedIn = error.empty() && gk::LocalPlayer().authenticated;
            GameCenterCallbackQueue::Push("AuthenticateCallbackWrapper", signedIn ? 1 : 0);
        });
}

bool IsAuthenticated()
{
    return gk::IsInstalled() && gk::LocalPlayer().authenticated;
}

std::string UserName()
{
    return gk::IsInstalled() ? gk::LocalPlayer().alias : std::string();
}

std::string UserID()
{
    return gk::IsInstalled() ? gk::LocalPlayer().playerID : std::string();
}

bool IsUnderage()
{
    return gk::IsInstalled() && gk::LocalPlayer().underage;
}

void LoadAchievements()
{
    gk::LoadAchievements(
        [](const std::vector<gk::Achievement>& list, const gk::Error& error)
        {
            std::vector<GcAchievementRecord> records;
            if (!error.empty())
                TORVO_ERROR(Format("Failed to load achievements %s\n", error.c_str()).c_str());
            else
            {
                FillCache(list, true);
                for (size_t i = 0; i < list.size(); ++i)
                {
                    const gk::Achievement& a = list[i];
                    TORVO_LOG(Format("Nr %d: %s - %d - %lld\n", (int)i, a.identifier.c_str(),
                                     a.completed() ? 1 : 0, (long long)a.lastReportedDate)
                                  .c_str());
                    records.push_back(GcAchievementRecord{a.identifier, a.percentComplete,
                                                          a.completed() ? 1 : 0, a.hidden ? 1 : 0,
                                                          static_cast<int32_t>(a.lastReportedDate)});
                }
            }
            ak::DispatchMainAsync([records]
                                  { Delivery()->Achievements("AchievementCallbackWrapper", records); });
        });
}

void ReportProgress(const std::string& identifier, double progress)
{
    bool cached;
    {
        AchievementCache& c = Cache();
        std::lock_guard<std::mutex> lock(c.mutex);
        cached = c.entries.has_value();
    }
    if (cached)
    {
        ReportWithCache(identifier, progress);
        return;
    }
    // Without a cache the achievements load first; a failed load ends the report without a callback.
    gk::LoadAchievements(
        [identifier, progress](const std::vector<gk::Achievement>& list, const gk::Error& error)
        {
            if (!error.empty())
                return;
            FillCache(list, false);
            ReportWithCache(identifier, progress);
        });
}

void ResetAllAchievements()
{
    gk::ResetAchievements(
        [](const gk::Error& error)
        { GameCenterCallbackQueue::Push("TriggerResetAchievementCallback", error.empty() ? 1 : 0); });
}

void ShowDefaultAchievementBanner(bool value)
{
    AchievementCache& c = Cache();
    std::lock_guard<std::mutex> lock(c.mutex);
    c.defaultBanner = value;
}

void ReportScore(int64_t value, const std::string& leaderboardID)
{
    gk::Score score;
    score.leaderboardIdentifier = leaderboardID;
    score.value = value;
    gk::ReportScore(score, [](const gk::Error& error)
                    { GameCenterCallbackQueue::Push("ScoreCallbackWrapper", error.empty() ? 1 : 0); });
}

void LoadScores(const std::string& category)
{
    gk::Leaderboard query;
    query.identifier = category;
    query.timeScope = gk::kTimeScopeAllTime;
    query.rangeFrom = 1;
    query.rangeLength = 1;
    gk::LoadScores(query,
                   [](const std::vector<gk::Score>& scores, const gk::Leaderboard&, const gk::Error& error)
                   {
                       if (!error.empty())
                           TORVO_ERROR(Format("Failed to load scores %s\n", error.c_str()).c_str());
                       std::vector<GcScoreRecord> records = ToRecords(scores);
                       ak::DispatchMainAsync([records]
                                             { Delivery()->Scores("ScoreLoaderCallbackWrapper", records); });
                   });
}

void ResetForTests()
{
    AchievementCache& c = Cache();
    std::lock_guard<std::mutex> lock(c.mutex);
    c.entries.reset();
    c.defaultBanner = false;
}
} // namespace GameCenter

// The leaderboard's state lives as long as its record or a load in flight, whichever is longer; a
// released record's late results are dropped.
struct NativeLeaderboard::State
{
    std::mutex mutex;
    void* owner = nullptr; // null once released
    gk::Leaderboard query;
    bool playersPending = false; // the players are still being resolved
    bool loadWanted = false;     // a load was asked for while they were
    int loads = 0;               // loads in flight
};

namespace
{
void StartLoad(const std::shared_ptr<NativeLeaderboard::State>& state);
}

NativeLeaderboard::NativeLeaderboard(void* owner) : m_State(std::make_shared<State>())
{
    m_State->owner = owner;
}

NativeLeaderboard::NativeLeaderboard(void* owner, const std::vector<std::string>& playerIDs)
    : NativeLeaderboard(owner)
{
    m_State->playersPending = true;
    std::weak_ptr<State> weak = m_State;
    gk::LoadPlayers(
        playerIDs,
        [weak, playerIDs](const std::vector<std::string>& found, const gk::Error& error)
        {
            std::shared_ptr<State> state = weak.lock();
            if (!state)
                return;
            bool load;
            {
                std::lock_guard<std::mutex> lock(state->mutex);
                if (!error.empty())
                    TORVO_ERROR(
                        Format("Failed to init leaderboard with player ids %s\n", error.c_str()).c_str());
                // The identifier, scopes and range set meanwhile stay; the players arrive.
                state->query.playerIDs = error.empty() ? found : std::vector<std::string>();
                state->playersPending = false;
                load = state->loadWanted;
                state->loadWanted = false;
            }
            if (load)
                StartLoad(state);
        });
}

NativeLeaderboard::~NativeLeaderboard()
{
    std::lock_guard<std::mutex> lock(m_State->mutex);
    m_State->owner = nullptr;
}

void NativeLeaderboard::Load(const std::string& identifier, int32_t timeScope, int32_t playerScope,
                             int64_t from, int64_t count)
{
    {
        std::lock_guard<std::mutex> lock(m_State->mutex);
        m_State->query.identifier = identifier;
        m_State->query.timeScope = timeScope;
        m_State->query.playerScope = playerScope;
        m_State->query.rangeFrom = from;
        m_State->query.rangeLength = count;
        if (m_State->playersPending)
        {
            m_State->loadWanted = true;
            return;
        }
    }
    StartLoad(m_State);
}

bool NativeLeaderboard::Loading() const
{
    std::lock_guard<std::mutex> lock(m_State->mutex);
    return m_State->loads > 0 || m_State->loadWanted;
}

namespace
{
void StartLoad(const std::shared_ptr<NativeLeaderboard::State>& state)
{
    gk::Leaderboard query;
    {
        std::lock_guard<std::mutex> lock(state->mutex);
        query = state->query;
        ++state->loads;
    }
    gk::LoadScores(
        query,
        [state](const std::vector<gk::Score>& scores, const gk::Leaderboard& loaded, const gk::Error& error)
        {
            if (!error.empty())
                TORVO_ERROR(Format("Failed to load scores %s\n", error.c_str()).c_str());
            std::vector<GcScoreRecord> records = ToRecords(scores);
            std::optional<GcScoreRecord> local;
            if (loaded.localPlayerScore)
                local = ToRecord(*loaded.localPlayerScore);
            const uint32_t maxRange = loaded.maxRange;
            const std::string title = loaded.title;
            const bool ok = error.empty();
            ak::DispatchMainAsync(
                [state, records, local, maxRange, title, ok]
                {
                    void* owner;
                    {
                        std::lock_guard<std::mutex> lock(state->mutex);
                        --state->loads;
                        owner = state->owner;
                    }
                    if (owner == nullptr)
                        return;
                    if (ok)
                        Delivery()->LeaderboardLoaded(owner, records, local ? &*local : nullptr, maxRange,
                                                      title);
                    GameCenterCallbackQueue::Push("LeaderboardCallbackWrapper", ok ? 1 : 0);
                });
        });
}
} // namespace
