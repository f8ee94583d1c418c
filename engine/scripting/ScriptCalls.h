#pragma once
// Calls of script methods chosen at run time on a script component: argument matching for a single
// argument, calls by name, and calls whose iterator result becomes a coroutine.
#include "engine/scripting/ScriptBehaviourHost.h"
#include "engine/scripting/ScriptingTypes.h"

struct Coroutine;

// Calls the method on the behaviour's instance with at most one argument; logs nothing itself.
ScriptingObjectPtr InvokeMethodWithArgument(ScriptBehaviourHost& behaviour, ScriptingMethodPair method,
                                            ScriptingObjectPtr argument, ScriptingObjectPtr* exception);
// The same, logging a thrown exception against the behaviour; an iterator result becomes a coroutine.
Coroutine* InvokeMethodOrCoroutine(ScriptBehaviourHost& behaviour, ScriptingMethodPair method,
                                   ScriptingObjectPtr argument);
// The instance method of that name in the script class or its parents; none without an instance.
ScriptingMethodPair FindInstanceMethod(ScriptBehaviourHost& behaviour, const char* name);
// Calls a parameterless method of that name (static or not); answers whether one ran.
bool CallMethodByName(ScriptBehaviourHost& behaviour, const char* name);
