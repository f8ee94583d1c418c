#pragma once
// Component queries by script type: GetComponent, GetComponentInChildren, GetComponentInParent and
// the collecting forms. A script type names an engine class (a component matches by class-ID range),
// a behaviour class (script components whose script class is it or derives from it) or an interface
// (components whose script class implements it).
#include <cstdint>

#include "engine/scripting/ScriptingTypes.h"

class GameObject;

struct ComponentQuery
{
    GameObject* gameObject = nullptr;
    // The System.Type object to look for; a null type raises ArgumentException.
    ScriptingObjectPtr type = nullptr;
    // Collecting queries fill this script list (System.Collections.Generic.List) when it is given.
    ScriptingObjectPtr resultList = nullptr;
    bool recursive = false;
    bool single = false;
    bool includeInactive = false;
    // 1: the game object, then its ancestors; 0: the game object, then its descendants (pre-order).
    int32_t direction = 0;
    // A returned array has the query type's class as element class; else TorvoEngine.Component.
    bool elementTypeIsQueryType = false;
};

// Single query: the found component's wrapper or null. Collecting query: a new script array, or null
// when the result list was filled.
ScriptingObjectPtr QueryComponentsByScriptType(const ComponentQuery& query);
// The first component of the type on the game object itself.
ScriptingObjectPtr GetComponentOfType(GameObject& gameObject, ScriptingObjectPtr type);
