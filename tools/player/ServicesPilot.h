#pragma once
// The online-services pilot (class Demo.ServicesPilot, samples/services.txt). Headless, it walks the
// game's services and native plug-ins and prints one "ServicesPilot: ..." line per step: the device token
// of the remote-notification plug-in, the launching payload's JSON and its alert matched once, one
// analytics event with three parameters as the usage-analytics client got it and as the debug log file
// holds it, a plug-in answer heard at the native message receiver, the web view overlay's
// "PageLoadSuccess" with the title of the page TORVO_WEB_URL serves at /web/page, another app opened only
// by a configured scheme, and the camera-roll snapshot's PNG size against the screen's points and scale.
// Then it quits the player.
#include <string>

namespace rt
{
struct Image;
}

void RegisterServicesPilot(rt::Image* image);
// What the player's remote-notification callbacks received (the pilot prints them).
void SetServicesPilotDeviceToken(const std::string& token);
void SetServicesPilotLaunchPayload(const std::string& json);
