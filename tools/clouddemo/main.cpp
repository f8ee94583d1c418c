// torvo_clouddemo SCENARIO: one of the SDK's cloud services at work against the fake cloud of
// tools/testserver, started in-process over HTTPS with its own certificate authority, in a scratch
// application-data folder. Every step prints one line; the exit code is 0 when every step went as
// expected, 1 otherwise. Scenarios:
//   migration      an older identity account restored and migrated into a session
//   configuration  the signed remote configuration fetched and a tampered one refused
//   assets         assets loaded with progress, verified, cut and resumed, obsolete files removed
//   storage        a value written and read back, a conflict resolved, one key read of several accounts
//   leaderboard    scores queued, delivered enciphered and deciphered by the server, fetched, ranked and
//                  answered from the score cache while the server is down
//   mailbox        the player's inbox synchronised (older messages before the unread ones), a message
//                  sent to a friend, a node redirect followed, monitoring every 60 pumped seconds
//   ads            one placement drawn by the game's renderer: its states, its content handed over as
//                  an image, the impression and click tracking calls and a refresh; then one rewarded
//                  video (a VAST wrapper, its inline ad and the MP4) played on the headless player, with
//                  its tracking calls and its reward; then one placement served by another firm's network
//                  (AdMob's rewarded video through the ad-network view), watched to the end and its reward
//                  confirmed; then one MRAID banner in the headless web view: its page's video played in
//                  the video player, its resize, expand, open and close commands
//   flow           two players meet in lobby "L", join the flow the match names on the fake flow router
//                  and exchange a few messages
//   payment        one purchase from an offline catalog through the store stand-in (no server), then the
//                  voucher wallet online: its vouchers, one consumed, a reward code verified and redeemed
#include "Nimbrel/source/ads/Ads.h"
#include "Nimbrel/source/ads/AdsImpl.h"
#include "Nimbrel/source/ads/EmbeddedBrowser.h"
#include "Nimbrel/source/ads/RichMediaView.h"
#include "Nimbrel/source/ads/platform/BrowserController.h"
#include "Nimbrel/source/ads/platform/WebViewController.h"
#include "Nimbrel/source/appconfiguration/AppConfiguration.h"
#include "Nimbrel/source/catalog/Product.h"
#include "Nimbrel/source/assets/Assets.h"
#include "Nimbrel/source/core/CloudRegistryValues.h"
#include "Nimbrel/source/core/Services.h"
#include "Nimbrel/source/core/TaskDispatcher.h"
#include "Nimbrel/source/flow/Flow.h"
#include "Nimbrel/source/identitymigration/IdentityToSessionMigration.h"
#include "Nimbrel/source/leaderboard/Leaderboard.h"
#include "Nimbrel/source/matchmaking/OnlineMatchmaker.h"
#include "Nimbrel/source/messaging/Mailbox.h"
#include "Nimbrel/source/payment/Payment.h"
#include "Nimbrel/source/session/Session.h"
#include "Nimbrel/source/storage/Storage.h"
#include "Nimbrel/source/storage/StorageFormats.h"
#include "Nimbrel/source/wallet/Voucher.h"
#include "Vortel/modules/io/StorageRoots.h"
#include "Vortel/modules/lang/Uptime.h"
#include "Vortel/modules/net/NetSettings.h"
#include "Vortel/modules/util/Json.h"
#include "platform/appkit/Backend.h"
#include "platform/appkit/Presenter.h"
#include "platform/appkit/UIKit.h"
#include "tools/testserver/FlowRouter.h"
#include "tools/testserver/TestServer.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace
{

// Raised by step() and read once, at the end of main(), for the exit code. The offline payment
// half reports through its own return value instead.
int g_failures = 0;

// A failed step is counted but does not stop the scenario, so the code after it must cope with
// missing results. Calls with a constant true just print an event in the same format. The flush
// puts each line out before the next operation starts.
void step(bool ok, const std::string& text)
{
    std::printf("%s %s\n", ok ? "ok  " : "FAIL", text.c_str());
    std::fflush(stdout);
    if (!ok)
        ++g_failures;
}

// Pumps the SDK's queue on the calling thread until the predicate holds, for at most 30 seconds.
// The predicate runs again and again, and some callers move the clock on inside it. Callers that
// ignore the result look at the awaited values afterwards, which are still empty if no answer
// came.
bool wait(const std::function<bool()>& done)
{
    return hxn::Services::pumpUntil(done, 30000);
}

// The app id and secret are the test server's own samples, so client and server agree on the
// signing material. The server must already be started, because its URL is read here.
hxn::IdentitySessionParameters parameters(const testserver::TestServer& server)
{
    hxn::IdentitySessionParameters p;
    p.serverUrl = server.httpsUrl("");
    p.appId = testserver::TestServer::sampleAppId();
    p.clientVersion = "1.0";
    p.clientSecret = testserver::TestServer::sampleAppSecret();
    p.locale = "en_US";
    p.distributionChannel = "demo";
    p.buildId = "1";
    return p;
}

// Creates a new session on each call, which is how flow() gets two different players. The pointer
// is returned even when registration failed; the failure is then counted by the step and the
// scenario goes on with that session.
std::shared_ptr<hxn::Session> registeredSession(const testserver::TestServer& server)
{
    auto session = std::make_shared<hxn::Session>(parameters(server));
    std::optional<bool> ok;
    session->registerPlayer([&] { ok = true; }, [&](hxn::Session::ErrorCode) { ok = false; });
    step(wait([&] { return ok.has_value(); }) && ok.value_or(false),
         "session registered as " + session->getAccountId());
    return session;
}

// Two passes over the same kept identity: the first must end in a session, the second, after the
// account is deleted on the server, in ErrorGone.
void migration(testserver::TestServer& server)
{
    server.addIdentityAccount("demo-account", "demo-identity-token");
    server.addPublicAccount("friend", "player-friend");
    // The same string as the token given to addIdentityAccount() above; it ties the identity kept
    // on the device to the account on the server.
    hxn::CloudRegistryValues::setValue("TazelIdentityRefreshToken", "demo-identity-token");
    step(hxn::IdentityToSessionMigration::hasMigratableIdentity(), "an identity refresh token is kept on the device");
    hxn::IdentityToSessionMigration migration(parameters(server));
    std::shared_ptr<hxn::Session> session;
    std::map<std::string, std::string> accounts;
    std::optional<int> error;
    // This overload also takes public account names and hands back a map from each resolved name
    // to its player id, here friend to player-friend.
    migration.restoreMigratableIdentity(
        {"friend"},
        [&](std::shared_ptr<hxn::Session> s, const std::map<std::string, std::string>& a)
        {
            session = std::move(s);
            accounts = a;
        },
        [&](hxn::Session::ErrorCode code) { error = int(code); });
    // Either outcome ends the wait. If neither comes in time both stay empty and the next step
    // fails with "none".
    wait([&] { return session || error; });
    step(bool(session), "identity renewed and migrated: session of " + (session ? session->getPlayerId() : "none"));
    // count() is asked first because operator[] on a map would insert an empty entry for a missing
    // name.
    step(accounts.count("friend") && accounts["friend"] == "player-friend", "public account friend is player-friend");
    server.deleteIdentityAccount("demo-account");
    // Both results are cleared before the second pass; a session left over from the first would
    // end the next wait at once.
    error.reset();
    session.reset();
    migration.restoreMigratableIdentity([&](std::shared_ptr<hxn::Session> s) { session = std::move(s); },
                                        [&](hxn::Session::ErrorCode code) { error = int(code); });
    wait([&] { return session || error; });
    // Compared as an optional, so a missing answer fails the step instead of being read as some
    // error code.
    step(error == std::optional<int>(hxn::Session::ErrorGone), "a deleted identity account gives ErrorGone");
}

// Fetches one correctly signed document, then one signed with another secret, through the same
// AppConfiguration object.
void configuration(testserver::TestServer& server)
{
    auto session = registeredSession(server);
    hxn::AppConfiguration config(session);
    server.setAppConfiguration(R"({"difficulty":"hard"})");
    std::optional<std::string> document;
    std::optional<int> error;
    // Clears both results, starts a request and waits for one of the callbacks. After it returns,
    // a set document means accepted, a set error means refused, and neither means no answer in
    // time.
    const auto fetch = [&]
    {
        document.reset();
        error.reset();
        config.fetch([&](const std::string& d) { document = d; },
                     [&](hxn::AppConfiguration::ErrorCode code, const std::string&) { error = int(code); });
        wait([&] { return document || error; });
    };
    fetch();
    // The text must come back exactly as it was given to the server, character for character.
    step(document == std::optional<std::string>(R"({"difficulty":"hard"})"), "signed configuration accepted: " +
                                                                               document.value_or("none"));
    // A complete, well-formed signed document whose one flaw is the secret it was signed with.
    std::string tampered = testserver::TestServer::signedConfiguration(R"({"difficulty":"easy"})", "other secret");
    // The answer has status 200, so the refusal has to come from the client's signature check and
    // not from an HTTP error. One entry is scripted, for the one fetch that follows.
    server.scriptCloudAnswers(testserver::TestServer::CloudRoute::AppConfig, {{200, tampered, 0, false}});
    fetch();
    step(error == std::optional<int>(hxn::AppConfiguration::SignatureMismatch),
         "configuration signed with another secret refused");
}

// The steps build on each other: the first load leaves a good copy, the cut load leaves a partial
// file, the third load finishes it, and the last step removes an asset that the first one stored.
void assets(testserver::TestServer& server)
{
    auto session = registeredSession(server);
    // The content runs through a to z again and again (index 26 is "a" once more). At 200,000
    // bytes it is long enough for the cut at 80,000 below to fall inside the body.
    std::string level(200000, '\0');
    for (size_t i = 0; i < level.size(); ++i)
        level[i] = char('a' + i % 26);
    server.addAsset("level1.bundle", level);
    server.addAsset("music.bundle", std::string(5000, 'm'));
    hxn::Assets service(session, hxn::Assets::AssetsConfiguration(hxn::Assets::SEGMENT_BACKEND_NONE, true));
    // Loads the named assets and waits for the outcome: true when the success callback came, false
    // after an error or when no answer arrived in time.
    const auto load = [&](const hxn::Assets::Names& names)
    {
        std::optional<bool> ok;
        service.load(
            names,
            [&](const hxn::Assets::PathMap& paths)
            {
                for (const auto& [name, path] : paths)
                    std::printf("     %s -> %s (MD5 %s)\n", name.c_str(), path.c_str(), service.getAssetHash(name).c_str());
                ok = true;
            },
            [&](const hxn::Assets::Names&, const hxn::Assets::Names& failed, hxn::Assets::ErrorCode code,
                const std::string& message)
            {
                // The list of failed names may be empty, so its first entry is read only after a
                // check.
                std::printf("     failed %s: %d %s\n", failed.empty() ? "" : failed[0].c_str(), int(code), message.c_str());
                ok = false;
            },
            [&](const hxn::Assets::PathMap&, const hxn::Assets::Names& pending, double total, double loaded)
            { std::printf("     progress %.0f of %.0f bytes, %zu pending\n", loaded, total, pending.size()); });
        wait([&] { return ok.has_value(); });
        return ok.value_or(false);
    };
    step(load({"level1.bundle", "music.bundle"}), "two assets loaded and verified");
    // Same name, new content: 200,002 bytes whose first 200,000 equal the old version, so the
    // listed hash changes while the name stays.
    server.addAsset("level1.bundle", level + "v2");
    testserver::TestServer::CdnAnswer cut;
    // The connection is closed after 80,000 of the 200,002 bytes. One such answer is scripted, so
    // it meets the next content request and the load after that gets the whole asset.
    cut.closeAfterBytes = 80000;
    server.scriptCdnAnswers({cut});
    step(!load({"level1.bundle"}), "a new version cut in the middle of its body is refused, the old copy kept");
    // Has to follow the cut load directly, since the partial file that load left behind is what
    // there is to resume.
    step(load({"level1.bundle"}), "the new version resumed from its partial file");
    // Taking the asset off the server's list is what makes the local copy obsolete.
    server.removeAsset("music.bundle");
    std::optional<hxn::Assets::Names> removed;
    // The error callback stores an empty list: the wait then ends early, and the size check below
    // fails because 0 is not 1.
    service.removeObsoleteAssets([&](const hxn::Assets::Names& r) { removed = r; },
                                 [&](hxn::Assets::ErrorCode, const std::string&) { removed = hxn::Assets::Names(); });
    wait([&] { return removed.has_value(); });
    step(removed && removed->size() == 1 && (*removed)[0] == "music.bundle", "the asset no longer listed removed");
}

// One key goes through a write, a read, a conflict with another device and a read across several
// accounts.
void storage(testserver::TestServer& server)
{
    auto session = registeredSession(server);
    hxn::Storage store(session);
    // Folds every outcome into one int: -1 for written, the error code for a failure, 99 when no
    // answer came. An empty resolve callback is passed where no conflict is expected.
    const auto set = [&](const std::string& key, const std::string& value, hxn::Storage::ResolveConflictCallback resolve)
    {
        std::optional<int> result;
        store.set(key, value, [&](const std::string&) { result = -1; },
                  [&](const std::string&, hxn::Storage::ErrorCode code) { result = int(code); }, resolve);
        wait([&] { return result.has_value(); });
        return result.value_or(99);
    };
    // The two marker texts cannot be mistaken for the values stored here, so a failed or
    // unanswered read makes the comparison with "stars=3" fail and shows up in the printed line.
    const auto get = [&](const std::string& key)
    {
        std::optional<std::string> value;
        store.get(key, [&](const std::string&, const std::string& v) { value = v; },
                  [&](const std::string&, hxn::Storage::ErrorCode) { value = std::string("<error>"); });
        wait([&] { return value.has_value(); });
        return value.value_or("<none>");
    };
    step(set("level_1", "stars=3", {}) == -1, "level_1 written as " + store.buildServiceKey("level_1") + " (SDKv2)");
    // Reads the key twice, once for the check and once for the printed text.
    step(get("level_1") == "stars=3", "level_1 read back: " + get("level_1"));
    // Written straight into the server's store, past this client, so that it looks like another
    // device's write. It uses the client's own key and value format, so that the resolver below is
    // given the readable "stars=2".
    server.plantStoredState(session->getAccountId(), store.buildServiceKey("level_1"),
                            hxn::storage::encodeValue("stars=2", "SDKv2"), "SDKv2");
    // The strings are compared character by character. "stars=3" and "stars=2" differ in the last
    // one, so the local value is greater and is the one written.
    const int resolved = set("level_1", "stars=3",
                             [](const std::string&, const std::string& local, const std::string& remote)
                             {
                                 std::printf("     resolver: local %s, remote %s\n", local.c_str(), remote.c_str());
                                 return local > remote ? local : remote;
                             });
    step(resolved == -1, "another device's write (409) resolved and written with force");
    // A second account holds the key in the older format, and the third name below has no value at
    // all. The read must cope with both in a single request.
    server.plantStoredState("player-other", store.buildServiceKey("level_1"), "stars=1", "SDKv1");
    std::optional<hxn::Storage::AccountValues> values;
    // On an error the map is set but empty, which ends the wait and fails the size check.
    store.getFromAccounts({session->getAccountId(), "player-other", "player-nobody"}, "level_1",
                          [&](const std::string&, const hxn::Storage::AccountValues& v) { values = v; },
                          [&](const std::string&, hxn::Storage::ErrorCode) { values = hxn::Storage::AccountValues(); });
    wait([&] { return values.has_value(); });
    if (values)
        for (const auto& [account, value] : *values)
            std::printf("     %s: %s\n", account.c_str(), value.c_str());
    // Two entries for three names: the account without a value is left out of the map and does not
    // make the whole read fail.
    step(values && values->size() == 2, "level_1 of three accounts: the two that hold it");
}

// The online half of the payment scenario: hxn::Payment in wallet mode over the simulator.
void wallet(testserver::TestServer& server)
{
    // Products are listed per source. "Simulator" is the same name that the Payment constructor
    // gets below, and "Reward" fills the reward products counted later. All of it is set before
    // initialize() reads it.
    server.setCatalogProducts("Simulator", R"([{"productId":"gem_pack","productType":"CONSUMABLE"}])");
    server.setCatalogProducts("Reward", R"([{"productId":"daily_gems","productType":"CONSUMABLE"}])");
    // Two vouchers for the same product: one names its reward source, the other carries client
    // data and no source.
    server.setWalletVouchers("Simulator", R"([
        {"id":"v-100","productId":"gem_pack","consumable":true,"sourceType":"reward","sourceId":"daily"},
        {"id":"v-101","productId":"gem_pack","consumable":true,"clientData":{"note":"welcome"}}])");
    // gem_pack is what verifying the code must report further down.
    server.setRewardCode("WELCOME", "gem_pack");
    auto session = registeredSession(server);
    hxn::Payment payment(session, hxn::Payment::CATALOG, "demo", "Simulator");
    std::optional<std::string> ready;
    // ready receives either the provider's name or an error text, so a value means that an answer
    // came and not that it was good.
    const int started = payment.initialize(
        [&](const std::string& name) { ready = name; },
        [&](hxn::Payment::ErrorCode code, const std::string& message)
        { ready = "error " + std::to_string(int(code)) + ": " + message; },
        [](const hxn::Payment::Info&) {});
    // A nonzero start code fails the step at once, without waiting for a callback. isInitialized()
    // then separates a real success from an error text in ready.
    step(started == 0 && wait([&] { return ready.has_value(); }) && payment.isInitialized(),
         "payment in wallet mode initialised: " + ready.value_or("no answer"));
    for (const hxn::Payment::Voucher& v : payment.getVouchers())
        std::printf("     voucher %s: %s, source %s %s\n", v.getId().c_str(), v.getProductId().c_str(),
                    hxn::Payment::Voucher::sourceTypeToString(v.getSourceType()).c_str(), v.getSourceId().c_str());
    step(payment.getVouchers().size() == 2, "the wallet holds " + std::to_string(payment.getVouchers().size()) +
                                                " vouchers, " + std::to_string(payment.getRewardProducts().size()) +
                                                " reward product");
    // front() below needs at least one voucher. An empty wallet has already been counted as a
    // failure by the step above, so the scenario just ends.
    if (payment.getVouchers().empty())
        return;
    // Taken by value: the voucher leaves the wallet when it is consumed, yet its id is still
    // compared afterwards.
    const hxn::Payment::Voucher first = payment.getVouchers().front();
    std::optional<std::string> consumed;
    // The prefix keeps an error text from ever matching the voucher's id in the comparison below.
    payment.consumeVoucher(first, [&](const std::string& id) { consumed = id; },
                           [&](hxn::Payment::ErrorCode, const std::string& message) { consumed = "error " + message; });
    wait([&] { return consumed.has_value(); });
    // The callback must name the same voucher and the wallet must have gone from two to one.
    step(consumed == first.getId() && payment.getVouchers().size() == 1,
         "voucher " + consumed.value_or("?") + " consumed, the wallet now holds " +
             std::to_string(payment.getVouchers().size()));
    // Verifying answers with the product a code stands for, redeeming with the id of a voucher.
    // Verification comes first here and must leave the code redeemable.
    std::optional<std::string> granted;
    payment.verifyCode("WELCOME", [&](const std::string& product) { granted = product; },
                       [&](hxn::Payment::ErrorCode, const std::string& message) { granted = "error " + message; });
    wait([&] { return granted.has_value(); });
    step(granted == std::string("gem_pack"), "reward code WELCOME grants " + granted.value_or("?"));
    std::optional<std::string> redeemed;
    payment.redeemCode("WELCOME", [&](const std::string&, const std::string& voucher) { redeemed = voucher; },
                       [&](hxn::Payment::ErrorCode, const std::string& code) { redeemed = "error " + code; });
    wait([&] { return redeemed.has_value(); });
    // The fake cloud names the voucher after the code, so WELCOME has to come back as
    // code-WELCOME.
    step(redeemed == std::string("code-WELCOME"), "reward code WELCOME redeemed as voucher " + redeemed.value_or("?"));
}

} // namespace

