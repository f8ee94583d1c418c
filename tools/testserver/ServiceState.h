#pragma once
// The settings of the service routes, shared by TestServer.cpp and ServiceRoutes.cpp.
#include "tools/testserver/TestServer.h"

#include "Nimbrel/source/core/ProtocolSettings.h"

#include <chrono>
#include <cstdint>
#include <deque>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace testserver
{

struct TestServer::ServiceState
{
    mutable std::mutex mutex;
    std::string timeKey;
    char keyFiller = hxn::protocol::kKeyFiller;
    uint64_t fixedTime = 0;
    uint64_t timeStep = 0; // added to the fixed time after each answer that carries a time
    int timeStallMs = 0;   // the time answer waits this long first
    TimeAnswer timeAnswer = TimeAnswer::Signed;
    int refreshStallMs = 0;
    bool refreshSucceeds = true;
    size_t refreshCount = 0;
    uint64_t tokenSerial = 0;
    std::string configurationBody = R"({"config":{}})";
    int configurationStatus = 200;
    std::deque<int> analyticsStatuses;
    std::vector<AnalyticsUpload> analyticsUploads;
    std::map<CloudRoute, std::deque<CloudAnswer>> cloudScripts;
    std::map<CloudRoute, std::vector<Request>> cloudRequests;
    // Catalog products per provider: the JSON array text and the "sendUpdate" flag.
    std::map<std::string, std::pair<std::string, bool>> catalogs;
    // Wallet vouchers per provider (JSON array text) and the ids consumed.
    std::map<std::string, std::string> wallets;
    std::vector<std::string> walletConsumed;
    // Reward codes (code -> product id) and those redeemed; rewards (id -> product id, wait in seconds),
    // those delivered and the gifts sent.
    std::map<std::string, std::string> rewardCodes;
    std::set<std::string> redeemedCodes;
    std::map<std::string, std::pair<std::string, int>> rewards;
    std::set<std::string> deliveredRewards;
    std::vector<std::string> rewardGifts;
    // The store receipts checked, and the player that claimed each store transaction.
    std::vector<CheckedReceipt> checkedReceipts;
    std::map<std::string, std::string> claimedTransactions;

    // The fake cloud's session state. Tokens and passwords are keyed by their SHA-256 digest (hex).
    struct IssuedToken
    {
        std::string playerId;
        std::chrono::steady_clock::time_point expires;
        int64_t wallExpires = 0; // the same end in seconds of the wall clock, for the kept state
        bool revoked = false;
    };
    std::map<std::string, std::string> apps;             // id -> client secret
    std::map<std::string, IssuedToken> accessTokens;      // digest -> token
    std::map<std::string, std::string> refreshTokens;     // digest -> player id
    std::map<std::string, std::string> players;           // id -> player object (JSON text)
    std::map<std::string, std::string> networkLinks;      // "<type>/<network id>" -> player id
    std::map<std::string, std::string> accountPasswords;  // email -> digest of the password
    std::string deviceLogLevel;
    int accessTokenLifetime = 3600;
    uint64_t playerSerial = 0;
    uint64_t sessionSerial = 0;
    std::vector<std::string> verifierFaults;

    // The older identity service. Tokens and passwords keyed by their SHA-256 digest (hex); an empty
    // account id is an anonymous identity session.
    std::map<std::string, std::string> identityRefreshTokens; // digest -> account id
    std::map<std::string, std::string> identityAccessTokens;  // digest -> account id
    std::map<std::string, std::string> identityAccessOfRefresh; // refresh digest -> access digest
    std::map<std::string, std::pair<std::string, std::string>> identityEmails; // email -> (password digest, account)
    std::map<std::string, std::string> identityExternal;   // "<provider>/<user id>" -> account id
    std::map<std::string, std::string> facebookUsers;      // digest of the access token -> user id
    std::map<std::string, bool> identityDeleted;           // account id -> deleted
    std::map<std::string, std::string> migratedPlayers;    // account id -> player id
    std::map<std::string, std::string> publicAccounts;     // public account id -> player id
    uint64_t identitySerial = 0;

    // The cloud key-value storage: player id -> service key -> stored state.
    struct StorageEntry
    {
        std::string value;    // as sent
        std::string encoding;
        std::string hash;
        std::string decoded;  // the value the server's own decoder read
    };
    std::map<std::string, std::map<std::string, StorageEntry>> storage;
    uint64_t storageSerial = 0;

    std::string appConfiguration = R"({"feature":true})";

    // The folder the content server reads: the one set by setAssetFolder, else "cdn" in the scratch folder.
    std::string assetFolder;
    std::string givenAssetFolder;
    std::set<std::string> writtenAssets; // names addAsset wrote, removed by reset
    std::deque<CdnAnswer> cdnScript;
    // The leaderboard: level -> player id -> kept "score" object (JSON text) and its points.
    std::map<std::string, std::map<std::string, std::pair<int64_t, std::string>>> leaderboard;
    std::vector<SubmittedScore> submittedScores;
    // The messaging service: actor text -> actor.
    struct MessagingActor
    {
        std::string owner;
        std::string node;                                       // empty: any Node-Key is answered
        std::vector<std::pair<uint64_t, std::string>> messages; // cursor, message object (JSON text)
        uint64_t unreadMark = 0;                                // cursor of the last message read as unread
    };
    std::map<std::string, MessagingActor> messagingActors;
    // The ads routes' answers set by setAdsAnswer.
    std::map<TestServer::CloudRoute, std::string> adsAnswers;
    uint64_t messagingSerial = 0;
    // The message every new player finds in their mailbox (empty: none).
    std::string welcomeMessage;
    // The video channel's sample folder (content.json, video.json).
    std::string channelFolder;

    // The kept state (StateFile.cpp): the folder of its file, why the file found at start was not read,
    // and the text last written (a write that would not change it is skipped). saveMutex orders the
    // writes of the listeners' threads; it is taken without the state's mutex held.
    std::string dataFolder;
    std::string stateProblem;
    std::string savedText;
    std::mutex saveMutex;
    int lockFd = -1; // the data folder's lock file, open from start to stop
};

// SHA-256 of a text as lower-case hex (SessionRoutes.cpp).
std::string digestHex(const std::string& text);
// MD5 of a text as lower-case hex (SessionRoutes.cpp).
std::string md5Hex(const std::string& text);

namespace server_detail
{
// SessionRoutes.cpp: a new player; a session answer for a player with new tokens; the route's next
// scripted answer (false without one). Called with the state's mutex held.
std::string makePlayer(TestServer::ServiceState& state);
std::string makeSessionAnswer(TestServer::ServiceState& state, const std::string& playerId);
// MessagingRoutes.cpp: the welcome message (when set) in a new player's mailbox. Mutex held.
void welcomePlayer(TestServer::ServiceState& state, const std::string& playerId);
bool takeScriptedAnswer(TestServer::ServiceState& state, TestServer::CloudRoute route, Response& res);
// A JSON answer {"error": error} with the status.
void answerError(Response& res, int status, const std::string& error);
// The "env" of a session request and its signature under the app's secret; false (the fault recorded and
// answered 401 or 400) when either does not fit.
bool checkSignedEnv(TestServer::ServiceState& state, const std::string& app, const std::string& clientSecret,
                    const std::string& env, const std::string& signature, Response& res);
// The app of "/session/1/apps/<app>/<rest>" and the rest; false for other paths (SessionRoutes.cpp).
bool splitAppPath(const std::string& path, std::string& app, std::string& rest);
// The pairs of a form body in order, decoded (IdentityRoutes.cpp).
std::vector<std::pair<std::string, std::string>> formPairs(const std::string& body);
// JSON objects written back to back (white space between them allowed), split at their outer braces;
// false when the text is anything else (LeaderboardRoutes.cpp).
bool splitJsonObjects(const std::string& text, std::vector<std::string>& objects);
// A query or form component decoded: "+" is a space, "%xx" a byte (TestServer.cpp).
std::string decodeComponent(std::string_view text);
} // namespace server_detail

} // namespace testserver
