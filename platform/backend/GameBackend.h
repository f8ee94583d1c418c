#pragma once
// The game-backend client, headless: leaderboards of named statistics (each entry a player identifier,
// a display name, the statistic's value and the 0-based position) and players' stored data records (key
// to text). Queries answer in a later `Pump` on the calling thread, in the order they were made, with
// the answer or a failure (code and message): a page of a leaderboard from a first position with a
// maximum count, the entries around the signed-in player, and a player's records by keys. The data is
// what the owner put in; scripted through the hooks: answers held back for some pumps, a failing
// service, and a service that never answers.
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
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

class GameBackend
{
public:
    using EntriesAnswer = std::function<void(const std::vector<LeaderboardEntry>&)>;
    using RecordsAnswer = std::function<void(const std::map<std::string, std::string>&)>;
    using Failure = std::function<void(int code, const std::string& message)>;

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
    void Enqueue(std::function<void()> deliver, Failure failure);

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
