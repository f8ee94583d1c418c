/*
 * Finds the engine's default resources by name and class, and loads them on demand.
 * InitializeResources turns a fixed table of rows into a sorted list that pairs each resource with
 * an instance ID; lookups then search that list by halving. It needs the persistent manager, and
 * until it has run the list is empty and every lookup fails. GetResource adds loading, a class
 * check and error logging on top of the plain ID lookup.
 */
#include "engine/interfaces/BuiltinResourceManager.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "engine/core/utilities/Logging.h"
#include "engine/core/utilities/RegisteredStatic.h"
#include "engine/objects/Object.h"
#include "engine/objects/PersistentManager.h"

const char* const kBuiltinResourceFileName = "Library/torvo default resources";

namespace
{
RegisteredStatic<BuiltinResourceManager> s_BuiltinResourceManager(kMemResource, 16, "BuiltinResourceManager",
                                                                  "Resources",
                                                                  kRegisteredStaticCreateAtStartup, 0);

// Orders by name, then by class ID, because a name alone is not unique: "Arial.ttf" occurs as
// material, font and texture. Sorting and searching must both use this order. The comparison is by
// bytes, so case matters and "Quad.fbx" comes before "icosphere.fbx".
bool Less(const BuiltinResourceManager::Resource& a, const char* name, int32_t classID)
{
    const int order = std::strcmp(a.name, name);
    return order != 0 ? order < 0 : a.classID < classID;
}

std::vector<BuiltinResourceRow> MakeRows()
{
    // Each row is local ID, name, class ID. Row order is free since the list is sorted later, but
    // a name and class pair should occur once, as a search returns a single entry.
    std::vector<BuiltinResourceRow> rows = {
        {17, "Internal-ErrorShader.shader", kBuiltinShaderClassID},
        {68, "Internal-Clear.shader", kBuiltinShaderClassID},
        {69, "Internal-Colored.shader", kBuiltinShaderClassID},
        {10001, "Soft.psd", kBuiltinTexture2DClassID},
        {10100, "Arial.ttf", kBuiltinMaterialClassID},
        {10101, "Font.shader", kBuiltinShaderClassID},
        {10102, "Arial.ttf", kBuiltinFontClassID},
        {10103, "Arial.ttf", kBuiltinTexture2DClassID},
        {10202, "Cube.fbx", kBuiltinMeshClassID},
        {10206, "New-Cylinder.fbx", kBuiltinMeshClassID},
        {10207, "New-Sphere.fbx", kBuiltinMeshClassID},
        {10208, "New-Capsule.fbx", kBuiltinMeshClassID},
        {10209, "New-Plane.fbx", kBuiltinMeshClassID},
        {10210, "Quad.fbx", kBuiltinMeshClassID},
        {10211, "icosphere.fbx", kBuiltinMeshClassID},
        {10212, "icosahedron.fbx", kBuiltinMeshClassID},
        {10213, "pyramid.fbx", kBuiltinMeshClassID},
        {10200, "Sphere.fbx", kBuiltinMeshClassID},
        {10203, "Cylinder.fbx", kBuiltinMeshClassID},
        {10204, "Plane.fbx", kBuiltinMeshClassID},
        {10205, "Capsule.fbx", kBuiltinMeshClassID},
        {10401, "EscToExit_back.png", kBuiltinTexture2DClassID},
        {10402, "EscToExit_text.png", kBuiltinTexture2DClassID},
        {10411, "WarningSign.psd", kBuiltinTexture2DClassID},
        {11000, "GameSkin/GameSkin.guiskin", kBuiltinMonoBehaviourClassID},
    };
    // Position decides the local ID here: "GameSkin/box.png" gets 11001 and the last of the 26
    // names gets 11026. Inserting or moving a name shifts the IDs of those after it, so they would
    // no longer match the resource file.
    static const char* const kSkinTextures[] = {
        "GameSkin/box.png",
        "GameSkin/button active.png",
        "GameSkin/button hover.png",
        "GameSkin/button on hover.png",
        "GameSkin/button on.png",
        "GameSkin/button.png",
        "GameSkin/horizontal scrollbar thumb.png",
        "GameSkin/horizontal scrollbar.png",
        "GameSkin/horizontalslider.png",
        "GameSkin/slider thumb active.png",
        "GameSkin/slider thumb.png",
        "GameSkin/slidert humb hover.png",
        "GameSkin/toggle active.png",
        "GameSkin/toggle hover.png",
        "GameSkin/toggle on hover.png",
        "GameSkin/toggle on.png",
        "GameSkin/toggle on active.png",
        "GameSkin/toggle.png",
        "GameSkin/vertical scrollbar thumb.png",
        "GameSkin/vertical scrollbar.png",
        "GameSkin/verticalslider.png",
        "GameSkin/window on.png",
        "GameSkin/window.png",
        "GameSkin/textfield.png",
        "GameSkin/textfield on.png",
        "GameSkin/textfield hover.png",
    };
    int64_t localID = 11001;
    for (const char* name : kSkinTextures)
        rows.push_back({localID++, name, kBuiltinTexture2DClassID});
    rows.push_back({11998, "DeveloperConsole", kBuiltinMonoScriptClassID});
    rows.push_back({11999, "UserAuthorizationDialog", kBuiltinMonoScriptClassID});
    rows.push_back({12001, "GUISkin", kBuiltinMonoScriptClassID});
    return rows;
}
} // namespace

