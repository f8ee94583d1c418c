#include "engine/objects/transform/HierarchyValidation.h"

#include <algorithm>
#include <unordered_map>
#include <unordered_set>

#include "engine/core/utilities/Format.h"
#include "engine/core/utilities/Logging.h"
#include "engine/objects/GameObject.h"
#include "engine/objects/StructureVersion.h"
#include "engine/objects/transform/Transform.h"

namespace
{
// One error line naming the object by its name and instance ID, attached to that object.
void Refuse(const Object& object, const char* name, const std::string& what)
{
    ReportLogEntry(Format("Broken hierarchy link of %s '%s' (instance ID %d): %s",
                          Object::GetClassName(&object), name, object.GetInstanceID(), what.c_str()),
                   __LINE__, kLogModeError, object.GetInstanceID());
}

bool Lists(const Transform& father, const Transform& child)
{
    for (const DirectRef<Transform>& entry : father.GetChildrenInternal())
        if (entry.Get() == &child)
            return true;
    return false;
}

void EraseChild(Transform& father, const Transform& child)
{
    Transform::TransformComList& children = father.GetChildrenInternal();
    children.erase(std::remove_if(children.begin(), children.end(),
                                  [&](const DirectRef<Transform>& entry) { return entry.Get() == &child; }),
                   children.end());
}

// Game objects list only components that name them back; a component its game object does not list is
// detached from the hierarchy (its transform links too) and destroyed once every link was checked.
// Every link is checked against the objects loaded with the scene before it is followed: a damaged
// reference can resolve to a live object of the scene being replaced (one the same file loaded before,
// under the same instance ID), which the scene switch has already handed to the batch delete.
int RefuseComponentLinks(const std::vector<Object*>& objects, const std::unordered_set<Object*>& loaded,
                         std::unordered_set<Object*>& refused)
{
    int count = 0;
    for (Object* object : objects)
    {
        GameObject* gameObject = dynamic_instanceID_cast<GameObject>(object);
        if (gameObject == nullptr)
            continue;
        GameObject::Container& entries = gameObject->GetComponentContainerInternal();
        for (size_t i = 0; i < entries.size();)
        {
            Torvo::Component* component = entries[i].component.Get();
            // An entry whose component did not load is the game object's own to clean up when it loads,
            // with its own line.
            std::string problem;
            if (component != nullptr && loaded.count(component) == 0)
                problem = "a component entry names no object loaded with its scene; dropped";
            else if (component != nullptr && component->GetGameObjectPtr() != gameObject)
                problem = Format("its component %s (instance ID %d) names another game object; dropped",
                                 Object::GetClassName(component), component->GetInstanceID());
            else
                // A component listed twice would be destroyed twice with its game object.
                for (size_t j = 0; j < i && problem.empty() && component != nullptr; ++j)
                    if (entries[j].component.Get() == component)
                        problem = Format("its component %s (instance ID %d) is listed twice; kept once",
                                         Object::GetClassName(component), component->GetInstanceID());
            if (problem.empty())
            {
                ++i;
                continue;
            }
            Refuse(*gameObject, gameObject->GetName(), problem);
            entries.erase(entries.begin() + (std::ptrdiff_t)i);
            ++count;
        }
    }
    for (Object* object : objects)
    {
        Torvo::Component* component = dynamic_instanceID_cast<Torvo::Component>(object);
        if (component == nullptr)
            continue;
        GameObject* gameObject = component->GetGameObjectPtr();
        const bool foreign = gameObject != nullptr && loaded.count(gameObject) == 0;
        if (gameObject != nullptr && !foreign && gameObject->GetComponentIndex(component) != -1)
            continue;
        Refuse(*component, gameObject != nullptr && !foreign ? gameObject->GetName() : "",
               gameObject == nullptr ? std::string("its game object reference is broken; destroyed")
               : foreign ? std::string("its game object reference names no object loaded with its scene; destroyed")
                         : Format("its game object (instance ID %d) does not list it; destroyed",
                                  gameObject->GetInstanceID()));
        component->SetGameObjectInternal(nullptr);
        refused.insert(component);
        ++count;
    }
    return count;
}

int RefuseTransformLinks(const std::vector<Transform*>& transforms, const std::unordered_set<Object*>& loaded,
                         const std::unordered_set<Object*>& refused)
{
    int count = 0;
    auto usable = [&](const Transform* transform)
    {
        Object* object = const_cast<Transform*>(transform);
        return transform != nullptr && loaded.count(object) != 0 && refused.count(object) == 0;
    };

    // A father that does not list the child gets it appended to its children, as the transform's own
    // consistency check does; a transform naming itself, or a father that was refused, leaves it a root.
    for (Transform* transform : transforms)
    {
        Transform* father = transform->GetParent();
        if (father == nullptr || (usable(father) && Lists(*father, *transform) && father != transform))
            continue;
        if (father != transform && usable(father))
        {
            Refuse(*transform, transform->GetName(),
                   Format("its father (instance ID %d) does not list it as a child; it is appended to its "
                          "children",
                          father->GetInstanceID()));
            father->GetChildrenInternal().push_back(DirectRef<Transform>(transform));
            ++count;
            continue;
        }
        Refuse(*transform, transform->GetName(),
               father == transform ? std::string("it names itself as its father; it becomes a root")
               : loaded.count(father) == 0
                   ? std::string("its father is no object loaded with its scene; it becomes a root")
                   : Format("its father (instance ID %d) was refused; it becomes a root", father->GetInstanceID()));
        transform->SetParentInternal(nullptr);
        ++count;
    }

    // A child entry must be a transform that names this father back, listed once.
    for (Transform* transform : transforms)
    {
        Transform::TransformComList& children = transform->GetChildrenInternal();
        for (size_t i = 0; i < children.size();)
        {
            Transform* child = children[i].Get();
            std::string problem;
            if (!usable(child))
                problem = "a child entry is no transform; dropped";
            else if (child->GetParent() != transform)
                problem = Format("its child (instance ID %d) names another father; dropped",
                                 child->GetInstanceID());
            else
                for (size_t j = 0; j < i && problem.empty(); ++j)
                    if (children[j].Get() == child)
                        problem = Format("its child (instance ID %d) is listed twice; kept once",
                                         child->GetInstanceID());
            if (problem.empty())
            {
                ++i;
                continue;
            }
            Refuse(*transform, transform->GetName(), problem);
            children.erase(children.begin() + (std::ptrdiff_t)i);
            ++count;
        }
    }

    // Father links (now named from both sides) must end at a root: a cycle is broken at the link that
    // closes it, the last transform of the walk becoming a root.
    enum : char
    {
        kOnWalk = 1,
        kDone = 2
    };
    std::unordered_map<const Transform*, char> state;
    std::vector<Transform*> walk;
    for (Transform* start : transforms)
    {
        walk.clear();
        Transform* current = start;
        while (current != nullptr && state[current] == 0)
        {
            state[current] = kOnWalk;
            walk.push_back(current);
            current = current->GetParent();
        }
        if (current != nullptr && state[current] == kOnWalk)
        {
            Transform* last = walk.back();
            Refuse(
                *last, last->GetName(),
                Format("its father (instance ID %d) is below it; the cycle is broken and it becomes a root",
                       current->GetInstanceID()));
            EraseChild(*current, *last);
            last->SetParentInternal(nullptr);
            ++count;
        }
        for (Transform* visited : walk)
            state[visited] = kDone;
    }
    return count;
}
} // namespace

