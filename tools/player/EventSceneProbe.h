#pragma once
// The event and scene probe of the player's event-scene check: the root of its scene carries an event
// with stored listeners (written by the data builder, also in the layout of older data) to which the
// probe adds runtime listeners, then it loads the second scene additively and, kept over loads, singly,
// logging every listener call and scene event.
#include <string>
#include <vector>

namespace rt
{
struct Image;
}

// Adds the probe's class to the image (called by the demo scripts' registration).
void RegisterEventSceneProbe(rt::Image* image);

// The probe's log, one line per listener call, scene event and step of its loads.
const std::vector<std::string>& GetEventSceneProbeLog();
// Whether the probe's loads have all completed.
bool IsEventSceneProbeDone();
