// Runtime-private definitions of the metadata records and shared helpers.
#pragma once

#include "platform/runtime/ClassBuilder.h"
#include "platform/runtime/Corlib.h"
#include "platform/runtime/Runtime.h"

#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

namespace rt
{

struct Type
{
    Class* klass = nullptr;
    uint8_t code = 0;
    bool byref = false;
};

struct Field
{
    std::string name;
    Class* parent = nullptr;
    const Type* type = nullptr;
    detail::TypeFn typeFn = nullptr;
    uint32_t flags = 0;
    int32_t offset = 0; // header included; for value types: 16 + offset in the value
    void* staticAddress = nullptr;
    std::vector<detail::AttributeDesc> attributes;
    std::vector<uint8_t> literal; // value bytes of a constant
};

enum class InvokeResult : uint8_t
{
    Unknown,
    Void,
    Reference, // the invoker stores the reference
    Boxed,     // the invoker writes into a fresh box of the return class
};

struct Method
{
    std::string name;
    Class* klass = nullptr;
    uint32_t flags = 0;
    const Type* returnType = nullptr;
    std::vector<const Type*> params;
    std::vector<std::string> paramNames;
    detail::TypeFn returnTypeFn = nullptr;
    std::vector<detail::TypeFn> paramTypeFns;
    detail::Invoker invoker = nullptr;
    // How an invoke by reflection answers the result, found on the first invoke: kept beside
    // the invoker so that the call reads no type records.
    std::atomic<InvokeResult> invokeResult{InvokeResult::Unknown};
    int32_t boxSize = 0;        // Boxed: the instance size of the ready return class
    Class* boxClass = nullptr;  // Boxed: the return class
    void* nativeFn = nullptr;   // typed entry: instance R(*)(Object*, A...), static R(*)(A...)
    void* delegateFn = nullptr; // typed entry R(*)(Object* target, A...) for delegates
    std::vector<detail::AttributeDesc> attributes;
    int32_t slot = -1; // dispatch-table slot of a virtual method
    bool genericDefinition = false;
};

enum class ClassKind : uint8_t
{
    Reference,
    Value,
    Enum,
    Interface,
    Array,
};

inline constexpr uint32_t kClassMagic = 0x7C1A55EDu;

struct Class
{
    uint32_t magic = kClassMagic;
    ClassKind kind = ClassKind::Reference;
    Image* image = nullptr;
    std::string nameSpace;
    std::string name;
    detail::ClassSlot* parentSlot = nullptr;
    detail::ClassSlot* declaringSlot = nullptr;
    Class* parent = nullptr;
    Class* declaringType = nullptr;
    uint32_t flags = 0;
    Type byval;
    Type byref;
    int32_t instanceSize = kObjectHeaderSize; // header included
    int32_t valueSize = 0;                    // size of one stored value; 8 for references
    uint32_t valueAlign = 8;
    int32_t cppSize = 0; // sizeof the C++ type (objects) or of the value (value types)
    uint32_t cppAlign = 8;
    bool pointerFree = false; // instances hold no references (atomic allocation)
    bool isDelegate = false;
    bool isCoroutineIterator = false;
    bool skipLayoutCheck = false;
    int cppFieldCount = -1;
    std::vector<Field*> fields;
    std::vector<Method*> methods;
    std::vector<detail::ClassSlot*> interfaceSlots;
    std::vector<Class*> interfaces;
    std::vector<Class*> nested;
    std::vector<detail::AttributeDesc> attributes;
    detail::FinalizerFn finalizer = nullptr;
    detail::StaticCtorFn staticCtor = nullptr;
    Class* elementClass = nullptr; // arrays: element class; enums: underlying class
    detail::TypeFn enumUnderlyingFn = nullptr;
    std::atomic<Class*> arrayClass{nullptr};
    Class* genericDefinition = nullptr;
    std::vector<Class*> genericArgs;
    std::vector<detail::TypeFn> genericArgFns;
    int genericParamCount = 0;

