#pragma once
// Opaque handles of the scripting layer. The engine never looks inside them; the scripting layer
// maps each onto the runtime's own type. The object-model names (ScriptingObjectPtr, ScriptingClassPtr,
// ScriptingMethodPtr, ScriptingGCHandle) are the same declarations as in engine/objects.
#include <cstdint>

struct ScriptingObject;
struct ScriptingClass;
struct ScriptingMethod;
struct ScriptingField;
struct ScriptingType;
struct ScriptingImage;
struct ScriptingDomain;
struct ScriptingThread;
struct ScriptingString;
struct ScriptingArray;

typedef ScriptingObject* ScriptingObjectPtr;
typedef ScriptingClass* ScriptingClassPtr;
typedef ScriptingMethod* ScriptingMethodPtr;
typedef ScriptingField* ScriptingFieldPtr;
typedef const ScriptingType* ScriptingTypePtr;
typedef ScriptingImage* ScriptingImagePtr;
typedef ScriptingDomain* ScriptingDomainPtr;
typedef ScriptingThread* ScriptingThreadPtr;
typedef ScriptingString* ScriptingStringPtr;
typedef ScriptingArray* ScriptingArrayPtr;
typedef uintptr_t ScriptingGCHandle;

// A method handle with one flag byte; lookups answer this pair.
struct ScriptingMethodPair
{
    ScriptingMethodPtr method = nullptr;
    uint8_t flags = 0;

    bool IsValid() const { return method != nullptr; }
    explicit operator bool() const { return method != nullptr; }
    bool operator==(const ScriptingMethodPair&) const = default;
};