// Defined in PaymentDemo.cpp. The declaration stands outside the unnamed namespace because a name
// inside it would be local to this file and would not link; the signature has to be kept equal by
// hand.
int runPaymentScenario();
// The ads scenario's placement served by another firm's network (AdsNetworkDemo.cpp).
void networkPlacementScenario(hxn::Ads& service, testserver::TestServer& server,
                              void (*step)(bool, const std::string&));

// Two scores go out together and are read back one by one, then as a ranking, and finally with the
// server down. The last part depends on the earlier fetch of level 1-1, which left its result in
// the cache.
void leaderboard(testserver::TestServer& server)
{
    using hxn::Leaderboard;
    auto session = registeredSession(server);
    // The rival's 120 points are above the player's 95, which gives the player rank 2 and the
    // ranking two entries.
    server.plantLeaderboardScore("rival", "1-1", 120);
    Leaderboard board(session);
    const auto scoreOf = [](const std::string& level, int64_t points)
    {
        Leaderboard::Score score(level);
        score.setPoints(points);
        return score;
    };
    // -1 stands for delivered, any other value is the error code, and an empty optional means no
    // answer.
    std::optional<int> outcome;
    Leaderboard::Score first = scoreOf("1-1", 95);
    first.setProperty("vehicle", "glider");
    // The second level's name holds a space and a slash on purpose; the encoding of the request
    // path is checked with it below.
    board.submitScores(
        {first, scoreOf("a b/c", 7)}, [&] { outcome = -1; },
        [&](Leaderboard::ErrorCode code) { outcome = int(code); });
    wait([&] { return outcome.has_value(); });
    step(outcome == std::optional<int>(-1), "two scores delivered in one enciphered POST");
    // These lines cannot fail. They show what the server read after deciphering, for comparison
    // with the scores sent.
    for (const auto& submitted : server.submittedScores())
        step(true, "server deciphered level " + submitted.level + ": " + submitted.score);
    // Gives an empty optional both for an error and for no answer; the error value is there to end
    // the wait early.
    const auto fetchOwn = [&](const std::string& level)
    {
        std::optional<Leaderboard::Result> result;
        std::optional<int> error;
        board.fetchScore(
            level, [&](const Leaderboard::Result& r) { result = r; },
            [&](Leaderboard::ErrorCode code) { error = int(code); });
        wait([&] { return result || error; });
        return result;
    };
    // Own 95 against the rival's 120: rank 2.
    const auto own = fetchOwn("1-1");
    step(own && own->getRank() == 2 && own->getScore().getPoints() == 95,
         "own score on 1-1: " + (own ? std::to_string(own->getScore().getPoints()) + " points, rank " +
                                           std::to_string(own->getRank())
                                     : std::string("none")));
    // The space becomes %20 and the slash %2F. Left as it is, the slash would split the level's
    // name into two path segments. back() is the latest fetch, so this check must come before
    // another score is fetched.
    const auto encoded = fetchOwn("a b/c");
    step(encoded &&
             server.cloudRequests(testserver::TestServer::CloudRoute::LeaderboardFetch).back().target ==
                 "/leaderboard/1.0/level-a%20b%2Fc",
         "level \"a b/c\" sent as one encoded path segment");
    // No error callback is given, so an error would show as an empty top once the wait has run
    // out.
    std::optional<std::vector<Leaderboard::Result>> top;
    board.fetchTopScores("1-1", 5, [&](const std::vector<Leaderboard::Result>& r) { top = r; }, {});
    wait([&] { return top.has_value(); });
    std::string ranking;
    // value_or() returns a new vector, and the range-based for keeps that temporary alive until
    // the loop ends.
    for (const auto& r : top.value_or(std::vector<Leaderboard::Result>{}))
        ranking += " " + std::to_string(r.getRank()) + "." + r.getScore().getAccountId();
    step(top && top->size() == 2, "top scores of 1-1:" + ranking);
    // Scripts one failing answer for the next fetch, which plays the server being down.
    server.scriptCloudAnswers(testserver::TestServer::CloudRoute::LeaderboardFetch, {{200, "", 0, true}});
    const auto cached = fetchOwn("1-1");
    // The 95 points can come from the cache because the same level was fetched successfully above.
    step(cached && cached->getScore().getPoints() == 95,
         "server down: own score on 1-1 answered from the cache");
}

