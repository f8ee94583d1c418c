#pragma once
// The player's start-up of the game's online-services plug-ins on this machine: the shell keeps the
// launching notification for the game's plug-ins, the remote-notification plug-in's callbacks print the
// device token ("push token <hex>") and each payload ("push payload <json>") and hand them to the
// services pilot, and the social-network client reads its settings. Settings of the run (headless):
// TORVO_PUSH_TOKEN (hex: the token the push service answers registration with) and
// TORVO_LAUNCH_NOTIFICATION (a payload's JSON: the application launches from that remote notification),
// TORVO_SCREEN_SCALE (the main screen's pixels per point, 1 to 4); and TORVO_OTHER_APP_SCHEMES
// (comma-separated: the other apps installed, which the game may also open).
namespace ak
{
struct HeadlessOptions;
}

void InstallServicesPlugins(ak::HeadlessOptions* headless);
