// The voucher wallet against the fake cloud of the local test server, over HTTPS, with a session that
// registered there: the state and consume answers and their failures, the timed resend of an unsettled
// consume, the recovery record, and completions that outlive the wallet.
#include "Nimbrel/source/wallet/Wallet.h"
#include "Nimbrel/source/core/Exception.h"
#include "Nimbrel/source/session/Session.h"
#include "Nimbrel/source/tests/RoadTestSupport.h"
#include "Vortel/modules/lang/EventProcessor.h"
#include "Vortel/modules/net/tests/NetTestSupport.h"
#include "Vortel/modules/util/Json.h"
#include "Vortel/modules/util/Registry.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace
{

using Route = testserver::TestServer::CloudRoute;
using Answer = testserver::TestServer::CloudAnswer;
using Voucher = hxn::Payment::Voucher;
using roadtest::pumpUntil;
using util::JSON;

// v1 carries every optional member, with an upper-case source word and a clientData member under
// an empty key. v2 has none of them, so it reads as source type Other with an empty source id.
constexpr const char* kTwoVouchers =
    R"([{"id":"v1","productId":"gem","consumable":true,"clientData":{"a":"x","b":2,"":3},
         "sourceType":"PURCHASE","sourceId":"p-1"},
        {"id":"v2","productId":"sword","consumable":false}])";

// Collects what the callbacks of one request delivered. A success fills vouchers, a failure fills
// code and message, and while neither is set nothing has been reported yet.
struct Outcome
{
    std::optional<hxn::Wallet::VoucherList> vouchers;
    std::string consumedId;
    std::optional<int> code;
    std::string message;
    // Counts callbacks rather than noting that one came, so a test can tell a request reported
    // twice from one reported once.
    int calls = 0;
    // Tests whether the optionals are set, not what they hold: a success with an empty list is
    // done, and so would be an error code of 0.
    bool done() const { return vouchers || code; }
};

// Passes pumped time on the game thread in frames of 0.1 s.
void passSeconds(float seconds)
{
    // Adding 0.5 rounds to the nearest frame count before the cast cuts the fraction: 31 s gives
    // 310.5 and so 310 frames. Without it a float product just under a whole number would lose a
    // frame.
    for (int i = 0; i < int(seconds * 10.0f + 0.5f); ++i)
        lang::event::EventProcessor::updateDefault(0.1f);
}

// Reads the record straight from the registry instead of through a wallet, so tests can compare
// its exact shape, version included. The result is a copy, usable after the accessor is gone; a
// missing record gives a default JSON value.
JSON recoveryRecord()
{
    util::RegistryAccessor accessor;
    const JSON* area = accessor.registry().tryGetObject("com.tazel.wallet");
    const JSON* record = area ? area->tryGetObject("recovery") : nullptr;
    return record ? *record : JSON();
}

// Plants record shapes that the wallet itself does not write, such as another version or a number
// among the ids.
void setRecoveryRecord(const JSON& record)
{
    util::RegistryAccessor accessor;
    JSON& root = accessor.registry();
    if (root.type() != JSON::Type::Object)
        root = JSON(JSON::object_type{});
    // The whole area is replaced, so nothing from an earlier record is left beside the planted
    // one.
    root["com.tazel.wallet"] = JSON(JSON::object_type{});
    root["com.tazel.wallet"]["recovery"] = record;
}