// The server's side is laid out first: messages, read mark and node. The mailbox then
// synchronises, sends one message and picks up a later one by its periodic check.
void mailbox(testserver::TestServer& server)
{
    using hxn::Mailbox;
    auto session = registeredSession(server);
    // The server keeps inboxes under "u-" plus the account id; the message sent to "friend" is
    // likewise looked up under "u-friend".
    const std::string own = "u-" + session->getAccountId();
    // The order matters: O1 and O2 are posted before the read mark and U1 and U2 after it, which
    // leaves two read and two unread messages.
    server.postMessagingMessage(own, "chat", "O1");
    server.postMessagingMessage(own, "chat", "O2");
    server.markMessagingRead(own);
    server.postMessagingMessage(own, "chat", "U1");
    server.postMessagingMessage(own, "chat", "U2");
    // Set before monitoring starts, so that the first request, which goes to _index, is already
    // redirected.
    server.setMessagingActorNode(own, "node-7");
    Mailbox box(session);
    // Indexed directly by the state's value, so the texts must stay in the order of
    // Mailbox::StateType.
    const char* const names[] = {"NotSynchronized", "Synchronizing", "Synchronized"};
    box.setHandler([&](Mailbox::StateType s) { step(true, std::string("state ") + names[s]); });
    std::vector<std::string> batches;
    // Joins each arrival into one string, such as "U1, U2". The check near the end expects the
    // first synchronisation to arrive as a single batch, which makes U3 batches[1].
    box.setHandler(
        [&](const std::vector<hxn::Message>& arrived)
        {
            std::string batch;
            for (const auto& m : arrived)
                batch += (batch.empty() ? "" : ", ") + m.getContent();
            batches.push_back(batch);
            step(true, "new messages: " + batch);
        });
    const auto contents = [&]
    {
        std::string out;
        for (const auto& m : box.getMessages())
            out += (out.empty() ? "" : ", ") + m.getContent();
        return out;
    };
    // Pumped seconds pass at most 0.2 per pump: the uptime moves on before each.
    const auto pumpFor = [](double seconds)
    {
        // Five pumps of 200 ms make one second: pumpFor(60.4) runs 302 times and moves the uptime
        // on by 60.4 seconds, in far less real time if the pumps are quick.
        for (int i = 0; i < int(seconds * 5); ++i)
        {
            lang::advanceUptime(200);
            hxn::Services::update();
        }
    };
    box.startMonitoring();
    // The predicate moves the uptime on by 100 ms each time it is asked, since the mailbox's
    // timers run on that clock.
    wait(
        [&]
        {
            lang::advanceUptime(100);
            return box.getState() == Mailbox::Synchronized;
        });
    const auto sent = server.cloudRequests(testserver::TestServer::CloudRoute::Messaging);
    // The size is checked before the first two entries are read. Request 0 still carries _index,
    // request 1 repeats it with the node named by the redirect.
    step(sent.size() >= 2 && sent[0].header("Node-Key") == "_index" && sent[1].header("Node-Key") == "node-7",
         "redirected by 410 to node-7, the request sent again with Node-Key: node-7");
    // Older messages come first, then the unread ones, each group in the order it was posted.
    step(contents() == "O1, O2, U1, U2", "inbox: " + contents());
    std::optional<int> result;
    box.send(
        "friend", R"({"text":"race you on 1-1"})", [&] { result = -1; },
        [&](Mailbox::ErrorCode code) { result = int(code); });
    wait([&] { return result.has_value(); });
    step(result == std::optional<int>(-1) && server.messagingMessages("u-friend").size() == 1,
         "message sent to friend: " + (server.messagingMessages("u-friend").empty()
                                           ? std::string("none")
                                           : server.messagingMessages("u-friend")[0]));
    // Posted after the first synchronisation, so the periodic check has to bring it in.
    server.postMessagingMessage(own, "chat", "U3");
    // A little more than the 60-second interval, so that the next check falls due within these
    // pumps. The wait that follows gives its answer real time to arrive.
    pumpFor(60.4);
    wait([&] { return batches.size() == 2; });
    step(batches.size() == 2 && batches[1] == "U3", "after 60 pumped seconds the inbox holds: " + contents());
    box.stopMonitoring();
}

