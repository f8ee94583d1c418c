#pragma once
// Immediate destruction of objects: the refusal rules, the component dependency check and the
// destruction of a game object with its whole transform hierarchy through batched deletion.
#include <cstdint>
#include <string>

class Object;
class GameObject;
namespace Torvo
{
class Component;
}

enum DestroyObjectFlags : int32_t
{
    kDestroyObjectDefault = 0,
    kDestroyObjectSkipDependencyCheck = 1,
};

void DestroyObject(Object* object, int32_t flags = kDestroyObjectDefault);
bool CanRemoveComponent(Torvo::Component& component, std::string* error);
void DestroyGameObjectHierarchy(GameObject& gameObject);
