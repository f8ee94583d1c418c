#pragma once
// The engine's one way into the managed script runtime: thin operations over the runtime that add the
// engine's conventions (null handling, engine strings, managed exceptions raised from native code,
// internal-call names, managed stack traces for log entries).
#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/scripting/ScriptingTypes.h"

class Object;

// What an extracted managed exception gives to the exception log.
struct ScriptingExceptionInfo
{
    std::string message;
    std::string processedStackTrace;
    std::string stackTrace;
    int32_t errorNumber = 0;
    std::string file;
    int32_t line = 0;
};

namespace Scripting
{
// Element-type codes answered by TypeGetKind.
enum : int
{
    kTypeBoolean = 2,
    kTypeChar = 3,
    kTypeI1 = 4,
    kTypeU1 = 5,
    kTypeI2 = 6,
    kTypeU2 = 7,
    kTypeI4 = 8,
    kTypeU4 = 9,
    kTypeI8 = 10,
    kTypeU8 = 11,
    kTypeR4 = 12,
    kTypeR8 = 13,
    kTypeString = 14,
    kTypeValueType = 17,
    kTypeClass = 18,
    kTypeArray = 20,
    kTypeGenericInst = 21,
    kTypeObject = 28,
    kTypeSzArray = 29,
};

// Search flags of ClassGetMethodFromName.
enum : int
{
    kMethodLookupInstance = 1,
    kMethodLookupStatic = 2,
    kMethodLookupNoParameters = 4,
    kMethodLookupNoParents = 8,
};

// Size of the runtime's object header: the first instance field (and a boxed value) starts here.
inline constexpr int kObjectHeaderSize = 16;
inline constexpr size_t kExceptionMessageBufferSize = 5120;

inline ScriptingMethodPair MakeScriptingMethod(ScriptingMethodPtr method)
{
    return ScriptingMethodPair{method, 0};
}

// Raising managed exceptions from native code. None returns.
[[noreturn]] void RaiseManagedException(const char* nameSpace, const char* name, const char* format, ...)
    __attribute__((format(printf, 3, 4)));
[[noreturn]] void RaiseManagedExceptionV(const char* nameSpace, const char* name, const char* format,
                                         va_list args);
[[noreturn]] void RaiseTorvoException(const char* format, ...) __attribute__((format(printf, 1, 2)));
[[noreturn]] void RaiseIndexOutOfRangeException(const char* format, ...)
    __attribute__((format(printf, 1, 2)));
[[noreturn]] void RaiseNullException(const char* format, ...) __attribute__((format(printf, 1, 2)));
[[noreturn]] void RaiseArgumentException(const char* format, ...) __attribute__((format(printf, 1, 2)));
[[noreturn]] void RaiseInvalidOperationException(const char* format, ...)
    __attribute__((format(printf, 1, 2)));
[[noreturn]] void RaiseInvalidCastException(const char* format, ...) __attribute__((format(printf, 1, 2)));
[[noreturn]] void RaiseSecurityException(const char* format, ...) __attribute__((format(printf, 1, 2)));
[[noreturn]] void RaiseNullExceptionObject();
[[noreturn]] void RaiseArgumentNullException(const char* parameterName);
[[noreturn]] void RaiseNullCheckFailure();
// Raises NullReferenceException("(null)") for null; answers the pointer otherwise.
template <class T> T* NullCheck(T* p)
{
    if (p == nullptr) [[unlikely]]
        RaiseNullCheckFailure();
    return p;
}

std::string FormatUnsupportedEnumMessage(ScriptingFieldPtr field);

// The image that TorvoException is looked up in (the first script assembly); null: "TorvoEngine".
void SetFirstScriptImage(ScriptingImagePtr image);

// Strings.
ScriptingStringPtr StringNew(const char* utf8);
ScriptingStringPtr StringNewWithLength(const char* utf8, size_t byteCount);
std::string StringToEngineString(ScriptingStringPtr string); // null gives ""
int32_t StringLength(ScriptingStringPtr string);
inline bool IsNull(const void* reference)
{
    return reference == nullptr;
}
// Stores a reference into a reference variable or field.
inline void SetReference(ScriptingObjectPtr& variable, ScriptingObjectPtr value)
{
    variable = value;
}

// Objects.
ScriptingObjectPtr ObjectNew(ScriptingClassPtr klass); // null when allocation throws
ScriptingObjectPtr ObjectNewWithNative(ScriptingClassPtr klass, Object* native);
ScriptingObjectPtr ObjectNewWithNativeAndConstruct(ScriptingClassPtr klass, Object* native,
                                                   ScriptingObjectPtr* exception);
// Under the registry lock: the engine object's existing wrapper, else `wrapper` becomes it.
ScriptingObjectPtr ConnectScriptingWrapper(ScriptingObjectPtr wrapper, Object* native);
void ObjectRunConstructor(ScriptingObjectPtr object);
void ObjectRunConstructor(ScriptingObjectPtr object, ScriptingObjectPtr* exception);
void ObjectRunConstructorLogged(ScriptingObjectPtr object);
Object* GetCachedPtrFromScriptingWrapper(ScriptingObjectPtr wrapper);
void SetCachedPtrOnScriptingWrapper(ScriptingObjectPtr wrapper, Object* native);
int32_t GetInstanceIdFromScriptingObject(ScriptingObjectPtr wrapper);
ScriptingClassPtr ObjectGetClass(ScriptingObjectPtr object);
ScriptingMethodPair ObjectGetVirtualMethod(ScriptingObjectPtr object, ScriptingMethodPair method);
ScriptingObjectPtr Box(ScriptingClassPtr valueClass, const void* value);
void* Unbox(ScriptingObjectPtr boxed);

// Handles: strong (pinned), 32 bits.
uint32_t GCHandleNew(ScriptingObjectPtr object);
// A weak handle: its target reads null once the object was collected (before its finalizer runs).
uint32_t GCHandleNewWeak(ScriptingObjectPtr object);
ScriptingObjectPtr GCHandleGetTarget(uint32_t handle);
void GCHandleFree(uint32_t handle);

// Arrays.
ScriptingArrayPtr ArrayNew(ScriptingClassPtr elementClass, int32_t length);
int32_t ArrayGetLength(ScriptingArrayPtr array);
void* ArrayElementAddress(ScriptingArrayPtr array, int32_t index, int32_t elementSize);
ScriptingObjectPtr* ArrayPointerElementAddress(ScriptingArrayPtr array, int32_t index);
ScriptingObjectPtr ArrayGetPointer(ScriptingArrayPtr array, int32_t index);
void ArraySetPointer(ScriptingArrayPtr array, int32_t index, ScriptingObjectPtr value);
ScriptingClassPtr ArrayClassOf(ScriptingClassPtr elementClass);

// Classes.
ScriptingClassPtr ClassFromName(const char* nameSpace, const char* name);
ScriptingClassPtr ClassFromNameInImage(ScriptingImagePtr image, const char* nameSpace, const char* name);
const char* ClassGetName(ScriptingClassPtr klass);
const char* ClassGetNamespace(ScriptingClassPtr klass);
ScriptingClassPtr ClassGetParent(ScriptingClassPtr klass);
ScriptingClassPtr ClassGetDeclaringType(ScriptingClassPtr klass);
ScriptingImagePtr ClassGetImage(ScriptingClassPtr klass);
const char* ClassGetImageName(ScriptingClassPtr klass);
ScriptingTypePtr ClassGetType(ScriptingClassPtr klass);
ScriptingObjectPtr ClassGetTypeObject(ScriptingClassPtr klass);
ScriptingClassPtr ClassFromType(ScriptingTypePtr type);
ScriptingClassPtr ClassFromTypeOrElement(ScriptingTypePtr type);
ScriptingClassPtr ClassFromTypeObject(ScriptingObjectPtr typeObject);
bool ClassIsSubclassOf(ScriptingClassPtr klass, ScriptingClassPtr parent);
bool ClassHasParent(ScriptingClassPtr klass, ScriptingClassPtr parent);
bool ClassIsAbstract(ScriptingClassPtr klass);
bool ClassIsInterface(ScriptingClassPtr klass);
bool ClassIsGenericDefinition(ScriptingClassPtr klass);
bool ClassIsGenericInstance(ScriptingClassPtr klass);
bool ClassIsValueType(ScriptingClassPtr klass);
bool ClassIsEnum(ScriptingClassPtr klass);
uint32_t ClassGetFlags(ScriptingClassPtr klass);
int32_t ClassGetInstanceSize(ScriptingClassPtr klass);
int32_t ClassGetArrayElementSize(ScriptingClassPtr klass);
int32_t ClassGetValueSize(ScriptingClassPtr klass);
ScriptingClassPtr ClassGetElementType(ScriptingClassPtr klass);
bool ClassHasAttribute(ScriptingClassPtr klass, ScriptingClassPtr attributeClass);
bool IsGenericList(ScriptingClassPtr klass);
ScriptingFieldPtr GetGenericListItemsField(ScriptingClassPtr klass);
void ClassGetMethods(ScriptingClassPtr klass, std::vector<ScriptingMethodPair>& out);
void ClassGetFields(ScriptingClassPtr klass, std::vector<ScriptingFieldPtr>& out);
void ClassGetNestedTypes(ScriptingClassPtr klass, std::vector<ScriptingClassPtr>& out);
ScriptingFieldPtr ClassGetFieldFromName(ScriptingClassPtr klass, const char* name);
ScriptingMethodPair ClassGetMethodFromName(ScriptingClassPtr klass, const char* name, int parameterCount,
                                           int flags = 0);
// The name lookup of calls by name: any parameter count, then the parents unless flag 8.
ScriptingMethodPair FindMethodByName(ScriptingClassPtr klass, const char* name, int flags);

// Methods, fields, types.
const char* MethodGetName(ScriptingMethodPtr method);
ScriptingClassPtr MethodGetClass(ScriptingMethodPtr method);
int MethodGetParameterCount(ScriptingMethodPtr method);
ScriptingTypePtr MethodGetParameterType(ScriptingMethodPtr method, int index);
ScriptingTypePtr MethodGetReturnType(ScriptingMethodPtr method);
bool MethodIsInstance(ScriptingMethodPtr method);
bool MethodHasAttribute(ScriptingMethodPtr method, ScriptingClassPtr attributeClass);
const char* FieldGetName(ScriptingFieldPtr field);
uint32_t FieldGetFlags(ScriptingFieldPtr field);
bool FieldIsPublic(ScriptingFieldPtr field);
ScriptingClassPtr FieldGetParent(ScriptingFieldPtr field);
int32_t FieldGetOffset(ScriptingFieldPtr field);
ScriptingTypePtr FieldGetType(ScriptingFieldPtr field);
bool FieldHasAttribute(ScriptingFieldPtr field, ScriptingClassPtr attributeClass);
int TypeGetKind(ScriptingTypePtr type);
char* TypeGetName(ScriptingTypePtr type); // free with FreeRuntimeText
void FreeRuntimeText(char* text);

// Calls into managed code. `object` is the instance (null for static methods); for a method of a
// value type it is the address of the value itself. A thrown exception goes to *exception and null is
// answered; a null `exception` lets it propagate as the runtime's exception.
ScriptingObjectPtr RuntimeInvoke(ScriptingMethodPtr method, void* object, void** arguments,
                                 ScriptingObjectPtr* exception);
ScriptingObjectPtr RuntimeInvokeWithArguments(ScriptingMethodPtr method, void* object, void** arguments,
                                              int count, ScriptingObjectPtr* exception, bool convert);

// Domain, threads, collection.
ScriptingDomainPtr DomainGet();
ScriptingThreadPtr ThreadCurrent();
ScriptingThreadPtr ThreadAttach(ScriptingDomainPtr domain);
void ThreadDetach(ScriptingThreadPtr thread);
void CollectGarbage();
int32_t ReleaseUnusedMemory(); // the low-memory hook; does nothing

// Reachability walk of the unused-asset collection.
struct LivenessState;
typedef void (*LivenessReportFn)(ScriptingObjectPtr* objects, int count, void* userData);
typedef void (*LivenessWorldFn)();
LivenessState* LivenessBegin(ScriptingClassPtr filter, int capacity, LivenessReportFn report, void* userData,
                             LivenessWorldFn onWorldStop, LivenessWorldFn onWorldStart);
void LivenessFromStatics(LivenessState* state);
void LivenessFromRoot(ScriptingObjectPtr root, LivenessState* state);
void LivenessEnd(LivenessState* state);

// Internal calls: "Namespace.Class::Method", optionally followed by the parameter list.
void RegisterInternalCall(const char* name, const void* function);
const void* LookupInternalCall(const char* fullName);

// Managed stack traces.
void PostprocessStackTrace(const char* stackTrace, std::string& out);
void ExtractExceptionInfo(ScriptingObjectPtr exception, ScriptingExceptionInfo& info);
// Reports the exception with its traces as an exception log entry against the instance.
void LogException(ScriptingObjectPtr exception, int32_t instanceID, const char* prefix = nullptr);
// The provider that script-only log types call; installed by the runtime start.
void LogStackTraceProvider(const char* message, std::string& postprocessedStackTrace, std::string& stackTrace,
                           int32_t errorNumber, std::string& file, int32_t* line, uint32_t mode,
                           int32_t instanceID);
// Forgets the one-time project-folder call (runtime restart, tests).
void ResetStackTraceState();
} // namespace Scripting