// One rewarded VAST video on the headless platform: the wrapper in the ad, the inline document and the MP4
// from the content server, ten virtual seconds of playback, the third party's tracking calls in the order
// they arrived and the reward with its voucher.
void rewardedVideo(testserver::TestServer& server, hxn::Ads& service)
{
    using Route = testserver::TestServer::CloudRoute;
    // Every tracking event gets its own path on the test server, so the name and order of the
    // calls can be read back from its request log.
    const auto sink = [&](const std::string& name) { return server.httpUrl("/thirdparty/video-" + name); };
    // Five tracking elements, one per playback event. Together with the impressions of the wrapper
    // and the inline ad they make the seven calls awaited below.
    std::string events;
    for (const char* e : {"start", "firstQuartile", "midpoint", "thirdQuartile", "complete"})
        events += std::string("<Tracking event=\"") + e + "\">" + sink(e) + "</Tracking>";
    // The literal is split after \x18 because the "f" that follows is a hex digit and would be
    // taken into the escape. The length 12 (4 + 8) is given because the leading zero bytes would
    // otherwise end the string at once.
    server.addAsset("demo.mp4", std::string("\0\0\0\x18" "ftypmp42", 12) + std::string(2000, 'v'));
    // The inline document points to demo.mp4, the asset added above, and carries its own
    // impression besides the five playback events.
    server.addAsset("demo-inline.xml",
                    "<VAST version=\"2.0\"><Ad><InLine><Impression>" + sink("impression") +
                        "</Impression><Creatives><Creative><Linear><TrackingEvents>" + events +
                        "</TrackingEvents><MediaFiles><MediaFile type=\"video/mp4\" delivery=\"progressive\">" +
                        server.httpUrl("/cdn/demo.mp4") + "</MediaFile></MediaFiles></Linear></Creative></Creatives>"
                        "</InLine></Ad></VAST>");
    // The ad holds this wrapper, the wrapper's tag URI leads to the inline document, and that
    // leads to the video. The impressions of both documents are to be reported.
    const std::string wrapper = "<VAST version=\"2.0\"><Ad><Wrapper><Impression>" + sink("wrapper-impression") +
                                "</Impression><VASTAdTagURI>" + server.httpUrl("/cdn/demo-inline.xml") +
                                "</VASTAdTagURI></Wrapper></Ad></VAST>";
    // toString() turns the XML into a quoted JSON string with its inner quotes escaped, so it can
    // stand directly after "content":.
    server.scriptCloudAnswers(Route::AdsAd, {{200, R"({"type":"ad","adType":"interstitial","contentType":"vast",)"
                                                   R"("rewardable":"true","adId":"video-1","content":)" +
                                                       util::JSON(wrapper).toString() + "}"}});
    // This voucher id is the one the RewardConfirmed callback must bring back.
    server.setAdsAnswer(Route::AdsTrackVideo, R"({"voucher":{"id":"demo-voucher"}})");
    std::vector<std::string> rewards;
    service.setRewardHandler(
        [&](const std::string& p, hxn::Ads::RewardResult r, const std::string& id)
        {
            // Values past the last text fall back to the first one, which keeps the index inside
            // the array. The id is appended only for a confirmed reward.
            const char* const results[] = {" not rewarded", " rewarded", " reward confirmed "};
            rewards.push_back(p + results[r < 3 ? r : 0] + (r == hxn::Ads::RewardConfirmed ? id : std::string()));
        });

    // The platform the player runs on: a key window and the virtual clock.
    auto* backend = new ak::HeadlessBackend();
    // The unique_ptr hands ownership over, while the plain pointer stays behind for AdvanceTime()
    // and Turn(). It may be used until RemoveBackend() at the end.
    ak::InstallBackend(std::unique_ptr<ak::Backend>(backend));
    auto window = std::make_shared<ak::Window>(ak::Rect{{0, 0}, {480, 320}});
    window->SetRootViewController(std::make_shared<ak::ViewController>());
    ak::Presenter::Shared().AddWindow(window);
    window->MakeKeyAndVisible();

    // Adding the placement starts the ad request, so the scripted answer, the assets and the
    // window all have to be ready by now.
    service.addPlacement("RewardVideoDemo");
    step(wait([&] { return service.getState("RewardVideoDemo") == hxn::Ads::Ready; }),
         "rewarded video ready: wrapper, inline document and MP4 fetched (" +
             std::to_string(server.requests("/cdn/demo-inline.xml").size() + server.requests("/cdn/demo.mp4").size()) +
             " content requests)");
    step(service.show("RewardVideoDemo"), "rewarded video shown");
    // Filters the request log by prefix; rfind(..., 0) == 0 means "starts with". The prefix is 18
    // characters long, so "/thirdparty/video-midpoint" becomes "midpoint".
    const auto sinkCalls = [&]
    {
        std::vector<std::string> calls;
        for (const auto& r : server.requests())
            if (r.path.rfind("/thirdparty/video-", 0) == 0)
                calls.push_back(r.path.substr(18));
        return calls;
    };
    // Each tenth of a virtual second gets a moment of real time, so that its tracking calls arrive before
    // the next ones leave.
    for (int i = 0; i < 110; ++i)
    {
        // 110 steps of 0.1 s are eleven virtual seconds, one more than the video lasts, so its end
        // and the closing fall inside the loop.
        backend->AdvanceTime(0.1);
        backend->Turn();
        // The predicate is always false, so each pump runs for its full 10 ms: about 1.1 s of real
        // time over the whole loop.
        hxn::Services::pumpUntil([] { return false; }, 10);
    }
    // Seven calls are the five playback events and two impressions; two rewards are the reward
    // itself and its confirmation with the voucher.
    step(wait([&] { return sinkCalls().size() == 7 && rewards.size() == 2; }), "ten virtual seconds played");
    for (const std::string& call : sinkCalls())
        step(true, "video tracking call: " + call);
    for (const std::string& reward : rewards)
        step(true, reward);
    // No call in this function closes the video, so the state shows that reaching the end did.
    step(service.getState("RewardVideoDemo") == hxn::Ads::Closed, "the video closed by itself at its end");
    // The presenter and the application let go of the window before the backend under them is
    // removed. mraidBanner() later installs a backend of its own.
    ak::Presenter::Shared().ResetForTests();
    ak::Application::Shared().SetKeyWindow(nullptr);
    ak::RemoveBackend();
}

