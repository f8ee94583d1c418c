/*
 * Fills the tag manager from three comma-separated sample keys: sorting layers, layers and tags.
 * Sorting layers are gathered first and set in one go, whereas layers and tags are registered one
 * by one, so that each entry is checked against those before it. A missing key adds no entries,
 * and a malformed one is printed and answered with 2.
 */
#include "tools/databuilder/TagsAndLayers.h"

#include <cstdio>
#include <cstdlib>
#include <vector>

#include "engine/objects/TagManager.h"
#include "tools/databuilder/SampleKeys.h"
#include "tools/databuilder/SampleObjectLines.h"

int WriteSortingLayers(const std::map<std::string, std::string>& sample, TagManager& tags)
{
    // "Default" always comes first with id 0. Listed ids must be above 0, so none can take its
    // place.
    std::vector<SortingLayerEntry> layers = {SortingLayerEntry{"Default", 0}};
    const std::string text = Get(sample, "sorting.layers");
    // Empty text is not split, because an empty entry has no colon and would be refused.
    for (const std::string& entry : text.empty() ? std::vector<std::string>() : SplitFields(text, ','))
    {
        const size_t colon = entry.find(':');
        const long id =
            colon == std::string::npos ? 0 : std::strtol(entry.c_str() + colon + 1, nullptr, 10);
        if (colon == std::string::npos || colon == 0 || id <= 0)
        {
            std::fprintf(stderr, "torvo_databuilder: sorting.layers expects \"Name:id,...\", got %s\n",
                         text.c_str());
            return 2;
        }
        layers.push_back(SortingLayerEntry{Trim(entry.substr(0, colon)), (uint32_t)id});
    }
    // Reached only when every entry was good, so a bad line leaves the manager's sorting layers
    // untouched.
    tags.SetSortingLayers(layers);
    return 0;
}

int WriteLayersAndTags(const std::map<std::string, std::string>& sample, TagManager& tags)
{
    const std::string layerText = Get(sample, "layers");
    for (const std::string& entry :
         layerText.empty() ? std::vector<std::string>() : SplitFields(layerText, ','))
    {
        const size_t colon = entry.find(':');
        char* end = nullptr;
        const long number = colon == std::string::npos ? -1 : std::strtol(entry.c_str(), &end, 10);
        const std::string name =
            colon == std::string::npos ? std::string() : Trim(entry.substr(colon + 1));
        // The number must end exactly at the colon, so "9x:Enemy" fails. Since earlier entries are
        // already registered, the two lookups catch a name or number repeated within the line as
        // well as one the manager already had.
        if (colon == std::string::npos || end != entry.c_str() + colon || number < kFirstUserLayer ||
            number >= kLayerCount || name.empty() || tags.StringToLayer(name) >= 0 ||
            !tags.LayerToString((int32_t)number).empty())
        {
            std::fprintf(
                stderr,
                "torvo_databuilder: %s: expected \"number:Name,...\" with numbers from %d to %d, each "
                "number and name once, got \"%s\"\n",
                PlaceOf("layers").c_str(), (int)kFirstUserLayer, (int)kLayerCount - 1, entry.c_str());
            return 2;
        }
        tags.RegisterLayer((int32_t)number, name);
    }
    const std::string tagText = Get(sample, "tags");
    // Tags are numbered by their place in the line: the third gets kFirstUserTag + 2, so
    // reordering the names changes their numbers.
    int32_t nextTag = kFirstUserTag;
    for (const std::string& name :
         tagText.empty() ? std::vector<std::string>() : SplitFields(tagText, ','))
    {
        if (name.empty() || tags.StringToTag(name) >= 0)
        {
            std::fprintf(
                stderr, "torvo_databuilder: %s: expected \"Name,Name,...\", each name once, got \"%s\"\n",
                PlaceOf("tags").c_str(), tagText.c_str());
            return 2;
        }
        tags.RegisterTag(nextTag++, name);
    }
    return 0;
}
