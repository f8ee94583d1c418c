#pragma once
// The player's start-up of the game's online-services plug-ins on this machine: the shell keeps the
// launching notification for the game's plug-ins, the remote-notification plug-in's callbacks print the
// device token ("push token <hex>") and each payload ("push payload <json>") and hand them to the
// services pilot, and the social-network client reads its settings. Settings of the run (headless):
// TORVO_PUSH_TOKEN (hex: the token the push service answers registration with) and
// TORVO_LAUNCH_NOTIFICATION (a payload's JSON: the application launches from that remote notification),
// TORVO_SCREEN_SCALE (the main screen's pixels per point, 1 to 4); and TORVO_OTHER_APP_SCHEMES
// (comma-separated: the other apps installed, which the game may also open).
#include <memory>

namespace ak
{
struct HeadlessOptions;
}

void InstallServicesPlugins(ak::HeadlessOptions* headless);

// The maker's analytics service of the SDK as the analytics events' cloud sink: made when the setting
// TORVO_ANALYTICS_SERVER names a session service (its access token TORVO_ANALYTICS_TOKEN, the shared
// secret TORVO_ANALYTICS_SECRET, application "app1"), uploading every half second; printed as
// "cloud analytics <url>". Null when no server is named. UninstallCloudAnalytics takes it out of the game
// and waits for its last upload.
namespace hxn
{
class Analytics;
}
std::unique_ptr<hxn::Analytics> InstallCloudAnalytics();
void UninstallCloudAnalytics(std::unique_ptr<hxn::Analytics> analytics);