// One MRAID banner shown by the ads service in the headless web view, over a 540 by 960 point screen: the
// commands its page sends and what the service reports.
void mraidBanner(testserver::TestServer& server, hxn::Ads& service)
{
    using Route = testserver::TestServer::CloudRoute;
    // A fresh backend for this part; the plain pointer stays valid until RemoveBackend(), as
    // ownership moves to the installed one.
    auto* backend = new ak::HeadlessBackend();
    ak::InstallBackend(std::unique_ptr<ak::Backend>(backend));
    ak::Screen screen;
    screen.boundsSize = {540, 960};
    screen.scale = 2.0;
    // The screen is set before the window is made. At scale 2 its 540 by 960 points are 1080 by
    // 1920 pixels.
    ak::Screen::SetScreens({screen});
    auto window = std::make_shared<ak::Window>(ak::Rect{{0, 0}, {540, 960}});
    auto root = std::make_shared<ak::ViewController>();
    root->SetView(std::make_shared<ak::View>(ak::Rect{{0, 0}, {540, 960}}));
    window->SetRootViewController(root);
    ak::Presenter::Shared().AddWindow(window);
    window->MakeKeyAndVisible();
    // Like wait(), but turns the backend before each check. The web view lives on the UI side,
    // which the SDK's own pump does not turn.
    const auto uiWait = [&](const std::function<bool()>& done)
    {
        return wait([&] {
            backend->Turn();
            return done();
        });
    };
    // uiProperties is itself JSON text inside a JSON string, hence its escaped quotes, and
    // linkEmbeddable is the string "true", not a boolean.
    const std::string ad =
        R"({"type":"ad","adType":"banner","contentType":"inline-rich-media","richMediaStandard":"mraid",)"
        R"("adId":"mraid-1","linkEmbeddable":"true","uiProperties":"{\"animation\":\"none\"}",)"
        R"("content":"<script src=\"mraid.js\"></script><div>MRAID banner</div>"})";
    server.scriptCloudAnswers(Route::AdsAd, {{200, ad}});
    // There is no addPlacement() in this part: the placement is brought in by its rectangle, so
    // the ad is scripted on the line before.
    service.setPlacementRect("mraid", 0, 0, 640, 100);
    step(uiWait([&] { return service.getState("mraid") == hxn::Ads::Ready; }), "MRAID banner ready: its page loaded");
    // Two lookups can come back empty: the placement may be unknown, and the cast gives null when
    // its view is of another kind. The check below handles both, and a view without a web view
    // too.
    auto* record = service.getImpl()->findPlacement("mraid");
    auto view = record ? std::dynamic_pointer_cast<hxn::ads::RichMediaView>(record->view) : nullptr;
    if (!view || !view->webView())
    {
        step(false, "the MRAID banner has a rich-media view");
        ak::RemoveBackend();
        return;
    }
    // A reference into the view; the shared pointer held in view keeps that object alive to the
    // end of the function.
    hxn::ads::CRVWebViewController& banner = view->webView()->controller();
    // Runs a script in the banner's page and gives the result as text, which is why a boolean is
    // compared with "true".
    const auto page = [&](const std::string& script) { return banner.webView().EvaluateJavaScript(script); };
    // The frame in whole points; fractions are cut off, not rounded.
    const auto frame = [&]
    {
        const ak::Rect f = banner.GetView()->Frame();
        return std::to_string(int(f.size.width)) + "x" + std::to_string(int(f.size.height)) + " points at (" +
               std::to_string(int(f.origin.x)) + ", " + std::to_string(int(f.origin.y)) + ")";
    };
    step(service.show("mraid") && page("mraid.isViewable()") == "true",
         "shown: the page reads state " + page("mraid.getState()") + ", viewable " + page("mraid.isViewable()") +
             ", " + frame());
    // The page's video plays in the video player over the game: ten virtual seconds, the headless player's
    // length of a video.
    const size_t videosTracked = server.cloudRequests(Route::AdsTrackVideo).size();
    // The count of track/video calls is taken just before this, because the rewarded videos shown
    // earlier have already sent some to the same server.
    page("mraid.playVideo('https://cdn.example.org/banner-video.mp4')");
    step(banner.videoPlayer() != nullptr, "mraid.playVideo(): the video player presents the page's video over the game");
    for (int i = 0; i < 110; ++i)
    {
        // The same pacing as in rewardedVideo(): eleven virtual seconds for a ten-second video,
        // with 10 ms of real time per step for the network.
        backend->AdvanceTime(0.1);
        backend->Turn();
        hxn::Services::pumpUntil([] { return false; }, 10);
    }
    // Exactly one call more than before the video, and the placement has to be Visible again, not
    // Closed.
    step(uiWait([&] { return server.cloudRequests(Route::AdsTrackVideo).size() == videosTracked + 1 &&
                             service.getState("mraid") == hxn::Ads::Visible; }),
         "the page's video played to its end: track/video sent, the banner back on screen");
    // From a banner at x = 0 the offset of -50 would put the left edge off the screen. With
    // allowOffscreen false the view is moved back, so its frame must start at x = 0.
    page("mraid.setResizeProperties({width: 300, height: 250, offsetX: -50, offsetY: -20, allowOffscreen: false});"
         "mraid.resize()");
    step(page("mraid.getState()") == "resized" && banner.GetView()->Frame().origin.x == 0,
         "mraid.resize() to 300x250 at offset (-50, -20): state " + page("mraid.getState()") + ", kept on screen at " +
             frame());
    // Expands straight from the resized state, without going back to the default one.
    page("mraid.expand()");
    step(page("mraid.getState()") == "expanded", "mraid.expand(): state " + page("mraid.getState()") + ", " + frame());
    page("mraid.open('https://example.org/offer')");
    // A script run by page() does not count as a tap, so the page may not open anything and there
    // must be no browser.
    step(service.getImpl()->getBrowser() == nullptr, "mraid.open() without a tap: refused, nothing opened");
    // The same command, this time run as part of a tap on the banner, which is what permits it.
    banner.tap("mraid.open('https://example.org/offer')");
    const auto* browser = service.getImpl()->getBrowser();
    step(browser && browser->getUrl() == "https://example.org/offer",
         "mraid.open() after a tap: the in-app browser loads " + (browser ? browser->getUrl() : std::string("nothing")));
    // browser points to const, so the controller is reached through a new lookup. closeTapped()
    // acts as the person's tap on the close button.
    if (browser)
        service.getImpl()->getBrowser()->controller().closeTapped();
    // 0.8 virtual seconds for the browser to leave the screen before the page sends its next
    // command.
    for (int i = 0; i < 4; ++i)
    {
        backend->AdvanceTime(0.2);
        backend->Turn();
    }
    page("mraid.close()");
    step(uiWait([&] { return service.getState("mraid") == hxn::Ads::Closed; }),
         "mraid.close() collapses the expanded banner and it leaves the screen");
    // The same order as in rewardedVideo(): the window is released first, the backend last.
    ak::Presenter::Shared().ResetForTests();
    ak::Application::Shared().SetKeyWindow(nullptr);
    ak::RemoveBackend();
}

