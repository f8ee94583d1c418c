/*
 * Recognises built-in resource names and tells the persistent manager which paths two of the
 * resource files are remapped to.
 */
#include "engine/objects/BuiltinResources.h"

#include "engine/core/utilities/PathNameUtility.h"
#include "engine/objects/PersistentManager.h"

const char* const kDefaultResourcesPath = "library/torvo default resources";
const char* const kEditorResourcesPath = "library/torvo editor resources";
const char* const kExtraResourcesPath = "Resources/torvo_builtin_extra";

namespace
{
std::string LoweredAscii(std::string text)
{
    for (char& c : text)
        if (c >= 'A' && c <= 'Z')
            c = (char)(c - 'A' + 'a');
    return text;
}
} // namespace

bool IsBuiltinResourcesPath(const std::string& path)
{
    const std::string lowered = LoweredAscii(path);
    // Both constants are lower case already, so lowering the argument is enough: "Library/Torvo
    // Default Resources" matches. The extra resources name answers false.
    return lowered == kDefaultResourcesPath || lowered == kEditorResourcesPath;
}

void RegisterBuiltinResourcePaths(const std::string& applicationPath)
{
    PersistentManager& manager = GetPersistentManager();
    manager.SetPathRemap(kDefaultResourcesPath,
                         AppendPathName(applicationPath, "Data/torvo default resources"));
    manager.SetPathRemap(LoweredAscii(kExtraResourcesPath), kExtraResourcesPath);
}
