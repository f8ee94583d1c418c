#pragma once
// The engine class that a script type names, as AddComponent looks it up for a type that is not a script.
#include <cstdint>

typedef struct ScriptingClass* ScriptingClassPtr;

// The class ID whose class carries typeName (-1 for none), remembered per type.
int32_t EngineClassIdOfType(ScriptingClassPtr type, const char* typeName);