int RefuseBrokenHierarchyLinks(const std::vector<Object*>& objects)
{
    const std::unordered_set<Object*> loaded(objects.begin(), objects.end());
    std::unordered_set<Object*> refused;
    int count = RefuseComponentLinks(objects, loaded, refused);

    std::vector<Transform*> transforms;
    for (Object* object : objects)
        if (Transform* transform = dynamic_instanceID_cast<Transform>(object))
            if (refused.count(transform) == 0)
                transforms.push_back(transform);
    // A refused transform leaves the hierarchy before it is destroyed: its father forgets it and its
    // children become roots.
    for (Object* object : refused)
        if (Transform* transform = dynamic_instanceID_cast<Transform>(object))
        {
            if (Transform* father = transform->GetParent(); father != nullptr && loaded.count(father) != 0)
                EraseChild(*father, *transform);
            transform->SetParentInternal(nullptr);
            for (const DirectRef<Transform>& entry : transform->GetChildrenInternal())
                if (Transform* child = entry.Get();
                    child != nullptr && loaded.count(child) != 0 && child->GetParent() == transform)
                {
                    Refuse(*child, child->GetName(),
                           Format("its father (instance ID %d) was refused; it becomes a root",
                                  transform->GetInstanceID()));
                    child->SetParentInternal(nullptr);
                    ++count;
                }
            transform->GetChildrenInternal().clear();
        }
    count += RefuseTransformLinks(transforms, loaded, refused);

    std::vector<int32_t> ids;
    for (Object* object : refused)
        ids.push_back(object->GetInstanceID());
    std::sort(ids.begin(), ids.end());
    for (int32_t id : ids)
        Object::DeleteByInstanceId(id);
    // The repairs above change child lists and father links directly.
    StructureVersion::NoteChanged();
    return count;
}