TEST(Voucher, ClientDataSourceTypesAndCopies)
{
    const Voucher v("v1", "gem", true, R"({"a":"x","b":2.5,"c":{"d":[1]},"":"gone"})", Voucher::Reward, "r-7");
    EXPECT_EQ(v.getId(), "v1");
    EXPECT_EQ(v.getProductId(), "gem");
    EXPECT_TRUE(v.isConsumable());
    EXPECT_EQ(v.getSourceType(), Voucher::Reward);
    EXPECT_EQ(v.getSourceId(), "r-7");
    // Strings come out bare, while other values come out as their JSON text: 2.5 becomes "2.5" and
    // the nested object becomes {"d":[1]}. The member with the empty key has no entry in the map.
    const Voucher::ClientData expected{{"a", "x"}, {"b", "2.5"}, {"c", R"({"d":[1]})"}};
    EXPECT_EQ(v.getClientData(), expected);
    // The member with an empty key stays in the text.
    EXPECT_NE(v.getClientDataJson().find("gone"), std::string::npos);

    Voucher copy(v);
    EXPECT_EQ(copy.getClientData(), expected);
    Voucher other("v2", "sword", false, "", Voucher::Other, "");
    EXPECT_TRUE(other.getClientData().empty());
    // One side has client data and the other has none, so a swap that left any part behind would
    // show in the ids.
    other.swap(copy);
    EXPECT_EQ(other.getId(), "v1");
    EXPECT_EQ(copy.getId(), "v2");
    // Text that is valid JSON but not an object gives an empty map, whereas broken text already
    // throws while the voucher is being constructed.
    EXPECT_TRUE(Voucher("v3", "p", true, "[1,2]", 0, "").getClientData().empty());
    EXPECT_THROW(Voucher("v4", "p", true, "{broken", 0, ""), JSON::JSONException);

    struct Word
    {
        const char* word;
        Voucher::SourceType type;
    };
    // Matching ignores case, and a word outside the known ones, the empty one included, gives
    // Other instead of an error. A new kind of source in an answer therefore does not make the
    // list fail.
    for (const Word& w : {Word{"purchase", Voucher::Purchase}, Word{"PURCHASE", Voucher::Purchase},
                          Word{"Reward", Voucher::Reward}, Word{"donation", Voucher::Donation},
                          Word{"CoDeS", Voucher::Codes}, Word{"gift", Voucher::Other}, Word{"", Voucher::Other}})
        EXPECT_EQ(Voucher::sourceTypeFromString(w.word), w.type) << w.word;
    EXPECT_EQ(Voucher::sourceTypeToString(Voucher::Codes), "codes");
    // Numbers outside the enumeration, on either side, map to "other" as well, so the conversion
    // can be called with an unchecked int.
    EXPECT_EQ(Voucher::sourceTypeToString(7), "other");
    EXPECT_EQ(Voucher::sourceTypeToString(-1), "other");
}

// A voucher made from an answer's clientData object holds what util::JSON writes for it and the map that
// reading that text gives, whatever the members are.
TEST(Voucher, ClientDataObjectGivesTheWrittenTextAndItsMap)
{
    // Each text aims at a place where writing and rereading could differ: negative zero, a large
    // exponent, the smallest 64-bit integer, escapes and surrogate pairs, the empty key, and
    // nested or empty containers.
    const char* objects[] = {
        R"({})",
        R"({"tier":"3","amount":42})",
        R"({"a":1.5,"b":-0.0,"c":1e300,"d":true,"e":false,"f":null,"g":-9223372036854775808})",
        R"({"quote":"say \"hi\"\n","uni":"caf\u00e9 \ud83d\ude00","ctl":"\u0001"})",
        R"({"":"empty key","k":"v"})",
        R"({"nested":{"d":[1,{"x":"y"}]},"after":"z"})",
        R"({"list":[],"n":7})",
    };
    for (const char* text : objects)
    {
        SCOPED_TRACE(text);
        const JSON object = JSON::parse(text);
        const Voucher fromObject("v", "p", true, &object, Voucher::Other, "");
        EXPECT_EQ(fromObject.getClientDataJson(), object.toString(false));
        // The voucher built from text serves as the reference: the constructor that takes the
        // object must end with the same map as one that parses the written text.
        const Voucher fromText("v", "p", true, object.toString(false), Voucher::Other, "");
        EXPECT_EQ(fromObject.getClientData(), fromText.getClientData());
    }
}