// One session and one Ads service carry all four parts. The image banner is handled here; the
// rewarded video, the network placement and the MRAID banner follow in their own functions, and
// the state handler set here reports on them as well.
void ads(testserver::TestServer& server)
{
    using Route = testserver::TestServer::CloudRoute;
    // The cache lies inside the scratch folder, so main() deletes it with the rest. It is set
    // before the Ads service is created.
    io::setCacheRoot(io::getAppDataRoot() + "/cache/");
    auto session = registeredSession(server);
    // 8 bytes of PNG signature and 120 of filler: the renderer must be given 128 bytes as
    // image/png. The filler is no real picture, and the renderer below looks at type and size
    // alone.
    server.addAsset("banner.png", std::string("\x89PNG\r\n\x1a\n", 8) + std::string(120, 'p'));
    // trackingLinks is a JSON object written as text inside a JSON string, so its quotes are
    // escaped once more.
    const std::string ad = R"({"type":"ad","adType":"banner","contentType":"image","adId":"ad-1","linkId":"link-1",)"
                           R"("content":")" + server.httpsUrl("/cdn/banner.png") + R"(","trackingLinks":"{\"impression\":[\")" +
                           server.httpUrl("/thirdparty/impression") + R"(\"]}"})";
    // The same ad twice: one for the first load, one for the refresh.
    server.scriptCloudAnswers(Route::AdsAd, {{200, ad}, {200, ad}});
    hxn::Ads service(session);
    // Indexed by the state's value, so the texts must stay in the order of Ads::State.
    const char* const names[] = {"Closed", "Visible", "Expanded", "Ready", "NotReady"};
    service.setHandler([&](const std::string& p, hxn::Ads::State s) { step(true, p + " is " + names[s]); });
    int rendered = 0;
    service.startSession();
    service.addPlacementWithRenderer(
        "banner",
        [&](const std::string& p, const std::string& type, const std::vector<uint8_t>& bytes)
        {
            ++rendered;
            step(type == "image/png", p + " drawn by the game: " + type + ", " + std::to_string(bytes.size()) + " bytes");
            return true;
        });
    step(wait([&] { return service.getState("banner") == hxn::Ads::Ready; }), "banner ready after one \"ad\" request");
    const auto count = [&](Route route) { return server.cloudRequests(route).size(); };
    // Events 0 and 1 together must lead to three requests: track/image, track/link and the third
    // party's impression call.
    service.trackEvent("banner", 0);
    service.trackEvent("banner", 1);
    const bool tracked = wait([&] { return count(Route::AdsTrackImage) == 1 && count(Route::AdsTrackLink) == 1 &&
                                           server.requests("/thirdparty/impression").size() == 1; });
    const auto impressions = server.requests("/thirdparty/impression");
    step(tracked, "tracking calls: track/image, track/link and the impression GET with User-Agent \"" +
                      (impressions.empty() ? std::string() : impressions[0].header("User-Agent")) + "\"");
    service.refresh("banner");
    // The placement is Ready before the refresh too, so the state alone would prove nothing; the
    // second call of the renderer shows that the new ad has arrived.
    step(wait([&] { return rendered == 2 && service.getState("banner") == hxn::Ads::Ready; }),
         "refreshed: " + std::to_string(count(Route::AdsAd)) + " \"ad\" requests, the new ad drawn");
    rewardedVideo(server, service);
    // step() is local to this file, so it is passed as a function pointer to the scenario in
    // AdsNetworkDemo.cpp.
    networkPlacementScenario(service, server, &step);
    mraidBanner(server, service);
}

