// The online services' network-time service as the game calls it: one request for the server's time
// (the session service's "time" path), answered on the main thread in the services' per-frame pump with
// the server's whole seconds since 1970-01-01 UTC, or with an error value and message.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "game/services/ServerClock.h"

namespace game
{
class NetworkTimeService
{
public:
    using Success = std::function<void(int64_t seconds)>;
    using Failure = std::function<void(int code, const std::string& message)>;

    virtual ~NetworkTimeService() = default;
    virtual void sync(Success onSuccess, Failure onFailure) = 0;
    // The services' per-frame pump: delivers the answers that are due.
    virtual void pump() = 0;
};
} // namespace game

// The game's call of the service: asks it for the server time (nothing without a service). Every time
// that arrives is the server clock's latest, before the caller hears it.
struct NetworkTimeBinding
{
    static void Sync(game::NetworkTimeService* service, game::NetworkTimeService::Success onSuccess,
                     game::NetworkTimeService::Failure onFailure)
    {
        if (service == nullptr)
            return;
        service->sync(
            [onSuccess = std::move(onSuccess)](int64_t seconds)
            {
                ServerClock::Receive(seconds);
                if (onSuccess)
                    onSuccess(seconds);
            },
            std::move(onFailure));
    }
};
