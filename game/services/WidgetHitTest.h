// The widget hit test of the game's input manager (InputLockRegistry) on its own: the widget a touch at a
// screen point reaches. Touches take it every frame; a check that a tap will land where it is meant asks
// the same question before the tap is made.
#pragma once

#include "engine/scripting/api/math/Vector3.h"

namespace TorvoEngine
{
struct GameObject;
}
struct InputLockRegistry;
struct UIElement;

// The widget under the screen point (pixels, y up), with its object: the first collider the GUI camera's
// ray meets on the camera's layer or the shop screen's (which the shop's own camera draws), when it
// carries a live widget no farther than the manager's widget depth. Null (and no object) for none.
UIElement* WidgetUnderPoint(InputLockRegistry* input, TorvoEngine::Vector3 position,
                            TorvoEngine::GameObject** hitObject);