// Two players matched in a lobby exchange messages through the flow router.
void flow(testserver::TestServer& server)
{
    testserver::FlowRouter router;
    router.start();
    // Needs a router that is already started; flow() removes these routes again before it stops
    // the router.
    testserver::installFlowRoutes(server, router);
    // One player's objects and answers. flowId is empty until the lobby answers and then holds the
    // flow's id, or an empty string when the match failed.
    struct Player
    {
        std::shared_ptr<hxn::Session> session;
        std::unique_ptr<hxn::OnlineMatchmaker> matchmaker;
        std::unique_ptr<hxn::Flow> flow;
        std::optional<std::string> flowId;
        std::optional<int> joined;
        std::vector<std::string> heard;
    } players[2];
    for (Player& p : players)
    {
        p.session = registeredSession(server);
        // The router must know which account a token belongs to before the player connects with it
        // further down.
        router.addAccount(p.session->getAccessTokenString(), p.session->getAccountId());
        p.matchmaker = std::make_unique<hxn::OnlineMatchmaker>(p.session);
    }
    // Both players join before anything is waited for. Waiting after the first would stall,
    // because a match needs the second.
    for (Player& p : players)
        p.matchmaker->joinLobby("L", 10,
                                [&p](const hxn::OnlineMatchmaker::Response& r, const std::vector<std::string>&,
                                     const std::string& id) { p.flowId = r.code == 0 ? id : std::string(); });
    // Tests whether both answers are there, not what they hold, so a failed match ends the wait as
    // well.
    const bool matched = wait([&] { return players[0].flowId && players[1].flowId; });
    // matched comes first, since the ids may be read only when both are set. The two players must
    // have been given the same flow.
    step(matched && !players[0].flowId->empty() && players[0].flowId == players[1].flowId,
         "matched in lobby L, flow " + players[0].flowId.value_or("none"));
    if (!matched || players[0].flowId->empty())
        return;
    for (Player& p : players)
    {
        p.flow = std::make_unique<hxn::Flow>(p.session);
        // Set before join(), so that a handler is in place for the very first message.
        p.flow->setDataHandler([&p](const std::vector<uint8_t>& bytes) {
            p.heard.emplace_back(bytes.begin(), bytes.end());
            std::printf("     %s hears \"%s\"\n", p.session->getAccountId().c_str(), p.heard.back().c_str());
        });
        p.flow->join(*p.flowId, [&p](const hxn::Flow::Response& r) { p.joined = r.code; });
        // Each check moves the uptime on by 100 ms, the clock that the connection's timers follow.
        const bool done = wait([&] {
            lang::advanceUptime(100);
            return p.joined.has_value();
        });
        step(done && p.joined == 0, p.session->getAccountId() + " connected to the flow");
    }
    // Both are connected once the second one's arrival has been announced.
    wait([&] {
        lang::advanceUptime(100);
        return router.acceptedCount() == 2;
    });
    // The first index is the player, the second the round: lines[1][0] is "hi there".
    const std::string lines[2][2] = {{"hello", "ready?"}, {"hi there", "go!"}};
    for (int round = 0; round < 2; ++round)
        for (int i = 0; i < 2; ++i)
        {
            const std::string& text = lines[i][round];
            std::printf("     %s says \"%s\"\n", players[i].session->getAccountId().c_str(), text.c_str());
            players[i].flow->send(std::vector<uint8_t>(text.begin(), text.end()));
            // Nobody speaks again until the other player has heard this message. After round 0
            // each list must hold one entry and after round 1 two, which makes the order of the
            // conversation the same on every run.
            wait([&] {
                lang::advanceUptime(100);
                return players[1 - i].heard.size() == size_t(round + 1);
            });
        }
    // Crosswise: player 0 must hold player 1's lines and the other way round.
    step(players[0].heard == std::vector<std::string>{"hi there", "go!"} &&
             players[1].heard == std::vector<std::string>{"hello", "ready?"},
         "each player heard the other's two messages, in order");
    // Each flow goes before its matchmaker; the sessions stay until players leaves scope.
    for (Player& p : players)
    {
        p.flow.reset();
        p.matchmaker.reset();
    }
    // Some of the objects released above are deleted later by the dispatcher. Those deletions are
    // waited for while the routes and the router still exist.
    hxn::TaskDispatcher::waitForDeferredDeletions();
    testserver::removeFlowRoutes(server);
    router.stop();
}

