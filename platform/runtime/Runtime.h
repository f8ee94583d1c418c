// The managed script runtime: objects on a garbage-collected heap, classes and reflection,
// strings, arrays, boxing, handles, threads, exceptions, internal calls and the reachability
// walk. Script code (C++ compiled ahead of time) and the engine's scripting bridge both go
// through this header; class registration lives in ClassBuilder.h.
#pragma once

#include <atomic>
#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include "platform/runtime/SourceLocation.h"
#include <string>
#include <type_traits>
#include <vector>

namespace rt
{

struct Class;  // runtime description of a class, value type, interface, enum or array
struct Method; // a method of a class
struct Field;  // a field of a class
struct Type;   // type descriptor: a class used by value or by reference, with its element-type code
struct Image;  // a loaded assembly
struct Domain; // the root application domain
struct Thread; // an attached thread

// ---------------------------------------------------------------------------------------------
// Object layout
// ---------------------------------------------------------------------------------------------

// Every managed object starts with this 16-byte header; its first instance field follows at
// offset 16. A boxed value starts at offset 16 as well.
struct Object
{
    Class* m_class;
    uintptr_t m_monitor; // reserved for the object's lock word
};
static_assert(sizeof(Object) == 16, "the object header is 16 bytes");
inline constexpr int kObjectHeaderSize = 16;

// System.String: UTF-16 code units with a length, zero-terminated.
struct String : Object
{
    int32_t m_length;
    char16_t m_firstChar;

    int32_t Length() const { return m_length; }
    char16_t* Chars() { return &m_firstChar; }
    const char16_t* Chars() const { return &m_firstChar; }
};

// System.Array (rank 1): a fixed 32-byte header, then the elements; element i lies at
// start + kArrayHeaderSize + i * element size.
struct ArrayBase : Object
{
    uintptr_t m_length;
    uintptr_t m_reserved;

