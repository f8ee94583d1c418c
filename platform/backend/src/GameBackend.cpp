/*
 * Answers leaderboard and player data queries from memory, but through a queue instead of in the
 * call itself. A query works out its result at once from the stored boards or records and hands
 * Enqueue a closure. Enqueue may delay it, drop it or swap it for a failure, and Pump later runs
 * the closures that are due, in order. Time is counted in pumps, so no queued callback runs until
 * Pump is called.
 */
#include "platform/backend/GameBackend.h"

#include "platform/backend/BackendNames.h"

#include <algorithm>
#include <utility>

namespace backend
{
namespace
{
GameBackend* g_current = nullptr;
}

GameBackend* CurrentBackend()
{
    return g_current;
}

// Keeps a bare pointer and takes no ownership, so the backend must outlive its time as the current
// one.
void InstallBackend(GameBackend* backend)
{
    g_current = backend;
}

// Replaces the whole board. QueryAroundPlayer pages by index and so relies on this order; entries
// with equal positions keep their given order.
void GameBackend::SetLeaderboard(const std::string& statistic, std::vector<LeaderboardEntry> entries)
{
    std::stable_sort(entries.begin(), entries.end(),
                     [](const LeaderboardEntry& a, const LeaderboardEntry& b) { return a.position < b.position; });
    m_boards[statistic] = std::move(entries);
}

void GameBackend::SetPlayer(const std::string& playerId, const std::string& displayName)
{
    m_playerId = playerId;
    m_playerName = displayName;
}

void GameBackend::SetPlayerData(const std::string& playerId, std::map<std::string, std::string> records)
{
    m_records[playerId] = std::move(records);
}

// With m_pumps at 5 and a delay of 2 the answer is due at pump 8; without delay it is due at the
// next pump. A null call name skips both the log and the hooks.
void GameBackend::Enqueue(std::function<void()> deliver, Failure failure, const char* call)
{
    int32_t delay = m_delay;
    if (call != nullptr)
    {
        m_callLog.emplace_back(call);
        if (auto hook = m_hooks.find(call); hook != m_hooks.end())
        {
            // Copied because the erase below destroys the stored rule. A times of 1 serves a
            // single call and is then removed; 0 or less stays in force.
            const CallHook rule = hook->second;
            if (hook->second.times > 0 && --hook->second.times == 0)
                m_hooks.erase(hook);
            if (rule.drop)
                return;
            delay += rule.delayPumps < 0 ? 0 : rule.delayPumps;
            if (rule.failCode != 0)
            {
                const int code = rule.failCode;
                const std::string message = rule.failMessage;
                deliver = [failure, code, message]
                {
                    if (failure)
                        failure(code, message);
                };
            }
        }
    }
    // The general failure comes last and so wins over a hook's failure, though a dropped call
    // never gets here. Code and message are copied, so later changes don't alter answers already
    // queued.
    if (m_failureCode != 0)
    {
        const int code = m_failureCode;
        const std::string message = m_failureMessage;
        deliver = [failure, code, message]
        {
            if (failure)
                failure(code, message);
        };
    }
    m_queue.push_back(Queued{m_pumps + 1 + delay, std::move(deliver)});
}

// The callback is passed twice: inside the closure, and for Enqueue to call should a hook or the
// general failure replace that closure.
void GameBackend::EnqueueFailure(int code, const std::string& message, Failure failure, const char* call)
{
    Enqueue(
        [failure, code, message]
        {
            if (failure)
                failure(code, message);
        },
        failure, call);
}

void GameBackend::QueryLeaderboard(const std::string& statistic, int32_t first, int32_t maxCount,
                                   EntriesAnswer answer, Failure failure)
{
    if (first < 0)
    {
        EnqueueFailure(400, "negative first position", failure, names::kGetLeaderboard);
        return;
    }
    const int32_t count = std::clamp(maxCount, 1, kMaxPage);
    std::vector<LeaderboardEntry> page;
    // Selects by position value, not index, so gaps give a shorter page: first 10 and count 5 take
    // positions 10 to 14. The 64-bit sum can't overflow for a first near INT32_MAX. An unknown
    // statistic answers with an empty page, not a failure.
    if (auto board = m_boards.find(statistic); board != m_boards.end())
        for (const LeaderboardEntry& entry : board->second)
            if (entry.position >= first && entry.position < int64_t{first} + count)
                page.push_back(entry);
    Enqueue([answer, page = std::move(page)]
            {
                if (answer)
                    answer(page);
            },
            failure, names::kGetLeaderboard);
}

void GameBackend::QueryAroundPlayer(const std::string& statistic, int32_t maxCount, EntriesAnswer answer,
                                    Failure failure)
{
    const int32_t count = std::clamp(maxCount, 1, kMaxPage);
    std::vector<LeaderboardEntry> around;
    if (auto board = m_boards.find(statistic); board != m_boards.end() && !m_playerId.empty())
    {
        const std::vector<LeaderboardEntry>& entries = board->second;
        const auto own = std::find_if(entries.begin(), entries.end(),
                                      [this](const LeaderboardEntry& e) { return e.playerId == m_playerId; });
        if (own != entries.end())
        {
            const int64_t at = own - entries.begin();
            // Count 10 and index 7 start at 7 - 4 = 3, so four entries come before the player and
            // up to five after. Index 1 starts at 0; near the end of the board the page is cut
            // short.
            const int64_t begin = std::clamp<int64_t>(at - (count - 1) / 2, 0, int64_t(entries.size()) - 1);
            for (int64_t i = begin; i < int64_t(entries.size()) && i < begin + count; ++i)
                around.push_back(entries[size_t(i)]);
        }
    }
    Enqueue([answer, around = std::move(around)]
            {
                if (answer)
                    answer(around);
            },
            failure, names::kGetLeaderboardAroundPlayer);
}

void GameBackend::QueryPlayerData(const std::string& playerId, const std::vector<std::string>& keys,
                                  RecordsAnswer answer, Failure failure)
{
    const auto player = m_records.find(playerId);
    if (player == m_records.end())
    {
        EnqueueFailure(404, "unknown player", failure, names::kGetPlayerData);
        return;
    }
    std::map<std::string, std::string> found;
    // Keys without a record are left out, and a repeated key adds nothing.
    for (const std::string& key : keys)
        if (auto record = player->second.find(key); record != player->second.end())
            found.emplace(key, record->second);
    Enqueue([answer, found = std::move(found)]
            {
                if (answer)
                    answer(found);
            },
            failure, names::kGetPlayerData);
}

void GameBackend::Pump()
{
    // Counts while silent too, so answers that came due then are delivered once pumping is no
    // longer silent.
    ++m_pumps;
    if (m_silent)
        return;
    // Answers in query order; one handed back while delivering waits for a later pump.
    const size_t count = m_queue.size();
    // Stops at the first answer not yet due, so a delayed one also holds back those queued behind
    // it.
    for (size_t i = 0; i < count && !m_queue.empty() && m_queue.front().due <= m_pumps; ++i)
    {
        // Taken off the queue before it runs, since the callback may queue more or pump again.
        Queued next = std::move(m_queue.front());
        m_queue.pop_front();
        next.deliver();
    }
}
} // namespace backend
