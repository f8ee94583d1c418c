// The game-backend client's accounts: logins, linking, the display name, user data, statistics and
// title data. A call's effect happens when its answer is delivered (a failed or dropped call changes
// nothing), so a late answer sees the state of its delivery.
#include "platform/backend/BackendNames.h"
#include "platform/backend/GameBackend.h"

#include <algorithm>
#include <cstdio>
#include <utility>

namespace backend
{
// Keeps the title's accounts in m_accounts and serves the player calls on them. A typical call
// checks the session and its arguments at once, captures the player identifier and queues a
// lambda; that lambda finds the account again, changes it, saves through Changed and only then
// answers. Login is what fills m_playerId, also on delivery, so calls that need a player have to
// wait until its answer has been pumped. Refusals found early are queued too, so the caller hears
// of them through the failure callback and not through a return value.
const GameBackend::Account* GameBackend::FindAccount(const std::string& playerId) const
{
    const auto found = m_accounts.find(playerId);
    return found != m_accounts.end() ? &found->second : nullptr;
}

// Scans the accounts in player identifier order. An empty identifier matches nothing; otherwise it
// would hit the first account created by social token alone, whose customId is empty.
const GameBackend::Account* GameBackend::FindAccountByCustomId(const std::string& customId) const
{
    for (const auto& [id, account] : m_accounts)
        if (!customId.empty() && account.customId == customId)
            return &account;
    return nullptr;
}

GameBackend::Account* GameBackend::FindByCustomId(const std::string& customId)
{
    // Casting const away is valid here because this method is itself non-const, so the account
    // found is a modifiable element of m_accounts.
    return const_cast<Account*>(FindAccountByCustomId(customId));
}

// As with custom identifiers, an empty token matches nothing, so accounts without a linked token
// are never taken for its owner. Login relies on this when it is given no token.
GameBackend::Account* GameBackend::FindBySocialToken(const std::string& token)
{
    for (auto& [id, account] : m_accounts)
        if (!token.empty() && account.socialToken == token)
            return &account;
    return nullptr;
}

// Hashes title, seed and a salt into 16 hex digits. The salt starts at the account count and rises
// until the identifier is free: with title T, seed bob and three accounts the text is T/bob/3,
// then T/bob/4 if that one is taken.
std::string GameBackend::NewPlayerId(const std::string& seed) const
{
    // Stable across runs: the same title, seed and number of accounts give the same identifier.
    for (uint64_t salt = m_accounts.size();; ++salt)
    {
        uint64_t hash = 1469598103934665603ull;
        const std::string text = m_titleId + "/" + seed + "/" + std::to_string(salt);
        for (unsigned char c : text)
            hash = (hash ^ c) * 1099511628211ull;
        char buffer[24];
        std::snprintf(buffer, sizeof buffer, "%016llX", static_cast<unsigned long long>(hash));
        if (m_accounts.find(buffer) == m_accounts.end())
            return buffer;
    }
}

GameBackend::Account& GameBackend::CreateAccount(const std::string& seed)
{
    // The identifier is chosen before the insertion below, which would raise the account count and
    // with it the starting salt.
    const std::string id = NewPlayerId(seed);
    // References to std::map elements survive later insertions, so the caller can go on filling in
    // the account it gets back.
    Account& account = m_accounts[id];
    account.playerId = id;
    return account;
}

LoginResult GameBackend::LoginAnswerOf(const Account& account, bool created, LoginInfoRequest info) const
{
    LoginResult result;
    result.playerId = account.playerId;
    result.newlyCreated = created;
    if (info.accountInfo)
    {
        // Title information counts as present even when the display name is still empty; the
        // social part depends on a linked token, and its name stays empty when none was registered
        // for that token.
        result.hasTitleInfo = true;
        result.displayName = account.displayName;
        if (!account.socialToken.empty())
        {
            result.hasSocialInfo = true;
            const auto name = m_socialNames.find(account.socialToken);
            result.socialName = name != m_socialNames.end() ? name->second : std::string();
        }
    }
    if (info.statistics)
        for (const auto& [name, statistic] : account.statistics)
            result.statistics.push_back(statistic);
    return result;
}

void GameBackend::LoginWithCustomId(const std::string& titleId, const std::string& customId, bool createAccount,
                                    LoginInfoRequest info, LoginAnswer answer, Failure failure)
{
    LoginRequest request;
    request.titleId = titleId;
    request.customId = customId;
    request.createAccount = createAccount;
    request.info = info;
    Login(request, std::move(answer), std::move(failure));
}

// With no custom identifier, the token alone selects the account, and it also seeds the player
// identifier when a new one is created.
void GameBackend::LoginWithSocialToken(const std::string& titleId, const std::string& token, bool createAccount,
                                       LoginInfoRequest info, LoginAnswer answer, Failure failure)
{
    LoginRequest request;
    request.titleId = titleId;
    request.socialToken = token;
    request.createAccount = createAccount;
    request.info = info;
    Login(request, std::move(answer), std::move(failure));
}

void GameBackend::Login(const LoginRequest& request, LoginAnswer answer, Failure failure)
{
    // A login carrying both identifiers is logged and hooked under the custom identifier's name.
    const char* call = request.customId.empty() ? names::kLoginWithSocialToken : names::kLoginWithCustomId;
    // An empty title in the request is refused even when this backend has no title set.
    if (request.titleId.empty() || (!m_titleId.empty() && request.titleId != m_titleId))
        return EnqueueFailure(names::kErrorInvalidTitle, "unknown title '" + request.titleId + "'", failure, call);
    if (request.customId.empty() && request.socialToken.empty())
        return EnqueueFailure(names::kErrorInvalidParams, "neither a custom id nor a social token", failure, call);
    Enqueue(
        [this, request, answer, failure]
        {
            // The token has precedence: if it belongs to account B, the login goes to B even when
            // the custom identifier belongs to account A, and A is left as it was.
            Account* account = FindBySocialToken(request.socialToken);
            bool created = false;
            if (account == nullptr && !request.customId.empty())
                account = FindByCustomId(request.customId);
            if (account == nullptr)
            {
                if (!request.createAccount)
                {
                    // This already runs as a delivery, so the failure is called directly and not
                    // queued a second time.
                    if (failure)
                        failure(names::kErrorAccountNotFound, "no account for this login");
                    return;
                }
                account = &CreateAccount(request.customId.empty() ? request.socialToken : request.customId);
                account->customId = request.customId;
                created = true;
            }
            // A free token given with a custom identifier joins that account.
            if (!request.socialToken.empty() && account->socialToken.empty() &&
                FindBySocialToken(request.socialToken) == nullptr)
                account->socialToken = request.socialToken;
            // The session is switched and saved before the answer runs, so the callback can make
            // calls that need a player straight away.
            m_playerId = account->playerId;
            m_playerName = account->displayName;
            m_sessionExpired = false;
            Changed();
            const LoginResult result = LoginAnswerOf(*account, created, request.info);
            if (answer)
                answer(result);
        },
        failure, call);
}

// Leaves the queue alone: calls already queued still act on the player captured when they were
// made, and a queued login still signs in.
void GameBackend::Logout()
{
    m_playerId.clear();
    m_playerName.clear();
    m_sessionExpired = false;
}

void GameBackend::ExpireSession()
{
    // Without a session there is nothing to expire. Once set, the flag stays until a login or
    // logout clears it, so every call checked by RequireSession fails until then.
    if (!m_playerId.empty())
        m_sessionExpired = true;
}

// Checks the session when the call is made, not when it is delivered. On null the failure is
// already queued, so the caller must just return; queuing another would answer twice.
GameBackend::Account* GameBackend::RequireSession(Failure failure, const char* call)
{
    if (m_playerId.empty())
    {
        EnqueueFailure(names::kErrorNotLoggedIn, "not logged in", failure, call);
        return nullptr;
    }
    if (m_sessionExpired)
    {
        EnqueueFailure(names::kErrorSessionExpired, "the session has expired", failure, call);
        return nullptr;
    }
    // Indexing creates the account when the signed-in identifier has none yet, which is why its
    // playerId is filled in afterwards.
    Account& account = m_accounts[m_playerId];
    account.playerId = m_playerId;
    return &account;
}

void GameBackend::LinkSocialAccount(const std::string& token, DoneAnswer answer, Failure failure)
{
    Account* account = RequireSession(failure, names::kLinkSocialAccount);
    if (account == nullptr)
        return;
    if (token.empty())
        return EnqueueFailure(names::kErrorInvalidSocialToken, "empty social token", failure,
                              names::kLinkSocialAccount);
    // Only the identifier is captured, so the queued work holds no pointer into m_accounts, and a
    // login by someone else before delivery does not redirect it.
    const std::string playerId = account->playerId;
    Enqueue(
        [this, playerId, token, answer, failure]
        {
            // Ownership is tested on delivery, since an earlier queued call may have linked the
            // token meanwhile. Linking a token the player already holds succeeds.
            Account* owner = FindBySocialToken(token);
            if (owner != nullptr && owner->playerId != playerId)
            {
                if (failure)
                    failure(names::kErrorLinkedToAnotherAccount, "the token is linked to another account");
                return;
            }
            // Replaces any token linked before; the old one then has no owner and can be linked
            // elsewhere.
            m_accounts[playerId].socialToken = token;
            Changed();
            if (answer)
                answer();
        },
        failure, names::kLinkSocialAccount);
}

void GameBackend::UpdateDisplayName(const std::string& name, TextAnswer answer, Failure failure)
{
    Account* account = RequireSession(failure, names::kUpdateDisplayName);
    if (account == nullptr)
        return;
    // The limit counts bytes: 13 two-byte UTF-8 letters make 26 and are refused.
    if (name.empty() || name.size() > 25)
        return EnqueueFailure(names::kErrorInvalidDisplayName, "display name of " + std::to_string(name.size()) +
                                                                   " bytes",
                              failure, names::kUpdateDisplayName);
    const std::string playerId = account->playerId;
    Enqueue(
        [this, playerId, name, answer]
        {
            m_accounts[playerId].displayName = name;
            // Another player may have signed in since the call, and then the current name must
            // stay.
            if (m_playerId == playerId)
                m_playerName = name;
            // Leaderboard entries hold their own copy of the name, so each board has to be brought
            // up to date.
            for (auto& [statistic, entries] : m_boards)
                for (LeaderboardEntry& entry : entries)
                    if (entry.playerId == playerId)
                        entry.displayName = name;
            Changed();
            if (answer)
                answer(name);
        },
        failure, names::kUpdateDisplayName);
}

int32_t GameBackend::WriteUserData(Account& account, const std::map<std::string, std::string>& data,
                                   int32_t permission)
{
    // Raised before the records are stamped, so they carry the new version: from version 4, a
    // write of two keys marks both with 5. A reader that last saw 4 gets them, one that saw 5 does
    // not.
    ++account.dataVersion;
    for (const auto& [key, value] : data)
        account.userData[key] = UserDataRecord{value, permission, account.dataVersion};
    Changed();
    return account.dataVersion;
}

// Acts at once, with no session or queue. An unknown player identifier gets a new account, and a
// seeded key becomes private even if it was public before.
void GameBackend::SeedUserData(const std::string& playerId, const std::string& key, const std::string& value)
{
    Account& account = m_accounts[playerId];
    account.playerId = playerId;
    WriteUserData(account, {{key, value}}, 0);
}

void GameBackend::UpdateUserData(const std::map<std::string, std::string>& data, std::optional<int32_t> permission,
                                 VersionAnswer answer, Failure failure)
{
    Account* account = RequireSession(failure, names::kUpdateUserData);
    if (account == nullptr)
        return;
    // No permission means private, so rewriting a public key without naming one makes it private
    // again.
    const int32_t access = permission.value_or(0);
    if (data.empty() || data.size() > 10 || (access != 0 && access != 1))
        return EnqueueFailure(names::kErrorInvalidParams,
                              "a write takes 1 to 10 keys and permission 0 or 1 (" + std::to_string(data.size()) +
                                  " keys, permission " + std::to_string(access) + ")",
                              failure, names::kUpdateUserData);
    const std::string playerId = account->playerId;
    Enqueue(
        [this, playerId, data, access, answer]
        {
            const int32_t version = WriteUserData(m_accounts[playerId], data, access);
            if (answer)
                answer(version);
        },
        failure, names::kUpdateUserData);
}

void GameBackend::GetUserData(const std::vector<std::string>& keys, int32_t ifChangedFromVersion,
                              UserDataAnswer answer, Failure failure)
{
    Account* account = RequireSession(failure, names::kGetUserData);
    if (account == nullptr)
        return;
    const std::string playerId = account->playerId;
    Enqueue(
        [this, playerId, keys, ifChangedFromVersion, answer]
        {
            const Account& owner = m_accounts[playerId];
            std::map<std::string, UserDataRecord> found;
            // The comparison is strict, so a caller can pass back the version it last received to
            // get just the newer records; 0 brings all that were written, as the first write has
            // version 1. Requested keys that do not exist are simply left out.
            for (const auto& [key, record] : owner.userData)
                if (record.lastUpdated > ifChangedFromVersion &&
                    (keys.empty() || std::find(keys.begin(), keys.end(), key) != keys.end()))
                    found.emplace(key, record);
            if (answer)
                answer(found, owner.dataVersion);
        },
        failure, names::kGetUserData);
}

void GameBackend::UpdateStatistics(const std::vector<StatisticValue>& updates, DoneAnswer answer, Failure failure)
{
    Account* account = RequireSession(failure, names::kUpdateStatistics);
    if (account == nullptr)
        return;
    const std::string playerId = account->playerId;
    Enqueue(
        [this, playerId, updates, answer]
        {
            Account& owner = m_accounts[playerId];
            // Updates apply in order, so when a name occurs twice the later value stands.
            for (const StatisticValue& update : updates)
            {
                StatisticValue& statistic = owner.statistics[update.name];
                statistic.name = update.name;
                statistic.value = update.value;
                // The player's entry moves to its place by value (highest first).
                std::vector<LeaderboardEntry>& board = m_boards[update.name];
                // The old entry is removed first, so a player has one entry per board. The new one
                // is appended and the sort is stable, so it lands behind equal values: with A 50,
                // B 40 and C 30, raising B to 50 gives A, B, C.
                board.erase(std::remove_if(board.begin(), board.end(),
                                           [&](const LeaderboardEntry& e) { return e.playerId == playerId; }),
                            board.end());
                board.push_back(LeaderboardEntry{playerId, owner.displayName, update.value, 0});
                std::stable_sort(board.begin(), board.end(),
                                 [](const LeaderboardEntry& a, const LeaderboardEntry& b) { return a.value > b.value; });
                // Every position is renumbered because one move can shift the entries between the
                // old and new place; the 0 given above is just a placeholder.
                for (size_t i = 0; i < board.size(); ++i)
                    board[i].position = int32_t(i);
            }
            Changed();
            if (answer)
                answer();
        },
        failure, names::kUpdateStatistics);
}

void GameBackend::GetStatistics(const std::vector<std::string>& wanted, StatisticsAnswer answer, Failure failure)
{
    Account* account = RequireSession(failure, names::kGetStatistics);
    if (account == nullptr)
        return;
    const std::string playerId = account->playerId;
    Enqueue(
        [this, playerId, wanted, answer]
        {
            std::vector<StatisticValue> found;
            // Results come in the map's name order, not in the order of the wanted list, and
            // unknown names are skipped.
            for (const auto& [name, statistic] : m_accounts[playerId].statistics)
                if (wanted.empty() || std::find(wanted.begin(), wanted.end(), name) != wanted.end())
                    found.push_back(statistic);
            if (answer)
                answer(found);
        },
        failure, names::kGetStatistics);
}

// Needs no session. The texts are picked when the call is made, so a SetTitleData between call and
// delivery does not show in this answer.
void GameBackend::GetTitleData(const std::vector<std::string>& keys, RecordsAnswer answer, Failure failure)
{
    std::map<std::string, std::string> found;
    for (const auto& [key, value] : m_titleData)
        if (keys.empty() || std::find(keys.begin(), keys.end(), key) != keys.end())
            found.emplace(key, value);
    Enqueue(
        [answer, found = std::move(found)]
        {
            if (answer)
                answer(found);
        },
        failure, names::kGetTitleData);
}

// Every change rewrites the whole state file when a path is set. The deliveries here call this
// before their answer, so a save has been attempted by the time the callback runs; its result is
// not passed on.
void GameBackend::Changed()
{
    if (!m_autoSave.empty())
        SaveStateFile(m_autoSave);
}
} // namespace backend