    int32_t Length() const { return static_cast<int32_t>(m_length); }
    void* Data() { return reinterpret_cast<char*>(this) + sizeof(ArrayBase); }
    const void* Data() const { return reinterpret_cast<const char*>(this) + sizeof(ArrayBase); }
};
inline constexpr int kArrayHeaderSize = 32;
static_assert(sizeof(ArrayBase) == kArrayHeaderSize);

[[noreturn]] void RaiseIndexOutOfRangeException();
[[noreturn]] void RaiseNullReferenceException();

// A typed view of a managed array whose elements are T (a reference element is a pointer).
template <class T> struct Array : ArrayBase
{
    using ElementType = T;
    T* Data() { return reinterpret_cast<T*>(ArrayBase::Data()); }
    const T* Data() const { return reinterpret_cast<const T*>(ArrayBase::Data()); }
    // Bounds-checked access; an index outside the array raises IndexOutOfRangeException.
    T& operator[](int32_t i)
    {
        if (static_cast<uint32_t>(i) >= m_length)
            RaiseIndexOutOfRangeException();
        return Data()[i];
    }
    const T& operator[](int32_t i) const { return const_cast<Array*>(this)->operator[](i); }
    T* begin() { return Data(); }
    T* end() { return Data() + m_length; }
};

// A reference to a managed object whose '->' raises NullReferenceException on null. It has the
// size and layout of a plain pointer, so it may be used for fields, locals and parameters.
// A class may define `static bool RtIsNull(const T*)` to say when a non-null reference still
// counts as null (engine wrappers whose native object is gone); equality follows it.
// Like a raw pointer it is trivial: fields start null (objects are zeroed), locals are
// initialised by the writer (`rt::Ref<T> r{};` or `= nullptr`).
template <class T> class Ref
{
public:
    using ElementType = T;
    Ref() = default;
    constexpr Ref(std::nullptr_t) : m_ptr(nullptr) {}
    constexpr Ref(T* p) : m_ptr(p) {}
    template <class U>
    requires(std::is_convertible_v<U*, T*>) constexpr Ref(Ref<U> other) : m_ptr(other.Get()) {}

    T* operator->() const
    {
        if (!m_ptr) [[unlikely]]
            RaiseNullReferenceException();
        return m_ptr;
    }
    T& operator*() const { return *operator->(); }
    T* Get() const { return m_ptr; }
    operator T*() const { return m_ptr; }
    explicit operator bool() const { return !IsNullLike(m_ptr); }

    static bool IsNullLike(const T* p)
    {
        if constexpr (requires { T::RtIsNull(p); })
            return T::RtIsNull(p);
        else
            return p == nullptr;
    }

private:
    T* m_ptr;
};

template <class T, class U> bool operator==(Ref<T> a, Ref<U> b)
{
    if (a.Get() && b.Get())
        return static_cast<const void*>(a.Get()) == static_cast<const void*>(b.Get());
    return Ref<T>::IsNullLike(a.Get()) && Ref<U>::IsNullLike(b.Get());
}
template <class T> bool operator==(Ref<T> a, std::nullptr_t)
{
    return Ref<T>::IsNullLike(a.Get());
}

// ---------------------------------------------------------------------------------------------
// Codes and flags
// ---------------------------------------------------------------------------------------------

// Element-type codes (ECMA-335), as answered by TypeGetKind.
enum class TypeCode : int
{
    End = 0,
    Void = 1,
    Boolean = 2,
    Char = 3,
    I1 = 4,
    U1 = 5,
    I2 = 6,
    U2 = 7,
    I4 = 8,
    U4 = 9,
    I8 = 10,
    U8 = 11,
    R4 = 12,
    R8 = 13,
    String = 14,
    Ptr = 15,
    ByRef = 16,
    ValueType = 17,
    Class = 18,
    Var = 19,
    Array = 20,
    GenericInst = 21,
    I = 24,
    U = 25,
    Object = 28,
    SzArray = 29,
};

// Type attribute flags (ECMA-335 TypeAttributes).
namespace TypeAttr
{
inline constexpr uint32_t Public = 0x1;
inline constexpr uint32_t NestedPublic = 0x2;
inline constexpr uint32_t Interface = 0x20;
inline constexpr uint32_t Abstract = 0x80;
inline constexpr uint32_t Sealed = 0x100;
inline constexpr uint32_t Serializable = 0x2000;
} // namespace TypeAttr

// Field attribute flags (ECMA-335 FieldAttributes). Access is the low nibble.
namespace FieldAttr
{
inline constexpr uint32_t Private = 0x1;
inline constexpr uint32_t Family = 0x4;
inline constexpr uint32_t Public = 0x6;
inline constexpr uint32_t AccessMask = 0xF;
inline constexpr uint32_t Static = 0x10;
inline constexpr uint32_t InitOnly = 0x20;
inline constexpr uint32_t Literal = 0x40;
inline constexpr uint32_t NotSerialized = 0x80;
} // namespace FieldAttr

// Method attribute flags (ECMA-335 MethodAttributes).
namespace MethodAttr
{
inline constexpr uint32_t Private = 0x1;
inline constexpr uint32_t Family = 0x4;
inline constexpr uint32_t Public = 0x6;
inline constexpr uint32_t Static = 0x10;
inline constexpr uint32_t Final = 0x20;
inline constexpr uint32_t Virtual = 0x40;
inline constexpr uint32_t HideBySig = 0x80;
inline constexpr uint32_t NewSlot = 0x100;
inline constexpr uint32_t Abstract = 0x400;
inline constexpr uint32_t SpecialName = 0x800;
} // namespace MethodAttr

// Search flags of ClassGetMethodFromName.
namespace MethodLookup
{
inline constexpr int Instance = 1;     // only instance methods
inline constexpr int Static = 2;       // only static methods
inline constexpr int NoParameters = 4; // only methods without parameters
inline constexpr int NoParents = 8;    // do not search the parent classes
} // namespace MethodLookup

// ---------------------------------------------------------------------------------------------
// Start, shutdown, domain, threads, collection
// ---------------------------------------------------------------------------------------------

struct RuntimeOptions
{
    const char* rootDomainName = "Torvo Root Domain";
    // Run finalizers on the runtime's own finalizer thread; when false they run only when
    // GCRunFinalizers or GCWaitForPendingFinalizers is called.
    bool finalizerThread = true;
    // Heap reserved at start, so that a game's steady allocation does not collect every few
    // hundred kilobytes while the heap grows.
    size_t initialHeapBytes = 32u << 20;
};

// Starts the runtime once per process (later calls return the same domain). The calling thread
// becomes attached. The process locale is left as it is: numbers stay in the "C" form.
Domain* RuntimeInit(const RuntimeOptions& options = {});
// Stops the finalizer thread. Classes and objects stay; RuntimeInit may be called again.
void RuntimeShutdown();
bool RuntimeIsInitialized();
// Runs `registration` (which registers classes, e.g. more of the class library or the engine's
// script-side classes) right after the core library when the runtime starts, in the order of
// these calls; when the runtime has already started it runs at once.
void RuntimeAddStartupRegistration(void (*registration)());
void RuntimeSetCommandLine(int argc, const char* const* argv);
void RuntimeSetDirectories(const char* assemblyDir, const char* configDir);
const char* RuntimeGetAssemblyDirectory();
const char* RuntimeGetConfigDirectory();

Domain* DomainGet();
const char* DomainGetName(Domain* domain);
Object* DomainGetObject(Domain* domain); // the System.AppDomain object of the domain

// The thread record of the calling thread, or null when it is not attached.
Thread* ThreadCurrent();
// Attaches the calling thread (idempotent); a thread must be attached before it touches
// managed objects, and detached before it ends.
Thread* ThreadAttach(Domain* domain);
void ThreadDetach(Thread* thread);

void CollectGarbage();             // a full collection
void GCRunFinalizers();            // runs finalizers that are ready, on the calling thread
void GCWaitForPendingFinalizers(); // collects, then runs every ready finalizer before returning
size_t GCGetHeapSize();
size_t GCGetUsedSize();
int64_t GCGetCollectionCount();

// ---------------------------------------------------------------------------------------------
// Images and class lookup
// ---------------------------------------------------------------------------------------------

// The core library "mscorlib"; it exists once RuntimeInit has run.
Image* GetCorlib();
// The image with this assembly name (with or without ".dll"), created when absent.
Image* ImageGetOrCreate(const char* name);
// The registered image with this name (with or without ".dll"), or null.
Image* ImageLoaded(const char* name);
// Opens an assembly by file name: the directory part is ignored; null when no such image is
// registered.
Image* AssemblyOpen(Domain* domain, const char* fileName);
const char* ImageGetName(Image* image);         // file name, e.g. "TorvoEngine.dll"
const char* ImageGetAssemblyName(Image* image); // e.g. "TorvoEngine"
int ImageGetCount();
Image* ImageGetAt(int index); // registration order; 0 is the core library
int ImageGetClassCount(Image* image);
Class* ImageGetClassAt(Image* image, int index);
// Runs the start-up checks of every class of the image (layout against the C++ declaration,
// dispatch tables); a failing check stops the process with a message naming class and field.
void ImageSetupAll(Image* image);

// Class by namespace and name in one image; nested classes as "Outer/Inner". Null when absent.
Class* ClassFromNameInImage(Image* image, const char* nameSpace, const char* name);
// The same, searching the core library first and then every other image in registration order.
Class* ClassFromName(const char* nameSpace, const char* name);

// ---------------------------------------------------------------------------------------------
// Classes
// ---------------------------------------------------------------------------------------------

const char* ClassGetName(Class* klass);      // "List`1", "Int32[]", "Inner"
const char* ClassGetNamespace(Class* klass); // nested classes have an empty namespace
std::string ClassGetFullName(Class* klass);  // "System.Collections.Generic.List`1<System.Int32>"
Class* ClassGetParent(Class* klass);
Class* ClassGetDeclaringType(Class* klass);
Image* ClassGetImage(Class* klass);
const char* ClassGetImageName(Class* klass);
const Type* ClassGetType(Class* klass);
const Type* ClassGetByRefType(Class* klass);
Object* ClassGetTypeObject(Class* klass); // System.Type object; one per class; null for null
Class* ClassFromType(const Type* type);
Class* ClassFromTypeOrElement(const Type* type); // element class for array types
Class* ClassFromTypeObject(Object* typeObject);  // null for null
// Subclass-or-same test; with checkInterfaces, implemented interfaces count as well.
bool ClassIsSubclassOf(Class* klass, Class* parent, bool checkInterfaces = true);
bool ClassHasParent(Class* klass, Class* parent); // parent chain only
bool ClassIsAbstract(Class* klass);
bool ClassIsInterface(Class* klass);
bool ClassIsGenericDefinition(Class* klass);
bool ClassIsGenericInstance(Class* klass);
Class* ClassGetGenericDefinition(Class* klass);
int ClassGetGenericArgumentCount(Class* klass);
Class* ClassGetGenericArgument(Class* klass, int index);
bool ClassIsValueType(Class* klass);
bool ClassIsEnum(Class* klass);
bool ClassIsArray(Class* klass);
bool ClassIsDelegate(Class* klass);
uint32_t ClassGetFlags(Class* klass);
int32_t ClassGetInstanceSize(Class* klass);     // header included
int32_t ClassGetArrayElementSize(Class* klass); // of an array class
int32_t ClassGetValueSize(Class* klass, uint32_t* align = nullptr);
Class* ClassGetElementType(Class* klass); // array element class, enum underlying class, else null
Class* ArrayClassOf(Class* elementClass); // rank-1 array class
bool ClassHasAttribute(Class* klass, Class* attributeClass);
// Custom attribute objects of the class whose class derives from attributeClass (null: all).
void ClassGetAttributes(Class* klass, Class* attributeClass, std::vector<Object*>& out);
bool IsGenericList(Class* klass);              // named "List`1" in the core library
Field* GetGenericListItemsField(Class* klass); // its second declared field; null otherwise
// Append what the class itself declares, in declaration order.
void ClassGetMethods(Class* klass, std::vector<Method*>& out);
void ClassGetFields(Class* klass, std::vector<Field*>& out);
void ClassGetNestedTypes(Class* klass, std::vector<Class*>& out);
void ClassGetInterfaces(Class* klass, std::vector<Class*>& out); // declared by the class itself
Field* ClassGetFieldFromName(Class* klass, const char* name);    // the class or its parents
// First declared method named `name` with `paramCount` parameters (-1: any) passing the
// MethodLookup flags, skipping generic method definitions; then the parents unless NoParents.
Method* ClassGetMethodFromName(Class* klass, const char* name, int paramCount, int flags = 0);
// Method by name and exact parameter types, in the class or its parents.
Method* ClassGetMethodFromSignature(Class* klass, const char* name, const Type* const* params,
                                    int paramCount);
// Makes sure the class's static constructor has run.
void ClassRunStaticConstructor(Class* klass);// Binding flags of the class library's method search (System.Reflection.BindingFlags).
namespace BindingFlags
{
inline constexpr int DeclaredOnly = 2;
inline constexpr int Instance = 4;
inline constexpr int Static = 8;
inline constexpr int Public = 16;
inline constexpr int NonPublic = 32;
} // namespace BindingFlags
// The method `name` taking arguments of the given classes as the default binder picks it: in the
// class, then (unless DeclaredOnly) its parents, the most derived class with a match winning. A
// parameter matches an argument of its own class, of a derived class, a value boxed to Object or an
// interface, or a primitive number that widens to it; an exact match beats a widening one. No
// by-reference parameters, no generic definitions. Null when nothing fits.
Method* ClassGetMethodByBinding(Class* klass, const char* name, Class* const* argClasses, int argCount,
                                int bindingFlags);
// Boolean, char, the integer and floating-point kinds, IntPtr and UIntPtr.
bool ClassIsPrimitive(Class* klass);
// A class by its type name, "Namespace.Outer+Inner" optionally followed by ", Assembly" and further
// assembly parts (version, culture, key); without an assembly part every image is searched. Null
// when absent or malformed; never raises.
Class* ClassFromTypeName(const char* typeName);


// ---------------------------------------------------------------------------------------------
// Methods, fields and types
// ---------------------------------------------------------------------------------------------

const char* MethodGetName(Method* method);
Class* MethodGetClass(Method* method);
int MethodGetParameterCount(Method* method);
const Type* MethodGetParameterType(Method* method, int index); // null past the last
const char* MethodGetParameterName(Method* method, int index); // may be null
const Type* MethodGetReturnType(Method* method);
uint32_t MethodGetFlags(Method* method);
bool MethodIsInstance(Method* method); // static flag (0x10) clear
bool MethodIsVirtual(Method* method);
bool MethodIsGenericDefinition(Method* method);
bool MethodHasAttribute(Method* method, Class* attributeClass);
std::string MethodGetFullName(Method* method); // "Namespace.Class:Name (System.Int32)"

const char* FieldGetName(Field* field);
uint32_t FieldGetFlags(Field* field);
bool FieldIsPublic(Field* field); // (flags & 0xF) == 6
bool FieldIsStatic(Field* field);
Class* FieldGetParent(Field* field);
int32_t FieldGetOffset(Field* field); // bytes from the object's start, header included
const Type* FieldGetType(Field* field);
bool FieldHasAttribute(Field* field, Class* attributeClass);
void FieldGetAttributes(Field* field, Class* attributeClass, std::vector<Object*>& out);
// Copies the field's value out of / into an object (value types: a boxed-layout pointer).
void FieldGetValue(Object* obj, Field* field, void* value);
void FieldSetValue(Object* obj, Field* field, const void* value);
void* FieldGetStaticAddress(Field* field); // static fields only
void FieldGetStaticValue(Field* field, void* value);
void FieldSetStaticValue(Field* field, const void* value);
// Stores a reference into a reference-typed field of `data` (an object, or unboxed value data
// when isObject is false) only when the value's class derives from the field's class; any other
// value stores null and answers false. Null stores null and answers true.
bool FieldSetObjectChecked(void* data, bool isObject, Field* field, Object* value);
// The same for a raw reference slot whose declared class is `slotClass`.
bool SetReferenceChecked(Object** slot, Class* slotClass, Object* value);

int TypeGetKind(const Type* type); // ECMA-335 element-type code
bool TypeIsByRef(const Type* type);
// Full type name as a new UTF-8 text; the caller frees it with rt::Free.
char* TypeGetName(const Type* type);
void Free(void* p);

// ---------------------------------------------------------------------------------------------
// Objects, boxing, strings, arrays
// ---------------------------------------------------------------------------------------------

// A new object with zeroed fields; no constructor runs. Raises OutOfMemoryException.
Object* ObjectNew(Class* klass);
Class* ObjectGetClass(Object* obj);
// The implementation of `method` that the object's class uses (virtual and interface dispatch).
Method* ObjectGetVirtualMethod(Object* obj, Method* method);
// Runs the parameterless constructor (".ctor" without parameters) when the class has one;
// a thrown exception goes to *exc, or propagates when exc is null.
void ObjectRunConstructor(Object* obj, Object** exc);
bool ObjectIsInstance(Object* obj, Class* klass); // null is no instance
// The object when it is an instance of the class (or null); otherwise InvalidCastException.
Object* ObjectCastChecked(Object* obj, Class* klass);
Object* ObjectClone(Object* obj); // shallow copy
int32_t ObjectGetHashCode(Object* obj);
bool ObjectEquals(Object* a, Object* b); // virtual Equals of a (null a: reference equality)
String* ObjectToString(Object* obj);     // virtual ToString
int32_t ObjectGetSize(Object* obj);

// Boxes the value at `value` of a value class (a reference class answers the pointer itself).
Object* Box(Class* valueClass, const void* value);
// The address of the value inside a boxed object: object + 16.
inline void* Unbox(Object* boxed)
{
    return reinterpret_cast<char*>(boxed) + kObjectHeaderSize;
}
// Checked unboxing: null raises NullReferenceException, another class InvalidCastException
// (an enum unboxes as its underlying type and back).
void* UnboxChecked(Object* boxed, Class* valueClass);

String* StringNew(const char* utf8);                             // up to the first zero byte
String* StringNewWithLength(const char* utf8, size_t byteCount); // invalid bytes become U+FFFD
String* StringNewUtf16(const char16_t* chars, int32_t length);
String* StringNewUninitialized(int32_t length); // chars to be filled by the caller
String* StringEmpty();
String* StringIntern(String* s); // the one string object for this text
String* StringInternUtf8(const char* utf8);
int32_t StringLength(const String* s); // 0 for null
const char16_t* StringChars(const String* s);
std::string StringToUtf8(const String* s);           // null gives ""; lone surrogates become U+FFFD
bool StringEquals(const String* a, const String* b); // ordinal
int32_t StringHash(const String* s);

ArrayBase* ArrayNew(Class* elementClass, int32_t length); // zero-filled; negative raises Overflow
ArrayBase* ArrayNewOfClass(Class* arrayClass, int32_t length);
// For a caller that writes every element before anything else sees the array. Elements free of
// references and native pointers are left as the collector hands them out (it never scans such a block,
// so stale bytes keep nothing alive); any other element class is zero-filled as by ArrayNew. The header
// is always set.
ArrayBase* ArrayNewUninitialized(Class* elementClass, int32_t length);
int32_t ArrayGetLength(const ArrayBase* array); // 0 for null
Class* ArrayGetElementClass(const ArrayBase* array);
inline void* ArrayElementAddress(ArrayBase* array, int32_t index, int32_t elementSize)
{
    return reinterpret_cast<char*>(array) + kArrayHeaderSize + static_cast<intptr_t>(index) * elementSize;
}
inline Object** ArrayPointerElementAddress(ArrayBase* array, int32_t index)
{
    return static_cast<Object**>(ArrayElementAddress(array, index, sizeof(void*)));
}
inline Object* ArrayGetPointer(ArrayBase* array, int32_t index)
{
    return *ArrayPointerElementAddress(array, index);
}
inline void ArraySetPointer(ArrayBase* array, int32_t index, Object* value)
{
    *ArrayPointerElementAddress(array, index) = value;
}
// Checked element store for reference arrays: an element of the wrong class raises
// ArrayTypeMismatchException, an index out of range IndexOutOfRangeException.
void ArraySetReferenceChecked(ArrayBase* array, int32_t index, Object* value);

// ---------------------------------------------------------------------------------------------
// GC handles: native code holds managed objects only through these.
// ---------------------------------------------------------------------------------------------

uint32_t GCHandleNew(Object* obj, bool pinned = true);                 // strong (objects never move)
uint32_t GCHandleNewWeak(Object* obj, bool trackResurrection = false); // cleared when collected
Object* GCHandleGetTarget(uint32_t handle);                            // null for 0, freed or cleared handles
void GCHandleSetTarget(uint32_t handle, Object* obj);
bool GCHandleIsWeak(uint32_t handle);
void GCHandleFree(uint32_t handle); // 0 is ignored

// ---------------------------------------------------------------------------------------------
// Calls into managed code
// ---------------------------------------------------------------------------------------------

// A method's argument array: a reference argument is the object pointer itself, any other
// argument (numbers, structs, enums) the address of its value, a by-reference argument the
// address of the variable. For methods of value types, `obj` is the address of the value less
// 16 (the address a boxed copy would have).
//
// Returns the result as a managed object (boxed for value results, null for none). A managed
// exception thrown by the method is stored in *exc and null is returned; when exc is null it
// propagates to the caller as a C++ exception (ManagedException).
Object* RuntimeInvoke(Method* method, void* obj, void** params, Object** exc);
// The same with `count` arguments. With `convert` set, every argument is a managed object (a
// boxed value or a reference, null for default) converted to the parameter type: numbers
// between numeric kinds (rounding to nearest-even and OverflowException when out of range),
// booleans to and from numbers, enums to and from their underlying numbers; a mismatch raises
// ArgumentException. By-reference parameters receive the address of the boxed value.
Object* RuntimeInvokeWithArguments(Method* method, void* obj, void** args, int count, Object** exc,
                                   bool convert);

// A call of an instance method without parameters and without a result, resolved once: the method's
// typed native entry, called directly by InvokePreparedCall. Per-frame callers (the update passes)
// keep one per method so that each call skips the argument, result and readiness checks of
// RuntimeInvoke.
struct PreparedCall
{
    Method* method = nullptr;
    void (*entry)(void* self) = nullptr;

