#pragma once
// The tag manager's lists a sample names: the sorting layers above "Default" ("sorting.layers =
// Name:id,..."), the user layers ("layers = number:Name,...") and the tags ("tags = Name,Name,..."). Each
// answers 0, or 2 once the line's problem is printed.
#include <map>
#include <string>

class TagManager;

int WriteSortingLayers(const std::map<std::string, std::string>& sample, TagManager& tags);
int WriteLayersAndTags(const std::map<std::string, std::string>& sample, TagManager& tags);
