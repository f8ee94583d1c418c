// One file of a bundle, damaged, loaded as the player loads a scene's level file: opened by the persistent
// manager below a data folder, every object read and integrated (woken as loaded from disk), the scene's
// hierarchy link check run over what was read, every root game object cloned (the walk that met a
// transform without its game object), then everything destroyed and the file unloaded again.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/objects/BatchDelete.h"
#include "engine/objects/CloneObject.h"
#include "engine/objects/DestroyObject.h"
#include "engine/objects/GameObject.h"
#include "engine/objects/PersistentManager.h"
#include "engine/objects/transform/HierarchyValidation.h"
#include "engine/objects/transform/Transform.h"
#include "fuzz/EngineObjects.h"

namespace
{
constexpr size_t kMaxInput = 64 * 1024;
std::string s_Folder;
int s_Input = 0;

void DestroyAll()
{
    dynamic_array<Object*> gameObjects;
    Object::FindObjectsOfType(kClassGameObject, gameObjects, true);
    for (Object* object : gameObjects)
        if (auto* gameObject = dynamic_instanceID_cast<GameObject>(object))
        {
            Transform* transform = gameObject->QueryComponent<Transform>();
            if (transform == nullptr || transform->GetParent() == nullptr)
                DestroyObject(gameObject);
        }
    WaitForBatchDeleteIdle();
    // What no hierarchy holds (loose components and transforms, assets).
    dynamic_array<Object*> rest;
    Object::FindObjectsOfType(kClassObject, rest, true);
    for (Object* object : rest)
        if (object->IsPersistent() || object->GetClassID() != kClassGameObject)
            if (auto* transform = dynamic_instanceID_cast<Transform>(object))
            {
                transform->GetChildrenInternal().clear();
                transform->SetParentInternal(nullptr);
            }
    Object::FindObjectsOfType(kClassObject, rest, true);
    for (Object* object : rest)
        DestroyObject(object);
    WaitForBatchDeleteIdle();
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz::StartEngineObjects({});
    InitPersistentManager();
    std::string pattern = (std::filesystem::temp_directory_path() / "scene_file_fuzz_XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr)
        std::abort();
    s_Folder = pattern;
    GetPersistentManager().SetDataFolder(s_Folder);
    std::atexit([] { std::filesystem::remove_all(s_Folder); });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > kMaxInput)
        return 0;
    // A new name per input: the instance IDs of a name outlive its objects.
    const std::string name = "level" + std::to_string(++s_Input);
    const std::string path = s_Folder + "/" + name;
    if (FILE* file = std::fopen(path.c_str(), "wb"))
    {
        std::fwrite(data, 1, size, file);
        std::fclose(file);
    }
    PersistentManager& manager = GetPersistentManager();
    if (manager.GetUnreadableReason(name, false).empty() && manager.LoadFileCompletelyThreaded(name, true))
    {
        manager.IntegrateAllThreadedObjects();
        dynamic_array<Object*> loaded;
        Object::FindObjectsOfType(kClassObject, loaded, true);
        RefuseBrokenHierarchyLinks(std::vector<Object*>(loaded.begin(), loaded.end()));
        dynamic_array<Object*> gameObjects;
        Object::FindObjectsOfType(kClassGameObject, gameObjects, true);
        std::vector<Object*> clones;
        for (Object* object : gameObjects)
            if (auto* gameObject = dynamic_instanceID_cast<GameObject>(object))
                if (Transform* transform = gameObject->QueryComponent<Transform>();
                    transform != nullptr && transform->GetParent() == nullptr)
                    if (Object* clone = CloneObject(*gameObject))
                        clones.push_back(clone);
    }
    DestroyAll();
    manager.UnloadStream(name, true);
    std::remove(path.c_str());
    return 0;
}
