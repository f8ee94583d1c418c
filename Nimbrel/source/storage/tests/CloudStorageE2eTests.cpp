// The cloud key-value storage against the fake cloud over HTTPS: values decoded by the server's own
// liblzma decoder, versioned writes and their conflicts, reads of several accounts, hostile stored values.
#include "Nimbrel/source/core/Lzma.h"
#include "Nimbrel/source/session/Session.h"
#include "Nimbrel/source/storage/Storage.h"
#include "Nimbrel/source/storage/StorageFormats.h"
#include "Nimbrel/source/tests/RoadTestSupport.h"
#include "Vortel/modules/net/tests/NetTestSupport.h"
#include "Vortel/modules/util/BaseN.h"
#include "Vortel/modules/util/Json.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace
{

using Route = testserver::TestServer::CloudRoute;
using roadtest::pumpUntil;
using hxn::Storage;

// Collects what one storage call reports. The callbacks it hands out capture this, so the object
// must stay alive at the same address until the call has reported or can no longer do so; a copy
// taken earlier would receive nothing.
struct Outcome
{
    std::optional<std::string> key;
    std::optional<std::string> value;
    std::optional<Storage::AccountValues> values;
    std::optional<int> error;
    // Success leaves key without error, failure sets both, so a test has to look at error to tell
    // them apart.
    bool done() const { return key || error; }
    Storage::SetSuccessCallback setSuccess()
    {
        return [this](const std::string& k) { key = k; };
    }
    Storage::GetSuccessCallback getSuccess()
    {
        return [this](const std::string& k, const std::string& v)
        {
            key = k;
            value = v;
        };
    }
    Storage::GetFromAccountsSuccessCallback accountsSuccess()
    {
        return [this](const std::string& k, const Storage::AccountValues& v)
        {
            key = k;
            values = v;
        };
    }
    Storage::ErrorCallback failure()
    {
        return [this](const std::string& k, Storage::ErrorCode code)
        {
            key = k;
            error = int(code);
        };
    }
};

// The form fields of a write as the server received them.
std::map<std::string, std::string> fields(const testserver::Request& request)
{
    // Splits the body at '&' and decodes the values, not the names: "key=%5Bmy%5D" is entered as
    // "key" with "[my]". A repeated name keeps its last value.
    std::map<std::string, std::string> out;
    size_t start = 0;
    while (start < request.body.size())
    {
        size_t end = request.body.find('&', start);
        if (end == std::string::npos)
            end = request.body.size();
        const std::string pair = request.body.substr(start, end - start);
        const size_t eq = pair.find('=');
        std::string value = pair.substr(eq + 1);
        std::string decoded;
        for (size_t i = 0; i < value.size(); ++i)
            if (value[i] == '%' && i + 2 < value.size())
            {
                // The bound i + 2 < size still admits an escape that ends the value: in "%41" i is
                // 0 and 2 < 3. Adding 2 here and 1 in the loop header steps over the whole escape.
                decoded += char(std::stoi(value.substr(i + 1, 2), nullptr, 16));
                i += 2;
            }
            else
                decoded += value[i] == '+' ? ' ' : value[i];
        out[pair.substr(0, eq)] = decoded;
        start = end + 1;
    }
    return out;
}

// Gives each test a freshly registered player and a Storage on that session, talking to the server
// that nettest::server() hands out. Because that server is reached by reference and outlives a
// single fixture, routes and recorded requests are reset here; the request counts in the tests
// rely on it. The set and get helpers block by pumping until the call has reported, so tests read
// as straight sequences.
class CloudStorageE2eTest : public roadtest::ScratchTest
{
protected:
    void SetUp() override
    {
        ScratchTest::SetUp();
        // Scripted routes and old requests go before the session registers, so nothing left over
        // can answer the registration or be counted by the test.
        server().resetServiceRoutes();
        server().clearRequests();
        session = std::make_shared<hxn::Session>(roadtest::parametersFor(server().httpsUrl("")));
        // Both callbacks set the flag, so it says only that registration has ended; the account id
        // check below is what catches a failed one.
        bool registered = false;
        session->registerPlayer([&] { registered = true; }, [&](hxn::Session::ErrorCode) { registered = true; });
        ASSERT_TRUE(pumpUntil([&] { return registered; }));
        ASSERT_FALSE(session->getAccountId().empty());
        storage = std::make_unique<Storage>(session);
    }
    void TearDown() override
    {
        // The storage goes before the session it works on, and the token is copied while the
        // session still exists. The log is searched after both are gone, so messages written
        // during their destruction are covered too.
        storage.reset();
        const std::string token = session ? session->getAccessTokenString() : std::string();
        session.reset();
        // No log message may contain the access token. The empty case needs its own test because
        // find("") matches every string at position 0.
        for (const auto& entry : log.entries())
            EXPECT_TRUE(token.empty() || entry.message.find(token) == std::string::npos) << entry.message;
        server().releaseStalls();
        server().resetServiceRoutes();
        ScratchTest::TearDown();
    }
    static testserver::TestServer& server() { return nettest::server(); }
    static Outcome run(const std::function<void(Outcome&)>& start) { return roadtest::runToOutcome<Outcome>(start); }
    // Without a resolver argument the storage gets an empty std::function, which is how the tests
    // ask for a conflict that nobody resolves.
    Outcome set(const std::string& key, const std::string& value, Storage::ResolveConflictCallback resolve = {},
                int32_t mode = Storage::SDKv2)
    {
        return run([&](Outcome& o) { storage->set(key, value, o.setSuccess(), o.failure(), resolve, mode); });
    }
    Outcome get(const std::string& key)
    {
        return run([&](Outcome& o) { storage->get(key, o.getSuccess(), o.failure()); });
    }
    std::string player() const { return session->getAccountId(); }

    roadtest::LogRecorder log;
    std::shared_ptr<hxn::Session> session;
    std::unique_ptr<Storage> storage;
};

TEST_F(CloudStorageE2eTest, SDKv2RoundTripWithTheEscapedKeyOnTheWire)
{
    // A long run that compresses well, ended by a two-byte UTF-8 character, so bytes above 0x7F
    // also have to survive compression and transport.
    const std::string value = "progress: " + std::string(3000, 'p') + " \xC3\xA9";
    const Outcome written = set("level_1", value);
    ASSERT_EQ(written.key, std::optional<std::string>("level_1")) << written.error.value_or(-1);
    EXPECT_FALSE(written.error);
    EXPECT_TRUE(server().verifierFaults().empty());
    const auto writes = server().cloudRequests(Route::StorageWrite);
    ASSERT_EQ(writes.size(), 1u);
    const auto first = fields(writes[0]);
    // Only the caller's part is escaped: "_" is 0x5F and becomes "_5F", while the brackets and
    // slashes of the prefix stay as they are.
    EXPECT_EQ(first.at("key"), "[my]/[client]/level_5F1");
    EXPECT_EQ(first.at("encoding"), "SDKv2");
    EXPECT_EQ(first.at("hash"), "") << "a first write";
    EXPECT_EQ(first.at("force"), "false");
    EXPECT_EQ(server().storedValue(player(), "[my]/[client]/level_5F1"), value) << "liblzma read it";

    // The callback returns the caller's key and the decoded value, while the request carries the
    // service key.
    const Outcome read = get("level_1");
    EXPECT_EQ(read.value, std::optional<std::string>(value));
    EXPECT_EQ(server().cloudRequests(Route::StorageRead).back().param("key"), "[my]/[client]/level_5F1");

    // The next write carries the hash the last answer stored; SDKv1 sends the value as it is.
    ASSERT_FALSE(set("level_1", "raw value", {}, Storage::SDKv1).error);
    const auto second = fields(server().cloudRequests(Route::StorageWrite).back());
    EXPECT_FALSE(second.at("hash").empty());
    EXPECT_EQ(second.at("encoding"), "SDKv1");
    EXPECT_EQ(second.at("value"), "raw value");
    // The same key now holds an uncompressed value, so this read works only if the encoding in the
    // answer, not the client's default, chooses the decoder.
    EXPECT_EQ(get("level_1").value, std::optional<std::string>("raw value"));

    // Both bytes are negative as signed chars, -61 and -87, and each is escaped on its own with
    // eight digits.
    ASSERT_FALSE(set("\xC3\xA9", "accent").error);
    EXPECT_EQ(server().storedValue(player(), "[my]/[client]/_FFFFFFC3_FFFFFFA9"), "accent");
    // The fake cloud's answers here are the fuzz target's starting inputs.
    roadtest::writeAnswerCorpus(server().answers("/storage/"), "storage_answers", "round_trip");
}

TEST_F(CloudStorageE2eTest, AConflictIsResolvedOnceFromTheRemoteValueAndWrittenWithForce)
{
    const std::string serviceKey = "[my]/[client]/save";
    // The state is planted on the server directly, so the client has no hash for this key and its
    // write is refused as out of date.
    server().plantStoredState(player(), serviceKey, hxn::storage::encodeValue("remote", "SDKv2"), "SDKv2");
    // The refused write must leave both sides as they were: the next set meets the same conflict
    // and still finds "remote".
    EXPECT_EQ(set("save", "local").error, std::optional<int>(Storage::Conflict)) << "no resolver";

    std::vector<std::string> calls;
    const auto resolver = [&](const std::string& key, const std::string& local, const std::string& remote)
    {
        calls.push_back(key + "|" + local + "|" + remote);
        return local + "+" + remote;
    };
    // The write gets a 409, a read fetches "remote", the resolver returns "local+remote", and that
    // text is sent again with force. The caller sees one success under its own key.
    const Outcome resolved = set("save", "local", resolver);
    EXPECT_EQ(resolved.key, std::optional<std::string>("save"));
    EXPECT_FALSE(resolved.error);
    EXPECT_EQ(calls, std::vector<std::string>{"save|local|remote"});
    const auto forced = fields(server().cloudRequests(Route::StorageWrite).back());
    EXPECT_EQ(forced.at("force"), "true");
    EXPECT_EQ(server().storedValue(player(), serviceKey), "local+remote");

    // An endless 409: one resolution, then Conflict.
    calls.clear();
    server().scriptCloudAnswers(Route::StorageWrite, {{409, "{}", 0, false}, {409, "{}", 0, false}, {409, "{}", 0, false}});
    // The plain write and the forced one each take a 409. A client that resolved again after the
    // second would show up as a second entry in calls.
    EXPECT_EQ(set("save", "again", resolver).error, std::optional<int>(Storage::Conflict));
    EXPECT_EQ(calls.size(), 1u);

    // 409 then a read answered 404, and a resolver that keeps nothing: success and no more writes.
    const size_t writes = server().cloudRequests(Route::StorageWrite).size();
    // The 404 means there is no remote value to merge. The empty string from the resolver then
    // stops the sequence, so the refused write is the single one added to the count.
    server().scriptCloudAnswers(Route::StorageWrite, {{409, "{}", 0, false}});
    server().scriptCloudAnswers(Route::StorageRead, {{404, "{}", 0, false}});
    const Outcome dropped = set("save", "x", [](const std::string&, const std::string&, const std::string&)
                                { return std::string(); });
    EXPECT_FALSE(dropped.error);
    EXPECT_EQ(server().cloudRequests(Route::StorageWrite).size(), writes + 1);
    EXPECT_EQ(hxn::storage::readHash(hxn::storage::hashFileName(*session), serviceKey), "")
        << "the key's version hash is removed";
    // 409 then a read refused with 500.
    server().scriptCloudAnswers(Route::StorageWrite, {{409, "{}", 0, false}});
    server().scriptCloudAnswers(Route::StorageRead, {{500, "{}", 0, false}});
    // Unlike a 404, a 500 says nothing about the remote value, so the set ends with the error of
    // the read and not with Conflict.
    EXPECT_EQ(set("save", "y", resolver).error, std::optional<int>(Storage::RequestFailed));
}

// A conflict whose read finds nothing: the resolver's value goes with force, once.
TEST_F(CloudStorageE2eTest, AConflictOverAKeyTheReadDoesNotFindWritesTheResolvedValueOnce)
{
    const std::string serviceKey = "[my]/[client]/save";
    std::vector<std::string> calls;
    const auto resolver = [&](const std::string& key, const std::string& local, const std::string& remote)
    {
        calls.push_back(key + "|" + local + "|" + remote);
        return local + "+" + remote;
    };
    // 409, a read answered 404 and a resolver that keeps a value: that value goes with force, and a 409 on
    // it is a Conflict without a second resolution.
    server().scriptCloudAnswers(Route::StorageWrite, {{409, "{}", 0, false}});
    server().scriptCloudAnswers(Route::StorageRead, {{404, "{}", 0, false}});
    // The error codes run from 0 to 5, so -1 can only mean that no error was reported, and a
    // failing run prints the real code.
    EXPECT_EQ(set("save", "kept", resolver).error.value_or(-1), -1);
    // Nothing follows the second bar because a key the read does not find reaches the resolver as
    // an empty remote value.
    EXPECT_EQ(calls, std::vector<std::string>{"save|kept|"});
    EXPECT_EQ(fields(server().cloudRequests(Route::StorageWrite).back()).at("force"), "true");
    // Only one 409 was scripted, so the fake cloud handles the forced write itself and stores
    // "kept" + "+" + "".
    EXPECT_EQ(server().storedValue(player(), serviceKey), "kept+");
    calls.clear();
    // Two refusals this time: the first is for the plain write, the second for the forced one.
    server().scriptCloudAnswers(Route::StorageWrite, {{409, "{}", 0, false}, {409, "{}", 0, false}});
    server().scriptCloudAnswers(Route::StorageRead, {{404, "{}", 0, false}});
    EXPECT_EQ(set("save", "twice", resolver).error, std::optional<int>(Storage::Conflict));
    EXPECT_EQ(calls.size(), 1u);
}

TEST_F(CloudStorageE2eTest, GetFromAccountsReadsTheAccountsThatHoldTheKey)
{
    const std::string serviceKey = "[my]/[client]/level_5F1";
    // One account holds a compressed value and the other a plain one, so a single query has to
    // decode each by its own encoding. The third account asked for holds nothing.
    server().plantStoredState("player-a", serviceKey, hxn::storage::encodeValue("A", "SDKv2"), "SDKv2");
    server().plantStoredState("player-b", serviceKey, "B", "SDKv1");
    const Outcome read = run([&](Outcome& o)
                             { storage->getFromAccounts({"player-b", "player-a", "player-none"}, "level_1",
                                                        o.accountsSuccess(), o.failure()); });
    ASSERT_TRUE(read.values) << read.error.value_or(-1);
    // An account without the key is left out of the result and is no error. The map orders by
    // account id, so the order of the request does not show here, whereas the body checked next
    // keeps it.
    EXPECT_EQ(*read.values, (Storage::AccountValues{{"player-a", "A"}, {"player-b", "B"}}));
    const util::JSON body = util::JSON::parse(server().cloudRequests(Route::StorageQuery).back().body);
    EXPECT_EQ(body.toString(false),
              R"({"accountIds":["player-b","player-a","player-none"],"keys":["[my]/[client]/level_5F1"]})");
    EXPECT_TRUE(log.has("", "getFromAccounts: accountIds size : 3"));

    // A genuine 64 MiB value of another account is above the storage's cap: refused, no partial result.
    server().plantStoredState("player-c", serviceKey,
                              util::BaseN<3, 4>::encode(hxn::compressLzma(std::string(size_t(64) << 20, 'z'))),
                              "SDKv2");
    // 64 MiB is 67108864 bytes against the default cap of 16777216. The stream itself is well
    // formed, so the stated length is the sole ground for refusal, and the good value of
    // "player-a" in the same query must not be delivered either.
    const Outcome bomb = run([&](Outcome& o)
                             { storage->getFromAccounts({"player-a", "player-c"}, "level_1", o.accountsSuccess(),
                                                        o.failure()); });
    EXPECT_EQ(bomb.error, std::optional<int>(Storage::InvalidResponse));
    EXPECT_FALSE(bomb.values);
    roadtest::writeAnswerCorpus(server().answers("/storage/"), "storage_answers", "query");
}

TEST_F(CloudStorageE2eTest, HostileStoredValuesAndRefusalsGiveTheirCodes)
{
    // 13 bytes that state 2^40 bytes: refused before anything is allocated; the hash is stored all the same.
    std::string container("\x5D\x00\x40\x00\x00", 5);
    // Appends 2^40 as eight little-endian bytes: only i = 5 gives 1, the others give 0. With the
    // five bytes before them that makes 13, just enough to pass the header size check and reach
    // the one on the stated length.
    for (int i = 0; i < 8; ++i)
        container += char(((uint64_t(1) << 40) >> (8 * i)) & 0xFF);
    server().plantStoredState(player(), "[my]/[client]/bomb", util::BaseN<3, 4>::encode(container), "SDKv2");
    EXPECT_EQ(get("bomb").error, std::optional<int>(Storage::InvalidResponse));
    // A value that cannot be decoded still has a version. Keeping its hash lets a later write name
    // the version the server holds.
    EXPECT_EQ(hxn::storage::readHash(hxn::storage::hashFileName(*session), "[my]/[client]/bomb"),
              server().storedHash(player(), "[my]/[client]/bomb"));

    EXPECT_EQ(get("absent").error, std::optional<int>(Storage::NotFound));
    struct Case
    {
        testserver::TestServer::CloudAnswer answer;
        int code;
    };
    // The "[]" row is valid JSON of the wrong length, which raises code -2 and so InvalidResponse.
    // The last row also has status 200 but expects RequestFailed, so its final flag makes the
    // difference.
    const Case cases[] = {
        {{400, "{}", 0, false}, Storage::InvalidParameters}, {{401, "{}", 0, false}, Storage::RequestFailed},
        {{403, "{}", 0, false}, Storage::RequestFailed},     {{503, "{}", 0, false}, Storage::RequestFailed},
        {{200, "[]", 0, false}, Storage::InvalidResponse},   {{200, "", 0, true}, Storage::RequestFailed},
    };
    for (const Case& c : cases)
    {
        // A 401 is followed by one renewal and one resend, which is refused too.
        std::vector<testserver::TestServer::CloudAnswer> answers(c.answer.status == 401 ? 2 : 1, c.answer);
        server().scriptCloudAnswers(Route::StorageWrite, answers);
        EXPECT_EQ(set("k", "v").error, std::optional<int>(c.code)) << c.answer.status;
    }

    // Refused before any request, on a later pump.
    const size_t sent = server().cloudRequests(Route::StorageWrite).size();
    // The empty value and the empty key are refused separately, each with the other argument
    // valid.
    EXPECT_EQ(set("k", "").error, std::optional<int>(Storage::InvalidParameters));
    EXPECT_EQ(set("", "v").error, std::optional<int>(Storage::InvalidParameters));
    // The literal is split because "\x012" would be read as one hex escape. Escaped, this key
    // would be "a_12", the same as "a" followed by byte 0x12, so control bytes cannot be let
    // through.
    EXPECT_EQ(set(std::string("a\x01" "2", 3), "v").error, std::optional<int>(Storage::InvalidParameters));
    EXPECT_EQ(get(std::string("\x12", 1)).error, std::optional<int>(Storage::InvalidParameters));
    // A query over no accounts is refused as well, although its key is valid.
    EXPECT_EQ(run([&](Outcome& o) { storage->getFromAccounts({}, "k", o.accountsSuccess(), o.failure()); }).error,
              std::optional<int>(Storage::InvalidParameters));
    EXPECT_EQ(server().cloudRequests(Route::StorageWrite).size(), sent);
    // The fake cloud's answers here are the fuzz target's starting inputs.
    roadtest::writeAnswerCorpus(server().answers("/storage/"), "storage_answers", "hostile");
}

TEST_F(CloudStorageE2eTest, ARevokedTokenIsRenewedOnceAndDestructionSilencesARequestInFlight)
{
    server().revokeAccessTokens();
    const size_t refreshes = server().refreshCount();
    // The revoked token makes the first attempt fail. Renewal and resend happen inside the call,
    // so the test sees a plain success and a refresh count exactly one higher.
    const Outcome written = set("k", "v");
    EXPECT_FALSE(written.error) << written.error.value_or(-1);
    EXPECT_EQ(server().refreshCount(), refreshes + 1);

    server().scriptCloudAnswers(Route::StorageRead, {{200, R"([{"hash":"h","value":"v","encoding":"SDKv1"}])", 60000, false}});
    // Declared outside the call and kept to the end of the test, so a callback that wrongly fired
    // would write into a live object and be noticed.
    Outcome late;
    storage->get("k", late.getSuccess(), late.failure());
    // Waits until the server has received the read, so that the request is truly under way when
    // the storage is destroyed. SetUp cleared the list, hence exactly one.
    ASSERT_TRUE(pumpUntil([&] { return server().cloudRequests(Route::StorageRead).size() == 1; }));
    // Nothing is pumped between the release and the reset. Callbacks run on the game thread, so
    // the answer has no chance to be delivered before the storage is gone.
    server().releaseStalls();
    storage.reset();
    // The result is ignored because running out of time is the expected end: the pump only gives a
    // stray callback the opportunity to show itself.
    pumpUntil([&] { return late.done(); }, 500);
    EXPECT_FALSE(late.done());
}

} // namespace
