#pragma once
// The game's network-time service answered by the SDK: each request is one signed "time" request of the
// session service at a server URL (the SDK checks the signature under the shared secret), delivered in
// the game's services pump, which runs the SDK's pump. The player installs one when a time server is
// configured; otherwise the game's own start-up leaves this machine's clock as the answer.
#include <cstdint>
#include <memory>
#include <string>

#include "game/services/NetworkTimeService.h"

namespace hxn
{
class NetworkTime;
class Session;
} // namespace hxn

class SdkTimeService final : public game::NetworkTimeService
{
public:
    // A session already holding `accessToken` for the application "app1" at `serverUrl`.
    SdkTimeService(const std::string& serverUrl, const std::string& accessToken, const std::string& secret);
    ~SdkTimeService() override;
    SdkTimeService(const SdkTimeService&) = delete;
    SdkTimeService& operator=(const SdkTimeService&) = delete;

    void sync(Success onSuccess, Failure onFailure) override;
    void pump() override;

private:
    std::shared_ptr<hxn::Session> m_session;
    std::unique_ptr<hxn::NetworkTime> m_time;
};

// The player's start-up: the time server of --time-server, else of the setting TORVO_TIME_SERVER (token
// TORVO_TIME_SERVER_TOKEN, secret TORVO_TIME_SERVER_SECRET), installed as the game's network-time service
// and printed as "time server <url>"; null (nothing installed) when neither names one.
std::unique_ptr<SdkTimeService> InstallTimeServer(const std::string& optionUrl);
// Takes the service out of the game again before it is destroyed.
void UninstallTimeServer(SdkTimeService* service);

// The setting TORVO_DEVICE_CLOCK: whole seconds since 1970-01-01 UTC at which the device's wall clock
// stands for the run (a check that needs one date on the device); unset, the system clock. A value that
// is not whole seconds is refused with a warning and the system clock stays.
void ApplyDeviceClockSetting();
