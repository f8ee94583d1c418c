/*
 * Carries engine calls into the managed runtime in namespace rt, converting between engine handles
 * and runtime pointers on the way. Besides plain forwards, it raises managed exceptions, ties
 * script wrappers to engine objects, invokes methods and builds log traces. LogException collects
 * its data through ExtractExceptionInfo, which hands the trace text to PostprocessStackTrace;
 * LogStackTraceProvider reaches the same post-processing from the logging side. Two statics are
 * shared: the image for the engine's own exception class and the flag of the one-time
 * project-folder call. A liveness walk must run from LivenessBegin to LivenessEnd, which frees its
 * state.
 */
#include "engine/scripting/Scripting.h"

#include <string_view>

#include "engine/core/memory/MemoryManager.h"
#include "engine/core/utilities/Format.h"
#include "engine/core/utilities/Logging.h"
#include "engine/core/utilities/UnicodeConversion.h"
#include "engine/objects/Object.h"
#include "engine/scripting/ScriptingConversions.h"
#include "platform/runtime/Corlib.h"

using namespace scripting_detail;

namespace Scripting
{
namespace
{
// Held without ownership, so the image has to stay loaded for as long as it is set here. Null
// selects the engine's own image in RaiseTorvoException.
rt::Image* s_FirstScriptImage = nullptr;
// True once PostprocessStackTrace has tried to pass the project folder to the script side, whether
// or not that worked. ResetStackTraceState clears it.
bool s_ProjectFolderSet = false;

// Stands in for the project folder that stack-trace post-processing strips from file paths.
const char kProjectFolderPlaceholder[] = "/torvo-runtime/build/";
// sizeof counts the terminating zero, hence the minus one: the text itself has 21 characters.
// Changing the placeholder's length stops the build here.
static_assert(sizeof(kProjectFolderPlaceholder) - 1 == 21);

// The file text that ExtractExceptionInfo reports, together with line -1, when no frame of the
// trace names a source file.
const char kFileNotAvailable[] = "<file not available on this runtime>";

// Looks the method up again on each call and keeps no pointer, so nothing here goes stale when the
// runtime restarts. Null means that the class or the method is missing; the callers then skip the
// step or use the runtime's own text.
rt::Method* StackTraceUtilityMethod(const char* name, int parameterCount)
{
    rt::Class* klass = rt::ClassFromName("TorvoEngine", "StackTraceUtility");
    return klass != nullptr ? rt::ClassGetMethodFromName(klass, name, parameterCount, 0) : nullptr;
}

// The common end of the printf-style raisers that take their class from a given image. It needs a
// va_list because a "..." argument list cannot be passed on to another function.
[[noreturn]] void RaiseFormatted(rt::Image* image, const char* nameSpace, const char* name,
                                 const char* format, va_list args)
{
    rt::RaiseManagedExceptionV(image, nameSpace, name, format, args);
}
} // namespace

// -- exceptions -------------------------------------------------------------------------------------

void RaiseManagedExceptionV(const char* nameSpace, const char* name, const char* format, va_list args)
{
    RaiseFormatted(rt::GetCorlib(), nameSpace, name, format, args);
}

void RaiseManagedException(const char* nameSpace, const char* name, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    RaiseFormatted(rt::GetCorlib(), nameSpace, name, format, args);
}

// Affects only exceptions raised after the call, since RaiseTorvoException reads the image at the
// moment it raises.
void SetFirstScriptImage(ScriptingImagePtr image)
{
    s_FirstScriptImage = I(image);
}

// Builds the exception object first and raises it as a separate step, unlike the corlib raisers,
// because the result code has to be written into the object in between.
void RaiseTorvoException(const char* format, ...)
{
    rt::Image* image = s_FirstScriptImage != nullptr ? s_FirstScriptImage : rt::ImageLoaded("TorvoEngine");
    va_list args;
    va_start(args, format);
    rt::Object* exception = rt::ExceptionFromNameV(image, "TorvoEngine", "TorvoException", format, args);
    // The list must be closed before the raise, as control does not come back from rt::Raise.
    va_end(args);
    // The engine exception's message constructor sets the result code E_POINTER; an exception made by
    // name does not run it, so the code is set here (not on the base exception of a missing class).
    if (std::string_view(rt::ClassGetName(rt::ObjectGetClass(exception))) == "TorvoException")
        static_cast<rt::Exception*>(exception)->m_hresult = static_cast<int32_t>(0x80004003u);
    rt::Raise(exception);
}

// Defines one raiser for a fixed corlib class. Each expansion has to start its own va_list, which
// is why this is a macro that generates functions and not one shared variadic function. The printf
// format checks come from the declarations in the header.
#define TORVO_SCRIPTING_RAISE(function, nameSpace, name)                                                     \
    void function(const char* format, ...)                                                                   \
    {                                                                                                        \
        va_list args;                                                                                        \
        va_start(args, format);                                                                              \
        RaiseFormatted(rt::GetCorlib(), nameSpace, name, format, args);                                      \
    }

TORVO_SCRIPTING_RAISE(RaiseIndexOutOfRangeException, "System", "IndexOutOfRangeException")
TORVO_SCRIPTING_RAISE(RaiseNullException, "System", "NullReferenceException")
TORVO_SCRIPTING_RAISE(RaiseArgumentException, "System", "ArgumentException")
TORVO_SCRIPTING_RAISE(RaiseInvalidOperationException, "System", "InvalidOperationException")
TORVO_SCRIPTING_RAISE(RaiseInvalidCastException, "System", "InvalidCastException")
TORVO_SCRIPTING_RAISE(RaiseSecurityException, "System.Security", "SecurityException")
#undef TORVO_SCRIPTING_RAISE

void RaiseNullExceptionObject()
{
    // Creates the object from a fixed message, so no printf formatting takes part, and then raises
    // it.
    rt::Raise(rt::ExceptionFromNameMsg(rt::GetCorlib(), "System", "NullReferenceException", ""));
}

void RaiseArgumentNullException(const char* parameterName)
{
    rt::RaiseArgumentNullException(parameterName);
}

// The failing branch of the NullCheck template. Being an ordinary function, it keeps the raising
// code out of every place where the template is inlined. Its text contains no percent sign, so it
// can serve directly as the format.
void RaiseNullCheckFailure()
{
    RaiseNullException("(null)");
}

std::string FormatUnsupportedEnumMessage(ScriptingFieldPtr field)
{
    // The runtime allocates the type name and this function must free it. The message is a
    // std::string with its own copy of the characters, so freeing after formatting is fine. A null
    // name is replaced because "%s" must not receive a null pointer.
    char* typeName = rt::TypeGetName(rt::FieldGetType(F(field)));
    std::string message = Format("Unsupported enum type '%s' used for field '%s' in class '%s'",
                                 typeName != nullptr ? typeName : "", rt::FieldGetName(F(field)),
                                 rt::ClassGetName(rt::FieldGetParent(F(field))));
    rt::Free(typeName);
    return message;
}

// -- strings --------------------------------------------------------------------------------------------

ScriptingStringPtr StringNew(const char* utf8)
{
    // Null text becomes an empty managed string, so callers can pass optional names without a
    // check of their own.
    return S(rt::StringNew(utf8 != nullptr ? utf8 : ""));
}

// The length counts UTF-8 bytes, not characters: a text of one "é" needs 2. Unlike StringNew, a
// null pointer is not replaced here.
ScriptingStringPtr StringNewWithLength(const char* utf8, size_t byteCount)
{
    return S(rt::StringNewWithLength(utf8, byteCount));
}

std::string StringToEngineString(ScriptingStringPtr string)
{
    if (string == nullptr)
        return std::string();
    // The engine's own converter: a lone surrogate keeps its three-byte form instead of becoming U+FFFD.
    const size_t count = (size_t)rt::StringLength(S(string));
    if (count == 0)
        return std::string();
    // Four bytes for each UTF-16 unit is more than enough: a single unit takes at most 3 bytes in
    // UTF-8, and a surrogate pair takes 4 for its two units. Five units reserve 20 bytes and can
    // fill at most 15.
    char* buffer = static_cast<char*>(TORVO_MALLOC(kMemTempAlloc, count * 4));
    size_t written = 0;
    ConvertUTF16toUTF8(reinterpret_cast<const uint16_t*>(rt::StringChars(S(string))), count, buffer,
                       &written);
    // The length comes from the converter, so embedded zero characters survive and no terminator
    // is needed in the buffer. The copy must be made before the buffer is freed.
    std::string result(buffer, written);
    TORVO_FREE(kMemTempAlloc, buffer);
    return result;
}

// Counts UTF-16 units, so a character outside the basic plane counts as 2. Null is passed on as it
// is, whereas StringToEngineString checks for it first.
int32_t StringLength(ScriptingStringPtr string)
{
    return rt::StringLength(S(string));
}

// -- objects ----------------------------------------------------------------------------------------------

ScriptingObjectPtr ObjectNew(ScriptingClassPtr klass)
{
    // Only allocates; the managed constructor is a separate step through ObjectRunConstructor. A
    // managed exception is logged against instance 0, meaning no engine object, and does not leave
    // this function.
    try
    {
        return O(rt::ObjectNew(C(klass)));
    }
    catch (const rt::ManagedException& exception)
    {
        // The runtime raises OutOfMemoryException when its heap is exhausted; the caller sees null.
        LogException(O(exception.Get()), 0);
        return nullptr;
    }
}

ScriptingObjectPtr ConnectScriptingWrapper(ScriptingObjectPtr wrapper, Object* native)
{
    // The lock has to cover the test and both writes. Otherwise two threads could each find no
    // wrapper and connect different ones to the same engine object.
    ObjectRegistryScopedLock lock;
    if (ScriptingObjectPtr existing = native->GetCachedScriptObject())
        return existing;
    // The link runs both ways: the wrapper stores the engine object's address and the engine
    // object remembers the wrapper. When a wrapper already exists, the function has returned above
    // and the one passed in stays unconnected.
    SetCachedPtrOnScriptingWrapper(wrapper, native);
    native->SetCachedScriptObject(wrapper);
    return wrapper;
}

ScriptingObjectPtr ObjectNewWithNative(ScriptingClassPtr klass, Object* native)
{
    ScriptingObjectPtr object = ObjectNew(klass);
    if (object == nullptr)
        return nullptr;
    ConnectScriptingWrapper(object, native);
    return object;
}

// The wrapper is connected before its constructor runs, so script code in the constructor can
// already reach the engine object. If allocation fails, null is returned and *exception is not
// written, so the caller should initialise it and test the result too.
ScriptingObjectPtr ObjectNewWithNativeAndConstruct(ScriptingClassPtr klass, Object* native,
                                                   ScriptingObjectPtr* exception)
{
    ScriptingObjectPtr object = ObjectNewWithNative(klass, native);
    if (object != nullptr)
        ObjectRunConstructor(object, exception);
    return object;
}

// Runs the constructor and drops whatever it throws. Use ObjectRunConstructorLogged where a
// failure should show up in the log.
void ObjectRunConstructor(ScriptingObjectPtr object)
{
    ScriptingObjectPtr ignored = nullptr;
    ObjectRunConstructor(object, &ignored);
}

void ObjectRunConstructor(ScriptingObjectPtr object, ScriptingObjectPtr* exception)
{
    // The exception is caught in a local even when the caller passes null, so a null pointer here
    // means "discard". That differs from RuntimeInvoke, where a null pointer lets the exception
    // propagate.
    rt::Object* thrown = nullptr;
    rt::ObjectRunConstructor(O(object), &thrown);
    // Written on success as well, where it stores null, so the caller need not clear the variable
    // beforehand.
    if (exception != nullptr)
        *exception = O(thrown);
}

void ObjectRunConstructorLogged(ScriptingObjectPtr object)
{
    if (object == nullptr)
        return;
    ScriptingObjectPtr exception = nullptr;
    ObjectRunConstructor(object, &exception);
    if (exception != nullptr)
        LogException(exception, 0);
}

Object* GetCachedPtrFromScriptingWrapper(ScriptingObjectPtr wrapper)
{
    if (wrapper == nullptr)
        return nullptr;
    // The engine pointer is the wrapper's first instance field, directly after the object header:
    // for a wrapper at 0x1000 it is read from 0x1010. Script classes used as wrappers must keep
    // that field first, because nothing here checks the layout.
    return *reinterpret_cast<Object**>(reinterpret_cast<char*>(wrapper) + kObjectHeaderSize);
}

void SetCachedPtrOnScriptingWrapper(ScriptingObjectPtr wrapper, Object* native)
{
    if (wrapper != nullptr)
        *reinterpret_cast<Object**>(reinterpret_cast<char*>(wrapper) + kObjectHeaderSize) = native;
}

int32_t GetInstanceIdFromScriptingObject(ScriptingObjectPtr wrapper)
{
    Object* native = GetCachedPtrFromScriptingWrapper(wrapper);
    // Zero stands for "no engine object": either the wrapper is null or its stored engine pointer
    // is.
    return native != nullptr ? native->GetInstanceID() : 0;
}

ScriptingClassPtr ObjectGetClass(ScriptingObjectPtr object)
{
    return object != nullptr ? C(rt::ObjectGetClass(O(object))) : nullptr;
}

ScriptingMethodPair ObjectGetVirtualMethod(ScriptingObjectPtr object, ScriptingMethodPair method)
{
    if (object == nullptr || method.method == nullptr)
        return ScriptingMethodPair{};
    // Resolves the override for the object's actual class and carries the caller's flags over
    // unchanged. With a null object or method the answer is an empty pair, so callers can test its
    // method for null.
    return ScriptingMethodPair{M(rt::ObjectGetVirtualMethod(O(object), M(method.method))), method.flags};
}

ScriptingObjectPtr Box(ScriptingClassPtr valueClass, const void* value)
{
    return O(rt::Box(C(valueClass), value));
}

void* Unbox(ScriptingObjectPtr boxed)
{
    return rt::Unbox(O(boxed));
}

// -- handles ----------------------------------------------------------------------------------------------

uint32_t GCHandleNew(ScriptingObjectPtr object)
{
    return rt::GCHandleNew(O(object), true);
}

// Does not keep the object alive, so the target has to be tested for null on each use. The handle
// itself still has to be released with GCHandleFree.
uint32_t GCHandleNewWeak(ScriptingObjectPtr object)
{
    return rt::GCHandleNewWeak(O(object), false);
}

ScriptingObjectPtr GCHandleGetTarget(uint32_t handle)
{
    return O(rt::GCHandleGetTarget(handle));
}

void GCHandleFree(uint32_t handle)
{
    rt::GCHandleFree(handle);
}

// -- arrays -----------------------------------------------------------------------------------------------

ScriptingArrayPtr ArrayNew(ScriptingClassPtr elementClass, int32_t length)
{
    return A(rt::ArrayNew(C(elementClass), length));
}

int32_t ArrayGetLength(ScriptingArrayPtr array)
{
    return rt::ArrayGetLength(A(array));
}

// The caller supplies the element size, which must match the array's real element class, since the
// address is computed from it. For arrays of references use ArrayPointerElementAddress, which
// needs no size.
void* ArrayElementAddress(ScriptingArrayPtr array, int32_t index, int32_t elementSize)
{
    return rt::ArrayElementAddress(A(array), index, elementSize);
}

ScriptingObjectPtr* ArrayPointerElementAddress(ScriptingArrayPtr array, int32_t index)
{
    return reinterpret_cast<ScriptingObjectPtr*>(rt::ArrayPointerElementAddress(A(array), index));
}

ScriptingObjectPtr ArrayGetPointer(ScriptingArrayPtr array, int32_t index)
{
    return O(rt::ArrayGetPointer(A(array), index));
}

void ArraySetPointer(ScriptingArrayPtr array, int32_t index, ScriptingObjectPtr value)
{
    rt::ArraySetPointer(A(array), index, O(value));
}

ScriptingClassPtr ArrayClassOf(ScriptingClassPtr elementClass)
{
    return C(rt::ArrayClassOf(C(elementClass)));
}

// -- classes ----------------------------------------------------------------------------------------------

ScriptingClassPtr ClassFromName(const char* nameSpace, const char* name)
{
    return C(rt::ClassFromName(nameSpace, name));
}
ScriptingClassPtr ClassFromNameInImage(ScriptingImagePtr image, const char* nameSpace, const char* name)
{
    // A null image gives null; it does not widen the search to other images as ClassFromName
    // would.
    return image != nullptr ? C(rt::ClassFromNameInImage(I(image), nameSpace, name)) : nullptr;
}
const char* ClassGetName(ScriptingClassPtr klass)
{
    return rt::ClassGetName(C(klass));
}
const char* ClassGetNamespace(ScriptingClassPtr klass)
{
    return rt::ClassGetNamespace(C(klass));
}
ScriptingClassPtr ClassGetParent(ScriptingClassPtr klass)
{
    return C(rt::ClassGetParent(C(klass)));
}
ScriptingClassPtr ClassGetDeclaringType(ScriptingClassPtr klass)
{
    return C(rt::ClassGetDeclaringType(C(klass)));
}
ScriptingImagePtr ClassGetImage(ScriptingClassPtr klass)
{
    return I(rt::ClassGetImage(C(klass)));
}
const char* ClassGetImageName(ScriptingClassPtr klass)
{
    return rt::ClassGetImageName(C(klass));
}
ScriptingTypePtr ClassGetType(ScriptingClassPtr klass)
{
    return T(rt::ClassGetType(C(klass)));
}
ScriptingObjectPtr ClassGetTypeObject(ScriptingClassPtr klass)
{
    return klass != nullptr ? O(rt::ClassGetTypeObject(C(klass))) : nullptr;
}
ScriptingClassPtr ClassFromType(ScriptingTypePtr type)
{
    return C(rt::ClassFromType(T(type)));
}
ScriptingClassPtr ClassFromTypeOrElement(ScriptingTypePtr type)
{
    return C(rt::ClassFromTypeOrElement(T(type)));
}
ScriptingClassPtr ClassFromTypeObject(ScriptingObjectPtr typeObject)
{
    return typeObject != nullptr ? C(rt::ClassFromTypeObject(O(typeObject))) : nullptr;
}
bool ClassIsSubclassOf(ScriptingClassPtr klass, ScriptingClassPtr parent)
{
    // Null on either side answers false, so a class that could not be looked up simply matches
    // nothing.
    return klass != nullptr && parent != nullptr && rt::ClassIsSubclassOf(C(klass), C(parent), true);
}
bool ClassHasParent(ScriptingClassPtr klass, ScriptingClassPtr parent)
{
    return klass != nullptr && parent != nullptr && rt::ClassHasParent(C(klass), C(parent));
}
bool ClassIsAbstract(ScriptingClassPtr klass)
{
    return rt::ClassIsAbstract(C(klass));
}
bool ClassIsInterface(ScriptingClassPtr klass)
{
    return rt::ClassIsInterface(C(klass));
}
bool ClassIsGenericDefinition(ScriptingClassPtr klass)
{
    return rt::ClassIsGenericDefinition(C(klass));
}
bool ClassIsGenericInstance(ScriptingClassPtr klass)
{
    return rt::ClassIsGenericInstance(C(klass));
}
bool ClassIsValueType(ScriptingClassPtr klass)
{
    return rt::ClassIsValueType(C(klass));
}
bool ClassIsEnum(ScriptingClassPtr klass)
{
    return rt::ClassIsEnum(C(klass));
}
uint32_t ClassGetFlags(ScriptingClassPtr klass)
{
    return rt::ClassGetFlags(C(klass));
}
int32_t ClassGetInstanceSize(ScriptingClassPtr klass)
{
    return rt::ClassGetInstanceSize(C(klass));
}
int32_t ClassGetArrayElementSize(ScriptingClassPtr klass)
{
    return rt::ClassGetArrayElementSize(C(klass));
}
int32_t ClassGetValueSize(ScriptingClassPtr klass)
{
    return rt::ClassGetValueSize(C(klass), nullptr);
}
ScriptingClassPtr ClassGetElementType(ScriptingClassPtr klass)
{
    return C(rt::ClassGetElementType(C(klass)));
}
bool ClassHasAttribute(ScriptingClassPtr klass, ScriptingClassPtr attributeClass)
{
    return klass != nullptr && attributeClass != nullptr &&
           rt::ClassHasAttribute(C(klass), C(attributeClass));
}
bool IsGenericList(ScriptingClassPtr klass)
{
    return klass != nullptr && rt::IsGenericList(C(klass));
}
ScriptingFieldPtr GetGenericListItemsField(ScriptingClassPtr klass)
{
    return klass != nullptr ? F(rt::GetGenericListItemsField(C(klass))) : nullptr;
}
// Appends to the vector without clearing it, which lets a caller gather several classes into one
// list. ClassGetFields and ClassGetNestedTypes work the same way. The pairs added here carry flags
// 0.
void ClassGetMethods(ScriptingClassPtr klass, std::vector<ScriptingMethodPair>& out)
{
    std::vector<rt::Method*> methods;
    rt::ClassGetMethods(C(klass), methods);
    for (rt::Method* method : methods)
        out.push_back(MakeScriptingMethod(M(method)));
}
void ClassGetFields(ScriptingClassPtr klass, std::vector<ScriptingFieldPtr>& out)
{
    std::vector<rt::Field*> fields;
    rt::ClassGetFields(C(klass), fields);
    for (rt::Field* field : fields)
        out.push_back(F(field));
}
void ClassGetNestedTypes(ScriptingClassPtr klass, std::vector<ScriptingClassPtr>& out)
{
    std::vector<rt::Class*> nested;
    rt::ClassGetNestedTypes(C(klass), nested);
    for (rt::Class* c : nested)
        out.push_back(C(c));
}
ScriptingFieldPtr ClassGetFieldFromName(ScriptingClassPtr klass, const char* name)
{
    return klass != nullptr ? F(rt::ClassGetFieldFromName(C(klass), name)) : nullptr;
}
ScriptingMethodPair ClassGetMethodFromName(ScriptingClassPtr klass, const char* name, int parameterCount,
                                           int flags)
{
    if (klass == nullptr || name == nullptr)
        return ScriptingMethodPair{};
    return MakeScriptingMethod(M(rt::ClassGetMethodFromName(C(klass), name, parameterCount, flags)));
}
ScriptingMethodPair FindMethodByName(ScriptingClassPtr klass, const char* name, int flags)
{
    // A parameter count of -1 matches any count, so with overloads the name alone does not say
    // which one is returned. Pass the exact count to ClassGetMethodFromName where that matters.
    return ClassGetMethodFromName(klass, name, -1, flags);
}

// -- methods, fields, types ------------------------------------------------------------------------------

const char* MethodGetName(ScriptingMethodPtr method)
{
    return rt::MethodGetName(M(method));
}
ScriptingClassPtr MethodGetClass(ScriptingMethodPtr method)
{
    return C(rt::MethodGetClass(M(method)));
}
int MethodGetParameterCount(ScriptingMethodPtr method)
{
    return rt::MethodGetParameterCount(M(method));
}
ScriptingTypePtr MethodGetParameterType(ScriptingMethodPtr method, int index)
{
    return T(rt::MethodGetParameterType(M(method), index));
}
ScriptingTypePtr MethodGetReturnType(ScriptingMethodPtr method)
{
    return T(rt::MethodGetReturnType(M(method)));
}
bool MethodIsInstance(ScriptingMethodPtr method)
{
    return rt::MethodIsInstance(M(method));
}
bool MethodHasAttribute(ScriptingMethodPtr method, ScriptingClassPtr attributeClass)
{
    // A null attribute class reads as "not present", so callers can pass on the result of a failed
    // class lookup. The method itself is not checked. FieldHasAttribute follows the same rule.
    return attributeClass != nullptr && rt::MethodHasAttribute(M(method), C(attributeClass));
}
const char* FieldGetName(ScriptingFieldPtr field)
{
    return rt::FieldGetName(F(field));
}
uint32_t FieldGetFlags(ScriptingFieldPtr field)
{
    return rt::FieldGetFlags(F(field));
}
bool FieldIsPublic(ScriptingFieldPtr field)
{
    // The access level is a number in the low bits of the flags, not a set of independent bits, so
    // it is masked and compared as a whole. A public static field has 0x16, which gives 6 and
    // true; level 5 shares a bit with 6 but gives false.
    return (rt::FieldGetFlags(F(field)) & 0xF) == 6;
}
ScriptingClassPtr FieldGetParent(ScriptingFieldPtr field)
{
    return C(rt::FieldGetParent(F(field)));
}
int32_t FieldGetOffset(ScriptingFieldPtr field)
{
    return rt::FieldGetOffset(F(field));
}
ScriptingTypePtr FieldGetType(ScriptingFieldPtr field)
{
    return T(rt::FieldGetType(F(field)));
}
bool FieldHasAttribute(ScriptingFieldPtr field, ScriptingClassPtr attributeClass)
{
    return attributeClass != nullptr && rt::FieldHasAttribute(F(field), C(attributeClass));
}
int TypeGetKind(ScriptingTypePtr type)
{
    return rt::TypeGetKind(T(type));
}
char* TypeGetName(ScriptingTypePtr type)
{
    return rt::TypeGetName(T(type));
}
void FreeRuntimeText(char* text)
{
    rt::Free(text);
}

// -- calls
// ---------------------------------------------------------------------------------------------------

namespace
{
// A method of a value type receives the address a boxed copy of the value would have.
void* InvokeTarget(rt::Method* method, void* object)
{
    // Steps back over a header that an unboxed value does not have: for a value at 0x1010 the call
    // receives 0x1000, and the runtime finds the data 16 bytes further on. The bytes before the
    // value are not part of it and must not be read. An already boxed object therefore has to be
    // passed as its Unbox address.
    if (object != nullptr && rt::ClassIsValueType(rt::MethodGetClass(method)))
        return static_cast<char*>(object) - kObjectHeaderSize;
    return object;
}
} // namespace

ScriptingObjectPtr RuntimeInvoke(ScriptingMethodPtr method, void* object, void** arguments,
                                 ScriptingObjectPtr* exception)
{
    rt::Method* m = M(method);
    rt::Object** exc = reinterpret_cast<rt::Object**>(exception);
    // Cleared before the call so that a value left from an earlier call cannot be mistaken for a
    // new exception. The runtime writes straight into the caller's variable.
    if (exc != nullptr)
        *exc = nullptr;
    return O(rt::RuntimeInvoke(m, InvokeTarget(m, object), arguments, exc));
}

ScriptingObjectPtr RuntimeInvokeWithArguments(ScriptingMethodPtr method, void* object, void** arguments,
                                              int count, ScriptingObjectPtr* exception, bool convert)
{
    rt::Method* m = M(method);
    rt::Object** exc = reinterpret_cast<rt::Object**>(exception);
    if (exc != nullptr)
        *exc = nullptr;
    return O(rt::RuntimeInvokeWithArguments(m, InvokeTarget(m, object), arguments, count, exc, convert));
}

// -- domain, threads, collection ---------------------------------------------------------------------------

ScriptingDomainPtr DomainGet()
{
    return reinterpret_cast<ScriptingDomainPtr>(rt::DomainGet());
}
ScriptingThreadPtr ThreadCurrent()
{
    return reinterpret_cast<ScriptingThreadPtr>(rt::ThreadCurrent());
}
ScriptingThreadPtr ThreadAttach(ScriptingDomainPtr domain)
{
    return reinterpret_cast<ScriptingThreadPtr>(rt::ThreadAttach(reinterpret_cast<rt::Domain*>(domain)));
}
// Accepts null, so the result of an attach can be handed back without a test.
void ThreadDetach(ScriptingThreadPtr thread)
{
    if (thread != nullptr)
        rt::ThreadDetach(reinterpret_cast<rt::Thread*>(thread));
}
void CollectGarbage()
{
    rt::CollectGarbage();
}
int32_t ReleaseUnusedMemory()
{
    return 0;
}

// The runtime's walk with the caller's report. The runtime reports rt::Object pointers; the caller's
// function takes ScriptingObjectPtr ones, so it is called from ForwardReport, never through a function
// pointer of the runtime's type (a call through a pointer of another function type is undefined).
struct LivenessState
{
    // The runtime's own walk, created in LivenessBegin and ended in LivenessEnd. ForwardReport
    // does not use it.
    rt::LivenessState* walk = nullptr;
    // The caller's function. When it is null the runtime is given no callback at all, so
    // ForwardReport can call it without a test.
    LivenessReportFn report = nullptr;
    // Passed back to the caller's function untouched; the runtime's own user data is this whole
    // struct.
    void* userData = nullptr;
};

namespace
{
void ForwardReport(rt::Object** objects, int count, void* userData)
{
    const LivenessState* state = static_cast<const LivenessState*>(userData);
    // The converted pointers live only for the duration of the report. A receiver that wants to
    // keep them must copy them out of the array.
    std::vector<ScriptingObjectPtr> reached(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i)
        reached[static_cast<size_t>(i)] = O(objects[i]);
    state->report(reached.data(), count, state->userData);
}
} // namespace

LivenessState* LivenessBegin(ScriptingClassPtr filter, int capacity, LivenessReportFn report, void* userData,
                             LivenessWorldFn onWorldStop, LivenessWorldFn onWorldStart)
{
    // The state must exist before the walk starts, because its address is the user data that the
    // runtime hands to ForwardReport. The report fields are already filled at that point; only the
    // walk pointer is added afterwards.
    LivenessState* state = new LivenessState{nullptr, report, userData};
    state->walk = rt::LivenessBegin(C(filter), capacity, report ? ForwardReport : nullptr, state, onWorldStop,
                                    onWorldStart);
    return state;
}
void LivenessFromStatics(LivenessState* state)
{
    if (state)
        rt::LivenessFromStatics(state->walk);
}
void LivenessFromRoot(ScriptingObjectPtr root, LivenessState* state)
{
    if (state)
        rt::LivenessFromRoot(O(root), state->walk);
}
void LivenessEnd(LivenessState* state)
{
    if (!state)
        return;
    // The runtime's walk holds the address of the state, so it has to end before the state is
    // deleted. After this call the caller's pointer is invalid and must not be used again.
    rt::LivenessEnd(state->walk);
    delete state;
}

void RegisterInternalCall(const char* name, const void* function)
{
    rt::RegisterInternalCall(name, function);
}
const void* LookupInternalCall(const char* fullName)
{
    return rt::LookupInternalCall(fullName);
}

// -- stack traces ------------------------------------------------------------------------------------------

void ResetStackTraceState()
{
    // A restarted runtime has lost what SetProjectFolder stored in its script-side statics, so the
    // next post-processing must make that call again.
    s_ProjectFolderSet = false;
}

void PostprocessStackTrace(const char* stackTrace, std::string& out)
{
    if (!s_ProjectFolderSet)
    {
        // Set before the call, not after it. If SetProjectFolder throws, LogException leads back
        // into this function through ExtractExceptionInfo, and a flag that was still false would
        // repeat the failing call without end.
        s_ProjectFolderSet = true;
        if (rt::Method* setFolder = StackTraceUtilityMethod("SetProjectFolder", 1))
        {
            void* args[] = {rt::StringNew(kProjectFolderPlaceholder)};
            rt::Object* exc = nullptr;
            rt::RuntimeInvoke(setFolder, nullptr, args, &exc);
            if (exc != nullptr)
                LogException(O(exc), 0);
        }
    }
    // On this early return, and after a failed call below, the output keeps what the caller put in
    // it. Callers therefore store the unprocessed trace there first.
    rt::Method* postprocess = StackTraceUtilityMethod("PostprocessStacktrace", 2);
    if (postprocess == nullptr)
        return;
    bool strip = true;
    // Reference arguments are passed as the object pointer itself and value arguments by address,
    // hence the string directly but a pointer to the bool.
    void* args[] = {rt::StringNew(stackTrace != nullptr ? stackTrace : ""), &strip};
    rt::Object* exc = nullptr;
    rt::Object* result = rt::RuntimeInvoke(postprocess, nullptr, args, &exc);
    if (exc != nullptr)
    {
        // Goes to the console and not through LogException, which would post-process the new
        // exception's trace here and could fail the same way again and again.
        LogConsolePrintf("Failed to postprocess stacktrace\n");
        return;
    }
    out = rt::StringToUtf8(static_cast<rt::String*>(result));
}

// File and line of the innermost frame of a runtime trace ("  at Name () [0x00000] in file:line") that
// names a file; false when none does.
static bool InnermostFrameLocation(const std::string& trace, std::string& file, int32_t& line)
{
    size_t start = 0;
    while (start < trace.size())
    {
        size_t end = trace.find('\n', start);
        if (end == std::string::npos)
            end = trace.size();
        const std::string frame = trace.substr(start, end - start);
        // Moved past the newline before any test, so each "continue" below goes on to the next
        // frame and the loop must end.
        start = end + 1;
        const size_t in = frame.rfind(" in ");
        const size_t colon = frame.rfind(':');
        if (in == std::string::npos || colon == std::string::npos || colon <= in + 4)
            continue;
        size_t digitsEnd = colon + 1;
        while (digitsEnd < frame.size() && frame[digitsEnd] >= '0' && frame[digitsEnd] <= '9')
            ++digitsEnd;
        const std::string path = frame.substr(in + 4, colon - in - 4);
        // Requires one to nine digits. With nine the largest value is 999999999, which fits in
        // int32_t, so std::stol cannot throw and the cast loses nothing. Frames without a known
        // file are passed over so that an outer frame can supply the location.
        if (digitsEnd == colon + 1 || digitsEnd - colon > 10 || path == "<filename unknown>")
            continue;
        file = path;
        line = static_cast<int32_t>(std::stol(frame.substr(colon + 1, digitsEnd - colon - 1)));
        return true;
    }
    return false;
}

void ExtractExceptionInfo(ScriptingObjectPtr exception, ScriptingExceptionInfo& info)
{
    rt::Object* ex = O(exception);
    if (rt::Method* extract = StackTraceUtilityMethod("ExtractStringFromExceptionInternal", 3))
    {
        rt::String* message = nullptr;
        rt::String* trace = nullptr;
        // The two addresses are out arguments: the script method writes the message and trace
        // strings into these locals.
        void* args[] = {ex, &message, &trace};
        rt::Object* exc = nullptr;
        rt::RuntimeInvoke(extract, nullptr, args, &exc);
        if (exc != nullptr)
        {
            // Reported as a plain log entry, because logging this second exception as an exception
            // would run the same failing extraction again. The info is left as the caller passed
            // it, so LogException then reports empty texts after its prefix.
            ReportLogEntry("Couldn't extract exception string from exception (another exception of class '" +
                               std::string(rt::ClassGetName(rt::ObjectGetClass(exc))) +
                               "' was thrown while processing the stack trace)",
                           __LINE__, kLogModeError);
            return;
        }
        info.message = rt::StringToUtf8(message);
        info.stackTrace = rt::StringToUtf8(trace);
    }
    else if (ex != nullptr)
    {
        // Without the script-side utility the runtime's own texts serve.
        info.message =
            std::string(rt::ClassGetName(rt::ObjectGetClass(ex))) + ": " + rt::ExceptionGetMessageUtf8(ex);
        info.stackTrace = rt::ExceptionGetStackTraceUtf8(ex);
    }
    // Preset with the raw trace in case post-processing fails. The input and the output are
    // separate strings, so assigning the result does not invalidate the text being read.
    info.processedStackTrace = info.stackTrace;
    PostprocessStackTrace(info.stackTrace.c_str(), info.processedStackTrace);
    info.errorNumber = 0;
    // These values stand unless a frame with a file is found, since InnermostFrameLocation writes
    // its outputs only on success.
    info.file = kFileNotAvailable;
    info.line = -1;
    // Parses the runtime's own trace and not info.stackTrace, because the parser is written for
    // the runtime's frame format, while the script-side utility may return text laid out
    // differently.
    if (ex != nullptr)
        InnermostFrameLocation(rt::ExceptionGetStackTraceUtf8(ex), info.file, info.line);
}

void LogException(ScriptingObjectPtr exception, int32_t instanceID, const char* prefix)
{
    if (exception == nullptr)
        return;
    ScriptingExceptionInfo info;
    ExtractExceptionInfo(exception, info);
    std::string message = prefix != nullptr ? std::string(prefix) + info.message : info.message;
    LogEntry entry;
    // The entry only borrows its texts from the locals message and info, so they must stay alive
    // and unchanged until the report call returns.
    entry.message = message.c_str();
    entry.postprocessedStackTrace = info.processedStackTrace.c_str();
    entry.stackTrace = info.stackTrace.c_str();
    entry.errorNumber = info.errorNumber;
    entry.file = info.file.c_str();
    entry.line = info.line;
    entry.mode = kLogModeScriptException | kLogModeScriptError | kLogModeLog;
    entry.instanceID = instanceID;
    ReportLogEntryWithStackTrace(entry);
}

void LogStackTraceProvider(const char* /*message*/, std::string& postprocessedStackTrace,
                           std::string& stackTrace, int32_t /*errorNumber*/, std::string& file, int32_t* line,
                           uint32_t mode, int32_t /*instanceID*/)
{
    if ((mode & kLogModeNoStackTrace) != 0)
        return;
    // A thread that is not attached to the runtime cannot run managed code and has no managed
    // stack, so the log entry keeps the traces it came with.
    if (rt::ThreadCurrent() == nullptr)
        return;

    std::string raw;
    if (rt::Method* extract = StackTraceUtilityMethod("ExtractStackTrace", 0))
    {
        rt::Object* exc = nullptr;
        rt::Object* result = rt::RuntimeInvoke(extract, nullptr, nullptr, &exc);
        if (exc != nullptr)
        {
            // Written to the console because this function itself runs during logging; a normal
            // log entry could call it again.
            LogConsolePrintf("Couldn't extract the managed stack trace from the log message\n");
            return;
        }
        raw = rt::StringToUtf8(static_cast<rt::String*>(result));
    }
    else
    {
        // Without the script-side utility the runtime's shadow stack gives the trace.
        raw = rt::StackTraceText(0, false);
    }
    if (raw.empty())
        return;
    if ((mode & kLogModeFromScript) == 0)
        raw = Format("%s\n[%s line %d]", raw.c_str(), file.c_str(), line != nullptr ? *line : 0);
    stackTrace = raw;
    // Serves as the result when PostprocessStackTrace cannot run or fails, so the entry still
    // carries a readable trace.
    postprocessedStackTrace = raw;
    PostprocessStackTrace(raw.c_str(), postprocessedStackTrace);
}
} // namespace Scripting
