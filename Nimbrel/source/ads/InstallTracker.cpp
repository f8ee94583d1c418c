#include "Nimbrel/source/ads/InstallTracker.h"

#include "Nimbrel/source/core/Body.h"
#include "Nimbrel/source/core/ServiceRequest.h"
#include "Nimbrel/source/core/Utils.h"
#include "Vortel/modules/lang/Format.h"
#include "Vortel/modules/lang/Log.h"
#include "Vortel/modules/net/HttpTypes.h"
#include "Vortel/modules/pf/Launcher.h"
#include "Vortel/modules/util/Json.h"
#include "Vortel/modules/util/Registry.h"

#include <ctime>
#include <stdexcept>

namespace hxn::ads
{

namespace
{

constexpr const char* kTrackerTag = "Ads/InstallTracker";

util::JSON& storedRecord(util::RegistryAccessor& registry)
{
    return registry.registry()["ads"]["installTracker"];
}

} // namespace

InstallTracker::InstallTracker(std::shared_ptr<IdentitySessionBase> session)
    : AsyncServiceBase(false), m_session(std::move(session))
{
    try
    {
        util::RegistryAccessor registry;
        const util::JSON& record = storedRecord(registry);
        if (record.hasKey("ts"))
        {
            rebuildInstalledList(record);
            record.at("ts").checkType(util::JSON::Type::Number);
            record.at("ttl").checkType(util::JSON::Type::Number);
        }
    }
    catch (const std::exception& e)
    {
        LANG_LOG(kTrackerTag, lang::log::WARNING, "Failed to read tracked apps: %s", e.what());
    }
}

InstallTracker::~InstallTracker()
{
    stopThread();
}

std::string InstallTracker::installedNames(const util::JSON& record)
{
    const int64_t count = int64_t(int32_t(record.at("gameCount").getInt()));
    lang::Ptr<pf::Launcher> launcher(new pf::Launcher);
    std::string list;
    // A list longer than kMaxGames is read only that far: the count is the server's word, not a size.
    for (int64_t i = 0; i < count && i < kMaxGames; ++i)
    {
        const util::JSON& game = record.at(lang::format(lang::Format("game_{0}", i)));
        const util::JSON& name = game.at("name");
        name.checkType(util::JSON::Type::String);
        const util::JSON& scheme = game.at("scheme");
        scheme.checkType(util::JSON::Type::String);
        if (!launcher->canOpenApplication(scheme.getString(), ""))
            continue;
        if (!list.empty())
            list += ",";
        list += name.getString();
    }
    return list;
}

void InstallTracker::rebuildInstalledList(const util::JSON& record)
{
    const std::string list = installedNames(record);
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    m_installedApps = list;
}

std::string InstallTracker::getInstalledApps()
{
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    return m_installedApps;
}

void InstallTracker::onAnswer(int status, const std::string& body)
{
    try
    {
        if (status < 200 || status > 299)
            throw std::runtime_error("HTTP status " + std::to_string(status));
        if (body.size() > kMaxAnswerBytes)
            throw std::runtime_error("answer of " + std::to_string(body.size()) + " bytes is too large");
        util::JSON answer = util::JSON::parse(body);
        answer["ts"] = int64_t(std::time(nullptr));
        util::RegistryAccessor registry;
        storedRecord(registry) = answer;
        rebuildInstalledList(answer);
    }
    catch (const std::exception& e)
    {
        LANG_LOG(kTrackerTag, lang::log::WARNING, "Failed to fetch tracked apps: %s", e.what());
    }
}

void InstallTracker::refreshInstalledAppsList(std::function<void(const std::string&)> callback)
{
    ServiceRequest request("ads", "1.0", "gameList", false);
    request.setBody(FormDataBody(StringPairs{{"did", Utils::getDeviceId()}}));
    auto deliver = [this, callback]
    {
        if (callback)
            postEvent([callback, list = getInstalledApps()] { callback(list); });
    };
    sessionHttpPost(
        m_session, request,
        [this, deliver](const net::HttpResponse&& response)
        {
            onAnswer(response.statusCode, response.body);
            deliver();
        },
        [deliver](const net::HttpError&& error)
        {
            LANG_LOG(kTrackerTag, lang::log::WARNING, "Failed to fetch tracked apps: %s", error.message.c_str());
            deliver();
        });
}

} // namespace hxn::ads
