#pragma once
// The engine class that a script type names, as AddComponent looks it up for a type that is not a script.
#include <cstdint>

typedef struct ScriptingClass* ScriptingClassPtr;

// The class ID whose class carries typeName (-1 for none). Answers are remembered per type in one table
// that every thread reads without a lock; a remembered answer stands while the class of that number
// still carries the type's name.
int32_t EngineClassIdOfType(ScriptingClassPtr type, const char* typeName);

// How many lookups so far went to the class table by name (answers not remembered yet, or no longer
// holding), on any thread.
uint32_t EngineClassOfTypeNameLookups();
