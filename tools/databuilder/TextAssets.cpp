/*
 * Fills the resource file with text assets from three sources in turn: sample lines, atlas tables
 * handed in by the caller, and generated level files. Each goes through the lambda addTextAsset,
 * which makes the object, lists it with the resource manager and records its path in `textAssets`.
 * That map is the shared duplicate check, so a later source is refused a path that an earlier one
 * took. The first problem ends the run with 2, and what was added before it stays in the caller's
 * containers.
 */
#include "tools/databuilder/TextAssets.h"

#include <cstdio>

#include "engine/objects/GameManager.h"
#include "engine/player/ResourceManager.h"
#include "engine/scripting/TextAsset.h"
#include "tools/databuilder/LevelFileSource.h"
#include "tools/databuilder/SampleKeys.h"
#include "tools/databuilder/SampleObjectLines.h"

int WriteTextAssets(const std::map<std::string, std::string>& sample,
                    const std::vector<std::pair<std::string, std::string>>& atlasTables,
                    const char* managersFile, std::vector<ObjectFileEntry>& managers,
                    const char* resourcesFile, std::vector<ObjectFileEntry>& resourceAssets,
                    std::map<std::string, TextAsset*>& textAssets, ResourceManager*& resources)
{
    // A text asset of the bytes at the resource path, listed by the resource manager.
    auto addTextAsset = [&](const std::string& path, const std::string& bytes)
    {
        if (resources == nullptr)
        {
            // Made with the first asset, so a sample without text assets leaves `resources` and
            // `managers` as they were.
            resources = MakeObjectAt<ResourceManager>(managersFile, kResourceManager + 1);
            managers.push_back({kResourceManager + 1, resources});
        }
        // IDs follow the list's length: an empty list gives 1, a list of three gives 4. Entries
        // already in the list must be numbered the same way, or two objects would share an ID.
        const int64_t pathID = (int64_t)resourceAssets.size() + 1;
        TextAsset* asset = MakeObjectAt<TextAsset>(resourcesFile, pathID);
        const size_t slash = path.find_last_of('/');
        // The name is the last part of the path: "ui/icons/table" becomes "table", and a path
        // without a slash is its own name.
        asset->SetName((slash == std::string::npos ? path : path.substr(slash + 1)).c_str());
        asset->SetScriptBytes(bytes.data(), bytes.size());
        resources->AddResource(LowerAscii(path), PPtr<Object>(asset));
        resourceAssets.push_back({pathID, asset});
        textAssets[path] = asset;
    };
    for (int i = 1; i <= kTextAssetCount; ++i)
    {
        const std::string key = "textasset." + std::to_string(i);
        const std::string text = Get(sample, key.c_str());
        if (text.empty())
            continue;
        TextAssetSource source;
        std::string problem = ParseTextAsset(text, source);
        if (problem.empty() && textAssets.count(source.path) != 0)
            problem = "a text asset \"" + source.path + "\" is listed twice";
        if (!problem.empty())
        {
            std::fprintf(stderr, "torvo_databuilder: %s: %s\n", PlaceOf(key).c_str(), problem.c_str());
            return 2;
        }
        addTextAsset(source.path, source.bytes);
    }
    // The generated atlases' tables.
    for (const auto& [path, table] : atlasTables)
    {
        if (textAssets.count(path) != 0)
        {
            std::fprintf(stderr, "torvo_databuilder: an atlas table \"%s\" is also a text asset\n",
                         path.c_str());
            return 2;
        }
        addTextAsset(path, table);
    }
    // The generated level files: the terrain generator's ground line in the level writer's file.
    for (int i = 1; i <= kLevelFileCount; ++i)
    {
        const std::string key = "levelfile." + std::to_string(i);
        const std::string text = Get(sample, key.c_str());
        if (text.empty())
            continue;
        GeneratedLevel level;
        std::string problem = GenerateLevelFile(text, level);
        // The level's path is known only once the line has been worked through, so the duplicate
        // check comes after it.
        if (problem.empty() && textAssets.count(level.path) != 0)
            problem = "a text asset \"" + level.path + "\" is listed twice";
        if (!problem.empty())
        {
            std::fprintf(stderr, "torvo_databuilder: %s: %s\n", PlaceOf(key).c_str(), problem.c_str());
            return 2;
        }
        addTextAsset(level.path, std::string(level.bytes.begin(), level.bytes.end()));
        std::printf("  level file %s: %zu bytes, a ground of %d points from y %.2f to %.2f\n",
                    level.path.c_str(), level.bytes.size(), level.pointCount, level.lowest, level.highest);
    }
    return 0;
}
