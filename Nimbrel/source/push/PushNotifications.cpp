/*
 * Turns each public call into one authenticated POST to the push service and reads the service
 * fields out of notification payloads. The request methods check their arguments, build a JSON
 * body where one is needed and hand over to Impl::send, which maps the reply to one of the two
 * callbacks. Callbacks are posted as events and not called from the HTTP handlers. The payload
 * readers are static, need no session, and answer unreadable input with empty strings and a log
 * line.
 */
#include "Nimbrel/source/push/PushNotifications.h"

#include "Nimbrel/source/core/AsyncServiceBase.h"
#include "Nimbrel/source/core/Body.h"
#include "Nimbrel/source/core/Exception.h"
#include "Nimbrel/source/core/IdentitySessionBase.h"
#include "Nimbrel/source/core/ServiceRequest.h"
#include "Nimbrel/source/core/Utils.h"
#include "Vortel/modules/lang/Exception.h"
#include "Vortel/modules/lang/Log.h"
#include "Vortel/modules/net/HttpTypes.h"
#include "Vortel/modules/util/Json.h"

namespace hxn
{

class PushNotifications::Impl : public core::AsyncServiceBase
{
public:
    Impl(std::shared_ptr<IdentitySessionBase> session, std::string messageToken)
        : AsyncServiceBase(false), m_session(std::move(session)), m_messageToken(std::move(messageToken))
    {
    }
    // Stops the thread while the members still exist. Left to the base destructor, this would
    // happen after m_session and m_messageToken were destroyed.
    ~Impl() override { stopThread(); }

    // The path is relative to the app: "devices/register" goes out as
    // /push2/1/apps/app1/devices/register for an app named app1. A null body sends the request
    // without one.
    void send(const std::string& path, const util::JSON* body, SuccessCallback success, ErrorCallback error)
    {
        ServiceRequest request("push2", "1", path, true);
        if (body)
            request.setBody(JsonBody(*body));
        sessionHttpPost(
            m_session, request,
            [this, success, error](const net::HttpResponse&& response)
            {
                // The posted events run later, so they carry their own copies of status and text.
                // A 500 from the server reaches the caller with the same code as a transport
                // failure; only the text differs.
                if (response.statusCode == 200)
                    postEvent([success] { success(); });
                else
                    postEvent([error, status = response.statusCode, text = response.body] { error(status, text); });
            },
            [this, error](const net::HttpError&& failure)
            { postEvent([error, message = failure.message] { error(500, message); }); });
    }

    const std::shared_ptr<IdentitySessionBase> m_session;
    const std::string m_messageToken;
};

PushNotifications::PushNotifications(std::shared_ptr<IdentitySessionBase> session, const std::string& messageToken)
{
    // Checked before Impl exists, so a constructed object has a session and a non-null m_impl,
    // which the other methods use unchecked.
    if (!session)
        throw Exception("PushNotifications: Identity is null.");
    m_impl = std::make_unique<Impl>(std::move(session), messageToken);
}

// Defaulted here because unique_ptr needs the complete Impl to delete it, and the header only
// declares it.
PushNotifications::~PushNotifications() = default;

void PushNotifications::registerDevice(SuccessCallback success, ErrorCallback error)
{
    if (!success || !error)
        return;
    try
    {
        util::JSON body(util::JSON::Type::Object);
        body["messageToken"] = m_impl->m_messageToken;
        body["type"] = "APNS";
        // error is copied, not moved, because the catch block below still needs it.
        m_impl->send("devices/register", &body, std::move(success), error);
    }
    catch (const Exception& e)
    {
        // A failure while building or sending takes the same route as a failed reply, so the
        // caller handles one kind of error.
        m_impl->postEvent([error, code = e.getErrorCode(), text = std::string(e.what())] { error(code, text); });
    }
}

void PushNotifications::unregisterDevice(SuccessCallback success, ErrorCallback error)
{
    if (!success || !error)
        return;
    m_impl->send("devices/unregister", nullptr, std::move(success), std::move(error));
}

void PushNotifications::notificationClicked(const std::string& campaignId, SuccessCallback success,
                                            ErrorCallback error)
{
    if (!success || !error || campaignId.empty())
        return;
    util::JSON body(util::JSON::Type::Object);
    body["providerType"] = "APNS";
    // Encoding keeps the id within one path segment: "a b" becomes campaigns/a%20b/feedback.
    m_impl->send("campaigns/" + Utils::urlEncode(campaignId) + "/feedback", &body, std::move(success),
                 std::move(error));
}

std::string PushNotifications::getMessageToken() const
{
    return m_impl->m_messageToken;
}

// A missing service or id gives an empty string silently. Text that does not parse, including an
// empty payload, and an id that is not a string are logged as well.
std::string PushNotifications::serviceIdFromRemoteNotification(const std::string& payload)
{
    try
    {
        const util::JSON value = util::JSON::parse(payload);
        if (value.type() == util::JSON::Type::Object)
            if (const util::JSON* service = value.tryGetObject("service"))
                if (const util::JSON* id = service->tryGet("id"))
                    return id->getString();
    }
    catch (const lang::Exception&)
    {
        LANG_LOG("", lang::log::ERROR, "Can't parse the JSON layload of a remote notification");
    }
    return {};
}

std::pair<std::string, std::string> PushNotifications::serviceInfoFromRemoteNotification(const std::string& payload)
{
    // Declared outside the try so that an id already read survives a bad content:
    // {"id":"i","content":3} under service gives ("i", "").
    std::pair<std::string, std::string> info;
    if (payload.empty())
        return info;
    try
    {
        const util::JSON value = util::JSON::parse(payload);
        if (value.type() == util::JSON::Type::Object)
            if (const util::JSON* service = value.tryGetObject("service"))
            {
                if (const util::JSON* id = service->tryGet("id"))
                    info.first = id->getString();
                if (const util::JSON* content = service->tryGet("content"))
                    info.second = content->getString();
            }
    }
    catch (const lang::Exception&)
    {
        LANG_LOG("", lang::log::ERROR, "Can't parse the JSON layload of a remote notification");
    }
    return info;
}

} // namespace hxn
