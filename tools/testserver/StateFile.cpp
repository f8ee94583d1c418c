// The server's kept state: what the clients gave it (players and their network links, sessions, the cloud
// storage, the leaderboard, the messaging actors, the codes redeemed, the rewards delivered, the
// wallets and the store receipts checked) as one JSON document in the data folder, read at start and written anew after each answer
// that changed it. Scripted answers, request logs and the settings of a run are not kept: they belong to
// the run that set them.
#include "tools/testserver/ServiceState.h"

#include <nlohmann/json.hpp>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <system_error>

#include <fcntl.h>
#include <stdexcept>
#include <sys/file.h>
#include <unistd.h>

namespace testserver
{
namespace
{
using json = nlohmann::json;
using State = TestServer::ServiceState;

constexpr int kStateVersion = 1;
constexpr const char* kStateName = "state.json";

json StringMap(const std::map<std::string, std::string>& map)
{
    json out = json::object();
    for (const auto& [key, value] : map)
        out[key] = value;
    return out;
}

void ReadStringMap(const json& in, std::map<std::string, std::string>& map)
{
    map.clear();
    for (const auto& [key, value] : in.items())
        map[key] = value.get<std::string>();
}

json StringSet(const std::set<std::string>& set)
{
    json out = json::array();
    for (const std::string& value : set)
        out.push_back(value);
    return out;
}

void ReadStringSet(const json& in, std::set<std::string>& set)
{
    set.clear();
    for (const json& value : in)
        set.insert(value.get<std::string>());
}

// Seconds of the wall clock: an access token's end survives a restart (the steady clock does not).
int64_t WallSeconds()
{
    return std::chrono::duration_cast<std::chrono::seconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

// Writes the whole text to a new file beside the target, flushed to the disk, then renames it over the
// target: a reader (or the next start) sees the old file or the new one, never a part.
bool WriteWhole(const std::string& target, const std::string& text, std::string& problem)
{
    const std::string temporary = target + ".tmp";
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0)
    {
        problem = "cannot write " + temporary;
        return false;
    }
    size_t written = 0;
    while (written < text.size())
    {
        const ssize_t n = ::write(fd, text.data() + written, text.size() - written);
        if (n <= 0)
        {
            ::close(fd);
            ::unlink(temporary.c_str());
            problem = "cannot write " + temporary;
            return false;
        }
        written += static_cast<size_t>(n);
    }
    const bool synced = ::fsync(fd) == 0;
    ::close(fd);
    if (!synced || std::rename(temporary.c_str(), target.c_str()) != 0)
    {
        ::unlink(temporary.c_str());
        problem = "cannot replace " + target;
        return false;
    }
    return true;
}
} // namespace

std::string TestServer::stateText() const
{
    const State& s = *m_services;
    const auto steadyNow = std::chrono::steady_clock::now();
    const int64_t wallNow = WallSeconds();
    json out;
    out["version"] = kStateVersion;
    out["serials"] = {{"player", s.playerSerial},       {"session", s.sessionSerial},
                      {"token", s.tokenSerial},         {"storage", s.storageSerial},
                      {"messaging", s.messagingSerial}, {"identity", s.identitySerial}};
    out["players"] = StringMap(s.players);
    out["networkLinks"] = StringMap(s.networkLinks);
    out["refreshTokens"] = StringMap(s.refreshTokens);
    json access = json::object();
    for (const auto& [digest, token] : s.accessTokens)
    {
        if (token.revoked || token.expires <= steadyNow)
            continue;
        const int64_t end =
            token.wallExpires != 0
                ? token.wallExpires
                : wallNow +
                      std::chrono::duration_cast<std::chrono::seconds>(token.expires - steadyNow).count();
        access[digest] = {{"player", token.playerId}, {"expires", end}};
    }
    out["accessTokens"] = access;
    out["accountPasswords"] = StringMap(s.accountPasswords);
    out["identity"] = {{"refreshTokens", StringMap(s.identityRefreshTokens)},
                       {"accessTokens", StringMap(s.identityAccessTokens)},
                       {"accessOfRefresh", StringMap(s.identityAccessOfRefresh)},
                       {"external", StringMap(s.identityExternal)},
                       {"migratedPlayers", StringMap(s.migratedPlayers)},
                       {"publicAccounts", StringMap(s.publicAccounts)}};
    json storage = json::object();
    for (const auto& [player, entries] : s.storage)
        for (const auto& [key, entry] : entries)
            storage[player][key] = {{"value", entry.value},
                                    {"encoding", entry.encoding},
                                    {"hash", entry.hash},
                                    {"decoded", entry.decoded}};
    out["storage"] = storage;
    json leaderboard = json::object();
    for (const auto& [level, entries] : s.leaderboard)
        for (const auto& [player, kept] : entries)
            leaderboard[level][player] = {{"points", kept.first}, {"score", kept.second}};
    out["leaderboard"] = leaderboard;
    json actors = json::object();
    for (const auto& [name, actor] : s.messagingActors)
    {
        json messages = json::array();
        for (const auto& [cursor, message] : actor.messages)
            messages.push_back({{"cursor", cursor}, {"message", message}});
        actors[name] = {{"owner", actor.owner},
                        {"node", actor.node},
                        {"unreadMark", actor.unreadMark},
                        {"messages", messages}};
    }
    out["messaging"] = actors;
    out["wallets"] = StringMap(s.wallets);
    out["walletConsumed"] = s.walletConsumed;
    out["redeemedCodes"] = StringSet(s.redeemedCodes);
    out["deliveredRewards"] = StringSet(s.deliveredRewards);
    out["rewardGifts"] = s.rewardGifts;
    json receipts = json::array();
    for (const TestServer::CheckedReceipt& r : s.checkedReceipts)
        receipts.push_back({{"player", r.player},
                            {"transactionId", r.transactionId},
                            {"productId", r.productId},
                            {"bundleId", r.bundleId},
                            {"result", r.result}});
    out["checkedReceipts"] = receipts;
    out["claimedTransactions"] = StringMap(s.claimedTransactions);
    return out.dump(1);
}

bool TestServer::readStateText(const std::string& text, std::string& problem)
{
    State& s = *m_services;
    try
    {
        const json in = json::parse(text);
        if (!in.is_object() || in.value("version", 0) != kStateVersion)
        {
            problem = "not a state of version " + std::to_string(kStateVersion);
            return false;
        }
        // Read into a copy first: a document that fails half-way leaves the server's state as it was.
        State read;
        const json& serials = in.at("serials");
        read.playerSerial = serials.at("player").get<uint64_t>();
        read.sessionSerial = serials.at("session").get<uint64_t>();
        read.tokenSerial = serials.at("token").get<uint64_t>();
        read.storageSerial = serials.at("storage").get<uint64_t>();
        read.messagingSerial = serials.at("messaging").get<uint64_t>();
        read.identitySerial = serials.at("identity").get<uint64_t>();
        ReadStringMap(in.at("players"), read.players);
        ReadStringMap(in.at("networkLinks"), read.networkLinks);
        ReadStringMap(in.at("refreshTokens"), read.refreshTokens);
        const auto steadyNow = std::chrono::steady_clock::now();
        const int64_t wallNow = WallSeconds();
        for (const auto& [digest, token] : in.at("accessTokens").items())
        {
            const int64_t left = token.at("expires").get<int64_t>() - wallNow;
            if (left <= 0)
                continue;
            State::IssuedToken issued;
            issued.playerId = token.at("player").get<std::string>();
            issued.expires = steadyNow + std::chrono::seconds(left);
            issued.wallExpires = wallNow + left;
            read.accessTokens[digest] = issued;
        }
        ReadStringMap(in.at("accountPasswords"), read.accountPasswords);
        const json& identity = in.at("identity");
        ReadStringMap(identity.at("refreshTokens"), read.identityRefreshTokens);
        ReadStringMap(identity.at("accessTokens"), read.identityAccessTokens);
        ReadStringMap(identity.at("accessOfRefresh"), read.identityAccessOfRefresh);
        ReadStringMap(identity.at("external"), read.identityExternal);
        ReadStringMap(identity.at("migratedPlayers"), read.migratedPlayers);
        ReadStringMap(identity.at("publicAccounts"), read.publicAccounts);
        for (const auto& [player, entries] : in.at("storage").items())
            for (const auto& [key, entry] : entries.items())
                read.storage[player][key] = State::StorageEntry{
                    entry.at("value").get<std::string>(), entry.at("encoding").get<std::string>(),
                    entry.at("hash").get<std::string>(), entry.at("decoded").get<std::string>()};
        for (const auto& [level, entries] : in.at("leaderboard").items())
            for (const auto& [player, kept] : entries.items())
                read.leaderboard[level][player] = {kept.at("points").get<int64_t>(),
                                                   kept.at("score").get<std::string>()};
        for (const auto& [name, actor] : in.at("messaging").items())
        {
            State::MessagingActor& a = read.messagingActors[name];
            a.owner = actor.at("owner").get<std::string>();
            a.node = actor.at("node").get<std::string>();
            a.unreadMark = actor.at("unreadMark").get<uint64_t>();
            for (const json& message : actor.at("messages"))
                a.messages.emplace_back(message.at("cursor").get<uint64_t>(),
                                        message.at("message").get<std::string>());
        }
        ReadStringMap(in.at("wallets"), read.wallets);
        read.walletConsumed = in.at("walletConsumed").get<std::vector<std::string>>();
        ReadStringSet(in.at("redeemedCodes"), read.redeemedCodes);
        ReadStringSet(in.at("deliveredRewards"), read.deliveredRewards);
        read.rewardGifts = in.at("rewardGifts").get<std::vector<std::string>>();
        // A file written before the receipt check holds no receipts.
        if (in.contains("checkedReceipts"))
        {
            for (const json& r : in.at("checkedReceipts"))
                read.checkedReceipts.push_back(
                    {r.at("player").get<std::string>(), r.at("transactionId").get<std::string>(),
                     r.at("productId").get<std::string>(), r.at("bundleId").get<std::string>(),
                     r.at("result").get<std::string>()});
            ReadStringMap(in.at("claimedTransactions"), read.claimedTransactions);
        }

        s.playerSerial = read.playerSerial;
        s.sessionSerial = read.sessionSerial;
        s.tokenSerial = read.tokenSerial;
        s.storageSerial = read.storageSerial;
        s.messagingSerial = read.messagingSerial;
        s.identitySerial = read.identitySerial;
        s.players = std::move(read.players);
        s.networkLinks = std::move(read.networkLinks);
        s.refreshTokens = std::move(read.refreshTokens);
        s.accessTokens = std::move(read.accessTokens);
        s.accountPasswords = std::move(read.accountPasswords);
        s.identityRefreshTokens = std::move(read.identityRefreshTokens);
        s.identityAccessTokens = std::move(read.identityAccessTokens);
        s.identityAccessOfRefresh = std::move(read.identityAccessOfRefresh);
        s.identityExternal = std::move(read.identityExternal);
        s.migratedPlayers = std::move(read.migratedPlayers);
        s.publicAccounts = std::move(read.publicAccounts);
        s.storage = std::move(read.storage);
        s.leaderboard = std::move(read.leaderboard);
        s.messagingActors = std::move(read.messagingActors);
        s.wallets = std::move(read.wallets);
        s.walletConsumed = std::move(read.walletConsumed);
        s.redeemedCodes = std::move(read.redeemedCodes);
        s.deliveredRewards = std::move(read.deliveredRewards);
        s.rewardGifts = std::move(read.rewardGifts);
        s.checkedReceipts = std::move(read.checkedReceipts);
        s.claimedTransactions = std::move(read.claimedTransactions);
        return true;
    }
    catch (const json::exception& e)
    {
        problem = e.what();
        return false;
    }
}

void TestServer::setDataFolder(std::string folder)
{
    std::lock_guard<std::mutex> lock(m_services->mutex);
    m_services->dataFolder = std::move(folder);
}

std::string TestServer::stateFile() const
{
    std::lock_guard<std::mutex> lock(m_services->mutex);
    return m_services->dataFolder.empty() ? std::string() : m_services->dataFolder + "/" + kStateName;
}

std::string TestServer::stateProblem() const
{
    std::lock_guard<std::mutex> lock(m_services->mutex);
    return m_services->stateProblem;
}

void TestServer::lockDataFolder()
{
    std::string folder;
    {
        std::lock_guard<std::mutex> lock(m_services->mutex);
        folder = m_services->dataFolder;
    }
    if (folder.empty())
        return;
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    const std::string file = folder + "/state.lock";
    const int fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0)
        throw std::runtime_error("test server: cannot open " + file);
    // Two servers writing one state would each overwrite what the other was given.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0)
    {
        ::close(fd);
        throw std::runtime_error("test server: the data folder " + folder + " is kept by another server");
    }
    std::lock_guard<std::mutex> lock(m_services->mutex);
    m_services->lockFd = fd;
}