TEST(Voucher, ArrayReadingSkipsAndFails)
{
    // Only "a" and "b" survive: the others have a numeric id, are not an object, have no id, or
    // are pending. In "a" the sourceType and clientData are of the wrong kind, which findMembers
    // treats as absent, hence Other and an empty text below.
    const JSON array = JSON::parse(
        R"([{"id":"a","productId":"p","consumable":true,"sourceType":3,"clientData":"x"},
            {"id":7,"productId":"p","consumable":true}, "v", {"productId":"p","consumable":true},
            {"id":"pending","productId":"p","consumable":true},
            {"id":"b","productId":"q","consumable":false,"sourceId":"s"}])");
    hxn::Wallet::VoucherList list;
    hxn::wallet::parseVouchers(array, {"pending"}, list);
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0].getSourceType(), Voucher::Other);
    EXPECT_EQ(list[0].getClientDataJson(), "");
    EXPECT_EQ(list[1].getSourceId(), "s");

    // A voucher without "consumable" fails; the ones before it stay.
    list.clear();
    // "a" is written before "b" fails on its missing "consumable", and the cleanup in fillVouchers
    // cuts the list after the last complete voucher. parseVouchers lets the JSON error through as
    // it is; only readAnswer turns it into hxn::Exception.
    EXPECT_THROW(hxn::wallet::parseVouchers(
                     JSON::parse(R"([{"id":"a","productId":"p","consumable":true},{"id":"b","productId":"p"}])"),
                     {}, list),
                 JSON::KeyNotFound);
    EXPECT_EQ(list.size(), 1u);
}

// An answer read over a list that already holds vouchers (their maps made, nested clientData among them)
// gives the list that reading it into an empty one gives, for a longer, a shorter and a failing answer.
TEST(Voucher, AnswerReadOverAFullListGivesTheSameVouchers)
{
    // Flattens everything a voucher exposes into one line, the client data both as text and as
    // map, so a map left over from the voucher's earlier content shows up as a difference.
    const auto describe = [](const hxn::Wallet::VoucherList& list)
    {
        std::vector<std::string> out;
        for (const Voucher& v : list)
        {
            std::string line = v.getId() + "|" + v.getProductId() + "|" + (v.isConsumable() ? "c" : "n") + "|" +
                               std::to_string(v.getSourceType()) + "|" + v.getSourceId() + "|" +
                               v.getClientDataJson() + "|";
            for (const auto& [key, value] : v.getClientData())
                line += key + "=" + value + ";";
            out.push_back(line);
        }
        return out;
    };
    // Supplies the pending ids directly, which keeps these reads independent of the registry
    // record.
    const auto noPending = [] { return std::vector<std::string>{}; };
    const std::string first =
        R"({"vouchers":[{"id":"a","productId":"p","consumable":true,"clientData":{"k":{"deep":1}},"sourceType":"codes"},
                        {"id":"b","productId":"q","consumable":false,"clientData":{"tier":"2","n":3},"sourceId":"s"}]})";
    // Three vouchers over two: "c" takes the place of one that had clientData and a source type
    // and must lose both, "d" replaces the second, and "e" is appended.
    const std::string longer =
        R"({"vouchers":[{"id":"c","productId":"r","consumable":false},
                        {"id":"d","productId":"p","consumable":true,"clientData":{"only":"x"},"sourceType":"REWARD"},
                        {"id":"e","productId":"t","consumable":true,"clientData":{"k":[1,2]}}]})";
    // One voucher over two: the first is refilled and the second has to be erased.
    const std::string shorter = R"({"vouchers":[{"id":"f","productId":"u","consumable":true}]})";
    // "g" is written before "h" fails for want of "consumable", so one voucher remains whether the
    // list was empty or full before.
    const std::string failing =
        R"({"vouchers":[{"id":"g","productId":"v","consumable":true,"clientData":{"z":"1"}},{"id":"h","productId":"w"}]})";
    for (const std::string* answer : {&longer, &shorter, &failing})
    {
        hxn::Wallet::VoucherList fresh, refilled;
        hxn::wallet::readAnswer(first, noPending, refilled);
        ASSERT_EQ(refilled.size(), 2u);
        // Besides checking the first answer, these reads make sure the maps have been used before
        // the vouchers are refilled.
        EXPECT_EQ(refilled[0].getClientData().at("k"), R"({"deep":1})");
        EXPECT_EQ(refilled[1].getClientData().at("tier"), "2");
        if (answer == &failing)
        {
            EXPECT_THROW(hxn::wallet::readAnswer(*answer, noPending, fresh), hxn::Exception);
            EXPECT_THROW(hxn::wallet::readAnswer(*answer, noPending, refilled), hxn::Exception);
            ASSERT_EQ(fresh.size(), 1u);
        }
        else
        {
            EXPECT_TRUE(hxn::wallet::readAnswer(*answer, noPending, fresh));
            EXPECT_TRUE(hxn::wallet::readAnswer(*answer, noPending, refilled));
        }
        // Also compared after the failing answer: the vouchers kept from it must not depend on
        // what the list held before.
        EXPECT_EQ(describe(refilled), describe(fresh)) << *answer;
    }
}

