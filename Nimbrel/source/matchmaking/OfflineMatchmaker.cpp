/*
 * Sends attribute and match requests for a session and brings the outcome back through a posted
 * callback. The public class forwards to Impl, which builds a ServiceRequest, passes it with an
 * answer handler and an error handler to sessionHttpGet or sessionHttpPost, and reduces the result
 * to Success or Failure. Outcomes of a request come back through postEvent; an empty attribute map
 * or a lang::Exception is reported through a private event on the default EventProcessor. A null
 * callback is accepted by all three operations, and nothing is posted for it.
 */
#include "Nimbrel/source/matchmaking/OfflineMatchmaker.h"

#include "Nimbrel/source/core/AsyncServiceBase.h"
#include "Nimbrel/source/core/Body.h"
#include "Nimbrel/source/core/ServiceRequest.h"
#include "Nimbrel/source/core/Utils.h"
#include "Nimbrel/source/matchmaking/MatchmakingAnswers.h"

#include "Vortel/modules/lang/Event.h"
#include "Vortel/modules/lang/EventProcessor.h"
#include "Vortel/modules/lang/Exception.h"
#include "Vortel/modules/lang/Link.h"
#include "Vortel/modules/lang/Log.h"
#include "Vortel/modules/net/HttpTypes.h"
#include "Vortel/modules/util/Json.h"

#include <algorithm>

namespace hxn
{

namespace
{

constexpr const char* kTag = "OFFLINEMATCHMAKING";

using Closure = std::function<void()>;

} // namespace

// Holds no state per request: the handlers carry their own copy of the callback, so calls may
// overlap without one disturbing another.
class OfflineMatchmaker::Impl : public core::AsyncServiceBase
{
public:
    explicit Impl(std::shared_ptr<IdentitySessionBase> sessionIn)
        : core::AsyncServiceBase(false), session(std::move(sessionIn)),
          event(lang::event::EventBase::nextId(), "hxn::OfflineMatchmaker")
    {
        // The event's argument is the closure to run, so one listener serves both result types.
        // The listener captures nothing; whatever a result needs travels inside its closure.
        link = lang::event::EventProcessor::getDefault().listen(
            event, std::function<void(const Closure&)>([](const Closure& closure) { closure(); }));
    }
    ~Impl() override
    {
        // Called here rather than left to the base class, whose destructor runs only after
        // session, event and link are gone, while the request handlers hold this.
        stopThread();
        link = nullptr;
    }

    // Delivers through the private event, at the next pump.
    void deliverLater(Closure closure)
    {
        // The closure runs after the calling method has returned, so it must hold copies and no
        // references to that method's parameters.
        lang::event::EventProcessor::getDefault().enqueue(0, 0.0f, event, closure);
    }

    // Reads by GET the same path that setAttributes writes by POST.
    void getAttributes(const GetAttributesCallback& callback)
    {
        const ServiceRequest request(matchmaking::kServiceName, matchmaking::kServiceVersion, "attributes",
                                     false);
        sessionHttpGet(
            session, request,
            [this, callback](const net::HttpResponse&& response)
            {
                AttributeMap attributes;
                // The status is tested first, so the body of any other answer is never parsed. A
                // 200 with the body {} is a Success with an empty map, since readAttributes
                // accepts a missing member.
                const bool ok =
                    response.statusCode == 200 && matchmaking::readAttributes(response.body, attributes);
                if (!ok)
                    attributes.clear();
                deliver(callback, ok ? Success : Failure, attributes);
            },
            [this, callback](const net::HttpError&& error)
            {
                lang::log::print(kTag, __FILE__, __func__, __LINE__, lang::log::ERROR,
                                 "getAttributes() error: %s", error.message.c_str());
                deliver(callback, Failure, AttributeMap());
            });
    }

