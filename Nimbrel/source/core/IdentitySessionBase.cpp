/*
 * Keeps a session's application variables with their cached JSON text, and turns identity answers
 * into tokens with an expiry. The variables share one mutex and a dirty flag: each change sets the
 * flag, and the next getVariablesJson converts the map and clears it. Two clocks are in use and
 * must not be mixed: AccessToken compares against uptime in milliseconds, while IdentityAuth holds
 * calendar time in seconds.
 */
#include "Nimbrel/source/core/IdentitySessionBase.h"

#include "Nimbrel/source/core/Exception.h"
#include "Vortel/modules/lang/Uptime.h"
#include "Vortel/modules/util/Json.h"

#include <ctime>
#include <mutex>

namespace hxn
{

struct IdentitySessionBase::Data
{
    std::string variablesText;
    VariantMap variables;
    // Starts true so that the first getVariablesJson converts even an empty map instead of
    // returning the unset text.
    bool dirty = true;
    std::recursive_mutex mutex;
};

IdentitySessionBase::IdentitySessionBase() : m_data(std::make_unique<Data>()) {}

IdentitySessionBase::~IdentitySessionBase() = default;

void IdentitySessionBase::setVariable(const std::string& key, const Variant& value)
{
    std::lock_guard<std::recursive_mutex> lock(m_data->mutex);
    m_data->dirty = true;
    m_data->variables[key] = value;
}

void IdentitySessionBase::setVariables(const VariantMap& variables)
{
    std::lock_guard<std::recursive_mutex> lock(m_data->mutex);
    m_data->dirty = true;
    // Starts from the new values, and insert skips keys already present, so new values win and
    // other stored keys survive: stored a=1, b=2 with a=9 coming in gives a=9, b=2.
    VariantMap merged = variables;
    for (const auto& entry : m_data->variables)
        merged.insert(entry);
    m_data->variables = std::move(merged);
}

void IdentitySessionBase::clearVariables()
{
    std::lock_guard<std::recursive_mutex> lock(m_data->mutex);
    m_data->dirty = true;
    m_data->variables.clear();
}

std::string IdentitySessionBase::getVariablesJson()
{
    std::lock_guard<std::recursive_mutex> lock(m_data->mutex);
    if (m_data->dirty)
    {
        m_data->variablesText = Utils::variantMapToJson(m_data->variables).toString(false);
        m_data->dirty = false;
    }
    // Returned as a copy made under the lock, so a later change on another thread cannot touch the
    // caller's text.
    return m_data->variablesText;
}

bool AccessToken::isExpired() const noexcept
{
    // A default-made token has expiry 0 and so counts as expired. With expiry 5000, uptime 4999 is
    // still valid and 5000 is not.
    return lang::uptimeMillis() >= m_expiresAt;
}

int64_t AccessToken::getExpiresIn() const noexcept
{
    const int64_t left = m_expiresAt - lang::uptimeMillis();
    return left > 0 ? left : 0;
}

RefreshableSession::~RefreshableSession() = default;

IdentityAuth::IdentityAuth(const util::JSON& response)
{
    std::string segments;
    const util::JSON& list = response.at("segments");
    list.checkType(util::JSON::Type::Array);
    bool first = true;
    for (const util::JSON& element : list.getArray())
    {
        element.checkType(util::JSON::Type::Number);
        // The separator goes before every element but the first: 3 and 7 give "3, 7", and an empty
        // array gives an empty text.
        if (!first)
            segments += ", ";
        segments += std::to_string(element.getNumber().first);
        first = false;
    }
    const util::JSON& userAuth = response.at("userAuth");
    const util::JSON& access = userAuth.at("accessToken");
    access.checkType(util::JSON::Type::String);
    const util::JSON& refresh = userAuth.at("refreshToken");
    refresh.checkType(util::JSON::Type::String);
    const util::JSON& expiresIn = userAuth.at("expiresIn");
    expiresIn.checkType(util::JSON::Type::Number);
    // The integer value taken as a signed 32-bit number, as the service sends it.
    const int32_t lifetime = static_cast<int32_t>(static_cast<uint32_t>(expiresIn.getNumber().first));
    m_accessToken = access.getString();
    m_refreshToken = refresh.getString();
    m_segment = std::move(segments);
    m_expiresAt = int64_t(std::time(nullptr)) + lifetime;
}

IdentityAuth parseAccessResponse(const std::string& text)
{
    std::string access;
    std::string refresh;
    std::string segment;
    int32_t expiresIn = 0;
    try
    {
        const util::JSON root = util::JSON::parse(text);
        const util::JSON& a = root.at("accessToken");
        const util::JSON& r = root.at("refreshToken");
        access = a.getString();
        refresh = r.getString();
        if (const util::JSON* s = root.tryGetString("segment"))
            segment = s->getString();
        const util::JSON& e = root.at("expiresIn");
        e.checkType(util::JSON::Type::Number);
        expiresIn = static_cast<int32_t>(e.getInt());
    }
    catch (const std::exception&)
    {
        throw Exception("JSON parse error when parsing access response");
    }
    // Checked outside the try block, since its handler would catch this exception too and replace
    // the message with the parse error.
    if (access.empty() || refresh.empty())
        throw Exception("Server responded with empty access token");
    // A lifetime of 3600 gives the present time plus 3600; 0 or a negative one gives expiry 0.
    const int64_t expiresAt = expiresIn >= 1 ? int64_t(std::time(nullptr)) + expiresIn : 0;
    return IdentityAuth(std::move(access), std::move(refresh), expiresAt, std::move(segment));
}

} // namespace hxn
