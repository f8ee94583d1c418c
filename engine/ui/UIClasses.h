#pragma once
// The canvas UI classes as registered engine classes, with their class IDs and bases, so the add,
// remove and conflict rules and loading know them.
#include "engine/ui/canvas/Canvas.h"
#include "engine/ui/canvas/CanvasGroup.h"
#include "engine/ui/canvas/CanvasRenderer.h"

// Registers the class callbacks of the canvas UI classes (before Object::InitializeAllClasses).
void RegisterUIClassCallbacks();
