#pragma once
// The canvas UI components of a sample's scripted and prefab objects: "rect = ..." (the object's transform
// a rect transform with those anchors, pivot, size and position), "canvas = overlay|camera|world | ...",
// "canvasgroup = alpha" and "canvasrenderer = on"; the last three need the "rect" line.
#include <optional>
#include <string>

#include "tools/databuilder/ObjectComponents.h"

std::optional<std::string> WriteCanvasComponent(const ComponentLine& sampleLine);
