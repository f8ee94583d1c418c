#pragma once
// Calls of a behaviour's method by name after a delay, once or repeatedly (Invoke, InvokeRepeating),
// and the cancel and test operations on such pending calls. Each pending invoke is one entry of the
// delayed-call manager with InvokeCallback as its callback and a private copy of the name as user data;
// only such entries are seen by the cancel and test operations. Names compare byte for byte.
#include "engine/scripting/ScriptingTypes.h"

class MonoBehaviour;
class Object;

// Schedules the call; a repeat rate of 0 calls once. A rate that is negative or not above 0.00001F
// (and not 0) raises TorvoException and schedules nothing. Called from script bindings.
void InvokeRepeating(MonoBehaviour& behaviour, ScriptingStringPtr methodName, float delay, float repeatRate);
void InvokeRepeating(MonoBehaviour& behaviour, const char* methodName, float delay, float repeatRate);
void CancelInvokeByName(MonoBehaviour& behaviour, ScriptingStringPtr methodName);
void CancelInvokeByName(MonoBehaviour& behaviour, const char* methodName);
void CancelAllInvokes(MonoBehaviour& behaviour);
bool IsInvokingByName(MonoBehaviour& behaviour, ScriptingStringPtr methodName);
bool IsInvokingByName(MonoBehaviour& behaviour, const char* methodName);
bool IsInvokingAny(MonoBehaviour& behaviour);

// The delayed-call callback: the parameterless method of that name in the script class or its parents,
// called through the behaviour's method call; a missing method is ignored.
int InvokeCallback(Object* behaviour, void* methodName);
