#pragma once
// The installation's identifier: a UUID made the first time it is asked for and kept in the registry
// ("vortel" / "installationID"), so it survives restarts but not a new installation. Safe from any thread.
#include <string>

namespace net
{
std::string getInstallationId();
} // namespace net
