// Waking a services manager sets the SDK up for the process (the game does it once). A test that wakes
// one puts the process back as it was afterwards, so the tests after it see a process without the SDK.
#pragma once

#include "game/services/FacebookIntegration.h"
#include "game/services/LocalNotifications.h"
#include "game/services/OnlineServicesManager.h"
#include "game/services/OnlineServicesSdk.h"

namespace gametest
{
inline void ForgetServicesSdk()
{
    using M = OnlineServicesManager;
    M::DisposeServices();
    services_sdk::Sdk().session.reset();
    M::s_sdkInitialized = false;
    M::s_sdkOwner = nullptr;
    M::s_servicesCreated = false;
    M::s_identityReady = false;
    M::s_loginAborted = false;
    M::s_sessionOrigin = 0;
    M::s_lastAbortCode = 0;
    M::s_currentPlayer = nullptr;
    M::s_session = nullptr;
    M::s_isStarted = false;
    M::s_isUnavailable = false;
    M::s_remoteConfigEnded = false;
    M::s_remoteConfigFetching = false;
    M::s_remoteConfigRefetched = false;
    M::s_remoteConfigText = nullptr;
    FacebookIntegration::s_loginFinished = nullptr;
    FacebookIntegration::s_loggedOut = nullptr;
    PlatformServices::s_deviceTokenReceived = nullptr;
    PlatformServices::s_remoteNotificationReceived = nullptr;
}
} // namespace gametest