const std::vector<BuiltinResourceRow>& GetBuiltinResourceRows()
{
    // Built on first use and kept for the whole run. The resource list stores the name pointers of
    // these rows, which point to string literals.
    static const std::vector<BuiltinResourceRow> s_Rows = MakeRows();
    return s_Rows;
}

BuiltinResourceManager& GetBuiltinResourceManager()
{
    return *s_BuiltinResourceManager.Get();
}

BuiltinResourceManager* GetBuiltinResourceManagerPtr()
{
    return s_BuiltinResourceManager.GetIfExists();
}

void BuiltinResourceManager::InitializeResources()
{
    m_ResourceFile = kBuiltinResourceFileName;
    m_AllowLoading = true;
    PersistentManager& persistent = GetPersistentManager();
    const std::string file = m_ResourceFile;
    // Emptied first, so a repeated call rebuilds the list instead of doubling it.
    m_Resources.clear();
    for (const BuiltinResourceRow& row : GetBuiltinResourceRows())
        m_Resources.push_back(
            {row.name, row.classID, row.localID, persistent.PathAndPathIdToInstanceId(file, row.localID)});
    // Find relies on this order; without it the search would miss entries that exist.
    std::sort(m_Resources.begin(), m_Resources.end(),
              [](const Resource& a, const Resource& b) { return Less(a, b.name, b.classID); });
}

void BuiltinResourceManager::DestroyAllResources()
{
    // Only resources that currently have an object in memory are deleted. Once the list is
    // cleared, lookups find nothing until InitializeResources runs again.
    for (const Resource& resource : m_Resources)
        if (Object* object = Object::IDToPointer(resource.instanceID))
            Object::DeleteInstance(object);
    m_Resources.clear();
}

const BuiltinResourceManager::Resource* BuiltinResourceManager::Find(int32_t classID, const char* name) const
{
    if (name == nullptr)
        return nullptr;
    // Lower bound: the first entry not less than (name, class ID).
    size_t first = 0;
    // With all 54 entries, half is 27. If entry 27 is less than the key, the search goes on at 28
    // with 26 left; otherwise it keeps the first 27.
    size_t count = m_Resources.size();
    while (count > 0)
    {
        const size_t half = count / 2;
        if (Less(m_Resources[first + half], name, classID))
        {
            first += half + 1;
            count -= half + 1;
        }
        else
            count = half;
    }
    // Also covers an empty list, and must come before the entry is read.
    if (first == m_Resources.size())
        return nullptr;
    const Resource& found = m_Resources[first];
    // The lower bound may be a mere neighbour, such as the same name under another class, so both
    // parts are compared again.
    return std::strcmp(found.name, name) == 0 && found.classID == classID ? &found : nullptr;
}

// Returns 0 when nothing matches, which GetResource takes as not found. Nothing is loaded or
// logged here.
int32_t BuiltinResourceManager::GetResourceInstanceID(int32_t classID, const char* name) const
{
    const Resource* resource = Find(classID, name);
    return resource != nullptr ? resource->instanceID : 0;
}

Object* BuiltinResourceManager::GetResource(int32_t classID, const char* name)
{
    // With loading switched off, only "Soft.psd" gets through; any other name, or null, returns
    // null without an error message.
    if (!m_AllowLoading && (name == nullptr || std::strcmp(name, "Soft.psd") != 0))
        return nullptr;
    const int32_t instanceID = GetResourceInstanceID(classID, name);
    Object* object = nullptr;
    if (instanceID != 0)
    {
        // An object already in memory is reused, and the file is read only when there is none.
        object = Object::IDToPointer(instanceID);
        if (object == nullptr)
            object = Object::LoadByInstanceId(instanceID);
    }
    // A derived class is accepted too. An unknown name, a failed load and an object of the wrong
    // class all fall through to the same error.
    if (object != nullptr && object->IsDerivedFromClass(classID))
        return object;
    // A null name is replaced by empty text, because appending a null pointer to a std::string is
    // undefined.
    const std::string message = std::string("The resource ") + (name != nullptr ? name : "") +
                                " could not be loaded from the resource file!";
    TORVO_ERROR(message.c_str());
    return nullptr;
}
