#pragma once
// The argument list of an engine call into a script method: at most 10 arguments, values passed by
// value live in the list itself, references are handed over as they are.
#include <cstdint>

#include "engine/scripting/ScriptingTypes.h"

struct ScriptingArguments
{
    enum : int32_t
    {
        kMaxArguments = 10
    };
    enum Kind : int32_t
    {
        kBoolean = 0,
        kInt = 1,
        kFloat = 2,
        kString = 3,
        kObject = 4,
        kPointer = 5, // value-type data read from the given address
        kArray = 6,
        kEnum = 7,
        kInt64 = 8,
        kIntPtr = 9, // a native address the script method may write through
    };

    // Zero-filled: every slot, pointer and kind, and the count.
    uint64_t values[kMaxArguments];
    void* arguments[kMaxArguments];
    int32_t kinds[kMaxArguments];
    int32_t count;

    ScriptingArguments();
    // Copies keep their by-value arguments pointing at their own slots.
    ScriptingArguments(const ScriptingArguments& other);
    ScriptingArguments& operator=(const ScriptingArguments& other);

    void AddBoolean(bool value);
    void AddInt(int32_t value);
    void AddFloat(float value);
    void AddString(const char* utf8);
    void AddString(ScriptingStringPtr string);
    void AddObject(ScriptingObjectPtr object);
    void AddPointer(const void* address);
    void AddArray(ScriptingArrayPtr array);
    void AddEnum(int32_t value);
    void AddInt64(int64_t value);
    void AddIntPtr(void* address);

    // Drops the surplus arguments when the method takes fewer parameters than were added.
    void AdjustToMethod(ScriptingMethodPtr method);
    bool MatchesMethod(ScriptingMethodPtr method) const;

    int32_t GetCount() const { return count; }
    void** GetArgumentArray() { return arguments; }
    // The argument pointer of index i as the runtime receives it.
    void* GetArgument(int32_t index) const { return arguments[index]; }

private:
    void AddValue(Kind kind, const void* value, unsigned size);
    void AddReference(Kind kind, void* reference);
    void RepointValues();
};
