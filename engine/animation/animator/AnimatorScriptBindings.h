#pragma once
// Native bodies of the animator's script face: triggers by name (with the messages of a failed access),
// the layer count and weights, the current and next state and clip information, and the controller.
void RegisterAnimatorScriptBindings();
