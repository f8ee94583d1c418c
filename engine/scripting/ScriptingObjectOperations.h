#pragma once
// Object operations of the scripting API that need the scripting bridge: destroying and unloading
// from script, script-data objects (TorvoEngine.ScriptableObject), finding all objects of a script
// type, sending a message by name to the behaviours of a game object and its relatives, and finding
// a component by class name. Main thread only.
#include <cstdint>

#include "engine/core/utilities/EngineString.h"
#include "engine/scripting/ScriptingTypes.h"

class Object;
class GameObject;

// Destroys the object now (the allow-assets flag changes nothing).
void DestroyObjectImmediate(Object* object, bool allowAssets);
// Outside play mode: an error, nothing destroyed. Otherwise the object is destroyed after the delay;
// with a delay <= 0 a behaviour is disabled at once, and so are the behaviours of a game object and
// of its direct children.
void DestroyObjectDelayed(int32_t instanceID, float delay);
// Unloads a single loaded asset; game objects, components, asset bundles and objects made at run
// time are refused with an error.
void UnloadAssetFromScript(Object* object);

// Script-data objects: a MonoBehaviour engine object without a game object, bound to a script class.
// `type` is a System.Type object. Null for a null type or a type without a class.
ScriptingObjectPtr CreateScriptableObjectFromType(ScriptingObjectPtr type, bool complete);
// By script asset class name; null (after an error) when no usable script has that name.
ScriptingObjectPtr CreateScriptableObjectByName(const char* className);
// Run by the script-side constructor: a wrapper made with `new` gets its engine object (with a warning).
void CompleteScriptableObjectConstruction(ScriptingObjectPtr wrapper);

// Mode 0: every object; 1: scene objects in use; 2: every object, hidden ones included. A script
// array of the type's class, or null after an error.
ScriptingArrayPtr FindAllObjectsOfType(ScriptingObjectPtr type, int32_t mode);

namespace Scripting
{
// True when a behaviour of the game object had the method.
bool SendScriptingMessage(GameObject& gameObject, const char* name, ScriptingObjectPtr argument);
bool SendScriptingMessage(GameObject& gameObject, const EngineString& name, ScriptingObjectPtr argument);
// The game object, then the game object of each ancestor, nearest first.
bool SendScriptingMessageUpwards(GameObject& gameObject, const char* name, ScriptingObjectPtr argument);
bool SendScriptingMessageUpwards(GameObject& gameObject, const EngineString& name,
                                 ScriptingObjectPtr argument);
// The game object, then all its descendants (children collected before any of them runs).
bool BroadcastScriptingMessage(GameObject& gameObject, const char* name, ScriptingObjectPtr argument);
bool BroadcastScriptingMessage(GameObject& gameObject, const EngineString& name, ScriptingObjectPtr argument);
} // namespace Scripting

// An engine component class name or a script class name; the wrapper of the first such component.
ScriptingObjectPtr GetComponentByClassName(GameObject& gameObject, const char* className);

// What adding a script component asks of the script side (the object model's ComponentScriptHooks),
// answered from the script manager, the script assets and the engine's AttributeHelperEngine.
// Installed after the runtime has started; removed before it stops.
void InstallComponentScriptHooks();
void UninstallComponentScriptHooks();
