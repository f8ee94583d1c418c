/*
 * Runs the lobby list, join and leave requests for a session and translates HTTP statuses and
 * transport errors into a Response with a code and a message. The public class checks the session
 * and forwards to Impl, where each operation builds a completion closure, gives it to both HTTP
 * handlers and lets it post the callback. A join and a leave each hold a flag from the call until
 * their posted completion runs, so an instance has at most one of each under way. Destroying the
 * object during a join sends a last cancel request.
 */
#include "Nimbrel/source/matchmaking/OnlineMatchmaker.h"

#include "Nimbrel/source/core/AsyncServiceBase.h"
#include "Nimbrel/source/core/Body.h"
#include "Nimbrel/source/core/Exception.h"
#include "Nimbrel/source/core/HttpClient.h"
#include "Nimbrel/source/core/ServiceRequest.h"
#include "Nimbrel/source/core/TaskDispatcher.h"
#include "Nimbrel/source/core/Utils.h"
#include "Nimbrel/source/matchmaking/MatchmakingAnswers.h"

#include "Vortel/modules/net/HttpTypes.h"
#include "Vortel/modules/util/Json.h"

namespace hxn
{

namespace
{

// Compared with the HttpError code to report Timeout instead of UnknownError.
constexpr int kTimedOut = -1001;
// Added to the local deadline of a join only; the service is told the caller's own timeout.
constexpr int kJoinTimeoutMarginMs = 5000;
// The cancel a destroyed matchmaker sends is awaited at the process's exit, so it carries a deadline of its
// own rather than the service core's default, which is none until the services are initialised.
constexpr int kDetachedCancelTimeoutMs = 5000;

const char* const kTimedOutText = "HTTP Request timed out. Matchmaking service unreachable";
const char* const kUnreadableText = "An error occurred while interpreting the message from the server";
const char* const kJoinFailedText = "An unexpected error occurred while attempting to join the lobby.";

// Joins the encoded name and the action: "blue" with "match" gives "lobby/blue/match". The name is
// encoded because it sits in the middle of the path.
std::string lobbyPath(const std::string& lobbyName, const char* action)
{
    return "lobby/" + Utils::urlEncode(lobbyName) + "/" + action;
}

} // namespace

// Invariant: joiningLobby holds a name only while joining is true. The two flags are independent,
// so leaveLobby can run while a join is pending, which is how a caller cancels that join.
class OnlineMatchmaker::Impl : public core::AsyncServiceBase
{
public:
    explicit Impl(std::shared_ptr<IdentitySessionBase> sessionIn)
        : core::AsyncServiceBase(false), session(std::move(sessionIn))
    {
    }

    ~Impl() override
    {
        // Has to come before the members are destroyed: the base destructor would run after them,
        // and the handlers and posted completions use this.
        stopThread();
        // The service drops the pending match request once the player leaves its lobby. The service's
        // own queue no longer runs, so the cancel goes out on a detached thread (waited for at exit, so
        // bounded by its own deadline); its answer reaches nobody.
        if (joining && !joiningLobby.empty() && !leaving)
        {
            // This is the request leaveLobby would send for the same lobby. A join with an empty
            // name does not get here.
            ServiceRequest request(matchmaking::kServiceName, matchmaking::kServiceVersion,
                                   lobbyPath(joiningLobby, "cancel"), false);
            request.setTimeout(kDetachedCancelTimeoutMs);
            // Captures copies of the request and the session pointer, never this, because the task
            // can outlive the matchmaker. The copied pointer keeps the session alive until the
            // request has ended.
            TaskDispatcher::runDetached(
                [request, owner = session]
                {
                    try
                    {
                        HttpCloudClient().request(owner.get(), request, HttpClient::GET);
                    }
                    catch (const std::exception&)
                    {
                        // Nobody waits for the cancel's outcome.
                    }
                });
        }
    }