// Gives each test its own service, session and wallet. The server is shared, so its routes are
// reset on both sides of a test and the recorded requests are cleared before it.
class WalletE2eTest : public roadtest::ScratchTest
{
protected:
    void SetUp() override
    {
        ScratchTest::SetUp();
        server().resetServiceRoutes();
        server().clearRequests();
        m_service = std::make_unique<roadtest::PlainService>();
        m_session = roadtest::registeredSession(server().httpsUrl(""));
        // A fatal failure here ends SetUp and googletest skips the test body, so no test runs with
        // a null session or wallet.
        ASSERT_TRUE(m_session);
        m_wallet = std::make_unique<hxn::Wallet>(m_session, "Simulator", m_service.get());
    }
    void TearDown() override
    {
        // The wallet goes first because it keeps only a plain pointer to the service and does not
        // own it.
        m_wallet.reset();
        m_service.reset();
        m_session.reset();
        server().releaseStalls();
        server().resetServiceRoutes();
        ScratchTest::TearDown();
    }
    static testserver::TestServer& server() { return nettest::server(); }

    // Starts the request with callbacks that fill the outcome; the outcome is never done inside the call.
    template <class Start> static void start(Outcome& o, Start startRequest)
    {
        // Offers all three callbacks, and the caller's lambda passes on the ones its request
        // takes. They refer to the outcome by reference, so it has to stay in place for as long as
        // a callback can still run.
        startRequest(
            [&o](const hxn::Wallet::VoucherList& list)
            {
                ++o.calls;
                o.vouchers = list;
            },
            [&o](const std::string& id, const hxn::Wallet::VoucherList& list)
            {
                ++o.calls;
                o.consumedId = id;
                o.vouchers = list;
            },
            [&o](int code, const std::string& message)
            {
                ++o.calls;
                o.code = code;
                o.message = message;
            });
        // Completions are posted to the service's queue, so even a request that fails early must
        // not report before the next pump.
        EXPECT_FALSE(o.done());
    }
    Outcome fetch()
    {
        Outcome o;
        start(o, [&](auto onFetch, auto, auto onError) { m_wallet->fetch(onFetch, onError); });
        // Completions arrive only while events are pumped. This is an EXPECT because googletest's
        // ASSERT macros return without a value and cannot be used in a function that returns one.
        EXPECT_TRUE(pumpUntil([&] { return o.done(); }));
        return o;
    }
    // Starts the consume without waiting, for tests in which the outcome stays open for a while or
    // is never reported.
    void startConsume(Outcome& o, const std::string& id)
    {
        start(o, [&](auto, auto onConsume, auto onError) { m_wallet->consumeVoucher(id, onConsume, onError); });
    }
    Outcome consume(const std::string& id)
    {
        Outcome o;
        startConsume(o, id);
        EXPECT_TRUE(pumpUntil([&] { return o.done(); }));
        return o;
    }
    // Reads the list the wallet holds, as opposed to the copy a callback stored in an outcome.
    std::vector<std::string> ids() const
    {
        std::vector<std::string> out;
        for (const Voucher& v : m_wallet->getVouchers())
            out.push_back(v.getId());
        return out;
    }

    std::unique_ptr<roadtest::PlainService> m_service;
    std::shared_ptr<hxn::Session> m_session;
    std::unique_ptr<hxn::Wallet> m_wallet;
};

