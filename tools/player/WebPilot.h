#pragma once
// The web-request pilot (class Demo.WebPilot, the root "Web Pilot" of the web bundle, samples/web.txt).
// It runs one table of downloads against the test server whose base URL the setting TORVO_WEB_URL names
// (torvo_testserver --web): a GET, a POST of one byte, a 404 with a body, a 302 with a body, a body
// without a length, mixed-case repeated headers, a closed port and a slow body that is cancelled after its
// first 100 bytes. Each case prints "WebPilot: <case> ok" or "WebPilot: <case> failed: ..."; then the
// count of failed cases, and the player quits.
#include <cstdint>

namespace rt
{
struct Image;
}

// Adds the pilot's class to the image (called by the demo scripts' registration).
void RegisterWebPilot(rt::Image* image);
// 1 once the pilot ran and a case failed (or the setting was missing), else 0.
int32_t WebPilotExitCode();