    // Keeps no flag, so several list requests may overlap. With a null callback the request is
    // still sent and its result dropped.
    void fetchLobbies(const FetchLobbiesCallback& callback)
    {
        ServiceRequest request(matchmaking::kServiceName, matchmaking::kServiceVersion, "lobby", false);
        request.addHeader("Content-type: application/json");
        auto complete = [this, callback](Response response, std::vector<std::string> names)
        {
            if (callback)
                postEvent([callback, response, names] { callback(response, names); });
        };
        sessionHttpGet(
            session, request,
            [complete](const net::HttpResponse&& answer)
            {
                // The lobby list is read whatever the status.
                std::vector<std::string> names;
                // An error answer without "lobbyRooms" therefore ends as UnknownError with the
                // unreadable text. The names go along in both cases: if the third room has no
                // name, the caller gets the error together with the first two.
                if (matchmaking::readLobbies(answer.body, names))
                    complete(Response{"ok", Ok}, names);
                else
                    complete(Response{kUnreadableText, UnknownError}, names);
            },
            [complete](const net::HttpError&& error)
            {
                if (error.code == kTimedOut)
                    complete(Response{kTimedOutText, Timeout}, {});
                else
                    complete(
                        Response{"An unexpected error occurred while retrieving the lobbies.", UnknownError},
                        {});
            });
    }

    // Both refusals come before any member changes, so a refused call leaves a pending join as it
    // was. They are posted too, so the callback does not run inside this call.
    void joinLobby(const std::string& lobbyName, uint64_t timeoutSeconds, const JoinLobbyCallback& callback)
    {
        // 30 is accepted and 31 refused. The limit also keeps the later multiplication by 1000 and
        // the cast to int32_t in range.
        if (timeoutSeconds > kMaxTimeoutSeconds)
        {
            const Response response{"Timeout value " + std::to_string(timeoutSeconds) +
                                        " is not valid. The maximum allowed timeout is " +
                                        std::to_string(kMaxTimeoutSeconds) + " seconds.",
                                    InvalidTimeout};
            if (callback)
                postEvent([callback, response] { callback(response, {}, std::string()); });
            return;
        }
        // Stays true until the posted completion has run, so a second join is refused even when
        // the first answer has arrived but is not yet delivered.
        if (joining)
        {
            const Response response{"This instance has already joined or is currently joining a lobby",
                                    AlreadyInProgress};
            if (callback)
                postEvent([callback, response] { callback(response, {}, std::string()); });
            return;
        }
        // Set before the request goes out, so that an overlapping call is refused and the
        // destructor knows which lobby to cancel.
        joiningLobby = lobbyName;
        joining = true;
        auto complete = [this, callback](Response response, std::vector<std::string> ids, std::string flowId)
        {
            // Posted even when the callback is null, because the state must be reset either way;
            // otherwise every later join would be refused.
            postEvent(
                [this, callback, response, ids, flowId]
                {
                    // The reset comes before the callback, so the callback itself can start the
                    // next join.
                    joiningLobby.clear();
                    joining = false;
                    if (callback)
                        callback(response, ids, flowId);
                });
        };
        try
        {
            util::JSON body(util::JSON::Type::Object);
            body["timeout"] = int64_t(timeoutSeconds * 1000);
            ServiceRequest request(matchmaking::kServiceName, matchmaking::kServiceVersion,
                                   lobbyPath(lobbyName, "match"), false);
            request.setBody(JsonBody(body));
            // The local deadline is later than the service's, which gives the service time to
            // answer first. For 20 seconds the body says 20000 and the request waits 25000 ms; for
            // 0 they are 0 and 5000.
            request.setTimeout(int32_t(timeoutSeconds * 1000) + kJoinTimeoutMarginMs);
            sessionHttpPost(
                session, request,
                [complete](const net::HttpResponse&& answer)
                {
                    std::vector<std::string> ids;
                    std::string flowId;
                    // Only 200 has a body worth reading; the other statuses are complete answers
                    // in themselves and pass empty ids and an empty flow id.
                    switch (answer.statusCode)
                    {
                    case 200:
                        if (matchmaking::readLobbyMatch(answer.body, ids, flowId))
                            return complete(Response{"ok", Ok}, ids, flowId);
                        // Passes on what was read before the problem. The flow is read first, so a
                        // flow id can arrive with an incomplete id list; the callback must check
                        // the code before using either.
                        return complete(Response{kUnreadableText, UnknownError}, ids, flowId);
                    case 204:
                        return complete(Response{"The request was canceled", Canceled}, {}, {});
                    case 400:
                        return complete(Response{"The lobby name was invalid", InvalidLobby}, {}, {});
                    case 404:
                        return complete(
                            Response{"There were no other players to match with in the lobby", NoMatch}, {},
                            {});
                    default:
                        return complete(Response{kJoinFailedText, UnknownError}, {}, {});
                    }
                },
                [complete](const net::HttpError&& error)
                {
                    // The local deadline passed without an answer. When the service itself finds
                    // nobody in time, it answers 404, which is NoMatch.
                    if (error.code == kTimedOut)
                        complete(Response{kTimedOutText, Timeout}, {}, {});
                    else
                        complete(
                            Response{"An unexpected error occurred while attempting to join the lobby: " +
                                         error.message,
                                     UnknownError},
                            {}, {});
                });
        }
        catch (const std::exception&)
        {
            // Goes through complete and not straight to the callback, so that joining is reset
            // after a failure to build or send the request.
            complete(Response{kJoinFailedText, UnknownError}, {}, {});
        }
    }