TEST_F(WalletE2eTest, StateAnswersAndFailures)
{
    server().setWalletVouchers("Simulator", kTwoVouchers);
    const Outcome first = fetch();
    ASSERT_TRUE(first.vouchers) << first.message;
    ASSERT_EQ(first.vouchers->size(), 2u);
    const Voucher& gem = (*first.vouchers)[0];
    EXPECT_EQ(gem.getSourceType(), Voucher::Purchase);
    EXPECT_EQ(gem.getClientData(), (Voucher::ClientData{{"a", "x"}, {"b", "2"}}));
    EXPECT_EQ((*first.vouchers)[1].getSourceType(), Voucher::Other);
    const auto sent = server().cloudRequests(Route::WalletState);
    ASSERT_EQ(sent.size(), 1u);
    // The path is made of the service name, its version and the request name, so a change to any
    // of the three constants in the wallet shows here.
    EXPECT_EQ(sent[0].path, "/wallet/3.0/state");
    EXPECT_EQ(sent[0].param("provider"), "Simulator");
    EXPECT_EQ(m_wallet->getProvider(), "Simulator");

    struct Case
    {
        const char* name;
        Answer answer;
        std::optional<int> code; // nothing: success
        const char* message;     // the start of the error text
        size_t after;            // vouchers held afterwards
    };
    // The order matters, since the list carries over between cases. Those ending with 2 load both
    // vouchers again first. From "voucher without consumable" on, each starts with what the
    // previous one left: the count goes to 0, then 1, stays 1 through the dropped answer and
    // returns to 0.
    const Case cases[] = {
        {"no vouchers array keeps the list", {200, "{}"}, std::nullopt, "", 2},
        {"vouchers as a string keeps the list", {200, R"({"vouchers":"x"})"}, std::nullopt, "", 2},
        {"an HTML page with 200", {200, "<html><body>maintenance</body></html>"}, -4,
         "Response JSON parsing failed: ", 2},
        // An error object is no state, whatever it holds.
        {"503 with a vouchers array", {503, R"({"vouchers":[]})"}, 503, R"({"vouchers":[])", 2},
        {"502 page", {502, "<html>Bad gateway</html>"}, 502, "<html>", 2},
        {"voucher without consumable", {200, R"({"vouchers":[{"id":"a","productId":"p"}]})"}, -4,
         "Response JSON parsing failed: Key \"consumable\"", 0},
        {"numeric id skipped", {200, R"({"vouchers":[{"id":1,"productId":"p","consumable":true},
                                                       {"id":"b","productId":"p","consumable":true}]})"},
         std::nullopt, "", 1},
        {"drop mid-body", {200, std::string(R"({"vouchers":[)") + std::string(300, ' ') + "]}", 0, true},
         500, "", 1},
        {"empty array empties", {200, R"({"vouchers":[]})"}, std::nullopt, "", 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        server().setWalletVouchers("Simulator", kTwoVouchers);
        if (c.after == 2)
        {
            // This fetch has to come before the scripted answer is set, or it would use up that
            // answer itself.
            ASSERT_TRUE(fetch().vouchers);
        }
        server().scriptCloudAnswers(Route::WalletState, {c.answer});
        const Outcome o = fetch();
        EXPECT_EQ(o.calls, 1);
        if (c.code)
        {
            ASSERT_TRUE(o.code);
            EXPECT_EQ(*o.code, *c.code) << o.message;
            // rfind with position 0 is a starts-with test, so only the stable beginning of the
            // message is fixed. An empty expected text accepts any message, as for the dropped
            // connection.
            EXPECT_EQ(o.message.rfind(c.message, 0), 0u) << o.message;
        }
        else
        {
            ASSERT_TRUE(o.vouchers) << o.message;
            EXPECT_EQ(o.vouchers->size(), c.after);
        }
        // Checked after failures too: a failed fetch can still change the list, as a voucher
        // without "consumable" empties it.
        EXPECT_EQ(m_wallet->getVouchers().size(), c.after);
    }
}

TEST_F(WalletE2eTest, RevokedTokenIsRenewedOnceThenTheSecondRefusalIsAnError)
{
    server().setWalletVouchers("Simulator", kTwoVouchers);
    // The first 401 is handled below the wallet, by one session refresh and a second send. Only
    // the second 401 reaches the wallet, which reports the status as the code and leaves its list
    // alone.
    server().scriptCloudAnswers(Route::WalletState, {{401, R"({"error":"expired"})"}, {401, R"({"error":"x"})"}});
    const Outcome o = fetch();
    ASSERT_TRUE(o.code);
    EXPECT_EQ(*o.code, 401);
    EXPECT_TRUE(m_wallet->getVouchers().empty());
    EXPECT_EQ(server().cloudRequests(Route::SessionRefresh).size(), 1u);
    EXPECT_EQ(server().cloudRequests(Route::WalletState).size(), 2u);
}

