// The network-time service on this machine, for a game run without the online services: every request
// is answered in the next pump with this machine's clock in whole seconds since 1970-01-01 UTC.
#pragma once

#include <vector>

#include "game/services/NetworkTimeService.h"

class LocalTimeService final : public game::NetworkTimeService
{
public:
    void sync(Success onSuccess, Failure onFailure) override;
    void pump() override;

private:
    std::vector<Success> m_pending;
};