    // Leaves joining and joiningLobby alone: a pending join ends through its own answer, so its
    // callback still runs apart from this one. The name is sent as given and is not compared with
    // joiningLobby.
    void leaveLobby(const std::string& lobbyName, const ResponseCallback& callback)
    {
        if (leaving)
        {
            if (callback)
                postEvent(
                    [callback] {
                        callback(Response{"This instance is already leaving a lobby", AlreadyInProgress});
                    });
            return;
        }
        leaving = true;
        auto complete = [this, callback](Response response)
        {
            // As in joinLobby, the flag is cleared even without a callback, and before the
            // callback runs, so that it may start another leave.
            postEvent(
                [this, callback, response]
                {
                    leaving = false;
                    if (callback)
                        callback(response);
                });
        };
        const ServiceRequest request(matchmaking::kServiceName, matchmaking::kServiceVersion,
                                     lobbyPath(lobbyName, "cancel"), false);
        sessionHttpGet(
            session, request,
            [complete](const net::HttpResponse&& answer)
            {
                // 404 gets a code of its own, so a caller can tell "nothing to leave" from a real
                // failure. Other statuses put the quoted body and the number in the message.
                if (answer.statusCode == 200)
                    complete(Response{"ok", Ok});
                else if (answer.statusCode == 404)
                    complete(
                        Response{"The player was not in the lobby or the lobby doesn't exist", InvalidLobby});
                else
                    complete(
                        Response{"An unexpected error occurred while leaving a lobby. Error message was: '" +
                                     Utils::quoteBody(answer.body) +
                                     "'. HTTP Response code was: " + std::to_string(answer.statusCode),
                                 UnknownError});
            },
            [complete](const net::HttpError&& error)
            {
                if (error.code == kTimedOut)
                    complete(Response{kTimedOutText, Timeout});
                else
                    complete(Response{
                        "An unexpected error occurred while leaving a lobby. Error message was: '" +
                            error.message + "'. Platform specific error code: " + std::to_string(error.code),
                        UnknownError});
            });
    }

private:
    std::shared_ptr<IdentitySessionBase> session;
    // Read by the destructor to build the cancel path.
    std::string joiningLobby;
    bool joining = false;
    bool leaving = false;
};

OnlineMatchmaker::OnlineMatchmaker(std::shared_ptr<IdentitySessionBase> session)
{
    // Tested before the move, which leaves the parameter empty. A throw here means that no Impl
    // has been created.
    if (!session)
        throw Exception("OnlineMatchmaker: Identity is null.");
    m_impl = std::make_unique<Impl>(std::move(session));
}

OnlineMatchmaker::~OnlineMatchmaker() = default;

// The hooks do nothing by default; completions reach the caller through the std::function
// callbacks.
void OnlineMatchmaker::invokeResponseCallback(void*, const Response&) {}

void OnlineMatchmaker::invokeFetchLobbiesCallback(void*, const Response&, const std::vector<std::string>&) {}

void OnlineMatchmaker::invokeJoinLobbyCallback(void*, const Response&, const std::vector<std::string>&,
                                               const std::string&)
{
}

void OnlineMatchmaker::fetchLobbies(const FetchLobbiesCallback& callback)
{
    m_impl->fetchLobbies(callback);
}

void OnlineMatchmaker::joinLobby(const std::string& lobbyName, uint64_t timeoutSeconds,
                                 const JoinLobbyCallback& callback)
{
    m_impl->joinLobby(lobbyName, timeoutSeconds, callback);
}

void OnlineMatchmaker::leaveLobby(const std::string& lobbyName, const ResponseCallback& callback)
{
    m_impl->leaveLobby(lobbyName, callback);
}

} // namespace hxn