    // Success means that the service answered 200; the answer's body is used only for the error
    // log.
    void setAttributes(const AttributeMap& attributes, const SetAttributesCallback& callback)
    {
        // An empty map is a Success without a request, so passing one does not erase what the
        // service has stored.
        if (attributes.empty())
        {
            lang::log::print(kTag, __FILE__, __func__, __LINE__, lang::log::WARNING,
                             "setAttributes() called with zero items in attributes map. Nothing to do.");
            if (callback)
                deliverLater([callback] { callback(Success); });
            return;
        }
        try
        {
            util::JSON body(util::JSON::Type::Object);
            body["attributes"] = Utils::variantMapToJson(attributes);
            ServiceRequest request(matchmaking::kServiceName, matchmaking::kServiceVersion, "attributes",
                                   false);
            request.setBody(JsonBody(body));
            // Shared by both handlers, which copy it and with it the callback. That keeps the
            // callback alive until the answer arrives, long after the caller's reference may have
            // ended.
            auto done = [this, callback](ResultCode code)
            {
                if (callback)
                    postEvent([callback, code] { callback(code); });
            };
            sessionHttpPost(
                session, request,
                [done](const net::HttpResponse&& response)
                {
                    // Only 200 counts, so even another 2xx status is logged and reported as
                    // Failure. The function name is written out because __func__ inside a lambda
                    // names the lambda's call operator.
                    if (response.statusCode != 200)
                        lang::log::print(kTag, __FILE__, "setAttributes", __LINE__, lang::log::ERROR,
                                         "setAttributes() error: %s",
                                         Utils::quoteBody(response.body).c_str());
                    done(response.statusCode == 200 ? Success : Failure);
                },
                [done](const net::HttpError&& error)
                {
                    lang::log::print(kTag, __FILE__, "setAttributes", __LINE__, lang::log::ERROR,
                                     "setAttributes() error: %s", error.message.c_str());
                    done(Failure);
                });
        }
        catch (const lang::Exception&)
        {
            // Reached when building the body or handing over the request throws a lang::Exception.
            // The failure is still deferred, so the callback does not run inside setAttributes.
            if (callback)
                deliverLater([callback] { callback(Failure); });
        }
    }

    void matchUsers(const std::string& matchName, const AttributeMap& arguments,
                    const MatchUsersCallback& callback, int32_t amount)
    {
        try
        {
            util::JSON body(util::JSON::Type::Object);
            body["arguments"] = Utils::variantMapToJson(arguments);
            body["amount"] = int64_t(std::max<int32_t>(amount, 0));
            // The name becomes part of the request path, so it is encoded first to keep its
            // special characters from changing that path.
            ServiceRequest request(matchmaking::kServiceName, matchmaking::kServiceVersion,
                                   "match/" + Utils::urlEncode(matchName), false);
            request.setBody(JsonBody(body));
            sessionHttpPost(
                session, request,
                [this, callback](const net::HttpResponse&& response)
                {
                    std::vector<std::string> ids;
                    const bool ok =
                        response.statusCode == 200 && matchmaking::readMatchedAccounts(response.body, ids);
                    // A failure of either kind, status or content, arrives as an empty list, so a
                    // non-empty list implies Success.
                    deliverIds(callback, ok ? Success : Failure, ok ? ids : std::vector<std::string>());
                },
                [this, callback](const net::HttpError&&) { deliverIds(callback, Failure, {}); });
        }
        catch (const lang::Exception&)
        {
            if (callback)
                deliverLater([callback] { callback(Failure, std::vector<std::string>()); });
        }
    }

private:
    // The posted closure copies the code and the map, because the handler's local map is gone by
    // the time it runs.
    void deliver(const GetAttributesCallback& callback, ResultCode code, const AttributeMap& attributes)
    {
        if (callback)
            postEvent([callback, code, attributes] { callback(code, attributes); });
    }
    void deliverIds(const MatchUsersCallback& callback, ResultCode code, const std::vector<std::string>& ids)
    {
        if (callback)
            postEvent([callback, code, ids] { callback(code, ids); });
    }

    // Shared ownership keeps the session usable for as long as this object may start requests.
    std::shared_ptr<IdentitySessionBase> session;
    // Declared before link, so that the event outlives the link when members are destroyed in
    // reverse order.
    lang::event::Event<void(const Closure&)> event;
    lang::Ptr<lang::event::Link> link;
};

OfflineMatchmaker::OfflineMatchmaker(std::shared_ptr<IdentitySessionBase> session)
    : m_impl(std::make_unique<Impl>(std::move(session)))
{
}

// Defined here, where Impl is complete, because unique_ptr needs the full type to delete it.
OfflineMatchmaker::~OfflineMatchmaker() = default;

// The three hooks have empty bodies, so a subclass can override just those it needs.
void OfflineMatchmaker::invokeMatchUsersCallback(void*, ResultCode, const std::vector<std::string>&) {}

void OfflineMatchmaker::invokeSetAttributesCallback(void*, ResultCode) {}

void OfflineMatchmaker::invokeGetAttributesCallback(void*, ResultCode, const AttributeMap&) {}

void OfflineMatchmaker::getAttributes(const GetAttributesCallback& callback)
{
    m_impl->getAttributes(callback);
}

void OfflineMatchmaker::setAttributes(const AttributeMap& attributes, const SetAttributesCallback& callback)
{
    m_impl->setAttributes(attributes, callback);
}

void OfflineMatchmaker::matchUsers(const std::string& matchName, const AttributeMap& arguments,
                                   const MatchUsersCallback& callback, int32_t amount)
{
    m_impl->matchUsers(matchName, arguments, callback, amount);
}

} // namespace hxn