void TestServer::unlockDataFolder()
{
    std::lock_guard<std::mutex> lock(m_services->mutex);
    if (m_services->lockFd >= 0)
        ::close(m_services->lockFd);
    m_services->lockFd = -1;
}

void TestServer::loadState()
{
    const std::string file = stateFile();
    if (file.empty())
        return;
    std::error_code error;
    std::filesystem::create_directories(m_services->dataFolder, error);
    std::ifstream in(file, std::ios::binary);
    std::string problem;
    if (in)
    {
        std::ostringstream text;
        text << in.rdbuf();
        in.close();
        std::lock_guard<std::mutex> lock(m_services->mutex);
        if (readStateText(text.str(), problem))
            m_services->savedText = text.str();
        else
        {
            // Kept aside rather than overwritten by the next write: nothing given to the server is lost.
            std::filesystem::rename(file, file + ".damaged", error);
            m_services->stateProblem = file + ": " + problem + " (kept as " + kStateName + ".damaged)";
        }
    }
}

void TestServer::saveState()
{
    std::lock_guard<std::mutex> saving(m_services->saveMutex);
    std::string text;
    std::string file;
    {
        std::lock_guard<std::mutex> lock(m_services->mutex);
        if (m_services->dataFolder.empty())
            return;
        text = stateText();
        if (text == m_services->savedText)
            return;
        file = m_services->dataFolder + "/" + kStateName;
    }
    std::string problem;
    if (WriteWhole(file, text, problem))
    {
        std::lock_guard<std::mutex> lock(m_services->mutex);
        m_services->savedText = std::move(text);
    }
    else
        std::fprintf(stderr, "torvo_testserver: %s\n", problem.c_str());
}

} // namespace testserver
