// The game-backend client's state file: one JSON object with the title, its title data, the accounts
// (identifiers, display name, statistics, user data with permission and version) and the leaderboards.
#include "platform/backend/BackendJson.h"
#include "platform/backend/GameBackend.h"

#include <cstdio>
#include <fstream>
#include <sstream>

namespace backend
{
// Builds the whole document in memory and returns it as one string. LoadStateText looks up the
// same keys, so a key renamed on one side alone is lost on loading without an error.
std::string GameBackend::SaveStateText() const
{
    Json root = Json::MakeObject();
    root.Set("title", m_titleId);
    Json titleData = Json::MakeObject();
    for (const auto& [key, value] : m_titleData)
        titleData.Set(key, value);
    root.Set("titleData", std::move(titleData));
    // An array, not an object keyed by id: each entry carries its playerId, from which the loader
    // rebuilds the map key.
    Json accounts = Json::MakeArray();
    for (const auto& [id, account] : m_accounts)
    {
        Json entry = Json::MakeObject();
        entry.Set("playerId", account.playerId);
        entry.Set("customId", account.customId);
        entry.Set("socialToken", account.socialToken);
        entry.Set("displayName", account.displayName);
        entry.Set("dataVersion", account.dataVersion);
        Json statistics = Json::MakeObject();
        // Only the number is written under the statistic's name; the loader takes the name from
        // the key and sets the third member to 0.
        for (const auto& [name, statistic] : account.statistics)
            statistics.Set(name, statistic.value);
        entry.Set("statistics", std::move(statistics));
        Json data = Json::MakeObject();
        for (const auto& [key, record] : account.userData)
        {
            Json value = Json::MakeObject();
            value.Set("value", record.value);
            value.Set("permission", record.permission);
            value.Set("lastUpdated", record.lastUpdated);
            data.Set(key, std::move(value));
        }
        entry.Set("userData", std::move(data));
        accounts.Push(std::move(entry));
    }
    root.Set("accounts", std::move(accounts));
    Json boards = Json::MakeObject();
    for (const auto& [statistic, entries] : m_boards)
    {
        Json list = Json::MakeArray();
        for (const LeaderboardEntry& e : entries)
        {
            Json item = Json::MakeObject();
            item.Set("playerId", e.playerId);
            item.Set("displayName", e.displayName);
            item.Set("value", e.value);
            item.Set("position", e.position);
            list.Push(std::move(item));
        }
        boards.Set(statistic, std::move(list));
    }
    root.Set("leaderboards", std::move(boards));
    return root.Dump();
}

// Reads everything into local containers and assigns the members at the end, so text that does not
// parse or is not an object leaves the client unchanged. Missing sections are no failure: "{}"
// returns true and leaves no accounts and no title data.
bool GameBackend::LoadStateText(const std::string& text, std::string* reason)
{
    Json root;
    if (!Json::Parse(text, root, reason))
        return false;
    if (!root.IsObject())
    {
        if (reason != nullptr)
            *reason = "the state is not an object";
        return false;
    }
    std::map<std::string, Account> accounts;
    if (const Json* list = root.Find("accounts"))
        for (const Json& entry : list->Items())
        {
            Account account;
            account.playerId = entry.Text("playerId");
            // The player id is the map key, so an entry without one is skipped and the rest still
            // load.
            if (account.playerId.empty())
                continue;
            account.customId = entry.Text("customId");
            account.socialToken = entry.Text("socialToken");
            account.displayName = entry.Text("displayName");
            if (const Json* version = entry.Find("dataVersion"))
                account.dataVersion = version->AsInt();
            if (const Json* statistics = entry.Find("statistics"))
                for (const auto& [name, value] : statistics->Members())
                    account.statistics[name] = StatisticValue{name, value.AsInt(), 0};
            if (const Json* data = entry.Find("userData"))
                for (const auto& [key, value] : data->Members())
                {
                    UserDataRecord record;
                    record.value = value.Text("value");
                    // Anything but 1 becomes 0, so a stored 2 or -1 loads as 0.
                    if (const Json* permission = value.Find("permission"))
                        record.permission = permission->AsInt() == 1 ? 1 : 0;
                    if (const Json* updated = value.Find("lastUpdated"))
                        record.lastUpdated = updated->AsInt();
                    account.userData[key] = record;
                }
            // The key is read before the account's strings are moved, since std::move by itself
            // moves nothing and the assignment runs last. When two entries share a player id, the
            // later one replaces the earlier.
            accounts[account.playerId] = std::move(account);
        }
    std::map<std::string, std::string> titleData;
    // A title value that is not a string is left out and the load goes on.
    if (const Json* data = root.Find("titleData"))
        for (const auto& [key, value] : data->Members())
            if (value.IsString())
                titleData[key] = value.AsString();
    std::map<std::string, std::vector<LeaderboardEntry>> boards;
    if (const Json* list = root.Find("leaderboards"))
        for (const auto& [statistic, entries] : list->Members())
            for (const Json& item : entries.Items())
            {
                LeaderboardEntry e;
                e.playerId = item.Text("playerId");
                e.displayName = item.Text("displayName");
                if (const Json* value = item.Find("value"))
                    e.value = value->AsInt();
                if (const Json* position = item.Find("position"))
                    e.position = position->AsInt();
                boards[statistic].push_back(e);
            }
    // Nothing below returns false, so the members change only once the whole text has been read.
    m_titleId = root.Text("title");
    m_accounts = std::move(accounts);
    m_titleData = std::move(titleData);
    for (auto& [statistic, entries] : boards)
        SetLeaderboard(statistic, std::move(entries));
    return true;
}

bool GameBackend::LoadStateFile(const std::string& path, std::string* reason)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
    {
        if (reason != nullptr)
            *reason = "cannot open '" + path + "'";
        return false;
    }
    // An empty file gives empty text, which LoadStateText refuses.
    std::ostringstream text;
    text << in.rdbuf();
    return LoadStateText(text.str(), reason);
}

bool GameBackend::SaveStateFile(const std::string& path) const
{
    // Written beside and renamed over, so a reader never sees half a file.
    const std::string temporary = path + ".tmp";
    {
        // The inner block ends before the rename, so the stream has flushed and closed the file by
        // then. Renamed while text was still buffered, the file could be read half written.
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        if (!out)
            return false;
        out << SaveStateText() << '\n';
        if (!out)
            return false;
    }
    // The temporary file lies in the same folder as the target because a rename does not work
    // across file systems. If it fails, the result is false and the earlier file at `path` stays
    // as it was.
    return std::rename(temporary.c_str(), path.c_str()) == 0;
}
} // namespace backend