    explicit operator bool() const { return entry != nullptr; }
};
// Fills *call for a non-abstract instance method of a reference class that takes no parameters and
// answers void (getting its class ready); clears it and answers false for any other method, which
// then goes through RuntimeInvoke.
bool PrepareCall(Method* method, PreparedCall* call);
// The same call as RuntimeInvoke(call.method, obj, nullptr, exc): one script frame marked as an
// invoke boundary, a managed exception stored in *exc (or propagated when exc is null), a C++
// exception turned into a managed one. `obj` must not be null. Defined inline below: the call that
// throws nothing costs a frame push, the call and a frame pop.
inline void InvokePreparedCall(const PreparedCall& call, void* obj, Object** exc);
// The same call with a local slot, answering the exception it threw (null when none): without a slot
// to write and read back, the call that throws nothing costs only the frame and the call.
inline Object* InvokePreparedCallCatching(const PreparedCall& call, void* obj);

// ---------------------------------------------------------------------------------------------
// Internal calls
// ---------------------------------------------------------------------------------------------

// Registers a native body under a full call name, e.g. "TorvoEngine.Transform::get_position"
// or "TorvoEngine.Transform::INTERNAL_get_position(TorvoEngine.Vector3&)". A later registration
// of the same name replaces the earlier one.
void RegisterInternalCall(const char* name, const void* function);
// The exact name's registration, else the registration of the text before '(', else null.
const void* LookupInternalCall(const char* fullName);
int InternalCallCount();

[[noreturn]] void RaiseMissingMethodException(const char* callName);

// One slot per call site: resolved on first use and kept; while unresolved every call raises
// MissingMethodException carrying the call name. A resolved call is a load, a test and an
// indirect call. Declare as a function-local `static constinit`.
template <class Sig> class InternalCall;
template <class R, class... A> class InternalCall<R(A...)>
{
public:
    using Fn = R (*)(A...);
    constexpr explicit InternalCall(const char* name) : m_name(name) {}
    R operator()(A... args)
    {
        Fn fn = m_fn.load(std::memory_order_relaxed);
        if (!fn) [[unlikely]]
            fn = Resolve();
        return fn(args...);
    }
    const char* Name() const { return m_name; }
    bool IsResolved() const { return m_fn.load(std::memory_order_relaxed) != nullptr; }

private:
    [[gnu::noinline]] Fn Resolve()
    {
        const void* found = LookupInternalCall(m_name);
        if (!found)
            RaiseMissingMethodException(m_name);
        Fn fn = reinterpret_cast<Fn>(const_cast<void*>(found));
        m_fn.store(fn, std::memory_order_relaxed);
        return fn;
    }
    std::atomic<Fn> m_fn{nullptr};
    const char* m_name;
};

// ---------------------------------------------------------------------------------------------
// Exceptions
// ---------------------------------------------------------------------------------------------

// The C++ exception that carries a thrown managed exception object. It keeps the object alive
// (through a strong handle) while it unwinds.
class ManagedException
{
public:
    explicit ManagedException(Object* exception);
    ManagedException(const ManagedException& other);
    ManagedException& operator=(const ManagedException& other);
    ~ManagedException();
    Object* Get() const;
    Class* GetClass() const;
    bool Is(Class* klass) const; // the exception derives from the class
    std::string Message() const; // UTF-8 message of the exception

private:
    uint32_t m_handle;
};

inline constexpr size_t kExceptionMessageBufferSize = 5120;

// A new exception of the class with a message (null: the class's default) and an inner one.
Object* ExceptionNew(Class* exceptionClass, String* message, Object* inner = nullptr);
// A new exception of the class given by namespace and name in `image` (null: the core library);
// the message is formatted printf-style into 5,120 bytes (longer text is cut).
Object* ExceptionFromName(Image* image, const char* nameSpace, const char* name, const char* format, ...)
    __attribute__((format(printf, 4, 5)));
Object* ExceptionFromNameV(Image* image, const char* nameSpace, const char* name, const char* format,
                           va_list args);
Object* ExceptionFromNameMsg(Image* image, const char* nameSpace, const char* name, const char* message);
// Throws a managed exception; its stack trace is taken from the script frames now on the
// stack unless it already has one. Never returns.
[[noreturn]] void Raise(Object* exception, std::source_location where = std::source_location::current());
[[noreturn]] void RaiseManagedException(const char* nameSpace, const char* name, const char* format, ...)
    __attribute__((format(printf, 3, 4)));
[[noreturn]] void RaiseManagedExceptionV(Image* image, const char* nameSpace, const char* name,
                                         const char* format, va_list args);
[[noreturn]] void RaiseNullReferenceException(const char* format, ...) __attribute__((format(printf, 1, 2)));
[[noreturn]] void RaiseIndexOutOfRangeException(const char* format, ...)
    __attribute__((format(printf, 1, 2)));
[[noreturn]] void RaiseArgumentException(const char* paramName, const char* format, ...)
    __attribute__((format(printf, 2, 3)));
[[noreturn]] void RaiseArgumentNullException(const char* paramName);
[[noreturn]] void RaiseArgumentOutOfRangeException(const char* paramName, const char* format, ...)
    __attribute__((format(printf, 2, 3)));
[[noreturn]] void RaiseInvalidOperationException(const char* format, ...)
    __attribute__((format(printf, 1, 2)));
[[noreturn]] void RaiseInvalidCastException(const char* format, ...) __attribute__((format(printf, 1, 2)));
[[noreturn]] void RaiseInvalidCastException(Class* from, Class* to);
// A value type holding a reference field cannot be copied into native memory.
[[noreturn]] void RaiseReferenceFieldMarshalException(const char* typeName, const char* fieldName);
[[noreturn]] void RaiseNotSupportedException(const char* format, ...) __attribute__((format(printf, 1, 2)));
[[noreturn]] void RaiseKeyNotFoundException(const char* format, ...) __attribute__((format(printf, 1, 2)));
[[noreturn]] void RaiseOverflowException(const char* format, ...) __attribute__((format(printf, 1, 2)));
[[noreturn]] void RaiseFormatException(const char* format, ...) __attribute__((format(printf, 1, 2)));
[[noreturn]] void RaiseOutOfMemoryException();
// Raises NullReferenceException with the message "(null)" when p is null; answers p otherwise.
template <class T> T* NullCheck(T* p)
{
    if (!p) [[unlikely]]
        RaiseNullReferenceException("(null)");
    return p;
}

// Accessors of System.Exception (UTF-8 forms for native callers).
String* ExceptionGetMessage(Object* exception); // the class default when none was given
Object* ExceptionGetInnerException(Object* exception);
String* ExceptionGetStackTrace(Object* exception); // may be null when never thrown
std::string ExceptionGetMessageUtf8(Object* exception);
std::string ExceptionGetStackTraceUtf8(Object* exception);
std::string ExceptionToStringUtf8(Object* exception); // "Class: message ---> inner\n  at ..."

// The unhandled-exception event of the domain: native hooks and the managed
// System.AppDomain.UnhandledException handlers all receive the exception.
using UnhandledExceptionHook = void (*)(Object* exception, void* userData);
void AddUnhandledExceptionHook(UnhandledExceptionHook hook, void* userData);
void RemoveUnhandledExceptionHook(UnhandledExceptionHook hook, void* userData);
void RaiseUnhandledException(Object* exception); // exceptions of the handlers are dropped

// ---------------------------------------------------------------------------------------------
// Script frames and stack traces
// ---------------------------------------------------------------------------------------------

// One entry of the per-thread shadow stack of script frames.
struct ScriptFrameRecord
{
    ScriptFrameRecord* prev;
    const Method* method; // set by invokers; names come from the class metadata
    const char* function; // compiler's function name when method is null
    const char* file;
    uint32_t line;
    uint32_t invokeBoundary; // 1 for frames pushed by RuntimeInvoke
};

namespace detail
{
extern constinit thread_local ScriptFrameRecord* t_frameTop;
}

// Cheap RAII marker that script code puts at the top of a function body so that stack traces
// name it with its file and line: `rt::Frame frame;`.
class Frame
{
public:
    Frame(std::source_location where = std::source_location::current()) noexcept
        : m_record{detail::t_frameTop, nullptr, where.function_name(), where.file_name(), where.line(), 0}
    {
        detail::t_frameTop = &m_record;
    }
    explicit Frame(const Method* method, uint32_t boundary = 0) noexcept
        : m_record{detail::t_frameTop, method, nullptr, nullptr, 0, boundary}
    {
        detail::t_frameTop = &m_record;
    }
    ~Frame() { detail::t_frameTop = m_record.prev; }
    Frame(const Frame&) = delete;
    Frame& operator=(const Frame&) = delete;
    // Records the line now being run, for a more precise trace.
    void SetLine(uint32_t line) { m_record.line = line; }

private:
    ScriptFrameRecord m_record;
};

namespace detail
{
// Called from a catch handler of a call made by the engine: stores the exception being handled in
// *exc as RuntimeInvoke does (a C++ exception becomes a managed one), or rethrows it when exc is null.
void StoreCaughtException(Object** exc);
} // namespace detail

inline void InvokePreparedCall(const PreparedCall& call, void* obj, Object** exc)
{
    if (exc)
        *exc = nullptr;
    try
    {
        Frame frame(call.method, 1);
        call.entry(obj);
    }
    catch (...)
    {
        detail::StoreCaughtException(exc);
    }
}

inline Object* InvokePreparedCallCatching(const PreparedCall& call, void* obj)
{
    try
    {
        Frame frame(call.method, 1);
        call.entry(obj);
    }
    catch (...)
    {
        Object* thrown = nullptr;
        detail::StoreCaughtException(&thrown);
        return thrown;
    }
    return nullptr;
}

// The script frames of the calling thread as trace text, innermost first: one line per frame,
// "  at Namespace.Class.Method () [0x00000] in file:line". Frames below the innermost
// RuntimeInvoke are left out unless `full` is set.
std::string StackTraceText(int skipFrames = 0, bool full = false);
String* StackTraceString(int skipFrames = 0);
int ScriptFrameDepth();

// ---------------------------------------------------------------------------------------------
// Reachability walk (unused-asset collection)
// ---------------------------------------------------------------------------------------------

struct LivenessState;
using LivenessReportFn = void (*)(Object** objects, int count, void* userData);
using LivenessWorldFn = void (*)();
// Starts a walk that reports every reachable object whose class derives from `filter` (null:
// every object) in batches of at most `capacity`. Collection is held off until LivenessEnd;
// onWorldStop runs now and onWorldStart at the end.
LivenessState* LivenessBegin(Class* filter, int capacity, LivenessReportFn report, void* userData,
                             LivenessWorldFn onWorldStop, LivenessWorldFn onWorldStart);
// Walks from every static reference field of every registered class.
void LivenessFromStatics(LivenessState* state);
// Walks from one object (not itself reported twice across calls of one walk).
void LivenessFromRoot(Object* root, LivenessState* state);
// Reports what is left and ends the walk.
void LivenessEnd(LivenessState* state);

// ---------------------------------------------------------------------------------------------
// Typed helpers over the class slots filled by registration (see ClassBuilder.h)
// ---------------------------------------------------------------------------------------------

namespace detail
{
struct ClassSlot
{
    std::atomic<Class*> ptr{nullptr};
};
template <class T> inline constinit ClassSlot g_classSlot{};

template <class T> struct IsArrayType : std::false_type
{
};
template <class E> struct IsArrayType<Array<E>> : std::true_type
{
};
template <class T>
concept ManagedClassType = std::is_base_of_v<Object, T>;

// What a C++ type that holds a managed reference refers to: X* with X an object type, Ref<X>,
// or a one-pointer handle type declaring `using RtReferenceTo = X;` (rt::Iterator).
template <class T> struct RefTraits
{
    static constexpr bool value = false;
};
template <class X>
requires ManagedClassType<X>
struct RefTraits<X*>
{
    static constexpr bool value = true;
    using Pointee = X;
};
template <class X>
requires ManagedClassType<X>
struct RefTraits<X* const>
{
    static constexpr bool value = true;
    using Pointee = X;
};
template <class X> struct RefTraits<Ref<X>>
{
    static constexpr bool value = true;
    using Pointee = X;
};
template <class T>
requires requires
{
    typename T::RtReferenceTo;
}
struct RefTraits<T>
{
    static constexpr bool value = true;
    using Pointee = typename T::RtReferenceTo;
};
template <class T>
concept ReferenceLike = RefTraits<T>::value;

[[noreturn]] void ClassNotRegistered(const char* cppName);

template <class T> [[gnu::noinline]] Class* ClassOfSlow()
{
    if constexpr (requires { T::RtInstantiate(); })
        return T::RtInstantiate();
    else
        ClassNotRegistered(__PRETTY_FUNCTION__);
}
} // namespace detail

template <class T> Class* ClassOf();

// The class of a C++ element type: a reference-like element gives its pointee's class.
template <class E> Class* ElementClassOf()
{
    if constexpr (detail::ReferenceLike<E>)
        return ClassOf<typename detail::RefTraits<E>::Pointee>();
    else
        return ClassOf<E>();
}

// The runtime class of a registered C++ type (a script class, value type, enum, primitive, or
// Array<E>). A generic class instance is created on first use.
template <class T> Class* ClassOf()
{
    if constexpr (detail::IsArrayType<T>::value)
        return ArrayClassOf(ElementClassOf<typename T::ElementType>());
    else
    {
        Class* c = detail::g_classSlot<T>.ptr.load(std::memory_order_acquire);
        if (c) [[likely]]
            return c;
        return detail::ClassOfSlow<T>();
    }
}

// Allocates a T with zeroed fields (no constructor). Use NewObject<T>(args...) from
// ClassBuilder.h to run a registered constructor.
template <class T> T* New()
{
    return static_cast<T*>(ObjectNew(ClassOf<T>()));
}

template <class E> Array<E>* NewArray(int32_t length)
{
    return static_cast<Array<E>*>(ArrayNew(ElementClassOf<E>(), length));
}

// See ArrayNewUninitialized: every element must be written before the array is used.
template <class E> Array<E>* NewArrayUninitialized(int32_t length)
{
    return static_cast<Array<E>*>(ArrayNewUninitialized(ElementClassOf<E>(), length));
}

// isinst: the object as a T when it is one, else null.
template <class T> T* As(Object* obj)
{
    return obj && ObjectIsInstance(obj, ClassOf<T>()) ? static_cast<T*>(obj) : nullptr;
}
// castclass: null stays null; an object that is not a T raises InvalidCastException.
template <class T> T* Cast(Object* obj)
{
    return static_cast<T*>(ObjectCastChecked(obj, ClassOf<T>()));
}

template <class T> Object* BoxValue(const T& value)
{
    return Box(ClassOf<T>(), &value);
}
template <class T> T UnboxValue(Object* boxed)
{
    return *static_cast<T*>(UnboxChecked(boxed, ClassOf<T>()));
}

// A managed string from a UTF-8 literal, made once per call site and kept alive for the run.
#define RT_STR(literal)                                                                                      \
    (                                                                                                        \
        []() -> ::rt::String*                                                                                \
        {                                                                                                    \
            static ::rt::String* const s_rtLiteral = ::rt::StringInternUtf8(literal);                        \
            return s_rtLiteral;                                                                              \
        }())

} // namespace rt
