#pragma once
// Global managers of the bundle whose settings come from the sample, each at its slot's path ID in
// `managersFile`: the player settings (product, company, GPU skinning and the screen orientation), the
// quality settings (the particle raycast budget and antialiasing of the current level) and the graphics
// settings' built-in shaders. The writers answer 0, or 2 once the line's problem is printed.
#include <map>
#include <string>
#include <vector>

#include "tools/databuilder/BuiltinResources.h"

class GraphicsSettings;
class PlayerSettings;
class QualitySettings;

int WritePlayerSettings(const std::map<std::string, std::string>& sample, const char* managersFile,
                        PlayerSettings*& player);
int WriteQualitySettings(const std::map<std::string, std::string>& sample, const char* managersFile,
                         QualitySettings*& quality);

// The graphics settings: cascaded shadows are resolved by the bundle's collector, the light pre-pass lit by
// its lighting shader, deferred shading by its shading and reflections shaders, halos and lens flares drawn
// by theirs.
GraphicsSettings* MakeGraphicsSettings(const char* managersFile,
                                       const std::vector<RecordEntry>& shaderAssets);
