/*
 * Posts the session's variables to the service and turns the signed reply into one queued
 * callback. The public class only checks its session and forwards to Impl, which shares ownership
 * of that session and relies on the async base for the request and for posting events. A reply
 * passes through readAnswer, which checks the signature over the still encoded text and decodes it
 * only on a match. The signing and comparing helpers are static and keep no state, so they work
 * without a session.
 */
#include "Nimbrel/source/appconfiguration/AppConfiguration.h"

#include "Nimbrel/source/core/AsyncServiceBase.h"
#include "Nimbrel/source/core/Body.h"
#include "Nimbrel/source/core/Exception.h"
#include "Nimbrel/source/core/Hmac.h"
#include "Nimbrel/source/core/IdentitySessionBase.h"
#include "Nimbrel/source/core/ProtocolSettings.h"
#include "Nimbrel/source/core/ServiceRequest.h"
#include "Vortel/modules/lang/Exception.h"
#include "Vortel/modules/lang/Log.h"
#include "Vortel/modules/net/HttpTypes.h"
#include "Vortel/modules/util/BaseN.h"
#include "Vortel/modules/util/Json.h"

#include <utility>

namespace hxn
{

class AppConfiguration::Impl : public core::AsyncServiceBase
{
public:
    explicit Impl(std::shared_ptr<IdentitySessionBase> session) : AsyncServiceBase(false), m_session(std::move(session))
    {
    }
    // The thread stops before the session is released, because a response handler still running
    // would call answer(), which dereferences m_session. Leaving the stop to the base destructor
    // would be too late, as the members are gone by then.
    ~Impl() override
    {
        stopThread();
        m_session.reset();
    }

    void fetch(SuccessCallback onSuccess, ErrorCallback onError)
    {
        ServiceRequest request("configmaster", "1", "config", true);
        util::JSON body(util::JSON::Type::Object);
        // A reference into the body: assigning to it below fills request.variables.app in place.
        util::JSON& app = body["request"]["variables"]["app"];
        try
        {
            // Only a parse error is handled here; any other exception leaves fetch() before a
            // request is sent.
            app = util::JSON::parse(m_session->getVariablesJson());
        }
        catch (const util::JSON::JSONException& e)
        {
            lang::log::print("AppConfiguration", "Nimbrel/source/appconfiguration/AppConfiguration", "fetch",
                             __LINE__, lang::log::WARNING, "Failed to parse profile payload: %s", e.what());
            // Unreadable variables do not end the fetch: the request goes out with a default JSON
            // value in their place.
            app = util::JSON();
        }
        request.setBody(JsonBody(body));
        sessionHttpPost(
            m_session, request,
            [this, onSuccess, onError](const net::HttpResponse&& response) { answer(response.body, onSuccess, onError); },
            [this, onError](const net::HttpError&& failure)
            { postEvent([onError, message = failure.message] { onError(RequestFailed, message); }); });
    }

private:
    // The answer's status is not looked at: a signed document is accepted whatever it says.
    void answer(const std::string& text, const SuccessCallback& onSuccess, const ErrorCallback& onError)
    {
        std::string document;
        ErrorCode code = RequestFailed;
        std::string message;
        // The callbacks are posted, not called here, so each event owns its copy of the callback
        // and takes over the text; these locals are gone when it runs.
        if (readAnswer(m_session->getParameters().clientSecret, text, document, code, message))
            postEvent([onSuccess, document = std::move(document)] { onSuccess(document); });
        else
            postEvent([onError, code, message = std::move(message)] { onError(code, message); });
    }

    std::shared_ptr<IdentitySessionBase> m_session;
};

AppConfiguration::AppConfiguration(std::shared_ptr<IdentitySessionBase> session)
{
    // Checked before Impl exists, which is why Impl uses m_session without testing it.
    if (!session)
        throw Exception("AppConfiguration: Identity is null.", -1);
    m_impl = std::make_unique<Impl>(std::move(session));
}

// Defined here because unique_ptr needs the complete Impl to delete it, and the header only
// declares that class.
AppConfiguration::~AppConfiguration() = default;

void AppConfiguration::fetch(SuccessCallback onSuccess, ErrorCallback onError)
{
    m_impl->fetch(std::move(onSuccess), std::move(onError));
}

void AppConfiguration::onFetchSuccess(SuccessCallback*, const std::string&) {}
void AppConfiguration::onFetchError(ErrorCallback*, ErrorCode, const std::string&) {}

std::string AppConfiguration::expectedSignature(const std::string& clientSecret, const std::string& configuration)
{
    std::string key = clientSecret;
    // A secret of 20 characters gets 12 fillers; one of 32 or more is used unchanged.
    if (key.size() < 32)
        key.append(32 - key.size(), protocol::kKeyFiller);
    std::string signature = util::BaseN<3, 4>::encode(hmacSha256(key, configuration));
    // A 32-byte digest takes 43 characters, and padding would make it 44. The received signature
    // is compared by length too, so one "=" left over would fail every answer.
    while (!signature.empty() && signature.back() == '=')
        signature.pop_back();
    return signature;
}

bool AppConfiguration::readAnswer(const std::string& clientSecret, const std::string& body, std::string& document,
                                  ErrorCode& code, std::string& message)
{
    try
    {
        const util::JSON answer = util::JSON::parse(body);
        // Both references point into the parsed answer, which must outlive them.
        const std::string& configuration = answer.at("configuration").getString();
        const std::string& signature = answer.at("signature").getString();
        if (!signaturesMatch(expectedSignature(clientSecret, configuration), signature))
        {
            code = SignatureMismatch;
            message = "Signature didn't match";
            return false;
        }
        // Reached only after a match. If decoding throws, the document stays unassigned and the
        // caller gets RequestFailed, not SignatureMismatch.
        document = util::BaseN<3, 4>::decode(configuration);
        return true;
    }
    catch (const std::exception& e)
    {
        code = RequestFailed;
        message = e.what();
        return false;
    }
}

bool AppConfiguration::signaturesMatch(const std::string& expected, const std::string& received)
{
    // Also keeps the loop below within the received text, as it is indexed by the expected length.
    if (expected.size() != received.size())
        return false;
    // Gathers differing bits and never clears them: "AB" against "AC" leaves 0x42 ^ 0x43 = 1, and
    // later equal bytes cannot undo it. An early return would make the time depend on the
    // position.
    unsigned char difference = 0;
    for (size_t i = 0; i < expected.size(); ++i)
        difference |= static_cast<unsigned char>(expected[i] ^ received[i]);
    return difference == 0;
}

} // namespace hxn
