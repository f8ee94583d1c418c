#pragma once
// The drawn components of a sample's scripted and prefab objects: "renderer = ..." and "text = ..." (through
// the writers of the scene's own rendered objects and text meshes; "renderer = mesh | @material:name"
// shares a "material.N" row), "guitexture = ...", "skinned = ..." (a skinned tube on two bones), "sprite =
// ..." (a sprite renderer; the renderers of one sprite shader share one material, in `spriteMaterials`),
// "line = ..." (a line renderer) and "windzone = ...".
#include <optional>
#include <string>

#include "tools/databuilder/ObjectComponents.h"

std::optional<std::string> WriteRendererComponent(const ComponentLine& sampleLine,
                                                  const ObjectComponentSources& from,
                                                  std::map<std::string, Material*>& spriteMaterials);
