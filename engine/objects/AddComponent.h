#pragma once
// Adding components to game objects: the planning step that checks a whole addition against the
// component rules (ComponentRules.h) before anything is produced, and the attachment sequence.
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include "engine/objects/ComponentRules.h"

class GameObject;
class Object;
namespace Torvo
{
class Component;
}
typedef struct ScriptingClass* ScriptingClassPtr;

// What adding a script component asks of the script side. The scripting bridge installs its
// implementation; without one, scripts are unknown and declare nothing.
class ComponentScriptHooks
{
public:
    enum ScriptState : int32_t
    {
        kScriptUnknown = 0, // the script manager knows no script for the class
        kScriptUsable,
        kScriptNameMismatch,
        kScriptEditorScript,
        kScriptInterface,
        kScriptAbstract,
        kScriptNotCompiled,
        kScriptGeneric,
        kScriptNotBehaviour,
    };

    virtual ~ComponentScriptHooks() = default;
    virtual ScriptState GetScriptState(ScriptingClassPtr /*klass*/) { return kScriptUnknown; }
    // The script's name as the messages show it.
    virtual std::string GetScriptName(ScriptingClassPtr /*klass*/) { return std::string(); }
    // AttributeHelperEngine.GetParentTypeDisallowingMultipleInclusion, or null.
    virtual ScriptingClassPtr GetParentTypeDisallowingMultipleInclusion(ScriptingClassPtr /*klass*/)
    {
        return nullptr;
    }
    // AttributeHelperEngine.GetRequiredComponents, in array order.
    virtual std::vector<ScriptingClassPtr> GetRequiredComponents(ScriptingClassPtr /*klass*/) { return {}; }
    // A script class of that name known to the script manager, or null.
    virtual ScriptingClassPtr GetScriptClassByName(const char* /*name*/) { return nullptr; }
    // The script class standing for an engine class, or null.
    virtual ScriptingClassPtr GetScriptClassForEngineClass(int32_t /*classID*/) { return nullptr; }
    // Assigns the script to a new script component; script code may run and destroy it.
    virtual void AssignScript(Object* /*behaviour*/, ScriptingClassPtr /*klass*/) {}
    // A script that the script manager does not know is created before it is added.
    virtual bool CreateScriptForClass(ScriptingClassPtr /*klass*/) { return false; }
};
ComponentScriptHooks& GetComponentScriptHooks();
void SetComponentScriptHooks(ComponentScriptHooks* hooks);

// Plans the addition of one entry; true when the plan may proceed.
struct ComponentPlanEntry
{
    int32_t classID;
    ScriptingClassPtr script;
};

// The entries of one plan. An addition plans one entry and its few requirements, so the first ones
// live inline and adding a component allocates nothing for its plan; a longer plan (a script that
// requires many components) moves to the heap.
class ComponentPlanList
{
public:
    ComponentPlanList() = default;
    ComponentPlanList(std::initializer_list<ComponentPlanEntry> entries)
    {
        for (const ComponentPlanEntry& e : entries)
            push_back(e);
    }
    ComponentPlanList(const ComponentPlanList&) = delete;
    ComponentPlanList& operator=(const ComponentPlanList&) = delete;

    void push_back(const ComponentPlanEntry& entry)
    {
        if (m_Size < kInlineCount && m_Heap.empty())
        {
            m_Inline[m_Size++] = entry;
            return;
        }
        if (m_Heap.empty())
            m_Heap.assign(m_Inline, m_Inline + m_Size);
        m_Heap.push_back(entry);
        ++m_Size;
    }
    size_t size() const { return m_Size; }
    bool empty() const { return m_Size == 0; }
    const ComponentPlanEntry* begin() const { return m_Heap.empty() ? m_Inline : m_Heap.data(); }
    const ComponentPlanEntry* end() const { return begin() + m_Size; }
    const ComponentPlanEntry& operator[](size_t index) const { return begin()[index]; }

private:
    static constexpr size_t kInlineCount = 6;
    ComponentPlanEntry m_Inline[kInlineCount];
    size_t m_Size = 0;
    std::vector<ComponentPlanEntry> m_Heap;
};

bool CanAddComponent(GameObject& gameObject, int32_t classID, ScriptingClassPtr script,
                     ComponentPlanList& addList, ComponentPlanList& planned, std::string* error);

Torvo::Component* AddComponent(GameObject& gameObject, int32_t classID, ScriptingClassPtr script = nullptr,
                               std::string* error = nullptr);
Torvo::Component* AddComponentByName(GameObject& gameObject, const char* className, std::string* error);
// Each name in a null-terminated list; each failure is reported as an error.
void AddComponentsByName(GameObject& gameObject, const char* const* classNames);
// The engine call behind the script-side AddComponent by type; logs failures itself.
Torvo::Component* ScriptAddComponentByType(GameObject* gameObject, ScriptingClassPtr type);

GameObject* CreateGameObject(const char* name, const char* const* classNames);
GameObject* CreateGameObjectWithHideFlags(const char* name, bool activate, uint32_t hideFlags,
                                          const char* const* classNames);
GameObject* CreateDefaultGameObject();
