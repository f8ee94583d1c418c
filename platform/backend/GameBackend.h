#pragma once
// The game-backend client, headless, in process: accounts of one title (logged in by a custom
// identifier or by a social token, created on demand), the account's information (title display name,
// the linked social account's name) and statistics, account linking, the display name, the player's
// user data (values with a permission, a data version that counts writes, reads by keys "changed since
// version"), backend scripts (the record merge and the cake race's two scripts), title data,
// leaderboards of named statistics (each entry a player identifier, a display name, the statistic's
// value and the 0-based position) and players' stored data records (key to text).
// Every call answers in a later `Pump` on the calling thread, in the order the calls were made, with the
// answer or a failure (code and message; the codes are in BackendNames.h). Scripted through the hooks:
// answers held back for some pumps, a failing service, a service that never answers, and per call name
// a failure code, a delay or a dropped answer for the next calls. The state (accounts, title data,
// leaderboards) loads from and saves to a JSON file.
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace backend
{
struct LeaderboardEntry
{
    std::string playerId;
    std::string displayName;
    int32_t value = 0;
    int32_t position = 0;
};

struct StatisticValue
{
    std::string name;
    int32_t value = 0;
    uint32_t version = 0;
};

// What a login asks to have back besides the player identifier.
struct LoginInfoRequest
{
    bool accountInfo = false;
    bool statistics = false;
};

struct LoginResult
{
    std::string playerId;
    bool newlyCreated = false;
    // Account information (when asked): the title part (with its display name, when one is set) and the
    // linked social account's part (with its name).
    bool hasTitleInfo = false;
    std::string displayName;
    bool hasSocialInfo = false;
    std::string socialName;
    std::vector<StatisticValue> statistics; // when asked
};

// Who logs in: the title, a custom identifier and, optionally, a social token.
struct LoginRequest
{
    std::string titleId;
    std::string customId;
    std::string socialToken;
    bool createAccount = true;
    LoginInfoRequest info;
};

struct UserDataRecord
{
    std::string value;
    int32_t permission = 0; // 0 private, 1 public
    int32_t lastUpdated = 0; // the data version of the write that set it
};

struct ScriptLogEntry
{
    std::string level;
    std::string message;
    std::string data; // JSON text, empty for none
};

struct ScriptResult
{
    std::string functionName;
    std::string functionResult; // JSON text ("null" for none)
    std::vector<ScriptLogEntry> logs;
    bool hasError = false;
    std::string errorName, errorMessage, errorStack;
};

// A hook on one call name: the next `times` calls (-1: every call) fail with `failCode` (0: they do not
// fail), answer `delayPumps` pumps later, or never answer (`drop`).
struct CallHook
{
    int failCode = 0;
    std::string failMessage = "failed by hook";
    int32_t delayPumps = 0;
    bool drop = false;
    int32_t times = 1;
};

class GameBackend
{
public:
    using EntriesAnswer = std::function<void(const std::vector<LeaderboardEntry>&)>;
    using RecordsAnswer = std::function<void(const std::map<std::string, std::string>&)>;
    using Failure = std::function<void(int code, const std::string& message)>;
    using LoginAnswer = std::function<void(const LoginResult&)>;
    using DoneAnswer = std::function<void()>;
    using TextAnswer = std::function<void(const std::string&)>;
    using VersionAnswer = std::function<void(int32_t dataVersion)>;
    using UserDataAnswer = std::function<void(const std::map<std::string, UserDataRecord>&, int32_t dataVersion)>;
    using ScriptAnswer = std::function<void(const ScriptResult&)>;
    using StatisticsAnswer = std::function<void(const std::vector<StatisticValue>&)>;

    GameBackend() = default;
    GameBackend(const GameBackend&) = delete;
    GameBackend& operator=(const GameBackend&) = delete;

    // The title this backend serves (empty: any title id is taken). A login naming another title fails
    // with kErrorInvalidTitle.
    void SetTitleId(const std::string& titleId) { m_titleId = titleId; }
    const std::string& TitleId() const { return m_titleId; }

    // Login by custom identifier: the account of that identifier, created when absent and allowed
    // (else kErrorAccountNotFound). An empty identifier fails with kErrorInvalidParams.
    void LoginWithCustomId(const std::string& titleId, const std::string& customId, bool createAccount,
                           LoginInfoRequest info, LoginAnswer answer, Failure failure);
    // Login by social token: the account the token is linked to, or a new one linked to it.
    void LoginWithSocialToken(const std::string& titleId, const std::string& token, bool createAccount,
                              LoginInfoRequest info, LoginAnswer answer, Failure failure);
    // Login by custom identifier plus an optional social token: a token already linked to an account logs
    // in to that account; otherwise the custom identifier's account, to which a given free token is linked.
    void Login(const LoginRequest& request, LoginAnswer answer, Failure failure);
    // Ends the session (a replaced session): calls needing a player then fail with kErrorNotLoggedIn.
    void Logout();
    // Makes the current session expire: the next call needing a player fails with kErrorSessionExpired.
    void ExpireSession();
    bool IsLoggedIn() const { return !m_playerId.empty(); }

    // Links a social token to the logged-in account (kErrorLinkedToAnotherAccount when another account
    // holds it). A token's social name, when set, is the account's social name.
    void LinkSocialAccount(const std::string& token, DoneAnswer answer, Failure failure);
    void SetSocialName(const std::string& token, const std::string& name) { m_socialNames[token] = name; }
    // The title display name (1 to 25 characters, else kErrorInvalidDisplayName); answers the name.
    void UpdateDisplayName(const std::string& name, TextAnswer answer, Failure failure);

    // User data of the logged-in player: a write of every given key with the permission (none: 0)
    // counts as one write, so the data version rises by one; answers the new data version.
    void UpdateUserData(const std::map<std::string, std::string>& data, std::optional<int32_t> permission,
                        VersionAnswer answer, Failure failure);
    // The given keys (none: every key) written after `ifChangedFromVersion`, and the current version.
    void GetUserData(const std::vector<std::string>& keys, int32_t ifChangedFromVersion, UserDataAnswer answer,
                     Failure failure);

    // Runs a backend script with its parameter (a JSON text, empty for none). Built in: the record merge
    // and the cake race's two scripts (BackendNames.h); others fail with kErrorUnknownFunction.
    void ExecuteCloudScript(const std::string& functionName, const std::string& parameterJson, ScriptAnswer answer,
                            Failure failure);

    // Statistics of the logged-in player: each update sets the value and moves the player's entry on
    // that statistic's leaderboard; reads answer the named statistics that exist (none: all).
    void UpdateStatistics(const std::vector<StatisticValue>& updates, DoneAnswer answer, Failure failure);
    void GetStatistics(const std::vector<std::string>& wanted, StatisticsAnswer answer, Failure failure);

    // Title-wide key-value texts: the keys that exist (none: all).
    void SetTitleData(const std::string& key, const std::string& value) { m_titleData[key] = value; }
    void GetTitleData(const std::vector<std::string>& keys, RecordsAnswer answer, Failure failure);

    // What an account holds, for tests, tools and the sample's report (null: no such account).
    struct Account
    {
        std::string playerId;
        std::string customId;
        std::string socialToken;
        std::string displayName;
        std::map<std::string, StatisticValue> statistics;
        std::map<std::string, UserDataRecord> userData;
        int32_t dataVersion = 0;
    };
    const Account* FindAccount(const std::string& playerId) const;
    const Account* FindAccountByCustomId(const std::string& customId) const;
    const Account* CurrentAccount() const { return FindAccount(m_playerId); }
    // Sets a stored user-data value of an account directly (a test's or a tool's seed; counts as a write).
    void SeedUserData(const std::string& playerId, const std::string& key, const std::string& value);

    // The state (title, accounts, title data, leaderboards) as JSON text and back; a file that does not
    // read leaves the state as it was and answers false with the reason.
    std::string SaveStateText() const;
    bool LoadStateText(const std::string& text, std::string* reason = nullptr);
    bool LoadStateFile(const std::string& path, std::string* reason = nullptr);
    bool SaveStateFile(const std::string& path) const;
    // When set, the state is saved to this file after every change.
    void SetAutoSaveFile(const std::string& path) { m_autoSave = path; }

    // Hooks per call name (BackendNames.h); the call log holds every call's name in call order.
    void SetHook(const std::string& call, CallHook hook) { m_hooks[call] = hook; }
    void ClearHooks() { m_hooks.clear(); }
    const std::vector<std::string>& CallLog() const { return m_callLog; }
    void ClearCallLog() { m_callLog.clear(); }

    // The most entries one query answers.
    static constexpr int32_t kMaxPage = 100;

    // The data: a statistic's entries (kept sorted by position; entries at the same position keep
    // their order), the signed-in player and each player's records.
    void SetLeaderboard(const std::string& statistic, std::vector<LeaderboardEntry> entries);
    void SetPlayer(const std::string& playerId, const std::string& displayName);
    void SetPlayerData(const std::string& playerId, std::map<std::string, std::string> records);
    const std::string& PlayerId() const { return m_playerId; }
    const std::string& PlayerName() const { return m_playerName; }

    // Entries at positions first .. first + maxCount - 1 (maxCount held to 1 .. kMaxPage); an unknown
    // statistic answers an empty page, a negative first position fails.
    void QueryLeaderboard(const std::string& statistic, int32_t first, int32_t maxCount, EntriesAnswer answer,
                          Failure failure);
    // Up to maxCount entries centred on the signed-in player's; none when the player has no entry.
    void QueryAroundPlayer(const std::string& statistic, int32_t maxCount, EntriesAnswer answer, Failure failure);
    // The player's records of the given keys that exist; an unknown player fails.
    void QueryPlayerData(const std::string& playerId, const std::vector<std::string>& keys, RecordsAnswer answer,
                         Failure failure);

    // Delivers the answers that are due.
    void Pump();
    size_t Pending() const { return m_queue.size(); }

    // Hooks: answers wait this many further pumps; every query fails with this code (0: none); the
    // service stops answering (queries are kept, never delivered).
    void SetAnswerDelay(int32_t pumps) { m_delay = pumps < 0 ? 0 : pumps; }
    void SetFailure(int code, const std::string& message)
    {
        m_failureCode = code;
        m_failureMessage = message;
    }
    void SetSilent(bool silent) { m_silent = silent; }

private:
    struct Queued
    {
        int32_t due;
        std::function<void()> deliver;
    };
    void Enqueue(std::function<void()> deliver, Failure failure, const char* call = nullptr);
    // Queues a failure answer (through the call's hooks).
    void EnqueueFailure(int code, const std::string& message, Failure failure, const char* call);
    // The logged-in account, or null after queuing the failure answer (no session, or an expired one).
    Account* RequireSession(Failure failure, const char* call);
    std::string NewPlayerId(const std::string& seed) const;
    LoginResult LoginAnswerOf(const Account& account, bool created, LoginInfoRequest info) const;
    Account* FindByCustomId(const std::string& customId);
    Account* FindBySocialToken(const std::string& token);
    Account& CreateAccount(const std::string& seed);
    int32_t WriteUserData(Account& account, const std::map<std::string, std::string>& data, int32_t permission);
    ScriptResult RunScript(Account& account, const std::string& functionName, const std::string& parameterJson,
                           int* failCode);
    void Changed();

    std::string m_titleId;
    std::map<std::string, Account> m_accounts; // by player identifier
    std::map<std::string, std::string> m_socialNames;
    std::map<std::string, std::string> m_titleData;
    bool m_sessionExpired = false;
    std::map<std::string, CallHook> m_hooks;
    std::vector<std::string> m_callLog;
    std::string m_autoSave;

    std::map<std::string, std::vector<LeaderboardEntry>> m_boards;
    std::map<std::string, std::map<std::string, std::string>> m_records;
    std::string m_playerId, m_playerName;
    std::deque<Queued> m_queue;
    int32_t m_pumps = 0;
    int32_t m_delay = 0;
    int m_failureCode = 0;
    std::string m_failureMessage;
    bool m_silent = false;
};

// The client the game's league calls go to (none until one is installed).
GameBackend* CurrentBackend();
void InstallBackend(GameBackend* backend);
} // namespace backend