int main(int argc, char** argv)
{
    // A wrong number of arguments gives an empty name, which matches no scenario and so ends in
    // the usage line and exit code 2.
    const char* scenario = argc == 2 ? argv[1] : "";
    // The purchase needs no server; the wallet half then runs like the other scenarios.
    if (std::strcmp(scenario, "payment") == 0 && runPaymentScenario() != 0)
        return 1;
    // "payment" leads to wallet(), its online half; the offline half has already run by then. The
    // names are repeated in the usage line below, so a new scenario has to be added in both
    // places.
    const std::map<std::string, void (*)(testserver::TestServer&)> scenarios = {
        {"migration", &migration}, {"configuration", &configuration}, {"assets", &assets},
        {"storage", &storage},     {"leaderboard", &leaderboard},     {"mailbox", &mailbox},
        {"payment", &wallet},      {"ads", &ads},                     {"flow", &flow}};
    auto it = scenarios.find(scenario);
    if (it == scenarios.end())
    {
        std::fprintf(stderr, "usage: %s migration|configuration|assets|storage|leaderboard|mailbox|flow|payment|ads\n",
                     argv[0]);
        return 2;
    }
    // A writable array, because mkdtemp() puts the final name in place of the X characters.
    char scratch[] = "/tmp/torvo-clouddemo-XXXXXX";
    if (!::mkdtemp(scratch))
        return 1;
    // After the offline payment half this also replaces the root that was set there, whose folder
    // is deleted by now.
    io::setAppDataRoot(scratch);
    {
        // The block ends the server's life before the scratch folder is deleted.
        testserver::TestServer server;
        server.start();
        // The fake cloud's certificate comes from its own authority, so the client has to be told
        // about it before the first HTTPS request or the connections would be refused.
        net::setCaFile(server.caFile());
        // Sends the migration's graph requests to the fake cloud instead of their usual endpoint.
        hxn::IdentityToSessionMigration::setGraphEndpoint(server.httpsUrl(""));
        std::printf("fake cloud at %s, scenario %s\n", server.httpsUrl("").c_str(), scenario);
        it->second(server);
        // The predicate holds at once and the timeout is zero: a last brief pump after the
        // scenario's objects are gone and while the server still runs.
        hxn::Services::pumpUntil([] { return true; }, 0);
        server.stop();
    }
    std::error_code ignored;
    // This overload reports through the error code instead of throwing, so a folder that cannot be
    // removed does not change the result.
    std::filesystem::remove_all(scratch, ignored);
    std::printf("%s\n", g_failures == 0 ? "all steps ok" : "some steps failed");
    // 1 for failed steps, as for a missing scratch folder or a failed offline purchase; 2 is kept
    // for wrong usage.
    return g_failures == 0 ? 0 : 1;
}