TEST_F(WalletE2eTest, ConsumeAnswers)
{
    server().setWalletVouchers("Simulator", kTwoVouchers);
    ASSERT_TRUE(fetch().vouchers);
    const Outcome ok = consume("v1");
    ASSERT_TRUE(ok.vouchers) << ok.message;
    EXPECT_EQ(ok.consumedId, "v1");
    ASSERT_EQ(ok.vouchers->size(), 1u);
    EXPECT_EQ((*ok.vouchers)[0].getId(), "v2");
    const auto sent = server().cloudRequests(Route::WalletConsume);
    ASSERT_EQ(sent.size(), 1u);
    // Both sides are parsed before they are compared, so the body's spacing does not matter.
    EXPECT_EQ(JSON::parse(sent[0].body), JSON::parse(R"({"id":"v1","provider":"Simulator"})"));
    EXPECT_EQ(server().walletConsumed(), std::vector<std::string>{"v1"});

    struct Case
    {
        Answer answer;
        int code;
        std::string message;
    };
    // Only 200 counts as success, and 201 to 406 are final refusals: 403 gives -5, 406 gives -2
    // and the rest -1. A status above 406 has no place here, because the wallet would wait and
    // resend while consume() expects a report.
    const Case cases[] = {
        {{403, "refused"}, -5, "refused"},
        {{406, "not consumable"}, -2, "not consumable"},
        {{404, "no such voucher"}, -1, "no such voucher"},
        {{201, "created"}, -1, "created"},
        {{200, "<html>"}, -4, "Response JSON parsing failed: "},
        // The service applied it, but the answer never arrived.
        {{200, std::string(R"({"vouchers":[)") + std::string(300, ' ') + "]}", 0, true}, -1, "v2"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.answer.status);
        server().scriptCloudAnswers(Route::WalletConsume, {c.answer});
        const Outcome o = consume("v2");
        ASSERT_TRUE(o.code);
        EXPECT_EQ(*o.code, c.code);
        EXPECT_EQ(o.message.rfind(c.message, 0), 0u) << o.message;
        EXPECT_EQ(o.calls, 1);
    }
    // v2 ends up consumed although every attempt on it reported an error, so an error code does
    // not prove that the voucher is still there.
    EXPECT_EQ(server().walletConsumed(), (std::vector<std::string>{"v1", "v2"}));
}

TEST_F(WalletE2eTest, UnsettledConsumeIsSentAgainEveryThirtySecondsOnceAtATime)
{
    server().setWalletVouchers("Simulator", kTwoVouchers);
    // Both statuses are above 406 and lead to scheduleResend. The third request finds no scripted
    // answer left and is settled by the server's normal handling.
    server().scriptCloudAnswers(Route::WalletConsume, {{503, "busy"}, {500, "down"}});
    Outcome o;
    startConsume(o, "v1");
    ASSERT_TRUE(pumpUntil([&] { return server().cloudRequests(Route::WalletConsume).size() == 1; }));
    // The same id again while the first waits for its resend: one resend between them.
    Outcome second;
    // Whichever failure is handled first puts the id into `resending`. The other finds it there
    // and returns, and its callbacks are dropped without a report.
    startConsume(second, "v1");
    ASSERT_TRUE(pumpUntil([&] { return server().cloudRequests(Route::WalletConsume).size() == 2; }));
    // Both requests reached the service (500 answers the second); nothing is reported yet.
    passSeconds(1.0f);
    EXPECT_FALSE(o.done());
    EXPECT_FALSE(second.done());
    // With the second before it, 21 s have passed, which is short of the 30 s delay, so no third
    // request may have been sent.
    passSeconds(20.0f);
    EXPECT_EQ(server().cloudRequests(Route::WalletConsume).size(), 2u);
    passSeconds(10.0f);
    // The resend is due 30 s after the first answer reached the game thread. The pumps above move the clock
    // on without waiting in real time, so on a loaded machine that answer may arrive only after them: the
    // clock goes on in small steps, up to 40 s more, until the resend has settled the consume.
    int steps = 0;
    ASSERT_TRUE(pumpUntil(
        [&]
        {
            // 400 steps of 0.1 s give the 40 s limit. After that the clock stands still and the
            // loop only waits for the answer.
            if (steps < 400)
            {
                ++steps;
                lang::event::EventProcessor::updateDefault(0.1f);
            }
            return o.done() || second.done();
        }));
    EXPECT_EQ(server().cloudRequests(Route::WalletConsume).size(), 3u);
    // A further full delay passes, so a resend wrongly left scheduled after the settled answer
    // would be sent now and counted below.
    passSeconds(31.0f);
    EXPECT_EQ(server().cloudRequests(Route::WalletConsume).size(), 3u);
    EXPECT_EQ(o.calls + second.calls, 1);
    const Outcome& settled = o.done() ? o : second;
    ASSERT_TRUE(settled.vouchers);
    EXPECT_EQ(settled.consumedId, "v1");
    EXPECT_EQ(server().walletConsumed(), std::vector<std::string>{"v1"});
}

