#pragma once
// Queries over game objects shared by engine subsystems and the script bindings: finding by tag and
// the main camera, components in a game object, its children and parents, describing an object in
// messages, scene hierarchy paths, and one message to every active game object.
#include <cstdint>
#include <string>

#include "engine/core/utilities/DynamicArray.h"

class Object;
class GameObject;
class Transform;
class Behaviour;
struct EngineMessage;
struct MessageData;
typedef struct ScriptingClass* ScriptingClassPtr;
namespace Torvo
{
class Component;
}

enum : int32_t
{
    kClassCamera = 20,
};

GameObject* FindGameObjectWithTag(uint32_t tag);
// The camera of the first active "MainCamera"-tagged game object whose first camera is enabled.
Behaviour* FindMainCamera();
// For class 114 the first script component whose script class is (or derives from) scriptClass;
// otherwise the first component derived from classID.
Torvo::Component* GetComponentOfType(const GameObject& gameObject, int32_t classID,
                                     ScriptingClassPtr scriptClass);
void GetComponentsInChildren(const GameObject& gameObject, bool includeInactive, int32_t classID,
                             dynamic_array<Torvo::Component*>& out);
Torvo::Component* GetComponentInParent(const GameObject& gameObject, int32_t classID);
Transform* GetTransformOfObject(Object* object);
std::string DescribeObject(Object* object);
std::string GetSceneHierarchyPath(Object* object);
std::string GetSceneHierarchyPathText(Object* object);
// Sends the message to every registered game object that is active in the hierarchy; game objects
// created during the sends receive nothing, destroyed ones are skipped.
void SendMessageToAllActive(const EngineMessage& message, MessageData& data);
