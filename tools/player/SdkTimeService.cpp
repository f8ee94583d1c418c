#include "tools/player/SdkTimeService.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <utility>

#include "Nimbrel/source/core/NetworkTime.h"
#include "Nimbrel/source/core/Services.h"
#include "Nimbrel/source/session/Session.h"
#include "game/services/OnlineServicesManager.h"
#include "platform/runtime/lib/WallClock.h"

namespace
{
// The application the session service knows the player as, and its session's lifetime (a day: the
// player asks for the time again long before).
constexpr const char* kAppId = "app1";
constexpr int64_t kSessionSeconds = 86400;

std::string Setting(const char* name)
{
    const char* value = std::getenv(name);
    return value != nullptr ? value : "";
}
} // namespace

SdkTimeService::SdkTimeService(const std::string& serverUrl, const std::string& accessToken,
                               const std::string& secret)
{
    hxn::IdentitySessionParameters parameters;
    parameters.serverUrl = serverUrl;
    parameters.appId = kAppId;
    parameters.clientVersion = "1.0";
    parameters.clientSecret = secret;
    parameters.locale = "en_US";
    m_session =
        std::make_shared<hxn::Session>(std::move(parameters), accessToken, std::string(), kSessionSeconds);
    m_time = std::make_unique<hxn::NetworkTime>(m_session);
}

SdkTimeService::~SdkTimeService() = default;

void SdkTimeService::sync(Success onSuccess, Failure onFailure)
{
    m_time->sync(
        [onSuccess](uint64_t seconds)
        {
            // A time past the game's range is no answer the game can use: it stays unsynced (time 0).
            const int64_t time =
                seconds > uint64_t(std::numeric_limits<int64_t>::max()) ? 0 : static_cast<int64_t>(seconds);
            if (onSuccess)
                onSuccess(time);
        },
        [onFailure](int code, const std::string& message)
        {
            if (onFailure)
                onFailure(code, message);
        });
}

void SdkTimeService::pump()
{
    hxn::Services::update();
}

std::unique_ptr<SdkTimeService> InstallTimeServer(const std::string& optionUrl)
{
    const std::string url = optionUrl.empty() ? Setting("TORVO_TIME_SERVER") : optionUrl;
    if (url.empty())
        return nullptr;
    auto service = std::make_unique<SdkTimeService>(url, Setting("TORVO_TIME_SERVER_TOKEN"),
                                                    Setting("TORVO_TIME_SERVER_SECRET"));
    OnlineServicesManager::s_networkTime = service.get();
    std::printf("time server %s\n", url.c_str());
    std::fflush(stdout);
    return service;
}

void UninstallTimeServer(SdkTimeService* service)
{
    if (service != nullptr && OnlineServicesManager::s_networkTime == service)
        OnlineServicesManager::s_networkTime = nullptr;
}

void ApplyDeviceClockSetting()
{
    const std::string value = Setting("TORVO_DEVICE_CLOCK");
    if (value.empty())
        return;
    char* end = nullptr;
    errno = 0;
    const long long seconds = std::strtoll(value.c_str(), &end, 10);
    if (errno != 0 || *end != '\0' || value[0] < '0' || value[0] > '9')
    {
        std::fprintf(stderr, "torvo_player: warning: TORVO_DEVICE_CLOCK expects whole seconds, got '%s'\n",
                     value.c_str());
        return;
    }
    rt::SetWallClockSeconds(seconds);
}