// A failure answer of an earlier send that comes back while the timed resend is on its way schedules no
// second resend: the id keeps its one resend from its scheduling until that resend's answer.
TEST_F(WalletE2eTest, ALateFailureWhileTheResendIsOnItsWaySchedulesNoOtherResend)
{
    server().setWalletVouchers("Simulator", kTwoVouchers);
    // The delays make the 500 arrive while the resend is still waiting for its own, longer delayed
    // answer. That last answer is a bare array, not an object with "vouchers", so readAnswer keeps
    // the list and the consume is still reported as a success.
    server().scriptCloudAnswers(Route::WalletConsume,
                                {{503, "busy"}, {500, "down", 600}, {200, R"([{"id":"v2","productId":"sword"}])", 1500}});
    Outcome o;
    startConsume(o, "v1");
    ASSERT_TRUE(pumpUntil([&] { return server().cloudRequests(Route::WalletConsume).size() == 1; }));
    Outcome second;
    startConsume(second, "v1");
    ASSERT_TRUE(pumpUntil([&] { return server().cloudRequests(Route::WalletConsume).size() == 2; }));
    // The first answer (503) schedules the resend; the second (500) is still held by the server.
    pumpUntil([] { return false; }, 100);
    // Carries the clock past the 30 s delay so that the resend leaves while the second answer is
    // outstanding.
    passSeconds(31.0f);
    ASSERT_TRUE(pumpUntil([&] { return server().cloudRequests(Route::WalletConsume).size() == 3; }));
    ASSERT_TRUE(pumpUntil([&] { return o.done() || second.done(); }));
    passSeconds(31.0f);
    // The condition never holds, so this pumps for the whole time given and lets an unwanted
    // fourth request reach the server before the count is checked.
    pumpUntil([] { return false; }, 200);
    EXPECT_EQ(server().cloudRequests(Route::WalletConsume).size(), 3u);
    EXPECT_EQ(o.calls + second.calls, 1);
}

TEST_F(WalletE2eTest, ResendStopsWithTheWallet)
{
    server().setWalletVouchers("Simulator", kTwoVouchers);
    server().scriptCloudAnswers(Route::WalletConsume, {{503, "busy"}});
    Outcome o;
    startConsume(o, "v1");
    ASSERT_TRUE(pumpUntil([&] { return server().cloudRequests(Route::WalletConsume).size() == 1; }));
    passSeconds(1.0f);
    // The delayed event holds only a weak pointer to the wallet's state. It still fires when due,
    // but finds the wallet gone and sends nothing.
    m_wallet.reset();
    passSeconds(31.0f);
    EXPECT_TRUE(pumpUntil([] { return true; }, 200));
    EXPECT_EQ(server().cloudRequests(Route::WalletConsume).size(), 1u);
    EXPECT_FALSE(o.done());
}

TEST_F(WalletE2eTest, AnswersAfterTheWalletIsGoneAreDropped)
{
    server().setWalletVouchers("Simulator", kTwoVouchers);
    // Both answers are held back so that they come in after the wallet has been destroyed below.
    server().scriptCloudAnswers(Route::WalletState, {{200, "{}", 300}});
    server().scriptCloudAnswers(Route::WalletConsume, {{200, "{}", 300}});
    Outcome fetched;
    start(fetched, [&](auto onFetch, auto, auto onError) { m_wallet->fetch(onFetch, onError); });
    Outcome consumed;
    startConsume(consumed, "v1");
    // Destroying the wallet does not cancel its requests, and the server still receives one of
    // each. Their handlers post through the service, which stays alive here, and the posted event
    // then fails to lock the wallet.
    m_wallet.reset();
    // A wallet that replaces it does not get the old one's answers either.
    m_wallet = std::make_unique<hxn::Wallet>(m_session, "Simulator", m_service.get());
    ASSERT_TRUE(pumpUntil([&] { return server().cloudRequests(Route::WalletConsume).size() == 1 &&
                                       server().cloudRequests(Route::WalletState).size() == 1; }));
    // Pumps well beyond the 300 that the answers are held back, so they have had the chance to
    // arrive when the outcomes are checked.
    pumpUntil([] { return false; }, 800);
    EXPECT_FALSE(fetched.done());
    EXPECT_FALSE(consumed.done());
    EXPECT_TRUE(m_wallet->getVouchers().empty());
}

