#pragma once
// The bundle's text assets, in resources.assets from path ID 1 and listed by the resource manager under
// their paths (lower-case, as Resources.Load looks them up): the sample's "textasset.N" files, the
// generated atlases' tables and the generated level files (the terrain generator's ground line in the
// level writer's file).
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "engine/objects/ObjectFileWriter.h"

class ResourceManager;
class TextAsset;

// Makes the text assets into `resourceAssets` (of `resourcesFile`), names them by path in `textAssets` and
// lists them with `resources`, the resource manager, which the first of them makes into `managers` (of
// `managersFile`) when there is none yet. Answers 0, or 2 once a line's problem is printed.
int WriteTextAssets(const std::map<std::string, std::string>& sample,
                    const std::vector<std::pair<std::string, std::string>>& atlasTables,
                    const char* managersFile, std::vector<ObjectFileEntry>& managers,
                    const char* resourcesFile, std::vector<ObjectFileEntry>& resourceAssets,
                    std::map<std::string, TextAsset*>& textAssets, ResourceManager*& resources);
