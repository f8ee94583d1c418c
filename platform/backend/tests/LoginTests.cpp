/*
 * Exercises login, hooks, session ends, account linking and display names on a GameBackend through
 * its callbacks. A call is only queued when made and is answered by a later Pump, so the tests
 * make a call, pump, and then check what the callbacks recorded. LogIn wraps those steps for
 * logins and Request fills in a login that the client should accept. Every test builds its own
 * client, so no account or hook carries over from one test to another.
 */
#include <gtest/gtest.h>

#include "platform/backend/BackendNames.h"
#include "platform/backend/GameBackend.h"

#include <memory>

namespace
{
using backend::GameBackend;
using backend::LoginRequest;
using backend::LoginResult;
namespace names = backend::names;

// `answered` tells silence from success, because `code` is 0 in both cases. `result` keeps its
// defaults unless the success callback ran.
struct Outcome
{
    bool answered = false;
    LoginResult result;
    int code = 0;
};

// The answer as it stands after the pumps (a late answer still lands in its own record).
Outcome LogIn(GameBackend& client, const LoginRequest& request, int pumps = 1)
{
    // Both callbacks hold a share of the record because a delayed answer can arrive after LogIn
    // has returned; a reference to a local would dangle by then. The caller gets a copy that no
    // longer changes.
    auto outcome = std::make_shared<Outcome>();
    client.Login(
        request,
        [outcome](const LoginResult& result)
        {
            outcome->answered = true;
            outcome->result = result;
        },
        [outcome](int code, const std::string&)
        {
            outcome->answered = true;
            outcome->code = code;
        });
    for (int i = 0; i < pumps; ++i)
        client.Pump();
    return *outcome;
}

LoginRequest Request(const std::string& customId, const std::string& token = "", bool create = true)
{
    LoginRequest request;
    request.titleId = "T1";
    request.customId = customId;
    request.socialToken = token;
    request.createAccount = create;
    request.info.accountInfo = true;
    request.info.statistics = true;
    return request;
}

TEST(BackendLogin, CustomIdsAndSocialTokensFindOrCreateTheirAccount)
{
    GameBackend client;
    client.SetTitleId("T1");
    client.SetSocialName("tok-ann", "Ann Smith");

    const Outcome first = LogIn(client, Request("device-1"));
    ASSERT_TRUE(first.answered);
    EXPECT_EQ(first.code, 0);
    EXPECT_TRUE(first.result.newlyCreated);
    EXPECT_EQ(first.result.playerId.size(), 16u);
    EXPECT_TRUE(first.result.hasTitleInfo);
    // The request carried no token, so there is no social information to answer with.
    EXPECT_FALSE(first.result.hasSocialInfo);

    // The same custom id finds the same account; a token given with it is linked to it.
    const Outcome again = LogIn(client, Request("device-1", "tok-ann"));
    EXPECT_FALSE(again.result.newlyCreated);
    EXPECT_EQ(again.result.playerId, first.result.playerId);
    EXPECT_TRUE(again.result.hasSocialInfo);
    EXPECT_EQ(again.result.socialName, "Ann Smith");

    // The linked token alone logs in to that account, whatever custom id comes with it.
    EXPECT_EQ(LogIn(client, Request("", "tok-ann")).result.playerId, first.result.playerId);
    EXPECT_EQ(LogIn(client, Request("device-2", "tok-ann")).result.playerId, first.result.playerId);
    // The current player follows the last login, here the one made with device-2 and the linked
    // token.
    EXPECT_EQ(client.PlayerId(), first.result.playerId);

    // A new token makes its own account.
    const Outcome social = LogIn(client, Request("", "tok-bob"));
    // tok-bob was never given a name through SetSocialName, and still gets an account.
    EXPECT_TRUE(social.result.newlyCreated);
    EXPECT_NE(social.result.playerId, first.result.playerId);
}

TEST(BackendLogin, RefusedLogins)
{
    struct Case
    {
        const char* name;
        LoginRequest request;
        int code;
    };
    // The two title cases change a field that Request always sets to T1, so they are built before
    // the table.
    LoginRequest wrongTitle = Request("device-1");
    wrongTitle.titleId = "T2";
    LoginRequest noTitle = Request("device-1");
    noTitle.titleId = "";
    const Case cases[] = {
        {"unknown custom id without create", Request("nobody", "", false), names::kErrorAccountNotFound},
        {"another title", wrongTitle, names::kErrorInvalidTitle},
        {"no title", noTitle, names::kErrorInvalidTitle},
        {"neither id nor token", Request(""), names::kErrorInvalidParams},
    };
    for (const Case& c : cases)
    {
        // A new client per case keeps the IsLoggedIn check honest: a login left over from an
        // earlier case would spoil it.
        GameBackend client;
        client.SetTitleId("T1");
        const Outcome outcome = LogIn(client, c.request);
        EXPECT_TRUE(outcome.answered) << c.name;
        EXPECT_EQ(outcome.code, c.code) << c.name;
        EXPECT_FALSE(client.IsLoggedIn()) << c.name;
    }
}

TEST(BackendLogin, HooksFailDelayOrDropTheNextCallsOfOneName)
{
    GameBackend client;
    backend::CallHook fail;
    fail.failCode = names::kErrorSessionExpired;
    client.SetHook(names::kLoginWithCustomId, fail);
    // The failed login changes nothing; the hook was for one call only.
    EXPECT_EQ(LogIn(client, Request("device-1")).code, names::kErrorSessionExpired);
    EXPECT_FALSE(client.IsLoggedIn());
    // The same request now succeeds, which shows that a hook with `times` left alone is used up by
    // one call.
    EXPECT_EQ(LogIn(client, Request("device-1")).code, 0);

    backend::CallHook late;
    late.delayPumps = 3;
    client.SetHook(names::kLoginWithCustomId, late);
    // With a delay of 3, the three pumps inside LogIn leave the call unanswered; the fourth pump
    // below answers it and empties the queue.
    EXPECT_FALSE(LogIn(client, Request("device-1"), 3).answered);
    client.Pump();
    EXPECT_EQ(client.Pending(), 0u);

    backend::CallHook drop;
    drop.drop = true;
    // A count of -1 keeps the hook in place, so both logins below stay unanswered until
    // ClearHooks.
    drop.times = -1;
    client.SetHook(names::kLoginWithCustomId, drop);
    EXPECT_FALSE(LogIn(client, Request("device-1"), 5).answered);
    EXPECT_FALSE(LogIn(client, Request("device-1"), 5).answered);
    client.ClearHooks();
    EXPECT_TRUE(LogIn(client, Request("device-1")).answered);
    // Two logins around the failing hook, one delayed, two dropped and one after the clearing make
    // 6, so failed and dropped calls are logged as well.
    EXPECT_EQ(client.CallLog().size(), 6u);
}

TEST(BackendLogin, ExpiredAndEndedSessionsRefuseCallsUntilTheNextLogin)
{
    GameBackend client;
    ASSERT_TRUE(LogIn(client, Request("device-1")).answered);
    // Starts at -1, a value neither callback is expected to set, so a call that was never answered
    // cannot pass for a success.
    int code = -1;
    auto version = [&](int32_t) { code = 0; };
    auto failed = [&](int c, const std::string&) { code = c; };

    client.ExpireSession();
    client.UpdateUserData({{"k", "v"}}, 0, version, failed);
    client.Pump();
    EXPECT_EQ(code, names::kErrorSessionExpired);

    // A new login ends the expired state. `code` still holds the earlier error here, so the 0
    // expected below can only come from the `version` callback.
    ASSERT_EQ(LogIn(client, Request("device-1")).code, 0);
    client.UpdateUserData({{"k", "v"}}, 0, version, failed);
    client.Pump();
    EXPECT_EQ(code, 0);

    client.Logout();
    client.UpdateUserData({{"k", "v"}}, 0, version, failed);
    client.Pump();
    // Logging out gives a different error from an expired session, and callers can tell the two
    // apart.
    EXPECT_EQ(code, names::kErrorNotLoggedIn);
}

TEST(BackendLogin, LinkingAndDisplayNames)
{
    GameBackend client;
    const std::string bob = LogIn(client, Request("device-2", "tok-bob")).result.playerId;
    // The second login makes Ann the current account, so the link and name calls below act on her
    // and not on Bob.
    const std::string ann = LogIn(client, Request("device-1")).result.playerId;
    ASSERT_NE(ann, bob);
    int code = -1;
    // tok-bob was linked to the other account by the first login, so it is refused here and not
    // moved over.
    client.LinkSocialAccount("tok-bob", [&] { code = 0; }, [&](int c, const std::string&) { code = c; });
    client.Pump();
    EXPECT_EQ(code, names::kErrorLinkedToAnotherAccount);
    client.LinkSocialAccount("tok-ann", [&] { code = 0; }, [&](int c, const std::string&) { code = c; });
    client.Pump();
    EXPECT_EQ(code, 0);
    EXPECT_EQ(client.FindAccount(ann)->socialToken, "tok-ann");

    std::string shown;
    client.UpdateDisplayName("Ann S.", [&](const std::string& name) { shown = name; }, nullptr);
    // A name of 26 characters is refused. `code` is 0 from the link before, so the error checked
    // below must come from this call; one Pump answers both name calls.
    client.UpdateDisplayName(std::string(26, 'x'), nullptr, [&](int c, const std::string&) { code = c; });
    client.Pump();
    EXPECT_EQ(shown, "Ann S.");
    EXPECT_EQ(code, names::kErrorInvalidDisplayName);
    const Outcome back = LogIn(client, Request("device-1"));
    // Logging in again returns the accepted name, so the refused one did not replace it.
    EXPECT_EQ(back.result.displayName, "Ann S.");
}
} // namespace
