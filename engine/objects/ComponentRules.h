#pragma once
// Fixed rules about the components of one game object: which classes a class requires, which classes
// it cannot share a game object with (a conflict also covers classes derived from the named one),
// and which classes may occur more than once (exact class IDs). The tables are keyed by class ID and
// filled from the rule list on the first query; a rule on a class reaches every class derived from it.
// Lists may name a class more than once; callers treat them as sets.
#include <cstdint>
#include <map>
#include <set>
#include <vector>

namespace Torvo
{
class Component;
}
typedef struct ScriptingClass* ScriptingClassPtr;

struct ComponentRequirementTables
{
    std::map<int32_t, std::vector<int32_t>> requirements;
    std::map<int32_t, std::vector<int32_t>> conflicts;
    std::set<int32_t> multipleInstances;
    bool built = false;
};

// Each query fills the tables first while they are still empty.
const std::vector<int32_t>& GetRequiredComponentClasses(int32_t classID);
const std::vector<int32_t>& GetConflictingComponentClasses(int32_t classID);
bool DoesComponentAllowMultipleInstances(int32_t classID);

// The component's script class (a script component's own script, else the script class standing for
// its engine class) is scriptClass or derives from it. False for a null script class.
bool IsComponentOfScriptClass(Torvo::Component& component, ScriptingClassPtr scriptClass);

// Rule registration: class A and every registered class derived from it (abstract ones included) get B
// appended to their list. A class ID that no class registers stands for itself.
void RegisterComponentRequirement(int32_t classA, int32_t classB);
void RegisterComponentConflict(int32_t classA, int32_t classB);
void BuildComponentRequirementTables();

// Engine start-up and shut-down (run by the static callback list); the tables, built or not. The
// tables are never rebuilt while the process runs; tests that register classes of their own destroy
// and create them again.
void CreateComponentRequirementTables(void* userData = nullptr);
void DestroyComponentRequirementTables(void* userData = nullptr);
const ComponentRequirementTables& GetComponentRequirementTables();
