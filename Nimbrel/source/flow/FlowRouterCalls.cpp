// The flow router's HTTP service: creating a flow, its information (host and participants) and the
// session id of the handshake. Each call runs on the flow's worker; its answer is read on the game thread.
#include "Nimbrel/source/core/Body.h"
#include "Nimbrel/source/core/Exception.h"
#include "Nimbrel/source/core/HttpClient.h"
#include "Nimbrel/source/core/ServiceRequest.h"
#include "Nimbrel/source/core/TaskDispatcher.h"
#include "Nimbrel/source/core/Utils.h"
#include "Nimbrel/source/flow/FlowImpl.h"
#include "Nimbrel/source/flow/FlowRouterAnswers.h"

#include "Vortel/modules/util/Json.h"

namespace hxn
{

namespace
{

constexpr const char* kService = "flowrouter";
constexpr const char* kVersion = "1.0";

std::string flowPath(const std::string& flowId)
{
    return "flow/" + Utils::urlEncode(flowId);
}

// The outcome of one blocking call: the body on success, the failure otherwise.
struct CallResult
{
    bool ok = false;
    std::string body;
    Flow::Response failure;
};

CallResult perform(IdentitySessionBase* session, const ServiceRequest& request, int method)
{
    CallResult result;
    try
    {
        HttpCloudClient client;
        const net::HttpResponse response = method == HttpClient::POST
                                               ? client.post(session, request, false)
                                               : client.request(session, request, method);
        result.ok = true;
        result.body = response.body;
    }
    catch (const std::exception& failure)
    {
        result.failure = Flow::Impl::routerFailure(failure);
    }
    return result;
}

std::string unreadable(const char* call, const std::string& body, const std::exception& failure)
{
    return std::string(call) + ": An error occurred while parsing the JSON: " + Utils::quoteBody(body) +
           " | Error was: " + Utils::quoteBody(failure.what());
}

} // namespace

std::string flow::readCreatedFlowId(const std::string& body)
{
    return util::JSON::parse(body).at("flowId").getString();
}

flow::FlowInfo flow::readFlowInfo(const std::string& body)
{
    const util::JSON answer = util::JSON::parse(body);
    FlowInfo info;
    const util::JSON* hostname = answer.tryGetString("hostname");
    info.address = hostname ? hostname->getString() : answer.at("address").getString();
    info.ttl = int32_t(answer.at("ttl").getInt());
    for (const util::JSON& element : answer.at("participants").getArray())
        info.accountIds.push_back(element.at("accountId").getString());
    return info;
}

std::string flow::readSessionId(const std::string& body)
{
    return util::JSON::parse(body).at("sessionId").getString();
}

Flow::Response Flow::Impl::routerFailure(const std::exception& failure)
{
    const auto* sdk = dynamic_cast<const Exception*>(&failure);
    const int status = sdk ? sdk->getErrorCode() : 0;
    const int code = status == 403   ? Forbidden
                     : status == 404 ? NotFound
                     : status == -1  ? ConnectionError
                                     : UnknownError;
    return Response{Utils::quoteBody(failure.what()), code};
}

void Flow::Impl::createOnRouter(const std::vector<std::string>& participantIds, long ttlSeconds,
                                const CreateCallback& callback)
{
    util::JSON body(util::JSON::Type::Object);
    body["ttl"] = int64_t(ttlSeconds) * 1000;
    util::JSON ids(util::JSON::Type::Array);
    for (const std::string& id : participantIds)
        ids.append(util::JSON(id));
    body["participants"] = ids;
    ServiceRequest request(kService, kVersion, "flow", false);
    request.setBody(JsonBody(body));
    worker->dispatch(
        [this, request, callback]
        {
            const CallResult result = perform(session.get(), request, HttpClient::POST);
            post(
                [this, result, callback]
                {
                    if (!result.ok)
                    {
                        setConnectionState(Ready, true);
                        if (callback)
                            callback(result.failure, std::string());
                        return;
                    }
                    std::string id;
                    try
                    {
                        id = flow::readCreatedFlowId(result.body);
                    }
                    catch (const std::exception& failure)
                    {
                        setConnectionState(Ready, true);
                        if (callback)
                            callback(Response{unreadable("create", result.body, failure), UnknownError},
                                     std::string());
                        return;
                    }
                    joinFlow(id,
                             [callback, id](const Response& response)
                             {
                                 if (callback)
                                     callback(response, id);
                             });
                });
        });
}

void Flow::Impl::fetchFlowInfo(const std::string& id, const ResponseCallback& callback)
{
    ServiceRequest request(kService, kVersion, flowPath(id), false);
    worker->dispatch(
        [this, request, id, callback]
        {
            const CallResult result = perform(session.get(), request, HttpClient::GET);
            post(
                [this, result, id, callback]
                {
                    if (!result.ok)
                    {
                        setConnectionState(Ready, true);
                        if (callback)
                            callback(result.failure);
                        return;
                    }
                    flow::FlowInfo info;
                    try
                    {
                        info = flow::readFlowInfo(result.body);
                    }
                    catch (const std::exception& failure)
                    {
                        setConnectionState(Ready, true);
                        if (callback)
                            callback(
                                Response{unreadable("fetchFlowInfo", result.body, failure), UnknownError});
                        return;
                    }
                    const flow::RouterAddress router = flow::parseRouterAddress(info.address);
                    flowId = id;
                    ttl = info.ttl;
                    participants.clear();
                    for (const std::string& account : info.accountIds)
                        participants.push_back(Participant{account, 0});
                    host = router.host;
                    port = router.port;
                    getSessionId(id, callback);
                });
        });
}

void Flow::Impl::getSessionId(const std::string& id, const ResponseCallback& callback)
{
    ServiceRequest request(kService, kVersion, flowPath(id) + "/session", false);
    worker->dispatch(
        [this, request, callback]
        {
            const CallResult result = perform(session.get(), request, HttpClient::GET);
            post(
                [this, result, callback]
                {
                    if (!result.ok)
                    {
                        setConnectionState(Failed, true);
                        if (callback)
                            callback(result.failure);
                        return;
                    }
                    try
                    {
                        sessionId = flow::readSessionId(result.body);
                    }
                    catch (const std::exception& failure)
                    {
                        setConnectionState(Failed, true);
                        if (callback)
                            callback(
                                Response{unreadable("getSessionId", result.body, failure), UnknownError});
                        return;
                    }
                    if (callback)
                        callback(Response{std::string(), Ok});
                });
        });
}

} // namespace hxn
