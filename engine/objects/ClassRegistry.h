#pragma once
// The class registry: one record per engine class (name, base, size, factory) and the depth-first
// numbering of the class tree that turns "is derived from" into one range test.
//
// A class declares itself with TORVO_DECLARE_CLASS inside its body and defines its record with
// TORVO_IMPLEMENT_CLASS (or TORVO_IMPLEMENT_ABSTRACT_CLASS) in its source file. The class's
// class-info registration function, <Class>::RegisterClassInfoStatic, is what the engine's fixed
// class list hands to RegisterClassCallbacks.
#include <cstdint>

#include "engine/core/memory/MemoryLabels.h"

class Object;

// When a new object enters the instance-ID map (the factory receives the same value).
enum CreationRegistration : int32_t
{
    kRegisterNow = 0,       // at once, taking the registry lock
    kRegisterLater = 1,     // not at all: the persistent manager registers it later on the main thread
    kRegisterUnderLock = 2, // at once without locking: the caller holds the registry lock
};

typedef Object* (*ObjectFactory)(MemoryLabel label, CreationRegistration mode);
typedef void (*ClassCallback)();

// One record per registered class, a static of the class's own code.
struct ClassInfo
{
    const ClassInfo* base = nullptr;
    ObjectFactory factory = nullptr;
    const char* name = "";
    int32_t classID = -1;
    int32_t size = 0;
    int32_t derivedFirst = static_cast<int32_t>(0x80000000u);
    int32_t derivedCount = 0;
    bool isAbstract = false;

    // The range test with this record's cached range.
    bool IsDerivedFrom(const ClassInfo& base) const
    {
        return static_cast<uint32_t>(derivedFirst) - static_cast<uint32_t>(base.derivedFirst) <
               static_cast<uint32_t>(base.derivedCount);
    }
};

// The derived range of one class ID in the depth-first numbering.
struct ClassRange
{
    int32_t first = static_cast<int32_t>(0x80000000u);
    int32_t count = 0;
};

enum : int32_t
{
    // Class IDs run from 0 to 326; per-class tables of other subsystems are sized by this.
    kClassCount = 327,
    // Class IDs fit the 11 bits of an object's flag word; the range table covers all of them so that
    // a class ID read from a file is always a valid index.
    kClassIdLimit = 2048,
};

// Well-known class IDs of the object model.
enum : int32_t
{
    kClassObject = 0,
    kClassGameObject = 1,
    kClassComponent = 2,
    kClassLevelGameManager = 3,
    kClassTransform = 4,
    kClassGlobalGameManager = 6,
    kClassBehaviour = 8,
    kClassGameManager = 9,
    kClassEditorExtension = 18,
    kClassCollider2D = 53,
    kClassMonoBehaviour = 114,
    kClassMonoScript = 115,
    kClassNamedObject = 130,
    kClassRectTransform = 224,
};

namespace class_registry_detail
{
// Constant-initialised, so the range test works (answering false) before the ranges are built.
extern ClassRange g_DerivedRanges[kClassIdLimit];
} // namespace class_registry_detail

// Stores a class's four lifecycle callbacks under its class ID (the class-callback table).
void RegisterClassCallbacks(int32_t classID, ClassCallback registerClassInfo, ClassCallback initialize,
                            ClassCallback postInitialize, ClassCallback cleanup);

// The range test: C is B or derives from B. Unregistered IDs on either side answer false.
inline bool IsClassDerivedFrom(int32_t derivedClassID, int32_t baseClassID)
{
    if (static_cast<uint32_t>(derivedClassID) >= static_cast<uint32_t>(kClassIdLimit) ||
        static_cast<uint32_t>(baseClassID) >= static_cast<uint32_t>(kClassIdLimit))
        return false;
    const ClassRange& c = class_registry_detail::g_DerivedRanges[derivedClassID];
    const ClassRange& b = class_registry_detail::g_DerivedRanges[baseClassID];
    return static_cast<uint32_t>(c.first) - static_cast<uint32_t>(b.first) < static_cast<uint32_t>(b.count);
}

// Test support: forgets every registered class, callback and range, so a test can register a class
// tree of its own. Not for engine code.
void ResetClassRegistryForTests();

// The class-info part that every registration function shares: registers the base first (when it is
// not registered yet), then the class itself.
void RegisterClassInfoWithBase(int32_t classID, ClassInfo& record, int32_t baseClassID,
                               ClassCallback registerBase, const ClassInfo* baseRecord, const char* name,
                               int32_t size, ObjectFactory factory, bool isAbstract);

// Inside a class body: the class ID, the registered name, the base class alias and the static record.
#define TORVO_DECLARE_CLASS(ClassName, BaseClassName, ID)                                                    \
public:                                                                                                      \
    typedef BaseClassName Super;                                                                             \
    static constexpr int32_t kClassID = (ID);                                                                \
    static ClassInfo s_ClassInfo;                                                                            \
    static void RegisterClassInfoStatic();                                                                   \
    static const char* GetClassStringStatic();                                                               \
    int32_t GetClassID() const override                                                                      \
    {                                                                                                        \
        return (ID);                                                                                         \
    }                                                                                                        \
                                                                                                             \
private:

// The root class declares itself without a base.
#define TORVO_DECLARE_ROOT_CLASS(ClassName, ID)                                                              \
public:                                                                                                      \
    static constexpr int32_t kClassID = (ID);                                                                \
    static ClassInfo s_ClassInfo;                                                                            \
    static void RegisterClassInfoStatic();                                                                   \
    static const char* GetClassStringStatic();                                                               \
                                                                                                             \
private:

// In the class's source file. The factory allocates under the given label and constructs with
// (label, mode); objects are released by Object::DeleteInstance with the same label.
#define TORVO_IMPLEMENT_CLASS_COMMON(ClassName, RegisteredName, FactoryExpr, IsAbstract)                     \
    ClassInfo ClassName::s_ClassInfo;                                                                        \
    const char* ClassName::GetClassStringStatic()                                                            \
    {                                                                                                        \
        return RegisteredName;                                                                               \
    }                                                                                                        \
    void ClassName::RegisterClassInfoStatic()                                                                \
    {                                                                                                        \
        RegisterClassInfoWithBase(ClassName::kClassID, ClassName::s_ClassInfo, Super::kClassID,              \
                                  &Super::RegisterClassInfoStatic, &Super::s_ClassInfo, RegisteredName,      \
                                  static_cast<int32_t>(sizeof(ClassName)), FactoryExpr, IsAbstract);         \
    }

#define TORVO_IMPLEMENT_CLASS(ClassName, RegisteredName)                                                     \
    TORVO_IMPLEMENT_CLASS_COMMON(ClassName, RegisteredName, (&ObjectFactoryFor<ClassName>), false)

#define TORVO_IMPLEMENT_ABSTRACT_CLASS(ClassName, RegisteredName)                                            \
    TORVO_IMPLEMENT_CLASS_COMMON(ClassName, RegisteredName, nullptr, true)

// The factory of a concrete class (defined in Object.h, where Object is complete).
template <typename T> Object* ObjectFactoryFor(MemoryLabel label, CreationRegistration mode);