    // Filled by setup.
    std::atomic<bool> ready{false};
    bool settingUp = false;
    bool hasFinalizer = false;
    // Set once the class's static constructor has started (at once for a class without one); read without
    // the metadata lock on the way to a class whose constructors have all run.
    std::atomic<bool> cctorDone{false};
    // Set up with the class: some class of its parent chain (not the class itself) is an interface. Without
    // one, an interface is found only among allInterfaces.
    bool interfaceInParentChain = false;
    int32_t dataEnd = kObjectHeaderSize; // end of the last instance field
    std::vector<Method*> vtable;
    std::vector<std::pair<Method*, Method*>> interfaceMap; // interface method -> implementation
    std::vector<Class*> allInterfaces;
    // The class's parent chain from the root down to the class itself (chain[depth] is the class), made
    // when the class is set up over a set-up parent; empty when the parent was still being set up (a
    // test then walks the parents).
    std::vector<Class*> chain;
    std::vector<int32_t> refOffsets; // reference slots of an instance (objects: from the start;
                                     // value types: from the start of the value)
    std::atomic<Object*> typeObject{nullptr};
    // The native entries that calls of the core interfaces' most used methods (an enumerator's MoveNext and
    // get_Current, Dispose, GetEnumerator) and of Object.GetHashCode (every dictionary with object keys;
    // `CoreEntry`) reach on instances of the class, kept on the first call once the class and the declaring
    // class are set up (whose tables never change afterwards); null until then.
    std::atomic<void*> coreEntries[5] = {};
};

// The slots of `Class::coreEntries`.
enum class CoreEntry : uint8_t
{
    MoveNext,
    Current,
    Dispose,
    GetEnumerator,
    HashCode,
};

struct Image
{
    std::string name;         // "TorvoEngine.dll"
    std::string assemblyName; // "TorvoEngine"
    std::vector<Class*> classes;
    std::unordered_map<std::string, Class*> byName; // namespace + '\0' + name ("Outer/Inner")
};

namespace detail
{
// Runtime state lives for the whole process and is never destroyed: finalizers and other
// threads may still use it while the process exits.
template <class T> T& ProcessLifetime()
{
    static T* instance = new T();
    return *instance;
}

// The lock of all metadata: registration, setup, images and lookups.
std::recursive_mutex& MetadataLock();
void EnsureSetup(Class* klass);
inline void Ready(Class* klass)
{
    if (!klass->ready.load(std::memory_order_acquire)) [[unlikely]]
        EnsureSetup(klass);
}
bool IsKnownClass(const void* p);
std::vector<Class*> AllClassesCopy();
Class* CoreClass(const char* nameSpace, const char* name); // fatal when missing
bool SignatureEquals(const Method* a, const Method* b);
void RegisterCorlib();
void StartFinalizerThread();
void StopFinalizerThread();
Thread* AttachInitThread();
bool IsAttached();
[[noreturn]] void Fatal(const char* format, ...) __attribute__((format(printf, 1, 2)));
void AppendUtf8(std::string& out, const char16_t* chars, size_t count);
void RegisterFinalizer(Object* obj);
Object* AllocRaw(Class* klass, size_t size, bool pointerFree);
// A pointer-free block whose first headerBytes are zeroed and the rest left as allocated.
Object* AllocRawUncleared(Class* klass, size_t size, size_t headerBytes);
Object* AllocPermanent(Class* klass, size_t size); // never collected, scanned
// A zeroed block of `size` bytes of a ready class (a box: the value class's instance size; a small
// array), from the attached thread's free lists when it is at most kSmallBlockBytes.
Object* AllocBox(Class* valueClass, int32_t size);
inline constexpr size_t kSmallBlockBytes = 63;
Object* OutOfMemoryInstance();
Object* DomainObjectNoCreate();

// Commonly used core classes, filled while the core library registers.
struct CoreClasses
{
    Class* object = nullptr;
    Class* valueType = nullptr;
    Class* enumClass = nullptr;
    Class* voidClass = nullptr;
    Class* boolean = nullptr;
    Class* charClass = nullptr;
    Class* sbyte = nullptr;
    Class* byte = nullptr;
    Class* int16 = nullptr;
    Class* uint16 = nullptr;
    Class* int32 = nullptr;
    Class* uint32 = nullptr;
    Class* int64 = nullptr;
    Class* uint64 = nullptr;
    Class* single = nullptr;
    Class* doubleClass = nullptr;
    Class* intPtr = nullptr;
    Class* uintPtr = nullptr;
    Class* string = nullptr;
    Class* array = nullptr;
    Class* type = nullptr;
    Class* runtimeType = nullptr;
    Class* exception = nullptr;
    Class* delegate = nullptr;
    Class* multicastDelegate = nullptr;
    Class* attribute = nullptr;
    Class* appDomain = nullptr;
    Class* ienumerator = nullptr;
    Class* idisposable = nullptr;
    Class* coroutineIterator = nullptr;
    Class* unhandledArgs = nullptr;
    Class* unhandledHandler = nullptr;
    Class* listDefinition = nullptr;
};
extern CoreClasses g_core;
} // namespace detail

} // namespace rt
