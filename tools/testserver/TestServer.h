#pragma once
// The local stand-in for the maker's online services: an HTTP and an HTTPS server on 127.0.0.1, each on
// an ephemeral port, that answers with scripted responses and keeps a log of every request.
//
// Tests start one in-process:
//     testserver::TestServer server;
//     server.route("GET", "/thing", [](const testserver::Request&, testserver::Response& r) { r.body = "x";
//     }); server.start();
//     ... request server.httpsUrl("/thing"), trusting server.caFile() ...
//
// A route is one handler for a method and a path; each service adds its own routes the same way.
// A response can be sent chunked, stall before its headers or in the middle of its body, or drop the
// connection in the middle of its body. The HTTPS side uses a certificate authority made at start.
#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace testserver
{

struct Header
{
    std::string name;
    std::string value;
};

// One request as the server received it.
struct Request
{
    std::string method;
    std::string path;  // decoded, without the query
    std::string query; // the raw text after "?", empty without one
    std::string target; // the path as sent, percent-encoding kept, without the query
    std::string version;
    std::vector<Header> headers;
    std::string body;
    // The "Tazel-App-Env" header decoded from base64url (JSON text), empty without one or when it is not
    // base64url.
    std::string appEnv;
    // The parts of a multipart/form-data body as the server's parser read them (the body itself is then
    // empty), ordered by name.
    struct FormPart
    {
        std::string name, fileName, contentType, content;
    };
    std::vector<FormPart> formParts;
    bool secure = false; // arrived on the HTTPS port
    int remotePort = 0;  // the client's port: two requests with the same port shared a connection

    // First value of the header, names compared case-insensitively; empty when absent.
    std::string header(std::string_view name) const;
    bool hasHeader(std::string_view name) const;
    // Decoded value of a query parameter; empty when absent.
    std::string param(std::string_view name) const;
    bool hasParam(std::string_view name) const;
};

// What a handler fills in. Without changes it is "200" with an empty text body. Statuses that never
// carry a body (1xx, 204, 205, 304) are sent without one whatever the body says.
struct Response
{
    static constexpr size_t npos = static_cast<size_t>(-1);

    int status = 200;
    std::string body;
    std::string contentType = "text/plain";
    std::vector<Header> headers; // sent as they are; a name may repeat (Set-Cookie)

    // Sends the body with chunked transfer coding, chunkSize bytes per chunk.
    bool chunked = false;
    size_t chunkSize = 16384;
    // Waits this long before anything of the response is sent.
    int stallBeforeHeadersMs = 0;
    // After stallAfterBytes bytes of the body, waits stallMs before the rest.
    size_t stallAfterBytes = npos;
    int stallMs = 0;
    // Drops the connection after this many bytes of the body (the announced length stays the full one).
    size_t closeAfterBytes = npos;

    Response& addHeader(std::string name, std::string value);
    // Adds one "Set-Cookie" header, for example setCookie("a=1; Path=/; Max-Age=60").
    Response& setCookie(std::string cookie);
};

using Handler = std::function<void(const Request&, Response&)>;

class TestServer
{
public:
    static constexpr const char* kAccessTokenHeader = "Tazel-Access-Token";

    // Registers the built-in routes (see routeList); starts nothing.
    TestServer();
    // Stops the server when it runs.
    ~TestServer();
    TestServer(const TestServer&) = delete;
    TestServer& operator=(const TestServer&) = delete;

    // Makes the certificates in a fresh temporary folder and binds both ports; the listeners run on
    // threads of their own. Raises std::runtime_error when a port or the certificates cannot be made.
    void start();
    // Ends every stall, stops both listeners, waits for their threads and removes the temporary folder.
    void stop();
    bool isRunning() const;

    int httpPort() const;
    int httpsPort() const;
    // "http://127.0.0.1:<port>" or "https://127.0.0.1:<port>" followed by the path (with its query).
    std::string httpUrl(std::string_view pathAndQuery) const;
    std::string httpsUrl(std::string_view pathAndQuery) const;
    std::string url(bool secure, std::string_view pathAndQuery) const;
    // PEM file of the certificate authority that signed the HTTPS certificate (valid after start).
    std::string caFile() const;
    // The HTTP port start binds (before start); 0, the default, takes a free one. A server restarted on
    // its port is found again by the clients that knew it.
    void setHttpPort(int port);

    // The folder the server keeps what it is given in (before start): start reads "state.json" there
    // (players, sessions, cloud storage, leaderboard, messaging, redeemed codes and rewards), and every
    // answered request that changed any of it writes the file anew (a whole new file renamed over the old
    // one, so a server killed at any point leaves the last complete state). A state file that cannot be
    // read is moved aside to "state.json.damaged" and the server starts empty (stateProblem says why).
    // One server at a time keeps a folder: start raises std::runtime_error while another server (in this
    // process or another) holds it. Empty, the default: nothing is kept.
    void setDataFolder(std::string folder);
    std::string stateFile() const;
    std::string stateProblem() const;
    // Called after each answer, with the request's method, path and status (from a listener's thread).
    void setAnswerListener(std::function<void(const std::string& method, const std::string& path, int status)>
                               listener);

    // Adds or replaces a route. The method "*" takes every method (a HEAD request also finds a "GET"
    // route); a path ending in "*" matches every path with that prefix. An exact path wins over a prefix,
    // a longer prefix over a shorter one, a named method over "*". Safe while the server runs.
    void route(std::string method, std::string path, Handler handler);
    // A route that always gives this response.
    void script(std::string method, std::string path, Response response);
    void removeRoute(const std::string& method, const std::string& path);
    // "METHOD path" of every route, sorted, for the program's start-up text.
    std::vector<std::string> routeList() const;

    // The access token that guarded routes accept ("Tazel-Access-Token"); empty accepts none.
    void setAccessToken(std::string token);
    std::string accessToken() const;
    // Wraps a handler: a request whose "Tazel-Access-Token" is not the current token gets status 401 with
    // the body {"error":"invalid_token"} and never reaches the inner handler.
    Handler requireAccessToken(Handler inner);

    // The request log, oldest first.
    std::vector<Request> requests() const;
    std::vector<Request> requests(std::string_view path) const;
    size_t requestCount() const;
    // The answers given, oldest first, of the paths that start with the prefix; clearRequests empties it.
    struct Answer
    {
        std::string method, path;
        int status = 0;
        std::string body;
    };
    std::vector<Answer> answers(std::string_view pathPrefix) const;
    void clearRequests();

    // Ends at once the stalls of every request received so far (also those not begun yet); the rest of
    // those responses is sent. Requests that arrive later stall as scripted.
    void releaseStalls();

    // The deterministic body of the "/large" routes: byte i is (i * 131 + i / 256) mod 256.
    static std::string patternBody(size_t bytes);

    // The service routes (ServiceRoutes.cpp):
    //   GET  /session/1/apps/<app>/time: {"time": seconds, "signature": URL-safe Base64 of
    //        HMAC-SHA256(key, decimal time) without '='}, guarded by the access token;
    //   POST /session/1/apps/<app>/sessions/refresh: see the session routes below; a new access token
    //        issued there also becomes the single accepted token when one is set;
    //   GET  /configuration/1.0/sessions/my: the configured body, guarded by the access token.
    enum class TimeAnswer
    {
        Signed,     // the signature the SDK expects
        Forged,     // a signature of another time
        Padded,     // the right signature with its '=' padding kept
        Unavailable, // 503 with an HTML body
        Epoch       // time 0, rightly signed
    };
    // The shared secret; shorter than 32 characters it is padded with the filler (default '=').
    void setTimeKey(std::string secret);
    void setTimeKeyFiller(char filler);
    // 0 (the default) answers the current time.
    void setFixedTime(uint64_t seconds);
    // Each answer carrying a fixed time moves the fixed time on by this much (0, the default: it stays).
    void setTimeStep(uint64_t seconds);
    // The time answer waits this long first (0 by default; releaseStalls ends it).
    void setTimeStallMs(int ms);
    void setTimeAnswer(TimeAnswer answer);
    // The refresh answer waits this long first (0 by default; releaseStalls ends it).
    void setRefreshStallMs(int ms);
    // When false the refresh answers 400 and keeps the token (the request is counted and logged).
    void setRefreshSucceeds(bool succeeds);
    size_t refreshCount() const;
    void setConfigurationBody(std::string body, int status = 200);
    // Back to the defaults above, with no accepted token.
    void resetServiceRoutes();
    // The signature text the time route sends for a time under a prepared (padded) key.
    static std::string signTime(const std::string& preparedKey, uint64_t seconds);

    // The analytics upload routes (AnalyticsRoutes.cpp):
    //   POST /hoarder/1/events/apps/<app> and POST /collector/1.0/events, guarded by the access token:
    //   the body must carry "Content-Type: application/protobuf" and "Content-Encoding: gzip"; it is
    //   inflated and decoded as one event log, recorded, and answered with the next scripted status
    //   (200 once the script is used up). A request whose headers or body do not fit is recorded
    //   undecoded and answered 400.
    struct UploadedEvent
    {
        std::string name;
        std::string time;
        std::vector<std::pair<std::string, std::string>> parameters; // in the order sent
    };
    struct AnalyticsUpload
    {
        std::string path;
        bool decoded = false;
        std::string sender;
        std::vector<UploadedEvent> events;
        int status = 0; // answered; kDropConnection when the connection was dropped
    };
    // A scripted status that drops the connection in the middle of the answer instead.
    static constexpr int kDropConnection = -1;
    void scriptAnalyticsStatuses(std::vector<int> statuses);
    std::vector<AnalyticsUpload> analyticsUploads() const;
    void clearAnalyticsUploads();

    // The fake cloud's test-device routes (CloudRoutes.cpp), guarded by the access token:
    //   POST   /session/1/apps/<app>/test_devices           body {"name", "os", "osVersion", "type"}
    //   DELETE /session/1/apps/<app>/test_devices/<name>
    //   POST   /session/1/apps/<app>/test_devices/<code>/logs body {"logs": [{"level","message","tag",
    //          "time"}...]}
    // and the push service's routes, guarded the same way:
    //   POST   /push2/1/apps/<app>/devices/register           body {"messageToken", "type": "APNS"}
    //   POST   /push2/1/apps/<app>/devices/unregister         no body
    //   POST   /push2/1/apps/<app>/campaigns/<id>/feedback    body {"providerType": "APNS"}
    // A body of the wrong shape is answered 400. Each route answers its next scripted answer, then 200
    // with "{}".
    enum class CloudRoute
    {
        RegisterDevice,
        UnregisterDevice,
        DeviceLogs,
        SessionRegister,
        SessionLogin,
        SessionRefresh,
        PlayersQuery,
        PlayerUpdate,
        PlayerAddNetwork,
        PlayerRemoveNetwork,
        PushRegister,
        PushUnregister,
        PushFeedback,
        IdentitySession,
        IdentityAccountLogin,
        IdentityExternalAuth,
        IdentityExternalExists,
        GraphMe,
        SessionMigrate,
        StorageWrite,
        StorageRead,
        StorageQuery,
        AppConfig,
        AssetMetadata,
        ApCatalogProducts,
        ApCatalogReport,
        CatalogProducts,
        WalletState,
        WalletConsume,
        CodesVerify,
        CodesRedeem,
        RewardDeliverGift,
        RewardVerify,
        RewardReport,
        RewardDeliver,
        LeaderboardScore,
        LeaderboardFetch,
        LeaderboardQuery,
        LeaderboardMatch,
        LeaderboardTop,
        Messaging,
        ChannelContent,
        ChannelPlayback,
        AdsAd,
        AdsTrackImage,
        AdsTrackLink,
        AdsTrackVideo,
        AdsTrackDownload,
        AdsGameList,
        ReceiptVerify
    };
    struct CloudAnswer
    {
        int status = 200;
        std::string body = "{}";
        int stallMs = 0;   // before the headers
        bool drop = false; // drops the connection in the middle of the body
    };
    void scriptCloudAnswers(CloudRoute route, std::vector<CloudAnswer> answers);
    // The client signature the server expects for a client id and the salt the client sent (40 hex
    // digits): SHA-1 of (secret + salt bytes), hashed again to the protocol's number of passes, keys
    // HMAC-SHA1 of the id; 40 upper-case hex digits, empty for a malformed salt. OpenSSL only.
    static std::string expectedClientSignature(const std::string& clientSecret, const std::string& clientId,
                                               const std::string& saltHex);
    // Requests of one route that reached its handler (after the token check), oldest first.
    std::vector<Request> cloudRequests(CloudRoute route) const;

    // The fake cloud's catalog routes (CatalogRoutes.cpp), guarded by the access token:
    //   GET  /apcatalog/1/apps/<app>/providers/<name>/products  {"products": [...], "sendUpdate": bool}
    //   POST /apcatalog/1/apps/<app>/providers/<name>/products  the store's report, answered {}
    //   GET  /catalog/3.0/products?provider=<name>             {"products": [...]}
    // A scripted answer of the route goes first; without one the provider's products (an empty list for
    // a provider never set) are answered.
    void setCatalogProducts(const std::string& provider, std::string productsArrayJson, bool sendUpdate = false);
    // The fake cloud's wallet routes (CatalogRoutes.cpp), guarded by the access token:
    //   GET  /wallet/3.0/state?provider=<name>    {"vouchers": [...]}
    //   POST /wallet/3.0/consume                  body {"id", "provider"}: the voucher leaves the provider's
    //                                             wallet, answered with {"vouchers": [...]} after it
    // A scripted answer of the route goes first; a scripted 200 consume (a dropped one among them, whose
    // answer is lost) still takes the voucher out. An unknown voucher is answered 406.
    void setWalletVouchers(const std::string& provider, std::string vouchersArrayJson);
    // The ids consumed (by a consume that took the voucher out), oldest first.
    std::vector<std::string> walletConsumed() const;
    // The fake cloud's store receipt check (ReceiptRoutes.cpp), guarded by the access token:
    //   POST /receipts/1.0/verify  JSON body {"receipt": the store's app receipt in Base64, "productId",
    //                              "transactionId": the store's ids of the purchase}
    // answered 200 {"result"}: "OK" when the receipt is one the store on this machine signed and it holds
    // that transaction of that product, and no other player claimed the transaction before (the same
    // player may ask again: an answer lost on the way is asked for again); else "INVALID_RECEIPT",
    // "UNKNOWN_TRANSACTION", "PRODUCT_MISMATCH" or "ALREADY_CLAIMED". A body of another shape is answered
    // 400. A scripted answer goes first (and checks nothing).
    struct CheckedReceipt
    {
        std::string player;
        std::string transactionId;
        std::string productId;
        std::string bundleId; // of the receipt read; empty when it did not read
        std::string result;
    };
    // Every receipt checked, oldest first (kept in the state file).
    std::vector<CheckedReceipt> checkedReceipts() const;
    // The fake cloud's reward code and reward routes (CatalogRoutes.cpp), guarded by the access token;
    // each answer is a JSON object whose "result" is "OK" or the reason:
    //   GET  /codes/1.0/verify?code=<code>   {"result", "productId"} for a known code, else "INVALID_CODE"
    //   POST /codes/1.0/redeem   form code=  {"result", "voucher": {"id", "productId"}}; once a code,
    //                                        "ALREADY_REDEEMED" after
    //   GET  /reward/1.0/verify?id=<id>      {"result", "id"}; "LIMIT_EXCEEDED" with "nextAvailable" (the
    //                                        reward's wait in seconds) once delivered; "UNKNOWN_REWARD"
    //   POST /reward/1.0/report  {"id"}      {"result", "id"}
    //   POST /reward/1.0/deliver {"id"}      {"result", "voucher"}; "LIMIT_EXCEEDED" once delivered
    //   POST /reward/1.0/deliverGift {"id", "targetAccountId"}  {"result", "voucher"} for a known player,
    //                                        else "UNKNOWN_ACCOUNT"
    // A scripted answer of the route goes first; a body of the wrong shape is answered 400.
    void setRewardCode(const std::string& code, const std::string& productId);
    void setReward(const std::string& rewardId, const std::string& productId, int waitSeconds);
    // The gifts sent, "<reward id> -> <target account id>", oldest first.
    std::vector<std::string> rewardGifts() const;

    // The fake cloud's session routes (SessionRoutes.cpp):
    //   POST /session/1/apps/<app>/sessions/register  {"env", "signature"}
    //   POST /session/1/apps/<app>/sessions/login     {"env", "network": {"type", "credentials"}, "signature"}
    //   POST /session/1/apps/<app>/sessions/refresh   {"env", "refreshToken", "signature"}
    //   POST /session/1/apps/<app>/players/query     {"type", "values"}, guarded by the access token:
    //        {"players": {<asked id>: player object without its private data}} for the ids it knows
    //        ("ID" player ids, "DUMMY_ID", "GAMECENTER_ID", "FACEBOOK_ID" linked network ids)
    //   PUT    /session/1/apps/<app>/players/<id>                 {"birthday"?, "data", "gender"?}
    //   POST   /session/1/apps/<app>/players/<id>/networks        {"credentials", "type"}: {"networkId"}
    //   DELETE /session/1/apps/<app>/players/<id>/networks/<type> {}
    //        guarded by the access token, which must be the player's own (else 403)
    // A body that is not such a JSON object is answered 400, an unknown application 404, an "env" whose
    // signature or shape does not fit 401 or 400 (the fault is kept, see verifierFaults). Then the route
    // answers its next scripted answer or, without one, a session response {"accessToken",
    // "accessTokenExpiresIn", "deviceLogLevel" (when set), "player", "refreshToken", "sessionId"}: register
    // makes a new player, login finds or makes the player linked to the network account (checking the
    // members of its credentials), refresh answers for the player of a refresh token it issued (401 for
    // another or a revoked one). Every issued access token is accepted by the guarded routes until it
    // expires or is revoked.
    //
    // Applications: id and client secret. The server starts with the sample application "app1" whose
    // secret is the setting TORVO_TESTSERVER_SECRET (default "secret"); addApp adds or replaces one.
    // Secrets, passwords and tokens are kept only as SHA-256 digests, except the application secrets the
    // signatures are checked with.
    void addApp(std::string appId, std::string clientSecret);
    static std::string sampleAppId();
    static std::string sampleAppSecret();
    // The "deviceLogLevel" of the session answers (empty: the member is left out) and the lifetime of the
    // access tokens they issue.
    void setSessionAnswer(std::string deviceLogLevel, int accessTokenLifetimeSeconds);
    // Every access token issued so far stops being accepted (the refresh tokens stay valid).
    void revokeAccessTokens();
    // A refresh token that refresh accepts from now on, for the given player (made when missing).
    void addRefreshToken(const std::string& refreshToken, const std::string& playerId);
    // Faults the verifiers found, oldest first ("signature", "env: ...", "app env: ...").
    std::vector<std::string> verifierFaults() const;
    // The player object the server keeps for an id; empty text when there is none.
    std::string playerJson(const std::string& playerId) const;

    // The verifiers, with OpenSSL and nlohmann-json only. Each gives the empty text when the input fits,
    // else what is wrong.
    // "signature": base64url of HMAC-SHA-256 (key: the secret, filled to 32 characters with the protocol's
    // filler; message: the env text as sent), without "=".
    static std::string checkSignature(const std::string& env, const std::string& signature,
                                      const std::string& clientSecret);
    // The decoded "env": compact JSON in key order; app {appId (the route's), buildId, definition,
    // distributionChannel, installationId, plimbSdkVersion, version}, device {deviceType, id, os, osVersion,
    // utcOffset (an integer)}, all other values strings.
    static std::string checkEnvironment(const std::string& envJson, const std::string& appId);
    // The decoded "Tazel-App-Env": compact JSON in key order of strings only: buildId, clientVersion,
    // definition (only when not empty), deviceType, distChannel, installationId, locale, os, osVersion,
    // utcOffsetInSeconds (an integer's text).
    static std::string checkAppEnvironment(const std::string& appEnvJson);
    // base64url with or without "=" padding; false for other text.
    static bool decodeBase64Url(const std::string& text, std::string& out);

    // The older identity service and the migration (IdentityRoutes.cpp), each route checked with OpenSSL
    // and nlohmann-json only, then answered with its next scripted answer or its own:
    //   POST /session/1/apps/<app>/sessions  {"access": 14 strings with "clientSalt" and the client
    //        signature recomputed from it (fault "client signature", 401), "refresh": {"token": null or a
    //        string}}: a null token opens an anonymous identity session, a known refresh token renews
    //        its account's (401 unknown, 403 deleted account): {"segments", "userAuth": {"accessToken",
    //        "expiresIn", "refreshToken"}}
    //   POST /identity/3.0/xoid/login  form "email", "password" in that order, "X-Access-Token" of an
    //        anonymous identity session (401 else): the account's tokens, 404 unknown e-mail, 401 password
    //   POST /identity/2.0/external/auth  {"externalAttributes", "provider"} with "X-Access-Token": the
    //        account's tokens, 404 unknown
    //   POST /identity/3.0/external/exists  {"clientId", "clientSecret", "externalAttributes", "provider"}:
    //        200 known, 404 unknown, 401 wrong secret
    //   GET  /v2.7/me?access_token=  {"id", "name"} of a known Facebook token, 400 else
    //   POST /session/1/apps/<app>/sessions/migrate  {"accessToken", "env", "publicAccountIds"?,
    //        "refreshToken", "signature"}: env and signature checked as for the session routes, the two
    //        identity tokens must be one account's: a session answer for the account's player (made at
    //        the first migration) with "playerIds" for the public ids it knows
    // Facebook attributes are {"accessToken", "userId"}, Game Center ones {"userId"}.
    void addIdentityAccount(const std::string& accountId, const std::string& refreshToken);
    void addIdentityEmailAccount(const std::string& accountId, const std::string& email,
                                 const std::string& password);
    // provider "facebook" or "gamecenter".
    void addIdentityExternalAccount(const std::string& accountId, const std::string& provider,
                                    const std::string& userId);
    void addFacebookUser(const std::string& accessToken, const std::string& userId);
    void deleteIdentityAccount(const std::string& accountId);
    void addPublicAccount(const std::string& publicAccountId, const std::string& playerId);
    // The player an identity account was migrated to; empty before.
    std::string migratedPlayer(const std::string& accountId) const;

    // The cloud key-value storage (StorageRoutes.cpp), guarded by the access token, per player of the token:
    //   POST /storage/1.0/state  form "key", "value", "encoding", "hash", "force" in that order: an
    //        "SDKv2" value must decode with liblzma's .lzma decoder (fault "storage value", 400); a write
    //        whose hash is not the stored one (empty for a new key) is refused with 409 unless "force" is
    //        "true"; else [{"hash": a new version hash}]
    //   GET  /storage/1.0/state?key=  [{"encoding", "hash", "value"}], 404 without a state
    //   POST /storage/1.0/states/query  {"accountIds": [...], "keys": [one key]}: {"result": [{"accountId",
    //        "states": [{"encoding", "value"}]}]} for the accounts holding the key
    // Each route first answers its next scripted answer (after the checks).
    // The value the server decoded for a player's service key, and its version hash; empty when none.
    std::string storedValue(const std::string& playerId, const std::string& serviceKey) const;
    std::string storedHash(const std::string& playerId, const std::string& serviceKey) const;
    // Plants a state as it stands (value already encoded), with a new version hash.
    void plantStoredState(const std::string& playerId, const std::string& serviceKey, const std::string& value,
                          const std::string& encoding);

    // The remote configuration (AppConfigRoutes.cpp), guarded by the access token:
    //   POST /configmaster/1/apps/<app>/config  {"request": {"variables": {"app": object or null}}} (400
    //        else): the next scripted answer, or the configured document signed for the app
    void setAppConfiguration(std::string document);
    // {"configuration": base64url of the document (with "="), "signature": base64url of HMAC-SHA-256 of
    // that text under the secret filled with "=" to 32 characters, without "="}. With lineBreaks the
    // configuration text is broken every 16 characters with "\r\n" (signed as it stands). OpenSSL only.
    static std::string signedConfiguration(const std::string& document, const std::string& clientSecret,
                                           bool lineBreaks = false);

    // Assets (AssetRoutes.cpp):
    //   GET  /apdrive/1/apps/<app>/assets?name=...  and  POST /apdrive/2/apps/<app>/assets {"names"?,
    //        "request": {"variables": {"app"}}}, guarded by the access token: {"assets": [{"hash" (MD5,
    //        OpenSSL), "name", "size", "url"}], "failedAssets": [unknown names]}, every asset without names;
    //        or the next scripted answer
    //   GET/HEAD /cdn/<name>  the content server over the asset files ("Accept-Ranges: bytes"; "Range:
    //        bytes=a-b" answered 206 with the bytes from a to the end, b clamped to the last byte), each
    //        request first taking its next scripted CdnAnswer
    struct CdnAnswer
    {
        int status = 0;              // 0: the normal answer; another status answers with body instead
        std::string body;
        bool ignoreRange = false;    // a whole 200 answer to a ranged request
        size_t closeAfterBytes = Response::npos; // drops the connection after so many body bytes
        int stallAfterBytes = -1;    // stalls after so many body bytes (releaseStalls ends it)
        int stallMs = 0;
        std::string content;         // non-empty: served in place of the file (a corrupt copy)
    };
    // The content server's folder (before start); without it the server serves "cdn" in its scratch folder.
    // Every regular file there is an asset; names with "..", "/", "\\" or NUL are answered 404.
    void setAssetFolder(std::string folder);
    std::string assetFolder() const;
    // Writes the asset file into the folder (after start), listed by the metadata routes with its MD5 and
    // size; reset removes the files written so.
    void addAsset(const std::string& name, const std::string& content);
    void removeAsset(const std::string& name);
    // Answers for GET requests of /cdn/ (HEAD requests take none), in order.
    void scriptCdnAnswers(std::vector<CdnAnswer> answers);

    // The leaderboard (LeaderboardRoutes.cpp), guarded by the access token, per player of the token:
    //   POST /leaderboard/1.0/score  "EM: 1" and "Content-type: application/json" (400 else), the body
    //   URL-safe
    //        Base64 of AES-128-CBC under the first 16 bytes of SHA-1 of the access token from the protocol's
    //        scores vector, deciphered with OpenSSL into submission objects {"level", "score": {"points",
    //        ...}} written back to back (fault "scores body", 400 when any does not fit); each is kept as
    //        the player's score of its level when its points are the player's best there; answered {}
    //   GET  /leaderboard/1.0/level-<L>             {"scores": [the player's entry]}, 404 without a score
    //   POST /leaderboard/1.0/level-<L>/query       {"query": {"ids": [...]}, "type": "friends"}: the
    //        entries of the ids that hold a score, in the order asked
    //   GET  /leaderboard/1.0/level-<L>/match?amount=&offset=  amount entries from the player's place
    //        (the first place without a score) moved by offset
    //   GET  /leaderboard/1.0/level-<L>/query/top?amount=       the first amount entries
    // <L> is one percent-encoded path segment. Entries are ranked by points, best first (rank 1):
    // {"accountId", "score": {"points", "ranking": {"rank"}, the kept score's other members}}. Each route
    // first answers its next scripted answer (after the checks).
    struct SubmittedScore
    {
        std::string playerId;
        std::string level;
        int64_t points = 0;
        std::string score; // the "score" object as the server read it (JSON text)
    };
    // The submissions the server deciphered and kept, oldest first, in the order of their bodies.
    std::vector<SubmittedScore> submittedScores() const;
    void plantLeaderboardScore(const std::string& playerId, const std::string& level, int64_t points);
    // The messaging service "messaging" 1.0 (MessagingRoutes.cpp), guarded by the access token; <a> is one
    // encoded path segment naming an actor ("u" alone is the caller's own "u-<player>"; every "u-<account>"
    // exists from its first use):
    //   POST   /messaging/1.0/actor/<type>            201 {"id"}: a new actor "<type>-<id>"
    //   DELETE /messaging/1.0/actor/<a>               205, 404 for an unknown actor
    //   GET    /messaging/1.0/actor/<a>               the actor document {"entitySize", "ownerAccountId",
    //   ...} POST   /messaging/1.0/actor/<a>/modify        200 {} POST   /messaging/1.0/actor/<a>/message a
    //   text/plain body is one message, an application/json
    //          body JSON documents back to back, one message each: 202 with {"id"} objects one per line;
    //          with ?wait=true 200 with {"id", "response": {"class": "reply", "content", "from", "id",
    //          "request"}} objects one per line
    //   GET    /messaging/1.0/actor/<a>/message[/<cursor>]?amount=&backwards=true  {"messages": [{"cursor",
    //          "message"}]}, 204 when none, 205 for a cursor the actor does not know; the cursor "unread"
    //          reads what the last "unread" read left (forward); a backward read gives the messages before
    //          the cursor, oldest first
    //   DELETE /messaging/1.0/actor/<a>/message?id=   200, 404 for an unknown message
    //   POST   /messaging/1.0/batch/message           {"requests": [...]}: {"batch": {actor: {"messages"} or
    //          {"errorCode"}}}
    // An actor placed on a node answers every request whose "Node-Key" is another with 410 {"node"}. Each
    // request first answers its next scripted answer (route Messaging).
    void setMessagingActorNode(const std::string& actor, const std::string& node);
    // A text message (class "text", from "u-system") put in the mailbox ("u-<player>") of every player made
    // from now on; empty, the default: none.
    void setWelcomeMessage(std::string text);
    // Adds a message to an actor's stream (the actor is made when it does not exist); its cursor is its
    // place, counted from 1.
    void postMessagingMessage(const std::string& actor, const std::string& messageClass,
                              const std::string& content);
    // Everything an actor holds counts as read: the next "unread" read starts after it.
    void markMessagingRead(const std::string& actor);
    // The messages of an actor as stored (compact JSON of each message object), oldest first.
    std::vector<std::string> messagingMessages(const std::string& actor) const;
    // The web-request routes (WebRoutes.cpp), added by addWebRoutes (torvo_testserver --web):
    //   GET /web/length: 200, 400 bytes with their length. GET /web/nolength: 200, 400 bytes chunked.
    //   GET /web/notfound: 404 with a body. GET /web/found: 302 with a body, to /web/length.
    //   GET /web/page: a small HTML page titled "Torvo Weekly News" with one link.
    //   GET /web/slow: 400 bytes, stalled 20 s after the first 100 (releaseStalls ends it).
    //   GET /web/headers: "X-Repeat" three times in three letter cases. * /web/echo: the body back, the
    //   method in "X-Echo-Method".
    //   GET /web/bundles/<name>: the file of that name in the bundle folder (setWebBundleFolder), sent in
    //   chunks of 4 KiB; 404 without it.
    //   POST /HWStats.cgi: the hardware-statistics receiver; each report is recorded with what was wrong
    //   with it (field order, Content-Type, the digest over the shared text and the values), answered 200.
    struct HardwareReport
    {
        std::vector<std::pair<std::string, std::string>> fields; // decoded, in the order sent
        std::string problem;                                     // empty when the report checked out
    };
    void addWebRoutes();
    // The folder whose files /web/bundles/ serves (torvo_testserver --web DIR); read at each request.
    void setWebBundleFolder(std::string folder);
    std::vector<HardwareReport> hardwareReports() const;
    // The video channel's routes (ChannelRoutes.cpp), guarded by the access token (torvo_testserver
    // --channel DIR serves DIR):
    //   GET /channel/<version>/<path>/videos         the folder's content.json
    //   GET /channel/<version>/<path>/videos/<id>    that entry of content.json, else video.json when its
    //                                                "id" is <id>, else 404
    //   GET /channel/<version>/playback/<rest>       200 "{}"
    // Each route answers its next scripted answer first (ChannelContent, ChannelPlayback); a request
    // whose access token is refused gets 401, so a player session refreshes and repeats it.
    void setChannelFolder(std::string folder);
    std::string channelFolder() const;
    // The ads service "ads" 1.0 (AdsRoutes.cpp), guarded by the access token: form POSTs (400 for another
    // Content-Type) to /ads/1.0/ad, track/image, track/link, track/video, track/download and gameList
    // (routes AdsAd to AdsGameList), each answered with its next scripted answer, else the body set by
    // setAdsAnswer, else the route's own: "OK" for the three track routes with an id, {"gameCount": 0,
    // "ttl": 86400} for gameList and {} for the others. GET /thirdparty/* is the sink of other parties'
    // tracking URLs: 200 with an empty body, the request kept in the log. Ad content is served by /cdn/.
    void setAdsAnswer(CloudRoute route, std::string body);
    static std::string defaultAdsAnswer(CloudRoute route);
    // The decoded pairs of a form body, in the order sent.
    static std::vector<std::pair<std::string, std::string>> formFields(const Request& request);

    struct Impl;
    struct ServiceState;
    struct WebState;

private:
    void installServiceRoutes();
    void installCloudRoutes();
    void installCatalogRoutes();
    void installRewardRoutes();
    void installReceiptRoutes();
    // The POST routes under /session/1/apps/ that belong to the fake cloud; false for others.
    bool handleCloudPost(const Request& req, Response& res);
    // The session routes; false for other paths.
    bool handleSessionPost(const Request& req, Response& res);
    // The player routes (PUT, POST and DELETE); false for other paths.
    bool handlePlayerRoute(const Request& req, Response& res);
    // The identity session and migrate routes under /session/1/apps/; false for other paths.
    bool handleIdentityPost(const Request& req, Response& res);
    void installIdentityRoutes();
    void installStorageRoutes();
    void installAppConfigRoutes();
    void installAssetRoutes();
    void installLeaderboardRoutes();
    void installMessagingRoutes();
    void installChannelRoutes();
    void installAdsRoutes();
    // The player of an accepted access token ("player-0" for the single set token); empty when refused.
    std::string tokenPlayer(const std::string& token) const;
    // The legacy token or an issued, live one.
    bool tokenAccepted(const std::string& token) const;
    void installAnalyticsRoutes();
    // StateFile.cpp: the kept state as JSON text, and back (false with the reason when it does not fit).
    // Called with the state's mutex held.
    std::string stateText() const;
    bool readStateText(const std::string& text, std::string& problem);
    // Writes the state file when the state changed since the last write.
    void saveState();
    void loadState();
    // The data folder's lock ("state.lock", held from start to stop); lockDataFolder raises when another
    // server holds it.
    void lockDataFolder();
    void unlockDataFolder();
    std::unique_ptr<Impl> m_impl;
    std::unique_ptr<ServiceState> m_services;
    std::shared_ptr<WebState> m_web;
};

} // namespace testserver
