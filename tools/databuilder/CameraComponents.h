#pragma once
// The camera and lighting components of a sample's scripted and prefab objects: "camera = ..." (a camera
// beside the root's), "light = ..." (a spot, directional or point light), "projector = ..." and
// "reflectionprobe = ...".
#include <optional>
#include <string>

#include "tools/databuilder/ObjectComponents.h"

std::optional<std::string> WriteCameraComponent(const ComponentLine& sampleLine,
                                                const ObjectComponentSources& from);