TEST_F(WalletE2eTest, PendingIdsAreLeftOutOfTheList)
{
    server().setWalletVouchers("Simulator", kTwoVouchers);
    m_wallet->addPendingVoucherId("v1");
    // The second add finds the id already recorded and leaves the record unwritten, so a single
    // removal is enough later.
    m_wallet->addPendingVoucherId("v1");
    EXPECT_EQ(m_wallet->getPendingVoucherIds(), std::vector<std::string>{"v1"});
    EXPECT_EQ(ids(), std::vector<std::string>{}); // the record leaves the list alone
    ASSERT_TRUE(fetch().vouchers);
    EXPECT_EQ(ids(), std::vector<std::string>{"v2"});
    // Every wallet of the process shares the record.
    hxn::Wallet other(m_session, "Other", m_service.get());
    EXPECT_EQ(other.getPendingVoucherIds(), std::vector<std::string>{"v1"});
    // The record is not split by provider: a wallet for "Other" removes an id that the "Simulator"
    // wallet added. The first wallet's list shows v1 again only after its next fetch, because
    // pending ids are applied while a list is being built.
    other.removePendingVoucherId("v1");
    ASSERT_TRUE(fetch().vouchers);
    EXPECT_EQ(ids(), (std::vector<std::string>{"v1", "v2"}));
}

TEST_F(WalletE2eTest, RecoveryRecordShapes)
{
    m_wallet->addPendingVoucherId("a");
    m_wallet->addPendingVoucherId("b");
    m_wallet->addPendingVoucherId("a");
    EXPECT_EQ(recoveryRecord(), JSON::parse(R"({"version":1,"consume":["a","b"]})"));
    // Removing an id that is not recorded changes nothing, so the caller need not check first.
    m_wallet->removePendingVoucherId("zz");
    m_wallet->removePendingVoucherId("a");
    EXPECT_EQ(recoveryRecord(), JSON::parse(R"({"version":1,"consume":["b"]})"));

    // Another version reads as nothing pending and is replaced at the next write.
    setRecoveryRecord(JSON::parse(R"({"version":2,"consume":["old"],"extra":true})"));
    EXPECT_TRUE(m_wallet->getPendingVoucherIds().empty());
    // The write starts from an empty id list and a new record object, so neither "old" nor the
    // "extra" member is carried over into version 1.
    m_wallet->addPendingVoucherId("new");
    EXPECT_EQ(recoveryRecord(), JSON::parse(R"({"version":1,"consume":["new"]})"));

    // Empty ids are not reported; an element that is not a string is refused.
    setRecoveryRecord(JSON::parse(R"({"version":1,"consume":["", "c"]})"));
    EXPECT_EQ(m_wallet->getPendingVoucherIds(), std::vector<std::string>{"c"});
    setRecoveryRecord(JSON::parse(R"({"version":1,"consume":["c", 5]})"));
    EXPECT_THROW(m_wallet->getPendingVoucherIds(), JSON::BadType);
    // The search for a duplicate compares "c" first and then meets the 5, which throws before
    // anything is written. Adding "c" itself would stop at the first element and not throw.
    EXPECT_THROW(m_wallet->addPendingVoucherId("d"), JSON::BadType);

    // Inside an answer, such a record makes the fetch fail with -4.
    server().setWalletVouchers("Simulator", kTwoVouchers);
    const Outcome o = fetch();
    ASSERT_TRUE(o.code);
    // The pending ids are read while the answer is being processed, so the record's BadType is
    // reported like a JSON error of the answer itself.
    EXPECT_EQ(*o.code, -4);
}

} // namespace
